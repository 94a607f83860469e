// Every window shows the whole of every text it holds, whatever the font's size: ctest runs this
// at 96, 120, 144 and 192 DPI with the screen's scaling off, so the fonts grow and the windows
// must grow with them, and with a larger desktop font; and on a small screen, where a window
// that grew too large must still fit.
#include "AppFixture.h"
#include "Dialogs.h"
#include "TestRegistry.h"
#include "app/frmAbout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>

using namespace apptest;

namespace {

QString Name(const QWidget* widget)
{
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : " " + name);
}

QString Size(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The room a widget needs to show its text whole, or an empty size when it shows none of its own.
QSize Needed(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap())
            return {0, label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        // The size hint holds a least width of the style's that has nothing to do with the text.
        QStyleOptionButton option;
        option.initFrom(button);
        const int margins =
            button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
            2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        return {text.width() + margins, button->sizeHint().height()};
    }
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return widget->sizeHint();
    // What is typed into an editable box can be of any length: only the height of the line
    // counts, which the line edit inside shows.
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return list->isEditable() ? QSize() : list->sizeHint();
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
        // The line edit draws its text in its contents less a margin of a pixel above and below.
        QStyleOptionFrame option;
        option.initFrom(box);
        option.lineWidth =
            box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box)
                            : 0;
        const QRect text = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, box)
                               .marginsRemoved(box->textMargins())
                               .adjusted(0, 1, 0, -1);
        return {0, box->height() - text.height() + box->fontMetrics().height()};
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        QSize needed(frame->fontMetrics().horizontalAdvance(frame->title()) + 12, 0);
        if (frame->layout())
            needed = needed.expandedTo(frame->layout()->minimumSize());
        return needed;
    }
    return {};
}

// Every widget of a window that is cut: smaller than its text needs, reaching out of its parent,
// or a list of the program's own entries that cannot show them all.
QStringList Faults(QWidget& window)
{
    QStringList faults;
    const QList<QWidget*> widgets = window.findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        if (widget->window() != &window || !widget->isVisibleTo(&window))
            continue;
        const QSize needed = Needed(widget);
        if (needed.width() > widget->width() || needed.height() > widget->height())
            faults.append(QStringLiteral("%1 is %2, needs %3")
                              .arg(Name(widget), Size(widget->size()), Size(needed)));
        // The window's own controls, in the window or in a frame (the parts of a list or a box
        // are placed by it).
        QWidget* parent = widget->parentWidget();
        const bool control = parent == &window || qobject_cast<QGroupBox*>(parent) ||
                             parent->metaObject() == &QWidget::staticMetaObject;
        if (control && !parent->rect().contains(widget->geometry()))
            faults.append(QStringLiteral("%1 reaches out of %2").arg(Name(widget), Name(parent)));
    }
    auto* pages = window.findChild<QListWidget*>(QStringLiteral("lstFrames"));
    if (pages && pages->window() == &window) {
        for (int i = 0; i < pages->count(); ++i) {
            const QListWidgetItem* entry = pages->item(i);
            const QRect at = pages->visualItemRect(entry);
            if (!pages->viewport()->rect().contains(at) ||
                pages->fontMetrics().horizontalAdvance(entry->text()) > at.width())
                faults.append(
                    QStringLiteral("lstFrames does not show \"%1\" whole").arg(entry->text()));
        }
    }
    return faults;
}

// The realm's character list, as the dialog is filled from it.
const QList<QByteArray> Characters{"Ashwyn", "Brannoch", "Corvenna"};

} // namespace

class LargeFontsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A run that asks for a font DPI must get it, or the table below proves nothing.
        bool given = false;
        const int dpi = qEnvironmentVariableIntValue("QT_FONT_DPI", &given);
        if (given)
            QCOMPARE(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()), dpi);
        qInfo("font DPI %g", QGuiApplication::primaryScreen()->logicalDotsPerInch());
        // A desktop whose font is larger than the one the windows were drawn with.
        const QByteArray points = qgetenv("ZARVO_TEST_FONT_POINTS");
        if (!points.isEmpty()) {
            QFont font = QApplication::font();
            font.setPointSizeF(points.toDouble());
            QApplication::setFont(font);
        }
    }

    void everyTextShowsWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("page"); // the setup dialog's page
        QTest::newRow("main window") << "frmMain" << 0;
        QTest::newRow("about") << "frmAbout" << 0;
        const QStringList pages{"Login Config", "CD-Keys, Channel", "Idle",     "Client",
                                "Telnet",       "Unattended",       "Chat Log", "Other"};
        for (int i = 0; i < pages.size(); ++i)
            QTest::newRow(qPrintable("setup: " + pages[i])) << "frmSetup" << i;
        for (const char* dialog : {"frmChannels", "frmProfile", "frmCreateGame", "frmSC", "frmWar3",
                                   "frmW3Invited", "frmCharacters", "frmRealm"})
            QTest::newRow(dialog) << dialog << 0;
    }

    void everyTextShowsWhole()
    {
        QFETCH(QString, window);
        QFETCH(int, page);
        AppFixture app;
        app.main->WorkingSettings.Product = "VD2D";
        QWidget* shown = app.main.get();
        std::unique_ptr<frmAbout> about;
        if (window == "frmAbout") {
            about = std::make_unique<frmAbout>(app.main.get());
            shown = about.get();
        } else if (window != "frmMain") {
            shown = MakeDialog(*app.main, window);
        }
        QVERIFY(shown);
        if (window == "frmSetup")
            app.main->Setup().lstFrames->setCurrentRow(page);
        if (window == "frmCharacters")
            app.main->Characters().SetCharacters(Characters);
        if (window == "frmSC") { // the speed label names the slider's position
            auto* speed = shown->findChild<QSlider*>(QStringLiteral("sldGameSpeed"));
            speed->setValue(6);
            speed->setValue(0);
        }
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // scripts/screenshot-windows keeps a picture of each window to be looked at.
        const QString shots = qEnvironmentVariable("ZARVO_SHOT_DIR");
        if (!shots.isEmpty()) {
            const QString name = QString::fromLatin1(QTest::currentDataTag())
                                     .replace(QRegularExpression("[^A-Za-z0-9]+"), "-")
                                     .toLower();
            const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
            QVERIFY(shown->grab().save(QStringLiteral("%1/%2-%3.png").arg(shots, name).arg(dpi)));
        }
        const QStringList faults = Faults(*shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // The whole window, frame and all, fits the free area of its screen.
        const QSize room = shown->screen()->availableGeometry().size();
        const QSize outside = shown->frameGeometry().size();
        QVERIFY2(outside.width() <= room.width() && outside.height() <= room.height(),
                 qPrintable(Size(outside) + " on a free area of " + Size(room)));
    }
};

ZARVO_TEST(LargeFontsTest)
#include "tst_LargeFonts.moc"
