// A chat-log file survives the program being killed: the real program, headless, logs the demo
// channel and is ended by SIGKILL; every line it had written more than a second before is on
// disk.
#include "ClientRig.h"
#include "DemoServer.h"
#include "TestRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testserver;

class LogFileKillTest : public QObject {
    Q_OBJECT
private slots:
    void linesOlderThanASecondSurviveSigkill()
    {
        const QString address = QStringLiteral("127.0.2.1");
        DemoOptions demo;
        demo.quick = true;
        DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(address)), qPrintable(server.ErrorString()));
        QTemporaryDir dir;
        QTemporaryDir keyHome;
        QByteArray config = clientrig::DemoConfig(address, "RATS");
        const QString logs = dir.filePath("logs");
        config.replace("[Main]\r\n",
                       "[Main]\r\nTimestamps=1\r\nLog Folder=" + logs.toUtf8() + "\r\n");
        QVERIFY(clientrig::WriteConfig(dir, config));

        QProcess zarvo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), keyHome.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        zarvo.setProcessEnvironment(env);
        zarvo.start(QStringLiteral(ZARVO_PROGRAM),
                    {"--headless", "--config-dir", dir.path(), "--color=never"});
        QVERIFY(zarvo.waitForStarted());

        // Each line of standard output with the time it arrived, which is after it was written.
        QElapsedTimer clock;
        clock.start();
        QByteArray partial;
        QList<QPair<qint64, QByteArray>> lines;
        const auto read = [&] {
            partial += zarvo.readAllStandardOutput();
            for (qsizetype end; (end = partial.indexOf('\n')) >= 0; partial.remove(0, end + 1))
                lines.append({clock.elapsed(), partial.left(end + 1)});
        };
        // The demo's users talk every few tens of milliseconds: run until lines older than a
        // second and younger ones are both there.
        QTRY_VERIFY_WITH_TIMEOUT((read(), lines.size() > 20 && !lines.isEmpty() &&
                                              clock.elapsed() - lines.first().first > 2500 &&
                                              clock.elapsed() - lines.last().first < 200),
                                 20000);
        read();
        const qint64 killedAt = clock.elapsed();
        zarvo.kill(); // SIGKILL: nothing of the program runs any more
        QVERIFY(zarvo.waitForFinished(5000));
        QCOMPARE(zarvo.exitStatus(), QProcess::CrashExit);

        QByteArray old;
        qsizetype oldCount = 0;
        for (const auto& [at, line] : std::as_const(lines)) {
            if (killedAt - at > 1000) {
                old += line;
                ++oldCount;
            }
        }
        QVERIFY(oldCount > 10);
        QVERIFY(old.contains("Logged on as Zed"));
        // Standard output and the file show the same stamped lines; a day's end may split them
        // over two files.
        QByteArray onDisk;
        const QDir account(logs + "/Zed");
        for (const QString& name : account.entryList({"*.log"}, QDir::Files, QDir::Name)) {
            QFile file(account.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            onDisk += file.readAll();
        }
        QVERIFY2(onDisk.startsWith(old),
                 qPrintable(QStringLiteral("%1 of %2 bytes older than a second on disk")
                                .arg(onDisk.size())
                                .arg(old.size())));
    }
};

ZARVO_TEST(LogFileKillTest)
#include "tst_LogFileKill.moc"
