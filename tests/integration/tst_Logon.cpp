// The real main window against scripted Battle.net and logon-service peers on loopback: the
// exact bytes each peer receives and the chat-log lines, for every logon family and refusal.
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/BnetAuth.h"
#include "logon_service/ZEPHChecksumFunctions.h"
#include "platform/Dialogs.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace testserver;

namespace {

constexpr quint32 ServerToken = 0x9ABCDEF0;
constexpr quint32 ClientToken = 0x12345678;
constexpr quint32 Challenge = 0x0123ABCD;

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

int NextAddress()
{
    static int last = 0;
    return ++last;
}

struct Settings {
    QByteArray product = "RATS";
    QByteArray user = "Zed";
    QByteArray password = "secret";
    QByteArray home = "Home";
};

// One client and its two peers on a loopback address of its own.
class Rig {
public:
    explicit Rig(const Settings& s = {}, bool listenZeph = true) : settings(s)
    {
        address = QStringLiteral("127.0.1.%1").arg(NextAddress());
        clientrig::WriteConfig(
            dir, "[Main]\r\nUsername=" + s.user + "\r\nPassword=" + s.password + "\r\nServer=" +
                     address.toLatin1() + "\r\nHome Channel=" + s.home + "\r\nClient=" + s.product +
                     "\r\n[CDKeys]\r\nCDKey=KEY-ONE\r\nLoD Key=KEY-TWO\r\nKeyOwner=Owner\r\n"
                     "[ZEPH]\r\nHost=" +
                     address.toLatin1() + "\r\nBotID=sabot\r\nPassword=Sample\r\n");
        bnetOk = bnet.Listen(QHostAddress(address), 6112);
        zephOk = listenZeph && zeph.Listen(QHostAddress(address), 9367);
        main = std::make_unique<frmMain>(clientrig::Options(dir, dialogs));
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < main->RTB->LineCount(); ++i)
            lines << main->RTB->LineText(i);
        return lines;
    }
    bool HasLine(const QString& text) const { return Lines().contains(text); }
    // Colour of the first piece of the last line that reads text.
    quint32 ColourOf(const QString& text) const
    {
        quint32 found = 0xFFFFFFFF;
        for (int i = 0; i < main->RTB->LineCount(); ++i) {
            if (main->RTB->LineText(i) == text)
                found = colour::FromQColor(QColor(main->RTB->LineRuns(i).value(0).colour));
        }
        return found;
    }

    // Runs the logon-service handshake up to the Battle.net announce.
    bool ToAnnounce(quint32 versionByte = 0xCD)
    {
        return clientrig::ZephToVersionByte(*main, zeph, ZephVersionByte(1, versionByte), Challenge,
                                            settings.product == "3RAW" ? 2 : 1) &&
               clientrig::TakeAnnounce(bnet);
    }

    // From the announce reply to the key and version check message.
    QByteArray ToAuthCheck()
    {
        bnet.Send(AnnounceReply(ServerToken));
        zeph.TakeZephFrame(); // version check
        zeph.Send(ZephVersionCheck(0x01020304, 0x0A0B0C0D, "exe info"));
        if (settings.product == "PX2D") {
            zeph.TakeZephFrame();
            zeph.Send(ZephTwoKeyHash(ClientToken, QByteArray(36, 'k'), QByteArray(36, 'x')));
        } else {
            zeph.TakeZephFrame();
            zeph.Send(ZephKeyHash(ClientToken, QByteArray(36, 'k')));
        }
        return bnet.TakeBnetFrame();
    }

    // Through the password hashes to message 0x3A.
    QByteArray ToPasswordLogon()
    {
        ToAuthCheck();
        bnet.Send(AuthCheckReply(0));
        bnet.TakeBnetFrame(); // 0x14
        bnet.TakeBnetFrame(); // 0x2D
        zeph.TakeZephFrame(); // first hash request
        zeph.Send(ZephHash(QByteArray(20, 'h')));
        zeph.TakeZephFrame(); // second hash request
        zeph.Send(ZephHash(QByteArray(20, 'p')));
        return bnet.TakeBnetFrame();
    }

    Settings settings;
    QString address;
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    ScriptedPeer bnet;
    ScriptedPeer zeph;
    bool bnetOk = false;
    bool zephOk = false;
    std::unique_ptr<frmMain> main;
};

QByteArray ExpectedAuthCheck(int keys)
{
    QByteArray body = Dword(ClientToken) + Dword(0x01020304) + Dword(0x0A0B0C0D) +
                      Dword(quint32(keys)) + Dword(0) + QByteArray(36, 'k');
    if (keys == 2)
        body += QByteArray(36, 'x');
    body += Nt("exe info") + Nt("Owner");
    return BnetFrame(0x51, body);
}

} // namespace

class LogonTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(keyHome.isValid());
        qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit());
    }

    void passwordLogonFromConnectToHomeChannel()
    {
        Rig rig;
        QVERIFY(rig.bnetOk && rig.zephOk);
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        QCOMPARE(rig.zeph.TakeZephFrame(), Hex("09000e7361626f7400"));
        QTRY_VERIFY(rig.HasLine("Connected to ZEPH."));
        QCOMPARE(rig.ColourOf("Connected to ZEPH."), colour::Red);

        rig.zeph.Send(ZephChallenge(Challenge));
        QCOMPARE(rig.zeph.TakeZephFrame(), Hex("07000f88edfd12"));
        rig.zeph.Send(ZephAuthResult());
        QCOMPARE(rig.zeph.TakeZephFrame(), Hex("07001001000000"));

        rig.zeph.Send(ZephVersionByte(1, 0xCD));
        QVERIFY(rig.bnet.WaitForClient());
        QCOMPARE(rig.bnet.TakeBytes(1), Hex("01"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff503a0000000000") + "68XIRATS" + Hex("cd000000") +
                                               QByteArray(20, '\0') +
                                               QByteArray("USA\0United States\0", 18));
        QVERIFY(rig.HasLine("Connected to Battle.net!"));

        rig.bnet.Send(AnnounceReply(ServerToken));
        QCOMPARE(rig.zeph.TakeZephFrame(),
                 ZephFrame(0x09, Dword(1) + Dword(1) + QByteArray(DemoValueString) + '\0' + '\0'));
        rig.zeph.Send(ZephVersionCheck(0x01020304, 0x0A0B0C0D, "exe info"));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x01, Dword(ServerToken) + Nt("KEY-ONE")));
        rig.zeph.Send(ZephKeyHash(ClientToken, QByteArray(36, 'k')));
        QCOMPARE(rig.bnet.TakeBnetFrame(), ExpectedAuthCheck(1));

        rig.bnet.Send(AuthCheckReply(0));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff140800") + "bnet");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff2d0400"));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x0B, Dword(6) + Dword(0) + "secret"));
        QCOMPARE(rig.ColourOf("Version and CD-Key check passed!"), colour::Green);

        rig.zeph.Send(ZephHash(QByteArray(20, 'h')));
        QCOMPARE(rig.zeph.TakeZephFrame(),
                 ZephFrame(0x0B, Dword(28) + Dword(1) + Dword(ClientToken) + Dword(ServerToken) +
                                     QByteArray(20, 'h')));
        rig.zeph.Send(ZephHash(QByteArray(20, 'p')));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x3A, Dword(ClientToken) + Dword(ServerToken) +
                                                               QByteArray(20, 'p') + Nt("Zed")));

        rig.bnet.Send(LogonReply(0));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0A, Nt("Zed") + Nt("")));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0B, "RATS"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0C, Dword(1) + Nt("L")));
        QVERIFY(rig.HasLine("Logged on successfully!"));

        rig.bnet.Send(EnterChatReply("Zed#2", "TAHC", "Zed"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0E, Nt("/join Home")));
        QVERIFY(rig.zeph.WaitForClientClosed());
        const QStringList lines = rig.Lines();
        QCOMPARE(lines.mid(lines.size() - 6),
                 QStringList({"Connected to ZEPH.", "Connected to Battle.net!",
                              "Version and CD-Key check passed!", "Logged on successfully!",
                              "Logged on as Zed#2", "Joining home channel: Home"}));
        QCOMPARE(rig.ColourOf("Joining home channel: Home"), colour::Green);
        // The password of the logon service never reaches the chat log.
        QVERIFY(!rig.main->RTB->Text().contains("Sample"));
    }

    void lordOfDestructionSendsTwoKeys()
    {
        Settings s;
        s.product = "PX2D";
        Rig rig(s);
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AnnounceReply(ServerToken));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephVersionCheck(0x01020304, 0x0A0B0C0D, "exe info"));
        QCOMPARE(rig.zeph.TakeZephFrame(),
                 ZephFrame(0x0C, Dword(0) + Hex("02") + Dword(1) + Dword(ServerToken) +
                                     Nt("KEY-ONE") + Nt("KEY-TWO")));
        rig.zeph.Send(ZephTwoKeyHash(ClientToken, QByteArray(36, 'k'), QByteArray(36, 'x')));
        QCOMPARE(rig.bnet.TakeBnetFrame(), ExpectedAuthCheck(2));
    }

    void warcraft3AccountLogonExchange()
    {
        Settings s;
        s.product = "3RAW";
        Rig rig(s);
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephChallenge(Challenge));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephAuthResult());
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x10, Dword(7)));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x0D, Dword(2)));
        rig.zeph.Send(ZephVersionByte(7, 0x1A));
        QVERIFY(rig.bnet.WaitForClient());
        rig.bnet.TakeBytes(1);
        QCOMPARE(rig.bnet.TakeBnetFrame().mid(12, 8), QByteArray("3RAW") + Hex("1a000000"));

        QCOMPARE(rig.ToAuthCheck(), ExpectedAuthCheck(1));
        rig.bnet.Send(AuthCheckReply(0));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x02, Nt("Zed") + Nt("secret")));
        rig.zeph.Send(ZephAccountLogonData("A-DATA"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x53, "A-DATA" + Nt("Zed")));

        QByteArray saltAndKey;
        for (int i = 0; i < 64; ++i)
            saltAndKey += char(i);
        rig.bnet.Send(W3AccountLogonReply(0, saltAndKey));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x03, saltAndKey));
        rig.zeph.Send(ZephLogonProofData("PROOF"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x54, "PROOF"));

        rig.bnet.Send(W3LogonProofReply(0));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0A, Nt("Zed") + Nt("")));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0B, "3RAW"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0C, Dword(1) + Nt("L")));
        QCOMPARE(rig.ColourOf("Logon Passed!"), colour::Green);
    }

    void missingAccountIsCreatedOncePerRun()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        QVERIFY(!rig.ToPasswordLogon().isEmpty());
        rig.bnet.Send(LogonReply(1));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x0B, Dword(6) + Dword(0) + "secret"));
        QVERIFY(rig.HasLine("Failed to logon!"));
        rig.zeph.Send(ZephHash(QByteArray(20, 'c')));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x2A, QByteArray(20, 'c') + Nt("Zed")));

        // A second refusal in the same run only writes its line.
        rig.bnet.Send(LogonReply(1));
        QTRY_COMPARE(rig.Lines().count("Failed to logon!"), 2);
        QVERIFY(rig.zeph.ExpectSilence(200));
        QVERIFY(rig.bnet.ExpectSilence(50));
    }

    void missingWarcraft3AccountIsCreatedThenLogsOn()
    {
        Settings s;
        s.product = "3RAW";
        Rig rig(s);
        QVERIFY(rig.ToAnnounce());
        rig.ToAuthCheck();
        rig.bnet.Send(AuthCheckReply(0));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephAccountLogonData("A-DATA"));
        rig.bnet.TakeBnetFrame();

        rig.bnet.Send(W3AccountLogonReply(1, QByteArray(64, '\0')));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x04, Nt("Zed") + Nt("secret")));
        rig.zeph.Send(ZephAccountCreateData("C-DATA"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x52, "C-DATA" + Nt("Zed")));
        rig.bnet.Send(W3AccountCreateReply(0));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x02, Nt("Zed") + Nt("secret")));

        // The creation was tried: a refused proof now only writes its line.
        rig.bnet.Send(W3LogonProofReply(2));
        QTRY_VERIFY(rig.HasLine("Error:  Failed to logon!"));
        QVERIFY(rig.zeph.ExpectSilence(200));
    }

    void refusalLines_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        QTest::newRow("old version") << AuthCheckReply(0x100) << "Invalid game version!";
        QTest::newRow("new version") << AuthCheckReply(0x101) << "Invalid game version!";
        QTest::newRow("bad key") << AuthCheckReply(0x200) << "Invalid CD-Key!";
        QTest::newRow("key in use") << BnetFrame(0x51, Dword(0x201) + "Someone" + "!")
                                    << "Your CD-Key is in use by Someone";
        QTest::newRow("banned") << AuthCheckReply(0x202) << "Your CD-Key is banned by Battle.net!";
        QTest::newRow("other product")
            << AuthCheckReply(0x203) << "Your CD-Key is for a different product!";
        QTest::newRow("wrong password")
            << LogonReply(2) << "Failed to logon!  An incorrect password was supplied!";
        // What the program has no answer for ends the logon too, and says with what.
        QTest::newRow("unknown check result")
            << AuthCheckReply(0x0300) << "Unknown version and CD-Key check result: 0x0300";
        QTest::newRow("unknown logon status") << LogonReply(6) << "Unknown logon status: 6";
        QTest::newRow("unknown proof status")
            << W3LogonProofReply(14) << "Unknown logon proof status: 14";
        QTest::newRow("account not created")
            << W3AccountCreateReply(3) << "Unknown account creation status: 3";
    }
    void refusalLines()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        const int before = rig.Lines().size();
        rig.bnet.Send(reply);
        QTRY_VERIFY(rig.HasLine(line));
        QCOMPARE(rig.Lines().size(), before + 1);
        QCOMPARE(rig.ColourOf(line), colour::Red);
        // Nothing more is sent and the connection stays open.
        QVERIFY(rig.bnet.ExpectSilence(200));
        QVERIFY(rig.zeph.ExpectSilence(50));
        QCOMPARE(rig.main->sckBnet.State(), 7);
    }

    void passedCheckIgnoresUpperBits()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AuthCheckReply(0x12340000));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff140800") + "bnet");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff2d0400"));
        QTRY_VERIFY(rig.HasLine("Version and CD-Key check passed!"));
    }

    void accountCreationResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("line");
        QTest::newRow("short") << 1 << "Error: Too short, must be atleast 3 characters long!";
        QTest::newRow("characters") << 2 << "Error: Invalid characters in the name!";
        QTest::newRow("words") << 3 << "Error: Invalid words!";
        QTest::newRow("exists") << 4 << "Error: That account already exists!";
        QTest::newRow("unknown") << 7 << "Error: Unknown Failure!";
    }
    void accountCreationResults()
    {
        QFETCH(int, result);
        QFETCH(QString, line);
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AccountCreateResultReply(quint32(result)));
        QVERIFY(rig.bnet.WaitForClientClosed());
        QVERIFY(rig.HasLine(line));
        // A local close raises no close event: no "Connection Closed".
        QVERIFY(rig.bnet.ExpectSilence(100));
        QVERIFY(!rig.HasLine("Connection Closed"));
    }

    void accountCreatedLogsOnWithTheLocalProof()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AnnounceReply(ServerToken));
        rig.zeph.TakeZephFrame();
        rig.bnet.Send(AccountCreateResultReply(0));
        const QByteArray logon = rig.bnet.TakeBnetFrame();
        QCOMPARE(logon.size(), 4 + 28 + 4);
        QCOMPARE(logon.left(4), Hex("ff3a2400"));
        QCOMPARE(logon.mid(8, 4), Dword(ServerToken));
        // The proof a server checks: the data hash over both tokens and the password's hash.
        const quint32 clientToken = quint32(quint8(logon[4])) | quint32(quint8(logon[5])) << 8 |
                                    quint32(quint8(logon[6])) << 16 |
                                    quint32(quint8(logon[7])) << 24;
        QCOMPARE(logon.mid(12, 20), BnetAuth::PasswordProof(clientToken, ServerToken, "secret"));
        QCOMPARE(logon.mid(32), Nt("Zed"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff140800") + "bnet");
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff2d0400"));
        QCOMPARE(rig.ColourOf("Account created!"), colour::Green);
    }

    void dispatcherShortRows()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        const int before = rig.Lines().size();
        rig.bnet.Send(PingFrame(0x1234));
        rig.bnet.Send(BnetFrame(0x0C, "anything"));
        rig.bnet.Send(BnetFrame(0x2A, "anything"));
        QVERIFY(rig.bnet.ExpectSilence(200));
        QCOMPARE(rig.Lines().size(), before);

        rig.bnet.Send(BnetFrame(0x1C, Dword(0)));
        QCOMPARE(rig.bnet.TakeBnetFrame(), Hex("ff100400"));
        QTRY_VERIFY(rig.HasLine("Leaving chat while in game lobby."));
        QCOMPARE(rig.ColourOf("Now sitting in game lobby."), colour::LightBlue);
        QCOMPARE(rig.ColourOf("Leaving chat while in game lobby."), colour::PureRed);

        rig.bnet.Send(BnetFrame(0x34, Dword(0)));
        QTRY_VERIFY(rig.HasLine("Error:  You cannot log onto realms under that client, please "
                                "choose Diablo II or Lord of Destruction."));
    }

    void truncatedMessagesAreDropped()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        const int before = rig.Lines().size();
        rig.bnet.Send(BnetFrame(0x50, Dword(0)));       // no token, no archive name
        rig.bnet.Send(BnetFrame(0x51, Hex("00")));      // half a result
        rig.bnet.Send(BnetFrame(0x3A));                 // no status
        rig.bnet.Send(BnetFrame(0x53, Dword(0) + "x")); // no proof data
        rig.bnet.Send(BnetFrame(0x3D));
        rig.bnet.Send(BnetFrame(0x54, Hex("00")));
        QVERIFY(rig.zeph.ExpectSilence(200));
        QVERIFY(rig.bnet.ExpectSilence(50));
        QCOMPARE(rig.Lines().size(), before);
        QCOMPARE(rig.main->sckBnet.State(), 7);
    }

    void unknownProductWarnsAndUsesStarcraft()
    {
        Settings s;
        s.product = "STAR";
        Rig rig(s);
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephChallenge(0));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephAuthResult());
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x10, Dword(1)));
        QCOMPARE(rig.dialogs.boxes.size(), 1);
        QCOMPARE(rig.dialogs.boxes[0].text,
                 QString("Invalid version! Setting version as Starcraft!"));
        QCOMPARE(rig.dialogs.boxes[0].title, QString("Error"));
        QVERIFY(rig.dialogs.boxes[0].icon == platform::BoxIcon::Critical);
    }

    void serverCloseMidLogon()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AnnounceReply(ServerToken));
        rig.zeph.TakeZephFrame();
        rig.bnet.Send(BnetFrame(0x51, Hex("00"))); // half a message, then the close
        rig.bnet.CloseClient();
        QTRY_VERIFY(rig.HasLine("Connection Closed"));
        QCOMPARE(rig.ColourOf("Connection Closed"), colour::Red);
        QCOMPARE(rig.Lines().count("Connection Closed"), 1);
        QCOMPARE(rig.main->sckTelnet.Tag, QString("C"));
        // The logon service's reply still lands; the message it causes is dropped.
        rig.zeph.Send(ZephVersionCheck(1, 2, "x"));
        QCOMPARE(rig.zeph.TakeZephFrame(), ZephFrame(0x01, Dword(ServerToken) + Nt("KEY-ONE")));
    }

    void zephCloseAndGarbage()
    {
        Rig rig;
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.TakeZephFrame();
        rig.zeph.CloseClient();
        QTRY_VERIFY(rig.HasLine("Disconnected from ZEPH"));
        QCOMPARE(rig.ColourOf("Disconnected from ZEPH"), colour::Red);

        // A length below the header's own: the stream is lost, the connection dropped, and
        // one line says so and names the service.
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.TakeZephFrame();
        const int before = rig.Lines().size();
        rig.zeph.Send(Hex("0100ff") + ZephChallenge(5));
        QVERIFY(rig.zeph.WaitForClientClosed());
        const QString unreadable = "The logon service sent a message that cannot be read; "
                                   "disconnected (ZEPH " +
                                   rig.address + ":9367)";
        QCOMPARE(rig.Lines().mid(before), QStringList{unreadable});
        QCOMPARE(rig.ColourOf(unreadable), colour::Red);
        QVERIFY(rig.zeph.ExpectSilence(100));
    }

    void reconnectDuringHandshakeStartsOver()
    {
        Rig rig;
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        rig.zeph.TakeZephFrame();
        rig.main->mnuConnect_Click();
        QVERIFY(rig.zeph.WaitForClient());
        QCOMPARE(rig.zeph.TakeZephFrame(), Hex("09000e7361626f7400"));
        QVERIFY(!rig.HasLine("Disconnected from ZEPH"));
        QCOMPARE(rig.Lines().count("Connected to ZEPH."), 2);
    }

    void refusedZephConnectionWritesTheSocketError()
    {
        Rig rig({}, false);
        const int before = rig.Lines().size();
        rig.main->mnuConnect_Click();
        QTRY_COMPARE(rig.Lines().size(), before + 1);
        QVERIFY(!rig.Lines().last().isEmpty());
        QCOMPARE(rig.ColourOf(rig.Lines().last()), colour::Red);
    }

    void bnetStreamOutOfStepEndsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no 0xFF first") << Hex("00112233445566");
        QTest::newRow("length below the header's own") << Hex("ff500300aa") + AuthCheckReply(0);
    }
    void bnetStreamOutOfStepEndsTheConnection()
    {
        QFETCH(QByteArray, bytes);
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        const int before = rig.Lines().size();
        rig.bnet.Send(bytes);
        QVERIFY(rig.bnet.WaitForClientClosed());
        QVERIFY(rig.zeph.WaitForClientClosed());
        const QString unreadable = "Battle.net sent a message that cannot be read; disconnected (" +
                                   rig.address + ":6112)";
        QCOMPARE(rig.Lines().mid(before), QStringList{unreadable});
        QCOMPARE(rig.ColourOf(unreadable), colour::Red);
    }

    void versionByteReplyReopensTheBattleNetConnection()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.zeph.Send(ZephVersionByte(1, 0xCE));
        QVERIFY(rig.bnet.WaitForClient());
        QCOMPARE(rig.bnet.TakeBytes(1), Hex("01"));
        QCOMPARE(rig.bnet.TakeBnetFrame().mid(16, 4), Hex("ce000000"));
        QCOMPARE(rig.Lines().count("Connected to Battle.net!"), 2);
    }

    void interruptedPasswordLogonStillTakesTwoHashes()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.ToAuthCheck();
        rig.bnet.Send(AuthCheckReply(0));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephHash(QByteArray(20, 'h')));
        rig.zeph.TakeZephFrame(); // the second request; its answer never comes
        rig.bnet.CloseClient();
        QTRY_VERIFY(rig.HasLine("Connection Closed"));

        QVERIFY(rig.ToAnnounce());
        rig.ToAuthCheck();
        rig.bnet.Send(AuthCheckReply(0));
        rig.bnet.TakeBnetFrame();
        rig.bnet.TakeBnetFrame();
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephHash(QByteArray(20, 'h')));
        QCOMPARE(rig.zeph.TakeZephFrame().left(11),
                 ZephFrame(0x0B, Dword(28) + Dword(1) + QByteArray(20 + 8, '\0')).left(11));
        QVERIFY(rig.bnet.ExpectSilence(100));
    }

    void emptyValuesAndOddLengthsAreRelayedAsTheyCome()
    {
        Settings s;
        s.home = "";
        Rig rig(s);
        QVERIFY(rig.ToAnnounce());
        rig.bnet.Send(AnnounceReply(ServerToken));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephVersionCheck(1, 2, ""));
        rig.zeph.TakeZephFrame();
        rig.zeph.Send(ZephKeyHash(ClientToken, QByteArray(36, 'k')));
        QVERIFY(rig.bnet.TakeBnetFrame().endsWith(Nt("") + Nt("Owner")));

        rig.bnet.Send(AuthCheckReply(0));
        rig.bnet.TakeBnetFrame();
        rig.bnet.TakeBnetFrame();
        rig.zeph.TakeZephFrame();
        // A first hash of 16 bytes: the request still says 28 and carries 8 + 16 bytes.
        rig.zeph.Send(ZephHash(QByteArray(16, 'h')));
        QCOMPARE(rig.zeph.TakeZephFrame(),
                 ZephFrame(0x0B, Dword(28) + Dword(1) + Dword(ClientToken) + Dword(ServerToken) +
                                     QByteArray(16, 'h')));
        rig.zeph.Send(ZephHash(QByteArray(20, 'p')));
        rig.bnet.TakeBnetFrame();
        rig.bnet.Send(LogonReply(0));
        for (int i = 0; i < 3; ++i)
            rig.bnet.TakeBnetFrame();
        rig.bnet.Send(EnterChatReply("Zed"));
        QCOMPARE(rig.bnet.TakeBnetFrame(), BnetFrame(0x0E, Nt("/join ")));
        QVERIFY(rig.HasLine("Joining home channel: "));
    }

    void disconnectClosesBothConnections()
    {
        Rig rig;
        QVERIFY(rig.ToAnnounce());
        rig.main->mnuDisconnect_Click();
        QCOMPARE(rig.Lines().last(), QString("Disconnected"));
        QVERIFY(rig.bnet.WaitForClientClosed());
        QVERIFY(rig.zeph.WaitForClientClosed());
        QCOMPARE(rig.main->sckBnet.State(), 0);
        QCOMPARE(rig.main->sckZEPH.State(), 0);
        QVERIFY(!rig.HasLine("Connection Closed"));
        QVERIFY(!rig.HasLine("Disconnected from ZEPH"));
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(LogonTest)
#include "tst_Logon.moc"
