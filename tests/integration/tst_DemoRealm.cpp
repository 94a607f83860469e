// The real main window against the demo server's realm: from Connect to Realm to the message of
// the day; and the demo realm's refusals, spoken to byte by byte.
#include "ClientRig.h"
#include "DataHash.h"
#include "DemoServer.h"
#include "Frames.h"
#include "TestRegistry.h"

#include "app/frmMain.h"
#include "platform/Dialogs.h"
#include "realm/frmCharacters.h"
#include "realm/frmRealm.h"
#include "wire/ByteReader.h"

#include <QAction>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace testserver;

namespace {

// Tests the demo server's realm from two sides. One test clicks a real main window through the
// realm list and the character list and reads the outcome from the chat log. The others use Wire,
// a plain socket that cuts the stream into frames: they log on to Battle.net, ask there for a
// realm ticket and take the startup to a second connection on the same port, where the first byte
// sent names the protocol. Each test has its own loopback address.
const QString DemoAddress = QStringLiteral("127.0.0.83");
const QString WireAddress = QStringLiteral("127.0.0.84");
const QString TicketAddress = QStringLiteral("127.0.0.240");

QStringList Lines(const frmMain& main)
{
    QStringList out;
    for (int i = 0; i < main.RTB->LineCount(); ++i)
        out << main.RTB->LineText(i);
    return out;
}

// One plain connection to the demo server, read frame by frame.
class Wire {
public:
    bool Connect(const QString& address)
    {
        socket.connectToHost(QHostAddress(address), 6112);
        return socket.waitForConnected(5000);
    }
    // The next frame whose WORD length stands at `lengthAt`; empty when none comes in time.
    QByteArray Next(qsizetype lengthAt)
    {
        // Bytes are added to whatever an earlier call left behind. The size check keeps a
        // half-arrived length from being used, and the length counts the header too: with lengthAt
        // 2, the bytes ff 25 08 00 ask for eight bytes in all.
        const bool whole = QTest::qWaitFor(
            [&] {
                buffer += socket.readAll();
                const qsizetype length = wire::ByteReader(buffer).Word(lengthAt);
                return buffer.size() >= lengthAt + 2 && length > 0 && buffer.size() >= length;
            },
            5000);
        const qsizetype length = wire::ByteReader(buffer).Word(lengthAt);
        if (!whole)
            return {};
        const QByteArray frame = buffer.left(length);
        // Two frames can arrive in one read, so only the first is cut off and the rest waits for
        // the next call.
        buffer.remove(0, length);
        return frame;
    }
    QTcpSocket socket;
    QByteArray buffer;
};

} // namespace

class DemoRealmTest : public QObject {
    Q_OBJECT
private slots:
    // DemoClient leaves keyDir unset, so the data home is moved to a temporary directory before
    // the first window is built.
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void realmTourInTheDemo()
    {
        DemoOptions demo;
        demo.simulatedUsers = false; // no channel talk between the realm's lines
        DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(DemoAddress)), qPrintable(server.ErrorString()));
        clientrig::DemoClient client(DemoAddress, "VD2D");
        QVERIFY(client.written);
        frmMain& main = client.main;

        main.mnuConnect_Click();
        auto* connectRealm = main.findChild<QAction*>("mnuConnectRealm");
        // A disabled action ignores trigger(), so the test has to wait until the logon has gone
        // far enough to enable it.
        QTRY_VERIFY_WITH_TIMEOUT(connectRealm->isEnabled(), 10000);
        connectRealm->trigger();
        QTRY_VERIFY(main.RealmChooser() != nullptr);
        QCOMPARE(main.RealmChooser()->Items(), QList<QByteArray>({"Zarvo East", "Zarvo West"}));
        main.RealmChooser()->Realms->topLevelItem(0)->setSelected(true);
        main.RealmChooser()->findChild<QPushButton*>("cmdConnect")->click();

        QTRY_VERIFY(main.HasCharacters());
        QCOMPARE(main.Characters().Items(),
                 QList<QByteArray>({"Ashwyn", "Brannoc", "Cirelle", "Dovrik"}));
        QVERIFY(main.Characters().isVisible());
        QCOMPARE(main.RealmChooser(), nullptr);
        main.Characters().lstChars->topLevelItem(2)->setSelected(true);
        main.Characters().findChild<QPushButton*>("cmdLogon")->click();
        const QString motd =
            "Welcome to the Zarvo demo realm! Nothing here is saved; enjoy the stay.";
        // The message of the day is the last line checked, so once it is there the copy taken
        // below holds the others as well.
        QTRY_VERIFY(Lines(main).contains(motd));

        const QStringList seen = Lines(main);
        const qsizetype from = seen.indexOf("Attempting to connect to Diablo Realm " + DemoAddress);
        QVERIFY(from >= 0);
        // The four lines must follow each other directly, which is why the simulated users are
        // switched off above. The first was already matched by indexOf and only fills its place in
        // the comparison.
        QCOMPARE(seen.mid(from, 4), QStringList({seen[from], "Connected to Diablo Realm!",
                                                 "Logged onto character.", motd}));
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

    void demoRealmRefusals()
    {
        DemoServer server;
        QVERIFY2(server.Listen(QHostAddress(WireAddress)), qPrintable(server.ErrorString()));
        Wire bnet;
        QVERIFY(bnet.Connect(WireAddress));
        // The protocol byte is sent once, ahead of the first frame of the connection; later writes
        // are frames alone.
        bnet.socket.write(
            QByteArray(1, char(bnet::ProtocolByte)) +
            BnetFrame(bnet::ClientAnnounce, QByteArray(12, '\0') + "VD2D" + QByteArray(20, '\0')));
        // The ping comes before the answer to the announce, so it has to be taken first; the
        // server token is then read from the second frame.
        QCOMPARE(wire::ByteReader(bnet.Next(2)).Byte(1), bnet::Ping);
        const quint32 serverToken = wire::ByteReader(bnet.Next(2)).DWord(8);
        // The 28 zero bytes fill the place of two four-byte tokens and a 20-byte proof; the demo
        // server is expected to accept them for this logon.
        bnet.socket.write(BnetFrame(bnet::PasswordLogon, QByteArray(28, '\0') + Nt("Zed")));
        QCOMPARE(bnet.Next(2), LogonReply(0));
        bnet.socket.write(BnetFrame(bnet::EnterChat, Nt("") + Nt("")));
        QVERIFY(!bnet.Next(2).isEmpty());

        // Twenty 'x' bytes are no valid proof for the realm logon, so the refusal must come back
        // with the client token 1 that was sent.
        bnet.socket.write(
            BnetFrame(bnet::RealmLogon, Dword(1) + QByteArray(20, 'x') + Nt("Zarvo East")));
        QCOMPARE(bnet.Next(2), RealmLogonRefusal(1, 0x80000002));

        const QByteArray proof = PasswordProof(1, serverToken, "password");
        bnet.socket.write(BnetFrame(bnet::RealmLogon, Dword(1) + proof + Nt("Nowhere")));
        const QByteArray unknown = bnet.Next(2);
        // This time the proof is right and only the realm name is unknown. The value at offset 8
        // is 0 here just as it is for a granted ticket, so the four bytes at offset 20 are
        // compared as well.
        QCOMPARE(unknown.mid(20, 4), QByteArray(4, '\0'));
        QCOMPARE(wire::ByteReader(unknown).DWord(8), 0u);

        // A startup that no ticket stands behind is refused and the realm hangs up.
        Wire realmClient;
        QVERIFY(realmClient.Connect(WireAddress));
        realmClient.socket.write(QByteArray(1, char(realm::ProtocolByte)) +
                                 RealmFrame(realm::Startup, QByteArray(64, 'z') + Nt("Zed")));
        // Realm frames begin with their length, hence offset 0 here against 2 on the Battle.net
        // connection.
        QCOMPARE(realmClient.Next(0), RealmResult(realm::Startup, 0x7E));
        QTRY_COMPARE(realmClient.socket.state(), QAbstractSocket::UnconnectedState);
    }

    // Realm logons whose ticket is never used must not pile up: the oldest ticket is given up,
    // the newest still admits.
    void unusedTicketsAreBounded()
    {
        DemoOptions demo;
        demo.simulatedUsers = false;
        DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(TicketAddress)), qPrintable(server.ErrorString()));
        Wire bnet;
        QVERIFY(bnet.Connect(TicketAddress));
        bnet.socket.write(
            QByteArray(1, char(bnet::ProtocolByte)) +
            BnetFrame(bnet::ClientAnnounce, QByteArray(12, '\0') + "VD2D" + QByteArray(20, '\0')));
        QCOMPARE(wire::ByteReader(bnet.Next(2)).Byte(1), bnet::Ping);
        const quint32 serverToken = wire::ByteReader(bnet.Next(2)).DWord(8);
        bnet.socket.write(BnetFrame(bnet::PasswordLogon, QByteArray(28, '\0') + Nt("Zed")));
        QCOMPARE(bnet.Next(2), LogonReply(0));
        bnet.socket.write(BnetFrame(bnet::EnterChat, Nt("") + Nt("")));
        QVERIFY(!bnet.Next(2).isEmpty());

        // The startup a client builds from a ticket: head, block, account.
        QList<QByteArray> startups;
        // The proof depends on the two tokens and the password, none of which change during the
        // connection, so one proof serves all 200 requests.
        const QByteArray proof = PasswordProof(1, serverToken, "password");
        for (int i = 0; i < 200; ++i) {
            bnet.socket.write(BnetFrame(bnet::RealmLogon, Dword(1) + proof + Nt("Zarvo East")));
            const QByteArray ticket = bnet.Next(2);
            // Every request must be granted, even those that push an older ticket out.
            QCOMPARE(wire::ByteReader(ticket).DWord(8), 0u);
            // Bytes 4 to 19 and 28 to 75 of the reply go into the startup, and the eight bytes
            // between them are left out. That makes 16 + 48 = 64 bytes before the account name,
            // the same length as the made-up block in demoRealmRefusals.
            startups.append(ticket.mid(4, 16) + ticket.mid(28, 48) + Nt("Zed"));
        }

        // Each startup gets a connection of its own, closed when Wire goes out of scope. A failed
        // connection returns an empty array, which matches neither expected result.
        const auto startup = [](const QByteArray& body) {
            Wire realmClient;
            if (!realmClient.Connect(TicketAddress))
                return QByteArray();
            realmClient.socket.write(QByteArray(1, char(realm::ProtocolByte)) +
                                     RealmFrame(realm::Startup, body));
            return realmClient.Next(0);
        };
        // The oldest ticket gets the same answer as a startup without a ticket.
        QCOMPARE(startup(startups.first()), RealmResult(realm::Startup, 0x7E));
        QCOMPARE(startup(startups.last()), RealmResult(realm::Startup, 0));
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(DemoRealmTest)
#include "tst_DemoRealm.moc"
