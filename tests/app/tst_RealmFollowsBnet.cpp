// The realm session follows the Battle.net connection it goes through: it ends with it, a
// realm logon without it says why, and the realm menu follows the product chosen in Setup.
#include "AppFixture.h"
#include "TestRegistry.h"
#include "app/frmSetup.h"
#include "realm/frmRealm.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

using namespace apptest;

// Drives the main window through an AppFixture and checks how the realm socket, the realm chooser
// and the realm menu answer to the Battle.net side. Each test builds its own fixture, so no
// connection, log or setting carries over to the next. The first test puts local servers at the
// far end of both sockets; the other two need no peer.
class RealmFollowsBnetTest : public QObject {
    Q_OBJECT

private slots:
    void realmEndsWithBattleNet_data()
    {
        QTest::addColumn<bool>("byServer");
        QTest::newRow("Disconnect") << false;
        QTest::newRow("the server closes") << true;
    }

    void realmEndsWithBattleNet()
    {
        QFETCH(bool, byServer);
        AppFixture app;
        QTcpServer bnet;
        QTcpServer realm;
        QVERIFY(ConnectLocally(app.main->sckBnet, bnet));
        QVERIFY(ConnectLocally(app.main->sckRealm, realm));
        QTRY_VERIFY(bnet.hasPendingConnections());
        QTcpSocket* server = bnet.nextPendingConnection();

        // Both branches end the Battle.net side; the test itself does not touch the realm socket.
        if (byServer)
            server->close();
        else
            app.main->mnuDisconnect_Click();
        // Polled, because a close by the server reaches the client through the event loop.
        QTRY_COMPARE(app.main->sckRealm.State(), int(platform::Socket::sckClosed));
        QVERIFY(app.LogBytes().endsWith("Disconnected from Diablo Realm\r\n"));
        QCOMPARE(app.LogBytes().count("Disconnected from Diablo Realm"), 1);
    }

    void realmLogonWithoutBattleNetSaysWhy()
    {
        AppFixture app;
        app.main->ShowRealmChooser({"East"});
        frmRealm* chooser = app.main->RealmChooser();
        QVERIFY(chooser);
        auto* realms = chooser->findChild<QTreeWidget*>();
        realms->setCurrentItem(realms->topLevelItem(0));
        chooser->findChild<QPushButton*>("cmdConnect")->click();
        QCOMPARE(app.LogLines().value(app.LogLines().size() - 1),
                 (Line{{"Cannot log on to the realm: not connected to Battle.net.", colour::Red}}));
    }

    void realmMenuFollowsTheProductAtOnce()
    {
        AppFixture app("[Main]\r\nClient=RATS\r\n");
        app.main->SetLoggedOn(true);
        auto* connectRealm = app.main->findChild<QAction*>("mnuConnectRealm");
        QVERIFY(!connectRealm->isEnabled());
        frmSetup& setup = app.main->Setup();
        // Setup() alone makes no buttons. They come with the pages, so this call must precede the
        // use of optD2DV.
        setup.EnsureBuilt();
        setup.optD2DV->setChecked(true);
        setup.cmdSave_Click();
        QVERIFY(connectRealm->isEnabled());
    }
};

ZARVO_TEST(RealmFollowsBnetTest)
#include "tst_RealmFollowsBnet.moc"
