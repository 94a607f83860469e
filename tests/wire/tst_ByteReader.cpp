// Reads of received messages at fixed offsets never go past the message's end.
#include "TestRegistry.h"
#include "wire/ByteReader.h"

#include <QTest>
#include <limits>

using wire::ByteReader;

namespace {
// 01 02 03 04 'a' 'b' 00 'c' 'd'
const QByteArray Message = QByteArray::fromHex("010203046162006364");
} // namespace

// The tests share one nine-byte message, so valid offsets run from 0 to 8, and 9 is the end. A
// read that starts inside keeps the bytes that exist; one that starts outside gives zero or an
// empty string.
class tst_ByteReader : public QObject {
    Q_OBJECT
private slots:
    void IntegerReads_data();
    void IntegerReads();
    void Has();
    void ByteStrings();
    void TerminatedString_data();
    void TerminatedString();
};

void tst_ByteReader::IntegerReads_data()
{
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<quint32>("byte");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<quint32>("dword");
    QTest::newRow("start") << qsizetype(0) << 0x01u << 0x0201u << 0x04030201u;
    // Bytes 00 63 64 are left at offset 6. Read low byte first, they make the word 0x6300 and,
    // with the missing fourth byte as zero, the dword 0x00646300.
    QTest::newRow("dword runs past the end") << qsizetype(6) << 0x00u << 0x6300u << 0x00646300u;
    QTest::newRow("last byte") << qsizetype(8) << 0x64u << 0x0064u << 0x00000064u;
    QTest::newRow("at the end") << qsizetype(9) << 0u << 0u << 0u;
    QTest::newRow("far past the end") << qsizetype(1000) << 0u << 0u << 0u;
    // A dword at -1 would overlap the first three bytes, yet the result is zero: a negative start
    // is not clipped to the message.
    QTest::newRow("before the start") << qsizetype(-1) << 0u << 0u << 0u;
    // Adding four to this offset would overflow qsizetype, so a bounds check that computes offset
    // plus length would fail here.
    QTest::newRow("near the largest offset")
        << std::numeric_limits<qsizetype>::max() - 1 << 0u << 0u << 0u;
}

void tst_ByteReader::IntegerReads()
{
    QFETCH(qsizetype, offset);
    QFETCH(quint32, byte);
    QFETCH(quint32, word);
    QFETCH(quint32, dword);
    const ByteReader reader(Message);
    QCOMPARE(quint32(reader.Byte(offset)), byte);
    QCOMPARE(quint32(reader.Word(offset)), word);
    QCOMPARE(reader.DWord(offset), dword);
}

void tst_ByteReader::Has()
{
    const ByteReader reader(Message);
    QCOMPARE(reader.Size(), 9);
    QVERIFY(reader.Has(0, 9));
    QVERIFY(reader.Has(5, 4));
    // An empty range at the very end still lies within the message.
    QVERIFY(reader.Has(9, 0));
    QVERIFY(!reader.Has(0, 10));
    QVERIFY(!reader.Has(6, 4));
    QVERIFY(!reader.Has(-1, 1));
    // Here too, offset plus length overflows, and the answer must still be no.
    QVERIFY(!reader.Has(1, std::numeric_limits<qsizetype>::max()));
}

void tst_ByteReader::ByteStrings()
{
    const ByteReader reader(Message);
    QCOMPARE(reader.Bytes(4, 2), QByteArray("ab"));
    // The length is cut to the two bytes that are left.
    QCOMPARE(reader.Bytes(7, 100), QByteArray("cd"));
    QCOMPARE(reader.Bytes(9, 1), QByteArray());
    QCOMPARE(reader.Bytes(-1, 2), QByteArray());

    QCOMPARE(reader.From(7), QByteArray("cd"));
    QCOMPARE(reader.From(9), QByteArray());
    QCOMPARE(reader.From(50), QByteArray());

    // The second argument is how many bytes to leave off the end, not a length. From 4 with 2 left
    // off, bytes 4 to 6 remain: a, b and the zero, hence the explicit size of 3.
    QCOMPARE(reader.Between(4, 2), QByteArray("ab", 3));
    QCOMPARE(reader.Between(7, 0), QByteArray("cd"));
    QCOMPARE(reader.Between(0, 9), QByteArray());
    // Leaving off more than there is gives an empty result, not a negative length.
    QCOMPARE(reader.Between(3, 20), QByteArray());

    QCOMPARE(reader.NtString(4), QByteArray("ab"));
    QCOMPARE(reader.NtString(6), QByteArray());
    // No terminator before the end: the string runs to the end.
    QCOMPARE(reader.NtString(7), QByteArray("cd"));
    QCOMPARE(reader.NtString(9), QByteArray());
}

// The text alone cannot tell an empty string at offset 6 from the end of the message at offset 9;
// the returned flag can.
void tst_ByteReader::TerminatedString_data()
{
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("string and its terminator") << qsizetype(4) << QByteArray("ab") << true;
    QTest::newRow("empty string at a terminator") << qsizetype(6) << QByteArray() << true;
    QTest::newRow("cut by the end") << qsizetype(7) << QByteArray("cd") << false;
    QTest::newRow("at the end") << qsizetype(9) << QByteArray() << false;
    QTest::newRow("past the end") << qsizetype(50) << QByteArray() << false;
    QTest::newRow("before the start") << qsizetype(-1) << QByteArray() << false;
}

void tst_ByteReader::TerminatedString()
{
    QFETCH(qsizetype, offset);
    QFETCH(QByteArray, text);
    QFETCH(bool, terminated);
    // The old content shows that the output is overwritten even when the call returns false: it
    // becomes empty past the end, and "cd" when the terminator is missing.
    QByteArray read = "stale";
    QCOMPARE(ByteReader(Message).TerminatedString(offset, read), terminated);
    QCOMPARE(read, text);
}

ZARVO_TEST(tst_ByteReader)
#include "tst_ByteReader.moc"
