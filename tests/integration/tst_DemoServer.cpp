// Drives the demo server and the scripted peer with a plain socket client speaking both wires.
#include "DataHash.h"
#include "DemoServer.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"
#include "wire/ByteReader.h"

#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace testserver;

namespace {

// Speaks to the demo server and to ScriptedPeer over plain sockets, building requests by hand and
// checking replies by offset. WireClient gathers what arrives and cuts it into frames for either
// wire, and DecodeEvent turns chat frames into events. Most server tests begin with
// LogOnToDemoChannel, which carries values between the ZEPH and Battle.net connections until the
// client stands in the channel, and then compare the events that follow one by one. Because those
// comparisons are strict, an event left unread by one step turns up in the next.
constexpr int WaitMs = 5000;

// Reads that stay inside the frame, so a short or missing reply fails a comparison instead of
// crashing the test.
quint8 ByteAt(const QByteArray& message, qsizetype offset)
{
    return wire::ByteReader(message).Byte(offset);
}

quint32 DwordAt(const QByteArray& message, qsizetype offset)
{
    return wire::ByteReader(message).DWord(offset);
}

QByteArray NtAt(const QByteArray& message, qsizetype offset)
{
    return wire::ByteReader(message).NtString(offset);
}

// A kind of 0 stands for no event: NextEvent returns a default ChatEvent when its time runs out.
struct ChatEvent {
    quint32 kind = 0;
    quint32 flags = 0;
    QByteArray name;
    QByteArray text;
};

ChatEvent DecodeEvent(const QByteArray& frame)
{
    ChatEvent e;
    e.kind = DwordAt(frame, 4);
    e.flags = DwordAt(frame, 8);
    e.name = NtAt(frame, 28);
    // The text starts right after the zero that ends the name, so for "Zed" it is read at 28 + 3 +
    // 1 = 32.
    e.text = NtAt(frame, 28 + e.name.size() + 1);
    return e;
}

// A bare client for one connection: what it sends is spelled out by the test, byte for byte.
class WireClient {
public:
    // The header size also tells the two wires apart: it decides where Next finds the length and
    // where NextWithId finds the id.
    explicit WireClient(qsizetype headerSize) : headerSize_(headerSize)
    {
        // This runs only while an event loop does, which in these tests is mostly the wait inside
        // Next. The lambda keeps a pointer to this object, so a WireClient has to stay where it
        // was built.
        QObject::connect(&socket_, &QTcpSocket::readyRead,
                         [this] { buffer_ += socket_.readAll(); });
    }

    bool Connect(const QHostAddress& host, quint16 port)
    {
        socket_.connectToHost(host, port);
        return socket_.waitForConnected(WaitMs);
    }
    void Send(const QByteArray& bytes) { socket_.write(bytes); }
    // abort() drops the connection at once and throws away unsent bytes, so a test that needs its
    // last message to arrive must read the answer before closing.
    void Close() { socket_.abort(); }

    // The next whole frame; empty when none comes in time.
    QByteArray Next(int timeoutMs = WaitMs)
    {
        const qsizetype lengthAt = headerSize_ == BnetHeaderSize ? 2 : 0;
        qsizetype length = 0;
        const auto complete = [&] {
            if (buffer_.size() < headerSize_)
                return false;
            // The low byte comes first, so 5d 00 is 93. Without the quint8 casts a byte of 0x80 or
            // more could turn negative and spoil the sum.
            length = quint8(buffer_[lengthAt]) | (quint8(buffer_[lengthAt + 1]) << 8);
            // A length smaller than the header never counts as complete, so such a frame ends in a
            // timeout rather than in a cut that removes too little.
            return length >= headerSize_ && buffer_.size() >= length;
        };
        // On a timeout the bytes of an unfinished frame stay in the buffer, and a later call can
        // still complete it.
        if (!QTest::qWaitFor(complete, timeoutMs))
            return {};
        const QByteArray frame = buffer_.left(length);
        buffer_.remove(0, length);
        return frame;
    }

    // The next frame with this id, passing over others (pings, simulated chatter).
    QByteArray NextWithId(quint8 id, int timeoutMs = WaitMs)
    {
        const qsizetype idAt = headerSize_ == BnetHeaderSize ? 1 : 2;
        // One deadline covers all the frames passed over, so steady chatter cannot stretch the
        // wait beyond timeoutMs.
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QByteArray frame = Next(int(qMax<qint64>(0, deadline.remainingTime())));
            // The empty frame is tested first because indexing it would be out of range. Frames
            // with other ids are dropped for good, so a caller must ask for ids in the order the
            // server sends them.
            if (frame.isEmpty() || quint8(frame[idAt]) == id)
                return frame;
        }
    }

    // The next chat event satisfying `wanted`, passing over the others it hands to `seen`.
    template <typename Pred, typename Seen>
    ChatEvent NextEvent(Pred wanted, Seen seen, int timeoutMs = WaitMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const QByteArray frame =
                NextWithId(bnet::ChatEvent, int(qMax<qint64>(0, deadline.remainingTime())));
            if (frame.isEmpty())
                return {};
            const ChatEvent e = DecodeEvent(frame);
            // The event that ends the search is returned without being handed to `seen`.
            if (wanted(e))
                return e;
            seen(e);
        }
    }
    template <typename Pred> ChatEvent NextEvent(Pred wanted, int timeoutMs = WaitMs)
    {
        return NextEvent(
            wanted, [](const ChatEvent&) {}, timeoutMs);
    }

private:
    QTcpSocket socket_;
    QByteArray buffer_;
    qsizetype headerSize_;
};

// Accepts whatever chat event comes next, which makes NextEvent strict: an extra or misplaced
// event fails the comparison after it.
const auto Any = [](const ChatEvent&) { return true; };

// Numbers are positions in the list counted from 1, so RATS is 1, PX2D is 5 and 3RAW is 7. An
// unknown product gives indexOf's -1 and so becomes 0.
quint32 ProductNumber(const QByteArray& product)
{
    static const QList<QByteArray> codes = {"RATS", "PXES", "NB2W", "VD2D", "PX2D", "RTSJ", "3RAW"};
    return quint32(codes.indexOf(product) + 1);
}

QByteArray AnnounceMessage(const QByteArray& product, quint32 versionByte)
{
    return BnetFrame(bnet::ClientAnnounce, Dword(0) + "68XI" + product + Dword(versionByte) +
                                               QByteArray(20, '\0') + Nt("USA") +
                                               Nt("United States"));
}

} // namespace

// Tests that open a listener use separate loopback addresses, so none depends on an earlier one
// having freed its ports. Most switch the simulated users off, since they would otherwise mix
// their own events into the stream.
class DemoServerTest : public QObject {
    Q_OBJECT

private:
    // Logs on as the client would, from the ZEPH handshake to the first channel; on return the
    // Battle.net stream stands just after the client's own entry in the channel.
    // The unique name the server gave goes to *uniqueName.
    void LogOnToDemoChannel(const QHostAddress& host, WireClient& bnetClient,
                            const QByteArray& product, const QByteArray& account,
                            QByteArray* uniqueName = nullptr);

private slots:
    void dataHash_data();
    void dataHash();
    void logonReachesChannel_data();
    void logonReachesChannel();
    void simulatedUsersComeAndGo();
    void profileIsKeptWhileItsAccountIsOn();
    void talkTooLongForAFrameIsNotPassedOn();
    void clientsShareTheChannel();
    void scriptedPeerScriptsOneConnection();
};

void DemoServerTest::dataHash_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("hash");
    QTest::newRow("password") << QByteArray("password")
                              << QByteArray("ecc80d1d76e758c0b9da8c25ff106aff8e242916");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("7a7af57b99e91bcce6dc75f981fe2255d6c878ab");
    QTest::newRow("secret") << QByteArray("secret")
                            << QByteArray("feb9c0c11a59054b77b8726d6bbeaaf128bee112");
    // One byte more than a 64-byte block, so the hash has to carry its state from the first block
    // into a second, mostly empty one.
    QTest::newRow("two blocks") << QByteArray(65, 'a')
                                << QByteArray("477cc9642888c0cb89d5b3b820f54cda0d12b206");
    // No block at all: the starting state, each word little-endian.
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("0123456789abcdeffedcba9876543210f0e1d2c3");
    // Zero fill instead of padding: a trailing zero byte changes nothing.
    QTest::newRow("trailing zero")
        << QByteArray("secret\0", 7) << QByteArray("feb9c0c11a59054b77b8726d6bbeaaf128bee112");
    // The input has the layout LogOnToDemoChannel uses for its second hash: two four-byte tokens
    // followed by the 20-byte hash from the row above, 28 bytes in all.
    QTest::newRow("password proof")
        << QByteArray::fromHex("78563412f0debc9afeb9c0c11a59054b77b8726d6bbeaaf128bee112")
        << QByteArray("fe7eb0dccf028dafe76de5894ab1af8e61cc2cc3");
}

void DemoServerTest::dataHash()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, hash);
    QCOMPARE(DataHash(data).toHex(), hash);
}

// A failing QVERIFY or QCOMPARE in here returns from this helper only, so a caller must look at
// QTest::currentTestFailed() before it relies on the stream. ZEPH computes the hashes and proofs
// and Battle.net judges them; the helper only moves bytes between the two, so a wrong offset shows
// up as a refusal or a failed size check.
void DemoServerTest::LogOnToDemoChannel(const QHostAddress& host, WireClient& bnetClient,
                                        const QByteArray& product, const QByteArray& account,
                                        QByteArray* uniqueName)
{
    const QByteArray password = "secret";
    const quint32 number = ProductNumber(product);

    WireClient zeph(ZephHeaderSize);
    QVERIFY(zeph.Connect(host, DemoServer::ZephPort));
    zeph.Send(ZephFrame(zeph::Challenge, Nt("sabot")));
    const QByteArray challenge = zeph.Next();
    // Three header bytes and a four-byte challenge.
    QCOMPARE(challenge.size(), 7);
    QCOMPARE(ByteAt(challenge, 2), zeph::Challenge);
    zeph.Send(ZephFrame(zeph::AuthResult, Dword(0x12FDED88)));
    QCOMPARE(ByteAt(zeph.Next(), 2), zeph::AuthResult);

    zeph.Send(ZephFrame(zeph::VersionByte, Dword(number)));
    // This goes out before the version reply is read, and the reply is still the next frame.
    if (product == "3RAW")
        zeph.Send(ZephFrame(zeph::War3Setting, Dword(2)));
    const QByteArray version = zeph.Next();
    QCOMPARE(version.size(), 11);
    QCOMPARE(ByteAt(version, 2), zeph::VersionByte);
    const quint32 versionByte = DwordAt(version, 7);

    QVERIFY(bnetClient.Connect(host, DemoServer::BnetPort));
    bnetClient.Send(QByteArray(1, char(bnet::ProtocolByte)) +
                    AnnounceMessage(product, versionByte));
    // Fetched by id because the server's ping may come first.
    const QByteArray announce = bnetClient.NextWithId(bnet::ClientAnnounce);
    // The file name and its zero fill bytes 24 to 36, so the value string starts at 37; more than
    // 38 bytes means it has at least one character and its closing zero.
    QVERIFY(announce.size() > 38);
    QCOMPARE(announce.mid(24, 13), QByteArray("IX86ver1.mpq\0", 13));
    QCOMPARE(ByteAt(announce, announce.size() - 1), quint8(0));
    const quint32 serverToken = DwordAt(announce, 8);
    // Runs to the end of the frame and so keeps its closing zero; the version check request adds
    // another zero behind it.
    const QByteArray valueString = announce.mid(37);

    // The 0x0D setting gets no answer, so the next frame is the version check's.
    zeph.Send(ZephFrame(zeph::VersionCheck, Dword(number) + Dword(1) + valueString + '\0'));
    const QByteArray check = zeph.Next();
    QCOMPARE(ByteAt(check, 2), zeph::VersionCheck);
    QCOMPARE(ByteAt(check, check.size() - 1), quint8(0));
    const quint32 exeVersion = DwordAt(check, 7);
    const quint32 exeHash = DwordAt(check, 11);
    // Leaves out the 15 bytes in front and the closing zero: a reply of 40 bytes gives 24
    // characters, at offsets 15 to 38. Nt puts the zero back when the text is sent on.
    const QByteArray exeInfo = check.mid(15, check.size() - 16);
    QVERIFY(!exeInfo.isEmpty());

    // The client token is taken from ZEPH's key reply, not made up here. The key data and the
    // later password proof have to be sent with that same token.
    quint32 clientToken = 0;
    QByteArray keyData;
    if (product == "PX2D") {
        zeph.Send(ZephFrame(zeph::TwoKeyHash, Dword(0) + char(2) + Dword(1) + Dword(serverToken) +
                                                  Nt("1111222233334") + Nt("4444555566667")));
        const QByteArray keys = zeph.Next();
        QCOMPARE(keys.size(), 93);
        QCOMPARE(ByteAt(keys, 2), zeph::TwoKeyHash);
        clientToken = DwordAt(keys, 13);
        // Each key has a block of 36 bytes, at 17 to 52 and at 57 to 92, which ends exactly at the
        // frame's 93 bytes. The four bytes between them are not part of either block.
        keyData = keys.mid(17, 36) + keys.mid(57, 36);
        // Two different keys must not give the same block, which would happen if one key were
        // hashed twice.
        QVERIFY(keys.mid(17, 36) != keys.mid(57, 36));
    } else {
        zeph.Send(ZephFrame(zeph::CDKeyHash, Dword(serverToken) + Nt("1111222233334")));
        const QByteArray key = zeph.Next();
        // Three header bytes, four bytes before the token, the token itself and one block of 36
        // make 47.
        QCOMPARE(key.size(), 47);
        QCOMPARE(ByteAt(key, 2), zeph::CDKeyHash);
        clientToken = DwordAt(key, 7);
        keyData = key.mid(11);
    }
    // 36 bytes give one key and 72 give two, so the count always agrees with the data sent after
    // it.
    const quint32 keyCount = quint32(keyData.size() / 36);
    bnetClient.Send(BnetFrame(bnet::AuthCheck, Dword(clientToken) + Dword(exeVersion) +
                                                   Dword(exeHash) + Dword(keyCount) + Dword(0) +
                                                   keyData + Nt(exeInfo) + Nt("Owner")));
    const QByteArray checked = bnetClient.NextWithId(bnet::AuthCheck);
    QVERIFY(checked.size() >= 8);
    QCOMPARE(DwordAt(checked, 4), 0u);

    // Warcraft III takes two rounds: a 32-byte key from ZEPH brings 64 bytes back from Battle.net,
    // and those, returned to ZEPH, yield the 20-byte proof. The other products send a single proof
    // built from hashes.
    if (product == "3RAW") {
        zeph.Send(ZephFrame(zeph::AccountLogonData, Nt(account) + Nt(password)));
        const QByteArray clientKey = zeph.Next();
        QCOMPARE(clientKey.size(), 3 + 32);
        QCOMPARE(ByteAt(clientKey, 2), zeph::AccountLogonData);
        bnetClient.Send(BnetFrame(bnet::W3AccountLogon, clientKey.mid(3) + Nt(account)));
        const QByteArray logon = bnetClient.NextWithId(bnet::W3AccountLogon);
        QCOMPARE(logon.size(), 72);
        QCOMPARE(ByteAt(logon, 4), quint8(0));

        zeph.Send(ZephFrame(zeph::LogonProofData, logon.mid(8, 64)));
        const QByteArray proof = zeph.Next();
        QCOMPARE(proof.size(), 3 + 20);
        QCOMPARE(ByteAt(proof, 2), zeph::LogonProofData);
        bnetClient.Send(BnetFrame(bnet::W3LogonProof, proof.mid(3)));
        const QByteArray passed = bnetClient.NextWithId(bnet::W3LogonProof);
        QVERIFY(passed.size() >= 6);
        // The status is two bytes wide, and joining them makes sure that both are zero.
        QCOMPARE(ByteAt(passed, 4) | (ByteAt(passed, 5) << 8), 0);
    } else {
        bnetClient.Send(BnetFrame(bnet::BnetNotice, "bnet"));
        bnetClient.Send(BnetFrame(bnet::EmptyRequest));
        zeph.Send(ZephFrame(zeph::DataHash, Dword(quint32(password.size())) + Dword(0) + password));
        const QByteArray first = zeph.Next();
        // The expected bytes are the hash of the password set at the top, as listed in
        // dataHash_data, so the two have to be changed together.
        QCOMPARE(first, ZephHash(QByteArray::fromHex("feb9c0c11a59054b77b8726d6bbeaaf128bee112")));
        // The second hash covers both tokens and the first hash without its three header bytes, 4
        // + 4 + 20 = 28 bytes. Its result is tied to this connection, because the server token is
        // part of it.
        zeph.Send(ZephFrame(zeph::DataHash, Dword(28) + Dword(1) + Dword(clientToken) +
                                                Dword(serverToken) + first.mid(3)));
        const QByteArray proof = zeph.Next();
        QCOMPARE(proof.size(), 3 + 20);
        QCOMPARE(ByteAt(proof, 2), zeph::DataHash);
        bnetClient.Send(BnetFrame(bnet::PasswordLogon, Dword(clientToken) + Dword(serverToken) +
                                                           proof.mid(3) + Nt(account)));
        const QByteArray logon = bnetClient.NextWithId(bnet::PasswordLogon);
        QVERIFY(logon.size() >= 5);
        QCOMPARE(ByteAt(logon, 4), quint8(0));
    }

    // Enter chat: three messages back to back, then the client drops ZEPH.
    bnetClient.Send(BnetFrame(bnet::EnterChat, Nt(account) + Nt({})) +
                    BnetFrame(bnet::ChannelList, product) +
                    BnetFrame(bnet::JoinChannel, Dword(1) + Nt("L")));
    const QByteArray entered = bnetClient.NextWithId(bnet::EnterChat);
    const QByteArray unique = NtAt(entered, 4);
    // Only the beginning is compared, since a name already in use comes back with a serial, such
    // as "Ayla#2".
    QVERIFY(unique.startsWith(account));
    if (uniqueName)
        *uniqueName = unique;
    const QByteArray channels = bnetClient.NextWithId(bnet::ChannelList);
    QCOMPARE(NtAt(channels, 4), QByteArray(DemoServer::DemoChannel));
    zeph.Close();

    // From here on no chat event is passed over: the join and the client's own entry must be the
    // first two.
    const ChatEvent joined = bnetClient.NextEvent(Any);
    QCOMPARE(joined.kind, event::ChannelJoin);
    QCOMPARE(joined.text, QByteArray(DemoServer::DemoChannel));
    const ChatEvent self = bnetClient.NextEvent(Any);
    QCOMPARE(self.kind, event::ShowUser);
    QCOMPARE(self.name, unique);
    QCOMPARE(self.text, product);
}

void DemoServerTest::logonReachesChannel_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("product");
    QTest::newRow("Starcraft, password logon") << "127.0.0.20" << QByteArray("RATS");
    QTest::newRow("Lord of Destruction, two keys") << "127.0.0.21" << QByteArray("PX2D");
    QTest::newRow("Warcraft III, logon exchange") << "127.0.0.22" << QByteArray("3RAW");
}

void DemoServerTest::logonReachesChannel()
{
    QFETCH(QString, host);
    QFETCH(QByteArray, product);
    // The simulated users stay on here, so the checks after the logon have to allow for their
    // events.
    DemoServer server({.quick = false, .seed = 1});
    QVERIFY2(server.Listen(QHostAddress(host)), qPrintable(server.ErrorString()));

    WireClient bnetClient(BnetHeaderSize);
    QByteArray unique;
    LogOnToDemoChannel(QHostAddress(host), bnetClient, product, "Zed", &unique);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(unique, QByteArray("Zed"));

    // The home-channel join moves the client, who is listed there too.
    bnetClient.Send(BnetFrame(bnet::ChatLine, Nt("/join Home")));
    // Simulated users may act before the join is answered, so their events are passed over. The
    // client's own entry must then follow at once.
    const ChatEvent joined =
        bnetClient.NextEvent([](const ChatEvent& e) { return e.kind == event::ChannelJoin; });
    QCOMPARE(joined.text, QByteArray("Home"));
    const ChatEvent self = bnetClient.NextEvent(Any);
    QCOMPARE(self.kind, event::ShowUser);
    QCOMPARE(self.name, QByteArray("Zed"));
}

void DemoServerTest::simulatedUsersComeAndGo()
{
    const QHostAddress host("127.0.0.23");
    DemoServer server({.quick = true, .seed = 7});
    QVERIFY2(server.Listen(host), qPrintable(server.ErrorString()));
    WireClient client(BnetHeaderSize);
    LogOnToDemoChannel(host, client, "RATS", "Zed");
    if (QTest::currentTestFailed())
        return;

    QSet<quint32> kinds;
    QSet<QByteArray> products;
    bool operatorSeen = false;
    const QSet<quint32> wantedKinds = {event::Join, event::Leave, event::Whisper, event::Talk,
                                       event::Emote};
    const QSet<QByteArray> wantedProducts = {"RATS", "PXES", "3RAW", "VD2D", "NB2W"};
    // Collects what has been seen so far. The QVERIFY2 leaves only this lambda, so a failure is
    // recorded while the search goes on.
    const auto note = [&](const ChatEvent& e) {
        kinds.insert(e.kind);
        if (e.kind == event::ShowUser || e.kind == event::Join)
            products.insert(e.text.left(4));
        operatorSeen = operatorSeen || (e.flags & OperatorFlag);
        QVERIFY2(e.name != "Zed", "the client's own name in a simulated event");
    };
    // The condition does the noting itself, so the event that completes the sets is counted too;
    // that is why the handler for passed-over events is empty. The search ends when every wanted
    // kind and product and an operator have been seen, or after 20 seconds.
    const ChatEvent last = client.NextEvent(
        [&](const ChatEvent& e) {
            note(e);
            return kinds.contains(wantedKinds) && products.contains(wantedProducts) && operatorSeen;
        },
        [](const ChatEvent&) {}, 20000);
    QVERIFY2(last.kind != 0, "not every kind of simulated event arrived");
}

void DemoServerTest::profileIsKeptWhileItsAccountIsOn()
{
    const QHostAddress host("127.0.0.241");
    DemoServer server({.quick = false, .seed = 3, .simulatedUsers = false});
    QVERIFY2(server.Listen(host), qPrintable(server.ErrorString()));
    // Asks for Pat's location on the given connection. The request number 9 must come back at
    // offset 12; otherwise the text "no reply" is returned, so that a missing answer cannot be
    // mistaken for an empty location.
    const auto location = [](WireClient& client) {
        client.Send(BnetFrame(bnet::ProfileRead, Dword(1) + Dword(1) + Dword(9) + Nt("Pat") +
                                                     Nt("profile\\location")));
        const QByteArray reply = client.NextWithId(bnet::ProfileRead);
        return DwordAt(reply, 12) == 9 ? NtAt(reply, 16) : QByteArray("no reply");
    };

    WireClient first(BnetHeaderSize), second(BnetHeaderSize);
    LogOnToDemoChannel(host, first, "RATS", "Pat");
    LogOnToDemoChannel(host, second, "RATS", "Pat");
    if (QTest::currentTestFailed())
        return;
    first.Send(BnetFrame(bnet::ProfileWrite,
                         Dword(1) + Dword(1) + Nt("Pat") + Nt("profile\\location") + Nt("Lisbon")));
    // No answer to the write is awaited. The read follows it on the same connection and must
    // already show the new value.
    QCOMPARE(location(first), QByteArray("Lisbon"));

    // Kept while one logon of the account remains, forgotten once none does.
    first.Close();
    QCOMPARE(location(second), QByteArray("Lisbon"));
    second.Close();
    WireClient third(BnetHeaderSize);
    LogOnToDemoChannel(host, third, "RATS", "Pat");
    if (QTest::currentTestFailed())
        return;
    // Each try sends a fresh request, which allows for the server noticing the closed connections
    // a little late.
    QTRY_COMPARE(location(third), QByteArray());
}

// The talk event is longer than the chat line that carried it; one that no longer fits a frame
// must not reach the others with a wrapped length that garbles what follows.
void DemoServerTest::talkTooLongForAFrameIsNotPassedOn()
{
    const QHostAddress host("127.0.0.242");
    DemoServer server({.quick = false, .seed = 3, .simulatedUsers = false});
    QVERIFY2(server.Listen(host), qPrintable(server.ErrorString()));
    WireClient bram(BnetHeaderSize), ayla(BnetHeaderSize);
    LogOnToDemoChannel(host, bram, "RATS", "Bram");
    LogOnToDemoChannel(host, ayla, "RATS", "Ayla");
    if (QTest::currentTestFailed())
        return;
    // Bram logged on first, so Ayla's arrival is waiting in his stream and has to be taken before
    // the talk is checked.
    QCOMPARE(bram.NextEvent(Any).kind, event::Join);

    // With its zero and the four header bytes the line is exactly 65535 bytes, the most a 16-bit
    // length can hold. As a talk event it would need 28 + 5 for the name "Ayla" + 65531 = 65564
    // bytes, and the length would wrap to 28.
    const QByteArray longest(0xFFFF - BnetHeaderSize - 1, 'x');
    ayla.Send(BnetFrame(bnet::ChatLine, Nt(longest)) + BnetFrame(bnet::ChatLine, Nt("hi")));
    // The short line arriving next shows two things at once: the long one was held back, and the
    // stream behind it is still in step.
    const ChatEvent next = bram.NextEvent(Any);
    QCOMPARE(next.kind, event::Talk);
    QCOMPARE(next.name, QByteArray("Ayla"));
    QCOMPARE(next.text, QByteArray("hi"));
}

void DemoServerTest::clientsShareTheChannel()
{
    const QHostAddress host("127.0.0.24");
    DemoServer server({.quick = false, .seed = 3, .simulatedUsers = false});
    QVERIFY2(server.Listen(host), qPrintable(server.ErrorString()));

    WireClient bram(BnetHeaderSize);
    LogOnToDemoChannel(host, bram, "RATS", "Bram");
    WireClient ayla(BnetHeaderSize);
    LogOnToDemoChannel(host, ayla, "3RAW", "Ayla");
    if (QTest::currentTestFailed())
        return;
    // The newcomer is shown those already present after its own entry, while Bram gets a join
    // event for the newcomer.
    const ChatEvent listed = ayla.NextEvent(Any);
    QCOMPARE(listed.kind, event::ShowUser);
    QCOMPARE(listed.name, QByteArray("Bram"));
    const ChatEvent arrived = bram.NextEvent(Any);
    QCOMPARE(arrived.kind, event::Join);
    QCOMPARE(arrived.name, QByteArray("Ayla"));
    QCOMPARE(arrived.text, QByteArray("3RAW"));

    // Talk reaches the others only; the emote that follows comes back to the sender, so an
    // echo of the talk would have arrived before it.
    ayla.Send(BnetFrame(bnet::ChatLine, Nt("hello there")) +
              BnetFrame(bnet::ChatLine, Nt("/me waves")));
    const ChatEvent talk = bram.NextEvent(Any);
    QCOMPARE(talk.kind, event::Talk);
    QCOMPARE(talk.name, QByteArray("Ayla"));
    QCOMPARE(talk.text, QByteArray("hello there"));
    const ChatEvent ownEmote = ayla.NextEvent(Any);
    QCOMPARE(ownEmote.kind, event::Emote);
    QCOMPARE(ownEmote.text, QByteArray("waves"));
    QCOMPARE(bram.NextEvent(Any).kind, event::Emote);

    ayla.Send(BnetFrame(bnet::ChatLine, Nt("/w bram psst")));
    // The whisper was addressed to "bram" in lower case and still has to find Bram.
    const ChatEvent whisper = bram.NextEvent(Any);
    QCOMPARE(whisper.kind, event::Whisper);
    QCOMPARE(whisper.name, QByteArray("Ayla"));
    QCOMPARE(whisper.text, QByteArray("psst"));
    const ChatEvent sent = ayla.NextEvent(Any);
    QCOMPARE(sent.kind, event::WhisperSent);
    // In the confirmation the name is that of the receiver, in its proper spelling, not that of
    // the sender.
    QCOMPARE(sent.name, QByteArray("Bram"));

    // The commands a client sends by itself are answered with a notice, not an error.
    ayla.Send(BnetFrame(bnet::ChatLine, Nt("/away This bot has been idle for 2 minutes.")) +
              BnetFrame(bnet::ChatLine, Nt("/ignore Bram")) +
              BnetFrame(bnet::ChatLine, Nt("/frobnicate")));
    const ChatEvent away = ayla.NextEvent(Any);
    QCOMPARE(away.kind, event::Info);
    QCOMPARE(away.text, QByteArray("You are now marked as being away."));
    const ChatEvent ignoring = ayla.NextEvent(Any);
    QCOMPARE(ignoring.kind, event::Info);
    QCOMPARE(ignoring.text, QByteArray("Ignoring Bram."));
    // The three lines are answered in the order they were sent, so this error belongs to the
    // unknown command.
    QCOMPARE(ayla.NextEvent(Any).kind, event::Error);

    // A second logon with a name in use gets a serial, so whispers and departures stay apart.
    WireClient twin(BnetHeaderSize);
    QByteArray twinName;
    LogOnToDemoChannel(host, twin, "RATS", "Ayla", &twinName);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(twinName, QByteArray("Ayla#2"));
    // The join event must carry the name with the serial, since the leave event below is matched
    // against the same name.
    QCOMPARE(bram.NextEvent(Any).name, twinName);
    twin.Close();
    const ChatEvent left = bram.NextEvent(Any);
    QCOMPARE(left.kind, event::Leave);
    QCOMPARE(left.name, twinName);
}

void DemoServerTest::scriptedPeerScriptsOneConnection()
{
    const QHostAddress host("127.0.0.25");
    ScriptedPeer peer;
    QVERIFY2(peer.Listen(host, 6112), qPrintable(peer.ErrorString()));
    // Nobody has connected yet, so the short wait has to end in false.
    QVERIFY(!peer.WaitForClient(50));

    QTcpSocket first;
    first.connectToHost(host, 6112);
    QVERIFY(peer.WaitForClient());

    // A frame split over two arrivals comes out whole, after the raw protocol byte.
    const QByteArray frame = BnetFrame(bnet::ClientAnnounce, "payload");
    // The cut after three bytes falls inside the two-byte length, so at first the peer cannot even
    // tell how long the frame is.
    first.write(QByteArray("\x01") + frame.left(3));
    // The timer fires only while an event loop runs, so the rest goes out while the peer is
    // waiting for bytes.
    QTimer::singleShot(50, &first, [&] { first.write(frame.mid(3)); });
    QCOMPARE(peer.TakeBytes(1), QByteArray("\x01"));
    QCOMPARE(peer.TakeBnetFrame(), frame);
    QCOMPARE(peer.TakeZephFrame(100), QByteArray());
    QVERIFY(peer.ExpectSilence(50));

    const QByteArray zephFrame = ZephFrame(zeph::Challenge, "ab");
    first.write(zephFrame);
    // Silence is broken as soon as bytes arrive, and the check leaves them in place for the
    // TakeZephFrame that follows.
    QVERIFY(!peer.ExpectSilence(WaitMs));
    QCOMPARE(peer.TakeZephFrame(), zephFrame);
    // A length below the header's own size hands over the header alone.
    first.write(QByteArray::fromHex("ff0e0200"));
    QCOMPARE(peer.TakeBnetFrame(), QByteArray::fromHex("ff0e0200"));
    // Received keeps everything the client sent, including what was already taken; Pending holds
    // only what is still to be taken.
    QCOMPARE(peer.Received(),
             QByteArray("\x01") + frame + zephFrame + QByteArray::fromHex("ff0e0200"));
    QVERIFY(peer.Pending().isEmpty());

    QVERIFY(peer.Send(PingFrame(0)));
    // Waits for the whole eight-byte ping, because readAll would return whatever part had arrived.
    QTRY_COMPARE(first.bytesAvailable(), qint64(8));
    QCOMPARE(first.readAll(), QByteArray::fromHex("ff25080000000000"));

    // A second client waits in the queue with what it sent, while the first one stays current.
    QTcpSocket second;
    second.connectToHost(host, 6112);
    // Written before the connection is up; the socket holds the bytes until it is.
    second.write("xyz");
    QTRY_COMPARE(peer.QueuedClients(), 1);
    first.disconnectFromHost();
    // The first client's end has to be noticed before WaitForClient moves on to the queued one.
    // ClientClosed then speaks for the new client and is false again.
    QVERIFY(peer.WaitForClientClosed());
    QVERIFY(peer.WaitForClient());
    QCOMPARE(peer.TakeBytes(3), QByteArray("xyz"));
    QVERIFY(!peer.ClientClosed());

    // Our own close is not the client's.
    peer.CloseClient();
    QTRY_COMPARE(second.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!peer.ClientClosed());
    // With no client left, Send reports failure instead of keeping the bytes for a later one.
    QVERIFY(!peer.Send("late"));

    peer.StopListening();
    QTcpSocket refused;
    refused.connectToHost(host, 6112);
    // A loopback port without a listener refuses at once, so this does not use up the full wait,
    // and the error below tells a refusal from a timeout.
    QVERIFY(!refused.waitForConnected(WaitMs));
    QCOMPARE(refused.error(), QAbstractSocket::ConnectionRefusedError);
}

ZARVO_TEST(DemoServerTest)
#include "tst_DemoServer.moc"
