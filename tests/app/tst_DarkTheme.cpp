// The dark views as drawn: the chat log's scroll-bar thumb stands out from its groove, a dark
// view's scroll bar is drawn with the same palettes every time, and the chat log and the user
// list show in their frame which of them has the keyboard.
#include "AppFixture.h"
#include "Dialogs.h"
#include "TestRegistry.h"
#include "app/DarkPalette.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>

using namespace apptest;

namespace {

// Mean grey value, 0 to 255, of the pixels in area, which must lie inside the image. QRect's
// bottom() and right() are the last row and column inside it, hence the <= in both loops. An empty
// area gives 0 instead of a division by zero.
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

// Stands under the dark style and notes the palette key of every scroll bar drawn, by the
// parts drawn with it.
class PaletteRecorder : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            keys[option->subControls].insert(option->palette.cacheKey());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable QHash<int, QSet<qint64>> keys;
};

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
        // The scroll bar takes the lines in at the view's next frame.
        QScrollBar* bar = app.main->RTB->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 2 * bar->pageStep());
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

    // The style keeps what it drew under the palette's key: a palette made anew at every paint
    // filled its pixmap cache to the limit in a flood, with copies of the same arrows.
    void scrollBarKeepsItsPalettes()
    {
        QScrollArea view;
        ui::SetDarkPalette(&view);
        QScrollBar* bar = view.verticalScrollBar();
        bar->setRange(0, 1000);
        bar->setPageStep(100);
        bar->resize(16, 300);
        auto* dark = qobject_cast<QProxyStyle*>(bar->style());
        QVERIFY(dark);
        const QString base = dark->baseStyle()->name();
        auto* recorder = new PaletteRecorder(QStyleFactory::create(base));
        dark->setBaseStyle(recorder);
        for (int step = 0; step < 4; ++step) {
            bar->setValue(bar->maximum() * step / 4);
            bar->grab();
        }
        const QHash<int, QSet<qint64>> keys = recorder->keys;
        dark->setBaseStyle(QStyleFactory::create(base));
        QCOMPARE(keys.size(), 2); // the groove with the arrows, and the thumb
        for (auto part = keys.cbegin(); part != keys.cend(); ++part)
            QCOMPARE(part.value().size(), 1);
    }

    void focusShowsInTheFrame_data()
    {
        // The column holds the object name that findChild looks up.
        QTest::addColumn<QString>("view");
        QTest::newRow("chat log") << "RTB";
        QTest::newRow("user list") << "Users";
    }

    void focusShowsInTheFrame()
    {
        QFETCH(QString, view);
        AppFixture app;
        app.main->show();
        app.main->activateWindow();
        // Only an active window gives its widgets keyboard focus, so hasFocus() would stay false
        // without this wait.
        QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
        QWidget* widget = app.main->findChild<QWidget*>(view);
        QVERIFY(widget);
        // Draws the widget afresh at each call and reads its leftmost pixel at half height, which
        // belongs to the frame.
        const auto edge = [widget] {
            return widget->grab().toImage().pixelColor(0, widget->height() / 2);
        };
        // The focus is parked on the input line first, so the unfocused frame is taken from a
        // known state.
        app.main->txtSend->setFocus();
        QTRY_VERIFY(!widget->hasFocus());
        const QColor without = edge();
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        const QColor with = edge();
        // The focused edge must be exactly the palette's highlight colour, not merely a different
        // one.
        QCOMPARE(with, widget->palette().color(QPalette::Highlight));
        QVERIFY(with != without);
        QVERIFY2(qGray(without.rgb()) > 0x20, qPrintable(without.name())); // an edge on black
    }

    // The channel list's hint shows on its box's dark background.
    void channelHintReads()
    {
        AppFixture app;
        QWidget* dialog = MakeDialog(*app.main, "frmChannels");
        QVERIFY(dialog);
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("txtChannel"));
        QVERIFY(box);
        box->clear();
        box->setPlaceholderText(QStringLiteral("Choose a channel or type its name first."));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Without the keyboard: no text cursor to be taken for the hint.
        dialog->findChild<QWidget*>(QStringLiteral("Channels"))->setFocus();
        QTRY_VERIFY(!box->hasFocus());
        const QImage drawn = box->grab().toImage();
        const int background = qGray(box->palette().color(QPalette::Base).rgb());
        int strongest = 0;
        // Inside the frame.
        for (int y = 4; y < drawn.height() - 4; ++y) {
            for (int x = 4; x < drawn.width() - 4; ++x)
                strongest = std::max(strongest, std::abs(qGray(drawn.pixel(x, y)) - background));
        }
        QVERIFY2(strongest > 100, qPrintable(QString::number(strongest)));
    }
};

ZARVO_TEST(DarkThemeTest)
#include "tst_DarkTheme.moc"
