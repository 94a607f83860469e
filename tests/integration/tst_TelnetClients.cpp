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
#include "telnet/TelnetConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace testserver;
using telnettest::ConsoleClient;

namespace {

// 127.0.0.44 to 127.0.0.49 in turn, one per rig.
QString NextAddress()
{
    static int next = 0;
    return QStringLiteral("127.0.0.%1").arg(44 + next++ % 6);
}

// What every console client receives first (the offer to echo, so its own echo of the password
// stops) and right after its password (the end of the offer).
const QByteArray WillEcho("\xff\xfb\x01");
const QByteArray WontEcho("\xff\xfc\x01");

// The client, its Battle.net and logon-service peers and a console client, all on one
// loopback address.
class Rig {
public:
    Rig() : address(NextAddress()), port(telnettest::FreePort()), console(address)
    {
        clientrig::WriteConfig(
            dir, "[Main]\r\nUsername=Zed\r\nPassword=secret\r\nServer=" + address.toLatin1() +
                     "\r\nHome Channel=Home\r\nClient=RATS\r\n"
                     "[CDKeys]\r\nCDKey=KEY-ONE\r\nLoD Key=KEY-TWO\r\nKeyOwner=Owner\r\n"
                     "[Telnet]\r\nEnabled=1\r\nPassword=sesame\r\nPort=" +
                     QByteArray::number(port) + "\r\n[ZEPH]\r\nHost=" + address.toLatin1() +
                     "\r\nBotID=sabot\r\nPassword=Sample\r\n");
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
        setup.chkTelnet->setChecked(false);
        setup.cmdSave->click();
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
        setup.txtTelnetPort->setText(QString::number(newPort));
        setup.cmdSave->click();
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

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(TelnetConsoleIntegrationTest)
#include "tst_TelnetClients.moc"
