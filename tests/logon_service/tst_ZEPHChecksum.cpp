// CRC-32 check values and the logon service's authorization checksum.
#include "TestRegistry.h"
#include "logon_service/ZEPHChecksumFunctions.h"

#include <QTest>

using namespace ZEPHChecksumFunctions;

// Checks CRC32 against fixed values, then uses it to measure ZEPHChecksum: a table row spells out
// the text expected to be hashed, and both routes must give the same number. QTest runs the _data
// slot before the slot whose name it extends, and QFETCH finds a column by its name and type, so
// those must stay in step.
class tst_ZEPHChecksum : public QObject {
    Q_OBJECT
private slots:
    void CRC32Values_data();
    void CRC32Values();
    void ServiceVector();
    void Checksum_data();
    void Checksum();
};

void tst_ZEPHChecksum::CRC32Values_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xD202EF8Du;
    // Four 0xFF bytes cancel CRC-32's all-ones starting register, leaving zero, which the final
    // inversion turns into 0xFFFFFFFF.
    QTest::newRow("high bytes") << QByteArray(4, '\xff') << 0xFFFFFFFFu;
    QTest::newRow("pangram") << QByteArray("The quick brown fox jumps over the lazy dog")
                             << 0x414FA339u;
}

void tst_ZEPHChecksum::CRC32Values()
{
    QFETCH(QByteArray, data);
    QFETCH(quint32, crc);
    QCOMPARE(CRC32(data), crc);
}

// Compares with a literal result, so it still notices a change to CRC32 that would shift both
// sides of the table test alike.
void tst_ZEPHChecksum::ServiceVector()
{
    QCOMPARE(ZEPHChecksum(0x0123ABCDu, "Sample"), 0x12FDED88u);
}

// The rest of the checksum is the text it hashes: password, then eight upper-case digits.
void tst_ZEPHChecksum::Checksum_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<quint32>("challenge");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero challenge") << QByteArray("abc") << 0u << QByteArray("abc00000000");
    QTest::newRow("padded, upper case")
        << QByteArray("abc") << 0xABCDu << QByteArray("abc0000ABCD");
    QTest::newRow("high bit set, no minus sign")
        << QByteArray("abc") << 0x80000000u << QByteArray("abc80000000");
    QTest::newRow("all ones") << QByteArray("abc") << 0xFFFFFFFFu << QByteArray("abcFFFFFFFF");
    QTest::newRow("empty password") << QByteArray() << 0x0000BEEFu << QByteArray("0000BEEF");
}

void tst_ZEPHChecksum::Checksum()
{
    QFETCH(QByteArray, password);
    QFETCH(quint32, challenge);
    QFETCH(QByteArray, text);
    QCOMPARE(ZEPHChecksum(challenge, password), CRC32(text));
}

ZARVO_TEST(tst_ZEPHChecksum)
#include "tst_ZEPHChecksum.moc"
