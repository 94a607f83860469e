// Where the main window meets the game dialogs: each made on first use and kept at most once.
#include "app/frmMain.h"

#include "bnet/frmCreateGame.h"
#include "bnet/frmSC.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"

namespace {

// Making a dialog runs its load step (the invite dialog sends its request there).
template <typename Dialog> Dialog& MadeOnFirstUse(QPointer<Dialog>& slot, frmMain& main)
{
    if (!slot)
        slot = new Dialog(main);
    return *slot;
}

} // namespace

frmCreateGame& frmMain::CreateGameDialog()
{
    return MadeOnFirstUse(createGame_, *this);
}

frmSC& frmMain::StarcraftDialog()
{
    return MadeOnFirstUse(starcraft_, *this);
}

frmWar3& frmMain::War3Dialog()
{
    return MadeOnFirstUse(war3_, *this);
}

frmW3Invited& frmMain::InvitedDialog()
{
    return MadeOnFirstUse(invited_, *this);
}

frmCreateGame* frmMain::CreateGameDialogIfAny() const
{
    return createGame_;
}

frmSC* frmMain::StarcraftDialogIfAny() const
{
    return starcraft_;
}

frmWar3* frmMain::War3DialogIfAny() const
{
    return war3_;
}

frmW3Invited* frmMain::InvitedDialogIfAny() const
{
    return invited_;
}

void frmMain::ReleaseGameDialog(QWidget* dialog)
{
    if (createGame_ == dialog)
        createGame_.clear();
    if (starcraft_ == dialog)
        starcraft_.clear();
    if (war3_ == dialog)
        war3_.clear();
    if (invited_ == dialog)
        invited_.clear();
}

void frmMain::DestroyGameDialogs()
{
    delete createGame_.data();
    delete starcraft_.data();
    delete war3_.data();
    delete invited_.data();
}

void frmMain::ShowDialog(QWidget& dialog)
{
    ShowUnasked(dialog);
    if (ShowsWindows())
        dialog.activateWindow();
}

void frmMain::ShowUnasked(QWidget& dialog)
{
    if (!ShowsWindows())
        return;
    // A window that comes up stands over the middle of the main window, as a dialog box does.
    if (!dialog.isVisible())
        dialog.move(frameGeometry().center() - dialog.rect().center());
    // Asked for by the operator, ShowDialog activates it after this.
    dialog.setAttribute(Qt::WA_ShowWithoutActivating);
    dialog.show();
    dialog.raise();
}

void frmMain::mnuCreateGame_Click()
{
    ShowDialog(CreateGameDialog());
}
