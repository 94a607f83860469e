// Tests that the real message box and file dialog are modal and show what they are given.
#include "TestRegistry.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using platform::BoxIcon;
using platform::QtDialogs;

namespace {

// Drives a modal window from inside its own event loop: every 10 ms while the window is up,
// act runs on it again, as an action such as accept() may be refused while the window is still
// settling (a file dialog's model learns of the file a little later). The window must close
// before the deadline; if it does not, it is closed, so the run goes on, and TimedOut() says so.
template <typename Window> class ModalDriver {
public:
    explicit ModalDriver(std::function<void(Window*)> act, int deadlineMs = 10000)
        : act_(std::move(act)), deadline_(deadlineMs)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(10);
    }
    bool TimedOut() const { return timedOut_; }
    bool Seen() const { return seen_; }

private:
    void Tick()
    {
        if (!seen_) {
            window_ = qobject_cast<Window*>(QApplication::activeModalWidget());
            seen_ = !window_.isNull();
        }
        if (seen_ && (window_.isNull() || !window_->isVisible())) {
            timer_.stop(); // it closed: done
            return;
        }
        if (deadline_.hasExpired()) {
            timer_.stop();
            timedOut_ = true;
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        if (seen_)
            act_(window_.data());
    }

    std::function<void(Window*)> act_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    QPointer<Window> window_;
    bool seen_ = false;
    bool timedOut_ = false;
};

} // namespace

// Each test arms WhenModalShown first and then makes the blocking dialog call. The handler runs
// inside that call and copies what it sees into locals, which are compared once the call has
// returned.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
    void openFile();
};

void DialogsTest::messageBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("qtIcon");
    QTest::addColumn<QString>("shownTitle");

    // The row with an empty title expects this name in the title bar instead.
    QApplication::setApplicationDisplayName(QStringLiteral("Zarvo"));
    QTest::newRow("no icon, no title")
        << "Error" << QString() << int(BoxIcon::None) << int(QMessageBox::NoIcon) << "Zarvo";
    QTest::newRow("critical") << "Could not write"
                              << "Config" << int(BoxIcon::Critical) << int(QMessageBox::Critical)
                              << "Config";
    QTest::newRow("exclamation") << "Invalid product"
                                 << "ZEPH" << int(BoxIcon::Exclamation) << int(QMessageBox::Warning)
                                 << "ZEPH";
    // With automatic format detection Qt would take this text for rich text and hide the tags.
    QTest::newRow("information, markup shown as written")
        << "<b>not bold</b>"
        << "Info" << int(BoxIcon::Information) << int(QMessageBox::Information) << "Info";
}

void DialogsTest::messageBox()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, qtIcon);
    QFETCH(QString, shownTitle);

    // A timer that fires while the box is open shows that other events run meanwhile.
    int ticks = 0;
    QTimer other;
    connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(1);

    QString seenText, seenTitle;
    int seenIcon = -1;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QMessageBox::StandardButtons seenButtons;
    int ticksWhenShown = -1;
    ModalDriver<QMessageBox> driver([&](QMessageBox* box) {
        if (ticksWhenShown >= 0)
            return; // OK is already on its way
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        seenFormat = box->textFormat();
        seenButtons = box->standardButtons();
        ticksWhenShown = ticks;
        QTimer::singleShot(20, box->button(QMessageBox::Ok), &QPushButton::click);
    });

    QtDialogs dialogs;
    dialogs.MessageBox(text, title, BoxIcon(icon));
    QVERIFY(!driver.TimedOut());

    QCOMPARE(seenText, text);
    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenIcon, qtIcon);
    QCOMPARE(seenFormat, Qt::PlainText);
    QCOMPARE(seenButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(ticks > ticksWhenShown); // the box stayed open, and events ran, until OK
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void DialogsTest::openFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("War2 CD.exe"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QtDialogs dialogs;
    QString seenTitle;
    QStringList seenFilters;
    ModalDriver<QFileDialog> choose([&](QFileDialog* dialog) {
        seenTitle = dialog->windowTitle();
        seenFilters = dialog->nameFilters();
        // Typed as a user would: selectFile() leaves a focused name box alone, and the dialog's
        // model may not list the file yet.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own accept
    });
    QCOMPARE(dialogs.OpenFile(QStringLiteral("Choose the game file"),
                              QStringLiteral("Programs (*.exe);;All files (*)")),
             path);
    QVERIFY(!choose.TimedOut());
    QCOMPARE(seenTitle, QStringLiteral("Choose the game file"));
    QCOMPARE(seenFilters, (QStringList{"Programs (*.exe)", "All files (*)"}));

    ModalDriver<QFileDialog> cancel([](QFileDialog* dialog) { dialog->reject(); });
    QCOMPARE(dialogs.OpenFile(QStringLiteral("Choose"), QString()), QString());
    QVERIFY(cancel.Seen());
    QVERIFY(!cancel.TimedOut());
}

ZARVO_TEST(DialogsTest)
#include "tst_Dialogs.moc"
