// Outgoing chat lines, their echo and history, the user-list commands and leaving for a game.
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/SendChat.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <memory>

namespace {

struct Piece {
    QString text;
    quint32 colour;
};

QList<Piece> LastLine(const frmMain& main)
{
    QTextBlock block = main.RTB->document()->lastBlock();
    if (block.text().isEmpty())
        block = block.previous();
    QList<Piece> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        pieces.push_back({f.text(), colour::FromQColor(f.charFormat().foreground().color())});
    }
    return pieces;
}

class Connected {
public:
    Connected()
    {
        QFile ini(dir.filePath("Config.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Main]\r\nUsername=Zed\r\n");
        ini.close();
        frmMainOptions options;
        options.configDir = dir.path();
        options.dialogs = &dialogs;
        options.keyDir = dir.filePath("keys");
        options.quit = [] {};
        main = std::make_unique<frmMain>(options);
        listening = peer.Listen(QHostAddress("127.0.2.1"), 6112);
    }
    bool Connect()
    {
        main->sckBnet.Connect("127.0.2.1", 6112);
        if (!peer.WaitForClient())
            return false;
        // The connect event announces the client; those bytes are not under test here.
        peer.TakeBytes(1);
        peer.TakeBnetFrame();
        return true;
    }

    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    testserver::ScriptedPeer peer;
    bool listening = false;
    std::unique_ptr<frmMain> main;
};

} // namespace

class SendChatTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void ordinaryLineIsSentEchoedAndRemembered()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        c.main->txtSend->setEditText("half typed");
        modBnet::SendChat(*c.main, "hello");
        QCOMPARE(c.peer.TakeBnetFrame(), QByteArray::fromHex("ff0e0a0068656c6c6f00"));
        const QList<Piece> line = LastLine(*c.main);
        QCOMPARE(line.size(), 2);
        QCOMPARE(line[0].text, QString("<Zed> "));
        QCOMPARE(line[0].colour, colour::Cyan);
        QCOMPARE(line[1].text, QString("hello"));
        QCOMPARE(line[1].colour, colour::LightGrey);
        // The history holds what the input box held, not the line sent.
        QCOMPARE(c.main->txtSend->count(), 1);
        QCOMPARE(c.main->txtSend->itemText(0), QString("half typed"));
    }

    void emptyAndSlashLines()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        const int blocks = c.main->RTB->document()->blockCount();
        modBnet::SendChat(*c.main, "/join Other");
        QCOMPARE(c.peer.TakeBnetFrame(),
                 testserver::BnetFrame(0x0E, "/join Other" + QByteArray(1, '\0')));
        QCOMPARE(c.main->RTB->document()->blockCount(), blocks);
        QCOMPARE(c.main->txtSend->count(), 0);

        modBnet::SendChat(*c.main, "");
        QCOMPARE(c.peer.TakeBnetFrame(), QByteArray::fromHex("ff0e050000"));
        const QList<Piece> line = LastLine(*c.main);
        QCOMPARE(line.size(), 1); // the empty grey piece leaves no fragment
        QCOMPARE(line[0].text, QString("<Zed> "));
    }

    void longestLineGoesOutWholeAndLongerNotAtAll()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        const QByteArray longest(32767 - 5, 'x');
        modBnet::SendChat(*c.main, longest);
        const QByteArray frame = c.peer.TakeBnetFrame();
        QCOMPARE(frame.size(), 32767);
        QCOMPARE(frame.mid(4), longest + '\0');
        const int blocks = c.main->RTB->document()->blockCount();

        modBnet::SendChat(*c.main, longest + 'x');
        QVERIFY(c.peer.ExpectSilence(100));
        QCOMPARE(c.main->RTB->document()->blockCount(), blocks);
        QCOMPARE(c.main->txtSend->count(), 1);
    }

    void nothingWhileClosed()
    {
        Connected c;
        const QString before = c.main->RTB->toPlainText();
        modBnet::SendChat(*c.main, "hello");
        QCOMPARE(c.main->RTB->toPlainText(), before);
        QCOMPARE(c.main->txtSend->count(), 0);
    }

    void userListCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("whois") << "mnuWhois" << QByteArray("/whois Bob");
        QTest::newRow("squelch") << "mnuSquelch" << QByteArray("/ignore Bob");
        QTest::newRow("unsquelch") << "mnuUnsquelch" << QByteArray("/unignore Bob");
    }
    void userListCommands()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, sent);
        Connected c;
        QVERIFY(c.listening && c.Connect());
        QAction* item = c.main->findChild<QAction*>(action);
        QVERIFY(item);

        // An empty list, then a list with nothing selected: nothing goes out.
        item->trigger();
        c.main->roster->Add("Bob", 6);
        item->trigger();
        QVERIFY(c.peer.ExpectSilence(100));

        c.main->Users->setCurrentIndex(c.main->Users->model()->index(0, 0));
        item->trigger();
        QCOMPARE(c.peer.TakeBnetFrame(), testserver::BnetFrame(0x0E, sent + QByteArray(1, '\0')));

        // A selected entry whose name is empty is still a selected entry.
        c.main->roster->Add("", 6);
        c.main->Users->setCurrentIndex(c.main->Users->model()->index(1, 0));
        item->trigger();
        QCOMPARE(c.peer.TakeBnetFrame(),
                 testserver::BnetFrame(0x0E, sent.left(sent.indexOf(' ') + 1) + '\0'));
    }

    void leaveChatForGame()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        c.main->Packet.InsertNonNTString("held by someone else");
        modBnet::LeaveChatForGame(*c.main);
        QCOMPARE(c.peer.TakeBnetFrame(), QByteArray::fromHex("ff100400"));
        // Its own builder: the shared one keeps what it held.
        QCOMPARE(c.main->Packet.Buffer, QByteArray("held by someone else"));
        const QList<Piece> line = LastLine(*c.main);
        QCOMPARE(line[0].text, QString("Leaving chat while in game lobby."));
        QCOMPARE(line[0].colour, colour::PureRed);
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(SendChatTest)
#include "tst_SendChat.moc"
