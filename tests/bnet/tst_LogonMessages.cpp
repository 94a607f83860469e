// The bytes of the logon messages and the reading of the announce reply.
#include "TestRegistry.h"

#include "bnet/Logon.h"
#include "logon_service/wmodZEPH.h"

#include <QTest>

namespace {
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Builds a complete announce reply: 24 fixed bytes, then the name with its zero byte, then the
// value string with no terminator of its own. The token bytes 78 56 34 12 are little-endian, so
// the reader must return 0x12345678.
QByteArray AnnounceReply(const QByteArray& archiveName, const QByteArray& valueString)
{
    QByteArray m = Hex("ff500000"
                       "00000000"
                       "78563412"
                       "00000000"
                       "0000000000000000");
    m += archiveName;
    m += '\0';
    m += valueString;
    // The length can be set only after both strings are appended. It counts the whole frame,
    // header included, low byte first: a 12-character name and "abc" give 24 + 13 + 3 = 40, stored
    // as 28 00.
    m[2] = char(m.size() & 0xFF);
    m[3] = char(m.size() >> 8);
    return m;
}
} // namespace

// Compares built message bodies with bytes written out by hand and feeds hand-made replies to the
// reader. The builders return the body without the four-byte header, so offsets in a body are four
// lower than in a frame, while ReadAnnounceReply takes the whole frame. Slots ending in _data
// supply the rows for the slot of the same name.
class LogonMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void clientAnnounceIsTheKnown58Bytes()
    {
        const QByteArray body = modBnet::BuildClientAnnounce("RATS", 0xCD);
        // The body is 4 + 4 + 4 + 4 + 20 + 18 = 54 bytes; with the header that makes 58, which is
        // the 3a in the length field.
        const QByteArray frame = Hex("ff503a00") + body;
        QCOMPARE(frame.size(), 58);
        QCOMPARE(frame, Hex("ff503a00"
                            "00000000") +
                            "68XI" + "RATS" + Hex("cd000000") + QByteArray(20, '\0') +
                            QByteArray("USA\0United States\0", 18));
    }

    void productOfOtherLengthShiftsTheFields()
    {
        // The product code is neither padded nor cut to four characters. With three, the number
        // behind it starts at offset 11 instead of 12 and the body shrinks from 54 to 53 bytes.
        const QByteArray body = modBnet::BuildClientAnnounce("RAT", 1);
        QCOMPARE(body.mid(8, 3), QByteArray("RAT"));
        QCOMPARE(body.mid(11, 4), Hex("01000000"));
        QCOMPARE(body.size(), 53);
    }

    void authCheckCarriesOneOrTwoKeys_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<int>("keys");
        QTest::newRow("starcraft") << QByteArray("RATS") << 1;
        QTest::newRow("lord of destruction") << QByteArray("PX2D") << 2;
        QTest::newRow("warcraft iii") << QByteArray("3RAW") << 1;
    }
    void authCheckCarriesOneOrTwoKeys()
    {
        QFETCH(QByteArray, product);
        QFETCH(int, keys);
        const QByteArray key(36, 'k'), exp(36, 'x');
        // Both keys are passed for every product; the product alone decides whether the second one
        // is written.
        const QByteArray body = modBnet::BuildAuthCheck(product, 0x11223344, 0x01020304, 0xAABBCCDD,
                                                        key, exp, "info", "Owner");
        QByteArray expected = Hex("44332211"
                                  "04030201"
                                  "ddccbbaa");
        // The key count is a little-endian 32-bit number: one byte here, three zero bytes next.
        // Four more zero bytes stand between it and the first key.
        expected += char(keys);
        expected += QByteArray(3, '\0');
        expected += QByteArray(4, '\0');
        expected += key;
        if (keys == 2)
            expected += exp;
        // The explicit length 11 keeps both zero bytes; without it the array would end at the
        // first one, after "info".
        expected += QByteArray("info\0Owner\0", 11);
        QCOMPARE(body, expected);
    }

    void announceReplyFields_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("classic name") << QByteArray("IX86ver1.mpq") << 1;
        QTest::newRow("classic name, eighth not a digit") << QByteArray("IX86verX.mpq") << 0;
        QTest::newRow("long name") << QByteArray("ver-IX86-5.mpq") << 5;
        QTest::newRow("long name without digit") << QByteArray("ver-IX86-a.mpq") << 0;
        QTest::newRow("no extension") << QByteArray("archive") << 0;
    }
    void announceReplyFields()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, number);
        const QByteArray value("A=1 B=2 C=3 4 A=A+S", 19);
        // A zero byte in the middle of the value string shows that the reader does not stop there,
        // unlike with the archive name.
        const QByteArray reply = AnnounceReply(name, value + '\0' + "tail");
        modBnet::AnnounceFields f;
        QVERIFY(modBnet::ReadAnnounceReply(reply, f));
        QCOMPARE(f.serverToken, 0x12345678u);
        QCOMPARE(f.archiveName, name);
        QCOMPARE(f.archiveNumber, number);
        // The value string runs from behind the name's terminator to the end.
        QCOMPARE(f.valueString, value + '\0' + "tail");
    }

    void classicNameValueStartsAtOffset37()
    {
        const QByteArray reply = AnnounceReply("IX86ver1.mpq", "abc");
        modBnet::AnnounceFields f;
        QVERIFY(modBnet::ReadAnnounceReply(reply, f));
        // 24 fixed bytes + 12 name characters + 1 zero byte = 37.
        QCOMPARE(f.valueString, reply.mid(37));
    }

    void truncatedAnnounceReplies()
    {
        modBnet::AnnounceFields f;
        QVERIFY(!modBnet::ReadAnnounceReply(Hex("ff500800"
                                                "00000000"),
                                            f));
        // An empty name and value still make 25 bytes because of the name's terminator. Cutting to
        // 24 leaves nothing behind the fixed fields, and that must fail.
        QVERIFY(!modBnet::ReadAnnounceReply(AnnounceReply("", "").left(24), f));
        // A name without its terminator: the name is the rest, the value string empty.
        const QByteArray cut = AnnounceReply("IX86ver1.mpq", "x").left(30);
        // 30 - 24 leaves six characters of the name. The length field still says 38, so the reader
        // has to go by the bytes it actually holds.
        QVERIFY(modBnet::ReadAnnounceReply(cut, f));
        QCOMPARE(f.archiveName, QByteArray("IX86ve"));
        QCOMPARE(f.valueString, QByteArray());
    }

    void productNumbers_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("number");
        const char* codes[] = {"RATS", "PXES", "NB2W", "VD2D", "PX2D", "RTSJ", "3RAW"};
        // The expected number is the position in the list counted from 1, so RATS is 1 and 3RAW is
        // 7. Reordering the array changes what is tested. Codes that are not known give 0.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(codes[i]) << QByteArray(codes[i]) << i + 1;
        QTest::newRow("not reversed") << QByteArray("STAR") << 0;
        QTest::newRow("chat") << QByteArray("TAHC") << 0;
        QTest::newRow("lower case") << QByteArray("rats") << 0;
    }
    void productNumbers()
    {
        QFETCH(QByteArray, code);
        QFETCH(int, number);
        QCOMPARE(wmodZEPH::ProductNumber(code), number);
    }
};

ZARVO_TEST(LogonMessagesTest)
#include "tst_LogonMessages.moc"
