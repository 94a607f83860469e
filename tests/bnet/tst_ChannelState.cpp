// The channel box and the user list show a channel only while the server sends its events: a
// disconnect, a lost connection and every way of leaving chat empty both, and a refused game
// creation goes back to the channel the server parted at the request.
#include "../app/AppFixture.h"
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "bnet/Dispatcher.h"
#include "bnet/frmW3Invited.h"
#include "chat/Roster.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const char* const PeerAddress = "127.0.0.51";

// A main window logged on to a scripted peer, in the channel given.
struct InChannel {
    apptest::AppFixture app{"[Main]\r\nUsername=Zed\r\n"};
    testserver::ScriptedPeer peer;

    bool Join(const QByteArray& channel)
    {
        if (!peer.Listen(QHostAddress(QString::fromLatin1(PeerAddress)), 6112))
            return false;
        app.main->sckBnet.Connect(QString::fromLatin1(PeerAddress), 6112);
        if (!clientrig::TakeAnnounce(peer))
            return false;
        modBnet::HandleBnetMessage(*app.main, testserver::ChatEventFrame(0x07, 0, "Zed", channel));
        return true;
    }
};

} // namespace

class ChannelStateTest : public QObject {
    Q_OBJECT

private slots:
    void leavingEmptiesBoxAndList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Disconnect") << "disconnect";
        QTest::newRow("the server closes") << "closed";
        QTest::newRow("game created, chat left") << "game";
        QTest::newRow("invitation accepted") << "accept";
    }

    void leavingEmptiesBoxAndList()
    {
        QFETCH(QString, how);
        InChannel c;
        QVERIFY(c.Join("Zarvo Demo"));
        frmMain& main = *c.app.main;
        for (const char* name : {"Zed", "Amy", "Bob"})
            modBnet::HandleBnetMessage(main, testserver::ChatEventFrame(0x01, 0, name, "PXES"));
        QCOMPARE(main.txtChannelName->text(), QString("Zarvo Demo [3]"));
        QCOMPARE(main.roster->Count(), 3);

        if (how == "disconnect") {
            main.mnuDisconnect_Click();
        } else if (how == "closed") {
            c.peer.CloseClient();
            QTRY_VERIFY(main.sckBnet.State() != platform::Socket::sckConnected);
        } else if (how == "game") {
            modBnet::HandleBnetMessage(main, testserver::GameCreatedReply(0));
        } else {
            modBnet::HandleBnetMessage(main, testserver::ArrangedInvitationFrame(
                                                 QByteArray::fromHex("7f000001"), 6112, {"Amy"}));
            main.InvitedDialog().findChild<QPushButton*>("cmdAccept")->click();
        }
        QTRY_COMPARE(main.roster->Count(), 0);
        QCOMPARE(main.txtChannelName->text(), QString());
    }

    void refusedGameGoesBackToTheChannel()
    {
        InChannel c;
        QVERIFY(c.Join("Op Zed"));
        modBnet::HandleBnetMessage(*c.app.main, testserver::GameCreatedReply(1));
        QCOMPARE(c.peer.TakeBnetFrame(), testserver::BnetFrame(0x0E, "/join Op Zed\0"_qba));
    }
};

ZARVO_TEST(ChannelStateTest)
#include "tst_ChannelState.moc"
