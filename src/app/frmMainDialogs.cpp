// The main window's Battle.net dialogs: the profile manager and the channel list, each made
// when first needed and forgotten as it closes.
#include "app/frmMain.h"

#include "bnet/frmChannels.h"
#include "bnet/frmProfile.h"
#include "chat/Roster.h"

frmProfile& frmMain::Profile()
{
    if (!profile_) {
        // The pointer is set before loading, so the request goes out from a known dialog.
        auto* dialog = new frmProfile(*this, this);
        profile_ = dialog;
        dialog->Load();
    }
    return *profile_;
}

frmProfile* frmMain::ProfileDialog() const
{
    return profile_;
}

void frmMain::ReleaseProfile(frmProfile* dialog)
{
    if (profile_ == dialog)
        profile_ = nullptr;
}

frmChannels& frmMain::ChannelList()
{
    if (!channels_)
        channels_ = new frmChannels(*this, this);
    return *channels_;
}

frmChannels* frmMain::ChannelListDialog() const
{
    return channels_;
}

void frmMain::ReleaseChannelList(frmChannels* dialog)
{
    if (channels_ == dialog)
        channels_ = nullptr;
}

void frmMain::mnuProfile_Click()
{
    if (roster->HasSelection())
        modBnet::ShowProfileOf(*this, roster->SelectedName());
}

void frmMain::mnuChannelList_Click()
{
    frmChannels& dialog = ChannelList();
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}
