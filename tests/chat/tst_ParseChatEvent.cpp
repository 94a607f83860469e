// Chat events through a real main window: each kind's chat-log line (text and colour of every
// piece), its telnet line and the moment it is mirrored, the user list and the channel box,
// and the automatic reply on entering The Void.
#include "ChatEventBytes.h"
#include "TestRegistry.h"
#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/SendChat.h"
#include "chat/Parse0F.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"
#include "platform/Dialogs.h"
#include "platform/TextCodec.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using chattest::Event;
using Parse0F::ParseChatEvent;

namespace {

// Runs raw chat events through ParseChatEvent on a real main window and compares every visible
// effect. For each test init() builds a fresh window and hooks OnMirrorChatLine, which stores each
// telnet line with a snapshot of the log, the user list and the channel box at that moment.
// NewLog() then reads back the log lines added since the baseline in linesBefore_, in the same
// spelling that Line() gives the expected ones. The snapshots let the tests check order as well as
// content, such as a line being mirrored before the list is cleared. Only the last test uses a
// network connection.
struct Piece {
    QByteArray text;
    quint32 colour;
};

// One chat-log line as "text@BBGGRR|text@BBGGRR", which reads well in a failure message.
QByteArray Line(std::initializer_list<Piece> pieces)
{
    // Colours are written as six hex digits, blue first. The red of 243, 79, 37 becomes 254ff3,
    // and the zero padding keeps the width when blue is small or absent.
    QByteArrayList parts;
    for (const Piece& p : pieces)
        parts << p.text + "@" + QByteArray::number(p.colour, 16).rightJustified(6, '0');
    return parts.join('|');
}

// What the handlers showed at the moment they mirrored a line.
struct Mirrored {
    QByteArray line;
    // Log lines added since the baseline, not the total, so 0 means the telnet line went out
    // before the event wrote to the log.
    int logLines;
    // Entries in the user list at that moment, which tells whether the handler had already changed
    // it.
    int listed;
    QString box;
};

// Builds the frame expected from the client for one chat line. The length includes the 4-byte
// header and the NUL: "/first" gives 6 + 1 + 4 = 11.
QByteArray ChatMessage(const QByteArray& text)
{
    QByteArray body = text + '\0';
    QByteArray header("\xFF\x0E", 2);
    header += char((body.size() + 4) & 0xFF);
    header += char((body.size() + 4) >> 8);
    return header + body;
}

} // namespace

class ParseChatEventTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    // Renewed for each test, unlike home_, which serves the whole run.
    std::unique_ptr<QTemporaryDir> configDir_;
    std::unique_ptr<platform::RecordingDialogs> dialogs_;
    std::unique_ptr<frmMain> main_;
    QList<Mirrored> mirrored_;
    // The baseline for NewLog() and the snapshots. A test may move it forward to leave out lines
    // it does not care about.
    int linesBefore_ = 0;

    frmMain& Main() { return *main_; }

    // The chat-log lines written since the test began, each as Line() spells it.
    QByteArrayList NewLog()
    {
        const ChatView& log = *main_->RTB;
        QByteArrayList lines;
        for (int number = linesBefore_; number < log.LineCount(); ++number) {
            QByteArrayList parts;
            const QString text = log.LineText(number);
            int at = 0;
            for (const ChatView::Run& run : log.LineRuns(number)) {
                const quint32 bgr = colour::FromQColor(QColor(run.colour));
                parts << platform::FromScreen(text.mid(at, run.length)) + "@" +
                             QByteArray::number(bgr, 16).rightJustified(6, '0');
                at += run.length;
            }
            lines << parts.join('|');
        }
        return lines;
    }
    int LogLineCount() { return main_->RTB->LineCount(); }
    QByteArrayList MirroredLines() const
    {
        QByteArrayList lines;
        for (const Mirrored& m : mirrored_)
            lines << m.line;
        return lines;
    }
    QByteArrayList ListedNames() const
    {
        QByteArrayList names;
        for (int row = 0; row < main_->roster->Count(); ++row)
            names << main_->roster->NameAt(row);
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        qputenv("XDG_DATA_HOME", home_.path().toLocal8Bit());
    }

    // Qt Test calls this before every test function and every data row, so no row sees the list,
    // log or channel left by another.
    void init()
    {
        configDir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<platform::RecordingDialogs>();
        frmMainOptions options;
        options.configDir = configDir_->path();
        options.dialogs = dialogs_.get();
        options.keyDir = configDir_->path();
        main_ = std::make_unique<frmMain>(options);
        // The account name that the automatic reply in The Void has to carry.
        main_->WorkingSettings.Username = "Zed";
        // A product to which the star rule does not apply, so names pass unchanged unless a test
        // sets another one.
        main_->WorkingSettings.Product = "RATS";
        mirrored_.clear();
        // Runs inside the handler, at the moment it mirrors a line. The log, list and box are read
        // there and then, because by the time ParseChatEvent returns they may have changed.
        main_->OnMirrorChatLine = [this](const QByteArray& line) {
            mirrored_.append({line, LogLineCount() - linesBefore_, main_->roster->Count(),
                              main_->txtChannelName->text()});
        };
        // Taken after the window is built, so that anything it wrote while starting is left out.
        linesBefore_ = LogLineCount();
    }

    void cleanup()
    {
        // The window goes before the directory it was given. The dialogs object may stay, as
        // init() replaces it only when this window is gone.
        main_.reset();
        configDir_.reset();
    }

    void eachKind_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArrayList>("mirrored");
        QTest::addColumn<QByteArrayList>("log");
        // Chat-log lines already written when the telnet line went out.
        QTest::addColumn<int>("logLinesAtMirror");
        using namespace colour;
        const QByteArray rats = "RATS";

        // Each row gives the product, the message, the telnet lines, the log lines and the number
        // of log lines present at the mirror. Here the 0 says that the telnet line precedes the
        // log line.
        QTest::newRow("talk") << rats << Event(0x05, 0, "Ann", "hello")
                              << QByteArrayList{"<Ann> hello"}
                              << QByteArrayList{Line({{"<Ann> ", Yellow}, {"hello", LightGrey}})}
                              << 0;
        QTest::newRow("talk, flags 17")
            << rats << Event(0x05, 17, "Ann", "hello") << QByteArrayList{"<Ann> hello"}
            << QByteArrayList{Line({{"<Ann> ", LightGrey}, {"hello", Blue}})} << 0;
        // None of these may take the colours of flags 17. Both 0x111 and 0x10011 contain the bits
        // of 0x11, so a bit test would wrongly match them; the handler has to compare the whole
        // value.
        for (const qint32 flags : {16, 18, 0x111, 0x10011}) {
            QTest::addRow("talk, flags %#x", flags)
                << rats << Event(0x05, flags, "Ann", "hi") << QByteArrayList{"<Ann> hi"}
                << QByteArrayList{Line({{"<Ann> ", Yellow}, {"hi", LightGrey}})} << 0;
        }
        // Only the low byte selects the handler: 0x105 is handled as 0x05.
        QTest::newRow("upper kind bytes ignored")
            << rats << Event(0x105, 0, "Ann", "hi") << QByteArrayList{"<Ann> hi"}
            << QByteArrayList{Line({{"<Ann> ", Yellow}, {"hi", LightGrey}})} << 0;
        // The empty second piece leaves no fragment in the log, so only the name is expected.
        QTest::newRow("talk, empty text")
            << rats << Event(0x05, 0, "Ann", "") << QByteArrayList{"<Ann> "}
            << QByteArrayList{Line({{"<Ann> ", Yellow}})} << 0;
        // The telnet and log wordings differ here and in the next row, so they have to be changed
        // separately.
        QTest::newRow("whisper from")
            << rats << Event(0x04, 0, "Ann", "psst") << QByteArrayList{"Ann whispers you: psst"}
            << QByteArrayList{Line({{"Ann whispers: ", Yellow}, {"psst", Green}})} << 0;
        QTest::newRow("whisper to")
            << rats << Event(0x0A, 0, "Ann", "psst") << QByteArrayList{"You whisper Ann:  psst"}
            << QByteArrayList{Line({{"You whisper to Ann ", Yellow}, {"psst", Green}})} << 0;
        // With an empty name the telnet line still goes out, but nothing is logged.
        QTest::newRow("whisper to nobody")
            << rats << Event(0x0A, 0, "", "psst") << QByteArrayList{"You whisper :  psst"}
            << QByteArrayList{} << 0;
        QTest::newRow("info") << rats << Event(0x12, 0, "", "Welcome!") << QByteArrayList{}
                              << QByteArrayList{Line({{"Welcome!", Blue}})} << 0;
        // This notice is swallowed completely. The next row differs in its capital "As" and is
        // shown, so the match depends on letter case.
        QTest::newRow("info, away notice")
            << rats << Event(0x12, 0, "", "You are marked as being away.") << QByteArrayList{}
            << QByteArrayList{} << 0;
        QTest::newRow("info, capital As")
            << rats << Event(0x12, 0, "", "Ann As being away") << QByteArrayList{}
            << QByteArrayList{Line({{"Ann As being away", Blue}})} << 0;
        QTest::newRow("error") << rats << Event(0x13, 0, "", "That user is not logged on.")
                               << QByteArrayList{"That user is not logged on."}
                               << QByteArrayList{Line({{"That user is not logged on.", Red}})} << 0;
        // Emotes are logged first and mirrored second, hence the 1; in the other rows that mirror
        // a line it is 0.
        QTest::newRow("emote") << rats << Event(0x17, 0, "Ann", "waves")
                               << QByteArrayList{"*Ann waves*"}
                               << QByteArrayList{Line({{"<Ann waves> ", Yellow}})} << 1;
        QTest::newRow("emote, empty text")
            << rats << Event(0x17, 0, "Ann", "") << QByteArrayList{"*Ann *"}
            << QByteArrayList{Line({{"<Ann > ", Yellow}})} << 1;
        // Showing a user and joining reach the telnet side and the list, but write no log line.
        QTest::newRow("show user") << rats << Event(0x01, 0, "Ann", "RATS")
                                   << QByteArrayList{"In Channel: Ann"} << QByteArrayList{} << 0;
        QTest::newRow("join") << rats << Event(0x02, 0, "Ann", "RATS")
                              << QByteArrayList{"Ann has joined the channel."} << QByteArrayList{}
                              << 0;
        // The line is written even though no such user is in the list. The telnet form ends in a
        // colon and a space with nothing after them.
        QTest::newRow("leave, not listed")
            << rats << Event(0x03, 0, "Ann", "") << QByteArrayList{"Ann has left the channel: "}
            << QByteArrayList{Line({{"Ann has left the channel", Green}})} << 0;
        QTest::newRow("flags update")
            << rats << Event(0x09, 0, "Ann", "RATS") << QByteArrayList{} << QByteArrayList{} << 0;
        // These kinds leave no trace in either place, even with a complete name and text.
        for (const quint32 kind : {0x00u, 0x06u, 0x08u, 0x0Bu, 0x11u, 0x14u, 0x18u, 0xFFu})
            QTest::addRow("kind %#x", kind)
                << rats << Event(kind, 0, "Ann", "hi") << QByteArrayList{} << QByteArrayList{} << 0;

        // The Diablo II name rule reaches every handler; the text is never touched.
        QTest::newRow("LoD talk") << QByteArray("PX2D") << Event(0x05, 0, "Hero*Acct", "a*b")
                                  << QByteArrayList{"<*Acct> a*b"}
                                  << QByteArrayList{Line(
                                         {{"<*Acct> ", Yellow}, {"a*b", LightGrey}})}
                                  << 0;
        // The name is shortened before the handler runs, so a leave event finds the same shortened
        // name that a join put in the list.
        QTest::newRow("Diablo II leave")
            << QByteArray("VD2D") << Event(0x03, 0, "Hero*Acct", "")
            << QByteArrayList{"*Acct has left the channel: "}
            << QByteArrayList{Line({{"*Acct has left the channel", Green}})} << 0;
        QTest::newRow("Starcraft keeps the star")
            << rats << Event(0x05, 0, "Hero*Acct", "hi") << QByteArrayList{"<Hero*Acct> hi"}
            << QByteArrayList{Line({{"<Hero*Acct> ", Yellow}, {"hi", LightGrey}})} << 0;

        // Short messages: under 4 bytes nothing; 4 to 11 bytes decode with empty fields, so
        // the kind byte (when present) still chooses a handler.
        const QByteArray error = Event(0x13, 0, "", "oops");
        // The three bytes are not even a whole header, and the event is dropped.
        QTest::newRow("3 bytes") << rats << error.left(3) << QByteArrayList{} << QByteArrayList{}
                                 << 0;
        QTest::newRow("4 bytes, no kind")
            << rats << error.left(4) << QByteArrayList{} << QByteArrayList{} << 0;
        // The fifth byte is the low byte of the kind, 0x13, so the error handler runs with empty
        // text and writes an empty line in both places.
        QTest::newRow("5 bytes, error kind")
            << rats << error.left(5) << QByteArrayList{""} << QByteArrayList{""} << 0;
        // Flags and value are whole at 20 bytes but the name would start at 28, so talk runs with
        // an empty name and text.
        QTest::newRow("20 bytes, talk kind")
            << rats << Event(0x05, 0, "Ann", "hi").left(20) << QByteArrayList{"<> "}
            << QByteArrayList{Line({{"<> ", Yellow}})} << 0;
    }
    void eachKind()
    {
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, message);
        QFETCH(QByteArrayList, mirrored);
        QFETCH(int, logLinesAtMirror);
        // Set before parsing, since the product decides whether the name is cut at its star.
        Main().WorkingSettings.Product = product;
        ParseChatEvent(Main(), message);
        QCOMPARE(MirroredLines(), mirrored);
        QTEST(NewLog(), "log");
        // Rows that expect no telnet line skip this loop, so their last column has no effect.
        for (const Mirrored& m : mirrored_)
            QCOMPARE(m.logLines, logLinesAtMirror);
    }

    void enteringAChannelAndFillingIt()
    {
        // Put in the list directly, with no event, so the box is not updated until the next event
        // counts both users.
        Main().roster->Add("Old", 6);
        ParseChatEvent(Main(), Event(0x01, 0, "Early", "RATS"));
        // A user shown before any channel has an empty channel name in the box.
        QCOMPARE(Main().txtChannelName->text(), QString(" [2]"));

        // Sets only the stored name; the box still reads " [2]" when the channel event arrives,
        // which the snapshot below relies on.
        Main().CurrentChannel = "Before";
        ParseChatEvent(Main(), Event(0x07, 0, "", "Lobby"));
        QCOMPARE(MirroredLines().last(), QByteArray("Joined channel: Lobby"));
        // The mirror runs first, before the list is cleared and the channel is named.
        QCOMPARE(mirrored_.last().listed, 2);
        QCOMPARE(mirrored_.last().box, QString(" [2]"));
        QCOMPARE(Main().roster->Count(), 0);
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [0]"));
        QCOMPARE(Main().CurrentChannel, QByteArray("Lobby"));
        QCOMPARE(NewLog(), QByteArrayList{Line({{"Joined channel Lobby", colour::Yellow}})});

        // Red serves as a marker: the show-user event has to turn it white, and the join further
        // down has to leave it.
        Main().roster->SetTextColour(colour::Red);
        ParseChatEvent(Main(), Event(0x01, 0x02, "Op", "RATS"));
        // Mirrored before the user is added, so the list was still empty.
        QCOMPARE(mirrored_.last().listed, 0);
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [1]"));
        QCOMPARE(Main().Users->palette().color(QPalette::Text), QColor(Qt::white));
        Main().roster->SetTextColour(colour::Red);
        ParseChatEvent(Main(), Event(0x02, 0, "Ann", "3RAW 1R3W"));
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [2]"));
        // Only the show-user event sets the list's text colour.
        QCOMPARE(Main().Users->palette().color(QPalette::Text), QColor(243, 79, 37));

        QCOMPARE(ListedNames(), (QByteArrayList{"Op", "Ann"}));
        // Flag 0x02 gives picture 1, although the same product without flags gives 6 elsewhere in
        // these tests.
        QCOMPARE(Main().roster->IconAt(0), 1);
        QCOMPARE(Main().roster->IconAt(1), 15);
        // Only entering the channel was logged; the two users added no line.
        QCOMPARE(NewLog().size(), 1);
    }

    void leaveRemovesAtMostTwo()
    {
        Main().CurrentChannel = "Lobby";
        // Three entries named Ann around one Bob, so that the limit on removals can be seen.
        for (const char* name : {"Ann", "Bob", "Ann", "Ann"})
            ParseChatEvent(Main(), Event(0x02, 0, name, "RATS"));
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [4]"));

        ParseChatEvent(Main(), Event(0x03, 0, "Ann", ""));
        // All four were still listed when the telnet line went out, so removal comes after the
        // mirror.
        QCOMPARE(mirrored_.last().listed, 4);
        // One leave event takes out two of the three Anns, the first entry among them, and one
        // stays behind Bob.
        QCOMPARE(ListedNames(), (QByteArrayList{"Bob", "Ann"}));
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [2]"));

        // Letter case counts: "bob" is not "Bob", yet the line and the box still follow.
        ParseChatEvent(Main(), Event(0x03, 0, "bob", ""));
        QCOMPARE(ListedNames(), (QByteArrayList{"Bob", "Ann"}));
        QCOMPARE(NewLog(), (QByteArrayList{Line({{"Ann has left the channel", colour::Green}}),
                                           Line({{"bob has left the channel", colour::Green}})}));
        // A wrong text shows that the box is rewritten on every leave, even when nobody was
        // removed.
        Main().txtChannelName->setText("stale");
        ParseChatEvent(Main(), Event(0x03, 0, "Nobody", ""));
        QCOMPARE(Main().txtChannelName->text(), QString("Lobby [2]"));
    }

    void flagsUpdateChangesFirstEntryOnly()
    {
        Main().CurrentChannel = "Lobby";
        ParseChatEvent(Main(), Event(0x02, 0, "Ann", "RATS"));
        ParseChatEvent(Main(), Event(0x02, 0, "Ann", "RATS"));
        ParseChatEvent(Main(), Event(0x02, 0, "Bob", "RATS"));
        // Kept to show at the end that none of the flags updates touched the box.
        const QString box = Main().txtChannelName->text();

        ParseChatEvent(Main(), Event(0x09, 0x02, "Ann", "RATS"));
        // The first Ann takes the picture for flag 0x02; the second keeps 6, the one she joined
        // with.
        QCOMPARE(Main().roster->IconAt(0), 1);
        QCOMPARE(Main().roster->IconAt(1), 6);
        // An empty product string is drawn as a chat client.
        ParseChatEvent(Main(), Event(0x09, 0, "Bob", ""));
        QCOMPARE(Main().roster->IconAt(2), 2);
        // Outside The Void an unknown name adds nothing.
        ParseChatEvent(Main(), Event(0x09, 0, "Cy", "RATS"));
        QCOMPARE(ListedNames(), (QByteArrayList{"Ann", "Ann", "Bob"}));
        QCOMPARE(Main().txtChannelName->text(), box);
        // The three joins alone; flags updates are not mirrored.
        QCOMPARE(mirrored_.size(), 3);
    }

    void flagsUpdateInTheVoidAddsEntries()
    {
        ParseChatEvent(Main(), Event(0x07, 0, "", "The Void"));
        QCOMPARE(Main().txtChannelName->text(), QString("The Void [0]"));
        // In The Void a flags update stands in for a join. The box is written before the entry is
        // added: Ann's event shows [0], Bob's shows [1] with two listed.
        ParseChatEvent(Main(), Event(0x09, 0, "Ann", "PX2D"));
        ParseChatEvent(Main(), Event(0x09, 0, "Bob", ""));
        // The count shown is the one before the entry was added.
        QCOMPARE(Main().txtChannelName->text(), QString("The Void [1]"));
        QCOMPARE(ListedNames(), (QByteArrayList{"Ann", "Bob"}));
        QCOMPARE(Main().roster->IconAt(0), 13);
        QCOMPARE(Main().roster->IconAt(1), 2);

        // A listed name is added again (with the picture as received) and its first entry
        // takes the new flags.
        ParseChatEvent(Main(), Event(0x09, 0x20, "Ann", "RATS"));
        // Two were listed before this event, so the box says 2 while the list now holds three.
        QCOMPARE(Main().txtChannelName->text(), QString("The Void [2]"));
        QCOMPARE(ListedNames(), (QByteArrayList{"Ann", "Bob", "Ann"}));
        // The first Ann had picture 13 from her product; flag 0x20 changes it to 14, the same as
        // the new entry gets.
        QCOMPARE(Main().roster->IconAt(0), 14);
        QCOMPARE(Main().roster->IconAt(2), 14);

        // The test is on the channel's name, not on whatever the box shows.
        Main().txtChannelName->setText("Arranged Game");
        ParseChatEvent(Main(), Event(0x09, 0, "Cy", "RATS"));
        // Three before the addition and four after it; the box was rebuilt from the channel's
        // name, so the text put there by the test is gone.
        QCOMPARE(Main().txtChannelName->text(), QString("The Void [3]"));
        QCOMPARE(Main().roster->Count(), 4);
    }

    // Only the channel named exactly "The Void" takes flags updates as users.
    void flagsUpdateOutsideTheVoid_data()
    {
        QTest::addColumn<QByteArray>("channel");
        QTest::newRow("name that begins with it") << QByteArray("The Voidwalkers");
        QTest::newRow("name that holds it") << QByteArray("Not The Void at all");
        QTest::newRow("other letter case") << QByteArray("the void");
    }
    void flagsUpdateOutsideTheVoid()
    {
        QFETCH(QByteArray, channel);
        ParseChatEvent(Main(), Event(0x07, 0, "", channel));
        // Gives the channel one listed user, so that the updates below meet both a known and an
        // unknown name.
        ParseChatEvent(Main(), Event(0x01, 0, "Ann", "RATS"));
        const QString box = QString::fromLatin1(channel) + " [1]";
        QCOMPARE(Main().txtChannelName->text(), box);

        // The listed user takes the new picture without being added again, and the unknown one is
        // ignored, so the box stays at [1].
        ParseChatEvent(Main(), Event(0x09, 0x20, "Ann", "RATS"));
        ParseChatEvent(Main(), Event(0x09, 0, "Cy", "RATS"));
        QCOMPARE(ListedNames(), QByteArrayList{"Ann"});
        QCOMPARE(Main().roster->IconAt(0), 14);
        QCOMPARE(Main().txtChannelName->text(), box);
    }

    // Entering The Void warns in red and asks the server to stop ignoring our own account;
    // a channel named like it in other letter case does neither.
    void theVoidNoticeAndReply()
    {
        QTcpServer server;
        // No port is given, so the system picks a free one and the client is told which.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Main().sckBnet.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        QVERIFY(server.waitForNewConnection(5000));
        QTcpSocket* peer = server.nextPendingConnection();
        // The server can accept before the client has noticed; its state changes only once the
        // event loop runs.
        QTRY_COMPARE(Main().sckBnet.State(), int(platform::Socket::sckConnected));

        QByteArray received;
        // Each poll appends what has newly arrived, so a message split over several reads is still
        // collected whole.
        const auto receiveUntil = [&](const QByteArray& marker) {
            QTRY_VERIFY_WITH_TIMEOUT((received += peer->readAll()).endsWith(marker), 5000);
        };
        // Whatever the connect itself sent is passed over up to a first marker.
        modBnet::SendChat(Main(), "/first");
        receiveUntil(ChatMessage("/first"));
        // Drops everything up to the first marker; the comparison below then covers only what the
        // two channel events sent.
        received.clear();
        // Moved forward so that log lines written while connecting are left out as well.
        linesBefore_ = LogLineCount();

        ParseChatEvent(Main(), Event(0x07, 0, "", "the void"));
        ParseChatEvent(Main(), Event(0x07, 0, "", "The Void"));
        // TCP keeps the order of bytes, so once this marker has arrived, anything the events sent
        // must be in front of it.
        modBnet::SendChat(Main(), "/last");
        receiveUntil(ChatMessage("/last"));
        // Exactly one reply, from the second event; the channel in lower case sent nothing.
        QCOMPARE(received, ChatMessage("/unignore Zed") + ChatMessage("/last"));

        const QByteArray notice =
            "You have joined The Void.  You can only see the users in here, and cannot see "
            "users that leave or join!  Also you cannot hear other users or talk to other users "
            "except by whisper!  And you cannot squelch other users.";
        // The red notice comes before the line that names the channel, and only for the exact
        // name.
        QCOMPARE(NewLog(), (QByteArrayList{Line({{"Joined channel the void", colour::Yellow}}),
                                           Line({{notice, colour::Red}}),
                                           Line({{"Joined channel The Void", colour::Yellow}})}));
        QCOMPARE(MirroredLines(),
                 (QByteArrayList{"Joined channel: the void", "Joined channel: The Void"}));
        // The one line already logged belongs to the first channel, so the mirror ran before the
        // notice was written.
        QCOMPARE(mirrored_.last().logLines, 1);
        // Closed here because the server is local to this test, while the window lives on until
        // cleanup().
        Main().sckBnet.Close();
    }
};

ZARVO_TEST(ParseChatEventTest)
#include "tst_ParseChatEvent.moc"
