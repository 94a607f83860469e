// Outgoing chat: message 0x0E, the local echo of ordinary lines, and leaving chat for a game.
#include "bnet/SendChat.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/MessageIds.h"
#include "platform/TextCodec.h"

#include <QComboBox>
#include <QLineEdit>

namespace modBnet {

namespace {

constexpr int HistoryEntries = 100;

// Puts entry at the newest end of the history, once, dropping the oldest beyond the bound.
void Remember(QComboBox& box, const QString& entry)
{
    if (entry.isEmpty())
        return;
    // Removing the entry the box last showed would put another one in the line; what the
    // operator has typed stays as it is.
    QLineEdit* line = box.lineEdit();
    const QString typed = line->text();
    const int cursor = line->cursorPosition();
    const int old = box.findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (old >= 0)
        box.removeItem(old);
    while (box.count() >= HistoryEntries)
        box.removeItem(0);
    box.addItem(entry);
    if (line->text() != typed) {
        line->setText(typed);
        line->setCursorPosition(cursor);
    }
}

} // namespace

bool SendChat(frmMain& main, const QByteArray& text)
{
    // Only what a connected socket took is echoed: a line for a closed, closing or still
    // connecting socket, or one too long for a frame, went nowhere.
    if (main.sckBnet.State() != platform::Socket::sckConnected)
        return false;
    main.Packet.InsertNTString(text);
    if (!main.Packet.SendPacket(&main.sckBnet, bnetid::ChatLine))
        return false;
    if (text.startsWith('/'))
        return true;
    main.WriteChat("<" + main.WorkingSettings.Username + "> ", colour::Cyan, text,
                   colour::LightGrey);
    // The history keeps what the input box holds now, which is not always the text sent.
    Remember(*main.txtSend, main.txtSend->currentText());
    return true;
}

void LeaveChatForGame(frmMain& main)
{
    wire::PacketBuffer packet(main.Sockets());
    packet.SendPacket(&main.sckBnet, bnetid::LeaveChat);
    main.WriteChat("Leaving chat while in game lobby.", colour::PureRed);
    // The server sends no more of the channel's events.
    main.ClearUsers();
}

} // namespace modBnet
