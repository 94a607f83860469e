// Routes each Battle.net message by its id to the step that owns it; unknown ids are dropped.
#include "bnet/Dispatcher.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/Logon.h"
#include "bnet/MessageIds.h"
#include "bnet/SendChat.h"
#include "wire/ByteReader.h"
#include "wire/Codec.h"

namespace modBnet {

namespace {

constexpr int RealmReplyLength = 76;
constexpr quint16 RealmPort = 6112;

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

void HandleRealmList(frmMain& main)
{
    const QByteArray& p = main.WorkingSettings.Product;
    // These products go on to the realm chooser, which comes with the realm client.
    if (p == product::LordOfDestruction || p == product::Diablo2)
        return;
    main.WriteChat("Error:  You cannot log onto realms under that client, please choose Diablo "
                   "II or Lord of Destruction.",
                   colour::Red);
}

void HandleRealmLogonReply(frmMain& main, const QByteArray& message)
{
    // A refusal carries no address; only a reply with every field can be acted on.
    const wire::ByteReader in(message);
    if (!in.Has(0, RealmReplyLength))
        return;
    main.LogonState.RealmHead = in.Bytes(4, 16);
    const QByteArray address = modMisc::BytesToIP(in.Bytes(20, 4));
    main.WriteChat("Attempting to connect to Diablo Realm " + address, colour::Green);
    main.LogonState.RealmBlock = in.Bytes(28, 48);
    main.sckRealm.Close();
    main.RealmRecvBuffer.Clear();
    main.sckRealm.Connect(QString::fromLatin1(address), RealmPort);
}

} // namespace

void HandleBnetMessage(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    switch (in.Byte(1)) {
    case bnetid::EnterChat:
        HandleEnterChatReply(main, message);
        break;
    case bnetid::ChatEvent:
        main.ParseChatEvent(message);
        break;
    case bnetid::GameCreated:
        main.WriteChat("Now sitting in game lobby.", colour::PureBlue);
        LeaveChatForGame(main);
        break;
    case bnetid::Ping:
        break;
    case bnetid::RealmList:
        HandleRealmList(main);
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
    default:
        break;
    }
}

} // namespace modBnet
