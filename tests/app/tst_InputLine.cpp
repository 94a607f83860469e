// The input line's Enter handling, "/uptime" and "/clear", the three timers and FormatDuration.
#include "AppFixture.h"
#include "TestRegistry.h"
#include "app/Duration.h"
#include "bnet/SendChat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>

using namespace apptest;

namespace {

// The Battle.net side of sckBnet: collects what the client sends.
class BnetPeer {
public:
    // Each wait is bounded at five seconds, and false means that the connection never came up, so
    // callers wrap this in QVERIFY. The other methods need it to have succeeded first.
    bool Connect(frmMain& main)
    {
        if (!ConnectLocally(main.sckBnet, server_))
            return false;
        if (!QTest::qWaitFor([this] { return server_.hasPendingConnections(); }, 5000))
            return false;
        peer_ = server_.nextPendingConnection();
        // With the socket itself as context object, the connection ends when the socket is
        // destroyed. TCP may split or join messages at will, so the bytes are only collected here
        // and ChatLines() finds the messages in them.
        QObject::connect(peer_, &QTcpSocket::readyRead, peer_,
                         [this] { received_ += peer_->readAll(); });
        return true;
    }

    // The text of every chat-line message (0x0E) received so far, in order.
    QList<QByteArray> ChatLines() const
    {
        QList<QByteArray> lines;
        const QByteArray& data = received_;
        // A message is 0xFF, an id, a two-byte length that counts this four-byte header, then the
        // body. The buffer is read from its start at each call, so a message that was still
        // incomplete last time is found once its rest has arrived.
        for (qsizetype i = 0; i + 4 <= data.size();) {
            // Low byte first: 0x0A 0x00 is 10, the length of a chat line "hello" (4 header bytes,
            // 5 letters, 1 closing byte). The quint8 casts keep bytes above 0x7F from turning
            // negative where char is signed.
            const int length = quint8(data[i + 2]) | (quint8(data[i + 3]) << 8);
            // A length below 4 could not even cover the header, and a length of 0 would leave i
            // where it is and loop for ever. The last check keeps the read inside the buffer when
            // a message has only partly arrived.
            if (quint8(data[i]) != 0xFF || length < 4 || i + length > data.size()) {
                ++i; // the protocol byte before the first message
                continue;
            }
            // The 5 taken off is the four-byte header and the byte that closes the text: a length
            // of 10 gives the 5 letters of "hello".
            if (quint8(data[i + 1]) == 0x0E)
                lines.append(data.mid(i + 4, length - 5));
            i += length;
        }
        return lines;
    }

    // Ends the connection from the server's side; the client's socket is then closing (8).
    bool CloseFromServer(frmMain& main)
    {
        // Null until Connect() has succeeded, and again if the socket has been destroyed.
        if (!peer_)
            return false;
        peer_->disconnectFromHost();
        // Waits for the client to notice: until its event loop has handled the disconnect, its
        // socket still counts as connected and a test would exercise the wrong state.
        return QTest::qWaitFor(
            [&main] { return main.sckBnet.State() == platform::Socket::sckClosing; }, 5000);
    }

    // Sends a marker after the step under test and waits for it, so that everything the step
    // sent has arrived too; gives every chat line so far, the markers left out.
    QList<QByteArray> LinesBefore(frmMain& main, const QByteArray& marker = "/marker")
    {
        // Markers of earlier calls stay in the buffer, so the wait is for one more than there
        // were, not for the first. TCP keeps the order, so once the new marker is here, whatever
        // the client sent before it is here as well.
        const qsizetype markers = ChatLines().count(marker);
        modBnet::SendChat(main, marker);
        // On a timeout the result is a line no test expects, so the caller's comparison fails and
        // prints the reason instead of passing on an empty list.
        if (!QTest::qWaitFor([&] { return ChatLines().count(marker) > markers; }, 5000))
            return {"<marker never arrived>"};
        QList<QByteArray> lines = ChatLines();
        // Only the marker of this call is taken out. A test that calls this repeatedly has to keep
        // to one marker, or the others show up as chat lines.
        lines.removeAll(marker);
        return lines;
    }

private:
    // The server is the parent of the socket it hands out and deletes it with itself; peer_ only
    // watches it, hence the QPointer.
    QTcpServer server_;
    QPointer<QTcpSocket> peer_;
    QByteArray received_;
};

// Sets the text in one go, without showing the window or giving it focus, so completion plays no
// part. Tests in which completion matters use TypeKeys().
void Type(frmMain& main, const QString& text)
{
    QLineEdit* edit = main.txtSend->lineEdit();
    edit->setText(text);
    // The window system hands keys to the combo box, which has the focus; its line edit is
    // only its focus proxy's target.
    QTest::keyClick(main.txtSend, Qt::Key_Return);
}

// Types text key by key into the shown window with the input line focused, as the operator
// does (the line edit's completion, for one, works only while it has the focus), then Enter.
bool TypeKeys(frmMain& main, const QString& text)
{
    // Only an active window can give its input line the keyboard. A second call finds the window
    // already shown and skips this wait.
    if (!main.isVisible()) {
        main.show();
        if (!QTest::qWaitForWindowActive(&main))
            return false;
    }
    main.txtSend->setFocus();
    if (!QTest::qWaitFor([&main] { return main.txtSend->lineEdit()->hasFocus(); }, 5000))
        return false;
    // The keys go in at the cursor and do not replace what is there, so the line has to be empty
    // beforehand. After a line that was sent it is; after one that was kept it is not.
    QTest::keyClicks(main.txtSend, text);
    QTest::keyClick(main.txtSend, Qt::Key_Return);
    return true;
}

} // namespace

// Each test but formatDuration builds its own AppFixture, and those that need a connection add a
// BnetPeer. Time is set by hand through app.tick, and the timer handlers are mostly called
// directly, so no test waits out a real minute. A slot ending in _data supplies the rows for the
// slot of the same name without it.
class InputLineTest : public QObject {
    Q_OBJECT

private slots:
    void formatDuration_data();
    void formatDuration();
    void enterDoesNothingWhileClosed();
    void enterSendsTheLine();
    void typedTextIsWhatGoesOut_data();
    void typedTextIsWhatGoesOut();
    void enterKeepsTheLineUnlessItWentOut_data();
    void enterKeepsTheLineUnlessItWentOut();
    void uptimeReport_data();
    void uptimeReport();
    void clearEmptiesTheLogAndIsSent_data();
    void clearEmptiesTheLogAndIsSent();
    void idleMessageEveryDelayTicks_data();
    void idleMessageEveryDelayTicks();
    void idleTimerWaits_data();
    void idleTimerWaits();
    void idleCountNeverOverflows();
    void idleTickReadsSettingsAgainAfterCancel();
    void awayMessage_data();
    void awayMessage();
    void timersAtStartUpAndTmrDelay();
};

// Most values are sums of whole units: 90061001 is 86400000 + 3600000 + 60000 + 1000 + 1, one of
// each from day to millisecond. In styles 4 and 3 leading units that are zero are left out, and
// only the leading one takes a singular, so 61000 gives "1 minute, 1 seconds"; seconds stay plural
// even when they lead. Style 3 drops the seconds without rounding, so 150000, two and a half
// minutes, is "2 minutes".
void InputLineTest::formatDuration_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("words");
    const auto row = [](const char* name, qint64 ms, int style, const char* words) {
        QTest::newRow(name) << ms << style << QByteArray(words);
    };
    row("4: zero", 0, 4, "0");
    row("4: under a second", 999, 4, "0");
    row("4: one second", 1000, 4, "1 seconds");
    row("4: a minute", 61000, 4, "1 minute, 1 seconds");
    row("4: an hour", 3600000, 4, "1 hour, 0 minutes, 0 seconds");
    row("4: a day", 90061000, 4, "1 day, 1 hours, 1 minutes, 1 seconds");
    row("4: two days", 172800000, 4, "2 days, 0 hours, 0 minutes, 0 seconds");
    row("4: plural leader", 7322000, 4, "2 hours, 2 minutes, 2 seconds");
    row("3: under a minute", 59999, 3, "");
    row("3: one minute", 60000, 3, "1 minute");
    row("3: minutes", 150000, 3, "2 minutes");
    row("3: an hour", 3660000, 3, "1 hour and 1 minutes");
    row("3: hours", 7200000, 3, "2 hours and 0 minutes");
    row("3: a day", 90000000, 3, "1 day, 1 hours and 0 minutes");
    row("3: days", 180000000, 3, "2 days, 2 hours and 0 minutes");
    row("2", 90061001, 2, "1:1:1:1:1");
    row("1", 90061001, 1, "1 days, 1 hours, 1 minutes, 1 seconds");
    row("0", 90061001, 0, "1 days, 1 hours, 1 minutes, 1 seconds, 1 milliseconds");
    row("unknown style", 90061001, 7, "");
    row("negative style", 1000, -1, "");
    // Elapsed tick counts reach 2^32 - 1; they are shown whole.
    row("beyond 2^31", 3000000000LL, 4, "34 days, 17 hours, 20 minutes, 0 seconds");
    // Division goes towards zero: -61001 is minus one minute, one second and one millisecond,
    // while days and hours stay 0 and do not become -1.
    row("negative", -61001, 2, "0:0:-1:-1:-1");
}

void InputLineTest::formatDuration()
{
    QFETCH(qint64, ms);
    QFETCH(int, style);
    QFETCH(QByteArray, words);
    QCOMPARE(FormatDuration(ms, style), words);
}

// With no connection the line must stay where it is, and must be neither remembered in the
// drop-down list, echoed, nor counted as activity.
void InputLineTest::enterDoesNothingWhileClosed()
{
    AppFixture app;
    const QByteArray log = app.LogBytes();

    Type(*app.main, QStringLiteral("hello"));

    QCOMPARE(app.main->txtSend->currentText(), QStringLiteral("hello"));
    QCOMPARE(app.main->txtSend->count(), 0);
    QCOMPARE(app.LogBytes(), log);
    QCOMPARE(app.main->LogonState.LastActivityTick, 0u);
}

void InputLineTest::enterSendsTheLine()
{
    // The echo in the log carries this name, as "<Me> ".
    AppFixture app("[Main]\r\nUsername=Me\r\n");
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    app.tick = 123456;

    Type(*app.main, QStringLiteral("hello there"));
    // Any key but Enter is typed as usual.
    QTest::keyClick(app.main->txtSend->lineEdit(), Qt::Key_A);

    // The marker is a slash command and so leaves no echo, which is why the log can still be
    // expected to end with the typed line further down.
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>{"hello there"});
    QCOMPARE(app.main->txtSend->currentText(), QStringLiteral("a"));
    QCOMPARE(app.main->LogonState.LastActivityTick, 123456u);
    QVERIFY(app.LogBytes().endsWith("<Me> hello there\r\n"));
}

// In both rows completion could alter what was typed: "hel" could grow into "hello there", and
// "hello" could take on the capital of the remembered "Hello".
void InputLineTest::typedTextIsWhatGoesOut_data()
{
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("typed");
    QTest::newRow("start of a remembered line") << "hello there"
                                                << "hel";
    QTest::newRow("remembered line in other letter case") << "Hello"
                                                          << "hello";
}

void InputLineTest::typedTextIsWhatGoesOut()
{
    QFETCH(QString, remembered);
    QFETCH(QString, typed);
    AppFixture app("[Main]\r\nUsername=Me\r\n");
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    QVERIFY(TypeKeys(*app.main, remembered));
    // Without the remembered entry there would be nothing to complete from, and the second half of
    // the test would pass without proving anything.
    QCOMPARE(app.main->txtSend->itemText(0), remembered);

    QVERIFY(TypeKeys(*app.main, typed));

    QCOMPARE(peer.LinesBefore(*app.main),
             (QList<QByteArray>{remembered.toLatin1(), typed.toLatin1()}));
    QVERIFY(app.LogBytes().endsWith("<Me> " + typed.toLatin1() + "\r\n"));
}

// A line that cannot go out stays in the input line, unechoed, with nothing else done.
void InputLineTest::enterKeepsTheLineUnlessItWentOut_data()
{
    // Chooses who ends the connection: true is the server, false is the client through
    // CloseBnet(). The connection is up at first in all rows.
    QTest::addColumn<bool>("everConnected");
    QTest::addColumn<QString>("typed");
    QTest::newRow("closed") << false << "HELLO";
    QTest::newRow("closed by the server") << true << "HELLO";
    QTest::newRow("clear, closed by the server") << true << "/clear";
}

// "hello" is sent first so that the list holds an entry that differs from "HELLO" only in letter
// case. Neither Enter nor the loss of focus may then swap the typed text for that entry, and the
// count of 1 shows that nothing was added to the list.
void InputLineTest::enterKeepsTheLineUnlessItWentOut()
{
    QFETCH(bool, everConnected);
    QFETCH(QString, typed);
    AppFixture app("[Main]\r\nUsername=Me\r\n");
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    QVERIFY(TypeKeys(*app.main, QStringLiteral("hello")));
    if (everConnected)
        QVERIFY(peer.CloseFromServer(*app.main));
    else
        app.main->CloseBnet();
    // Taken after the connection has ended, so that anything logged about the closing is not
    // mistaken for an effect of Enter.
    const QByteArray log = app.LogBytes();
    const quint32 activity = app.main->LogonState.LastActivityTick;
    app.tick = 777;

    QVERIFY(TypeKeys(*app.main, typed));

    QCOMPARE(app.main->txtSend->currentText(), typed);
    QCOMPARE(app.main->txtSend->count(), 1);
    QCOMPARE(app.LogBytes(), log);
    QCOMPARE(app.main->LogonState.LastActivityTick, activity);
    // Leaving the line keeps the text too.
    app.main->RTB->setFocus();
    QTRY_VERIFY(app.main->RTB->hasFocus());
    QCOMPARE(app.main->txtSend->currentText(), typed);
}

// The four lines are now - start, now - connect, now itself and now - activity. In the first row
// the last is 90066000 - 90065001 = 999 ms, which is under a second and so "0". Across the wrap
// the unsigned difference still holds: 4000 - 0xFFFFF000 is 8096, hence 8 seconds.
void InputLineTest::uptimeReport_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("connect");
    QTest::addColumn<quint32>("activity");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("plain") << "/uptime" << 5000u << 90005000u << 90065001u << 90066000u
                           << QList<QByteArray>{
                                  "Bot Uptime:\t\t1 day, 1 hours, 1 minutes, 1 seconds",
                                  "Connected to Battle.net:\t1 minute, 1 seconds",
                                  "Computer Uptime:\t\t1 day, 1 hours, 1 minutes, 6 seconds",
                                  "Idle for:\t\t\t0"};
    QTest::newRow("capitals and more text")
        << "/UpTime please" << 1000u << 2000u << 3000u << 4000u
        << QList<QByteArray>{"Bot Uptime:\t\t3 seconds", "Connected to Battle.net:\t2 seconds",
                             "Computer Uptime:\t\t4 seconds", "Idle for:\t\t\t1 seconds"};
    // Stamps taken before the tick count wrapped still give the time since.
    QTest::newRow("across the wrap")
        << "/uptime" << 0xFFFFF000u << 0xFFFFFF00u << 0u << 4000u
        << QList<QByteArray>{"Bot Uptime:\t\t8 seconds", "Connected to Battle.net:\t4 seconds",
                             "Computer Uptime:\t\t4 seconds", "Idle for:\t\t\t4 seconds"};
    // 3000000000 is above 2^31 - 1 and would turn negative if a signed 32-bit number were used on
    // the way.
    QTest::newRow("computer up for 34 days")
        << "/uptime" << 2999999000u << 2999999000u << 2999999000u << 3000000000u
        << QList<QByteArray>{"Bot Uptime:\t\t1 seconds", "Connected to Battle.net:\t1 seconds",
                             "Computer Uptime:\t\t34 days, 17 hours, 20 minutes, 0 seconds",
                             "Idle for:\t\t\t1 seconds"};
}

void InputLineTest::uptimeReport()
{
    QFETCH(QString, typed);
    QFETCH(quint32, start);
    QFETCH(quint32, connect);
    QFETCH(quint32, activity);
    QFETCH(quint32, now);
    QFETCH(QList<QByteArray>, lines);
    // The false leaves the start to app.Start(), so that the tick set in between is the one the
    // bot takes as its start.
    AppFixture app(QByteArray(), false);
    app.tick = start;
    app.Start();
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    // Set after connecting, so that nothing stamped during the connection can replace the row's
    // values.
    app.main->LogonState.ConnectTick = connect;
    app.main->LogonState.LastActivityTick = activity;
    app.main->ClearChat();
    app.tick = now;

    Type(*app.main, typed);

    QList<Line> expected;
    for (const QByteArray& line : lines)
        expected.append({{QString::fromLatin1(line), colour::Yellow}});
    QCOMPARE(app.LogLines(), expected);
    QCOMPARE(app.main->txtSend->currentText(), QString());
    // Unlike "/clear", this command is answered locally: it neither counts as activity nor reaches
    // the server.
    QCOMPARE(app.main->LogonState.LastActivityTick, activity);
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>());
}

void InputLineTest::clearEmptiesTheLogAndIsSent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("small") << "/clear";
    QTest::newRow("capitals") << "/CLEAR";
    QTest::newRow("mixed, with more") << "/cLeAr all";
}

// The command is recognised in any letter case and with more text after it, yet goes out exactly
// as typed, and it counts as activity.
void InputLineTest::clearEmptiesTheLogAndIsSent()
{
    QFETCH(QString, typed);
    AppFixture app;
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    app.tick = 99999;

    Type(*app.main, typed);

    // A slash command has no echo, so the log stays empty.
    QCOMPARE(app.LogBytes(), QByteArray());
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>{typed.toLatin1()});
    QCOMPARE(app.main->LogonState.LastActivityTick, 99999u);
    QCOMPARE(app.main->txtSend->currentText(), QString());
}

// The message is due at the first tick whose count is not below the delay, and the count then
// starts again. A delay of 2.5 is thus met at 3, and 0 acts like 1.
void InputLineTest::idleMessageEveryDelayTicks_data()
{
    QTest::addColumn<QByteArray>("delay");
    QTest::addColumn<QList<int>>("sentAt");
    QTest::newRow("3") << QByteArray("3") << QList<int>{3, 6, 9};
    QTest::newRow("1") << QByteArray("1") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("0") << QByteArray("0") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("2.5 rounds up") << QByteArray("2.5") << QList<int>{3, 6, 9};
    QTest::newRow("number then text") << QByteArray("4 min") << QList<int>{4, 8};
    // Typed into the field, so longer than the file's values can be: still the number it is.
    QTest::newRow("very long fraction") << ("4." + QByteArray(400, '0')) << QList<int>{4, 8};
}

void InputLineTest::idleMessageEveryDelayTicks()
{
    QFETCH(QByteArray, delay);
    QFETCH(QList<int>, sentAt);
    AppFixture app("[Idle]\r\nMessage=still here\r\nDelay=" + delay + "\r\n");
    app.main->Setup().txtDelay.setText(QString::fromLatin1(delay));
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));

    QList<int> sent;
    for (int tick = 1; tick <= 9; ++tick) {
        // The operator's typing neither resets the count nor is an idle message.
        if (tick == 5)
            Type(*app.main, QStringLiteral("typing"));
        app.main->Idle_Timer();
        // The list holds all lines since the connection began, so a message went out in this tick
        // exactly when the number of "still here" exceeds the ticks noted so far. The line
        // "typing" is in the list too but does not match.
        const QList<QByteArray> lines = peer.LinesBefore(*app.main, "/tick");
        if (lines.count("still here") > sent.size())
            sent.append(tick);
    }
    QCOMPARE(sent, sentAt);
}

void InputLineTest::idleTimerWaits_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("serverClosed");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("delay");
    QTest::newRow("closed") << false << false << QByteArray("msg") << QByteArray("1");
    QTest::newRow("closed by the server") << true << true << QByteArray("msg") << QByteArray("1");
    QTest::newRow("no message") << true << false << QByteArray() << QByteArray("1");
    QTest::newRow("no delay") << true << false << QByteArray("msg") << QByteArray();
    QTest::newRow("delay not a number") << true << false << QByteArray("msg") << QByteArray("soon");
}

void InputLineTest::idleTimerWaits()
{
    QFETCH(bool, connected);
    QFETCH(bool, serverClosed);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, delay);
    AppFixture app("[Idle]\r\nMessage=" + message + "\r\nDelay=" + delay + "\r\n");
    BnetPeer peer;
    if (connected)
        QVERIFY(peer.Connect(*app.main));
    if (serverClosed)
        QVERIFY(peer.CloseFromServer(*app.main));
    // Neither 0 nor 1, so that a reset and a further count would both show. With a delay of 1 the
    // message would also be due at once if the timer did not hold back.
    app.main->IdleMinutes = 7;
    const QByteArray log = app.LogBytes();

    for (int i = 0; i < 3; ++i)
        app.main->Idle_Timer();

    QCOMPARE(app.main->IdleMinutes, qint16(7));
    QCOMPARE(app.LogBytes(), log);
    // The marker can only arrive over an open connection; in the closed rows the unchanged count
    // and log have to do.
    if (connected && !serverClosed)
        QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>());
}

void InputLineTest::idleCountNeverOverflows()
{
    AppFixture app("[Idle]\r\nMessage=msg\r\nDelay=40000\r\n");
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    // One below the largest qint16: the first tick reaches 32767, and the other two would overflow
    // if the count went on.
    app.main->IdleMinutes = 32766;

    for (int i = 0; i < 3; ++i)
        app.main->Idle_Timer();

    // The count stops at its largest value; a delay above it never comes due.
    QCOMPARE(app.main->IdleMinutes, qint16(32767));
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>());

    // A delay of exactly the largest value is still reached.
    app.main->Setup().txtDelay.setText(QStringLiteral("32767"));
    // The count already stands at 32767 and cannot rise, so this tick works only if the delay is
    // compared with "at least". Sending then sets the count back to 0.
    app.main->Idle_Timer();
    QCOMPARE(app.main->IdleMinutes, qint16(0));
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>{"msg"});
}

void InputLineTest::idleTickReadsSettingsAgainAfterCancel()
{
    AppFixture app("[Idle]\r\nMessage=old\r\nDelay=1\r\n");
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    app.main->Setup().cmdCancel_Click();
    QVERIFY(!app.main->HasSetup());
    // Written while no setup window exists, so "new" can only come from a fresh reading of the
    // file.
    app.WriteIni("[Idle]\r\nMessage=new\r\nDelay=1\r\n");
    app.tick = 424242;

    app.main->Idle_Timer();

    QVERIFY(app.main->HasSetup());
    // Building the setup window again also stamps the start tick anew.
    QCOMPARE(app.main->StartTick, 424242u);
    QCOMPARE(peer.LinesBefore(*app.main), QList<QByteArray>{"new"});
}

// The limit is 120000 ms since the last activity: 120999 - 1000 is one short of it. Across the
// wrap, 150000 - 0xFFFFFF00 is 150256 ms, still two whole minutes. The wording is that of
// FormatDuration's style 3: 3700000 ms is 61 minutes and 40 seconds, given as "1 hour and 1
// minutes".
void InputLineTest::awayMessage_data()
{
    QTest::addColumn<quint32>("activity");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QList<QByteArray>>("sent");
    const QByteArray twoMinutes = "/away This bot has been idle for 2 minutes.";
    QTest::newRow("just under two minutes") << 1000u << 120999u << QList<QByteArray>();
    QTest::newRow("exactly two minutes") << 1000u << 121000u << QList<QByteArray>{twoMinutes};
    QTest::newRow("two and a half") << 1000u << 151000u << QList<QByteArray>{twoMinutes};
    QTest::newRow("across the wrap") << 0xFFFFFF00u << 150000u << QList<QByteArray>{twoMinutes};
    QTest::newRow("an hour") << 0u << 3700000u
                             << QList<QByteArray>{
                                    "/away This bot has been idle for 1 hour and 1 minutes."};
}

void InputLineTest::awayMessage()
{
    QFETCH(quint32, activity);
    QFETCH(quint32, now);
    QFETCH(QList<QByteArray>, sent);
    AppFixture app;
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    app.main->LogonState.LastActivityTick = activity;
    app.tick = now;

    app.main->TimerAway_Timer();

    QCOMPARE(peer.LinesBefore(*app.main), sent);
}

void InputLineTest::timersAtStartUpAndTmrDelay()
{
    AppFixture app;
    QVERIFY(app.main->Idle.isActive());
    QCOMPARE(app.main->Idle.interval(), 60000);
    QVERIFY(app.main->TimerAway.isActive());
    QCOMPARE(app.main->TimerAway.interval(), 45000);
    QVERIFY(!app.main->TmrDelay.isActive());
    QCOMPARE(app.main->TmrDelay.interval(), 100);

    // The pause stops itself after one tick; the caller waits for that.
    app.main->TmrDelay.start();
    QTRY_VERIFY_WITH_TIMEOUT(!app.main->TmrDelay.isActive(), 5000);

    // The away timer is driven by its own ticks, again and again while idle.
    BnetPeer peer;
    QVERIFY(peer.Connect(*app.main));
    app.main->LogonState.LastActivityTick = 0;
    // 200000 ms after the activity stamp is 3 minutes and 20 seconds, reported as 3 minutes. The
    // tick stands still from here on, so the text does not change between ticks of the timer.
    app.tick = 200000;
    // One millisecond in place of the usual 45 seconds, so that the real timer fires within the
    // wait. Two lines are needed to show that sending the first neither stops the timer nor counts
    // as activity.
    app.main->TimerAway.start(1);
    QTRY_VERIFY_WITH_TIMEOUT(peer.ChatLines().size() >= 2, 5000);
    app.main->TimerAway.stop();
    QCOMPARE(peer.ChatLines().first(), QByteArray("/away This bot has been idle for 3 minutes."));
}

ZARVO_TEST(InputLineTest)
#include "tst_InputLine.moc"
