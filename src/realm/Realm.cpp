// The realm client: the realm logon through Battle.net, the realm connection and its replies.
#include "realm/Realm.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/BnetAuth.h"
#include "bnet/MessageIds.h"
#include "platform/TextCodec.h"
#include "realm/frmCharacters.h"
#include "wire/ByteReader.h"

namespace modRealm {

namespace {

// Takes a user from the Battle.net logon to a character on the realm. RequestRealmLogon goes out
// over the Battle.net socket; once the realm socket connects, OnRealmConnect sends the opening
// messages, and from then on each reply drives the next step in HandleRealmMessage. The Startup
// reply leads to the list request, the list fills the dialog, the dialog calls LogonCharacter, and
// a successful logon asks for the message of the day. The functions keep nothing between calls:
// the buffer, sockets and logon values they share belong to frmMain.
constexpr qsizetype CharacterCountAt = 5;
constexpr qsizetype FirstCharacterAt = 11;
// The message id is byte 2, so the fields of a reply start at byte 3.
constexpr qsizetype ResultAt = 3;
constexpr qsizetype MessageOfTheDayAt = 4;

// A reply whose result is missing writes nothing: a missing result is not a success.
bool Succeeded(const wire::ByteReader& in)
{
    return in.Has(ResultAt, 4) && in.DWord(ResultAt) == 0;
}

void ShowCharacters(frmMain& main, const QList<QByteArray>& names)
{
    // Read before Characters() is called, so that only the first list opens the window; a later
    // one just refills it.
    const bool first = !main.HasCharacters();
    frmCharacters& dialog = main.Characters();
    dialog.SetCharacters(names);
    if (first && main.ShowsWindows())
        dialog.show();
}

} // namespace

// Walks pairs of zero-terminated strings, a name and then a second string, starting at byte 11.
// With the name "Abc" at 11 the second string starts at 15, and if that is "xy" the next name
// starts at 18. The count byte is only an upper limit: the walk stops at the first string without
// a terminator, and a name already read stays in the list.
QList<QByteArray> ReadCharacterList(const QByteArray& message)
{
    const wire::ByteReader in(message);
    QList<QByteArray> names;
    const int count = in.Byte(CharacterCountAt);
    qsizetype at = FirstCharacterAt;
    for (int i = 0; i < count; ++i) {
        QByteArray name, statString;
        if (!in.TerminatedString(at, name))
            break;
        names.append(name);
        at += name.size() + 1;
        // The second string is not used; a missing terminator ends the list.
        if (!in.TerminatedString(at, statString))
            break;
        at += statString.size() + 1;
    }
    return names;
}

void RequestRealmLogon(frmMain& main, const QByteArray& realm)
{
    QByteArray proof(20, '\0');
    BnetAuth::A2(proof, main.LogonState.ServerToken);
    // The order of the Insert calls is the order of the fields in the packet, so they cannot be
    // rearranged.
    main.Packet.InsertDWORD(1);
    main.Packet.InsertNonNTString(proof);
    main.Packet.InsertNTString(realm);
    main.Packet.SendPacket(&main.sckBnet, bnetid::RealmLogon);
}

void LogonCharacter(frmMain& main, const QByteArray& character)
{
    main.Udp.InsertNTString(character);
    main.Udp.SendPacket(realmid::CharacterLogon);
}

void OnRealmConnect(frmMain& main)
{
    // Bytes left from an earlier connection must not be taken for the start of this one's first
    // message.
    main.RealmRecvBuffer.Clear();
    // This single byte goes straight to the socket, with no message around it, and has to precede
    // Startup.
    main.sckRealm.SendData(QByteArray(1, char(realmid::ProtocolByte)));
    main.UnloadRealmChooser();
    main.WriteChat("Connected to Diablo Realm!", colour::Green);
    // A real realm refuses an empty name here: it wants the account that Battle.net named.
    main.Udp.InsertNonNTString(main.LogonState.RealmHead);
    main.Udp.InsertNonNTString(main.LogonState.RealmBlock);
    main.Udp.InsertNTString(main.LogonState.RealmAccount);
    main.Udp.SendPacket(realmid::Startup);
    main.UpdateRealmMenu();
}

void OnRealmDataArrival(frmMain& main, const QByteArray& bytes)
{
    // The handler runs inside Feed, once for each whole message, so one arrival can set off
    // several replies before the result is looked at. The state test below then keeps a connection
    // that is already closed from being closed and reported again.
    const wire::CutResult result = main.RealmRecvBuffer.Feed(
        bytes, [&main](const QByteArray& message) { HandleRealmMessage(main, message); });
    // A length below the header's own cannot be stepped over: nothing after it can be read.
    if (result == wire::CutResult::Desynced &&
        main.sckRealm.State() != platform::Socket::sckClosed) {
        main.CloseRealm();
        main.WriteChat("The Diablo Realm sent a message that cannot be read; disconnected from it.",
                       colour::Red);
    }
}

void OnRealmClose(frmMain& main)
{
    main.CloseRealm();
    main.WriteChat("The Diablo Realm closed the connection.", colour::Red);
}

void OnRealmError(frmMain& main, const QString& description)
{
    main.CloseRealm();
    // The chat takes Windows-1252 bytes, so a character of the system's text outside that code
    // page shows as '?'.
    main.WriteChat("Diablo Realm connection failed: " + platform::FromScreen(description),
                   colour::Red);
}

void HandleRealmMessage(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    switch (in.Byte(2)) {
    case realmid::Startup:
        main.Udp.InsertDWORD(CharactersRequested);
        main.Udp.SendPacket(realmid::CharacterList);
        break;
    case realmid::CharacterList:
        ShowCharacters(main, ReadCharacterList(message));
        break;
    case realmid::CharacterLogon:
        if (Succeeded(in)) {
            main.WriteChat("Logged onto character.", colour::Green);
            // Asked for only after a successful logon; the answer comes back as a message of its
            // own, handled below.
            main.Udp.SendPacket(realmid::MessageOfTheDay);
        }
        break;
    case realmid::MessageOfTheDay:
        main.WriteChat(in.Between(MessageOfTheDayAt, 1), colour::Yellow);
        break;
    case realmid::CharacterDelete:
        if (Succeeded(in))
            main.WriteChat("Deleted character!", colour::Red);
        break;
    case realmid::CharacterCreate:
        if (Succeeded(in))
            main.WriteChat("Created character!", colour::Green);
        break;
    // An id this client does not use is passed over and the connection stays open.
    default:
        break;
    }
}

} // namespace modRealm
