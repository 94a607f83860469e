// Tests the Windows-1252 conversion between protocol bytes and screen text.
#include "TestRegistry.h"
#include "platform/TextCodec.h"

#include <QTest>

using platform::FromScreen;
using platform::ToScreen;

// Checks ToScreen and FromScreen against fixed expectations and against each other. Qt Test runs
// the function ending in _data first, then the test once per row, and QFETCH finds columns by
// name, so names and types must agree between the two. FirstUnencodable is checked beside
// FromScreen because a '?' in the bytes may be a replacement or real text.
class TextCodecTest : public QObject {
    Q_OBJECT

private slots:
    void highControlRange_data();
    void highControlRange();
    void everyByteRoundTrips();
    void unmappable_data();
    void unmappable();
};

void TextCodecTest::highControlRange_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    // Indexed by byte minus 0x80, so 0x85 gives U+2026. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D map
    // to the control of the same number, which lets them round-trip.
    const int table[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    for (int i = 0; i < 32; ++i)
        QTest::addRow("0x%02X", 0x80 + i) << 0x80 + i << table[i];
    // The neighbours of the range are Latin-1.
    QTest::newRow("0x7F") << 0x7F << 0x7F;
    QTest::newRow("0xA0") << 0xA0 << 0xA0;
    QTest::newRow("0xFF") << 0xFF << 0xFF;
}

void TextCodecTest::highControlRange()
{
    QFETCH(int, byte);
    QFETCH(int, unicode);
    const QByteArray bytes(1, char(byte));
    const QString text{QChar(char16_t(unicode))};
    QCOMPARE(ToScreen(bytes), text);
    QCOMPARE(FromScreen(text), bytes);
}

void TextCodecTest::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = ToScreen(all);
    // One character per byte, the zero byte included.
    QCOMPARE(text.size(), 256);
    QCOMPARE(FromScreen(text), all);
    QCOMPARE(platform::FirstUnencodable(text), -1);
    QCOMPARE(ToScreen(QByteArray("<Zed> hi\r\n")), QStringLiteral("<Zed> hi\r\n"));
}

void TextCodecTest::unmappable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("first"); // where the first unencodable character begins
    QTest::newRow("letter outside the page")
        << QStringLiteral("a\u0100b") << QByteArray("a?b") << 1;
    // U+0085 has no byte, since 0x85 stands for U+2026. The leading '?' is encodable, so the first
    // failure is at 1.
    QTest::newRow("control the page does not hold")
        << QStringLiteral("?\u0085") << QByteArray("??") << 1;
    // In UTF-16 units x is 0, the surrogate pair 1 and 2, y 3 and U+0100 4.
    QTest::newRow("character beyond the first plane is one '?'")
        << QStringLiteral("x\U0001F600y\u0100") << QByteArray("x?y?") << 1;
    QTest::newRow("after a character beyond the first plane")
        << QStringLiteral("\u00E9\U0001F600") << QByteArray("\xE9?") << 1;
    // The unpaired half becomes one '?' and must not swallow the z after it.
    QTest::newRow("lone surrogate")
        << QString(QChar(char16_t(0xD800))) + "z" << QByteArray("?z") << 0;
    QTest::newRow("Japanese") << QStringLiteral("\u65E5\u672C") << QByteArray("??") << 0;
    QTest::newRow("a question mark is text") << QStringLiteral("a?") << QByteArray("a?") << -1;
}

void TextCodecTest::unmappable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(int, first);
    QCOMPARE(FromScreen(text), bytes);
    QCOMPARE(platform::FirstUnencodable(text), first);
}

ZARVO_TEST(TextCodecTest)
#include "tst_TextCodec.moc"
