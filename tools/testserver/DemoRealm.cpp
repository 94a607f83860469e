// The demo server's small Diablo II realm: realm list, logon tickets and the realm connection.
#include "DemoRealm.h"

#include "DataHash.h"
#include "wire/ByteReader.h"

#include <QTcpSocket>
#include <algorithm>

namespace testserver {

namespace {

// The realm logon proves this fixed password under client token 1.
constexpr const char* RealmPassword = "password";
constexpr quint32 LogonFailed = 0x80000002;
constexpr quint32 BadTicket = 0x7E;
constexpr quint32 NoSuchCharacter = 0x46;
// The realm has no listener of its own: its connections come in on the Battle.net port and are
// passed to Adopt, so clients have to be sent to that port.
constexpr quint16 RealmPort = 6112;
// A client that logs on to the realm and never connects leaves its ticket behind; only the
// newest tickets are kept, so repeated logons cannot grow the list.
constexpr std::size_t MaxTickets = 16;
constexpr const char* MessageOfTheDayText =
    "Welcome to the Zarvo demo realm! Nothing here is saved; enjoy the stay.";

QByteArray AddressBytes(const QHostAddress& address)
{
    const quint32 ip = address.toIPv4Address();
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((ip >> shift) & 0xFF);
    return out;
}

} // namespace

// Held through a unique_ptr, so its address stays the same while the vector grows; the signal
// handlers keep that address. The socket is deleted by Drop or by the realm's destructor, not by
// the session.
struct DemoRealm::Session {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    QByteArray account; // set by a startup with a valid ticket
};

DemoRealm::DemoRealm(QRandomGenerator& rng, QObject* parent) : QObject(parent), rng_(rng) {}

DemoRealm::~DemoRealm()
{
    // Deleting an open socket emits disconnected, which would call Drop and change the vector
    // during this loop.
    for (auto& session : sessions_) {
        QObject::disconnect(session->socket, nullptr, this, nullptr);
        delete session->socket;
    }
}

const QList<RealmEntry>& DemoRealm::Realms()
{
    static const QList<RealmEntry> realms = {
        {"Zarvo East", "The demo realm, eastern gate"},
        {"Zarvo West", "The demo realm, western gate"},
    };
    return realms;
}

const QList<CharacterEntry>& DemoRealm::Characters()
{
    // The stat strings stand for what a realm keeps of each character; the client shows none.
    static const QList<CharacterEntry> characters = {
        {"Ashwyn", "Sorceress, level 24"},
        {"Brannoc", "Barbarian, level 31"},
        {"Cirelle", "Amazon, level 17"},
        {"Dovrik", "Necromancer, level 9"},
    };
    return characters;
}

QByteArray DemoRealm::LogonReply(const QByteArray& message, quint32 serverToken,
                                 const QByteArray& account, const QHostAddress& realmAddress)
{
    const wire::ByteReader in(message);
    const quint32 clientToken = in.DWord(4);
    // A wrong proof ends here, before a ticket is made or an old one pushed out.
    if (in.Bytes(8, 20) != PasswordProof(clientToken, serverToken, RealmPassword))
        return RealmLogonRefusal(clientToken, LogonFailed);

    // Four DWORDs, 16 bytes. The client has to bring them back unchanged, together with the
    // 48-byte block of twelve random DWORDs below.
    QByteArray head =
        Dword(clientToken) + Dword(0) + Dword(rng_.generate()) + Dword(rng_.generate());
    QByteArray block;
    while (block.size() < 48)
        block += Dword(rng_.generate());
    const QByteArray realm = in.NtString(28);
    const bool known = std::any_of(Realms().begin(), Realms().end(),
                                   [&](const RealmEntry& r) { return r.name == realm; });
    if (!known)
        return RealmLogonReply(head, QByteArray(4, '\0'), 0, block, account);
    // New tickets go to the back, so the first is the oldest; with 16 stored it makes room for the
    // new one.
    if (tickets_.size() >= MaxTickets)
        tickets_.erase(tickets_.begin());
    tickets_.push_back({head, block, account});
    return RealmLogonReply(head, AddressBytes(realmAddress), RealmPort, block, account);
}

// The handlers are connected before OnData runs, and OnData has to run at once: the bytes read
// earlier may already hold a whole message, for which no further readyRead would come. It may also
// drop the session, so nothing touches it afterwards.
void DemoRealm::Adopt(QTcpSocket* socket, const QByteArray& bytes)
{
    auto session = std::make_unique<Session>();
    Session* s = session.get();
    s->socket = socket;
    s->buffer = bytes.mid(1); // the protocol byte
    sessions_.push_back(std::move(session));
    connect(socket, &QTcpSocket::readyRead, this, [this, s] { OnData(s); });
    connect(socket, &QTcpSocket::disconnected, this, [this, s] { Drop(s); });
    OnData(s);
}

void DemoRealm::OnData(Session* session)
{
    session->buffer += session->socket->readAll();
    qsizetype at = 0;
    while (session->buffer.size() - at >= 3) {
        const qsizetype length = wire::ByteReader(session->buffer).Word(at);
        // The length counts its own word and the id. A smaller one cannot be a message, and 0
        // would keep the loop at the same place forever.
        if (length < 3) {
            Drop(session);
            return;
        }
        if (session->buffer.size() - at < length)
            break;
        const QByteArray message = session->buffer.mid(at, length);
        at += length;
        Handle(session, message);
        // Compares addresses only, because the session may already be freed; its buffer must not
        // be read before this check.
        if (std::none_of(sessions_.begin(), sessions_.end(),
                         [session](const auto& s) { return s.get() == session; }))
            return; // dropped while handling
    }
    session->buffer.remove(0, at);
}

void DemoRealm::Handle(Session* session, const QByteArray& message)
{
    const wire::ByteReader in(message);
    QTcpSocket* out = session->socket;
    switch (in.Byte(2)) {
    case realm::Startup: {
        // The fields follow the three header bytes: 3 + 16 = 19 for the block, 19 + 48 = 67 for
        // the account name.
        const QByteArray head = in.Bytes(3, 16), block = in.Bytes(19, 48);
        const QByteArray account = in.NtString(67);
        const auto ticket = std::find_if(tickets_.begin(), tickets_.end(), [&](const Ticket& t) {
            return t.head == head && t.block == block && t.account == account;
        });
        if (ticket == tickets_.end()) {
            // As a real realm does with a startup it cannot place: refuse and hang up.
            out->write(RealmResult(realm::Startup, BadTicket));
            out->disconnectFromHost();
            return;
        }
        // A ticket works once; a second startup with the same bytes is refused.
        tickets_.erase(ticket);
        session->account = account;
        out->write(RealmResult(realm::Startup, 0));
        break;
    }
    case realm::CharacterList:
        // Until a startup has set the account, this and the other requests below it get no answer.
        if (!session->account.isEmpty())
            out->write(CharacterListReply(Characters(), quint16(in.DWord(3))));
        break;
    case realm::CharacterLogon: {
        if (session->account.isEmpty())
            break;
        const QByteArray name = in.NtString(3);
        const bool known = std::any_of(Characters().begin(), Characters().end(),
                                       [&](const CharacterEntry& c) { return c.name == name; });
        out->write(RealmResult(realm::CharacterLogon, known ? 0 : NoSuchCharacter));
        break;
    }
    case realm::MessageOfTheDay:
        if (!session->account.isEmpty())
            out->write(MessageOfTheDay(MessageOfTheDayText));
        break;
    default:
        break;
    }
}

void DemoRealm::Drop(Session* session)
{
    // Cut first, since abort emits disconnected and would call this again. The socket is deleted
    // later because one of its own signals may be running, and the last line frees the session, so
    // callers must not use it any more.
    QObject::disconnect(session->socket, nullptr, this, nullptr);
    session->socket->abort();
    session->socket->deleteLater();
    std::erase_if(sessions_, [session](const auto& s) { return s.get() == session; });
}

} // namespace testserver
