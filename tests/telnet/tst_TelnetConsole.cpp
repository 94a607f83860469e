// Tests the telnet console on the main window with real TCP clients: password and its hidden
// echo, greeting, negotiation in the output, relay and its pace, character sets, the guards
// against guessing, silent clients and slow readers, where it listens, bad settings and
// switching it off.
#include "../app/AppFixture.h"
#include "ConsoleClient.h"
#include "TestRegistry.h"

#include "platform/DataProtection.h"
#include "telnet/TelnetConsole.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using apptest::Line;
using apptest::Piece;
using telnettest::ConsoleClient;
using telnettest::Wait;

namespace {

const QString ClientAddress = QStringLiteral("127.0.0.42");
const QString BnetAddress = QStringLiteral("127.0.0.43");

const QByteArray WillEcho("\xff\xfb\x01");
const QByteArray WontEcho("\xff\xfc\x01");
const QByteArray DoEcho("\xff\xfd\x01");
const QByteArray DontEcho("\xff\xfe\x01");
const QByteArray WillTimingMark("\xff\xfb\x06");
// What telnet sends for Ctrl-C: interrupt, then a timing mark to learn where output resumes.
const QByteArray Interrupt("\xff\xf4\xff\xfd\x06");

// A client on plain system calls, to see how the console ends its connection: with a reset
// (the system's queue thrown away) or an orderly close (the queue delivered first).
class RawClient {
public:
    ~RawClient()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool Connect(const QString& address, quint16 port, int receiveBuffer)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 ||
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
            return false;
        sockaddr_in end{};
        end.sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.toLatin1().constData(), &end.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) != 0)
            return false;
        end.sin_port = htons(port);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0;
    }

    bool Send(const QByteArray& bytes)
    {
        return ::send(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    }

    // Reads whatever comes until the connection ends: 0 for an orderly close, else the error.
    bool ReadToEnd(int& end, qint64& total)
    {
        return QTest::qWaitFor(
            [&] {
                char buffer[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n > 0) {
                        total += n;
                        continue;
                    }
                    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                        return false;
                    end = n == 0 ? 0 : errno;
                    return true;
                }
            },
            Wait);
    }

    int fd = -1;
};

// The main window with the console's settings, and a Battle.net peer to see what is said.
class ConsoleRig {
public:
    ConsoleRig()
        : port(telnettest::FreePort()),
          app("[Main]\r\nUsername=Zed\r\n[Telnet]\r\nEnabled=1\r\nPort=" +
              QByteArray::number(port) + "\r\nPassword=pw\r\n")
    {
        main().Telnet->timing = {2000, 40, 200};
    }

    frmMain& main() { return *app.main; }
    telnet::TelnetConsole& console() { return *app.main->Telnet; }

    // Opens the Battle.net connection to a local peer, so that SendChat sends.
    bool ConnectBnet()
    {
        if (!bnetServer.listen(QHostAddress(BnetAddress)))
            return false;
        main().sckBnet.Connect(BnetAddress, bnetServer.serverPort());
        if (!bnetServer.waitForNewConnection(Wait))
            return false;
        bnetPeer = bnetServer.nextPendingConnection();
        return QTest::qWaitFor([&] { return main().sckBnet.State() == 7; }, Wait);
    }

    // The chat lines (message 0x0E texts) the peer received, once count of them are there.
    // Waits on events rather than polling, so a fast flood is not slowed down by the wait.
    QList<QByteArray> WaitForSaid(int count, int timeoutMs = Wait,
                                  const std::function<void()>& watch = {})
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (watch)
                watch();
            ReadBnet();
            if (said.size() >= count || clock.elapsed() >= timeoutMs)
                return said;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }
    void ReadBnet()
    {
        bnetBytes += bnetPeer->readAll();
        // The logon's unframed protocol byte comes first.
        if (parsed == 0 && bnetBytes.startsWith('\x01'))
            parsed = 1;
        while (parsed + 4 <= bnetBytes.size()) {
            const int length = quint8(bnetBytes[parsed + 2]) | (quint8(bnetBytes[parsed + 3]) << 8);
            if (length < 5 || parsed + length > bnetBytes.size())
                break;
            if (bnetBytes[parsed + 1] == 0x0E)
                said.append(bnetBytes.mid(parsed + 4, length - 5));
            parsed += length;
        }
    }

    bool Listening() { return main().sckTelnet.State() == 2; }

    bool HasLine(const Line& line) const { return app.LogLines().contains(line); }
    int CountLines(const QString& start) const
    {
        int count = 0;
        for (const Line& line : app.LogLines())
            count += !line.isEmpty() && line.first().text.startsWith(start);
        return count;
    }

    // A client that gave the password key by key.
    bool LogOn(ConsoleClient& client)
    {
        return client.Connect(port) && client.TypeKeys("pw\r\n", console()) &&
               QTest::qWaitFor([&] { return main().sckTelnet.Tag == "O"; }, Wait);
    }

    quint16 port;
    apptest::AppFixture app;
    QTcpServer bnetServer;
    QTcpSocket* bnetPeer = nullptr;
    QByteArray bnetBytes;
    qsizetype parsed = 0;
    QList<QByteArray> said;
};

} // namespace

class TelnetConsoleTest : public QObject {
    Q_OBJECT
private slots:
    void keyByKeyLogOnGreetsThenMirrorsAndRelays()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().Setup().ShowGreeting(QStringLiteral("Welcome\nto\u00a0Zarvo"));
        rig.main().StartTelnetListener();
        QVERIFY(rig.Listening());

        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        QVERIFY(client.TypeKeys("p", rig.console()));
        QVERIFY(rig.console().AwaitingPassword());
        // Silent before the password: nothing on connect, no mirrored line.
        rig.main().MirrorToTelnet("<Someone> too early");
        QVERIFY(client.TypeKeys("w\r\n", rig.console()));
        QTRY_VERIFY(rig.HasLine({{"Password accepted from 127.0.0.42", colour::Yellow}}));
        QCOMPARE(rig.main().sckTelnet.Tag, QString("O"));
        QVERIFY(client.WaitFor("Welcome\r\nto\xa0Zarvo\r\n"));
        QCOMPARE(client.received, WillEcho + WontEcho + "Welcome\r\nto\xa0Zarvo\r\n");

        rig.main().MirrorToTelnet("<Someone> hello");
        QVERIFY(client.WaitFor("<Someone> hello\r\n"));
        QCOMPARE(client.received,
                 WillEcho + WontEcho + "Welcome\r\nto\xa0Zarvo\r\n<Someone> hello\r\n");

        // Key by key, erasing a typo, and a line-mode line.
        QVERIFY(client.TypeKeys("hx\bi\r\n", rig.console()));
        client.Write("there you are\r\n");
        QCOMPARE(rig.WaitForSaid(2),
                 (QList<QByteArray>{"Telnet user says: hi", "Telnet user says: there you are"}));
        QVERIFY(rig.bnetBytes.contains(QByteArray("\xff\x0e\x19\x00Telnet user says: hi\0", 25)));
        QVERIFY(
            rig.HasLine({{"<Zed> ", colour::Cyan}, {"Telnet user says: hi", colour::LightGrey}}));
    }

    void keySequencesAreNotSaid()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().StartTelnetListener();
        ConsoleClient client(QStringLiteral("127.0.0.190"));
        QVERIFY(rig.LogOn(client));
        // Character mode: each key is a write of its own, an arrow or F-key its whole sequence.
        QVERIFY(client.TypeKeys("h", rig.console()));
        client.Write("\x1b[D");
        client.Write("\x1bOP");
        client.Write("\x1b[1;5C");
        QVERIFY(client.TypeKeys("i\r\n", rig.console()));
        // Line mode, with a sequence inside the line and one that ends in the next write.
        client.Write("up\x1b[A\x1b");
        client.Write("[Bdown\r\n");
        QCOMPARE(rig.WaitForSaid(2),
                 (QList<QByteArray>{"Telnet user says: hi", "Telnet user says: updown"}));
    }

    void whatIsSentIsTelnetData()
    {
        ConsoleRig rig;
        // U+00FF is the byte 0xFF in the chat's encoding, which telnet reads as IAC.
        rig.main().Setup().ShowGreeting(QStringLiteral("Hi \u00ff\nthere"));
        rig.main().StartTelnetListener();
        ConsoleClient client(QStringLiteral("127.0.0.191"));
        QVERIFY(rig.LogOn(client));
        QVERIFY(client.WaitFor("there\r\n"));

        // Chat text from anyone in the channel: commands and line ends in it stay text.
        rig.main().MirrorToTelnet("<Evil> \xff\xfb\x01 echo off");
        rig.main().MirrorToTelnet("<Evil> a\r\nPassword accepted\rb\nc\xff");
        // Terminal commands (a title change, a bell, erasing) stay text as well; a tab is kept.
        rig.main().MirrorToTelnet("<Evil> \x1b]0;owned\x07\x1b[2Jx\by\x7f\tz");
        QVERIFY(client.WaitFor("\tz\r\n"));
        QCOMPARE(client.received, WillEcho + WontEcho +
                                      "Hi \xff\xff\r\nthere\r\n"
                                      "<Evil> \xff\xff\xfb  echo off\r\n"
                                      "<Evil> a  Password accepted b c\xff\xff\r\n"
                                      "<Evil>  ]0;owned  [2Jx y \tz\r\n");
    }

    void passwordIsNotEchoed_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("acknowledgement");
        QTest::newRow("negotiating client") << DoEcho << DontEcho;
        QTest::newRow("silent client") << QByteArray() << QByteArray();
    }

    void passwordIsNotEchoed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, acknowledgement);
        ConsoleRig rig;
        rig.main().Setup().ShowGreeting(QStringLiteral("Hi"));
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        QVERIFY(client.WaitFor(WillEcho));
        client.Write(answer);
        QVERIFY(client.TypeKeys("pw", rig.console()));
        // The offer once, no answer to the answer, and nothing of what was typed.
        QVERIFY(client.ExpectSilence(100));
        QCOMPARE(client.received, WillEcho);

        QVERIFY(client.TypeKeys("\r\n", rig.console()));
        QVERIFY(client.WaitFor("Hi\r\n"));
        QCOMPARE(client.received, WillEcho + WontEcho + "Hi\r\n");
        client.Write(acknowledgement);
        QVERIFY(client.TypeKeys("typed\r\n", rig.console()));
        QVERIFY(client.ExpectSilence(100));
        QCOMPARE(client.received, WillEcho + WontEcho + "Hi\r\n");
    }

    void timingMarkKeepsItsPlaceInTheOutput()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(rig.LogOn(client));
        QVERIFY(client.WaitFor(WontEcho));
        rig.main().MirrorToTelnet("<Ann> before");
        // Ctrl-C in the middle of a line: the mark is answered after what was sent before it,
        // and the line goes on.
        client.Write("hal" + Interrupt);
        QVERIFY(client.WaitFor(WillTimingMark));
        rig.main().MirrorToTelnet("<Ann> after");
        client.Write("f\r\n");
        QVERIFY(client.WaitFor("after\r\n"));
        QCOMPARE(client.received,
                 WillEcho + WontEcho + "<Ann> before\r\n" + WillTimingMark + "<Ann> after\r\n");
        QCOMPARE(rig.WaitForSaid(1), QList<QByteArray>{"Telnet user says: half"});
        QVERIFY(rig.main().sckTelnet.State() == 7);
    }

    void utf8Client()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        frmSetup& setup = rig.main().Setup();
        setup.txtTelnetCharset.setText(QStringLiteral("utf-8"));
        setup.txtTelnetPass.setText(QStringLiteral("p\u00e9"));
        setup.ShowGreeting(QStringLiteral("Caf\u00e9"));
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        client.Write("p\xc3\xa9\r\n");
        QVERIFY(client.WaitFor("Caf\xc3\xa9\r\n"));

        // Euro, y diaeresis (no IAC in UTF-8), a right angle quote and an unassigned byte.
        rig.main().MirrorToTelnet("<Ann> \x80 \xff \x9b \x81!");
        QVERIFY(client.WaitFor("!\r\n"));
        QCOMPARE(client.received, WillEcho + WontEcho + "Caf\xc3\xa9\r\n" +
                                      "<Ann> \xe2\x82\xac \xc3\xbf \xe2\x80\xba  !\r\n");
        client.Write("\xc3\xa9t\xc3\xa9 \xe4\xb8\x80\r\n");
        QCOMPARE(rig.WaitForSaid(1), QList<QByteArray>{"Telnet user says: \xe9t\xe9 ?"});
    }

    void passwordIsReadAtEachArrival()
    {
        ConsoleRig rig;
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        QVERIFY(client.TypeKeys("tw", rig.console()));
        rig.main().Setup().txtTelnetPass.setText(QStringLiteral("two"));
        QVERIFY(client.TypeKeys("o\r", rig.console()));
        QTRY_COMPARE(rig.main().sckTelnet.Tag, QString("O"));
    }

    void rejectedPasswordDisconnectsAndPausesListening_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("typed");
        QTest::newRow("wrong") << QByteArray("pw") << QByteArray("guess\r\n");
        QTest::newRow("case") << QByteArray("pw") << QByteArray("PW\r\n");
        QTest::newRow("with the next line in the same write")
            << QByteArray("pw") << QByteArray("nope\r\nsay this\r\n");
        QTest::newRow("empty password") << QByteArray() << QByteArray("\r\n\r\nx\r\n");
    }

    void rejectedPasswordDisconnectsAndPausesListening()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, typed);
        ConsoleRig rig;
        rig.console().timing.firstPauseMs = 500;
        QVERIFY(rig.ConnectBnet());
        rig.main().Setup().txtTelnetPass.setText(QString::fromLatin1(password));
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        client.Write(typed);
        QVERIFY(client.WaitClosed());
        // The console listens again at once, for everyone but that address.
        QVERIFY(rig.Listening());
        QVERIFY(rig.console().Paused(ClientAddress));

        const QByteArray farewell = "Disconnected from " +
                                    rig.main().sckTelnet.LocalHostName().toLatin1() +
                                    " (127.0.0.42).\r\n";
        QCOMPARE(client.received, WillEcho + farewell);
        QVERIFY(rig.HasLine({{"Telnet password rejected (127.0.0.42)", colour::Red}}));
        QVERIFY(rig.HasLine({{"Disconnected from 127.0.0.42 (127.0.0.42).", colour::Yellow}}));
        // The typed text is never shown, nor said.
        for (const Line& line : rig.app.LogLines()) {
            for (const Piece& piece : line)
                QVERIFY(!piece.text.contains(QLatin1String("nope")) &&
                        !piece.text.contains(QLatin1String("guess")));
        }
        QVERIFY(rig.WaitForSaid(1, 100).isEmpty());
        QCOMPARE(rig.main().sckTelnet.Tag, QString("C"));

        // During its pause that address is turned away without a word; after it, it is served.
        const int lines = rig.app.LogLines().size();
        ConsoleClient early(ClientAddress);
        static_cast<void>(early.Connect(rig.port));
        QVERIFY(early.WaitClosed());
        QCOMPARE(early.received, QByteArray());
        QCOMPARE(rig.app.LogLines().size(), lines);
        QVERIFY(rig.Listening());
        QTRY_VERIFY(!rig.console().Paused(ClientAddress));
        ConsoleClient later(ClientAddress);
        QVERIFY(later.Connect(rig.port));
        QVERIFY(later.WaitFor(WillEcho));
    }

    void pausesAreKeptPerAddress()
    {
        ConsoleRig rig;
        rig.console().timing.firstPauseMs = 500;
        rig.console().timing.longestPauseMs = 1000;
        rig.main().StartTelnetListener();
        const QString stranger = QStringLiteral("127.0.0.2");
        const QString operatorAddress = QStringLiteral("127.0.0.3");

        ConsoleClient guesser(stranger);
        QVERIFY(guesser.Connect(rig.port));
        guesser.Write("guess\r\n");
        QVERIFY(guesser.WaitClosed());
        QCOMPARE(rig.console().NextPauseMs(stranger), 1000);
        QVERIFY(rig.console().Paused(stranger));
        // The stranger's pause does not keep the operator out, nor lengthen the operator's.
        ConsoleClient operatorClient(operatorAddress);
        QVERIFY(rig.LogOn(operatorClient));
        QCOMPARE(rig.console().NextPauseMs(operatorAddress), 500);
        QCOMPARE(rig.console().NextPauseMs(stranger), 1000);

        operatorClient.socket.disconnectFromHost();
        QTRY_COMPARE(rig.main().sckTelnet.State(), 0);
        rig.main().StartTelnetListener();
        // The stranger's wrong passwords in a row lengthen its own pause, up to the longest,
        // until it gives the right one.
        for (int i = 0; i < 2; ++i) {
            QTRY_VERIFY_WITH_TIMEOUT(!rig.console().Paused(stranger), Wait);
            ConsoleClient again(stranger);
            QVERIFY(again.Connect(rig.port));
            again.Write("guess again\r\n");
            QVERIFY(again.WaitClosed());
            QCOMPARE(rig.console().NextPauseMs(stranger), 1000);
        }
        QCOMPARE(rig.CountLines("Telnet password rejected"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.console().Paused(stranger), Wait);
        ConsoleClient right(stranger);
        QVERIFY(rig.LogOn(right));
        QCOMPARE(rig.console().NextPauseMs(stranger), 500);
    }

    void silentClientIsTreatedAsAWrongPassword()
    {
        QCOMPARE(telnet::TelnetConsole::Timing{}.passwordTimeoutMs, 30000);
        ConsoleRig rig;
        rig.main().Telnet->timing.passwordTimeoutMs = 100;
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        QVERIFY(client.TypeKeys("p", rig.console())); // typing is not giving the password
        QVERIFY(client.WaitClosed());
        QVERIFY(client.received.startsWith(WillEcho + "Disconnected from "));
        QVERIFY(rig.HasLine({{"Telnet password rejected (127.0.0.42)", colour::Red}}));
        QVERIFY(rig.console().Paused(ClientAddress));
        QVERIFY(rig.Listening());

        // A client that logs on in time is not dropped by the timer.
        ConsoleClient second(QStringLiteral("127.0.0.192"));
        QVERIFY(rig.LogOn(second));
        QVERIFY(!second.WaitClosed());
        QCOMPARE(rig.main().sckTelnet.Tag, QString("O"));
    }

    // One client at a time; one that leaves before its password (a port scan, nc -z, a
    // half-typed password) counts as a wrong password: one line, its address paused, and the
    // console listens again for everyone, with nothing of it left over.
    void clientLeavingBeforeItsPasswordCountsAsWrong_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("reset");
        QTest::newRow("connect and close") << QByteArray() << false;
        QTest::newRow("half a password, then close") << QByteArray("xx") << false;
        QTest::newRow("half a password, then reset") << QByteArray("xx") << true;
    }
    void clientLeavingBeforeItsPasswordCountsAsWrong()
    {
        QFETCH(QByteArray, typed);
        QFETCH(bool, reset);
        ConsoleRig rig;
        rig.main().Telnet->timing = {2000, 300, 5000};
        rig.main().StartTelnetListener();
        ConsoleClient first(ClientAddress);
        QVERIFY(first.Connect(rig.port));
        QVERIFY(first.TypeKeys(typed, rig.console()));
        QTRY_VERIFY(rig.console().AwaitingPassword());
        QVERIFY(!rig.Listening());
        ConsoleClient second(ClientAddress);
        QVERIFY(!second.Connect(rig.port)); // nothing listens while a client is connected

        if (reset)
            first.socket.abort();
        else
            first.socket.disconnectFromHost();
        QTRY_VERIFY(rig.Listening());
        QCOMPARE(rig.CountLines("Telnet client 127.0.0.42 left before giving the password."), 1);
        QCOMPARE(rig.CountLines("Telnet password rejected"), 0);
        QCOMPARE(rig.console().Session().Line().Partial(), QByteArray());
        QVERIFY(rig.console().Paused(ClientAddress));
        QCOMPARE(rig.console().NextPauseMs(ClientAddress), 600);

        // Once its pause is over the address logs on with "pw" alone, not "xxpw".
        QTRY_VERIFY_WITH_TIMEOUT(!rig.console().Paused(ClientAddress), Wait);
        ConsoleClient third(ClientAddress);
        QVERIFY(rig.LogOn(third));
    }

    void newClientAfterALoggedOnOneStartsClosed()
    {
        ConsoleRig rig;
        rig.main().StartTelnetListener();
        ConsoleClient first(ClientAddress);
        QVERIFY(rig.LogOn(first));
        // Starting again (a new Battle.net connection) drops the client silently.
        rig.main().StartTelnetListener();
        QVERIFY(first.WaitClosed());
        QVERIFY(rig.Listening());
        QCOMPARE(rig.main().sckTelnet.Tag, QString("C"));

        ConsoleClient second(ClientAddress);
        QVERIFY(second.Connect(rig.port));
        QVERIFY(second.WaitFor(WillEcho));
        rig.main().MirrorToTelnet("<Someone> not for you");
        QVERIFY(second.ExpectSilence(100));
        QCOMPARE(second.received, WillEcho);

        // The Battle.net side closing drops it too and cancels nothing else.
        rig.main().CloseTelnet();
        QVERIFY(second.WaitClosed());
        QCOMPARE(rig.main().sckTelnet.State(), 0);
    }

    void switchingOffAndSavingClosesTheConsole_data()
    {
        QTest::addColumn<bool>("withClient");
        QTest::newRow("a client logged on") << true;
        QTest::newRow("listening only") << false;
    }

    void switchingOffAndSavingClosesTheConsole()
    {
        QFETCH(bool, withClient);
        ConsoleRig rig;
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        if (withClient)
            QVERIFY(rig.LogOn(client));
        const int lines = rig.app.LogLines().size();
        frmSetup& setup = rig.main().Setup();
        setup.chkTelnet.setChecked(false);
        setup.cmdSave_Click();

        // At once, not at the next connection.
        QCOMPARE(rig.main().sckTelnet.State(), 0);
        QCOMPARE(rig.app.Stored("Telnet", "Enabled"), QByteArray("0"));
        if (withClient) {
            QVERIFY(rig.HasLine({{"Disconnected from 127.0.0.42 (127.0.0.42).", colour::Yellow}}));
            QVERIFY(client.WaitClosed());
            QVERIFY(client.received.endsWith(" (127.0.0.42).\r\n"));
        }
        QCOMPARE(rig.app.LogLines().size(), lines + (withClient ? 1 : 0));
        ConsoleClient late(QStringLiteral("127.0.0.193"));
        QVERIFY(!late.Connect(rig.port));
    }

    void linesArePacedAndNoneIsLost()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(client.Connect(rig.port));
        // The password and ten lines in one write: the first is said at once, the rest wait
        // for TmrDelay.
        QByteArray burst = "pw\r\n";
        for (int i = 0; i < 10; ++i)
            burst += "line " + QByteArray::number(i) + "\r\n";
        client.Write(burst);
        QTRY_VERIFY(rig.main().TmrDelay.isActive());
        QCOMPARE(rig.console().Queued(), qsizetype(9));
        QCOMPARE(rig.WaitForSaid(1).size(), 1);

        const QList<QByteArray> said = rig.WaitForSaid(10);
        QCOMPARE(said.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(said[i], "Telnet user says: line " + QByteArray::number(i));
        QTRY_VERIFY(!rig.main().TmrDelay.isActive());
    }

    void fullQueueStopsReadingUntilItDrains()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().TmrDelay.setInterval(1);
        rig.main().StartTelnetListener();
        ConsoleClient client(ClientAddress);
        QVERIFY(rig.LogOn(client));

        // Far more than the queue holds, in one go.
        const int total = 2000;
        QByteArray flood;
        for (int i = 0; i < total; ++i)
            flood += QByteArray::number(i) + ' ' + QByteArray(600, 'x') + "\r\n";
        client.Write(flood);
        qsizetype mostHeld = 0;
        qsizetype mostQueued = 0;
        const QList<QByteArray> said = rig.WaitForSaid(total, 30000, [&] {
            mostHeld = qMax(mostHeld, rig.console().Session().HeldBytes());
            mostQueued = qMax(mostQueued, rig.console().Queued());
        });
        QCOMPARE(said.size(), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(said[i],
                     "Telnet user says: " + QByteArray::number(i) + ' ' + QByteArray(600, 'x'));
        QVERIFY(mostQueued <= telnet::TelnetSession::QueueCapacity);
        QVERIFY(mostQueued > 1);
        // What is held never grows with the flood: the queue, one line and one read.
        QVERIFY(mostHeld <=
                (telnet::TelnetSession::QueueCapacity + 1) * telnet::TelnetLineAssembler::MaxLine +
                    telnet::TelnetConsole::ReadBufferSize);
    }

    void linesOfAClientThatLeftAreStillSaid()
    {
        ConsoleRig rig;
        QVERIFY(rig.ConnectBnet());
        rig.main().TmrDelay.setInterval(1);
        rig.main().StartTelnetListener();
        ConsoleClient client(QStringLiteral("127.0.0.160"));
        QVERIFY(rig.LogOn(client));
        // A pasted block larger than the queue and than the socket holds, then the client goes
        // at once, as nc does at the end of its input; the unfinished last line is not said.
        const int total = 3 * telnet::TelnetSession::QueueCapacity;
        const QByteArray text(500, 'x');
        QByteArray block;
        for (int i = 0; i < total; ++i)
            block += "line " + QByteArray::number(i) + text + "\r\n";
        QVERIFY(block.size() > 4 * telnet::TelnetConsole::ReadBufferSize);
        client.Write(block + "unfinished");
        client.socket.disconnectFromHost();
        QTRY_COMPARE(rig.main().sckTelnet.State(), 0);
        QCOMPARE(rig.main().sckTelnet.Tag, QString("C"));

        QCOMPARE(rig.WaitForSaid(total).size(), total);
        const QList<QByteArray> said = rig.WaitForSaid(total + 1, 200);
        QCOMPARE(said.size(), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(said[i], "Telnet user says: line " + QByteArray::number(i) + text);
        QCOMPARE(rig.console().Session().HeldBytes(), qsizetype(0));
        // The console stays off, and a new start does not bring anything of that client back.
        rig.main().StartTelnetListener();
        QVERIFY(rig.Listening());
        QVERIFY(!rig.console().Session().LoggedOn());
    }

    void clientThatStopsSendingStillGetsTheReply_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("greeting") << QByteArray("pw\r\n") << WillEcho + WontEcho + "Welcome\r\n";
        QTest::newRow("farewell") << QByteArray("guess\r\n") << WillEcho + "Disconnected from ";
    }

    void clientThatStopsSendingStillGetsTheReply()
    {
        // What nc does when its input ends: the password, then its sending side is shut.
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, reply);
        ConsoleRig rig;
        rig.main().Setup().ShowGreeting(QStringLiteral("Welcome"));
        rig.main().StartTelnetListener();
        ConsoleClient client(QStringLiteral("127.0.0.161"));
        QVERIFY(client.Connect(rig.port));
        client.Write(typed);
        QCOMPARE(::shutdown(int(client.socket.socketDescriptor()), SHUT_WR), 0);
        QVERIFY(client.WaitClosed());
        QVERIFY2(client.received.startsWith(reply), client.received.constData());
    }

    void slowReaderIsResetAndDropped()
    {
        ConsoleRig rig;
        rig.main().StartTelnetListener();
        // The client stops reading: its own buffer holds little, so the system's fill up.
        RawClient client;
        QVERIFY(client.Connect(ClientAddress, rig.port, 4096));
        QVERIFY(client.Send("pw\r\n"));
        QTRY_COMPARE(rig.main().sckTelnet.Tag, QString("O"));
        const QByteArray line(64 * 1024, 'm');
        int sent = 0;
        while (rig.main().sckTelnet.State() == 7 && sent < 2000) {
            rig.main().MirrorToTelnet(line);
            ++sent;
            QCoreApplication::processEvents();
        }
        QCOMPARE(rig.main().sckTelnet.State(), 0);
        QVERIFY(rig.HasLine({{"Telnet user 127.0.0.42 dropped: more than 1 MB was waiting to be "
                              "sent to it.",
                              colour::Red}}));
        QCOMPARE(rig.main().sckTelnet.Tag, QString("C"));
        QTRY_VERIFY(rig.main().sckTelnet.findChildren<QTcpSocket*>().isEmpty());
        // What was waiting goes with the connection, also what the system had queued: the
        // client gets a reset, not the queued megabytes and an orderly close.
        int end = -1;
        qint64 total = 0;
        QVERIFY(client.ReadToEnd(end, total));
        QCOMPARE(end, ECONNRESET);
        QVERIFY2(total < telnet::TelnetConsole::MaxPendingOutput, QByteArray::number(total));
    }

    void listenAddressLetsOnlyItsOwnIn()
    {
        ConsoleRig rig;
        rig.main().Setup().txtTelnetAddress.setText(QStringLiteral("127.0.0.1"));
        rig.main().StartTelnetListener();
        QVERIFY(rig.Listening());
        ConsoleClient other(ClientAddress);
        QVERIFY(!other.Connect(rig.port));
        ConsoleClient local(QStringLiteral("127.0.0.1"));
        QVERIFY(rig.LogOn(local));
    }

    void badAddressOrCharsetLeavesTheConsoleOff_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("line");
        const QString notOurs = QStringLiteral("Telnet console off: \"%1\" is not an address of "
                                               "this machine.");
        for (const char* address : {"203.0.113.1", "localhost", "127.0.0.1:23", "every"})
            QTest::newRow(address) << QString::fromLatin1(address) << QStringLiteral("utf-8")
                                   << notOurs.arg(QLatin1String(address));
        QTest::newRow("unknown charset")
            << QString() << QStringLiteral("latin-1")
            << QStringLiteral("Telnet console off: the charset \"latin-1\" is not windows-1252 "
                              "or utf-8.");
    }

    void badAddressOrCharsetLeavesTheConsoleOff()
    {
        QFETCH(QString, address);
        QFETCH(QString, charset);
        QFETCH(QString, line);
        ConsoleRig rig;
        frmSetup& setup = rig.main().Setup();
        setup.txtTelnetAddress.setText(address);
        setup.txtTelnetCharset.setText(charset);
        rig.main().StartTelnetListener();
        QCOMPARE(rig.main().sckTelnet.State(), 0);
        QCOMPARE(rig.CountLines("Telnet console off"), 1);
        QVERIFY(rig.HasLine({{line, colour::Red}}));
    }

    void badPortLeavesTheConsoleOff_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("empty") << QString();
        for (const char* text : {"abc", "0", "65536", "99999", "-1", "12a", "1.5"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }

    void badPortLeavesTheConsoleOff()
    {
        QFETCH(QString, port);
        ConsoleRig rig;
        rig.main().Setup().txtTelnetPort.setText(port);
        rig.main().StartTelnetListener();
        QCOMPARE(rig.main().sckTelnet.State(), 0);
        QCOMPARE(rig.CountLines("Telnet console off"), 1);
        QVERIFY(rig.HasLine(
            {{"Telnet console off: the port \"" + port + "\" is not a number from 1 to 65535.",
              colour::Red}}));
    }

    // A console password protected under another key is never the password: the console stays
    // off until one is entered, and the stored one survives the saves meanwhile.
    void passwordThatDoesNotOpenLeavesTheConsoleOff()
    {
        QTemporaryDir otherKeys;
        platform::DataProtection other(otherKeys.path());
        const QByteArray foreign = other.Protect("elsewhere");
        apptest::AppFixture app(
            "[Telnet]\r\nEnabled=1\r\nPort=" + QByteArray::number(telnettest::FreePort()) +
            "\r\nPassword=" + foreign + "\r\n");
        QCOMPARE(app.main->Setup().txtTelnetPass.text(), QString());
        app.main->StartTelnetListener();
        QCOMPARE(app.main->sckTelnet.State(), 0);
        const Line off{{"Telnet console off: the password in section [Telnet] of " + app.IniPath() +
                            " cannot be opened here (it was protected for another user or on "
                            "another machine): enter it again in Setup, or write it in plain "
                            "text into Config.ini, where it is protected at the next start.",
                        colour::Red}};
        QCOMPARE(app.LogLines().count(off), 1);
        // Each save closes the dialog; the next one loads it again from the file.
        app.main->Setup().cmdSave_Click();
        QCOMPARE(other.Unprotect(app.Stored("Telnet", "Password")), QByteArray("elsewhere"));

        QCOMPARE(app.main->Setup().txtTelnetPass.text(), QString());
        app.main->Setup().txtTelnetPass.setText(QStringLiteral("new"));
        app.main->Setup().cmdSave_Click();
        QCOMPARE(app.main->Protection().Unprotect(app.Stored("Telnet", "Password")),
                 QByteArray("new"));
        app.main->StartTelnetListener();
        QCOMPARE(app.main->sckTelnet.State(), int(platform::Socket::sckListening));
    }

    void portInUseLeavesTheConsoleOff()
    {
        ConsoleRig rig;
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::Any, rig.port));
        rig.main().StartTelnetListener();
        QCOMPARE(rig.main().sckTelnet.State(), 0);
        QCOMPARE(rig.CountLines("Telnet console off: cannot listen on port " +
                                QString::number(rig.port) + ": "),
                 1);
        // A blank around the number is fine once the port is free.
        holder.close();
        rig.main().Setup().txtTelnetPort.setText(" " + QString::number(rig.port));
        rig.main().StartTelnetListener();
        QVERIFY(rig.Listening());
    }
};

ZARVO_TEST(TelnetConsoleTest)
#include "tst_TelnetConsole.moc"
