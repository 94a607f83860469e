// The byte, integer, hex and dotted-address conversions against their byte examples.
#include "TestRegistry.h"
#include "platform/Dialogs.h"
#include "wire/Codec.h"
#include "wire/PacketBuffer.h"

#include <QTest>

using namespace wire;
using namespace modMisc;

// Integers are stored low byte first. The readers differ in sign and in how they treat short
// input: GetDWORD and GetWORD are signed and fill up with zeros, CVI is unsigned, and CVL gives up
// with a message box. The tables pin down these differences, so the functions cannot be swapped
// for one another.
class tst_Codec : public QObject {
    Q_OBJECT
private slots:
    void MakeAndGetDWORD_data();
    void MakeAndGetDWORD();
    void MakeAndGetWORD_data();
    void MakeAndGetWORD();
    void ShortInputCountsMissingBytesAsZero();
    void CVI_data();
    void CVI();
    void CVLReadsSignedDWORD();
    void CVLShortInputShowsBoxAndReturnsZero_data();
    void CVLShortInputShowsBoxAndReturnsZero();
    void Hex_data();
    void Hex();
    void BytesToIP_data();
    void BytesToIP();
    void DwordToIP_data();
    void DwordToIP();
};

void tst_Codec::MakeAndGetDWORD_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("zero") << 0 << QByteArray::fromHex("00000000");
    QTest::newRow("0x1E") << 0x1E << QByteArray::fromHex("1e000000");
    QTest::newRow("-2") << -2 << QByteArray::fromHex("feffffff");
    QTest::newRow("-1") << -1 << QByteArray::fromHex("ffffffff");
    // 6112 is 0x17E0, so E0 comes first, then 17, then two zeros.
    QTest::newRow("6112") << 6112 << QByteArray::fromHex("e0170000");
    // As a bit pattern this is 0x80000001, which shows that the sign bit travels in the last byte.
    QTest::newRow("most negative + 1") << -2147483647 << QByteArray::fromHex("01000080");
    QTest::newRow("byte order") << 0x12345678 << QByteArray::fromHex("78563412");
}

void tst_Codec::MakeAndGetDWORD()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MakeDWORD(value), bytes);
    QCOMPARE(GetDWORD(bytes), value);
    // Bytes after the fourth are ignored.
    QCOMPARE(GetDWORD(bytes + "\x7f\x7f"), value);
    // Four bytes are enough for CVL, so it has nothing to report and the missing dialog object
    // does not matter.
    QCOMPARE(CVL(bytes, nullptr), value);
}

void tst_Codec::MakeAndGetWORD_data()
{
    QTest::addColumn<qint16>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("4") << qint16(4) << QByteArray::fromHex("0400");
    QTest::newRow("-1") << qint16(-1) << QByteArray::fromHex("ffff");
    QTest::newRow("0x1234") << qint16(0x1234) << QByteArray::fromHex("3412");
    QTest::newRow("6112") << qint16(6112) << QByteArray::fromHex("e017");
    QTest::newRow("-32768") << qint16(-32768) << QByteArray::fromHex("0080");
}

void tst_Codec::MakeAndGetWORD()
{
    QFETCH(qint16, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(MakeWORD(value), bytes);
    QCOMPARE(GetWORD(bytes), value);
    QCOMPARE(GetWORD(bytes + "\x7f"), value);
}

void tst_Codec::ShortInputCountsMissingBytesAsZero()
{
    QCOMPARE(GetDWORD(QByteArray::fromHex("e017")), 6112);
    QCOMPARE(GetDWORD(QByteArray()), 0);
    // The missing high byte counts as zero, so the sign bit stays clear and a lone FF is 255, not
    // -1.
    QCOMPARE(GetWORD(QByteArray::fromHex("ff")), qint16(255));
    QCOMPARE(GetWORD(QByteArray()), qint16(0));
}

// The value column is an int because the results go up to 65535. GetWORD reads the same FF FF as
// -1.
void tst_Codec::CVI_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("value");
    QTest::newRow("FF FF is unsigned") << QByteArray::fromHex("ffff") << 65535;
    QTest::newRow("00 80 is unsigned") << QByteArray::fromHex("0080") << 32768;
    QTest::newRow("E0 17") << QByteArray::fromHex("e017") << 6112;
    QTest::newRow("third byte ignored") << QByteArray::fromHex("010203") << 0x0201;
    QTest::newRow("one byte") << QByteArray::fromHex("c8") << 200;
    QTest::newRow("empty") << QByteArray() << 0;
}

void tst_Codec::CVI()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, value);
    // The qualifier is needed: inside this slot, the plain name CVI would find the slot itself.
    // The same goes for BytesToIP and DwordToIP below.
    QCOMPARE(int(modMisc::CVI(bytes)), value);
}

void tst_Codec::CVLReadsSignedDWORD()
{
    platform::RecordingDialogs dialogs;
    QCOMPARE(CVL(QByteArray::fromHex("01000080"), &dialogs), -2147483647);
    QCOMPARE(CVL(QByteArray::fromHex("e0170000ff"), &dialogs), 6112);
    // Exactly four bytes, or more, must not bring up the box.
    QVERIFY(dialogs.boxes.isEmpty());
}

// Lengths 0, 1 and 3 lie below the four bytes CVL needs; three is the closest miss.
void tst_Codec::CVLShortInputShowsBoxAndReturnsZero_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray::fromHex("ff");
    QTest::newRow("three bytes") << QByteArray::fromHex("ffffff");
}

void tst_Codec::CVLShortInputShowsBoxAndReturnsZero()
{
    QFETCH(QByteArray, bytes);
    platform::RecordingDialogs dialogs;
    // With FF FF FF, filling up with zeros would give 0x00FFFFFF. CVL returns 0 instead of such a
    // partial value.
    QCOMPARE(CVL(bytes, &dialogs), 0);
    // A failed QCOMPARE leaves the slot, so boxes[0] is read only when there is a box.
    QCOMPARE(dialogs.boxes.size(), 1);
    QCOMPARE(dialogs.boxes[0].text, QStringLiteral("CVL(): String too short"));
    QCOMPARE(dialogs.boxes[0].icon, platform::BoxIcon::None);
    // Without a dialog seam it still returns the defined value.
    QCOMPARE(CVL(bytes, nullptr), 0);
}

void tst_Codec::Hex_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("0A FF 00") << QByteArray::fromHex("0aff00") << QByteArray("0AFF00");
    // Each byte takes two digits, so the output is twice as long as the input.
    QTest::newRow("single 05 keeps its zero") << QByteArray("\x05") << QByteArray("05");
    QTest::newRow("upper case") << QByteArray::fromHex("abcdef") << QByteArray("ABCDEF");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

// Three ways to the same conversion must agree. The PacketBuffer is empty because its ToHex
// converts the argument, not the buffer's content.
void tst_Codec::Hex()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    QCOMPARE(StrToHex(bytes), hex);
    QCOMPARE(wire::ToHex(bytes), hex);
    QCOMPARE(PacketBuffer().ToHex(bytes), hex);
}

void tst_Codec::BytesToIP_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("192.168.0.1") << QByteArray::fromHex("c0a80001") << QByteArray("192.168.0.1");
    QTest::newRow("all zero") << QByteArray::fromHex("00000000") << QByteArray("0.0.0.0");
    QTest::newRow("fifth byte ignored")
        << QByteArray::fromHex("0a000001ff") << QByteArray("10.0.0.1");
    // The first byte is the leftmost number, so the zeros fill up on the right.
    QTest::newRow("short: missing bytes are zero")
        << QByteArray::fromHex("7f01") << QByteArray("127.1.0.0");
    QTest::newRow("empty") << QByteArray() << QByteArray("0.0.0.0");
}

void tst_Codec::BytesToIP()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, address);
    QCOMPARE(modMisc::BytesToIP(bytes), address);
}

void tst_Codec::DwordToIP_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("zero is empty") << 0 << QByteArray();
    QTest::newRow("one") << 1 << QByteArray("1.0.0.0");
    // From the low end, 0x0100A8C0 holds C0, A8, 00 and 01, which read 192, 168, 0 and 1.
    QTest::newRow("low byte first") << 0x0100A8C0 << QByteArray("192.168.0.1");
    // The value is signed, but its bytes are printed as unsigned: four times FF, with no minus
    // sign.
    QTest::newRow("negative") << -1 << QByteArray("255.255.255.255");
    QTest::newRow("high byte only") << qint32(0x80000000u) << QByteArray("0.0.0.128");
}

void tst_Codec::DwordToIP()
{
    QFETCH(qint32, value);
    QFETCH(QByteArray, address);
    QCOMPARE(modMisc::DwordToIP(value), address);
}

ZARVO_TEST(tst_Codec)
#include "tst_Codec.moc"
