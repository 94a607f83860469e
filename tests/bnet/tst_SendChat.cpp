// Outgoing chat lines, their echo and history, the user-list commands and leaving for a game.
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/SendChat.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"
#include "platform/Socket.h"

#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Drives a real main window against a scripted server on a loopback address and checks what each
// chat action does on both sides. Connected bundles the window, its settings and the server; a
// test checks that it listens, connects, calls SendChat or triggers a menu item, then takes the
// frame the server received. LastLine turns the newest chat-log line into pieces of text and
// colour for comparison. The input box doubles as the history, so its item count and item texts
// show what was remembered.
struct Piece {
    QString text;
    quint32 colour;
};

QList<Piece> LastLine(const frmMain& main)
{
    QList<Piece> pieces;
    const int last = main.RTB->LineCount() - 1;
    if (last < 0)
        return pieces;
    const QString text = main.RTB->LineText(last);
    int at = 0;
    for (const ChatView::Run& run : main.RTB->LineRuns(last)) {
        pieces.push_back({text.mid(at, run.length), colour::FromQColor(QColor(run.colour))});
        at += run.length;
    }
    return pieces;
}

class Connected {
public:
    explicit Connected(const QString& address = QStringLiteral("127.0.2.1")) : address(address)
    {
        // Written before the window is built from this directory; the name Zed is the one the
        // echoes show.
        clientrig::WriteConfig(dir, "[Main]\r\nUsername=Zed\r\n");
        main = std::make_unique<frmMain>(clientrig::Options(dir, dialogs));
        // Kept as a flag for the test to verify, since a failing QVERIFY in here would only leave
        // the constructor and let the test run on.
        listening = peer.Listen(QHostAddress(address), 6112);
    }
    // Returns true once the announcement has been taken off the stream, so the next frame a test
    // takes is the one it caused.
    bool Connect()
    {
        main->sckBnet.Connect(address, 6112);
        // The connect event announces the client; those bytes are not under test here.
        return clientrig::TakeAnnounce(peer);
    }

    QString address;
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    testserver::ScriptedPeer peer;
    bool listening = false;
    // Declared last and so destroyed first, while the directory, the dialogs and the peer it works
    // with still exist.
    std::unique_ptr<frmMain> main;
};

} // namespace

class SendChatTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots, so every window built here finds its data directory under
    // a temporary path instead of the user's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void ordinaryLineIsSentEchoedAndRemembered()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        // Differs from the line sent, so that the history check can tell which of the two was
        // stored.
        c.main->txtSend->setEditText("half typed");
        modBnet::SendChat(*c.main, "hello");
        // The length field counts the whole frame: 4 header bytes, 5 letters and the NUL make 10,
        // sent as 0a00.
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
        const int blocks = c.main->RTB->LineCount();
        modBnet::SendChat(*c.main, "/join Other");
        QCOMPARE(c.peer.TakeBnetFrame(),
                 testserver::BnetFrame(0x0E, "/join Other" + QByteArray(1, '\0')));
        QCOMPARE(c.main->RTB->LineCount(), blocks);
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
        c.main->txtSend->setEditText("typed");
        QVERIFY(modBnet::SendChat(*c.main, longest));
        const QByteArray frame = c.peer.TakeBnetFrame();
        QCOMPARE(frame.size(), 32767);
        QCOMPARE(frame.mid(4), longest + '\0');
        const int blocks = c.main->RTB->LineCount();

        QVERIFY(!modBnet::SendChat(*c.main, longest + 'x'));
        QVERIFY(c.peer.ExpectSilence(100));
        QCOMPARE(c.main->RTB->LineCount(), blocks);
        QCOMPARE(c.main->txtSend->count(), 1);
    }

    // Only a line handed to a connected socket is echoed and remembered.
    void nothingUnlessConnected_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        QTest::newRow("closed") << "closed" << int(platform::Socket::sckClosed);
        QTest::newRow("still connecting") << "connecting" << int(platform::Socket::sckConnecting);
        QTest::newRow("closed by the server") << "peer closed" << int(platform::Socket::sckClosing);
    }
    void nothingUnlessConnected()
    {
        QFETCH(QString, how);
        QFETCH(int, state);
        Connected c(QStringLiteral("127.0.0.90"));
        QVERIFY(c.listening);
        if (how == "connecting") {
            c.main->sckBnet.Connect(c.address, 6112);
        } else if (how == "peer closed") {
            QVERIFY(c.Connect());
            c.peer.CloseClient();
            QTRY_COMPARE(c.main->sckBnet.State(), state);
        }
        QCOMPARE(c.main->sckBnet.State(), state);
        const QString before = c.main->RTB->Text();
        c.main->txtSend->setEditText("typed");

        QVERIFY(!modBnet::SendChat(*c.main, "hello"));
        QCOMPARE(c.main->RTB->Text(), before);
        QCOMPARE(c.main->txtSend->count(), 0);
        QVERIFY(c.main->Packet.Buffer.isEmpty());
    }

    // The history keeps the last 100 distinct non-empty texts; a repeat moves to the end.
    void historyIsDistinctAndBounded()
    {
        Connected c(QStringLiteral("127.0.0.91"));
        QVERIFY(c.listening && c.Connect());
        // Sends a fixed line, so the only thing that varies is the box text, which is what the
        // history stores.
        const auto sendTyped = [&c](const QString& typed) {
            c.main->txtSend->setEditText(typed);
            return modBnet::SendChat(*c.main, "line");
        };
        const auto history = [&c] {
            QStringList items;
            for (int i = 0; i < c.main->txtSend->count(); ++i)
                items << c.main->txtSend->itemText(i);
            return items;
        };
        QVERIFY(sendTyped("a"));
        QVERIFY(sendTyped("b"));
        QVERIFY(sendTyped("")); // a timer's line while the box is empty
        QVERIFY(sendTyped("A"));
        // The empty text was skipped, and "A" is kept beside "a" because distinctness goes by
        // letter case.
        QCOMPARE(history(), (QStringList{"a", "b", "A"}));

        // Moving the entry the box last showed leaves what the operator typed alone.
        QCOMPARE(c.main->txtSend->currentIndex(), 0);
        // Here "a" is entry 0, the current one. Removing a combo box's current item can put a
        // neighbour's text in the edit field, so the text is checked after the move.
        QVERIFY(sendTyped("a"));
        QCOMPARE(history(), (QStringList{"b", "A", "a"}));
        QCOMPARE(c.main->txtSend->currentText(), QString("a"));

        // The three earlier entries and 0 to 119 make 123; keeping the last 100 drops "b", "A",
        // "a" and 0 to 19, which leaves "20" in front.
        for (int i = 0; i < 120; ++i)
            QVERIFY(sendTyped(QString::number(i)));
        QCOMPARE(c.main->txtSend->count(), 100);
        QCOMPARE(c.main->txtSend->itemText(0), QString("20"));
        QCOMPARE(c.main->txtSend->itemText(99), QString("119"));
        // Repeating the oldest entry of a full history moves it to the end and drops nothing: "21"
        // becomes the first and the count stays 100.
        QVERIFY(sendTyped("20"));
        QCOMPARE(c.main->txtSend->count(), 100);
        QCOMPARE(c.main->txtSend->itemText(0), QString("21"));
        QCOMPARE(c.main->txtSend->itemText(99), QString("20"));
        QCOMPARE(c.main->txtSend->currentText(), QString("20"));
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
        // One wait covers both triggers above, since neither may send.
        QVERIFY(c.peer.ExpectSilence(100));

        c.main->Users->setCurrentIndex(c.main->Users->model()->index(0, 0));
        item->trigger();
        QCOMPARE(c.peer.TakeBnetFrame(), testserver::BnetFrame(0x0E, sent + QByteArray(1, '\0')));

        // A selected entry whose name is empty is still a selected entry.
        c.main->roster->Add("", 6);
        c.main->Users->setCurrentIndex(c.main->Users->model()->index(1, 0));
        item->trigger();
        // Keeps the command up to and including its space, so "/whois Bob" becomes "/whois " and
        // then the NUL.
        QCOMPARE(c.peer.TakeBnetFrame(),
                 testserver::BnetFrame(0x0E, sent.left(sent.indexOf(' ') + 1) + '\0'));
    }

    void leaveChatForGame()
    {
        Connected c;
        QVERIFY(c.listening && c.Connect());
        // Puts foreign bytes in the shared builder first, so that using it for the leave message
        // would show in the frame or in what remains.
        c.main->Packet.InsertNonNTString("held by someone else");
        modBnet::LeaveChatForGame(*c.main);
        // The message has no body: its length field is 4, the header alone.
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
