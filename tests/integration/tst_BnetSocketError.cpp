// A Battle.net server that cannot be reached, through the real logon road: the socket's own
// word for the failure lands in the chat log in red.
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace testserver;

namespace {

const QString ZephAddress = QStringLiteral("127.0.0.92");

// What a plain socket says when it tries the same server, so the test does not depend on
// the wording of one Qt version.
QString DescriptionFor(const QString& host)
{
    QTcpSocket probe;
    probe.connectToHost(host, 6112);
    if (!QTest::qWaitFor([&probe] { return probe.error() != QAbstractSocket::UnknownSocketError; },
                         20000))
        return QStringLiteral("<no error>");
    return probe.errorString();
}

} // namespace

class BnetSocketErrorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
    }

    void unreachableServerIsReported_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("nothing listening") << "127.0.0.93";
        QTest::newRow("unknown host") << "no-such-host.invalid";
    }
    void unreachableServerIsReported()
    {
        QFETCH(QString, server);
        const QString description = DescriptionFor(server);
        QVERIFY(!description.isEmpty());
        // The line names the server it concerns.
        const QString expected = description + " (" + server + ":6112)";

        QTemporaryDir dir;
        QFile ini(dir.filePath("Config.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Main]\r\nUsername=Zed\r\nPassword=secret\r\nServer=" + server.toLatin1() +
                  "\r\nClient=RATS\r\n[CDKeys]\r\nCDKey=KEY-ONE\r\n[ZEPH]\r\nHost=" +
                  ZephAddress.toLatin1() + "\r\nBotID=sabot\r\nPassword=Sample\r\n");
        ini.close();
        ScriptedPeer zeph;
        QVERIFY2(zeph.Listen(QHostAddress(ZephAddress), 9367), qPrintable(zeph.ErrorString()));
        platform::RecordingDialogs dialogs;
        frmMainOptions options;
        options.configDir = dir.path();
        options.dialogs = &dialogs;
        options.keyDir = dir.filePath("keys");
        options.quit = [] {};
        frmMain main(options);
        main.sckTelnet.Tag = QStringLiteral("O");

        main.mnuConnect_Click();
        QVERIFY(zeph.WaitForClient());
        QVERIFY(!zeph.TakeZephFrame().isEmpty()); // authorization
        zeph.Send(ZephChallenge(0x0123ABCD));
        QVERIFY(!zeph.TakeZephFrame().isEmpty()); // proof
        zeph.Send(ZephAuthResult());
        QVERIFY(!zeph.TakeZephFrame().isEmpty()); // version byte request
        zeph.Send(ZephVersionByte(1, 0xCD));      // opens the Battle.net connection

        const auto lastLine = [&main] {
            const int last = main.RTB->LineCount() - 1;
            return last < 0 ? QString() : main.RTB->LineText(last);
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastLine() != QStringLiteral("Connected to ZEPH."), 20000);
        QCOMPARE(lastLine(), expected);
        const ChatView& log = *main.RTB;
        QCOMPARE(colour::FromQColor(QColor(log.LineRuns(log.LineCount() - 1).value(0).colour)),
                 colour::Red);
        QCOMPARE(main.sckBnet.State(), int(platform::Socket::sckClosed));
        QCOMPARE(main.sckTelnet.Tag, QStringLiteral("C"));
        // The logon service connection is left as it was.
        QCOMPARE(main.sckZEPH.State(), int(platform::Socket::sckConnected));
    }

private:
    QTemporaryDir home_;
};

ZARVO_TEST(BnetSocketErrorTest)
#include "tst_BnetSocketError.moc"
