// The service's data hash and the password proofs built from it, against known vectors.
#include "TestRegistry.h"
#include "bnet/BnetAuth.h"

#include <QTest>

using namespace BnetAuth;

class tst_BnetAuth : public QObject {
    Q_OBJECT
private slots:
    void DataHashVectors_data();
    void DataHashVectors();
    void DataHashBlocks();
    void AFillsTokensAndProof();
    void AUsesAFreshClientToken();
    void A2ProvesTheRealmPassword();
};

void tst_BnetAuth::DataHashVectors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("hash");
    QTest::newRow("password") << QByteArray("password")
                              << QByteArray::fromHex("ecc80d1d76e758c0b9da8c25ff106aff8e242916");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray::fromHex("7a7af57b99e91bcce6dc75f981fe2255d6c878ab");
    QTest::newRow("secret") << QByteArray("secret")
                            << QByteArray::fromHex("fe1dc1dc81bed3cbd484d4a18c7f71bfdb6267f4");
    QTest::newRow("65 a: two blocks")
        << QByteArray(65, 'a') << QByteArray::fromHex("477cc9642888c0cb89d5b3b820f54cda0d12b206");
    // No block at all: the starting state, each word little-endian.
    QTest::newRow("empty") << QByteArray()
                           << QByteArray::fromHex("0123456789abcdeffedcba9876543210f0e1d2c3");
}

void tst_BnetAuth::DataHashVectors()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, hash);
    QCOMPARE(DataHash(data), hash);
}

void tst_BnetAuth::DataHashBlocks()
{
    // The last block is filled with zeros and nothing else is added.
    QCOMPARE(DataHash(QByteArray("secret") + '\0'), DataHash("secret"));
    QCOMPARE(DataHash(QByteArray("abc") + QByteArray(61, '\0')), DataHash("abc"));

    // A multiple of 64 gets no extra block: one more zero byte forms a block of its own and so
    // changes the result, exactly as a whole block of zeros does.
    const QByteArray block(64, 'q');
    QVERIFY(DataHash(block) != DataHash(block + '\0'));
    QCOMPARE(DataHash(block + '\0'), DataHash(block + QByteArray(64, '\0')));
}

void tst_BnetAuth::AFillsTokensAndProof()
{
    QByteArray buffer(28, '\0');
    A(buffer, 0x9ABCDEF0u, "secret", 0x12345678u);
    QCOMPARE(buffer, QByteArray::fromHex("78563412"
                                         "f0debc9a"
                                         "fe7eb0dccf028dafe76de5894ab1af8e61cc2cc3"));
    // The proof is the hash of the 28 bytes: both tokens and the password's hash.
    const QByteArray hashed = QByteArray::fromHex("78563412f0debc9a"
                                                  "fe1dc1dc81bed3cbd484d4a18c7f71bfdb6267f4");
    QCOMPARE(buffer.mid(8), DataHash(hashed));
    QCOMPARE(PasswordProof(0x12345678u, 0x9ABCDEF0u, "secret"), buffer.mid(8));
}

void tst_BnetAuth::AUsesAFreshClientToken()
{
    QByteArray first(28, '\0'), second(28, '\0');
    A(first, 0x9ABCDEF0u, "secret");
    A(second, 0x9ABCDEF0u, "secret");
    QCOMPARE(first.size(), 28);
    QCOMPARE(first.mid(4, 4), QByteArray::fromHex("f0debc9a"));
    // Whatever token was drawn, the proof must match it.
    QByteArray expected;
    const quint32 token = quint8(first[0]) | quint8(first[1]) << 8 | quint8(first[2]) << 16 |
                          quint32(quint8(first[3])) << 24;
    A(expected, 0x9ABCDEF0u, "secret", token);
    QCOMPARE(first, expected);
    // Two 32-bit random draws colliding is a one in four billion event.
    QVERIFY(first.left(4) != second.left(4));
}

void tst_BnetAuth::A2ProvesTheRealmPassword()
{
    QByteArray buffer(20, '\0');
    A2(buffer, 0x9ABCDEF0u);
    const QByteArray hashed = QByteArray::fromHex("01000000f0debc9a"
                                                  "ecc80d1d76e758c0b9da8c25ff106aff8e242916");
    QCOMPARE(buffer, DataHash(hashed));
    QByteArray other(20, '\0');
    A2(other, 0x9ABCDEF1u);
    QVERIFY(other != buffer);
}

ZARVO_TEST(tst_BnetAuth)
#include "tst_BnetAuth.moc"
