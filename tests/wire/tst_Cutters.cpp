// Cutting received streams into whole messages: arrivals of any size, out-of-step streams,
// and a deliver callback that feeds or clears the stream it is called from.
#include "TestRegistry.h"
#include "wire/Cutters.h"

#include <QRandomGenerator>
#include <QTest>

using namespace wire;

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// What one stream did over a whole list of arrivals: the messages in order of delivery, the bytes
// still held at the end, and whether a feed reported a lost step.
struct Outcome {
    QByteArrayList messages;
    qsizetype pending = 0;
    bool desynced = false;
};

// One stream takes all the arrivals, so unfinished bytes carry over from one to the next. The
// desynced flag is only ever set, so a later good feed does not hide an earlier failure.
template <typename Stream> Outcome FeedAll(const QByteArrayList& arrivals)
{
    Stream stream;
    Outcome outcome;
    for (const QByteArray& arrival : arrivals) {
        if (stream.Feed(arrival, [&](const QByteArray& m) { outcome.messages.append(m); }) ==
            CutResult::Desynced)
            outcome.desynced = true;
    }
    outcome.pending = stream.Pending();
    return outcome;
}

void AddColumns()
{
    QTest::addColumn<QByteArrayList>("arrivals");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("desynced");
}

// A Battle.net message with `payload` bytes of filler.
QByteArray BnetMessage(quint8 id, int payload)
{
    // The length counts the four header bytes and is stored low byte first: one byte of payload
    // gives FF, id, 05, 00, id. It must fit in 16 bits, so the payload may be at most 0xFFFF - 4.
    const int total = payload + 4;
    return QByteArray("\xff") + char(id) + char(total & 0xFF) + char(total >> 8) +
           QByteArray(payload, char(id));
}

// Here the length comes first and counts a header of three bytes: one byte of payload gives 04,
// 00, id, id. The empty QByteArray in front makes the plus signs append characters instead of
// adding numbers.
QByteArray ZephMessage(quint8 id, int payload)
{
    const int total = payload + 3;
    return QByteArray() + char(total & 0xFF) + char(total >> 8) + char(id) +
           QByteArray(payload, char(id));
}

// Cuts a long stream fed in chunks of random size and checks every message comes out whole,
// once, in order.
template <typename Stream> void CheckRandomChunks(const QByteArrayList& messages, quint32 seed)
{
    const QByteArray stream = messages.join();
    // A fixed seed gives the same chunks on every run, so a failure can be repeated.
    QRandomGenerator random(seed);
    Stream cutter;
    QByteArrayList seen;
    for (qsizetype at = 0; at < stream.size();) {
        // Chunks have 1 to 699 bytes, and the last is cut to what is left. At least one byte is
        // taken each time, so the loop ends.
        const qsizetype chunk = qMin<qsizetype>(random.bounded(1, 700), stream.size() - at);
        QCOMPARE(cutter.Feed(stream.mid(at, chunk), [&](const QByteArray& m) { seen.append(m); }),
                 CutResult::Ok);
        at += chunk;
    }
    QCOMPARE(seen, messages);
    QCOMPARE(cutter.Pending(), 0);
}

} // namespace

// Both streams hold bytes until a message is whole, then hand it to the callback. The tables feed
// arrivals from outside; the last three tests call Feed or Clear from within the callback, while
// the outer Feed is still cutting.
class tst_Cutters : public QObject {
    Q_OBJECT
private slots:
    void BnetArrivals_data();
    void BnetArrivals();
    void LengthFirstArrivals_data();
    void LengthFirstArrivals();
    void RandomChunksKeepEveryMessage();
    void FeedFromInsideDeliverOnlyAppends();
    void DesyncInBytesFedFromDeliverIsReported();
    void ClearInsideDeliverStopsTheOldBytes();
};

void tst_Cutters::BnetArrivals_data()
{
    AddColumns();
    // The payload of c is FF, the byte that also starts a message, so only the length may decide
    // where a message ends.
    const QByteArray a = Hex("ff0e050061"), b = Hex("ff0f06006263"), c = Hex("ff100500ff");
    QTest::newRow("two in one arrival")
        << QByteArrayList{a + b} << QByteArrayList{a, b} << 0 << false;
    QTest::newRow("split after 3 bytes")
        << QByteArrayList{b.left(3), b.mid(3)} << QByteArrayList{b} << 0 << false;
    QTest::newRow("three arrivals, half a fourth kept")
        << QByteArrayList{a, b, c + b.left(3)} << QByteArrayList{a, b, c} << 3 << false;
    // After a wrong first byte the whole buffer is thrown away, so nothing is pending.
    QTest::newRow("non-FF start is dropped")
        << QByteArrayList{Hex("000e050061")} << QByteArrayList{} << 0 << true;
    // The first byte is already wrong, but the stream looks at its buffer only from the fifth byte
    // on, so four are simply kept.
    QTest::newRow("four bytes or fewer wait before being examined")
        << QByteArrayList{Hex("000e0500")} << QByteArrayList{} << 4 << false;
    QTest::newRow("short non-FF start examined once more arrive")
        << QByteArrayList{Hex("000e"), Hex("0500ff")} << QByteArrayList{} << 0 << true;
    // By its length of 4 this message is complete, yet four bytes are too few to be examined.
    QTest::newRow("header-only message waits")
        << QByteArrayList{Hex("ff000400")} << QByteArrayList{} << 4 << false;
    QTest::newRow("header-only message goes once more bytes arrive")
        << QByteArrayList{Hex("ff000400"), a} << QByteArrayList{Hex("ff000400"), a} << 0 << false;
    // Read as a signed number, 0x8000 would be negative and count as too short. It means 32768, so
    // the 4 + 100 bytes wait for the rest.
    QTest::newRow("length 0x8000 waits unsigned")
        << QByteArrayList{Hex("ff0e0080") + QByteArray(100, 'x')} << QByteArrayList{} << 104
        << false;
    QTest::newRow("length 0xFFFF waits unsigned")
        << QByteArrayList{Hex("ff0effff00")} << QByteArrayList{} << 5 << false;
    // A length of 3 cannot even cover the header. The good message behind it goes too, since the
    // whole buffer is dropped.
    QTest::newRow("length below 4 is dropped")
        << QByteArrayList{Hex("ff0e030061") + a} << QByteArrayList{} << 0 << true;
    QTest::newRow("length 0 is dropped")
        << QByteArrayList{Hex("ff0e000061")} << QByteArrayList{} << 0 << true;
    // What was cut before the garbage has already been delivered and stays so.
    QTest::newRow("good message, then garbage")
        << QByteArrayList{a + Hex("0102030405")} << QByteArrayList{a} << 0 << true;
    // The true comes from the first arrival; the second is cut as usual.
    QTest::newRow("next arrival after a drop starts afresh")
        << QByteArrayList{Hex("0102030405"), a} << QByteArrayList{a} << 0 << true;
}

void tst_Cutters::BnetArrivals()
{
    QFETCH(QByteArrayList, arrivals);
    QFETCH(QByteArrayList, messages);
    QFETCH(int, pending);
    QFETCH(bool, desynced);
    const Outcome outcome = FeedAll<BnetStream>(arrivals);
    QCOMPARE(outcome.messages, messages);
    QCOMPARE(outcome.pending, pending);
    QCOMPARE(outcome.desynced, desynced);
}

void tst_Cutters::LengthFirstArrivals_data()
{
    AddColumns();
    const QByteArray a = Hex("07000e0d0c0b0a"), b = Hex("05000f6162"), c = Hex("030010");
    QTest::newRow("two in one read") << QByteArrayList{a + b} << QByteArrayList{a, b} << 0 << false;
    QTest::newRow("split reply") << QByteArrayList{a.left(4), a.mid(4)} << QByteArrayList{a} << 0
                                 << false;
    QTest::newRow("read ends inside the header")
        << QByteArrayList{b.left(2), b.mid(2)} << QByteArrayList{b} << 0 << false;
    // Three bytes are enough here. This is where the two streams differ: the other one holds a
    // bare header back until more arrives.
    QTest::newRow("header-only message goes at once")
        << QByteArrayList{c} << QByteArrayList{c} << 0 << false;
    // 0x9000 is 36864 when read unsigned, so all 3 + 50 bytes are kept.
    QTest::newRow("large length waits unsigned")
        << QByteArrayList{Hex("00900e") + QByteArray(50, 'x')} << QByteArrayList{} << 53 << false;
    QTest::newRow("length below 3 is dropped")
        << QByteArrayList{Hex("02000e") + a} << QByteArrayList{} << 0 << true;
    QTest::newRow("good reply, then length 0")
        << QByteArrayList{b + Hex("000000")} << QByteArrayList{b} << 0 << true;
    // The bad length is there after two bytes but is judged with the third. Had 01 00 been dropped
    // on arrival, 0E 07 would be taken for the length 0x070E, and eight bytes would be left
    // waiting.
    QTest::newRow("length 1 judged once its header is whole")
        << QByteArrayList{Hex("0100"), Hex("0e") + a} << QByteArrayList{} << 0 << true;
}

void tst_Cutters::LengthFirstArrivals()
{
    QFETCH(QByteArrayList, arrivals);
    QFETCH(QByteArrayList, messages);
    QFETCH(int, pending);
    QFETCH(bool, desynced);
    const Outcome outcome = FeedAll<LengthFirstStream>(arrivals);
    QCOMPARE(outcome.messages, messages);
    QCOMPARE(outcome.pending, pending);
    QCOMPARE(outcome.desynced, desynced);
}

void tst_Cutters::RandomChunksKeepEveryMessage()
{
    QByteArrayList bnet, zeph;
    QRandomGenerator sizes(7);
    for (int i = 0; i < 400; ++i) {
        // Ids wrap around after 255, and payloads run from 0 to 299 bytes, so bare headers can
        // turn up between longer messages.
        bnet.append(BnetMessage(quint8(i), sizes.bounded(0, 300)));
        zeph.append(ZephMessage(quint8(i), sizes.bounded(0, 300)));
    }
    // The largest messages either frame can carry, across many arrivals.
    bnet.append(BnetMessage(0x50, 0xFFFF - 4));
    zeph.append(ZephMessage(0x10, 0xFFFF - 3));
    // A small message follows the largest one, so the cutter must still be in step after it. Its
    // payload byte matters: a bare header at the end would stay pending.
    CheckRandomChunks<BnetStream>(bnet + QByteArrayList{BnetMessage(1, 1)}, 11);
    CheckRandomChunks<LengthFirstStream>(zeph, 12);
}

// A Feed called from the callback only stores its bytes and returns Ok. The outer Feed cuts them
// once the callback has returned, so messages keep their order and the callback is not entered
// twice.
void tst_Cutters::FeedFromInsideDeliverOnlyAppends()
{
    const QByteArray a = Hex("ff01050061"), b = Hex("ff02050062"), c = Hex("ff03050063"),
                     d = Hex("ff040400");
    BnetStream stream;
    QByteArrayList seen;
    int depth = 0, deepest = 0;
    // The variable has a named type because the lambda passes itself to the inner Feed, which an
    // auto variable could not do.
    Deliver deliver = [&](const QByteArray& m) {
        ++depth;
        deepest = qMax(deepest, depth);
        seen.append(m);
        // As when a modal box lets the next arrival in: the message is split across two feeds.
        if (m == a) {
            QCOMPARE(stream.Feed(c.left(2), deliver), CutResult::Ok);
            QCOMPARE(stream.Feed(c.mid(2) + d, deliver), CutResult::Ok);
            // After both inner feeds, c is whole in the buffer but must not have been delivered
            // yet.
            QCOMPARE(seen.size(), 1);
        }
        --depth;
    };
    QCOMPARE(stream.Feed(a + b, deliver), CutResult::Ok);
    // c was stored behind b, so it comes out last, joined from its two parts.
    QCOMPARE(seen, (QByteArrayList{a, b, c}));
    QCOMPARE(deepest, 1);
    // d is header-only and last in the buffer, so it waits for more bytes.
    QCOMPARE(stream.Pending(), d.size());

    LengthFirstStream zeph;
    QByteArrayList zephSeen;
    const QByteArray x = Hex("04000e01"), y = Hex("04000f02");
    Deliver zephDeliver = [&](const QByteArray& m) {
        zephSeen.append(m);
        // Only x triggers the inner feed; without this test y would feed itself again and again.
        if (m == x)
            QCOMPARE(zeph.Feed(y, zephDeliver), CutResult::Ok);
    };
    // x is all there is in the buffer, so y arrives when the outer Feed has nothing left. It must
    // look at the buffer again after the callback returns.
    QCOMPARE(zeph.Feed(x, zephDeliver), CutResult::Ok);
    QCOMPARE(zephSeen, (QByteArrayList{x, y}));
    QCOMPARE(zeph.Pending(), 0);
}

void tst_Cutters::DesyncInBytesFedFromDeliverIsReported()
{
    const QByteArray a = Hex("ff01050061"), b = Hex("ff02050062");
    BnetStream stream;
    QByteArrayList seen;
    Deliver deliver = [&](const QByteArray& m) {
        seen.append(m);
        if (m == a)
            QCOMPARE(stream.Feed(Hex("0102030405"), deliver), CutResult::Ok);
    };
    // The garbage lies behind b, so b is still delivered. The inner Feed has not examined the
    // bytes and returns Ok; the outer one meets them and reports the loss.
    QCOMPARE(stream.Feed(a + b, deliver), CutResult::Desynced);
    QCOMPARE(seen, (QByteArrayList{a, b}));
    QCOMPARE(stream.Pending(), 0);
    // The next arrival is cut normally and reports no old desync.
    QCOMPARE(stream.Feed(b + a, [&](const QByteArray& m) { seen.append(m); }), CutResult::Ok);
    QCOMPARE(seen, (QByteArrayList{a, b, b, a}));
}

void tst_Cutters::ClearInsideDeliverStopsTheOldBytes()
{
    const QByteArray a = Hex("ff01050061"), b = Hex("ff02050062"), c = Hex("ff03050063"),
                     d = Hex("ff040400");
    {
        BnetStream stream;
        QByteArrayList seen;
        // Clear is called while b and c are still in the buffer. The outer Feed must notice this
        // and stop after a, and its result is Ok because clearing is not a lost step.
        const CutResult result = stream.Feed(a + b + c, [&](const QByteArray& m) {
            seen.append(m);
            stream.Clear();
        });
        QCOMPARE(result, CutResult::Ok);
        QCOMPARE(seen, QByteArrayList{a});
        QCOMPARE(stream.Pending(), 0);
    }
    {
        // A connection that reopens inside the callback: only the new bytes are cut (d is
        // header-only and waits).
        BnetStream stream;
        QByteArrayList seen;
        Deliver deliver = [&](const QByteArray& m) {
            seen.append(m);
            if (m == a) {
                // Clear has to come first: it throws away b, and then c and d start the new
                // content. The other way round, it would throw away c and d as well.
                stream.Clear();
                stream.Feed(c + d, deliver);
            }
        };
        stream.Feed(a + b, deliver);
        QCOMPARE(seen, (QByteArrayList{a, c}));
        QCOMPARE(stream.Pending(), d.size());
    }
    {
        LengthFirstStream stream;
        QByteArrayList seen;
        const QByteArray x = Hex("04000e01");
        // Three equal messages in one arrival, of which only the first may come out: the
        // length-first stream keeps the same rule.
        stream.Feed(x + x + x, [&](const QByteArray& m) {
            seen.append(m);
            stream.Clear();
        });
        QCOMPARE(seen, QByteArrayList{x});
        QCOMPARE(stream.Pending(), 0);
    }
}

ZARVO_TEST(tst_Cutters)
#include "tst_Cutters.moc"
