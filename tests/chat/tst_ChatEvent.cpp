// Chat event decoding: the numeric and string reads, the short and malformed messages, and
// the Diablo II name rule.
#include "ChatEventBytes.h"
#include "TestRegistry.h"
#include "chat/ChatEvent.h"

#include <QTest>
#include <cstdlib>
#include <cstring>

using namespace Parse0F;
using chattest::Event;

// Checks the decoding of chat events from raw bytes, without a window. The small helpers PeekLong
// and CutAtNul are tried first, then DecodeChatEvent on whole, cut and overlong messages, then on
// every prefix of one event, and last ApplyStarRule. Most slots are pairs, in which the data slot
// lists inputs with expected results and its partner runs them. The common rule is that a field
// the message does not fully hold comes back as zero, while a string lacking its NUL ends where
// the message does.
class ChatEventTest : public QObject {
    Q_OBJECT
private slots:
    void peekLong_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("empty") << QByteArray() << 0;
        // Fewer than four bytes give 0, not a number made from the bytes that are there.
        QTest::newRow("three bytes") << QByteArray("\x01\x02\x03", 3) << 0;
        QTest::newRow("little-endian") << QByteArray("\x01\x02\x03\x04", 4) << 0x04030201;
        QTest::newRow("signed") << QByteArray("\xFF\xFF\xFF\xFF", 4) << -1;
        // The sign bit alone: the byte 80 comes last, so it is the highest one and the result is
        // the lowest 32-bit number.
        QTest::newRow("lowest") << QByteArray("\x00\x00\x00\x80", 4) << qint32(0x80000000);
        QTest::newRow("extra bytes ignored") << QByteArray("\x11\x00\x00\x00\x99", 5) << 0x11;
    }
    void peekLong()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint32, expected);
        QCOMPARE(PeekLong(bytes), expected);
    }

    void cutAtNul_data()
    {
        QTest::addColumn<QByteArray>("s");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("no NUL") << QByteArray("abc") << QByteArray("abc");
        // The explicit length matters in these rows: built from the literal alone, the array would
        // itself stop at the first NUL.
        QTest::newRow("NUL inside") << QByteArray("ab\0cd", 5) << QByteArray("ab");
        QTest::newRow("NUL first") << QByteArray("\0ab", 3) << QByteArray();
        QTest::newRow("first of two") << QByteArray("a\0b\0", 4) << QByteArray("a");
    }
    void cutAtNul()
    {
        QFETCH(QByteArray, s);
        QFETCH(QByteArray, expected);
        QCOMPARE(CutAtNul(s), expected);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<qint32>("flags");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("text");

        // Offsets used by the cuts below: header 0 to 3, kind at 4, flags at 8, value at 12, three
        // more DWORDs from 16, name at 28, and, after "Zed" and its NUL, text at 32.
        const QByteArray full = Event(0x05, 0x11, "Zed", "hello", -7);
        QTest::newRow("whole event")
            << full << 0x11 << -7 << QByteArray("Zed") << QByteArray("hello");
        QTest::newRow("bytes after the text's NUL")
            << full + QByteArray("junk\0more", 9) << 0x11 << -7 << QByteArray("Zed")
            << QByteArray("hello");
        // Cut right after the name's NUL, and inside the name (no terminator at all).
        QTest::newRow("name then end")
            << full.left(28 + 4) << 0x11 << -7 << QByteArray("Zed") << QByteArray();
        QTest::newRow("name without NUL")
            << full.left(28 + 3) << 0x11 << -7 << QByteArray("Zed") << QByteArray();
        QTest::newRow("empty name")
            << Event(0x12, 0, "", "notice") << 0 << 0 << QByteArray() << QByteArray("notice");
        QTest::newRow("fixed part cut at 20")
            << full.left(20) << 0x11 << -7 << QByteArray() << QByteArray();
        // Only 2 of the value's 4 bytes remain, so it reads as 0, while the flags before it are
        // whole and keep 0x11.
        QTest::newRow("value cut short")
            << full.left(14) << 0x11 << 0 << QByteArray() << QByteArray();
        QTest::newRow("flags cut short") << full.left(10) << 0 << 0 << QByteArray() << QByteArray();
        QTest::newRow("header and kind only")
            << full.left(5) << 0 << 0 << QByteArray() << QByteArray();
    }
    void decode()
    {
        QFETCH(QByteArray, message);
        const ChatEvent event = DecodeChatEvent(message);
        QTEST(event.flags, "flags");
        QTEST(event.value, "value");
        QTEST(event.name, "name");
        QTEST(event.text, "text");
        // Decoding leaves the kind at 0 even though these messages carry 0x05 or 0x12, so a caller
        // cannot take it from the decoded event.
        QCOMPARE(event.kind, quint8(0));
    }

    // Every prefix of an event, each in a heap block of exactly its own length, so that the
    // sanitizer build reports any read past the end.
    void everyPrefixStaysInside()
    {
        const QByteArray full = Event(0x05, 0x44332211, "Zed", "hi", 0x08070605);
        // 28 bytes before the name, 4 for "Zed" and its NUL, 3 for "hi" and its NUL.
        QCOMPARE(full.size(), 35);
        for (int len = 0; len <= full.size(); ++len) {
            // At least one byte is requested because malloc(0) may return null.
            char* block = static_cast<char*>(std::malloc(size_t(qMax(len, 1))));
            std::memcpy(block, full.constData(), size_t(len));
            // fromRawData wraps the block without copying it. A normal QByteArray would own a copy
            // with an extra NUL behind it, and a read one byte too far would go unnoticed.
            const ChatEvent event = DecodeChatEvent(QByteArray::fromRawData(block, len));
            // The name covers offsets 28 to 30. A 30-byte prefix gives "Ze"; from 31 on it is
            // "Zed", whether or not the NUL has arrived.
            const QByteArray expectedName =
                len <= 28 ? QByteArray() : full.mid(28, qMin(len, 31) - 28);
            // The text covers offsets 32 and 33, so a 33-byte prefix gives "h" and a longer one
            // "hi".
            const QByteArray expectedText =
                len <= 32 ? QByteArray() : full.mid(32, qMin(len, 34) - 32);
            QCOMPARE(event.flags, len >= 12 ? 0x44332211 : 0);
            QCOMPARE(event.value, len >= 16 ? 0x08070605 : 0);
            QCOMPARE(event.name, expectedName);
            QCOMPARE(event.text, expectedText);
            // Freed only after the last comparison, since the decoded message still points at this
            // memory.
            std::free(block);
        }
    }

    void starRule_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("expected");
        // The part before the star is dropped and the star itself stays.
        QTest::newRow("LoD cuts the character")
            << QByteArray("PX2D") << QByteArray("Hero*Acct") << QByteArray("*Acct");
        QTest::newRow("Diablo II the same")
            << QByteArray("VD2D") << QByteArray("Hero*Acct") << QByteArray("*Acct");
        QTest::newRow("first star only")
            << QByteArray("PX2D") << QByteArray("a*b*c") << QByteArray("*b*c");
        QTest::newRow("no star") << QByteArray("PX2D") << QByteArray("Acct") << QByteArray("Acct");
        QTest::newRow("leading star")
            << QByteArray("VD2D") << QByteArray("*Acct") << QByteArray("*Acct");
        QTest::newRow("other product")
            << QByteArray("RATS") << QByteArray("Hero*Acct") << QByteArray("Hero*Acct");
        // The product code is compared by exact bytes, so the lower-case code leaves the name
        // alone.
        QTest::newRow("case-sensitive code")
            << QByteArray("px2d") << QByteArray("Hero*Acct") << QByteArray("Hero*Acct");
    }
    void starRule()
    {
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, name);
        QTEST(ApplyStarRule(product, name), "expected");
    }
};

ZARVO_TEST(ChatEventTest)
#include "tst_ChatEvent.moc"
