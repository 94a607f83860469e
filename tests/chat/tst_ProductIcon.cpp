// The user-list picture chosen for each flags and product code, and the 25 pictures.
#include "TestRegistry.h"
#include "chat/ProductIcon.h"

#include <QTest>

using namespace Parse0F;

// Two table functions feed tests of ProductIcon(), which turns a text and a flag word into a
// picture number, and of DrawProductPicture(), which turns such a number into an image.
class ProductIconTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint32>("flags");
        QTest::addColumn<int>("expected");

        // Flags first, in their order of precedence.
        QTest::newRow("0x01 over 0x02") << QByteArray("RATS") << 0x03 << 16;
        // The text alone would give 6 here, as in the RATS row of the products table, so a 1 shows
        // that the flag wins.
        QTest::newRow("operator over product") << QByteArray("RATS") << 0x02 << 1;
        QTest::newRow("0x08") << QByteArray("RATS") << 0x08 << 18;
        QTest::newRow("0x20") << QByteArray("RATS") << 0x20 << 14;
        QTest::newRow("0x40") << QByteArray("RATS") << 0x40 << 17;
        QTest::newRow("0x200000") << QByteArray("RATS") << 0x200000 << 12;
        // 0x68 is 0x08 + 0x20 + 0x40, and the empty text leaves the flags as the only source of a
        // picture.
        QTest::newRow("0x08 over 0x20 and 0x40") << QByteArray() << 0x68 << 18;
        // As a qint32, -1 has its sign bit set too; the answer must still be that of 0x01.
        QTest::newRow("all bits set") << QByteArray("RATS") << -1 << 16;
        // 0x14 is 0x04 + 0x10. Neither bit picks a picture, so the choice falls through to the
        // product code and gives 6.
        QTest::newRow("untested bits 0x04 0x10") << QByteArray("RATS") << 0x14 << 6;

        const struct {
            const char* code;
            int picture;
        } products[] = {{"PXES", 9},  {"RATS", 6}, {"RTSJ", 11}, {"RHSS", 7},
                        {"NB2W", 10}, {"VD2D", 5}, {"PX2D", 13}, {"LTRD", 3},
                        {"RHSD", 4},  {"TAHC", 2}, {"3RAW", 15}};
        // Each code serves both as the row's name and as its text, with no flag set, so the code
        // alone decides.
        for (const auto& p : products)
            QTest::newRow(p.code) << QByteArray(p.code) << 0 << p.picture;

        // Only the start of the text counts: what follows the four-byte code must not change the
        // 15 that plain "3RAW" gives.
        QTest::newRow("code followed by stats") << QByteArray("3RAW 1R3W 0") << 0 << 15;
        // 12 is the answer for anything not recognised, the same picture that flag 0x200000
        // selects.
        QTest::newRow("not reversed") << QByteArray("WAR3") << 0 << 12;
        QTest::newRow("lower case") << QByteArray("rats") << 0 << 12;
        QTest::newRow("empty") << QByteArray() << 0 << 12;
        QTest::newRow("short prefix") << QByteArray("RAT") << 0 << 12;
        QTest::newRow("unknown code") << QByteArray("XXXX") << 0 << 12;
    }
    void choice()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint32, flags);
        QTEST(ProductIcon(text, flags), "expected");
    }

    // Each index holds its own drawing: a swapped or repeated case would show as two equal
    // images, a forgotten one as a blank.
    void picturesAreDistinctDrawings()
    {
        // Holds the pictures already drawn, picture n at index n - 1, so every new one is compared
        // with all before it.
        QList<QImage> images;
        for (int i = 1; i <= ProductPictureCount; ++i) {
            const QImage image = DrawProductPicture(i);
            QCOMPARE(image.size(), QSize(28, 14));
            // QImage leaves new pixels uninitialised, so the fill is needed before comparing. Size
            // and format are copied so that only the pixels can differ.
            QImage blank(image.size(), image.format());
            blank.fill(Qt::transparent);
            QVERIFY2(image != blank, qPrintable(QString("picture %1 is blank").arg(i)));
            for (int j = 0; j < images.size(); ++j)
                QVERIFY2(image != images[j],
                         qPrintable(QString("pictures %1 and %2 are equal").arg(j + 1).arg(i)));
            images.append(image);
        }
        // Numbering starts at 1, so 0 and 26 are the nearest numbers outside the range on either
        // side.
        QVERIFY(DrawProductPicture(0).isNull());
        QVERIFY(DrawProductPicture(26).isNull());
    }

    // The red cross must be red and the latency bars must run from green to red.
    void picturesCarryTheirColours()
    {
        // Counts the pixels that pass the test. fromRgba() keeps the alpha value, which the QColor
        // constructor taking a QRgb would drop, and both colour tests need it.
        const auto count = [](const QImage& image, auto&& test) {
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += test(QColor::fromRgba(image.pixel(x, y))) ? 1 : 0;
            return n;
        };
        // The limits on green and blue keep white and yellow out, which have a high red value too.
        const auto reddish = [](const QColor& c) {
            return c.alpha() > 0 && c.red() > 180 && c.green() < 80 && c.blue() < 80;
        };
        const auto greenish = [](const QColor& c) {
            return c.alpha() > 0 && c.green() > 180 && c.red() < 80 && c.blue() < 80;
        };
        QVERIFY(count(DrawProductPicture(PicRedCross), reddish) > 20);
        QVERIFY(count(DrawProductPicture(PicLatency1), greenish) > 0);
        QCOMPARE(count(DrawProductPicture(PicLatency1), reddish), 0);
        QVERIFY(count(DrawProductPicture(PicLatency6), reddish) > 0);
        QCOMPARE(count(DrawProductPicture(PicLatency6), greenish), 0);
    }
};

ZARVO_TEST(ProductIconTest)
#include "tst_ProductIcon.moc"
