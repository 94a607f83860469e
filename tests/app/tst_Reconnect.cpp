// The reconnect decisions, the backoff under an injected clock and random source, the channel
// to go back to, and headless mode's console output.
#include "AppFixture.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/ConsoleOutput.h"
#include "app/Reconnect.h"
#include "bnet/frmW3Invited.h"
#include "realm/frmRealm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <QSocketNotifier>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

using Reconnect::End;

// Checks the reconnect policy, the console writer against a real pipe, and the unattended switches
// through a whole main window. In the policy tests an End goes through Decide; its answer either
// takes a wait from Backoff and is worded by WaitingLine, or gives a reason that StoppedLine
// words. Time and chance come in as callables, so no policy test sleeps or varies. The declaration
// here gives End the metatype that QTest's data columns work with.
Q_DECLARE_METATYPE(Reconnect::End)

class ReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void decisions_data()
    {
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QByteArray>("line"); // written when the connection ends; empty: none
        QTest::addColumn<int>("status");      // a headless run's, when nothing brings it back
        // The first wait of a fresh Backoff whose random source gives 0.5: 10000 ms, so 10 seconds
        // and attempt 1.
        const QByteArray waiting = "Reconnecting in 10 seconds (attempt 1).";
        // The two ends that the operator asks for bring neither a reconnect nor a line, so Decide
        // must leave the reason empty for them.
        QTest::newRow("disconnect") << End::OperatorDisconnect << false << QByteArray() << 0;
        QTest::newRow("exit") << End::Exit << false << QByteArray() << 0;
        // ExitStatus is asked for ends that reconnect too, so these rows need a status although
        // Decide says to go on.
        QTest::newRow("closed by server") << End::ServerClosed << true << waiting << 3;
        QTest::newRow("socket error") << End::SocketError << true << waiting << 3;
        QTest::newRow("logon service lost") << End::ZEPHLost << true << waiting << 3;
        QTest::newRow("logon silent") << End::LogonTimedOut << true << waiting << 3;
        QTest::newRow("unreadable stream") << End::Unreadable << true << waiting << 3;
        // The texts are wrapped in QByteArray because the column has that type; QTest would store
        // a bare literal as a QString, and the row would not match its column.
        QTest::newRow("wrong password")
            << End::WrongPassword << false
            << QByteArray("Reconnecting stopped: the password was refused.") << 4;
        QTest::newRow("account refused")
            << End::AccountRefused << false
            << QByteArray("Reconnecting stopped: the account could not be created.") << 5;
        // Status 6 is shared by a refused key, a key in use and a refused version. The line tells
        // them apart, the status does not.
        QTest::newRow("cd-key refused")
            << End::CDKeyRefused << false
            << QByteArray("Reconnecting stopped: the CD-Key was refused.") << 6;
        QTest::newRow("cd-key in use")
            << End::CDKeyInUse << false << QByteArray("Reconnecting stopped: the CD-Key is in use.")
            << 6;
        QTest::newRow("invalid version")
            << End::VersionRefused << false
            << QByteArray("Reconnecting stopped: the game version was refused.") << 6;
        QTest::newRow("bot password")
            << End::BotPasswordRefused << false
            << QByteArray("Reconnecting stopped: the logon service refused the bot's password.")
            << 7;
        QTest::newRow("unknown status") << End::UnknownStatus << false
                                        << QByteArray("Reconnecting stopped: the server answered "
                                                      "the logon with an unknown status.")
                                        << 8;
    }
    void decisions()
    {
        QFETCH(End, end);
        QFETCH(bool, reconnect);
        QFETCH(QByteArray, line);
        QFETCH(int, status);
        QCOMPARE(Reconnect::ExitStatus(end), status);
        const Reconnect::Decision decision = Reconnect::Decide(end);
        QCOMPARE(decision.reconnect, reconnect);
        // The clock stands at 0 and 0.5 is the middle of the jitter, so the wait comes out as
        // exactly 10 seconds.
        Reconnect::Backoff backoff([] { return qint64(0); }, [] { return 0.5; });
        QByteArray written;
        // Next counts an attempt at each call, so a wait is taken only when Decide wants a
        // reconnect. With no reconnect and no reason, written stays empty, as the rows for
        // disconnect and exit expect.
        if (decision.reconnect) {
            const Reconnect::Backoff::Wait wait = backoff.Next();
            written = Reconnect::WaitingLine(wait.delayMs, wait.attempt);
        } else if (!decision.reason.isEmpty()) {
            written = Reconnect::StoppedLine(decision.reason);
        }
        QCOMPARE(written, line);
    }

    void backoffDoublesToFiveMinutes_data()
    {
        QTest::addColumn<double>("random");
        QTest::addColumn<QList<int>>("delays");
        // 0.5 is the middle of the jitter; 0 and just below 1 its two ends.
        QTest::newRow("no jitter")
            << 0.5 << QList<int>{10000, 20000, 40000, 80000, 160000, 300000, 300000};
        // The factor runs from 0.8 to 1.2 as the random value goes from 0 to 1: 10000 ms becomes
        // 8000 at 0, stays 10000 at 0.5 and nears 12000 just below 1.
        QTest::newRow("20% early")
            << 0.0 << QList<int>{8000, 16000, 32000, 64000, 128000, 240000, 240000};
        // The jitter applies to the capped wait as well: 300000 ms becomes 360000 here and 240000
        // in the row above. Five minutes therefore bounds the wait before the jitter, not after
        // it.
        QTest::newRow("20% late") << 0.999999
                                  << QList<int>{12000, 24000, 48000, 96000, 192000, 360000, 360000};
    }
    void backoffDoublesToFiveMinutes()
    {
        QFETCH(double, random);
        QFETCH(QList<int>, delays);
        Reconnect::Backoff backoff([] { return qint64(0); }, [random] { return random; });
        for (int i = 0; i < delays.size(); ++i) {
            const Reconnect::Backoff::Wait wait = backoff.Next();
            // The millisecond of tolerance takes up rounding. At 0.999999 the factor is a little
            // under 1.2, so 300000 ms gives 359999.88, which may end as 359999 or 360000.
            QVERIFY(qAbs(wait.delayMs - delays[i]) <= 1);
            // The attempt goes on counting after the wait has reached its cap.
            QCOMPARE(wait.attempt, i + 1);
        }
    }

    void backoffStartsAgainAfterTenMinutesLoggedOn_data()
    {
        QTest::addColumn<qint64>("loggedOnFor");
        QTest::addColumn<int>("delay");
        // Three waits come before the logon, so a backoff that goes on gives the fourth, 80000 ms,
        // and one that starts again gives 10000. The two rows lie one millisecond apart and fix
        // the limit as inclusive.
        QTest::newRow("just short of ten minutes") << qint64(599'999) << 80000;
        QTest::newRow("ten minutes") << qint64(600'000) << 10000;
    }
    void backoffStartsAgainAfterTenMinutesLoggedOn()
    {
        QFETCH(qint64, loggedOnFor);
        QFETCH(int, delay);
        // The backoff reads this variable by reference through its clock, so adding to it moves
        // time on without sleeping.
        qint64 now = 1'000'000;
        Reconnect::Backoff backoff([&now] { return now; }, [] { return 0.5; });
        backoff.Next();
        backoff.Next();
        backoff.Next(); // 40 s
        // How long the logon lasted is judged by the clock at the following Next, so the clock has
        // to move between the two calls.
        backoff.LoggedOn();
        now += loggedOnFor;
        QCOMPARE(backoff.Next().delayMs, delay);
        // A logon is counted once: the next loss without a logon goes on doubling.
        now += Reconnect::Backoff::SteadyLogonMs;
        // From 80000 this gives 160000, and from 10000 it gives 20000. If the same logon counted a
        // second time, both rows would see 10000 here.
        QCOMPARE(backoff.Next().delayMs, delay * 2);
    }

    void resetStartsFromTheFirstWait()
    {
        Reconnect::Backoff backoff([] { return qint64(0); }, [] { return 0.5; });
        backoff.Next();
        backoff.Next();
        // Reset needs neither a logon nor time to pass; the clock stands at 0 throughout. Without
        // it the next wait would be the third, 40000 ms.
        backoff.Reset();
        const Reconnect::Backoff::Wait wait = backoff.Next();
        QCOMPARE(wait.delayMs, 10000);
        QCOMPARE(wait.attempt, 1);
    }

    void waitingLineRoundsToSeconds_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QByteArray>("line");
        // 9499 ms lies just under the half second and rounds down to 9; always rounding up would
        // say 10.
        QTest::newRow("jittered") << 9499 << QByteArray("Reconnecting in 9 seconds (attempt 3).");
        QTest::newRow("five minutes")
            << 300000 << QByteArray("Reconnecting in 300 seconds (attempt 3).");
        // 50 ms would round to 0 seconds. The line names at least 1 second, and in the singular.
        QTest::newRow("under a second")
            << 50 << QByteArray("Reconnecting in 1 second (attempt 3).");
    }
    void waitingLineRoundsToSeconds()
    {
        QFETCH(int, delayMs);
        QFETCH(QByteArray, line);
        QCOMPARE(Reconnect::WaitingLine(delayMs, 3), line);
    }

    void channelToRejoin_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::addColumn<QByteArray>("rejoin");
        QTest::newRow("another channel") << QByteArray("Clan Zed") << QByteArray("Clan Zed");
        // An empty result means there is no channel to go back to. The comparison with the home
        // channel ignores case, as the next row shows with LOBBY against Lobby.
        QTest::newRow("the home channel") << QByteArray("Lobby") << QByteArray();
        QTest::newRow("home in other case") << QByteArray("LOBBY") << QByteArray();
        QTest::newRow("the void") << QByteArray("The Void") << QByteArray();
        QTest::newRow("never in one") << QByteArray() << QByteArray();
    }
    void channelToRejoin()
    {
        QFETCH(QByteArray, last);
        QFETCH(QByteArray, rejoin);
        QCOMPARE(Reconnect::ChannelToRejoin(last, "Lobby"), rejoin);
    }
};

// Covers the bytes a chat line becomes on the console, and what the writer does when its reader
// falls behind.
class ConsoleOutputTest : public QObject {
    Q_OBJECT
private slots:
    void formatsLines_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::addColumn<QByteArray>("line");
        // The output is UTF-8: e-acute is c3 a9 and the euro sign e2 82 ac. The three blanks
        // before x are the text's own space, the escape and the line break.
        QTest::newRow("plain") << false << QByteArray("<Zed> caf\xc3\xa9 \xe2\x82\xac   x\n");
        // Each piece with text opens with its own 24-bit foreground sequence, and one reset comes
        // before the line break. The empty last piece leaves no trace.
        QTest::newRow("colour") << true
                                << QByteArray("\x1b[38;2;233;217;27m<Zed> \x1b[38;2;224;224;224m"
                                              "caf\xc3\xa9 \xe2\x82\xac   x\x1b[0m\n");
    }
    void formatsLines()
    {
        QFETCH(bool, colour);
        QFETCH(QByteArray, line);
        // Windows-1252 e-acute and euro sign; an escape and a line break in the text are blanks.
        const QList<ChatPiece> pieces = {
            {colour::Yellow, "<Zed> "}, {colour::LightGrey, "caf\xe9 \x80 \x1b\nx"}, {0, {}}};
        QCOMPARE(FormatConsoleLine(pieces, colour), line);
    }

    void slowReaderLosesLinesWithACount_data()
    {
        QTest::addColumn<int>("moreDropped");
        QTest::addColumn<QByteArray>("count");
        // The loop that fills the pipe stops at its first drop, so the count is one more than
        // moreDropped: 94 gives 95.
        QTest::newRow("one") << 0 << QByteArray("[1 line dropped]\n");
        QTest::newRow("a stall of 95") << 94 << QByteArray("[95 lines dropped]\n");
    }
    void slowReaderLosesLinesWithACount()
    {
        QFETCH(int, moreDropped);
        QFETCH(QByteArray, count);
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        QVERIFY(fcntl(fds[1], F_GETPIPE_SZ) > 0);
        QByteArray seen;
        {
            // 4096 is the bound on what the writer keeps waiting, checked against Waiting() below.
            // The inner block ends the writer's life before the descriptors are closed.
            ConsoleWriter writer(fds[1], 4096);
            // Lines of different lengths, so a short count would fit where a line does not.
            int written = 0;
            // Lengths run from 20 to 109 characters plus the line break. written counts the lines
            // offered, whether they were taken or dropped.
            const auto next = [&written] {
                ++written;
                return QByteArray(20 + written % 90, 'x') + '\n';
            };
            // Nothing blocks: the pipe and then the writer's own bound fill up.
            while (writer.Dropped() == 0 && written < 1'000'000)
                writer.WriteLine(next());
            // The cap of a million lines ends the loop if nothing is ever dropped; the test then
            // fails here instead of hanging.
            QCOMPARE(writer.Dropped(), 1);
            for (int i = 0; i < moreDropped; ++i)
                writer.WriteLine(next());
            QVERIFY(writer.Waiting() <= 4096);

            // The reader catches up: what waited goes out, then one count for the whole stall.
            fcntl(fds[0], F_SETFL, O_NONBLOCK);
            // The read end is nonblocking, so drain returns once the pipe is empty. A blocking
            // read would hold up the thread that also has to run the writer.
            const auto drain = [&] {
                char buffer[65536];
                ssize_t n;
                while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
                    seen.append(buffer, n);
            };
            // The comma expression drains at each try, and QTRY_VERIFY runs the event loop between
            // tries, which gives the writer its turn to send what waited.
            QTRY_VERIFY((drain(), seen.contains("dropped]")));
            QVERIFY2(seen.endsWith(count), seen.right(60).constData());
            QCOMPARE(seen.count("dropped]"), 1);
            // Lines offered, less the lines dropped, plus the count line itself. With 500 offered
            // and 95 dropped, that makes 406 line breaks.
            QCOMPARE(seen.count('\n'), qsizetype(written - (moreDropped + 1) + 1));
            // Later lines follow the count as usual.
            writer.WriteLine("after\n");
            QTRY_VERIFY((drain(), seen.endsWith(count + "after\n")));
        }
        close(fds[0]);
        close(fds[1]);
    }
};

// Follows the two switches from the file to the setup dialog and WorkingSettings and back to the
// file, then checks their page and what a headless start keeps off the screen.
class UnattendedSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void switchesLoadAndSave_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<bool>("connectOnStartup");
        QTest::newRow("missing: off") << QByteArray("[Main]\r\nUsername=Zed\r\n") << false << false;
        QTest::newRow("both on") << QByteArray("[Main]\r\nReconnect=1\r\nConnect On Startup=1\r\n")
                                 << true << true;
        // A blank before the number does not matter: the value reads as on, and start-up writes it
        // back as a plain 1.
        QTest::newRow("one on") << QByteArray("[Main]\r\nReconnect= 1\r\nConnect On Startup=0\r\n")
                                << true << false;
        // A word and an empty value both read as off, and the file holds 0 for each after
        // start-up.
        QTest::newRow("not a number: off")
            << QByteArray("[Main]\r\nReconnect=yes\r\nConnect On Startup=\r\n") << false << false;
    }
    void switchesLoadAndSave()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, reconnect);
        QFETCH(bool, connectOnStartup);
        apptest::AppFixture app(ini);
        frmSetup& setup = app.main->Setup();
        // The switches answer from held values, so they can be read and set here without the
        // dialog being shown.
        QCOMPARE(setup.chkReconnect.isChecked(), reconnect);
        QCOMPARE(setup.chkConnectOnStartup.isChecked(), connectOnStartup);
        QCOMPARE(app.main->WorkingSettings.Reconnect, reconnect);
        QCOMPARE(app.main->WorkingSettings.ConnectOnStartup, connectOnStartup);
        // Start-up writes them as the file will read them back.
        QCOMPARE(app.Stored("Main", "Reconnect"), QByteArray(reconnect ? "1" : "0"));
        QCOMPARE(app.Stored("Main", "Connect On Startup"),
                 QByteArray(connectOnStartup ? "1" : "0"));

        // Ticking and saving takes effect for the next connect.
        setup.chkReconnect.setChecked(!reconnect);
        setup.cmdSave_Click();
        QCOMPARE(app.Stored("Main", "Reconnect"), QByteArray(!reconnect ? "1" : "0"));
        QCOMPARE(app.main->WorkingSettings.Reconnect, !reconnect);
    }

    // The page "Unattended" holds both switches whole, their long captions wrapped; a click on
    // a caption works its box.
    void switchesHaveTheirOwnPage()
    {
        apptest::AppFixture app;
        frmSetup& setup = app.main->Setup();
        setup.show();
        // isVisible is false for a child of a hidden window, so the page checks below need the
        // dialog on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&setup));
        const QList<QListWidgetItem*> entry =
            setup.lstFrames->findItems("Unattended", Qt::MatchExactly);
        QCOMPARE(entry.size(), 1);
        entry.first()->setSelected(true);
        QVERIFY(setup.fraUnattended->isVisible());
        QVERIFY(!setup.fraLogin->isVisible());

        const QRect page = setup.fraUnattended->contentsRect();
        // Holds the bottom edge of the caption above, so the second caption has to start beneath
        // the first.
        int below = page.top();
        for (const auto& [box, caption] :
             {std::pair{setup.chkReconnect.Box(), QString("Reconnect when the connection is lost")},
              std::pair{setup.chkConnectOnStartup.Box(), QString("Connect when Zarvo starts")}}) {
            // The caption is a label of its own, found by the box's object name with Text added.
            // Its mnemonic mark is removed before comparing.
            auto* text = setup.findChild<QLabel*>(box->objectName() + "Text");
            QVERIFY(text);
            QCOMPARE(text->text().remove('&'), caption);
            for (const QWidget* part : {static_cast<QWidget*>(box), static_cast<QWidget*>(text)})
                QVERIFY2(page.contains(part->geometry()), qPrintable(part->objectName()));
            // heightForWidth is the height the wrapped text needs at this width; a lower label
            // would cut off its last line.
            QVERIFY(text->height() >= text->heightForWidth(text->width()));
            QVERIFY(text->geometry().top() >= below);
            below = text->geometry().bottom();
            const bool was = box->isChecked();
            // The click lands on the label and not on the box, so a changed box shows that the
            // caption passes it on.
            QTest::mouseClick(text, Qt::LeftButton);
            QCOMPARE(box->isChecked(), !was);
        }
    }

    void headlessKeepsServerWindowsClosed_data()
    {
        QTest::addColumn<bool>("headless");
        QTest::newRow("desktop") << false;
        QTest::newRow("headless") << true;
    }
    void headlessKeepsServerWindowsClosed()
    {
        QFETCH(bool, headless);
        // false keeps the fixture from starting at once, so headless can be set before Start().
        apptest::AppFixture app({}, false);
        app.headless = headless;
        app.Start();
        app.main->ShowRealmChooser({"Zarvo East"});
        // The chooser exists in both modes; headless only keeps it from being visible.
        QVERIFY(app.main->RealmChooser());
        QCOMPARE(app.main->RealmChooser()->isVisible(), !headless);
        app.main->ShowDialog(app.main->InvitedDialog());
        QCOMPARE(app.main->InvitedDialog().isVisible(), !headless);
    }
};

ZARVO_TEST(ReconnectTest)
ZARVO_TEST(UnattendedSettingsTest)
ZARVO_TEST(ConsoleOutputTest)
#include "tst_Reconnect.moc"
