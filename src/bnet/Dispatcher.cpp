// Routes each Battle.net message by its id to the step that owns it; unknown ids are dropped.
#include "bnet/Dispatcher.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/Games.h"
#include "bnet/Logon.h"
#include "bnet/MessageIds.h"
#include "bnet/RealmLogon.h"
#include "bnet/SendChat.h"
#include "bnet/frmChannels.h"
#include "bnet/frmProfile.h"
#include "wire/ByteReader.h"
#include "wire/Codec.h"

namespace modBnet {

namespace {

void HandleAccountCreateResult(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 1))
        return;
    const char* line = nullptr;
    switch (in.Byte(4)) {
    case 0:
        main.WriteChat("Account created!", colour::Green);
        LogonWithLocalHash(main);
        return;
    case 1:
        line = "Error: Too short, must be atleast 3 characters long!";
        break;
    case 2:
        line = "Error: Invalid characters in the name!";
        break;
    case 3:
        line = "Error: Invalid words!";
        break;
    case 4:
        line = "Error: That account already exists!";
        break;
    default:
        line = "Error: Unknown Failure!";
        break;
    }
    main.WriteChat(line, colour::Red);
    main.CloseBnet();
}

void HandleRealmList(frmMain& main, const QByteArray& message)
{
    const QByteArray& p = main.WorkingSettings.Product;
    if (p == product::LordOfDestruction || p == product::Diablo2) {
        main.ShowRealmChooser(ReadRealmList(message));
        return;
    }
    main.WriteChat("Error:  You cannot log onto realms under that client, please choose Diablo "
                   "II or Lord of Destruction.",
                   colour::Red);
}

void HandleRealmLogonReply(frmMain& main, const QByteArray& message)
{
    const RealmLogonReply reply = ReadRealmLogonReply(message);
    // A refusal carries only its status; without a whole reply there is nowhere to connect.
    if (!reply.complete || reply.status != 0) {
        main.WriteChat("Error: Battle.net refused the realm logon.", colour::Red);
        return;
    }
    // What a server sends for a realm it does not know.
    if (reply.address == QByteArray(4, '\0')) {
        main.WriteChat("Error: Battle.net gave no address for that realm.", colour::Red);
        return;
    }
    main.LogonState.RealmHead = reply.head;
    const QByteArray address = modMisc::BytesToIP(reply.address);
    main.WriteChat("Attempting to connect to Diablo Realm " + address, colour::Green);
    main.LogonState.RealmBlock = reply.block;
    main.LogonState.RealmAccount = reply.account;
    main.ConnectRealm(address);
}

} // namespace

void HandleBnetMessage(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    switch (in.Byte(1)) {
    case bnetid::EnterChat:
        HandleEnterChatReply(main, message);
        main.SetLoggedOn(true);
        break;
    case bnetid::ChannelList:
        HandleChannelList(main, message);
        break;
    case bnetid::ChatEvent:
        main.ParseChatEvent(message);
        break;
    case bnetid::GameCreated:
        HandleGameCreated(main, message);
        break;
    case bnetid::Ping:
        break;
    case bnetid::ProfileRead:
        HandleProfileReply(main, message);
        break;
    case bnetid::FileInfo:
        HandleFileInfo(main);
        break;
    case bnetid::RealmList:
        HandleRealmList(main, message);
        break;
    case bnetid::PasswordLogon:
        HandlePasswordLogonReply(main, message);
        break;
    case bnetid::AccountCreateResult:
        HandleAccountCreateResult(main, message);
        break;
    case bnetid::RealmLogon:
        HandleRealmLogonReply(main, message);
        break;
    case bnetid::ClientAnnounce:
        HandleAnnounceReply(main, message);
        break;
    case bnetid::AuthCheck:
        HandleAuthCheckReply(main, message);
        break;
    case bnetid::W3AccountCreate:
        HandleW3AccountCreateReply(main, message);
        break;
    case bnetid::W3AccountLogon:
        HandleAccountLogonReply(main, message);
        break;
    case bnetid::W3LogonProof:
        HandleLogonProofReply(main, message);
        break;
    case bnetid::InvitableUsers:
        HandleInvitableUsers(main, message);
        break;
    case bnetid::ArrangedTeam:
        HandleArrangedTeam(main);
        break;
    case bnetid::ArrangedInvitation:
        HandleInvitation(main, message);
        break;
    default:
        break;
    }
}

} // namespace modBnet
