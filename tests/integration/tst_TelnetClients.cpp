// The real main window logged on to a scripted Battle.net peer, with a real TCP client at its
// telnet console: what the client receives for each chat event, and the exact chat messages
// the peer receives for what the client types, key by key and a line at a time.
#include "../telnet/ConsoleClient.h"
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "platform/Dialogs.h"
#include "platform/ProfileStrings.h"
#include "telnet/TelnetConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testserver;
using telnettest::ConsoleClient;

namespace {

// 127.0.0.44 to 127.0.0.49 in turn, one per rig.
QString NextAddress()
{
    static int next = 0;
    return QStringLiteral("127.0.0.%1").arg(44 + next++ % 6);
}

// 127.0.3.50 to 127.0.3.57 for the rigs of the console's commands and of a console kept up.
QString NextCommandsAddress()
{
    static int next = 0;
    return QStringLiteral("127.0.3.%1").arg(50 + next++ % 8);
}

// What every console client receives first (the offer to echo, so its own echo of the password
// stops) and right after its password (the end of the offer).
const QByteArray WillEcho("\xff\xfb\x01");
const QByteArray WontEcho("\xff\xfc\x01");

// The client, its Battle.net and logon-service peers and a console client, all on one
// loopback address.
class Rig {
public:
    // telnetKeys are more keys of section [Telnet].
    explicit Rig(const QByteArray& telnetKeys = {}, const QString& at = NextAddress())
        : address(at), port(telnettest::FreePort()), console(address)
    {
        clientrig::WriteConfig(
            dir, "[Main]\r\nUsername=Zed\r\nPassword=secret\r\nServer=" + address.toLatin1() +
                     "\r\nHome Channel=Home\r\nClient=RATS\r\n"
                     "[CDKeys]\r\nCDKey=KEY-ONE\r\nLoD Key=KEY-TWO\r\nKeyOwner=Owner\r\n"
                     "[Telnet]\r\nEnabled=1\r\nPassword=sesame\r\nPort=" +
                     QByteArray::number(port) + "\r\n" + telnetKeys + "[ZEPH]\r\nHost=" +
                     address.toLatin1() + "\r\nBotID=sabot\r\nPassword=Sample\r\n");
        listening =
            bnet.Listen(QHostAddress(address), 6112) && zeph.Listen(QHostAddress(address), 9367);
        main = std::make_unique<frmMain>(clientrig::Options(dir, dialogs));
    }

    // Through the logon service to the open Battle.net connection, which starts the console.
    bool ToBnet(int telnetState = platform::Socket::sckListening)
    {
        return clientrig::ZephToVersionByte(*main, zeph, ZephVersionByte(1, 0xCD)) &&
               clientrig::TakeAnnounce(bnet) && main->sckTelnet.State() == telnetState;
    }

    bool HasLine(const QString& text) const
    {
        for (int i = 0; i < main->RTB->LineCount(); ++i) {
            if (main->RTB->LineText(i) == text)
                return true;
        }
        return false;
    }

    telnet::TelnetConsole& Telnet() { return *main->Telnet; }

    // A console client that gave the password in one line.
    bool LogOn(ConsoleClient& client)
    {
        if (!client.Connect(port))
            return false;
        client.Write("sesame\r\n");
        return QTest::qWaitFor([&] { return main->sckTelnet.Tag == "O"; }, telnettest::Wait);
    }

    // Types a line as a line-mode client does and waits until the answer has come, whole.
    bool Answers(ConsoleClient& client, const QByteArray& line, const QByteArray& answer)
    {
        client.received.clear();
        client.Write(line + "\r\n");
        return client.WaitFor(answer);
    }

    QTemporaryDir dir;
    QString address;
    quint16 port;
    platform::RecordingDialogs dialogs;
    ScriptedPeer bnet;
    ScriptedPeer zeph;
    bool listening = false;
    std::unique_ptr<frmMain> main;
    ConsoleClient console;
};

// One chat event of every kind, and what a logged-on console client receives for them.
QByteArray EveryEvent()
{
    using namespace testserver::event;
    return ChatEventFrame(ShowUser, 0, "Ann", "RATS 0 0") +
           ChatEventFrame(Join, 0, "Bob", "PXES 0 0") + ChatEventFrame(Leave, 0, "Cid") +
           ChatEventFrame(FlagsUpdate, OperatorFlag, "Ann", "RATS 0 0") +
           ChatEventFrame(Whisper, 0, "Dee", "psst") + ChatEventFrame(Talk, 0, "Eve", "hi all") +
           ChatEventFrame(Info, 0, "", "Nothing to mirror.") +
           ChatEventFrame(ChannelJoin, 0, "Zed", "Lobby") +
           ChatEventFrame(WhisperSent, 0, "Fay", "got it") +
           ChatEventFrame(Error, 0, "", "That user is not logged on.") +
           ChatEventFrame(Emote, 0, "Gus", "waves");
}

const QByteArray MirroredEvents = "In Channel: Ann\r\n"
                                  "Bob has joined the channel.\r\n"
                                  "Cid has left the channel: \r\n"
                                  "Dee whispers you: psst\r\n"
                                  "<Eve> hi all\r\n"
                                  "Joined channel: Lobby\r\n"
                                  "You whisper Fay:  got it\r\n"
                                  "That user is not logged on.\r\n"
                                  "*Gus waves*\r\n";

QByteArray Said(const QByteArray& text)
{
    return BnetFrame(bnet::ChatLine, Nt("Telnet user says: " + text));
}

} // namespace

class TelnetConsoleIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(keyHome.isValid());
        qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit());
    }

    void keyByKeyClientFollowsAndTalks()
    {
        Rig rig;
        QVERIFY(rig.listening);
        QVERIFY(rig.ToBnet());
        QVERIFY(rig.console.Connect(rig.port));
        // Events before the password reach nobody.
        rig.bnet.Send(ChatEventFrame(event::Talk, 0, "Eve", "too early"));
        QVERIFY(rig.console.TypeKeys("sesame\r\n", rig.Telnet()));
        QTRY_VERIFY(rig.HasLine(QStringLiteral("Password accepted from ") + rig.address));
        QVERIFY(rig.console.WaitFor(WillEcho + WontEcho));
        QVERIFY(rig.console.ExpectSilence(50));
        QCOMPARE(rig.console.received, WillEcho + WontEcho);

        rig.bnet.Send(EveryEvent());
        QVERIFY(rig.console.WaitFor("*Gus waves*\r\n"));
        QCOMPARE(rig.console.received, WillEcho + WontEcho + MirroredEvents);

        QVERIFY(rig.console.TypeKeys("hello\r\n", rig.Telnet()));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("hello"));
        QVERIFY(rig.console.TypeKeys("/join Lobby\r\n", rig.Telnet()));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("/join Lobby"));
        rig.main->txtSend->setEditText(QStringLiteral("from the operator"));
        QVERIFY(rig.main->txtSend_KeyPress(13));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(bnet::ChatLine, Nt("from the operator")));
        // Neither its own lines nor the operator's come back to the console.
        QVERIFY(rig.console.ExpectSilence(100));
        QVERIFY(rig.bnet.ExpectSilence(50));
    }

    void lineModeClientWithNegotiation()
    {
        Rig rig;
        QVERIFY(rig.ToBnet());
        QVERIFY(rig.console.Connect(rig.port));
        // What a telnet program sends first, then the password and two lines in one write.
        static const char opening[] = "\xff\xfd\x03\xff\xfb\x18\xff\xfa\x18\x00xterm\xff\xf0"
                                      "sesame\r\nfirst line\r\nsecond\x7f\x7f\x7f\x7f\x7f\x7f"
                                      "2nd\r\n";
        rig.console.Write(QByteArray(opening, sizeof opening - 1));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("first line"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("2nd"));
        QVERIFY(rig.HasLine(QStringLiteral("Password accepted from ") + rig.address));

        rig.bnet.Send(EveryEvent());
        QVERIFY(rig.console.WaitFor("*Gus waves*\r\n"));
        // Its requests answered in order (suppress go-ahead agreed, terminal type refused),
        // then the end of the echo offer once the password is in.
        QCOMPARE(rig.console.received,
                 WillEcho + "\xff\xfb\x03\xff\xfe\x18" + WontEcho + MirroredEvents);

        // CR NUL, a lone LF and a lone CR end lines too.
        rig.console.Write(QByteArray("a\r\0b\nc\r", 7));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("a"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("b"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("c"));
    }

    void wrongPasswordSaysNothing()
    {
        Rig rig;
        QVERIFY(rig.ToBnet());
        QVERIFY(rig.console.Connect(rig.port));
        rig.console.Write("sesame!\r\nsay this\r\n");
        QVERIFY(rig.console.WaitClosed());
        QVERIFY(rig.console.received.startsWith(WillEcho + "Disconnected from "));
        QVERIFY(rig.console.received.endsWith(" (" + rig.address.toLatin1() + ").\r\n"));
        QVERIFY(rig.HasLine(QStringLiteral("Telnet password rejected (%1)").arg(rig.address)));
        rig.bnet.Send(EveryEvent());
        QVERIFY(rig.bnet.ExpectSilence(200));
    }

    void serverCloseDropsTheConsoleUser()
    {
        Rig rig;
        QVERIFY(rig.ToBnet());
        QVERIFY(rig.console.Connect(rig.port));
        rig.console.Write("sesame\r\n");
        QTRY_COMPARE(rig.main->sckTelnet.Tag, QString("O"));
        rig.bnet.CloseClient();
        QVERIFY(rig.console.WaitClosed());
        QVERIFY(rig.HasLine(QStringLiteral("Connection Closed")));
        QCOMPARE(rig.main->sckTelnet.State(), 0);
        QCOMPARE(rig.main->sckTelnet.Tag, QString("C"));

        // The next Battle.net connection starts the console again.
        QVERIFY(rig.ToBnet());
        ConsoleClient again(rig.address);
        QVERIFY(again.Connect(rig.port));
        again.Write("sesame\r\nback\r\n");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("back"));
    }

    void switchedOffStaysOffAcrossConnections()
    {
        Rig rig;
        QVERIFY(rig.ToBnet());
        QVERIFY(rig.console.Connect(rig.port));
        rig.console.Write("sesame\r\n");
        QTRY_COMPARE(rig.main->sckTelnet.Tag, QString("O"));

        frmSetup& setup = rig.main->Setup();
        setup.chkTelnet.setChecked(false);
        setup.cmdSave_Click();
        QVERIFY(rig.console.WaitClosed());
        QVERIFY(rig.HasLine(QStringLiteral("Disconnected from %1 (%1).").arg(rig.address)));
        QCOMPARE(rig.main->sckTelnet.State(), platform::Socket::sckClosed);

        // Disconnect and Connect do not bring it back, and the password lets nobody in.
        rig.main->mnuDisconnect_Click();
        QVERIFY(rig.ToBnet(platform::Socket::sckClosed));
        ConsoleClient after(rig.address);
        QVERIFY(!after.Connect(rig.port));
    }

    void newPortTakesEffectAtTheNextConnection()
    {
        Rig rig;
        QVERIFY(rig.ToBnet());
        const quint16 newPort = telnettest::FreePort();
        QVERIFY(newPort != rig.port);
        frmSetup& setup = rig.main->Setup();
        setup.txtTelnetPort.setText(QString::number(newPort));
        setup.cmdSave_Click();
        QCOMPARE(rig.main->sckTelnet.LocalPort(), rig.port);

        rig.main->mnuDisconnect_Click();
        QVERIFY(rig.ToBnet());
        QCOMPARE(rig.main->sckTelnet.LocalPort(), newPort);
        ConsoleClient old(rig.address);
        QVERIFY(!old.Connect(rig.port));
        QVERIFY(rig.console.Connect(newPort));
        rig.console.Write("sesame\r\nmoved\r\n");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("moved"));
    }

    // With Commands on: each console command's answer, slash lines run as the input line runs
    // them, the server's notices reach the console, plain lines are still said.
    void consoleCommandsAnswer()
    {
        Rig rig("Commands=1\r\n", NextCommandsAddress());
        QVERIFY(rig.listening);
        QVERIFY(rig.ToBnet());
        ConsoleClient& client = rig.console;
        QVERIFY(rig.LogOn(client));
        using namespace testserver::event;
        rig.bnet.Send(ChatEventFrame(ChannelJoin, 0, "Zed", "Lobby") +
                      ChatEventFrame(ShowUser, 0, "Zed", "RATS 0 0") +
                      ChatEventFrame(ShowUser, 0, "Ann", "RATS 0 0"));
        QVERIFY(client.WaitFor("In Channel: Ann\r\n"));

        QVERIFY(
            rig.Answers(client, "//help",
                        "Console commands:\r\n"
                        "  //status            connection, account, channel, users, Reconnect\r\n"
                        "  //connect           connect to Battle.net\r\n"
                        "  //disconnect        disconnect from Battle.net\r\n"
                        "  //reconnect on|off  Reconnect for this run\r\n"
                        "  //quit              end Zarvo\r\n"
                        "  //help              this list\r\n"
                        "A line that starts with / runs as typed into the input line; any "
                        "other is said.\r\n"));
        QVERIFY(rig.Answers(client, "//status", "Reconnect: off.\r\n"));
        QVERIFY(client.received.startsWith("Battle.net: connected since "));
        QVERIFY(client.received.contains("), logging on.\r\n"
                                         "Account: Zed, product STAR.\r\n"
                                         "Channel: Lobby, 2 users.\r\n"));
        QVERIFY(rig.HasLine("Telnet command: //status"));
        QVERIFY(rig.Answers(client, "//STATUS now",
                            "Unknown command //STATUS now; //help lists the commands.\r\n"));
        QVERIFY(rig.Answers(client, "//reconnect", "Say //reconnect on or //reconnect off.\r\n"));
        QVERIFY(rig.Answers(client, "//reconnect on", "Reconnect is on until Setup is saved.\r\n"));
        QVERIFY(rig.main->ReconnectWatching());
        QVERIFY(rig.Answers(client, "//status", "Reconnect: on.\r\n"));
        QVERIFY(
            rig.Answers(client, "//reconnect off", "Reconnect is off until Setup is saved.\r\n"));
        QVERIFY(!rig.main->ReconnectWatching());

        // A slash line goes out as the operator's would, not as talk; its local answers and the
        // server's notice come back.
        QVERIFY(rig.bnet.ExpectSilence(50));
        client.Write("/join Other\r\n");
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(bnet::ChatLine, Nt("/join Other")));
        QVERIFY(rig.HasLine("Telnet command: /join Other"));
        rig.bnet.Send(ChatEventFrame(Info, 0, "", "You are in channel Other."));
        QVERIFY(client.WaitFor("You are in channel Other.\r\n"));
        QVERIFY(rig.Answers(client, "/uptime", "Idle for:\t\t\t"));
        QVERIFY(client.received.startsWith("Bot Uptime:\t\t"));
        QVERIFY(client.WaitFor(" seconds\r\n"));
        client.Write("plain talk\r\n");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("plain talk"));

        QVERIFY(rig.Answers(client, "//disconnect", "Disconnected from Battle.net.\r\n"));
        QVERIFY(rig.HasLine("Disconnected"));
        QVERIFY(rig.Answers(client, "//status", "Reconnect: off.\r\n"));
        QVERIFY(client.received.startsWith("Battle.net: not connected.\r\n"
                                           "Account: Zed, product STAR.\r\n"
                                           "Channel: none.\r\n"));
        QVERIFY(rig.Answers(client, "/join Lobby", "Not sent: not connected to Battle.net.\r\n"));
        // Without Always the console closes when the connection opens, and says so first.
        QVERIFY(rig.Answers(client, "//connect",
                            "Connecting to Battle.net. This console closes when the connection "
                            "opens: it is kept up only with [Telnet] Always=1.\r\n"));
        QVERIFY(rig.zeph.WaitForClient());
    }

    // With Always on: up before any Connect, through a connection, a server close and a
    // logged-on user's leaving; a client that leaves before its password leaves it listening.
    void alwaysKeepsTheConsoleUp()
    {
        Rig rig("Always=1\r\nCommands=1\r\n", NextCommandsAddress());
        QVERIFY(rig.listening);
        QCOMPARE(rig.main->sckTelnet.State(), platform::Socket::sckListening);
        ConsoleClient& client = rig.console;
        QVERIFY(rig.LogOn(client));
        QVERIFY(rig.Answers(client, "//status", "Battle.net: not connected.\r\n"));
        QVERIFY(rig.Answers(client, "//disconnect", "Not connected to Battle.net.\r\n"));
        QVERIFY(rig.Answers(client, "plain talk", "Not sent: not connected to Battle.net.\r\n"));

        // The connection opening keeps the logged-on user, who follows the channel.
        QVERIFY(rig.ToBnet(platform::Socket::sckConnected));
        QCOMPARE(rig.main->sckTelnet.Tag, QString("O"));
        rig.bnet.Send(ChatEventFrame(event::Talk, 0, "Eve", "hi"));
        QVERIFY(client.WaitFor("<Eve> hi\r\n"));

        // Reconnect turned on from the console watches this connection.
        QVERIFY(rig.Answers(client, "//reconnect on", "Reconnect is on until Setup is saved.\r\n"));
        client.received.clear();
        rig.bnet.CloseClient();
        QVERIFY(client.WaitFor("The Battle.net connection ended; this console stays open.\r\n"));
        QTRY_VERIFY(rig.HasLine(QStringLiteral("Connection Closed")));
        QVERIFY(rig.main->ReconnectPending());
        QVERIFY(client.ExpectSilence(100));
        QCOMPARE(client.received.count("console stays open"), 1);
        QVERIFY(rig.Answers(client, "//status", " seconds).\r\n"));
        QVERIFY(client.received.startsWith("Battle.net: not connected.\r\n"));
        QVERIFY(client.received.contains("\r\nReconnect: on, next attempt at "));
        QVERIFY(rig.Answers(client, "//reconnect off",
                            "Reconnect is off until Setup is saved.\r\n"
                            "The pending attempt is cancelled.\r\n"));
        QVERIFY(!rig.main->ReconnectPending());
        QVERIFY(rig.Answers(client, "//connect", "Connecting to Battle.net.\r\n"));
        QVERIFY(rig.zeph.WaitForClient());

        // The user leaves: the console listens again, for the next user or a port scan.
        client.socket.disconnectFromHost();
        QTRY_COMPARE(rig.main->sckTelnet.State(), platform::Socket::sckListening);
        ConsoleClient scan(rig.address);
        QVERIFY(scan.Connect(rig.port));
        scan.socket.disconnectFromHost();
        QTRY_VERIFY(rig.HasLine(
            QStringLiteral("Telnet client %1 left before giving the password.").arg(rig.address)));
        QTRY_COMPARE(rig.main->sckTelnet.State(), platform::Socket::sckListening);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.Telnet().Paused(rig.address), telnettest::Wait);
        ConsoleClient next(rig.address);
        QVERIFY(rig.LogOn(next));
        QVERIFY(rig.Answers(next, "//help", "  //help              this list\r\n"));
    }

    // An end that no logged-on client heard of does not keep the next end from a later client.
    void laterClientHearsOfTheNextEnd()
    {
        Rig rig("Always=1\r\nCommands=1\r\n", NextCommandsAddress());
        QVERIFY(rig.listening);
        QVERIFY(rig.ToBnet());
        rig.bnet.CloseClient();
        QTRY_VERIFY(rig.HasLine(QStringLiteral("Connection Closed")));
        ConsoleClient& client = rig.console;
        QVERIFY(rig.LogOn(client));
        QVERIFY(rig.Answers(client, "//reconnect on", "Reconnect is on until Setup is saved.\r\n"));
        QVERIFY(rig.Answers(client, "//connect", "Connecting to Battle.net.\r\n"));
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.CloseClient();
        QVERIFY(client.WaitFor("The Battle.net connection ended; this console stays open.\r\n"));
    }

    // A connect still waiting for the logon service's connection to open is under way: it is
    // "connecting", a second connect is refused and Reconnect turned on watches it.
    void connectWaitingForTheLogonServiceIsUnderWay()
    {
        Rig rig("Always=1\r\nCommands=1\r\n", NextCommandsAddress());
        QVERIFY(rig.listening);
        // A logon service whose queue of connections is full: the next one stays opening.
        const QByteArray stalled = "127.0.9.1";
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        const auto closing = qScopeGuard([listener] { close(listener); });
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(9367);
        QCOMPARE(inet_pton(AF_INET, stalled.constData(), &at.sin_addr), 1);
        QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        QCOMPARE(listen(listener, 0), 0);
        QTcpSocket queued;
        queued.connectToHost(QString::fromLatin1(stalled), 9367);
        QVERIFY(queued.waitForConnected(telnettest::Wait));
        rig.main->ZEPHSettings.Host = stalled;

        ConsoleClient& client = rig.console;
        QVERIFY(rig.LogOn(client));
        QVERIFY(rig.Answers(client, "//connect", "Connecting to Battle.net.\r\n"));
        QVERIFY(rig.Answers(client, "//status", "Reconnect: off.\r\n"));
        QVERIFY(client.received.startsWith("Battle.net: connecting.\r\n"));
        QVERIFY(rig.Answers(client, "//connect",
                            "Already connected or connecting; //disconnect first.\r\n"));
        QVERIFY(rig.Answers(client, "//reconnect on", "Reconnect is on until Setup is saved.\r\n"));
        QVERIFY(rig.main->ReconnectWatching());
        QVERIFY(rig.Answers(client, "//disconnect", "Disconnected from Battle.net.\r\n"));
    }

    // Ticking Always in Setup and saving starts the console at once, without a connection.
    void savingAlwaysStartsTheConsole()
    {
        Rig rig({}, NextCommandsAddress());
        QCOMPARE(rig.main->sckTelnet.State(), platform::Socket::sckClosed);
        frmSetup& setup = rig.main->Setup();
        setup.chkTelnetAlways.setChecked(true);
        setup.cmdSave_Click();
        QCOMPARE(rig.main->sckTelnet.State(), platform::Socket::sckListening);
        QCOMPARE(
            platform::ReadProfileString(rig.dir.filePath("Config.ini"), "Telnet", "Always", ""),
            QByteArray("1"));
        // A plain line with Commands off is said, slash and all.
        QVERIFY(rig.ToBnet(platform::Socket::sckListening));
        QVERIFY(rig.LogOn(rig.console));
        rig.console.Write("//status\r\n");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("//status"));
    }

    // A client in character mode (telnet -- HOST -PORT) sees its typing drawn by the console,
    // and a line that arrives while it types stands on a screen line of its own.
    void characterModeScreenReadsRight()
    {
        Rig rig({}, NextCommandsAddress());
        QVERIFY(rig.ToBnet());
        ConsoleClient& client = rig.console;
        QVERIFY(client.Connect(rig.port));
        client.Write(QByteArray("\xff\xfd\x03\xff\xfd\x01", 6));
        QVERIFY(client.TypeKeys("sesame\r", rig.Telnet()));
        QTRY_COMPARE(rig.main->sckTelnet.Tag, QString("O"));
        QVERIFY(client.TypeKeys("helo\x7f\x7fl", rig.Telnet()));
        rig.bnet.Send(ChatEventFrame(event::Talk, 0, "Eve", "hi"));
        QVERIFY(client.WaitFor("<Eve> hi\r\nhel"));
        QVERIFY(client.TypeKeys("lo world\r", rig.Telnet()));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Said("hello world"));
        QVERIFY(client.WaitFor("lo world\r\n"));
        QCOMPARE(client.received, WillEcho + "\xff\xfb\x03" + "helo\b \b\b \bl" +
                                      "\b \b\b \b\b \b" + "<Eve> hi\r\nhel" + "lo world\r\n");
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(TelnetConsoleIntegrationTest)
#include "tst_TelnetClients.moc"
