// The message builders: appends, every framer's bytes, and what a framer does when it cannot send.
#include "FakeSendTarget.h"
#include "TestRegistry.h"
#include "wire/PacketBuffer.h"

#include <QTest>

using namespace wire;

namespace {

// Runs the wire builders against fake sockets and compares the exact bytes that come out. The enum
// names one of five send paths, and Sockets turns it into the matching target, buffer and send
// call, so one test body can run once per framer. Such a test fills the buffer, sends, then looks
// at the target's recorded writes, at the total over all four fakes, and at the buffer, which has
// to be empty after success and failure alike. Each row builds its own Sockets, so no write or
// socket state carries over to the next.
enum class Framer { BnetPacket, ZEPHPacket, BotNetPacket, RealmPacket, UDPPacket };

// One fake per socket, so a test sees which socket a framer wrote to.
struct Sockets {
    // Declared ahead of packet and udp because members are built in this order and both of those
    // are given the fakes' addresses. Several tests send without setting a state first, so they
    // count on a new fake being connected.
    FakeSendTarget bnet, zeph, realm, botnet;
    PacketBuffer packet{SocketSet{&bnet, &zeph, &realm, &botnet}};
    // Shares the realm fake with SendRealmPacket, so a test using both on one Sockets would find
    // their writes in one list.
    UDP udp{&realm};

    // Has to agree with Send below: the tests look for the frame on the fake returned here and
    // count a write anywhere else as an error.
    FakeSendTarget& TargetOf(Framer framer)
    {
        switch (framer) {
        case Framer::BnetPacket:
            return bnet;
        case Framer::ZEPHPacket:
            return zeph;
        case Framer::BotNetPacket:
            return botnet;
        case Framer::RealmPacket:
        case Framer::UDPPacket:
            return realm;
        }
        // Reached only with a value outside the enum; the switch leaves out a default so that
        // compilers can warn when a new enumerator has no case.
        return bnet;
    }
    // Gives back a reference, so a test can put a payload in place directly without going through
    // the insert functions. UDP has a buffer of its own, while the other four framers share the
    // one in packet.
    QByteArray& BufferOf(Framer framer)
    {
        return framer == Framer::UDPPacket ? udp.Buffer : packet.Buffer;
    }
    // Passes on the framer's own result. Only SendPacket is told which socket to use; the others
    // use what they were given at construction.
    bool Send(Framer framer, quint8 id)
    {
        switch (framer) {
        case Framer::BnetPacket:
            return packet.SendPacket(&bnet, id);
        case Framer::ZEPHPacket:
            return packet.SendZEPHPacket(id);
        case Framer::BotNetPacket:
            return packet.SendBotNetPacket(id);
        case Framer::RealmPacket:
            return packet.SendRealmPacket(id);
        case Framer::UDPPacket:
            return udp.SendPacket(id);
        }
        return false;
    }
    // Counts over all four fakes, so a total of 1 together with a frame on the expected target
    // proves that no other socket was written to.
    int TotalWrites() const
    {
        return bnet.writes.size() + zeph.writes.size() + realm.writes.size() + botnet.writes.size();
    }
};

// Header bytes each frame puts in front of its payload.
qsizetype HeaderLength(Framer framer)
{
    // Four bytes are a lead byte, the id and a length word, as in ff 25 04 00; three are the
    // length word and then the id, as in 03 00 ff.
    return framer == Framer::BnetPacket || framer == Framer::BotNetPacket ? 4 : 3;
}

// Shared by the tests that need nothing but the framer; a new enumerator needs a row here to be
// covered by them.
void AddFramerRows()
{
    QTest::addColumn<Framer>("framer");
    QTest::newRow("SendPacket") << Framer::BnetPacket;
    QTest::newRow("SendZEPHPacket") << Framer::ZEPHPacket;
    QTest::newRow("SendBotNetPacket") << Framer::BotNetPacket;
    QTest::newRow("SendRealmPacket") << Framer::RealmPacket;
    QTest::newRow("UDP SendPacket") << Framer::UDPPacket;
}

} // namespace

// Lets Framer be stored in a test data column. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Framer)

class tst_PacketBuffer : public QObject {
    Q_OBJECT
private slots:
    void InsertsAppendInOrder();
    // Qt Test finds a table by its name: the slot with _data added fills the rows, and the plain
    // slot then runs once per row. Renaming one without the other breaks the pair.
    void InsertBytes_data();
    void InsertBytes();
    void FramerWritesOneFrame_data();
    void FramerWritesOneFrame();
    void FramerOnUnconnectedSocketWritesNothing_data();
    void FramerOnUnconnectedSocketWritesNothing();
    void FrameLimit_data();
    void FrameLimit();
    void LengthPrefixedCopyGoesToBnetInTwoWrites();
    void DumpHex_data();
    void DumpHex();
    void GetPacketReturnsPayloadThenLengthAndId();
};

void tst_PacketBuffer::InsertsAppendInOrder()
{
    const QByteArray expected = QByteArray::fromHex("01000000"
                                                    "feffffff"
                                                    "78563412"
                                                    "ffff"
                                                    "ab"
                                                    "c0a8"
                                                    "686900"
                                                    "00"
                                                    "6869");
    PacketBuffer packet;
    // Numbers go out low byte first and no count is written: -2 is 0xFFFFFFFE and becomes fe ff ff
    // ff.
    packet.InsertDWORDArray({1, -2});
    packet.InsertDWORD(0x12345678);
    packet.InsertWORD(-1);
    packet.InsertBYTE(0xAB);
    packet.InsertBytes("C0 A8");
    packet.InsertNTString("hi");
    // An empty string still adds its zero byte, which is the lone 00 in the expected bytes.
    packet.InsertNTString("");
    packet.InsertNonNTString("hi");
    QCOMPARE(packet.Buffer, expected);

    UDP udp;
    udp.InsertDWORDArray({1, -2});
    udp.InsertDWORD(0x12345678);
    udp.InsertWORD(-1);
    udp.InsertBYTE(0xAB);
    udp.InsertBytes("C0 A8");
    udp.InsertNTString("hi");
    udp.InsertNTString("");
    // The last two letters are split over two calls to show that neither adds a terminator.
    udp.InsertData("h");
    udp.InsertNonNTString("i");
    QCOMPARE(udp.Buffer, expected);

    packet.Clear();
    udp.Clear();
    QVERIFY(packet.Buffer.isEmpty());
    QVERIFY(udp.Buffer.isEmpty());
}

void tst_PacketBuffer::InsertBytes_data()
{
    QTest::addColumn<QByteArray>("hexText");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("spaced pairs") << QByteArray("FF 50 0A") << QByteArray::fromHex("ff500a");
    // Bytes are read at offsets 0, 3 and 6, and the character between two pairs is never looked
    // at, so a comma or a dash does as well as a space.
    QTest::newRow("any separator, lower case")
        << QByteArray("ff,10-0a") << QByteArray::fromHex("ff100a");
    QTest::newRow("one digit") << QByteArray("1") << QByteArray::fromHex("01");
    // A pair without a hex digit still yields one byte, with the value 0.
    QTest::newRow("two non-hex letters") << QByteArray("zz") << QByteArray::fromHex("00");
    // Reading ends at the z, so only the A counts and gives 10, not 0xA0.
    QTest::newRow("pair stops at non-hex") << QByteArray("Az") << QByteArray::fromHex("0a");
    QTest::newRow("single digit left at end") << QByteArray("FF 5") << QByteArray::fromHex("ff05");
    // Pairs start every third character, so unseparated text loses a digit between pairs.
    QTest::newRow("unseparated") << QByteArray("FF500A") << QByteArray::fromHex("ff00");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void tst_PacketBuffer::InsertBytes()
{
    QFETCH(QByteArray, hexText);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ParseHexPairs(hexText), bytes);
    PacketBuffer packet;
    // A byte already in the buffer shows that the parsed bytes are appended and do not replace
    // what was there.
    packet.InsertBYTE(0x77);
    packet.InsertBytes(hexText);
    QCOMPARE(packet.Buffer, "\x77" + bytes);
    UDP udp;
    udp.InsertBytes(hexText);
    QCOMPARE(udp.Buffer, bytes);
}

void tst_PacketBuffer::FramerWritesOneFrame_data()
{
    QTest::addColumn<Framer>("framer");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("frame");
    // The length counts the header too, so an empty payload gives 4, sent as 04 00.
    QTest::newRow("bnet, empty payload")
        << Framer::BnetPacket << QByteArray() << 0x25 << QByteArray::fromHex("ff250400");
    QTest::newRow("bnet, NUL string") << Framer::BnetPacket << QByteArray::fromHex("686900") << 0x0E
                                      << QByteArray::fromHex("ff0e0700686900");
    QTest::newRow("ZEPH") << Framer::ZEPHPacket << QByteArray("ab") << 0x0E
                          << QByteArray::fromHex("05000e6162");
    // An empty string is still one zero byte of payload, so the length is 3 + 1 = 4.
    QTest::newRow("ZEPH, empty bot id")
        << Framer::ZEPHPacket << QByteArray(1, '\0') << 0x0E << QByteArray::fromHex("04000e00");
    QTest::newRow("bot network, empty")
        << Framer::BotNetPacket << QByteArray() << 0x00 << QByteArray::fromHex("01000400");
    QTest::newRow("realm") << Framer::RealmPacket << QByteArray("ab") << 0x07
                           << QByteArray::fromHex("0500076162");
    QTest::newRow("UDP realm") << Framer::UDPPacket << QByteArray("ab") << 0x07
                               << QByteArray::fromHex("0500076162");
    // The highest id a byte can hold; the column is an int and is narrowed when the test sends.
    QTest::newRow("UDP realm, empty")
        << Framer::UDPPacket << QByteArray() << 0xFF << QByteArray::fromHex("0300ff");
}

void tst_PacketBuffer::FramerWritesOneFrame()
{
    QFETCH(Framer, framer);
    QFETCH(QByteArray, payload);
    QFETCH(int, id);
    QFETCH(QByteArray, frame);
    Sockets s;
    s.BufferOf(framer) = payload;
    QVERIFY(s.Send(framer, quint8(id)));
    // Comparing the whole list also demands that header and payload leave in a single write.
    QCOMPARE(s.TargetOf(framer).writes, QByteArrayList{frame});
    QCOMPARE(s.TotalWrites(), 1);
    QVERIFY(s.BufferOf(framer).isEmpty());
}

void tst_PacketBuffer::FramerOnUnconnectedSocketWritesNothing_data()
{
    AddFramerRows();
}

void tst_PacketBuffer::FramerOnUnconnectedSocketWritesNothing()
{
    QFETCH(Framer, framer);
    Sockets s;
    // Tries each state number from 0 to 9 except the connected one, so a framer that tests only
    // for some closed state fails here.
    for (int state = 0; state <= 9; ++state) {
        if (state == platform::Socket::sckConnected)
            continue;
        s.TargetOf(framer).SetState(state);
        // Refilled in every round because the failed send before it has emptied the buffer.
        s.BufferOf(framer) = "stale";
        QVERIFY2(!s.Send(framer, 0x0E), qPrintable(QString::number(state)));
        QVERIFY(s.BufferOf(framer).isEmpty());
    }
    QCOMPARE(s.TotalWrites(), 0);

    // The lost message leaves nothing behind for the next one.
    s.TargetOf(framer).SetState(platform::Socket::sckConnected);
    s.BufferOf(framer) = "x";
    QVERIFY(s.Send(framer, 0x0E));
    QCOMPARE(s.TargetOf(framer).writes.size(), 1);
    QVERIFY(s.TargetOf(framer).writes[0].endsWith("x"));
    // The payload is one byte, so any rest of "stale" would make the frame longer than the header
    // plus 1.
    QCOMPARE(s.TargetOf(framer).writes[0].size(), HeaderLength(framer) + 1);

    // No socket at all counts as not connected.
    PacketBuffer bare;
    // Built without sockets, so the null target comes from the caller in the first send and from
    // the builder itself in the second.
    bare.InsertBYTE(1);
    QVERIFY(!bare.SendPacket(nullptr, 0x25));
    QVERIFY(!bare.SendZEPHPacket(0x0E));
    QVERIFY(bare.Buffer.isEmpty());
    UDP bareUdp;
    bareUdp.InsertBYTE(1);
    QVERIFY(!bareUdp.SendPacket(0x07));
    QVERIFY(bareUdp.Buffer.isEmpty());
}

void tst_PacketBuffer::FrameLimit_data()
{
    AddFramerRows();
}

void tst_PacketBuffer::FrameLimit()
{
    QFETCH(Framer, framer);
    // The limit is on the whole frame, so the room for payload depends on the header: one byte
    // less with a four-byte header than with a three-byte one.
    const qsizetype largest = MaxFrameLength - HeaderLength(framer);
    Sockets s;

    s.BufferOf(framer) = QByteArray(largest, 'p');
    QVERIFY(s.Send(framer, 0x0E));
    QCOMPARE(s.TargetOf(framer).writes.size(), 1);
    const QByteArray frame = s.TargetOf(framer).writes[0];
    QCOMPARE(frame.size(), MaxFrameLength);
    // The length word follows the lead byte and the id in a four-byte header and comes first in a
    // three-byte one.
    const qsizetype lengthAt = HeaderLength(framer) == 4 ? 2 : 0;
    // The largest frame is allowed, not just approached: ff 7f is 0x7FFF, or 32767, the highest
    // positive 16-bit value.
    QCOMPARE(frame.mid(lengthAt, 2), QByteArray::fromHex("ff7f"));
    QVERIFY(s.BufferOf(framer).isEmpty());

    // One byte more would need a length that wraps negative: nothing at all goes out.
    s.BufferOf(framer) = QByteArray(largest + 1, 'p');
    QVERIFY(!s.Send(framer, 0x0E));
    QVERIFY(s.BufferOf(framer).isEmpty());
    // Too large for 16 bits altogether. With a four-byte header the length 70004 would be cut to
    // 4468, which looks valid, so the limit has to be checked before the length is narrowed.
    s.BufferOf(framer) = QByteArray(70000, 'p');
    QVERIFY(!s.Send(framer, 0x0E));
    QVERIFY(s.BufferOf(framer).isEmpty());
    QCOMPARE(s.TotalWrites(), 1);
}

void tst_PacketBuffer::LengthPrefixedCopyGoesToBnetInTwoWrites()
{
    Sockets s;
    s.packet.InsertNonNTString("ab");
    QVERIFY(s.packet.SendPacket(&s.zeph, 0x50, true));
    QCOMPARE(s.zeph.writes, QByteArrayList{QByteArray::fromHex("ff5006006162")});
    // The copy carries no frame header: its length word is 4, two for itself and two for the
    // payload, and the payload follows as a write of its own.
    QCOMPARE(s.bnet.writes, (QByteArrayList{QByteArray::fromHex("0400"), QByteArray("ab")}));
    QVERIFY(s.packet.Buffer.isEmpty());

    // Frame first, then the copy, when both go to the same socket.
    s.bnet.writes.clear();
    s.packet.InsertNonNTString("ab");
    QVERIFY(s.packet.SendPacket(&s.bnet, 0x50, true));
    QCOMPARE(s.bnet.writes, (QByteArrayList{QByteArray::fromHex("ff5006006162"),
                                            QByteArray::fromHex("0400"), QByteArray("ab")}));

    // With the Battle.net socket down only the frame goes out.
    s.bnet.writes.clear();
    s.zeph.writes.clear();
    s.bnet.SetState(platform::Socket::sckClosed);
    s.packet.InsertNonNTString("ab");
    // Still true, because the result tells about the frame and not about the copy.
    QVERIFY(s.packet.SendPacket(&s.zeph, 0x50, true));
    QCOMPARE(s.zeph.writes.size(), 1);
    QVERIFY(s.bnet.writes.isEmpty());
    QVERIFY(s.packet.Buffer.isEmpty());

    // A cleared flag never writes the copy.
    s.bnet.SetState(platform::Socket::sckConnected);
    s.packet.InsertNonNTString("ab");
    QVERIFY(s.packet.SendPacket(&s.zeph, 0x50, false));
    QVERIFY(s.bnet.writes.isEmpty());
}

void tst_PacketBuffer::DumpHex_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("dump");
    QTest::newRow("empty") << QByteArray() << QByteArray("FFXX0400");
    QTest::newRow("61 62") << QByteArray("ab") << QByteArray("FFXX06006162");
    // 256 + 4 is 260, or 0x0104, which shows the length with its low byte first as 0401. The id is
    // not known at this point and stays XX.
    QTest::newRow("256 bytes") << QByteArray(256, '\x0a')
                               << "FFXX0401" + QByteArray(256, '\x0a').toHex().toUpper();
}

void tst_PacketBuffer::DumpHex()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, dump);
    PacketBuffer packet;
    packet.Buffer = payload;
    QCOMPARE(packet.DumpHex(), dump);
    // Unlike the framers, the dump leaves the payload in place, so it can still be sent
    // afterwards.
    QCOMPARE(packet.Buffer, payload);
}

void tst_PacketBuffer::GetPacketReturnsPayloadThenLengthAndId()
{
    Sockets s;
    s.packet.InsertNonNTString("ab");
    // The payload comes first here, then the length 2 + 3 = 5 and the id; nothing is sent, but the
    // buffer is emptied as after a send.
    QCOMPARE(s.packet.GetPacket(0x0E), QByteArray::fromHex("616205000e"));
    QVERIFY(s.packet.Buffer.isEmpty());
    QCOMPARE(s.packet.GetPacket(0x25), QByteArray::fromHex("030025"));
    QCOMPARE(s.TotalWrites(), 0);
}

ZARVO_TEST(tst_PacketBuffer)
#include "tst_PacketBuffer.moc"
