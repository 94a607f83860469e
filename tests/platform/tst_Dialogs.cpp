// Tests that the real message box and file dialog are modal and show what they are given.
#include "TestRegistry.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using platform::BoxIcon;
using platform::QtDialogs;

namespace {

// Runs handle on the modal window once it is up, from inside its own event loop. Closes any
// modal window that is still open after a while, so a failure cannot hang the run.
template <typename Window> void WhenModalShown(std::function<void(Window*)> handle)
{
    // On the heap because this function returns before the caller opens its dialog. The timer has
    // no parent, so each branch that ends the wait has to delete it.
    auto* timer = new QTimer;
    // Shared, because the lambda is not mutable and could not change a counter captured by copy.
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, handle] {
        // The cast gives null both when no modal window is up and when it is of another type, so
        // either case counts as waiting.
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            // Deferred, since the timer is still emitting the signal that runs this lambda.
            timer->deleteLater();
            handle(window);
        } else if (++*waited > 500) {
            // Reached on the 501st tick without a match, about five seconds at 10 ms a tick.
            timer->deleteLater();
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
        }
    });
    timer->start(10);
}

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
    // No icon has the value 0, so -1 cannot pass for it if the handler never ran. The text format
    // likewise starts at a value the check rejects.
    int seenIcon = -1;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QMessageBox::StandardButtons seenButtons;
    int ticksWhenShown = -1;
    WhenModalShown<QMessageBox>([&](QMessageBox* box) {
        seenText = box->text();
        seenTitle = box->windowTitle();
        seenIcon = box->icon();
        seenFormat = box->textFormat();
        seenButtons = box->standardButtons();
        ticksWhenShown = ticks;
        // The delay leaves the 1 ms timer room to tick again after ticksWhenShown was taken. With
        // the button as context, the click is dropped if the box goes first.
        QTimer::singleShot(20, box->button(QMessageBox::Ok), &QPushButton::click);
    });

    QtDialogs dialogs;
    dialogs.MessageBox(text, title, BoxIcon(icon));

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
    WhenModalShown<QFileDialog>([&](QFileDialog* dialog) {
        seenTitle = dialog->windowTitle();
        seenFilters = dialog->nameFilters();
        dialog->selectFile(path);
        // QFileDialog declares accept protected but QDialog has it public; the call is virtual,
        // hence the cast.
        static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own accept
    });
    // The filter string is split at the double semicolon, so the dialog must list two filters.
    QCOMPARE(dialogs.OpenFile(QStringLiteral("Choose the game file"),
                              QStringLiteral("Programs (*.exe);;All files (*)")),
             path);
    QCOMPARE(seenTitle, QStringLiteral("Choose the game file"));
    QCOMPARE(seenFilters, (QStringList{"Programs (*.exe)", "All files (*)"}));

    WhenModalShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A cancelled dialog gives an empty path, here also with no filter set.
    QCOMPARE(dialogs.OpenFile(QStringLiteral("Choose"), QString()), QString());
}

ZARVO_TEST(DialogsTest)
#include "tst_Dialogs.moc"
