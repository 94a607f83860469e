// The dark views as drawn: the chat log's scroll-bar thumb stands out from its groove.
#include "AppFixture.h"
#include "TestRegistry.h"

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

using namespace apptest;

namespace {

double Lightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count ? sum / count : 0;
}

} // namespace

class DarkThemeTest : public QObject {
    Q_OBJECT

private slots:
    void chatLogThumbStandsOut()
    {
        AppFixture app;
        app.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
        for (int i = 0; i < 300; ++i)
            app.main->WriteChat("line " + QByteArray::number(i), colour::LightGrey);
        QCoreApplication::processEvents();
        QScrollBar* bar = app.main->RTB->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_All;
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                         QStyle::SC_ScrollBarSlider, bar);
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                          QStyle::SC_ScrollBarGroove, bar);
        QVERIFY(thumb.height() > 4 && groove.bottom() > thumb.bottom() + 8);
        const QImage drawn = bar->grab().toImage();
        // The thumb's inside, and the groove below it.
        const double inThumb = Lightness(drawn, thumb.adjusted(3, 3, -3, -3));
        const double inGroove =
            Lightness(drawn, QRect(groove.left() + 3, thumb.bottom() + 4, groove.width() - 6,
                                   groove.bottom() - thumb.bottom() - 6));
        QVERIFY2(inThumb - inGroove > 80,
                 qPrintable(QString("thumb %1, groove %2").arg(inThumb).arg(inGroove)));
    }
};

ZARVO_TEST(DarkThemeTest)
#include "tst_DarkTheme.moc"
