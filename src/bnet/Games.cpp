// Starcraft games and Warcraft III arranged teams: the sends behind their dialogs and the
// dispatcher's rows for the replies.
#include "bnet/Games.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/GameMessages.h"
#include "bnet/MessageIds.h"
#include "bnet/SendChat.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"
#include "platform/TextCodec.h"

#include <QLineEdit>

namespace modBnet {

QByteArray HolderAccountName(frmMain& main)
{
    return platform::FromScreen(main.Setup().txtUsername.text());
}

bool CreateGame(frmMain& main, const QByteArray& gamename, const QByteArray& gamePass,
                const QByteArray& gamemap, const QByteArray& gamespeed, const QByteArray& gametype)
{
    const QByteArray body = BuildGameCreation(HolderAccountName(main), gamename, gamePass, gamemap,
                                              gamespeed, gametype);
    wire::PacketBuffer packet(main.Sockets());
    packet.InsertNonNTString(body);
    return packet.SendPacket(&main.sckBnet, bnetid::GameCreated);
}

bool JoinGame(frmMain& main, const QByteArray& name, const QByteArray& password)
{
    wire::PacketBuffer packet(main.Sockets());
    packet.InsertNonNTString(BuildGameJoin(name, password));
    return packet.SendPacket(&main.sckBnet, bnetid::GameJoin);
}

void RequestMatchmakingFile(frmMain& main)
{
    main.Packet.InsertNonNTString(BuildFileRequest());
    main.Packet.SendPacket(&main.sckBnet, bnetid::FileInfo);
}

void InviteUsers(frmMain& main, const QList<QByteArray>& names)
{
    // With nothing ticked there is no one to invite, and the count could not say so anyway.
    if (names.isEmpty())
        return;
    if (names.size() > MaxInvitedNames) {
        main.WriteChat("Error: At most 255 users can be invited at once.", colour::Red);
        return;
    }
    main.Packet.InsertNonNTString(BuildInvitation(names));
    if (main.Packet.SendPacket(&main.sckBnet, bnetid::ArrangedTeam))
        main.WriteChatPairs({{colour::Green, "Inviting users"}});
}

void AcceptInvitation(frmMain& main)
{
    if (main.Packet.SendPacket(&main.sckBnet, bnetid::LeaveChat)) {
        main.WriteChat("You have accepted to invitation.", colour::Magenta);
        main.ClearUsers();
    }
}

void HandleGameCreated(frmMain& main, const QByteArray& message)
{
    // A reply too short to hold a status says nothing against the creation: it counts as one.
    const std::optional<quint32> status = GameCreationStatus(message);
    if (status && *status != 0) {
        main.WriteChat("Error: The game could not be created (status " +
                           QByteArray::number(*status) + ").",
                       colour::Red);
        // A server parts the creator's channel at the request; back to it, so the box and the
        // list show it again.
        if (!main.CurrentChannel.isEmpty()) {
            main.Packet.InsertNTString("/join " + main.CurrentChannel);
            main.Packet.SendPacket(&main.sckBnet, bnetid::ChatLine);
        }
        return;
    }
    main.WriteChat("Now sitting in game lobby.", colour::LightBlue);
    LeaveChatForGame(main);
}

void HandleFileInfo(frmMain& main)
{
    // A reply handled after the connection went has no request to announce.
    if (main.Packet.SendPacket(&main.sckBnet, bnetid::InvitableUsers))
        main.WriteChat("Requesting users to invite", colour::Yellow);
}

void HandleInvitableUsers(frmMain& main, const QByteArray& message)
{
    const QList<QByteArray> names = ReadInvitableUsers(message);
    main.War3Dialog().FillUsers(names);
}

void HandleArrangedTeam(frmMain& main)
{
    main.War3Dialog().hide();
    main.ClearUsers();
    main.txtChannelName->setText(QStringLiteral("Arranged Game"));
}

void HandleInvitation(frmMain& main, const QByteArray& message)
{
    const std::optional<ArrangedInvitation> invitation = ReadArrangedInvitation(message);
    if (!invitation)
        return;
    frmW3Invited& dialog = main.InvitedDialog();
    dialog.AddInvitation(*invitation);
    main.ShowUnasked(dialog);
    main.WriteChat("You are being invited to an arranged team game on " + invitation->host + ":" +
                       QByteArray::number(invitation->port),
                   colour::Magenta);
}

} // namespace modBnet
