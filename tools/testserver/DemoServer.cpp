// A Battle.net and ZEPH peer that accepts any logon and keeps demo channels alive.
#include "DemoServer.h"

#include "DataHash.h"
#include "Frames.h"
#include "wire/ByteReader.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <sys/socket.h>

namespace testserver {

namespace {

// One simulated user as chat events show it: the name, the four-letter product code and the flags
// word. Crowd is addressed by index, and each channel's present vector runs parallel to it. Entry
// 0 has a special role, since JoinChannel always marks it present, so reordering the table changes
// who greets a newcomer.
struct SimulatedUser {
    const char* name;
    const char* product;
    quint32 flags;
};

// Different products and flags, so the user list shows a spread of pictures.
constexpr SimulatedUser Crowd[] = {
    {"Kestrel", "PXES", OperatorFlag}, {"Tomsk", "RATS", 0},  {"Brindle", "3RAW", 0},
    {"OvidLane", "VD2D", 0},           {"Marrow", "NB2W", 0}, {"Quillon", "RATS", 0x10},
};
// Kept as an int because the loops and the random picks over Crowd use int indexes. Each channel
// sizes its present vector from it.
constexpr int CrowdSize = int(std::size(Crowd));

constexpr const char* TalkLines[] = {
    "anyone up for a game later?",
    "brb, coffee",
    "this channel is quiet today",
    "gg to everyone from last night",
    "does anyone know a good map for four players?",
    "hello all",
};
constexpr const char* EmoteLines[] = {"waves", "stretches", "yawns loudly", "looks around"};
constexpr const char* WhisperLines[] = {
    "hey, welcome to the demo channel",
    "psst, try whispering me back",
    "nice to see a new face here",
};
constexpr const char* WhisperAnswer = "I am only a demo user, but thanks for the message!";

// What a profile request finds for the simulated users.
struct DemoProfile {
    // Profiles are matched to simulated users by name, not by position in Crowd, so the two tables
    // may differ in order.
    const char* name;
    const char* sex;
    const char* location;
    const char* description;
};
constexpr DemoProfile CrowdProfiles[] = {
    {"Kestrel", "", "The Zarvo Demo channel",
     "Operator of this channel.\r\nBe nice, and try the Channel List in the Games menu."},
    {"Tomsk", "male", "Lisbon", "Plays since the first ladder season.\r\nAlways up for a 1v1."},
    {"Brindle", "female", "https://example.org/brindle", "Arranged teams, 2v2 only."},
    {"OvidLane", "", "", "Looking for a trading partner."},
    {"Marrow", "male", "Rotterdam", "Old-school player.\r\nStill has the box."},
    {"Quillon", "", "", ""},
};
// These three keys must stay in lower case: requested keys are lowered before they are compared
// with them, so a capital letter here would make a field unreadable and unwritable.
const QByteArray SexKey = "profile\\sex";
const QByteArray LocationKey = "profile\\location";
const QByteArray DescriptionKey = "profile\\description";
// A request for more than this many accounts or keys gets no answer.
constexpr quint32 MaxProfileFields = 8;

// The answers are made up from the product number the bot sends: product 5 gets version byte 0xC5
// and, with the base below, exe version 0x01100005.
constexpr quint32 VersionByteBase = 0xC0;
constexpr quint32 ExeVersionBase = 0x01100000;
constexpr const char* ExeInfo = "zarvo-demo.exe 01/01/24 12:00:00 1048576";
// These names are just what the channel list shows. A join does not consult them, and a channel
// object exists only while someone is in it.
const QList<QByteArray> PublicChannels = {DemoServer::DemoChannel, "Zarvo Lounge", "Trading Post",
                                          "Open Tech Support"};

template <size_t N> const char* Pick(const char* const (&lines)[N], int index)
{
    // The remainder brings any draw into range, so callers need not know how many lines there are.
    // With the six talk lines, index 7 gives 7 % 6 = 1, "brb, coffee".
    return lines[index % N];
}

// Users, accounts and channels are all compared this way, so "tomsk" finds "Tomsk". The profile
// store gets the same effect by lowering its keys.
bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Looks like the key data a real service returns: key length, product and public values, a zero
// and a hash tied to both tokens.
QByteArray KeyHash(const QByteArray& key, quint32 clientToken, quint32 serverToken)
{
    // The product and public values are taken from the key's own hash, so a key yields the same
    // two values each time while the last 20 bytes change with the tokens. Masking with 0xFF keeps
    // the product value within 0 to 255. The result is four DWORDs and a hash, 36 bytes.
    const QByteArray digest = DataHash(key);
    wire::ByteReader reader(digest);
    return Dword(quint32(key.size())) + Dword(reader.DWord(0) & 0xFF) + Dword(reader.DWord(4)) +
           Dword(0) + DataHash(Dword(clientToken) + Dword(serverToken) + key);
}

} // namespace

// The buffer holds bytes received but not yet handled, at rest at most one incomplete frame.
struct DemoServer::ZephSession {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
};

// What is known of one Battle.net connection, filled in as the logon proceeds. An empty uniqueName
// means that chat has not been entered, and HandleBnet ignores most chat requests until then.
struct DemoServer::BnetSession {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    // Set once the opening protocol byte has been taken off the stream. That byte comes once per
    // connection, ahead of the first frame.
    bool protocolSeen = false;
    QByteArray product;
    QByteArray account;
    QByteArray uniqueName; // set on entering chat
    // Drawn anew at each announce and kept because the realm logon proof is checked against it
    // later.
    quint32 serverToken = 0;
    // Points into channels_, which owns the channel; null while the session is in none. It must
    // agree with the channel's members list, and JoinChannel and LeaveChannel change both
    // together.
    Channel* channel = nullptr;
};

// A channel lives from its first join until its last real member leaves; simulated users alone do
// not keep it.
struct DemoServer::Channel {
    QByteArray name;
    // Borrowed pointers: the sessions belong to bnetSessions_, so a session must leave its channel
    // before it is freed.
    std::vector<BnetSession*> members;
    std::vector<bool> present; // per entry of Crowd
    // Held by value so that destroying the channel also stops its timer. The timeout handler
    // captures a plain channel pointer and relies on this.
    QTimer timer;
};

// A nonzero seed makes the random sequence repeatable; zero asks for a fresh, unpredictable one.
DemoServer::DemoServer(DemoOptions options, QObject* parent)
    : QObject(parent), options_(options),
      rng_(options.seed ? QRandomGenerator(options.seed) : QRandomGenerator::securelySeeded())
{
    connect(&zephServer_, &QTcpServer::newConnection, this, &DemoServer::AcceptZeph);
    connect(&bnetServer_, &QTcpServer::newConnection, this, &DemoServer::AcceptBnet);
}

// The accept handlers take the sockets away from their servers, so they have no parent to delete
// them and must be deleted here. Nobody is told of the departures, as LeaveChannel is not called.
DemoServer::~DemoServer()
{
    // Destroying an open socket emits disconnected; cut the handlers first.
    for (auto& session : zephSessions_) {
        QObject::disconnect(session->socket, nullptr, this, nullptr);
        delete session->socket;
    }
    for (auto& session : bnetSessions_) {
        QObject::disconnect(session->socket, nullptr, this, nullptr);
        delete session->socket;
    }
}

// Opens both ports or neither. On failure error_ names the port and the system's reason. The
// Battle.net port also receives the realm's connections.
bool DemoServer::Listen(const QHostAddress& host)
{
    if (!bnetServer_.listen(host, BnetPort)) {
        error_ =
            QStringLiteral("Battle.net port %1: %2").arg(BnetPort).arg(bnetServer_.errorString());
        return false;
    }
    if (!zephServer_.listen(host, ZephPort)) {
        error_ = QStringLiteral("ZEPH port %1: %2").arg(ZephPort).arg(zephServer_.errorString());
        // The first port is already open at this point; closing it keeps a failed call from
        // leaving half a server running.
        bnetServer_.close();
        return false;
    }
    return true;
}

// Builds the bytes four at a time and cuts the surplus: 20 bytes take five draws, and a count of 6
// would take two draws and lose the last 2 bytes.
QByteArray DemoServer::RandomBytes(int count)
{
    QByteArray out;
    while (out.size() < count)
        out += Dword(Random());
    out.truncate(count);
    return out;
}

void DemoServer::AcceptZeph()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // each time.
    while (QTcpSocket* socket = zephServer_.nextPendingConnection()) {
        // The socket comes as a child of the listening server. Detaching it leaves its lifetime to
        // the session handling here.
        socket->setParent(nullptr);
        auto session = std::make_unique<ZephSession>();
        ZephSession* s = session.get();
        s->socket = socket;
        zephSessions_.push_back(std::move(session));
        // The handlers hold a plain pointer to the session. It stays valid when the vector grows,
        // because only the unique_ptr moves, and DropZeph cuts these connections before it frees
        // the session.
        connect(socket, &QTcpSocket::readyRead, this, [this, s] { OnZephData(s); });
        connect(socket, &QTcpSocket::disconnected, this, [this, s] { DropZeph(s); });
    }
}

void DemoServer::AcceptBnet()
{
    while (QTcpSocket* socket = bnetServer_.nextPendingConnection()) {
        // Detached from the listening server, as the socket may later be passed on to the realm
        // and must not be tied to this server's children.
        socket->setParent(nullptr);
        auto session = std::make_unique<BnetSession>();
        BnetSession* s = session.get();
        s->socket = socket;
        bnetSessions_.push_back(std::move(session));
        connect(socket, &QTcpSocket::readyRead, this, [this, s] { OnBnetData(s); });
        connect(socket, &QTcpSocket::disconnected, this, [this, s] { DropBnet(s); });
    }
}

void DemoServer::DropZeph(ZephSession* session)
{
    // Must come before abort(), which emits disconnected and would otherwise enter this method a
    // second time for the same session.
    QObject::disconnect(session->socket, nullptr, this, nullptr);
    session->socket->abort();
    // This can run inside one of the socket's own signals, so the deletion waits for the event
    // loop.
    session->socket->deleteLater();
    // Frees the session; callers must return without touching it again.
    std::erase_if(zephSessions_, [session](const auto& s) { return s.get() == session; });
}

void DemoServer::DropBnet(BnetSession* session)
{
    // Comes first because the channel holds a plain pointer to this session, and because the
    // others are sent its name in the leave event.
    LeaveChannel(session);
    QObject::disconnect(session->socket, nullptr, this, nullptr);
    session->socket->abort();
    session->socket->deleteLater();
    // Copied out because the next statement frees the session, while the account is still needed
    // to decide about the profile.
    const QByteArray account = session->account;
    std::erase_if(bnetSessions_, [session](const auto& s) { return s.get() == session; });
    // A profile is kept while its account is logged on, so logons under ever new names cannot
    // grow the store.
    if (std::none_of(bnetSessions_.begin(), bnetSessions_.end(),
                     [&](const auto& s) { return SameName(s->account, account); }))
        profiles_.remove(account.toLower());
}

// Moves the live connection to the realm without closing it. Socket and bytes are copied out
// before the session is freed, and the handlers are cut so that later data cannot reach the freed
// session. The bytes still include the protocol byte, since nothing has been removed from the
// buffer yet.
void DemoServer::HandOverToRealm(BnetSession* session)
{
    QTcpSocket* socket = session->socket;
    const QByteArray bytes = session->buffer;
    QObject::disconnect(socket, nullptr, this, nullptr);
    std::erase_if(bnetSessions_, [session](const auto& s) { return s.get() == session; });
    realm_.Adopt(socket, bytes);
}

void DemoServer::OnZephData(ZephSession* session)
{
    // TCP keeps no message borders: one read may bring part of a frame or several. Complete frames
    // are handled in order and the rest waits for the next read. If a 7-byte frame is followed by
    // 2 bytes of another, at ends at 7 and those 2 bytes stay.
    session->buffer += session->socket->readAll();
    qsizetype at = 0;
    while (session->buffer.size() - at >= ZephHeaderSize) {
        // The length word opens the frame and counts the header too, so it is also the distance to
        // the next frame.
        const qsizetype length = wire::ByteReader(session->buffer).Word(at);
        if (length < ZephHeaderSize) {
            DropZeph(session); // the stream cannot advance; nothing sound can follow
            return;
        }
        if (session->buffer.size() - at < length)
            break;
        HandleZeph(session, session->buffer.mid(at, length));
        at += length;
    }
    // Handled bytes are removed in one go after the loop, so offsets into the buffer hold while it
    // runs.
    session->buffer.remove(0, at);
}

void DemoServer::OnBnetData(BnetSession* session)
{
    session->buffer += session->socket->readAll();
    qsizetype at = 0;
    // Runs until two bytes are there, the least that tells the two protocols apart. With one byte
    // the method returns and leaves the buffer as it is, so the check starts over on the next
    // read.
    if (!session->protocolSeen && !session->buffer.isEmpty()) {
        if (quint8(session->buffer[0]) != bnet::ProtocolByte) {
            DropBnet(session);
            return;
        }
        // The realm shares the port and the protocol byte; its first frame starts with a
        // length, a Battle.net frame with 0xFF.
        if (session->buffer.size() < 2)
            return;
        if (wire::ByteReader(session->buffer).Byte(1) != 0xFF) {
            HandOverToRealm(session);
            return;
        }
        session->protocolSeen = true;
        // Frames begin after the protocol byte, which is then removed together with the handled
        // frames.
        at = 1;
    }
    // Handlers may drop the session (and free it); stop reading once it is gone.
    while (session->buffer.size() - at >= BnetHeaderSize) {
        wire::ByteReader reader(session->buffer);
        // A frame is 0xFF, the message id, and a length word at offset 2 that includes the header.
        // FF 0C 0A 00 announces 10 bytes in all, 6 of them after the header.
        const qsizetype length = reader.Word(at + 2);
        if (reader.Byte(at) != 0xFF || length < BnetHeaderSize) {
            DropBnet(session);
            return;
        }
        if (session->buffer.size() - at < length)
            break;
        HandleBnet(session, session->buffer.mid(at, length));
        at += length;
    }
    session->buffer.remove(0, at);
}

// Plays the configured fault on the first message that matches both protocol and id. True tells
// the caller to send no reply, which is all that the Silence fault needs.
bool DemoServer::Faulted(QTcpSocket* socket, bool zeph, quint8 id)
{
    if (options_.fault == Fault::None || faultDone_ || options_.faultOnZeph != zeph ||
        options_.faultId != id)
        return false;
    // The fault strikes once in the server's lifetime, so a client that reconnects and repeats the
    // message is answered normally.
    faultDone_ = true;
    switch (options_.fault) {
    case Fault::Close:
    case Fault::Reset:
        // Later in the loop: the caller still reads this session's buffer.
        QMetaObject::invokeMethod(
            socket,
            [socket, reset = options_.fault == Fault::Reset] {
                // disconnectFromHost lets bytes already queued go out first. The disconnected
                // signal then leads to the usual drop of the session. The socket is the context of
                // this call, so the call is discarded if the socket is destroyed earlier.
                if (!reset) {
                    socket->disconnectFromHost();
                    return;
                }
                // No linger: closing sends a reset instead of an orderly end.
                const linger now = {1, 0};
                // Needs the open descriptor, so it has to be set before abort() closes the socket.
                setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now,
                           sizeof now);
                socket->abort();
            },
            Qt::QueuedConnection);
        break;
    case Fault::Garble:
        // A length below the header's own: no frame can start there.
        socket->write(zeph ? QByteArray("\x02\x00", 2) + char(id)
                           : QByteArray("\xff", 1) + char(id) + QByteArray("\x03\x00\x00", 3));
        break;
    case Fault::Silence:
    case Fault::None:
        break;
    }
    return true;
}

// Answers one complete frame. Each known request sets one reply, written at the end, and an
// unknown id gets none. Offsets count from the start of the frame, whose id is at 2 and whose data
// starts at 3.
void DemoServer::HandleZeph(ZephSession* session, const QByteArray& message)
{
    wire::ByteReader in(message);
    if (Faulted(session->socket, true, in.Byte(2)))
        return;
    QByteArray reply;
    switch (in.Byte(2)) {
    case zeph::Challenge: // any bot identifier, and later any proof, is welcome
        reply = ZephChallenge(Random());
        break;
    case zeph::AuthResult:
        reply = ZephAuthResult(0, qbswap(session->socket->peerAddress().toIPv4Address()));
        break;
    case zeph::VersionByte: {
        const quint32 product = in.DWord(3);
        reply = ZephVersionByte(product, VersionByteBase + product);
        break;
    }
    case zeph::VersionCheck: {
        const quint32 product = in.DWord(3);
        const QByteArray formula = in.NtString(11);
        // The checksum is the first word of the formula's hash, so the same formula always gets
        // the same answer.
        reply = ZephVersionCheck(ExeVersionBase + product,
                                 wire::ByteReader(DataHash(formula)).DWord(0), ExeInfo);
        break;
    }
    case zeph::CDKeyHash: {
        const quint32 serverToken = in.DWord(3);
        // The client token is chosen here and sent back beside the hash, because the hash covers
        // it and the bot has to pass on the same token.
        const quint32 clientToken = Random();
        reply = ZephKeyHash(clientToken, KeyHash(in.NtString(7), clientToken, serverToken));
        break;
    }
    case zeph::TwoKeyHash: {
        const quint32 serverToken = in.DWord(12);
        const QByteArray key = in.NtString(16);
        // The second key starts behind the first one's zero byte: with a 16-character first key it
        // is read from 16 + 16 + 1 = 33.
        const QByteArray expKey = in.NtString(16 + key.size() + 1);
        const quint32 clientToken = Random();
        reply = ZephTwoKeyHash(clientToken, KeyHash(key, clientToken, serverToken),
                               KeyHash(expKey, clientToken, serverToken));
        break;
    }
    case zeph::DataHash: // a length beyond the message hashes only what is there
        reply = ZephHash(DataHash(in.Bytes(11, in.DWord(3))));
        break;
    case zeph::AccountLogonData: // the client key that goes in front of the name in 0x53
        reply = ZephAccountLogonData(RandomBytes(32));
        break;
    case zeph::LogonProofData: // the 20-byte proof of 0x54
        reply = ZephLogonProofData(DataHash(in.From(3)));
        break;
    case zeph::AccountCreateData: // salt and verifier of 0x52
        reply = ZephAccountCreateData(RandomBytes(64));
        break;
    default:
        return;
    }
    session->socket->write(reply);
}

// Answers one complete frame; data starts at offset 4, after the header. Logon requests are
// accepted whatever proof they carry, but chat requests do nothing until EnterChat has given the
// session a unique name.
void DemoServer::HandleBnet(BnetSession* session, const QByteArray& message)
{
    wire::ByteReader in(message);
    QTcpSocket* out = session->socket;
    if (Faulted(out, false, in.Byte(1)))
        return;
    switch (in.Byte(1)) {
    case bnet::ClientAnnounce:
        // The four product bytes are kept as received and are what other users are shown on a
        // join.
        session->product = in.Bytes(12, 4);
        session->serverToken = Random();
        out->write(PingFrame(Random())); // as real servers do, before the reply
        out->write(AnnounceReply(session->serverToken));
        break;
    case bnet::AuthCheck:
        out->write(AuthCheckReply(0));
        break;
    case bnet::PasswordLogon:
        // The name is remembered as given. Profile writes, the realm logon and the fallback chat
        // name all rely on it.
        session->account = in.NtString(32);
        out->write(LogonReply(0));
        break;
    case bnet::W3AccountLogon:
        session->account = in.NtString(36);
        out->write(W3AccountLogonReply(0, RandomBytes(64)));
        break;
    case bnet::W3LogonProof:
        out->write(W3LogonProofReply(0, RandomBytes(20)));
        break;
    case bnet::W3AccountCreate:
        out->write(W3AccountCreateReply(0));
        break;
    case bnet::EnterChat: {
        QByteArray name = in.NtString(4);
        if (name.isEmpty())
            name = session->account;
        // The name is chosen once per session. On a second entry, say after a game, choosing again
        // would find the session's own name taken and turn "Ann" into "Ann#2".
        if (session->uniqueName.isEmpty())
            session->uniqueName = MakeUniqueName(name);
        out->write(EnterChatReply(session->uniqueName, session->product, name));
        break;
    }
    case bnet::ChannelList:
        if (!session->uniqueName.isEmpty())
            out->write(ChannelListReply(PublicChannels));
        break;
    case bnet::JoinChannel:
        if (session->uniqueName.isEmpty())
            break;
        // The first join (flags 1 or 2) goes to the demo channel, as a product channel would.
        JoinChannel(session, in.DWord(4) != 0 ? QByteArray(DemoChannel) : in.NtString(8));
        break;
    case bnet::ChatLine:
        if (!session->uniqueName.isEmpty())
            HandleChatLine(session, in.NtString(4));
        break;
    // Leaves the channel but keeps the unique name, so chat requests still work afterwards.
    case bnet::LeaveChat:
        LeaveChannel(session);
        break;
    case bnet::RealmList:
        if (!session->uniqueName.isEmpty())
            out->write(RealmListReply(DemoRealm::Realms()));
        break;
    case bnet::RealmLogon:
        // The realm answers on this same address and port.
        if (!session->uniqueName.isEmpty())
            out->write(realm_.LogonReply(message, session->serverToken, session->account,
                                         out->localAddress()));
        break;
    case bnet::ProfileRead:
        if (!session->uniqueName.isEmpty())
            ReadProfiles(session, message);
        break;
    case bnet::ProfileWrite:
        if (!session->uniqueName.isEmpty())
            WriteProfile(session, message);
        break;
    case bnet::GameCreate: // every game is created; the client then leaves chat with 0x10
        if (!session->uniqueName.isEmpty())
            out->write(GameCreatedReply(0));
        break;
    case bnet::FileInfo:
        if (!session->uniqueName.isEmpty())
            out->write(FileInfoReply(in.NtString(12)));
        break;
    case bnet::InvitableUsers:
        if (!session->uniqueName.isEmpty())
            out->write(InvitableUsersReply(InvitableUsers(session)));
        break;
    case bnet::ArrangedTeam:
        if (!session->uniqueName.isEmpty())
            ArrangeTeam(session, message);
        break;
    default:
        break;
    }
}

namespace {

// The zero-ended strings of a request, one after another; each takes at least its zero byte,
// so a count larger than the message stops at its end.
struct StringCursor {
    // Only a reference, so the reader must outlive the cursor.
    const wire::ByteReader& in;
    qsizetype at;

    // Reads on from where the last call stopped, which lets callers take names, then keys, then
    // values. "Tomsk" at 16 moves the position to 22. The list may be shorter than count, so
    // callers go by its size.
    QList<QByteArray> Take(quint32 count)
    {
        QList<QByteArray> out;
        for (quint32 i = 0; i < count && at < in.Size(); ++i) {
            out.append(in.NtString(at));
            at += out.last().size() + 1;
        }
        return out;
    }
};

} // namespace

// Everyone else in the session's channel, simulated or not; a count byte holds 255 at most.
QList<QByteArray> DemoServer::InvitableUsers(const BnetSession* session) const
{
    QList<QByteArray> names;
    const Channel* channel = session->channel;
    if (!channel)
        return names;
    for (const BnetSession* member : channel->members)
        if (member != session)
            names.append(member->uniqueName);
    for (int i = 0; i < CrowdSize; ++i)
        if (channel->present[i])
            names.append(Crowd[i].name);
    return names.mid(0, 255);
}

// The invited team is formed at once: the answer takes the inviter out of the channel, and
// the team then invites the inviter to its game here, so both dialogs can be tried alone.
void DemoServer::ArrangeTeam(BnetSession* session, const QByteArray& message)
{
    // The number of names is the byte at 16, and the names follow from 17. An empty team still
    // gets its answer and leaves the channel, but no invitation follows.
    const wire::ByteReader in(message);
    const QList<QByteArray> team = StringCursor{in, 17}.Take(in.Byte(16));
    QTcpSocket* out = session->socket;
    out->write(ArrangedTeamAnswer(0));
    LeaveChannel(session);
    if (team.isEmpty())
        return;
    // The game address is the server's own end of this connection, an address the client has
    // already reached.
    out->write(ArrangedInvitationFrame(Dword(qToBigEndian(out->localAddress().toIPv4Address())),
                                       BnetPort, team));
}

// Tries the wanted name, then adds #2, #3 and so on until no session has it. An empty wish matches
// the sessions that have not entered chat, the asking one included, and becomes "#2", so the
// result is never empty.
QByteArray DemoServer::MakeUniqueName(const QByteArray& wanted) const
{
    const auto taken = [this](const QByteArray& name) {
        return std::any_of(bnetSessions_.begin(), bnetSessions_.end(),
                           [&](const auto& s) { return SameName(s->uniqueName, name); });
    };
    QByteArray name = wanted;
    for (int serial = 2; taken(name); ++serial)
        name = wanted + '#' + QByteArray::number(serial);
    return name;
}

void DemoServer::HandleChatLine(BnetSession* session, const QByteArray& line)
{
    if (!line.startsWith('/')) {
        // Talk goes to the others only: the client writes its own line itself.
        if (session->channel)
            Broadcast(session->channel, ChatEventFrame(event::Talk, 0, session->uniqueName, line),
                      session);
        return;
    }
    // Splits at the first space: "/w Tomsk hi there" gives the command "w" and the rest "Tomsk hi
    // there". Without a space the command runs to the end of the line and the rest is empty.
    const qsizetype space = line.indexOf(' ');
    const QByteArray command = line.mid(1, space < 0 ? -1 : space - 1).toLower();
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
    if (command == "join" || command == "j") {
        if (rest.isEmpty())
            session->socket->write(
                ChatEventFrame(event::Error, 0, {}, "What channel do you want to join?"));
        else
            JoinChannel(session, rest);
    } else if (command == "w" || command == "whisper" || command == "m" || command == "msg") {
        Whisper(session, rest);
    } else if (command == "me" || command == "emote") {
        if (session->channel) // emotes, unlike talk, come back to the sender too
            Broadcast(session->channel, ChatEventFrame(event::Emote, 0, session->uniqueName, rest));
    } else if (command == "away") {
        // The client's away timer sends this by itself; a server answers with a notice.
        session->socket->write(ChatEventFrame(event::Info, 0, {},
                                              rest.isEmpty()
                                                  ? "You are no longer marked as away."
                                                  : "You are now marked as being away."));
    } else if (command == "ignore" || command == "squelch" || command == "unignore" ||
               command == "unsquelch") {
        // Both directions are answered by a notice alone; nothing is recorded about the named
        // user.
        const bool on = command == "ignore" || command == "squelch";
        session->socket->write(ChatEventFrame(
            event::Info, 0, {}, (on ? "Ignoring " : "No longer ignoring ") + rest + "."));
    } else {
        session->socket->write(ChatEventFrame(event::Error, 0, {}, "That is not a valid command."));
    }
}

// Real sessions are searched before the simulated users, so a real user who shares a simulated
// name receives the whisper. Without a space the whole rest is the target and the text is empty.
void DemoServer::Whisper(BnetSession* from, const QByteArray& rest)
{
    const qsizetype space = rest.indexOf(' ');
    const QByteArray target = rest.left(space < 0 ? rest.size() : space);
    const QByteArray text = space < 0 ? QByteArray() : rest.mid(space + 1);

    for (const auto& s : bnetSessions_) {
        // Sessions outside chat have an empty unique name and are skipped; otherwise a whisper
        // without a target would match one of them.
        if (!s->uniqueName.isEmpty() && SameName(s->uniqueName, target)) {
            s->socket->write(ChatEventFrame(event::Whisper, 0, from->uniqueName, text));
            from->socket->write(ChatEventFrame(event::WhisperSent, 0, s->uniqueName, text));
            return;
        }
    }
    // Looks through every channel, so a simulated user can be reached from anywhere as long as it
    // is present in at least one.
    for (const auto& channel : channels_) {
        for (int i = 0; i < CrowdSize; ++i) {
            if (channel->present[i] && SameName(Crowd[i].name, target)) {
                // The sender first sees its own whisper confirmed and then the canned answer, in
                // the order of a real exchange.
                from->socket->write(ChatEventFrame(event::WhisperSent, 0, Crowd[i].name, text));
                from->socket->write(
                    ChatEventFrame(event::Whisper, Crowd[i].flags, Crowd[i].name, WhisperAnswer));
                return;
            }
        }
    }
    from->socket->write(ChatEventFrame(event::Error, 0, {}, "That user is not logged on."));
}

// A stored profile wins as a whole over the built-in one. Once an account has an entry, a key
// missing from it reads as empty, even if the account shares a simulated user's name.
QByteArray DemoServer::ProfileValue(const QByteArray& account, const QByteArray& key) const
{
    const QByteArray field = key.toLower();
    const auto stored = profiles_.constFind(account.toLower());
    if (stored != profiles_.constEnd())
        return stored->value(field);
    for (const DemoProfile& p : CrowdProfiles) {
        if (!SameName(p.name, account))
            continue;
        if (field == SexKey)
            return p.sex;
        if (field == LocationKey)
            return p.location;
        if (field == DescriptionKey)
            return p.description;
    }
    // Nobody's age is told, and unknown accounts and keys read as empty.
    return {};
}

void DemoServer::ReadProfiles(BnetSession* session, const QByteArray& message)
{
    // The request holds the two counts at 4 and 8, a value at 12 that goes back unchanged in the
    // reply, and from 16 the account names followed by the keys.
    const wire::ByteReader in(message);
    const quint32 accounts = in.DWord(4);
    const quint32 keys = in.DWord(8);
    if (accounts > MaxProfileFields || keys > MaxProfileFields)
        return;
    StringCursor cursor{in, 16};
    const QList<QByteArray> names = cursor.Take(accounts);
    const QList<QByteArray> fields = cursor.Take(keys);
    QList<QByteArray> values;
    // Values go out account by account: for accounts A and B and keys x and y the order is Ax, Ay,
    // Bx, By.
    for (const QByteArray& name : names)
        for (const QByteArray& field : fields)
            values.append(ProfileValue(name, field));
    const QByteArray reply =
        ProfileReadReply(quint32(names.size()), quint32(fields.size()), in.DWord(12), values);
    // A reply longer than 32767 bytes is not sent, and the client gets no answer.
    if (reply.size() <= 0x7FFF)
        session->socket->write(reply);
}

void DemoServer::WriteProfile(BnetSession* session, const QByteArray& message)
{
    const wire::ByteReader in(message);
    const quint32 accounts = in.DWord(4);
    const quint32 keys = in.DWord(8);
    if (accounts > MaxProfileFields || keys > MaxProfileFields)
        return;
    // A write carries no value to echo, so its strings start at 12, four bytes earlier than in a
    // read. No reply is sent.
    StringCursor cursor{in, 12};
    const QList<QByteArray> names = cursor.Take(accounts);
    const QList<QByteArray> fields = cursor.Take(keys);
    for (const QByteArray& name : names) {
        // The values are taken before the name is checked. Skipping a foreign account without
        // reading its values would shift the cursor and give them to the next name.
        const QList<QByteArray> values = cursor.Take(quint32(fields.size()));
        // Only the account's own profile can be written; age is not kept.
        if (!SameName(name, session->account))
            continue;
        // Creates the entry on the first write; from then on ProfileValue answers from it.
        QHash<QByteArray, QByteArray>& profile = profiles_[session->account.toLower()];
        // Bounded by the values, since a message that ends early may bring fewer of them than
        // keys.
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QByteArray field = fields[i].toLower();
            if (field == SexKey || field == LocationKey || field == DescriptionKey)
                profile[field] = values[i];
        }
    }
}

// Null when nobody is in a channel of that name. The pointer holds until LeaveChannel removes the
// last member.
DemoServer::Channel* DemoServer::FindChannel(const QByteArray& name) const
{
    for (const auto& channel : channels_)
        if (SameName(channel->name, name))
            return channel.get();
    return nullptr;
}

// Writes one frame to the real members; simulated users have no socket. Talk passes its sender as
// the exception, and calls without one reach everybody.
void DemoServer::Broadcast(Channel* channel, const QByteArray& frame, const BnetSession* except)
{
    for (BnetSession* member : channel->members)
        if (member != except)
            member->socket->write(frame);
}

void DemoServer::JoinChannel(BnetSession* session, const QByteArray& name)
{
    // Leaving comes first even when the target is the current channel. A lone member who rejoins
    // therefore destroys the channel and gets a new one with a newly drawn crowd.
    LeaveChannel(session);
    Channel* channel = FindChannel(name);
    if (!channel) {
        auto created = std::make_unique<Channel>();
        channel = created.get();
        channel->name = name;
        // Filled to full size even when simulated users are off, because other code indexes it for
        // every entry of Crowd.
        channel->present.assign(CrowdSize, false);
        if (options_.simulatedUsers) {
            for (int i = 0; i < CrowdSize; ++i)
                channel->present[i] = RandomBelow(2) == 1;
            channel->present[0] = true; // the operator is always around on entry
        }
        if (options_.simulatedUsers && options_.simulatedUsersAct) {
            // Each tick arms the next one itself with a new random delay.
            channel->timer.setSingleShot(true);
            connect(&channel->timer, &QTimer::timeout, this, [this, channel] { Tick(channel); });
            ScheduleTick(channel);
        }
        channels_.push_back(std::move(created));
    }

    QTcpSocket* out = session->socket;
    // The channel event goes first, so that the users listed after it belong to the new channel:
    // the newcomer itself, then the real members, then the simulated ones.
    out->write(ChatEventFrame(event::ChannelJoin, 0, session->uniqueName, channel->name));
    out->write(ChatEventFrame(event::ShowUser, 0, session->uniqueName, session->product));
    for (BnetSession* member : channel->members)
        out->write(ChatEventFrame(event::ShowUser, 0, member->uniqueName, member->product));
    for (int i = 0; i < CrowdSize; ++i)
        if (channel->present[i])
            out->write(
                ChatEventFrame(event::ShowUser, Crowd[i].flags, Crowd[i].name, Crowd[i].product));

    Broadcast(channel, ChatEventFrame(event::Join, 0, session->uniqueName, session->product));
    // Added only after the join was broadcast, so the newcomer, who has just been listed to
    // itself, gets no join event of its own.
    channel->members.push_back(session);
    session->channel = channel;
}

void DemoServer::LeaveChannel(BnetSession* session)
{
    Channel* channel = session->channel;
    if (!channel)
        return;
    session->channel = nullptr;
    // Removed before the broadcast, so the leave event reaches only those who remain.
    std::erase(channel->members, session);
    Broadcast(channel, ChatEventFrame(event::Leave, 0, session->uniqueName));
    // Destroying the empty channel also ends its timer. Callers must not use a channel pointer
    // they held before this call.
    if (channel->members.empty())
        std::erase_if(channels_, [channel](const auto& c) { return c.get() == channel; });
}

void DemoServer::ScheduleTick(Channel* channel)
{
    // The pause runs from 2 up to 6 seconds, or from 20 up to 80 milliseconds in quick mode.
    const int low = options_.quick ? 20 : 2000;
    const int high = options_.quick ? 80 : 6000;
    channel->timer.start(low + RandomBelow(high - low));
}

void DemoServer::Tick(Channel* channel)
{
    std::vector<int> here, away;
    for (int i = 0; i < CrowdSize; ++i)
        (channel->present[i] ? here : away).push_back(i);

    // One roll decides the action: below 15 someone leaves, below 35 someone joins, below 50
    // emotes, below 65 whispers, and the rest is talk. An impossible action falls through: with
    // all six present a roll of 20 cannot bring anyone in and becomes an emote.
    const int roll = RandomBelow(100);
    // Requires two present, so the last simulated user never leaves and there is always someone to
    // speak.
    if (roll < 15 && here.size() > 1) {
        const int i = here[RandomBelow(int(here.size()))];
        channel->present[i] = false;
        Broadcast(channel, ChatEventFrame(event::Leave, Crowd[i].flags, Crowd[i].name));
    } else if (roll < 35 && !away.empty()) {
        const int i = away[RandomBelow(int(away.size()))];
        channel->present[i] = true;
        Broadcast(channel,
                  ChatEventFrame(event::Join, Crowd[i].flags, Crowd[i].name, Crowd[i].product));
    } else if (!here.empty()) {
        const int i = here[RandomBelow(int(here.size()))];
        const SimulatedUser& user = Crowd[i];
        const int line = RandomBelow(1000);
        if (roll < 50) {
            Broadcast(channel,
                      ChatEventFrame(event::Emote, user.flags, user.name, Pick(EmoteLines, line)));
        } else if (roll < 65 && !channel->members.empty()) {
            // A whisper goes to one real member picked at random, not to the channel.
            BnetSession* target = channel->members[RandomBelow(int(channel->members.size()))];
            target->socket->write(
                ChatEventFrame(event::Whisper, user.flags, user.name, Pick(WhisperLines, line)));
        } else {
            Broadcast(channel,
                      ChatEventFrame(event::Talk, user.flags, user.name, Pick(TalkLines, line)));
        }
    }
    // The timer fires once per start, so this must be reached on every path or the channel would
    // fall silent.
    ScheduleTick(channel);
}

} // namespace testserver
