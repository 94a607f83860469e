// Time stamps on chat-log lines: off by default with every line as it always was; on, each line
// starts with the time it was written, in the log, its copies, standard output and the console.
#include "../telnet/ConsoleClient.h"
#include "AppFixture.h"
#include "TestRegistry.h"

#include "app/ConsoleOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

using namespace apptest;

namespace {

// Local time, so the stamps read the same on every machine.
qint64 At(int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(2027, 1, 2), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

QByteArray Ini(bool stamps, const QByteArray& format = {})
{
    QByteArray ini = "[Main]\r\nUsername=Zed\r\n";
    if (stamps)
        ini += "Timestamps=1\r\n";
    if (!format.isNull())
        ini += "Timestamp Format=" + format + "\r\n";
    return ini;
}

} // namespace

class TimestampsTest : public QObject {
    Q_OBJECT

private slots:
    void linesReadBackWithTheirStamp_data()
    {
        QTest::addColumn<bool>("stamps");
        QTest::addColumn<QByteArray>("format"); // as in Config.ini; null: none there
        QTest::addColumn<QList<ChatPiece>>("pieces");
        QTest::addColumn<QByteArray>("expected");
        const QList<ChatPiece> status{{colour::Red, "Disconnected"}};
        const QList<ChatPiece> talk{{colour::Yellow, "<Ann> "},
                                    {colour::LightGrey, "hi\r\nthere\n"}};
        QTest::newRow("off: as it always was")
            << false << QByteArray() << status << QByteArray("Disconnected\r\n");
        QTest::newRow("off: breaks inside kept")
            << false << QByteArray() << talk << QByteArray("<Ann> hi\r\nthere\n\r\n");
        QTest::newRow("off, with a format")
            << false << QByteArray("\"HH:mm \"") << status << QByteArray("Disconnected\r\n");
        QTest::newRow("on: default format")
            << true << QByteArray() << status << QByteArray("[23:59:58] Disconnected\r\n");
        QTest::newRow("on: breaks inside kept")
            << true << QByteArray() << talk << QByteArray("[23:59:58] <Ann> hi\r\nthere\n\r\n");
        QTest::newRow("on: empty format is the default")
            << true << QByteArray("") << status << QByteArray("[23:59:58] Disconnected\r\n");
        QTest::newRow("on: quoted format keeps its blank")
            << true << QByteArray("\"HH.mm \"") << status << QByteArray("23.59 Disconnected\r\n");
        QTest::newRow("on: milliseconds and a date")
            << true << QByteArray("yyyy-MM-dd HH:mm:ss.zzz|") << status
            << QByteArray("2027-01-02 23:59:58.250|Disconnected\r\n");
    }

    void linesReadBackWithTheirStamp()
    {
        QFETCH(bool, stamps);
        QFETCH(QByteArray, format);
        QFETCH(QList<ChatPiece>, pieces);
        QFETCH(QByteArray, expected);
        AppFixture app(Ini(stamps, format), false);
        app.clock = [] { return At(23, 59, 58, 250); };
        QList<QList<ChatPiece>> printed;
        app.chatLine = [&printed](const QList<ChatPiece>& line) { printed.append(line); };
        app.Start();
        app.main->ClearChat();
        printed.clear();
        app.main->WriteChatPairs(pieces);
        QCOMPARE(app.LogBytes(), expected + "");
        // Standard output (headless) sees the same line; the stamp is a grey piece of its own.
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].size(), pieces.size() + (stamps ? 1 : 0));
        QByteArray console = expected.chopped(2);
        console.replace('\r', ' ').replace('\n', ' ');
        QCOMPARE(FormatConsoleLine(printed[0], false), console + '\n');
        if (stamps) {
            QCOMPARE(printed[0][0].colour, colour::Stamp);
            QCOMPARE(app.LogLines().first().first().colour, colour::Stamp);
        }
    }

    void welcomeIsUnchangedWithStampsOff()
    {
        AppFixture off(Ini(false));
        AppFixture untouched; // no Config.ini at all
        QCOMPARE(off.LogBytes(), untouched.LogBytes());
        QVERIFY(off.LogBytes().startsWith("Welcome to Zarvo version "));
        QCOMPARE(off.Stored("Main", "Timestamps"), QByteArray("0"));
        QCOMPARE(off.Stored("Main", "Timestamp Format"), QByteArray("\"[HH:mm:ss] \""));
    }

    void eachLineKeepsTheTimeItWasWritten()
    {
        AppFixture app(Ini(true), false);
        qint64 now = At(8, 0, 0);
        app.clock = [&now] { return now; };
        app.Start();
        app.main->ClearChat();
        app.main->WriteChat("one", colour::Green);
        now = At(8, 0, 1, 999);
        app.main->WriteChat("two", colour::Green);
        now = At(9, 30, 0);
        // Drawn later, the lines still say when they were written.
        QCoreApplication::processEvents();
        QCOMPARE(app.LogBytes(), QByteArray("[08:00:00] one\r\n[08:00:01] two\r\n"));

        // A copy holds the stamps with the text.
        app.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
        app.main->RTB->setFocus();
        QTest::keyClick(app.main->RTB, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(app.main->RTB, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text().remove(u'\r'),
                 QStringLiteral("[08:00:00] one\n[08:00:01] two\n"));
    }

    void setupSwitchesThemAndKeepsTheFormat()
    {
        AppFixture app(Ini(false), false);
        app.clock = [] { return At(7, 5, 9); };
        app.Start();
        frmSetup& setup = app.main->Setup();
        QVERIFY(!setup.chkTimestamps.isChecked());
        QCOMPARE(setup.txtTimestampFormat.text(), QStringLiteral("[HH:mm:ss] "));
        setup.chkTimestamps.setChecked(true);
        setup.txtTimestampFormat.setText(QStringLiteral(" HH:mm "));
        setup.cmdSave_Click();
        QCOMPARE(app.Stored("Main", "Timestamps"), QByteArray("1"));
        QCOMPARE(app.Stored("Main", "Timestamp Format"), QByteArray("\" HH:mm \""));
        app.main->ClearChat();
        app.main->WriteChat("saved", colour::Green);
        QCOMPARE(app.LogBytes(), QByteArray(" 07:05 saved\r\n"));
        // The blanks come back at the next load.
        QCOMPARE(app.main->Setup().txtTimestampFormat.text(), QStringLiteral(" HH:mm "));
    }

    void consoleGetsThemOnlyWhenAskedFor_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("console switch off")
            << QByteArray("[Main]\r\nTimestamps=1\r\n") << QByteArray("<Ann> hello\r\n");
        QTest::newRow("both on") << QByteArray(
                                        "[Main]\r\nTimestamps=1\r\n[Telnet]\r\nTimestamps=1\r\n")
                                 << QByteArray("[12:34:56] <Ann> hello\r\n");
        QTest::newRow("console on, log off")
            << QByteArray("[Telnet]\r\nTimestamps=1\r\n") << QByteArray("<Ann> hello\r\n");
    }

    void consoleGetsThemOnlyWhenAskedFor()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, expected);
        const quint16 port = telnettest::FreePort();
        AppFixture app("[Telnet]\r\nEnabled=1\r\nPassword=pw\r\nPort=" + QByteArray::number(port) +
                           "\r\n" + settings,
                       false);
        app.clock = [] { return At(12, 34, 56); };
        app.Start();
        app.main->StartTelnetListener();
        QCOMPARE(app.main->sckTelnet.State(), 2);
        telnettest::ConsoleClient client(QStringLiteral("127.0.2.3"));
        QVERIFY(client.Connect(port));
        client.Write("pw\r\n");
        QTRY_COMPARE(app.main->sckTelnet.Tag, QStringLiteral("O"));
        app.main->MirrorToTelnet("<Ann> hello");
        QVERIFY(client.WaitFor(expected));
        QCOMPARE(client.received.contains("12:34:56"), expected.contains("12:34:56"));
    }
};

ZARVO_TEST(TimestampsTest)
#include "tst_Timestamps.moc"
