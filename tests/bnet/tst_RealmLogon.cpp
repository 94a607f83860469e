// Reading the realm list and realm logon replies: the names and fields they hold, and nothing
// past the end of a short or lying message.
#include "Frames.h"
#include "TestRegistry.h"
#include "bnet/RealmLogon.h"

#include <QTest>

using namespace testserver;

// Feeds hand-built server messages to the two realm readers and compares what they extract. The
// list cases start from one sound two-realm reply, then cut it short or falsify its count. The
// logon reply is read whole, at its shortest complete length, one byte below that, and as a
// refusal.
class tst_RealmLogon : public QObject {
    Q_OBJECT
private slots:
    void RealmListNames_data();
    void RealmListNames();
    void RealmLogonReplyFields();
};

void tst_RealmLogon::RealmListNames_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<QByteArray>>("names");
    const QByteArray two = RealmListReply({{"East", "first"}, {"West", "second"}});
    QTest::newRow("two realms, in order") << two << QList<QByteArray>{"East", "West"};
    QTest::newRow("count 0") << RealmListReply({}) << QList<QByteArray>{};
    QTest::newRow("no count at all") << BnetFrame(0x34, Dword(0)) << QList<QByteArray>{};
    // The count is the little-endian DWORD at offset 8. With its low and high bytes set to FF it
    // claims far more than two entries, or a negative number if read as signed, so reading has to
    // stop where the message ends.
    QByteArray claimsMore = two;
    claimsMore[8] = char(0xFF);
    claimsMore[11] = char(0xFF);
    QTest::newRow("count beyond the entries") << claimsMore << QList<QByteArray>{"East", "West"};
    QTest::newRow("second name cut by the end")
        << two.left(two.indexOf("West") + 2) << QList<QByteArray>{"East"};
    QTest::newRow("second entry's DWORDs cut")
        << two.left(two.indexOf("first") + 6 + 27) << QList<QByteArray>{"East"};
    // A name is listed once its own NUL is there, even if its description never ends: "fir" still
    // leaves East, while the cut "We" adds nothing.
    QTest::newRow("first description unterminated")
        << two.left(two.indexOf("first") + 3) << QList<QByteArray>{"East"};
    QByteArray oneOfTwo = two;
    oneOfTwo[8] = 1;
    QTest::newRow("count 1 of two entries") << oneOfTwo << QList<QByteArray>{"East"};
}

void tst_RealmLogon::RealmListNames()
{
    QFETCH(QByteArray, message);
    QFETCH(QList<QByteArray>, names);
    QCOMPARE(modBnet::ReadRealmList(message), names);
}

void tst_RealmLogon::RealmLogonReplyFields()
{
    const QByteArray head = Dword(7) + Dword(0) + "12345678";
    const QByteArray block(48, 'b');
    // The fixed part is 4 header bytes, 16 of head, 4 of address, 4 for the port and 48 of block:
    // 76, the length cut to below.
    const QByteArray full =
        RealmLogonReply(head, QByteArray::fromHex("c0a80102"), 6112, block, "Zed");
    modBnet::RealmLogonReply reply = modBnet::ReadRealmLogonReply(full);
    QVERIFY(reply.complete);
    QCOMPARE(reply.status, 0u);
    QCOMPARE(reply.head, head);
    QCOMPARE(reply.address, QByteArray::fromHex("c0a80102"));
    QCOMPARE(reply.block, block);
    QCOMPARE(reply.account, QByteArray("Zed"));

    // Exactly the fixed part: complete, with no account name.
    reply = modBnet::ReadRealmLogonReply(full.left(76));
    QVERIFY(reply.complete);
    QCOMPARE(reply.block, block);
    QCOMPARE(reply.account, QByteArray());

    reply = modBnet::ReadRealmLogonReply(full.left(75));
    QVERIFY(!reply.complete);

    // The status is filled in even when the reply is not complete, so a refusal can still be told
    // by its code.
    reply = modBnet::ReadRealmLogonReply(RealmLogonRefusal(7, 0x80000002));
    QVERIFY(!reply.complete);
    QCOMPARE(reply.status, 0x80000002u);
}

ZARVO_TEST(tst_RealmLogon)
#include "tst_RealmLogon.moc"
