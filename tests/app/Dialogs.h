// Every dialog of the program by its class name, made through the main window as the program
// makes it (not shown), for tests that go through all of them.
#pragma once

#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/frmChannels.h"
#include "bnet/frmCreateGame.h"
#include "bnet/frmProfile.h"
#include "bnet/frmSC.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"
#include "realm/frmCharacters.h"
#include "realm/frmRealm.h"

#include <QString>

namespace apptest {

inline QWidget* MakeDialog(frmMain& main, const QString& dialog)
{
    if (dialog == "frmSetup") {
        main.Setup().EnsureBuilt();
        return &main.Setup();
    }
    if (dialog == "frmChannels")
        return &main.ChannelList();
    if (dialog == "frmProfile")
        return &main.Profile();
    if (dialog == "frmCreateGame")
        return &main.CreateGameDialog();
    if (dialog == "frmSC")
        return &main.StarcraftDialog();
    if (dialog == "frmWar3")
        return &main.War3Dialog();
    if (dialog == "frmW3Invited")
        return &main.InvitedDialog();
    if (dialog == "frmCharacters")
        return &main.Characters();
    if (dialog == "frmRealm") {
        main.ShowRealmChooser({"East"});
        return main.RealmChooser();
    }
    return nullptr;
}

} // namespace apptest
