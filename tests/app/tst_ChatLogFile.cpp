// Chat-log files: a file a day per account, owner-only, one line per chat-log line; a folder
// that cannot be written or a full disk stops logging with one red line until Setup is saved.
#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "TestRegistry.h"

#include "app/ChatLogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <sys/stat.h>

using namespace apptest;

namespace {

qint64 At(const QDate& date, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(date, QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

const QDate Day(2027, 1, 2);

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int Mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The lines that start with the text; each must be red.
int CountRedStarting(const QList<Line>& lines, const QString& start)
{
    int count = 0;
    for (const Line& line : lines) {
        if (!line.isEmpty() && line.first().text.startsWith(start))
            count += line.first().colour == colour::Red ? 1 : 1000;
    }
    return count;
}

// A main window that logs into its own folder under a clock the test moves.
struct LoggingApp {
    explicit LoggingApp(const QByteArray& extra = {}) : app(QByteArray(), false)
    {
        app.WriteIni("[Main]\r\nUsername=Zed\r\nLog Folder=" + logs.path().toUtf8() + "/chat\r\n" +
                     extra);
        app.clock = [this] { return now; };
        app.Start();
    }
    QString File(const QDate& date) const
    {
        return logs.path() + "/chat/Zed/" + date.toString("yyyy-MM-dd") + ".log";
    }

    QTemporaryDir logs;
    qint64 now = At(Day, 23, 59, 59, 500);
    AppFixture app;
};

} // namespace

class ChatLogFileTest : public QObject {
    Q_OBJECT

private slots:
    void linesAcrossMidnightGoToTwoOwnerOnlyFiles()
    {
        // A lax mask for as long as files and folders are made: their modes are the writer's.
        const mode_t oldMask = ::umask(022);
        LoggingApp run;
        run.app.main->WriteChat("<Ann> ", colour::Yellow, "late", colour::LightGrey);
        run.now = At(Day.addDays(1), 0, 0, 0, 100);
        run.app.main->WriteChat("Joined channel Night", colour::Yellow);
        run.app.main->mnuExit_Click(); // Exit writes what waits
        ::umask(oldMask);
        QCOMPARE(run.app.quits, 1);

        const QByteArray first = ReadFile(run.File(Day));
        QVERIFY2(first.startsWith("[23:59:59] Welcome to Zarvo version "), first.constData());
        QVERIFY(first.endsWith("\n[23:59:59] <Ann> late\n"));
        QCOMPARE(first.count('\n'), 7); // the six welcome lines and one
        QCOMPARE(ReadFile(run.File(Day.addDays(1))),
                 QByteArray("[00:00:00] Joined channel Night\n"));
        QCOMPARE(Mode(run.File(Day)), 0600);
        QCOMPARE(Mode(run.File(Day.addDays(1))), 0600);
        QCOMPARE(Mode(run.logs.path() + "/chat/Zed"), 0700);
        QCOMPARE(Mode(run.logs.path() + "/chat"), 0700);
        // Logging shows nothing of itself in the view, where stamps are off.
        QVERIFY(run.app.LogBytes().startsWith("Welcome to Zarvo version "));
    }

    void linesReachTheFileWhileRunning()
    {
        LoggingApp run;
        run.app.main->WriteChat("soon", colour::Green);
        // Written by the writer's own timer, not at Exit or when 64 KB wait.
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(run.File(Day)).endsWith("] soon\n"), 10000);
    }

    void fileLineIsOneLinePerLine_data()
    {
        QTest::addColumn<QList<ChatPiece>>("pieces");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("pieces side by side")
            << QList<ChatPiece>{{colour::Yellow, "<Ann> "}, {colour::LightGrey, "hi"}}
            << QByteArray("[t] <Ann> hi\n");
        QTest::newRow("CR LF and lone breaks as symbols")
            << QList<ChatPiece>{{0, "a\r\nb\rc\nd"}}
            << QByteArray("[t] a\u240D\u240Ab\u240Dc\u240Ad\n");
        QTest::newRow("terminal controls as symbols, tab kept")
            << QList<ChatPiece>{{0, "\x1b[2J\x07x\ty\x7f"}}
            << QByteArray("[t] \u241B[2J\u2407x\ty\u2421\n");
        QTest::newRow("code page to UTF-8, C1 controls blank")
            << QList<ChatPiece>{{0, "caf\xe9 \x80 \x81!"}}
            << QByteArray("[t] caf\u00e9 \u20ac  !\n");
    }

    void fileLineIsOneLinePerLine()
    {
        QFETCH(QList<ChatPiece>, pieces);
        QFETCH(QByteArray, expected);
        QCOMPARE(ChatLogFile::FileLine("[t] ", pieces), expected);
    }

    void accountFolderStaysInside_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << QByteArray("Zed[clan]") << "Zed[clan]";
        QTest::newRow("slashes") << QByteArray("../a/b\\c") << ".._a_b_c";
        QTest::newRow("dot dot") << QByteArray("..") << "_..";
        QTest::newRow("dot") << QByteArray(".") << "_.";
        QTest::newRow("empty") << QByteArray() << "_";
    }

    void accountFolderStaysInside()
    {
        QFETCH(QByteArray, account);
        QFETCH(QString, folder);
        QCOMPARE(ChatLogFile::AccountFolder(account), folder);
    }

    void unwritableFolderStopsWithOneRedLineUntilSaved()
    {
        LoggingApp run;
        run.now = At(Day, 12, 0, 0);
        run.app.main->WriteChat("kept", colour::Green);
        QTRY_VERIFY_WITH_TIMEOUT(ReadFile(run.File(Day)).endsWith("] kept\n"), 10000);
        // The account's folder becomes a file: nothing can be written under it, not even by root.
        const QString account = run.logs.path() + "/chat/Zed";
        QVERIFY(QDir(account).removeRecursively());
        QFile blocker(account);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        run.app.main->WriteChat("lost one", colour::Green);
        run.app.main->WriteChat("lost two", colour::Green);
        const QString why = "Chat log not saved: cannot write " + run.File(Day);
        QTRY_COMPARE_WITH_TIMEOUT(CountRedStarting(run.app.LogLines(), why), 1, 10000);
        QVERIFY(
            run.app.LogBytes().contains(" (Not a directory). Logging stops until Setup is saved."));
        for (int i = 0; i < 50; ++i)
            run.app.main->WriteChat("after the failure", colour::Green);
        run.app.main->mnuExit_Click(); // Exit writes what waits, were anything waiting
        QCOMPARE(CountRedStarting(run.app.LogLines(), why), 1);
        QCOMPARE(ReadFile(account), QByteArray());

        // Saved again with the folder back, it logs again.
        QVERIFY(QFile::remove(account));
        run.app.main->Setup().cmdSave_Click();
        run.app.main->WriteChat("back", colour::Green);
        QTRY_COMPARE_WITH_TIMEOUT(ReadFile(run.File(Day)), QByteArray("[12:00:00] back\n"), 10000);
    }

    void fullDiskStopsLikewise()
    {
        LoggingApp run;
        run.app.main->mnuExit_Click();
        const qint64 written = QFileInfo(run.File(Day)).size();
        QVERIFY(written > 0);
        const QString why =
            "Chat log not saved: cannot write " + run.File(Day) + " (File too large)";
        {
            zarvo::test::FileSizeLimit limit(rlim_t(written + 10));
            run.app.main->WriteChat("a line longer than the room that is left", colour::Green);
            QTRY_COMPARE_WITH_TIMEOUT(CountRedStarting(run.app.LogLines(), why), 1, 10000);
        }
        // What fitted of the line was taken back: no half line is left in the file.
        QCOMPARE(QFileInfo(run.File(Day)).size(), written);
        run.app.main->WriteChat("not tried", colour::Green);
        QCOMPARE(CountRedStarting(run.app.LogLines(), why), 1);
        run.app.main.reset(); // the window's end writes what waits, were anything waiting
        QVERIFY(!ReadFile(run.File(Day)).contains("not tried"));
    }

    void setupChoosesTheFolder()
    {
        AppFixture app("[Main]\r\nUsername=Zed\r\n", false);
        app.clock = [] { return At(Day, 10, 0, 0); };
        app.Start();
        QTemporaryDir logs;
        app.dialogs.NextFolder = logs.path();
        frmSetup& setup = app.main->Setup();
        QVERIFY(setup.txtLogFolder.text().isEmpty());
        setup.cmdLogFolder_Click();
        QCOMPARE(setup.txtLogFolder.text(), logs.path());
        // A cancelled chooser leaves the field alone.
        app.dialogs.NextFolder.clear();
        setup.cmdLogFolder_Click();
        QCOMPARE(setup.txtLogFolder.text(), logs.path());
        // So does one that Config.ini could not give back, and the dialog says why.
        setup.EnsureBuilt();
        for (const QString& unkept :
             {logs.path() + "/" + QString(130, 'x'), logs.path() + QStringLiteral("/\u0100")}) {
            app.dialogs.NextFolder = unkept;
            setup.cmdLogFolder_Click();
            QCOMPARE(setup.txtLogFolder.text(), logs.path());
            QVERIFY(!setup.lblRefused->isHidden());
            QVERIFY(setup.lblRefused->text().startsWith("Not taken: "));
        }
        setup.cmdSave_Click();
        QCOMPARE(app.Stored("Main", "Log Folder"), logs.path().toUtf8());
        app.main->WriteChat("from now on", colour::Green);
        app.main->mnuExit_Click();
        QCOMPARE(ReadFile(logs.path() + "/Zed/2027-01-02.log"),
                 QByteArray("[10:00:00] from now on\n"));
    }

    void noFolderWritesNothing()
    {
        AppFixture app("[Main]\r\nUsername=Zed\r\n");
        QCOMPARE(app.Stored("Main", "Log Folder"), QByteArray());
        app.main->WriteChat("anything", colour::Green);
        app.main->mnuExit_Click();
        QCOMPARE(QDir(app.configDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"Config.ini"});
    }
};

ZARVO_TEST(ChatLogFileTest)
#include "tst_ChatLogFile.moc"
