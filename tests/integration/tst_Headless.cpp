// The real program run headless, with no display, against the demo server: the chat log on
// standard output, a clean end on SIGTERM, and the start-ups that cannot go on.
#include "../telnet/ConsoleClient.h"
#include "ClientRig.h"
#include "DemoServer.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

    void startUpThatCannotGoOn_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<bool>("configUnderAFile");
        QTest::addColumn<QByteArray>("why");
        QTest::newRow("no account name")
            << QByteArray("[Main]\r\nServer=127.0.4.10\r\n") << false
            << QByteArray("zarvo: no account name: set Username in section [Main] of ");
        QTest::newRow("config cannot be written")
            << QByteArray() << true << QByteArray("zarvo: cannot go on without a writable ");
    }
    void startUpThatCannotGoOn()
    {
        QFETCH(QByteArray, config);
        QFETCH(bool, configUnderAFile);
        QFETCH(QByteArray, why);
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
        QVERIFY(zarvo.exitCode() != 0);
        const QByteArray err = zarvo.readAllStandardError();
        QVERIFY2(err.contains(why), err.constData());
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
        QVERIFY(clientrig::WriteConfig(dir, clientrig::DemoConfig(address, "RATS") +
                                                "[Telnet]\r\nEnabled=1\r\nPassword=sesame\r\n"
                                                "Always=1\r\nCommands=1\r\nPort=" +
                                                QByteArray::number(port) + "\r\n"));
        QProcess zarvo;
        zarvo.setProcessEnvironment(HeadlessEnvironment(keyHome.path()));
        zarvo.start(QStringLiteral(ZARVO_PROGRAM), {"--headless", "--config-dir", dir.path()});
        QVERIFY(zarvo.waitForStarted());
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

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(HeadlessTest)
#include "tst_Headless.moc"
