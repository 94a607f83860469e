// The real main window against the demo server: a logon of each family ends in a live channel.
#include "ClientRig.h"
#include "DemoServer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "chat/Roster.h"
#include "platform/Dialogs.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class DemoLogonTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void logonEndsInTheDemoChannel_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("passedLine");
        QTest::newRow("starcraft") << QByteArray("RATS") << "Logged on successfully!";
        QTest::newRow("lord of destruction") << QByteArray("PX2D") << "Logged on successfully!";
        QTest::newRow("warcraft iii") << QByteArray("3RAW") << "Logon Passed!";
    }
    void logonEndsInTheDemoChannel()
    {
        QFETCH(QByteArray, product);
        QFETCH(QString, passedLine);
        static int host = 0;
        const QString address = QStringLiteral("127.0.3.%1").arg(++host);
        testserver::DemoOptions demo;
        demo.quick = true;
        testserver::DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(address)), qPrintable(server.ErrorString()));

        clientrig::DemoClient client(address, product, "CDKey=1234\r\nLoD Key=5678\r\n");
        QVERIFY(client.written);
        frmMain& main = client.main;

        main.mnuConnect_Click();
        const auto lines = [&main] {
            QStringList out;
            for (int i = 0; i < main.RTB->LineCount(); ++i)
                out << main.RTB->LineText(i);
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lines().contains("Joined channel Zarvo Demo"), 10000);
        const QStringList seen = lines();
        const QStringList expectedOrder = {"Connected to ZEPH.",
                                           "Connected to Battle.net!",
                                           "Version and CD-Key check passed!",
                                           passedLine,
                                           "Logged on as Zed",
                                           "Joining home channel: Zarvo Demo",
                                           "Joined channel Zarvo Demo"};
        qsizetype at = 0;
        for (const QString& line : expectedOrder) {
            at = seen.indexOf(line, at);
            QVERIFY2(at >= 0, qPrintable(line));
        }
        QTRY_VERIFY(main.roster->Count() > 1);
        QVERIFY(main.txtChannelName->text().startsWith("Zarvo Demo ["));
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(DemoLogonTest)
#include "tst_DemoLogon.moc"
