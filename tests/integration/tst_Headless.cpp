// The real program run headless, with no display, against the demo server: the chat log on
// standard output, a clean end on SIGTERM, and the start-ups that cannot go on.
#include "../telnet/ConsoleClient.h"
#include "ClientRig.h"
#include "DemoServer.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/ConsoleOutput.h"
#include "platform/DataProtection.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace testserver;

namespace {

// No display of any kind and no platform chosen: the program must pick one itself.
QProcessEnvironment HeadlessEnvironment(const QString& keyHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZARVO_CONFIG_DIR"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_DATA_HOME"), keyHome);
    return env;
}

} // namespace

class HeadlessTest : public QObject {
    Q_OBJECT
private slots:
    void logsOnAndEndsCleanlyOnSigterm_data()
    {
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("plain") << "never" << QByteArray("\nJoined channel Zarvo Demo\n");
        QTest::newRow("colour") << "always"
                                << QByteArray("\x1b[38;2;233;217;27mJoined channel Zarvo Demo");
    }
    void logsOnAndEndsCleanlyOnSigterm()
    {
        QFETCH(QString, colour);
        QFETCH(QByteArray, joined);
        const QString address = QStringLiteral("127.0.4.9");
        DemoOptions demo;
        demo.quick = true;
        DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(address)), qPrintable(server.ErrorString()));
        QTemporaryDir dir;
        QVERIFY(clientrig::WriteConfig(dir, clientrig::DemoConfig(address, "RATS")));

        QProcess zarvo;
        zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
        zarvo.start(QStringLiteral(ZARVO_PROGRAM),
                    {"--headless", "--config-dir", dir.path(), "--color=" + colour});
        QVERIFY(zarvo.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += zarvo.readAllStandardOutput(), out.contains(joined)),
                                 15000);
        QVERIFY(out.contains("Logged on as Zed"));
        // Chat lines keep coming: the simulated users talk.
        QTRY_VERIFY_WITH_TIMEOUT((out += zarvo.readAllStandardOutput(), out.contains("> ")), 15000);

        zarvo.terminate(); // SIGTERM
        QVERIFY(zarvo.waitForFinished(5000));
        QCOMPARE(zarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zarvo.exitCode(), 0);
        // SIGTERM did not leave Config.ini half-written or lose a setting.
        QFile ini(dir.filePath("Config.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("Username=Zed"));
    }

    // On the desktop, --connect and Connect On Startup each make the program connect by itself.
    void desktopConnectsAtStartWhenAsked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("setting");
        QTest::newRow("--connect") << QStringList{"--connect"} << QByteArray();
        QTest::newRow("Connect On Startup")
            << QStringList{} << QByteArray("Connect On Startup=1\r\n");
    }
    void desktopConnectsAtStartWhenAsked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, setting);
        const QString address = QStringLiteral("127.0.4.11");
        ScriptedPeer zeph;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QTemporaryDir dir;
        QByteArray config = clientrig::DemoConfig(address, "RATS");
        config.replace("[Main]\r\n", "[Main]\r\n" + setting);
        QVERIFY(clientrig::WriteConfig(dir, config));
        QProcess zarvo;
        QProcessEnvironment env = HeadlessEnvironment(keyHome.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        zarvo.setProcessEnvironment(env);
        zarvo.start(QStringLiteral(ZARVO_PROGRAM),
                    QStringList{"--config-dir", dir.path()} + arguments);
        QVERIFY(zarvo.waitForStarted());
        QVERIFY(zeph.WaitForClient(15000));
        QVERIFY(!zeph.TakeZephFrame().isEmpty()); // the authorization request
        zarvo.kill();
        QVERIFY(zarvo.waitForFinished(5000));
    }

    // No display and no platform: what the command line alone answers, and a headless run
    // whatever platform the environment names.
    void commandLineNeedsNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QByteArray usage = "\n\nUsage: ";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << QString() << 1 << QByteArray()
                                        << "zarvo: Unknown option 'bogus'." + usage;
        QTest::newRow("misspelt headless")
            << QStringList{"--headles"} << QString() << 1 << QByteArray()
            << "zarvo: Unknown option 'headles'." + usage;
        QTest::newRow("no value") << QStringList{"--config-dir"} << QString() << 1 << QByteArray()
                                  << "zarvo: Missing value after '--config-dir'." + usage;
        QTest::newRow("help") << QStringList{"--help"} << QString() << 0 << QByteArray("Usage: ")
                              << QByteArray();
        QTest::newRow("version beside a Qt option")
            << QStringList{"-platform", "xcb", "--version"} << QString() << 0
            << QByteArray("Zarvo ") << QByteArray();
        // It gets as far as the settings, which lack an account name.
        for (const char* platform : {"xcb", "wayland"}) {
            QTest::addRow("headless under %s", platform)
                << QStringList{"--headless"} << QString::fromLatin1(platform) << 5
                << QByteArray("Welcome to Zarvo") << QByteArray("zarvo: no account name");
        }
    }
    void commandLineNeedsNoDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        QProcessEnvironment env = HeadlessEnvironment(keyHome.path());
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess zarvo;
        zarvo.setProcessEnvironment(env);
        zarvo.start(QStringLiteral(ZARVO_PROGRAM),
                    QStringList{"--config-dir", dir.path()} + arguments);
        QVERIFY(zarvo.waitForFinished(10000));
        QCOMPARE(zarvo.exitStatus(), QProcess::NormalExit);
        const QByteArray stdoutText = zarvo.readAllStandardOutput();
        const QByteArray stderrText = zarvo.readAllStandardError();
        QVERIFY2(zarvo.exitCode() == status, stderrText.constData());
        QVERIFY2(stdoutText.startsWith(out), stdoutText.constData());
        QVERIFY2(err.isEmpty() ? !stderrText.contains("zarvo:") : stderrText.contains(err),
                 stderrText.constData());
    }

    void startUpThatCannotGoOn_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("configUnderAFile");
        QTest::addColumn<QByteArray>("why");
        QTest::addColumn<int>("status");
        QTest::newRow("no account name")
            << QByteArray("[Main]\r\nServer=127.0.4.10\r\n") << false
            << QByteArray("zarvo: no account name: set Username in section [Main] of ") << 5;
        QTemporaryDir otherKeys;
        const QByteArray foreign = platform::DataProtection(otherKeys.path()).Protect("elsewhere");
        QTest::newRow("password protected elsewhere")
            << "[Main]\r\nUsername=Zed\r\nPassword=" + foreign + "\r\n"
            << false << QByteArray("zarvo: the password in section [Main] of ") << 1;
        QTest::newRow("config cannot be written")
            << QByteArray() << true << QByteArray("zarvo: cannot go on without a writable ") << 1;
    }
    void startUpThatCannotGoOn()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, configUnderAFile);
        QFETCH(QByteArray, why);
        QFETCH(int, status);
        QTemporaryDir dir;
        QString configDir = dir.path();
        if (configUnderAFile) {
            // Not even root can make a folder under a plain file.
            QFile file(dir.filePath("file"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            configDir = dir.filePath("file/zarvo");
        } else {
            QVERIFY(clientrig::WriteConfig(dir, config));
        }
        QProcess zarvo;
        zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
        zarvo.start(QStringLiteral(ZARVO_PROGRAM), {"--headless", "--config-dir", configDir});
        QVERIFY(zarvo.waitForFinished(10000));
        QCOMPARE(zarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zarvo.exitCode(), status);
        const QByteArray err = zarvo.readAllStandardError();
        QVERIFY2(err.contains(why), err.constData());
    }

    // Once nothing will bring the connection back, a headless bot ends, with a status that
    // says why.
    void endsWhenNothingBringsItBack_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QByteArray>("reply"); // empty: the server closes the connection
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("server close, Reconnect off")
            << false << QByteArray() << 3
            << QByteArray("zarvo: the connection ended and Reconnect is off; ending with status 3");
        QTest::newRow("password refused") << false << LogonReply(2) << 4
                                          << QByteArray("zarvo: the password was refused; ending "
                                                        "with status 4");
        QTest::newRow("password refused, Reconnect on")
            << true << LogonReply(2) << 4 << QByteArray("the password was refused");
        QTest::newRow("unknown status")
            << true << LogonReply(6) << 8 << QByteArray("with an unknown status");
    }
    void endsWhenNothingBringsItBack()
    {
        QFETCH(bool, reconnect);
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QByteArray, why);
        const QString address = QStringLiteral("127.0.4.30");
        ScriptedPeer zeph, bnet;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QVERIFY(bnet.Listen(QHostAddress(address), 6112));
        QTemporaryDir dir;
        QByteArray config = clientrig::DemoConfig(address, "RATS");
        if (reconnect)
            config.replace("[Main]\r\n", "[Main]\r\nReconnect=1\r\n");
        QVERIFY(clientrig::WriteConfig(dir, config));
        QProcess zarvo;
        zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
        zarvo.start(QStringLiteral(ZARVO_PROGRAM), {"--headless", "--config-dir", dir.path()});
        QVERIFY(zarvo.waitForStarted());
        QVERIFY(clientrig::ZephHandshake(zeph, ZephVersionByte(1, 0xCD), 7, 1, 15000));
        QVERIFY(clientrig::TakeAnnounce(bnet));
        if (reply.isEmpty())
            bnet.CloseClient();
        else
            bnet.Send(reply);
        QVERIFY(zarvo.waitForFinished(10000));
        QCOMPARE(zarvo.exitStatus(), QProcess::NormalExit);
        const QByteArray err = zarvo.readAllStandardError();
        QVERIFY2(zarvo.exitCode() == status, err.constData());
        QVERIFY2(err.contains(why), err.constData());
    }

    // One config folder, one bot: a second one ends at once, and the lock does not outlive a
    // first one that crashed.
    void secondInstanceOnOneFolderEnds()
    {
        const QString address = QStringLiteral("127.0.4.31");
        ScriptedPeer zeph;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QTemporaryDir dir;
        QVERIFY(clientrig::WriteConfig(dir, clientrig::DemoConfig(address, "RATS")));
        const auto start = [&](QProcess& zarvo) {
            zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
            zarvo.start(QStringLiteral(ZARVO_PROGRAM), {"--headless", "--config-dir", dir.path()});
            return zarvo.waitForStarted();
        };
        QProcess first;
        QVERIFY(start(first));
        QVERIFY(zeph.WaitForClient(15000));

        QProcess second;
        QVERIFY(start(second));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(err.contains("zarvo: another Zarvo is already running with " +
                              QFile::encodeName(dir.filePath("Config.ini"))),
                 err.constData());
        QCOMPARE(first.state(), QProcess::Running);

        first.kill(); // SIGKILL: no chance to tidy up
        QVERIFY(first.waitForFinished(5000));
        QProcess third;
        QVERIFY(start(third));
        QVERIFY(zeph.WaitForClient(15000));
        third.terminate();
        QVERIFY(third.waitForFinished(5000));
        QCOMPARE(third.exitCode(), 0);
    }

    // A console that stays up and takes commands can bring the bot back, so a headless bot
    // with Reconnect off does not end when its connection does.
    void steerableBotOutlivesItsConnection()
    {
        const QString address = QStringLiteral("127.0.4.32");
        ScriptedPeer zeph, bnet;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QVERIFY(bnet.Listen(QHostAddress(address), 6112));
        QTemporaryDir dir;
        const quint16 port = telnettest::FreePort();
        QProcess zarvo;
        QVERIFY(StartSteerable(zarvo, dir, address, port));
        QVERIFY(clientrig::ZephHandshake(zeph, ZephVersionByte(1, 0xCD), 7, 1, 15000));
        QVERIFY(clientrig::TakeAnnounce(bnet));
        bnet.CloseClient();
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += zarvo.readAllStandardOutput(), out.contains("Connection Closed")), 10000);

        telnettest::ConsoleClient console(address);
        QVERIFY(console.Connect(port));
        console.Write("sesame\r\n//status\r\n");
        QVERIFY(console.WaitFor("Battle.net: not connected."));
        QCOMPARE(zarvo.state(), QProcess::Running);
        console.Write("//quit\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(zarvo.state(), QProcess::NotRunning, 5000);
        QCOMPARE(zarvo.exitCode(), 0);
    }

    // The console's //quit ends a headless bot as Exit does, with status 0, after its answer.
    void consoleQuitEndsWithStatusZero()
    {
        const QString address = QStringLiteral("127.0.3.60");
        DemoOptions demo;
        demo.quick = true;
        demo.simulatedUsersAct = false;
        DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(address)), qPrintable(server.ErrorString()));
        QTemporaryDir dir;
        const quint16 port = telnettest::FreePort();
        QProcess zarvo;
        QVERIFY(StartSteerable(zarvo, dir, address, port));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT(
            (out += zarvo.readAllStandardOutput(), out.contains("Joined channel Zarvo Demo")),
            15000);

        telnettest::ConsoleClient console(address);
        QVERIFY(console.Connect(port));
        console.Write("sesame\r\n//status\r\n");
        QVERIFY(console.WaitFor("Channel: Zarvo Demo, "));
        QVERIFY(console.received.contains("), logged on.\r\nAccount: Zed, product STAR.\r\n"));
        console.Write("//quit\r\n");
        QVERIFY(console.WaitFor("Zarvo ends.\r\n"));
        // It may have ended while the answer was read.
        QTRY_COMPARE_WITH_TIMEOUT(zarvo.state(), QProcess::NotRunning, 5000);
        QCOMPARE(zarvo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(zarvo.exitCode(), 0);
        out += zarvo.readAllStandardOutput();
        QVERIFY(out.contains("Telnet command: //quit"));
    }

    // A line longer than the whole bound, with nothing waiting, is counted and the next goes out.
    void oversizedLineAloneIsCountedAndOutputGoesOn()
    {
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        {
            ConsoleWriter writer(fds[1], 64);
            writer.WriteLine(QByteArray(100, 'x') + '\n');
            writer.WriteLine("after\n");
            char buffer[256];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            QCOMPARE(QByteArray(buffer, qsizetype(std::max<ssize_t>(n, 0))),
                     QByteArray("[1 line dropped]\nafter\n"));
        }
        close(fds[0]);
        close(fds[1]);
    }

private:
    // A headless bot whose console stays up and takes commands (password "sesame").
    bool StartSteerable(QProcess& zarvo, const QTemporaryDir& dir, const QString& address,
                        quint16 port)
    {
        if (!clientrig::WriteConfig(dir, clientrig::DemoConfig(address, "RATS") +
                                             "[Telnet]\r\nEnabled=1\r\nPassword=sesame\r\n"
                                             "Always=1\r\nCommands=1\r\nPort=" +
                                             QByteArray::number(port) + "\r\n"))
            return false;
        zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
        zarvo.start(QStringLiteral(ZARVO_PROGRAM), {"--headless", "--config-dir", dir.path()});
        return zarvo.waitForStarted();
    }

    QTemporaryDir keyHome;
};

ZARVO_TEST(HeadlessTest)
#include "tst_Headless.moc"
