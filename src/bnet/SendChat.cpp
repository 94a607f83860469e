// Outgoing chat: message 0x0E, the local echo of ordinary lines, and leaving chat for a game.
#include "bnet/SendChat.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/MessageIds.h"
#include "platform/TextCodec.h"

#include <QComboBox>

namespace modBnet {

void SendChat(frmMain& main, const QByteArray& text)
{
    if (main.sckBnet.State() == platform::Socket::sckClosed)
        return;
    // A line no frame can hold is never sent, so it is not echoed as if it had been.
    if (text.size() + 5 > wire::MaxFrameLength)
        return;
    main.Packet.InsertNTString(text);
    main.Packet.SendPacket(&main.sckBnet, bnetid::ChatLine);
    if (text.startsWith('/'))
        return;
    main.WriteChat("<" + main.WorkingSettings.Username + "> ", colour::Cyan, text,
                   colour::LightGrey);
    // The history keeps what the input box holds now, which is not always the text sent.
    main.txtSend->addItem(main.txtSend->currentText());
}

void LeaveChatForGame(frmMain& main)
{
    wire::PacketBuffer packet(main.Sockets());
    packet.SendPacket(&main.sckBnet, bnetid::LeaveChat);
    main.WriteChat("Leaving chat while in game lobby.", colour::PureRed);
}

} // namespace modBnet
