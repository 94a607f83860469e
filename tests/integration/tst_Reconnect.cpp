// The opt-in reconnect through the real sockets: back in the channel after the server
// restarts, off by default, cancelled by the operator, one attempt per loss, stopped by a
// refusal, and a silent logon counted as a loss.
#include "ClientRig.h"
#include "DemoServer.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/Logon.h"
#include "bnet/SendChat.h"
#include "chat/Roster.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace testserver;

// Checks when the client comes back by itself after a lost connection or a failed logon, and when
// it must not. Client builds a window with short or default delays, StartDemo supplies a server
// that can be destroyed and started again, and scripted peers stand in where a single step has to
// fail. The outcome is read from the chat log together with ReconnectPending, ReconnectWatching
// and LogonTimer. The declaration below lets a Fault travel through the data columns of the last
// test.
Q_DECLARE_METATYPE(testserver::Fault)

namespace {

QStringList Lines(frmMain& main)
{
    QStringList out;
    for (int i = 0; i < main.RTB->LineCount(); ++i)
        out << main.RTB->LineText(i);
    return out;
}

// Matches beginnings only. The trailing space in "Reconnecting in " therefore matters, as it keeps
// the lines about a wait apart from "Reconnecting stopped".
int CountStarting(const QStringList& lines, const QString& start)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}

// A main window for the user Zed at address, with Reconnect as given.
struct Client {
    Client(const QString& address, bool reconnect, qint64 firstDelayMs = 0, int logonTimeoutMs = 0,
           const QByteArray& product = "RATS", const QByteArray& keys = "CDKey=1234\r\n")
    {
        QByteArray config = clientrig::DemoConfig(address, product, keys);
        if (reconnect)
            config.replace("[Main]\r\n", "[Main]\r\nReconnect=1\r\n");
        written = clientrig::WriteConfig(dir, config);
        frmMainOptions options = clientrig::Options(dir, dialogs, false);
        options.reconnectFirstDelayMs = firstDelayMs;
        options.logonTimeoutMs = logonTimeoutMs;
        main = std::make_unique<frmMain>(options);
    }
    QTemporaryDir dir;
    bool written = false;
    platform::RecordingDialogs dialogs;
    std::unique_ptr<frmMain> main;
};

// A demo server that fails in the given way at the first message with that id.
std::unique_ptr<DemoServer> StartFaultyDemo(const QString& address, bool onZeph, quint8 id,
                                            Fault fault)
{
    DemoOptions demo;
    demo.quick = true;
    demo.simulatedUsersAct = false;
    demo.fault = fault;
    demo.faultOnZeph = onZeph;
    demo.faultId = id;
    auto server = std::make_unique<DemoServer>(demo);
    if (!server->Listen(QHostAddress(address))) {
        qWarning("%s", qPrintable(server->ErrorString()));
        return nullptr;
    }
    return server;
}

// A demo server that does not fail.
std::unique_ptr<DemoServer> StartDemo(const QString& address)
{
    return StartFaultyDemo(address, false, 0, Fault::None);
}

// A main window for the product, with a quick first wait and the logon bound given (0: 60 s).
struct FaultClient : Client {
    FaultClient(const QString& address, const QByteArray& product, bool reconnect,
                int logonTimeoutMs)
        : Client(address, reconnect, 20, logonTimeoutMs, product, "CDKey=1234\r\nLoD Key=5678\r\n")
    {
    }
};

// Every step of the logon, for the password, Lord of Destruction and Warcraft III families,
// once with each fault.
void FaultTable(std::initializer_list<Fault> faults)
{
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<bool>("onZeph");
    QTest::addColumn<quint8>("id");
    QTest::addColumn<Fault>("fault");
    struct Step {
        const char* product;
        bool onZeph;
        quint8 id;
    };
    // What the client sends, in logon order; the server fails instead of answering.
    const Step steps[] = {
        {"RATS", true, zeph::Challenge},       {"RATS", true, zeph::AuthResult},
        {"RATS", true, zeph::VersionByte},     {"RATS", false, bnet::ClientAnnounce},
        {"RATS", true, zeph::VersionCheck},    {"RATS", true, zeph::CDKeyHash},
        {"RATS", false, bnet::AuthCheck},      {"RATS", true, zeph::DataHash},
        {"RATS", false, bnet::PasswordLogon},  {"RATS", false, bnet::EnterChat},
        {"RATS", false, bnet::JoinChannel},    {"RATS", false, bnet::ChatLine},
        {"PX2D", true, zeph::TwoKeyHash},      {"PX2D", false, bnet::AuthCheck},
        {"3RAW", true, zeph::War3Setting},     {"3RAW", true, zeph::AccountLogonData},
        {"3RAW", false, bnet::W3AccountLogon}, {"3RAW", true, zeph::LogonProofData},
        {"3RAW", false, bnet::W3LogonProof},
    };
    const char* names[] = {"none", "close", "reset", "garbled", "silent"};
    for (const Step& step : steps) {
        for (const Fault fault : faults) {
            QTest::addRow("%s %s 0x%02X %s", step.product, step.onZeph ? "zeph" : "bnet", step.id,
                          names[int(fault)])
                << QByteArray(step.product) << step.onZeph << step.id << fault;
        }
    }
}

} // namespace

class ReconnectIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    // Set before the first window is built, so data kept below this folder goes into a temporary
    // one that lasts as long as the test class.
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void backInItsChannelAfterTheServerRestarts()
    {
        const QString address = QStringLiteral("127.0.4.1");
        auto server = StartDemo(address);
        QVERIFY(server);
        // With a first delay of 50 ms several attempts fit into the test while the server is away.
        Client client(address, true, 50);
        QVERIFY(client.written);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains("Joined channel Zarvo Demo"), 10000);
        // Moves out of the home channel, since otherwise a return to the last channel could not be
        // told from an ordinary logon.
        modBnet::SendChat(main, "/join Zed Corner");
        QTRY_VERIFY(Lines(main).contains("Joined channel Zed Corner"));

        server.reset();
        QTRY_VERIFY(Lines(main).contains("Connection Closed"));
        // The delay of 50 ms is logged as 1 second, so the text is rounded up to whole seconds.
        QVERIFY(Lines(main).contains("Reconnecting in 1 second (attempt 1)."));
        // While the server is away each attempt is refused and the next one waits longer.
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains("Reconnecting in 1 second (attempt 3)."),
                                 10000);
        server = StartDemo(address);
        QVERIFY(server);

        QTRY_VERIFY_WITH_TIMEOUT(
            CountStarting(Lines(main), QStringLiteral("Joined channel Zed Corner")) == 2, 20000);
        const QStringList lines = Lines(main);
        // The expression has to match a whole line, hence the ".*" at its end. Searching from the
        // last wait leaves out the joins made before the server went away.
        const qsizetype lastWait = lines.lastIndexOf(QRegularExpression("Reconnecting in .*"));
        const qsizetype home = lines.indexOf("Joined channel Zarvo Demo", lastWait);
        const qsizetype back = lines.indexOf("Joined channel Zed Corner", lastWait);
        // A reconnect runs the ordinary logon into the home channel first and only then goes back
        // to the channel it was in.
        QVERIFY2(lastWait >= 0 && home > lastWait && back > home,
                 qPrintable(lines.mid(lastWait).join('|')));
        QVERIFY(main.txtChannelName->text().startsWith("Zed Corner"));
        QVERIFY(!main.ReconnectPending());
    }

    void offByDefault()
    {
        const QString address = QStringLiteral("127.0.4.2");
        auto server = StartDemo(address);
        QVERIFY(server);
        // The short times are passed although the setting is off, so a timer started by mistake
        // would act while the test is still looking.
        Client client(address, false, 50, 50);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        // Checked right after Connect, while the logon is under way: without the setting the logon
        // is not timed either.
        QVERIFY(!main.LogonTimer.isActive());
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains("Joined channel Zarvo Demo"), 10000);
        server.reset();
        QTRY_VERIFY(Lines(main).contains("Connection Closed"));
        // No timer is left that could connect again.
        QVERIFY(!main.ReconnectPending());
        QVERIFY(!main.LogonTimer.isActive());
        QCOMPARE(CountStarting(Lines(main), "Reconnecting"), 0);
    }

    void operatorCancelsAPendingReconnect()
    {
        const QString address = QStringLiteral("127.0.4.3");
        auto server = StartDemo(address);
        QVERIFY(server);
        Client client(address, true); // the real 10 s first wait: it never fires in this test
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains("Joined channel Zarvo Demo"), 10000);
        modBnet::SendChat(main, "/join Zed Corner");
        QTRY_VERIFY(Lines(main).contains("Joined channel Zed Corner"));

        server.reset();
        QTRY_VERIFY(main.ReconnectPending());
        main.mnuDisconnect_Click();
        QVERIFY(!main.ReconnectPending());
        // Disconnect ends the watching as well as the pending wait, so nothing is left that could
        // start another attempt.
        QVERIFY(!main.ReconnectWatching());

        // Connect cancels a pending reconnect too, and is the operator's own: no return to
        // the last channel.
        server = StartDemo(address);
        QVERIFY(server);
        // A logon writes the Zarvo Demo line twice, for the product channel and for the home
        // channel. The third one awaited below therefore belongs to this new logon.
        main.mnuConnect_Click();
        QTRY_VERIFY_WITH_TIMEOUT(
            CountStarting(Lines(main), QStringLiteral("Joined channel Zarvo Demo")) >= 3, 10000);
        server.reset();
        QTRY_VERIFY(main.ReconnectPending());
        server = StartDemo(address);
        QVERIFY(server);
        // Counts joins of any channel, so two more mean that the logon has been through both the
        // product and the home channel.
        const int before = CountStarting(Lines(main), QStringLiteral("Joined channel"));
        main.mnuConnect_Click();
        QVERIFY(!main.ReconnectPending());
        QTRY_VERIFY_WITH_TIMEOUT(
            CountStarting(Lines(main), QStringLiteral("Joined channel")) >= before + 2, 10000);
        QVERIFY(main.txtChannelName->text().startsWith("Zarvo Demo"));
        // The single line is the join typed by hand at the start; a return to the last channel
        // would have made it two.
        QCOMPARE(CountStarting(Lines(main), QStringLiteral("Joined channel Zed Corner")), 1);
    }

    // Switched off in Setup while an attempt waits: that attempt never comes.
    void switchedOffInSetupCancelsTheWait()
    {
        const QString address = QStringLiteral("127.0.4.107");
        auto server = StartDemo(address);
        QVERIFY(server);
        Client client(address, true, 300);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains("Joined channel Zarvo Demo"), 10000);
        server.reset();
        QTRY_VERIFY(main.ReconnectPending());
        // The wait keeps its jitter to the millisecond.
        QCOMPARE(main.ReconnectTimer.timerType(), Qt::PreciseTimer);
        server = StartDemo(address);
        QVERIFY(server);
        const int joins = CountStarting(Lines(main), "Joined channel");
        frmSetup& setup = main.Setup();
        setup.chkReconnect.setChecked(false);
        setup.cmdSave_Click();
        QVERIFY(!main.ReconnectPending());
        QCOMPARE(CountStarting(Lines(main), "Reconnecting stopped: Reconnect was switched off."),
                 1);
        // Well past the wait it had, no logon begins.
        QVERIFY(!QTest::qWaitFor(
            [&] { return main.sckZEPH.State() != platform::Socket::sckClosed; }, 1000));
        QCOMPARE(CountStarting(Lines(main), "Joined channel"), joins);
    }

    // The logon service drops out while Battle.net is open: one loss, one wait, and the
    // Battle.net connection of that attempt is closed too.
    void oneAttemptAtATime()
    {
        const QString address = QStringLiteral("127.0.4.4");
        ScriptedPeer zeph, bnet;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QVERIFY(bnet.Listen(QHostAddress(address), 6112));
        // Keeps the default first delay so that the wait is still pending when it is checked.
        Client client(address, true);
        frmMain& main = *client.main;
        QVERIFY(clientrig::ZephToVersionByte(main, zeph, ZephVersionByte(1, 0xCD)));
        QVERIFY(clientrig::TakeAnnounce(bnet));
        zeph.CloseClient();
        QTRY_VERIFY(Lines(main).contains("Disconnected from ZEPH"));
        // The test closes the logon service only, so it is the client that ends this connection.
        // Left open, it would belong to an attempt already given up.
        QVERIFY(bnet.WaitForClientClosed());
        // Two connections go down but only one wait may be announced.
        QCOMPARE(CountStarting(Lines(main), "Reconnecting in "), 1);
        QVERIFY(main.ReconnectPending());
        // A second Connect while one is pending replaces it: still one attempt.
        main.mnuConnect_Click();
        QVERIFY(!main.ReconnectPending());
        QVERIFY(zeph.WaitForClient());
        // The connection just accepted must be the only one; a second attempt running beside it
        // would be waiting in this queue.
        QCOMPARE(zeph.QueuedClients(), 0);
    }

    void refusalStopsReconnecting_data()
    {
        QTest::addColumn<quint8>("id");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("stopped");
        QTest::newRow("invalid game version")
            << quint8(0x51) << Dword(0x0101) + Dword(0) + Nt("")
            << "Reconnecting stopped: the game version was refused.";
        QTest::newRow("invalid cd-key") << quint8(0x51) << Dword(0x0200) + Dword(0) + Nt("")
                                        << "Reconnecting stopped: the CD-Key was refused.";
        QTest::newRow("cd-key in use") << quint8(0x51) << Dword(0x0201) + Dword(0) + Nt("Ann")
                                       << "Reconnecting stopped: the CD-Key is in use.";
        QTest::newRow("wrong password")
            << quint8(0x3A) << Dword(2) << "Reconnecting stopped: the password was refused.";
        QTest::newRow("unknown check result")
            << quint8(0x51) << Dword(0x0300) + Dword(0) + Nt("")
            << "Reconnecting stopped: the server answered the logon with an unknown status.";
        QTest::newRow("unknown logon status")
            << quint8(0x3A) << Dword(6)
            << "Reconnecting stopped: the server answered the logon with an unknown status.";
        QTest::newRow("bot password") << quint8(0x0F) << QByteArray()
                                      << "Reconnecting stopped: the logon service refused the "
                                         "bot's password.";
    }
    void refusalStopsReconnecting()
    {
        QFETCH(quint8, id);
        QFETCH(QByteArray, body);
        QFETCH(QString, stopped);
        const QString address = QStringLiteral("127.0.4.5");
        ScriptedPeer zeph, bnet;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        QVERIFY(bnet.Listen(QHostAddress(address), 6112));
        Client client(address, true, 50);
        frmMain& main = *client.main;
        if (id == 0x0F) {
            main.mnuConnect_Click();
            QVERIFY(zeph.WaitForClient());
            zeph.TakeZephFrame();
            zeph.Send(ZephChallenge(7));
            zeph.TakeZephFrame();
            zeph.Send(ZephAuthResult(1));
            QTRY_VERIFY(Lines(main).contains(stopped));
            zeph.CloseClient();
            QTRY_VERIFY(Lines(main).contains("Disconnected from ZEPH"));
        } else {
            QVERIFY(clientrig::ZephToVersionByte(main, zeph, ZephVersionByte(1, 0xCD)));
            QVERIFY(clientrig::TakeAnnounce(bnet));
            const QByteArray reply = BnetFrame(id, body);
            if (id == 0x51)
                modBnet::HandleAuthCheckReply(main, reply);
            else
                modBnet::HandlePasswordLogonReply(main, reply);
            QVERIFY(Lines(main).contains(stopped));
            // The connection stays open as after any refusal; when the server ends it, nothing
            // is tried again.
            bnet.CloseClient();
            QTRY_VERIFY(Lines(main).contains("Connection Closed"));
        }
        QCOMPARE(CountStarting(Lines(main), "Reconnecting stopped"), 1);
        QCOMPARE(CountStarting(Lines(main), "Reconnecting in "), 0);
        QVERIFY(!main.ReconnectPending());
        QVERIFY(!main.LogonTimer.isActive());
    }

    void silentLogonCountsAsALoss()
    {
        const QString address = QStringLiteral("127.0.4.6");
        ScriptedPeer zeph;
        QVERIFY(zeph.Listen(QHostAddress(address), 9367));
        // The logon may stay unanswered for 200 ms, which the line below shows rounded up as 1
        // second.
        Client client(address, true, 0, 200);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        QVERIFY(zeph.WaitForClient());
        QVERIFY(!zeph.TakeZephFrame().isEmpty()); // the authorization, never answered
        QTRY_VERIFY(Lines(main).contains("No answer during the logon for 1 second."));
        // The peer never hangs up; the client gives up the silent connection itself and then
        // treats it like any other loss.
        QVERIFY(zeph.WaitForClientClosed());
        QCOMPARE(CountStarting(Lines(main), "Reconnecting in "), 1);
        QVERIFY(main.ReconnectPending());
    }

    // Each step of each logon family fails once in each way; with Reconnect on the bot always
    // ends up in its channel once the server behaves again, and only silence waits for the
    // logon's bound.
    void recoversFromAFaultAtEveryStep_data()
    {
        FaultTable({Fault::Close, Fault::Reset, Fault::Garble, Fault::Silence});
    }
    void recoversFromAFaultAtEveryStep()
    {
        QFETCH(QByteArray, product);
        QFETCH(bool, onZeph);
        QFETCH(quint8, id);
        QFETCH(Fault, fault);
        const QString address = QStringLiteral("127.0.4.120");
        auto server = StartFaultyDemo(address, onZeph, id, fault);
        QVERIFY(server);
        FaultClient client(address, product, true, fault == Fault::Silence ? 500 : 0);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        // In the channel with nothing left pending: no wait, no logon bound, still watched.
        QTRY_VERIFY_WITH_TIMEOUT(main.txtChannelName->text().startsWith("Zarvo Demo") &&
                                     !main.ReconnectPending() && !main.LogonTimer.isActive() &&
                                     main.ReconnectWatching(),
                                 15000);
        // The fault was met and ended the attempt at once: one wait, never the logon's bound.
        // (Silence at a step whose answer the logon does not wait for is no fault at all.)
        if (fault != Fault::Silence) {
            QCOMPARE(CountStarting(Lines(main), "Reconnecting in "), 1);
            QCOMPARE(CountStarting(Lines(main), "No answer during the logon"), 0);
        }
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

    // With Reconnect off a stream that cannot be read is one line, and then nothing more.
    void garbledStreamWritesOneLine_data() { FaultTable({Fault::Garble}); }
    void garbledStreamWritesOneLine()
    {
        QFETCH(QByteArray, product);
        QFETCH(bool, onZeph);
        QFETCH(quint8, id);
        QFETCH(Fault, fault);
        const QString address = QStringLiteral("127.0.4.121");
        auto server = StartFaultyDemo(address, onZeph, id, fault);
        QVERIFY(server);
        FaultClient client(address, product, false, 0);
        frmMain& main = *client.main;
        main.mnuConnect_Click();
        const QString unreadable =
            onZeph ? "The logon service sent a message that cannot be read; disconnected (ZEPH " +
                         address + ":9367)"
                   : "Battle.net sent a message that cannot be read; disconnected (" + address +
                         ":6112)";
        QTRY_VERIFY_WITH_TIMEOUT(Lines(main).contains(unreadable), 10000);
        const QStringList lines = Lines(main);
        const qsizetype at = lines.indexOf(unreadable);
        QVERIFY(!QTest::qWaitFor([&] { return Lines(main).size() > lines.size(); }, 300));
        QVERIFY2(Lines(main).mid(at) == QStringList({unreadable}),
                 qPrintable(Lines(main).mid(at).join('|')));
        QVERIFY(!main.ReconnectPending());
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(ReconnectIntegrationTest)
#include "tst_Reconnect.moc"
