// The game and arranged-team dialogs of a real main window against a scripted Battle.net peer
// on loopback: every message the peer receives, byte for byte, and every chat-log line.
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/Dispatcher.h"
#include "bnet/frmCreateGame.h"
#include "bnet/frmSC.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"
#include "chat/Roster.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace testserver;

namespace {

constexpr const char* PeerAddress = "127.0.0.60";

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the frames below
// only mark off fields: "ff220a00 c5000000 00 00" gives ten bytes.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One chat-log line: its text and the colour of each of its pieces.
struct LogLine {
    // Equality covers the text and the colours in order, so a line with the right words in the
    // wrong colour fails a comparison.
    QString text;
    QList<quint32> colours;
    bool operator==(const LogLine&) const = default;
};

// QCOMPARE finds this by argument-dependent lookup and prints its result when lines differ. It has
// to sit in the same namespace as LogLine for that.
char* toString(const LogLine& line)
{
    QStringList colours;
    // Six digits padded with zeros keep colours comparable by eye: 0xff prints as 0000ff.
    for (quint32 c : line.colours)
        colours << QStringLiteral("%1").arg(c, 6, 16, QLatin1Char('0'));
    // QTest::toString returns an array allocated with new[], which is what QTest expects to delete
    // after printing.
    return QTest::toString(QStringLiteral("\"%1\" [%2]").arg(line.text, colours.join(' ')));
}

// A main window whose Battle.net socket is connected to a scripted peer, past its announce.
class Rig {
public:
    Rig()
    {
        // The configuration has to be on disk before the window is made from the same directory.
        // Username=Zed is where the default game name, the password and the owner name in the
        // tests come from.
        clientrig::WriteConfig(dir, "[Main]\r\nUsername=Zed\r\nClient=3RAW\r\n");
        main = std::make_unique<frmMain>(clientrig::Options(dir, dialogs));
        // The result is kept for the test to check, because a QVERIFY in here would leave only the
        // constructor and the test would run on.
        listening = peer.Listen(QHostAddress(PeerAddress), 6112);
        // Taken last, so whatever the window logs while it is built is not counted as new.
        logStart = LogSize();
    }

    // Call it once per rig, before any frame is expected. On success both the announce and the
    // connect line are used up, so the next TakeBnetFrame and NewLines see only what the test
    // itself causes.
    bool Connect()
    {
        main->sckBnet.Connect(PeerAddress, 6112);
        // The connect event announces the client; those bytes and the line are checked by the
        // logon tests.
        return clientrig::TakeAnnounce(peer) &&
               NewLines() == QList<LogLine>({{"Connected to Battle.net!", {colour::Red}}});
    }

    int LogSize() const { return main->RTB->LineCount(); }

    // Waits until count lines have come since the last NewLines.
    bool WaitForLines(int count)
    {
        // The count starts at logStart, which is not moved, so a NewLines afterwards still returns
        // these lines. More lines than asked for also end the wait; the comparison that follows
        // has to catch extras.
        return QTest::qWaitFor([&] { return LogSize() >= logStart + count; });
    }

    // The lines written since the rig was made (or since the last call).
    QList<LogLine> NewLines()
    {
        // Reading consumes: the start mark moves to the end of the log, so two calls in a row give
        // the lines and then an empty list. Nothing is waited for here.
        QList<LogLine> lines;
        for (int index = logStart; index < main->RTB->LineCount(); ++index) {
            LogLine line{main->RTB->LineText(index), {}};
            // One colour is added for each run, so a line drawn in a single piece gives a list of
            // one, which is what most expectations below hold.
            for (const ChatView::Run& run : main->RTB->LineRuns(index))
                line.colours << colour::FromQColor(QColor(run.colour));
            lines << line;
        }
        logStart = main->RTB->LineCount();
        return lines;
    }

    // Goes through the menu action, as the operator would, and returns null if the action or the
    // dialog is missing. With a chooser already open it gives that same one back.
    frmCreateGame* OpenChooser()
    {
        QAction* item = main->findChild<QAction*>("mnuCreateGame");
        if (!item)
            return nullptr;
        item->trigger();
        return main->CreateGameDialogIfAny();
    }

    // The invite dialog through the chooser, with its file request taken off the wire.
    frmWar3* OpenInviteDialog()
    {
        frmCreateGame* chooser = OpenChooser();
        if (!chooser)
            return nullptr;
        // This click makes the invite dialog and sends the file request. The request is compared
        // here and null is returned if it differs, so a caller's QVERIFY on the pointer covers the
        // request too.
        chooser->cmdWar3Ladder->click();
        if (peer.TakeBnetFrame() !=
            BnetFrame(0x33, Hex("1c000000 00000000") + Nt("matchmaking-war3-enUS.dat")))
            return nullptr;
        return main->War3DialogIfAny();
    }

    // Members are destroyed in reverse order, so main goes before the peer, the dialog recorder
    // and the directory it was set up with. Keep main declared after them.
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    ScriptedPeer peer;
    bool listening = false;
    std::unique_ptr<frmMain> main;
    int logStart = 0;
};

// Reads the first column of the top-level items. Latin-1 bytes let the result be compared directly
// with the names put into the frames.
QList<QByteArray> Texts(const QTreeWidget* list)
{
    QList<QByteArray> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0).toLatin1();
    return texts;
}

QList<QByteArray> Texts(const QListWidget* list)
{
    QList<QByteArray> texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text().toLatin1();
    return texts;
}

// A whole frame without a body: ff, the message number 10, then the length as a little-endian
// 16-bit value that counts the four header bytes themselves.
const QByteArray LeaveChat = Hex("ff100400");
const LogLine LobbyLine{"Now sitting in game lobby.", {colour::LightBlue}};
const LogLine LeavingLine{"Leaving chat while in game lobby.", {colour::PureRed}};

} // namespace

class GamesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so every window made here finds its data home in a
    // temporary directory and the user's own is left alone.
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void chooserOpensTheStarcraftDialogAndStays()
    {
        Rig rig;
        frmCreateGame* chooser = rig.OpenChooser();
        QVERIFY(chooser && chooser->isVisible());
        QCOMPARE(chooser->windowTitle(), QString("Create a Game"));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(chooser->minimumSize(), chooser->maximumSize());
        const QList<std::pair<QPushButton*, const char*>> captions = {
            {chooser->cmdDiablo2, "&Diablo 2 LoD"},
            {chooser->cmdWar3Ladder, "&Warcraft III Ladder"},
            {chooser->cmdStarcraft, "&Starcraft"},
            {chooser->cmdWar3Custom, "W&arcraft III Custom"},
            {chooser->cmdBroodwar, "&Broodwar"},
            {chooser->cmdOk, "&Cancel"}};
        for (const auto& [button, caption] : captions)
            QCOMPARE(button->text(), QString(caption));
        // Opening it again shows the same chooser.
        QCOMPARE(rig.OpenChooser(), chooser);

        chooser->cmdStarcraft->click();
        frmSC* game = rig.main->StarcraftDialogIfAny();
        QVERIFY(game && game->isVisible());
        QCOMPARE(game->windowTitle(), QString("Starcraft Gaming"));
        QCOMPARE(game->minimumSize(), game->maximumSize());
        QCOMPARE(game->txtGameName->text(), QString("Zed's game"));
        QCOMPARE(game->txtGamePass->text(), QString("Zed"));
        QCOMPARE(game->txtGameMap->text(), QString("Challenger"));
        // Index -1 means nothing is chosen yet. The "untouched" row of the next test relies on
        // this starting state.
        QCOMPARE(game->txtGameType->currentIndex(), -1);
        QCOMPARE(game->txtGameType->count(), 6);
        QCOMPARE(game->txtGameTeams->currentIndex(), -1);
        QCOMPARE(game->txtGameTeams->itemText(6), QString("1 vs 7"));
        QCOMPARE(game->lblGameSpeed->text(), QString());
        QCOMPARE(game->sldGameSpeed->value(), 0);
        QCOMPARE(rig.main->CreateGameDialogIfAny(), chooser);

        // What the operator typed survives a second Starcraft click.
        game->txtGameName->setText("Typed");
        chooser->cmdStarcraft->click();
        QCOMPARE(rig.main->StarcraftDialogIfAny(), game);
        QCOMPARE(game->txtGameName->text(), QString("Typed"));

        // Cancel destroys the chooser; the game dialog stays until its own close box.
        const QPointer<frmCreateGame> closed(chooser);
        // The QPointer turns null when the chooser is really destroyed. The window must stop
        // reporting it at once, while the destruction may come later from the event loop, hence
        // the retrying check.
        chooser->cmdOk->click();
        QVERIFY(!rig.main->CreateGameDialogIfAny());
        QTRY_VERIFY(closed.isNull());
        QCOMPARE(rig.main->StarcraftDialogIfAny(), game);
        const QPointer<frmSC> closedGame(game);
        game->close();
        QVERIFY(!rig.main->StarcraftDialogIfAny());
        QTRY_VERIFY(closedGame.isNull());
        // Covers the whole test: opening, clicking and closing these dialogs leaves the chat log
        // untouched.
        QVERIFY(rig.NewLines().isEmpty());
    }

    void createGameSendsItsDescription_data()
    {
        // type is an index in the drop-down list and speed a slider value; -1 leaves the control
        // as it was opened.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("speed");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("line");
        // Counting the empty field before the first comma, the fourth field of the description is
        // the speed and the sixth the type code. Index 3 gives code 9 and "Ladder"; speed 4 goes
        // in as 4 and reads "Fast".
        QTest::newRow("ladder, fast") << 3 << 4 << QByteArray(",34,12,4,4,9,2,ebe6d08d,,,")
                                      << "Creating Ladder game named Zed's game on Challenger, "
                                         "at a Fast game speed.";
        // Index 5 gives the code F, a letter, so the type field is not a decimal number.
        QTest::newRow("top vs bottom, fastest")
            << 5 << 6 << QByteArray(",34,12,6,4,F,2,ebe6d08d,,,")
            << "Creating Top vs. Bottom game named Zed's game on Challenger, at a Fastest game "
               "speed.";
        // Nothing chosen: type code 2, speed 0 and the gaps in the line.
        QTest::newRow("untouched") << -1 << -1 << QByteArray(",34,12,0,4,2,2,ebe6d08d,,,")
                                   << "Creating  game named Zed's game on Challenger, at a  game "
                                      "speed.";
    }
    void createGameSendsItsDescription()
    {
        QFETCH(int, type);
        QFETCH(int, speed);
        QFETCH(QByteArray, description);
        QFETCH(QString, line);
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        frmSC& game = rig.main->StarcraftDialog();
        if (type >= 0)
            game.txtGameType->setCurrentIndex(type);
        if (speed >= 0)
            game.sldGameSpeed->setValue(speed);
        game.cmdCreate->click();
        // Name and password each end in a zero byte, but description, owner and map form one
        // string: the owner and the map each end in a carriage return and a single zero byte
        // closes it all.
        QCOMPARE(rig.peer.TakeBnetFrame(),
                 BnetFrame(0x1C, Hex("00000000 00000000 0900 0100 1f000000 00000000") +
                                     Nt("Zed's game") + Nt("Zed") + description + "Zed\r" +
                                     Nt("Challenger\r")));
        QCOMPARE(rig.NewLines(), QList<LogLine>({{line, {colour::Blue}}}));
    }

    void createGameUsesTheHoldersAccountNow()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        frmSC& game = rig.main->StarcraftDialog();
        game.txtGameName->setText("");
        game.txtGamePass->setText("");
        game.txtGameMap->setText("");
        // The account name changes after the dialog was made, and the frame must carry "Other":
        // the owner is looked up when Create is clicked, not when the dialog opens.
        rig.main->Setup().txtUsername.setText("Other");
        game.cmdCreate->click();
        // The last two zero bytes of the hex are the empty name and the empty password. The empty
        // map still leaves its carriage return and the closing zero.
        QCOMPARE(rig.peer.TakeBnetFrame(),
                 BnetFrame(0x1C, Hex("00000000 00000000 0900 0100 1f000000 00000000 0000") +
                                     ",34,12,0,4,2,2,ebe6d08d,,,Other\r" + Nt("\r")));
        QCOMPARE(rig.NewLines().size(), 1);
    }

    void createGameWhileClosedWritesNothing()
    {
        Rig rig;
        // Connect was not called, so the click finds the socket closed.
        rig.main->StarcraftDialog().cmdCreate->click();
        QVERIFY(rig.NewLines().isEmpty());
    }

    // A file information reply handled after the connection went (later in the same read) has
    // no request behind the line that would announce one.
    void fileInfoWhileClosedWritesNothing()
    {
        Rig rig;
        // Handing the message straight to the dispatcher reaches the handler without a connection,
        // which a frame sent by the peer could not do.
        modBnet::HandleBnetMessage(*rig.main, FileInfoReply("matchmaking-war3-enUS.dat"));
        QVERIFY(rig.NewLines().isEmpty());
    }

    void joinGame()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        frmSC& game = rig.main->StarcraftDialog();
        game.cmdJoinGame->click();
        // Empty boxes are sent as they are: 4 header bytes, 4 fixed bytes and 2 terminators make
        // 10, the 0a in the length.
        QCOMPARE(rig.peer.TakeBnetFrame(), Hex("ff220a00 c5000000 00 00"));
        game.txtJoinName->setText("Big Game");
        game.txtJoinPass->setText("pw");
        game.cmdJoinGame->click();
        QCOMPARE(rig.peer.TakeBnetFrame(),
                 BnetFrame(0x22, Hex("c5000000") + Nt("Big Game") + Nt("pw")));
        game.cmdLeave->click();
        // Leave sends nothing. Silence can only be shown by waiting, here for 100 ms.
        QVERIFY(rig.peer.ExpectSilence(100));
        QVERIFY(rig.NewLines().isEmpty());
    }

    // Both drop-down lists open white on black, like the text boxes, with every entry legible.
    void dropDownListsOpenWhiteOnBlack()
    {
        Rig rig;
        frmSC& game = rig.main->StarcraftDialog();
        // The dialog is shown first because the popups open from its combo boxes.
        rig.main->ShowDialog(game);
        for (QComboBox* list : {game.txtGameType, game.txtGameTeams}) {
            list->showPopup();
            // The list view sits inside a separate top-level window; grabbing that window takes in
            // its frame and background as well as the entries.
            QWidget* popup = list->view()->window();
            QTRY_VERIFY(popup->isVisible());
            const QImage image = popup->grab().toImage();
            qsizetype dark = 0;
            qsizetype light = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    // Lightness runs from 0 to 255. Values from 64 to 192, such as smoothed letter
                    // edges, count as neither dark nor light.
                    const int lightness = QColor(image.pixel(x, y)).lightness();
                    dark += lightness < 64;
                    light += lightness > 192;
                }
            // More than half the pixels must be dark: a popup of 100 by 60 needs over 3000. The
            // cast makes the product qsizetype before it is multiplied.
            QVERIFY2(dark > qsizetype(image.width()) * image.height() / 2,
                     qPrintable(list->objectName()));
            QVERIFY2(light > 0, qPrintable(list->objectName()));
            list->hidePopup();
        }
    }

    void browsePutsTheMapNameInTheBox()
    {
        Rig rig;
        frmSC& game = rig.main->StarcraftDialog();
        // Both the folder and the extension have to go, while the brackets and the space in the
        // name stay.
        rig.dialogs.NextFile = "/home/zed/maps/(4)Lost Temple.SMP";
        game.cmdBrowse->click();
        QCOMPARE(rig.dialogs.opens.size(), 1);
        QCOMPARE(rig.dialogs.opens[0].title, QString("Choose Map"));
        QCOMPARE(rig.dialogs.opens[0].filter, QString("StarCraft Maps (*.SMP *.smp)"));
        QCOMPARE(game.txtGameMap->text(), QString("(4)Lost Temple"));
        // Cancelling the file dialog keeps the box as it was.
        rig.dialogs.NextFile.clear();
        // An empty NextFile plays the part of a cancelled dialog.
        game.cmdBrowse->click();
        QCOMPARE(game.txtGameMap->text(), QString("(4)Lost Temple"));
    }

    void gameCreationReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QString>("refusal");
        // A true in the second column means the client goes on to leave chat; the refusal text is
        // then not used.
        QTest::newRow("created") << GameCreatedReply(0) << true << QString();
        // Three bytes cannot hold the four-byte status. Such a reply counts as created, even
        // though its first byte is 1.
        QTest::newRow("too short for a status")
            << BnetFrame(0x1C, Hex("010000")) << true << QString();
        QTest::newRow("refused") << GameCreatedReply(1) << false
                                 << "Error: The game could not be created (status 1).";
        // The top bit is set, so this row fails if the status is printed as signed: 0x80000002
        // must read 2147483650, not -2147483646.
        QTest::newRow("refused, high status")
            << GameCreatedReply(0x80000002) << false
            << "Error: The game could not be created (status 2147483650).";
    }
    void gameCreationReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, created);
        QFETCH(QString, refusal);
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        rig.peer.Send(reply);
        if (created) {
            // Receiving the frame doubles as the wait. The log is read right after it without
            // another one, so both lines must be written by then.
            QCOMPARE(rig.peer.TakeBnetFrame(), LeaveChat);
            QCOMPARE(rig.NewLines(), QList<LogLine>({LobbyLine, LeavingLine}));
        } else {
            // A refusal sends nothing to wait on, so the test waits for the log line instead, then
            // checks that no frame follows and that the connection is kept.
            QVERIFY(rig.WaitForLines(1));
            QCOMPARE(rig.NewLines(), QList<LogLine>({{refusal, {colour::Red}}}));
            QVERIFY(rig.peer.ExpectSilence(100));
            QCOMPARE(rig.main->sckBnet.State(), platform::Socket::sckConnected);
        }
    }

    void inviteExchange()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        // OpenInviteDialog asks for the chooser again and gets this same one, so the pointer shows
        // that choosing the ladder destroys it.
        const QPointer<frmCreateGame> chooser(rig.OpenChooser());
        frmWar3* invite = rig.OpenInviteDialog();
        QVERIFY(invite && invite->isVisible());
        QVERIFY(!rig.main->CreateGameDialogIfAny());
        QTRY_VERIFY(chooser.isNull());
        QCOMPARE(invite->windowTitle(), QString("Create a Warcraft III Arranged Ladder Game"));
        QCOMPARE(invite->minimumSize(), invite->maximumSize());
        QCOMPARE(invite->InviteUsers->headerItem()->text(0), QString("Username"));
        QCOMPARE(invite->cmdInvite->text(), QString("&Invite"));
        QCOMPARE(invite->cmdRefresh->text(), QString("&Refresh"));
        QCOMPARE(invite->cmdCancel->text(), QString("&Cancel"));

        // The user list is requested only once the file reply is in: the answer to it is the
        // four-byte frame 60, together with the yellow line.
        rig.peer.Send(FileInfoReply("matchmaking-war3-enUS.dat"));
        QCOMPARE(rig.peer.TakeBnetFrame(), Hex("ff600400"));
        QCOMPARE(rig.NewLines(),
                 QList<LogLine>({{"Requesting users to invite", {colour::Yellow}}}));

        rig.peer.Send(InvitableUsersReply({"Alpha", "Beta", "Gamma"}));
        QTRY_COMPARE(invite->InviteUsers->topLevelItemCount(), 3);
        QCOMPARE(Texts(invite->InviteUsers), QList<QByteArray>({"Alpha", "Beta", "Gamma"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(invite->InviteUsers->topLevelItem(i)->checkState(0), Qt::Unchecked);

        invite->InviteUsers->topLevelItem(1)->setCheckState(0, Qt::Checked);
        invite->cmdInvite->click();
        // The length 16 is hex for 22: 4 header bytes, 12 fixed bytes, the count byte 01, and
        // "Beta" with its terminator. Alpha and Gamma are not ticked and must not appear.
        QCOMPARE(rig.peer.TakeBnetFrame(),
                 Hex("ff611600 01000000 60e40302 01000000 01") + Nt("Beta"));
        QCOMPARE(rig.NewLines(), QList<LogLine>({{"Inviting users", {colour::Green}}}));
        QVERIFY(invite->isVisible());

        // Refresh does nothing; a new list replaces the old one.
        invite->cmdRefresh->click();
        rig.peer.Send(InvitableUsersReply({"Delta"}));
        QTRY_COMPARE(Texts(invite->InviteUsers), QList<QByteArray>({"Delta"}));

        // Without someone in the roster, the count of 0 below would prove nothing about the answer
        // clearing it.
        rig.main->roster->Add("Someone", 0);
        rig.peer.Send(ArrangedTeamAnswer());
        // The answer only hides the dialog; the window still holds it, unlike Cancel further down,
        // which destroys it.
        QTRY_VERIFY(!invite->isVisible());
        QCOMPARE(rig.main->War3DialogIfAny(), invite);
        QCOMPARE(rig.main->txtChannelName->text(), QString("Arranged Game"));
        QCOMPARE(rig.main->roster->Count(), 0);

        // Shown again, it keeps its list and asks nothing.
        rig.OpenChooser()->cmdWar3Ladder->click();
        QCOMPARE(rig.main->War3DialogIfAny(), invite);
        QVERIFY(invite->isVisible());
        QCOMPARE(Texts(invite->InviteUsers), QList<QByteArray>({"Delta"}));

        const QPointer<frmWar3> closed(invite);
        invite->cmdCancel->click();
        QVERIFY(!rig.main->War3DialogIfAny());
        QTRY_VERIFY(closed.isNull());
        QVERIFY(rig.peer.ExpectSilence(100));
        // Nothing has been logged since "Inviting users", so this also covers Refresh, the second
        // list, the team answer and showing the dialog again.
        QVERIFY(rig.NewLines().isEmpty());
    }

    void inviteNeedsOneTo255TickedAndTheConnection()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        frmWar3* invite = rig.OpenInviteDialog();
        QVERIFY(invite);
        QList<QByteArray> names;
        // 256 names are one more than the single count byte of the invitation can hold. They are
        // put straight into the dialog, without a list from the peer.
        for (int i = 0; i < 256; ++i)
            names << "u" + QByteArray::number(i);
        invite->FillUsers(names);

        // With nothing ticked the click is ignored without a message, unlike the case of too many
        // below.
        invite->cmdInvite->click();
        QVERIFY(rig.peer.ExpectSilence(100));
        QVERIFY(rig.NewLines().isEmpty());

        for (int i = 0; i < 256; ++i)
            invite->InviteUsers->topLevelItem(i)->setCheckState(0, Qt::Checked);
        invite->cmdInvite->click();
        QVERIFY(rig.peer.ExpectSilence(100));
        QCOMPARE(
            rig.NewLines(),
            QList<LogLine>({{"Error: At most 255 users can be invited at once.", {colour::Red}}}));

        // Unticking u0 leaves 255, the highest count allowed, sent as ff. The expected names
        // therefore start at u1.
        invite->InviteUsers->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        invite->cmdInvite->click();
        QByteArray body = Hex("01000000 60e40302 01000000 ff");
        for (int i = 1; i < 256; ++i)
            body += Nt("u" + QByteArray::number(i));
        QCOMPARE(rig.peer.TakeBnetFrame(), BnetFrame(0x61, body));
        QCOMPARE(rig.NewLines().size(), 1);

        // The 255 ticks are still valid, so only the closed connection can be what keeps this
        // click from logging.
        rig.main->CloseBnet();
        invite->cmdInvite->click();
        QVERIFY(rig.NewLines().isEmpty());
    }

    void listAndAnswerMakeAMissingInviteDialog_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("users");
        // The second column is the number of names expected in the new dialog: the list fills it,
        // the answer leaves it empty.
        QTest::newRow("list") << InvitableUsersReply({"Alpha", "Beta"}) << 2;
        QTest::newRow("answer") << ArrangedTeamAnswer() << 0;
    }
    void listAndAnswerMakeAMissingInviteDialog()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, users);
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        rig.peer.Send(reply);
        // Making the dialog sends the file request even when a server message caused it rather
        // than the operator. The dialog then stays hidden.
        QCOMPARE(rig.peer.TakeBnetFrame(),
                 BnetFrame(0x33, Hex("1c000000 00000000") + Nt("matchmaking-war3-enUS.dat")));
        frmWar3* invite = rig.main->War3DialogIfAny();
        QVERIFY(invite);
        QVERIFY(!invite->isVisible());
        QCOMPARE(invite->InviteUsers->topLevelItemCount(), users);
    }

    void invitationAndAccept()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        // The address bytes are in network order, so c0 a8 00 05 must come out as 192.168.0.5.
        rig.peer.Send(ArrangedInvitationFrame(Hex("c0a80005"), 6112, {"Alpha", "Beta"}));
        // The dialog exists only after the frame has been read and handled, so the pointer is
        // fetched once this wait succeeds.
        QTRY_VERIFY(rig.main->InvitedDialogIfAny());
        frmW3Invited* invited = rig.main->InvitedDialogIfAny();
        QVERIFY(invited->isVisible());
        QCOMPARE(invited->windowTitle(), QString("Accept or Decline Invitation"));
        QCOMPARE(invited->minimumSize(), invited->maximumSize());
        QStringList labels;
        for (const QLabel* label : invited->findChildren<QLabel*>())
            labels << label->text();
        QCOMPARE(labels, QStringList({"The following user(s) have invited you to play a game "
                                      "with them.",
                                      "Do you accept or decline?"}));
        QCOMPARE(Texts(invited->List1), QList<QByteArray>({"Alpha", "Beta"}));
        QCOMPARE(invited->HostAddress, QByteArray("192.168.0.5"));
        QCOMPARE(invited->HostPort, quint16(6112));
        QCOMPARE(rig.NewLines(),
                 QList<LogLine>({{"You are being invited to an arranged team game on "
                                  "192.168.0.5:6112",
                                  {colour::Magenta}}}));

        // A second invitation: names appended, the host replaced, a port past 32767 unsigned.
        rig.peer.Send(ArrangedInvitationFrame(Hex("0a000002"), 0xFFFF, {"Gamma"}));
        // Waiting for the third name also ensures that the host, the port and the line belong to
        // the second invitation when they are read.
        QTRY_COMPARE(invited->List1->count(), 3);
        QCOMPARE(Texts(invited->List1), QList<QByteArray>({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(invited->HostPort, quint16(65535));
        QCOMPARE(rig.NewLines(),
                 QList<LogLine>({{"You are being invited to an arranged team game on "
                                  "10.0.0.2:65535",
                                  {colour::Magenta}}}));

        // Too short to hold its count: dropped, as is a reply the dialog does not know.
        rig.peer.Send(BnetFrame(0x63, Hex("11111111 22222222 0a000003 e017")));
        // This empty invitation is valid and also serves as a marker. Frames are handled in order,
        // so finding its line alone shows that the short one before it wrote nothing. An all-zero
        // address is shown as empty text, hence ":0".
        rig.peer.Send(ArrangedInvitationFrame(Hex("00000000"), 0, {}));
        QVERIFY(rig.WaitForLines(1));
        QCOMPARE(rig.NewLines(),
                 QList<LogLine>({{"You are being invited to an arranged team game on :0",
                                  {colour::Magenta}}}));
        QCOMPARE(invited->List1->count(), 3);

        const LogLine accepted{"You have accepted to invitation.", {colour::Magenta}};
        // Accepting neither closes the dialog nor uses the invitation up: a second click sends the
        // same frame and logs the same line again.
        for (int click = 0; click < 2; ++click) {
            invited->cmdAccept->click();
            QCOMPARE(rig.peer.TakeBnetFrame(), LeaveChat);
            QCOMPARE(rig.NewLines(), QList<LogLine>({accepted}));
            QVERIFY(invited->isVisible());
        }
        invited->cmdDecline->click();
        QVERIFY(rig.peer.ExpectSilence(100));
        rig.main->CloseBnet();
        // With the connection closed, Accept no longer logs its line, though the dialog is still
        // open.
        invited->cmdAccept->click();
        QVERIFY(rig.NewLines().isEmpty());
        invited->close();
        QVERIFY(!rig.main->InvitedDialogIfAny());
    }

    // Invitation after invitation: the list keeps the newest names, the latest invitation whole.
    void invitationFloodKeepsTheNewestNames()
    {
        Rig rig;
        QVERIFY(rig.listening && rig.Connect());
        QList<QByteArray> sent;
        constexpr int Invitations = 5;
        for (int i = 0; i < Invitations; ++i) {
            QList<QByteArray> names;
            // 255 names is the most one invitation can carry in its count byte; five of them make
            // 1275. Each name holds its invitation and its position, so any mix-up shows in the
            // comparison.
            for (int n = 0; n < 255; ++n)
                names << "i" + QByteArray::number(i) + "n" + QByteArray::number(n);
            sent += names;
            rig.peer.Send(ArrangedInvitationFrame(Hex("c0a80005"), 6112, names));
        }
        // Each invitation writes exactly one line, so five lines mean all five have been handled.
        QVERIFY(rig.WaitForLines(Invitations));
        QCOMPARE(rig.NewLines().size(), Invitations);
        const frmW3Invited* invited = rig.main->InvitedDialogIfAny();
        QVERIFY(invited);
        // What remains must be the last MaxNames names in the order sent, so the list has to drop
        // names from its front.
        QCOMPARE(Texts(invited->List1), sent.mid(sent.size() - frmW3Invited::MaxNames));
    }

private:
    // A member rather than a local of initTestCase, so the directory exists for as long as the
    // tests run.
    QTemporaryDir keyHome;
};

ZARVO_TEST(GamesTest)
#include "tst_Games.moc"
