// The real main window against the demo server: the arranged-team exchange from the demo
// channel's users to an accepted invitation, and a Starcraft game created and entered.
#include "ClientRig.h"
#include "DemoServer.h"
#include "TestRegistry.h"

#include "app/frmMain.h"
#include "bnet/frmCreateGame.h"
#include "bnet/frmSC.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"
#include "chat/Roster.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

constexpr const char* DemoAddress = "127.0.0.61";

QStringList Lines(const frmMain& main)
{
    QStringList out;
    for (int i = 0; i < main.RTB->LineCount(); ++i)
        out << main.RTB->LineText(i);
    return out;
}

} // namespace

class DemoGamesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void arrangedTeamAndGameAgainstTheDemoServer()
    {
        // The simulated users are there but still, so the channel cannot change between the
        // list of users to invite and the roster it is compared with, however slow the run.
        testserver::DemoOptions demo;
        demo.seed = 7;
        demo.simulatedUsersAct = false;
        testserver::DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(DemoAddress)), qPrintable(server.ErrorString()));

        clientrig::DemoClient client(DemoAddress, "3RAW");
        QVERIFY(client.written);
        frmMain& main = client.main;
        main.mnuConnect_Click();
        // The logon joins twice, the server's first channel and then the home channel, both
        // this one here: the second join's line must be in before the lines are counted.
        QTRY_COMPARE_WITH_TIMEOUT(Lines(main).count("Joined channel Zarvo Demo"), 2, 10000);
        QTRY_VERIFY(main.roster->Count() > 1);
        qsizetype seen = Lines(main).size();

        main.mnuCreateGame_Click();
        main.CreateGameDialogIfAny()->cmdWar3Ladder->click();
        frmWar3* invite = main.War3DialogIfAny();
        QVERIFY(invite);
        QTRY_VERIFY(invite->InviteUsers->topLevelItemCount() > 0);
        // The list is the channel as the client sees it when the list arrives, less itself.
        QSet<QString> others;
        for (int row = 0; row < main.roster->Count(); ++row)
            if (main.roster->NameAt(row) != "Zed")
                others.insert(QString::fromLatin1(main.roster->NameAt(row)));
        QSet<QString> offered;
        for (int i = 0; i < invite->InviteUsers->topLevelItemCount(); ++i)
            offered.insert(invite->InviteUsers->topLevelItem(i)->text(0));
        QCOMPARE(offered, others);
        QCOMPARE(Lines(main).mid(seen), QStringList({"Requesting users to invite"}));
        seen = Lines(main).size();

        QStringList team;
        for (int i = 0; i < qMin(2, invite->InviteUsers->topLevelItemCount()); ++i) {
            invite->InviteUsers->topLevelItem(i)->setCheckState(0, Qt::Checked);
            team << invite->InviteUsers->topLevelItem(i)->text(0);
        }
        invite->cmdInvite->click();
        QTRY_VERIFY(main.InvitedDialogIfAny());
        frmW3Invited* invited = main.InvitedDialogIfAny();
        QTRY_COMPARE(invited->List1->count(), team.size());
        for (int i = 0; i < team.size(); ++i)
            QCOMPARE(invited->List1->item(i)->text(), team[i]);
        QVERIFY(!invite->isVisible());
        QCOMPARE(main.txtChannelName->text(), QString("Arranged Game"));
        QCOMPARE(main.roster->Count(), 0);
        QCOMPARE(
            Lines(main).mid(seen),
            QStringList({"Inviting users", "You are being invited to an arranged team game on " +
                                               QString(DemoAddress) + ":6112"}));
        seen = Lines(main).size();

        invited->cmdAccept->click();
        QCOMPARE(Lines(main).mid(seen), QStringList({"You have accepted to invitation."}));
        seen = Lines(main).size();

        // Back in a channel, a Starcraft game is created and entered.
        main.txtSend->setEditText("/join Zarvo Demo");
        QVERIFY(main.txtSend_KeyPress(13));
        QTRY_COMPARE(Lines(main).count("Joined channel Zarvo Demo"), 2);
        QTRY_VERIFY(main.roster->Count() > 1);
        seen = Lines(main).size();
        frmSC& game = main.StarcraftDialog();
        game.cmdCreate->click();
        QTRY_VERIFY(Lines(main).size() >= seen + 3);
        QCOMPARE(Lines(main).mid(seen),
                 QStringList({"Creating  game named Zed's game on Challenger, at a  game speed.",
                              "Now sitting in game lobby.", "Leaving chat while in game lobby."}));
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(DemoGamesTest)
#include "tst_DemoGames.moc"
