// Starcraft games and Warcraft III arranged teams over the Battle.net connection: the sends
// behind their dialogs and the dispatcher's rows for their replies.
#pragma once

#include <QByteArray>
#include <QList>

class frmMain;

namespace modBnet {

// The account name the game dialog works with: what the setup dialog's field holds now.
QByteArray HolderAccountName(frmMain& main);

// Message 0x1C from its own builder; true when it went out.
bool CreateGame(frmMain& main, const QByteArray& gamename, const QByteArray& gamePass,
                const QByteArray& gamemap, const QByteArray& gamespeed, const QByteArray& gametype);
// Message 0x22 from its own builder; true when it went out.
bool JoinGame(frmMain& main, const QByteArray& name, const QByteArray& password);

// Message 0x33 for the matchmaking file: the invite dialog's load step.
void RequestMatchmakingFile(frmMain& main);
// Message 0x61 with these names; writes "Inviting users" once it went out. Nothing is sent for
// no names, and more than fit the one-byte count are refused with a line.
void InviteUsers(frmMain& main, const QList<QByteArray>& names);
// Message 0x10 for an accepted invitation, and its line once it went out.
void AcceptInvitation(frmMain& main);

// Dispatcher rows, each given the whole message.
void HandleGameCreated(frmMain& main, const QByteArray& message);    // 0x1C
void HandleFileInfo(frmMain& main);                                  // 0x33
void HandleInvitableUsers(frmMain& main, const QByteArray& message); // 0x60
void HandleArrangedTeam(frmMain& main);                              // 0x61
void HandleInvitation(frmMain& main, const QByteArray& message);     // 0x63

} // namespace modBnet
