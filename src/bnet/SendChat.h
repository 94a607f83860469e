// Outgoing chat lines and the user-list commands that send them.
#pragma once

#include <QByteArray>

class frmMain;

namespace modBnet {

// Sends message 0x0E with text; echoes ordinary lines in the chat log and adds the input
// box's current text to its history (the last 100 distinct non-empty texts). Does nothing
// unless sckBnet is connected; returns whether the line went out.
bool SendChat(frmMain& main, const QByteArray& text);
// Leaves chat when the server reports a game lobby.
void LeaveChatForGame(frmMain& main);

} // namespace modBnet
