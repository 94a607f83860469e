// The realm client of the real main window against scripted Battle.net, logon-service and realm
// peers on loopback: every byte each peer receives and every chat-log line, from the realm menu
// to the message of the day, and each way a realm logon or connection can fail.
#include "ClientRig.h"
#include "DataHash.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "platform/Dialogs.h"
#include "realm/frmCharacters.h"
#include "realm/frmRealm.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using namespace testserver;

namespace {

// Plays the Battle.net, logon-service and realm peers by hand around one real window, so a test
// decides each reply and can compare what the client sends. RealmRig holds the window and the
// peers, and its steps build on each other: LogOn, then OpenChooser, then ConnectToRealm, each
// leaving the peers' streams at the point where the next begins. The tests go as far along that
// path as they need and then send their own replies. Results are read from the chat log, the menu
// actions and the silence of a peer.
constexpr quint32 ServerToken = 0x9ABCDEF0;
const QString BnetAddress = QStringLiteral("127.0.0.80");
const QString RealmAddress = QStringLiteral("127.0.0.81");
// Nothing listens here: a connection to it is refused.
const QString DeadAddress = QStringLiteral("127.0.0.82");

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One byte for each dotted part, in the order written: the parts 127, 0, 0 and 81 become 7F 00 00
// 51.
QByteArray AddressBytes(const QString& dotted)
{
    QByteArray bytes;
    for (const QString& part : dotted.split('.'))
        bytes += char(part.toInt());
    return bytes;
}

// The head of a successful realm logon reply: cookie 1, status 0, then eight bytes of its own.
const QByteArray Head = Dword(1) + Dword(0) + QByteArray("HEADHEAD");
// Readable filler of 48 characters. Battle.net's reply carries it, and the client must hand it on
// unchanged to the realm peer, directly after the 16 bytes of Head.
const QByteArray Block = QByteArray("BLOCK-OF-FORTY-EIGHT-BYTES-FOR-THE-REALM-SERVER!");

// A logged-on client with its Battle.net and logon-service peers, and a realm peer.
class RealmRig {
public:
    explicit RealmRig(const QByteArray& product = "VD2D")
    {
        clientrig::WriteConfig(
            dir, "[Main]\r\nUsername=Zed\r\nPassword=secret\r\nServer=" + BnetAddress.toLatin1() +
                     "\r\nHome Channel=Home\r\nClient=" + product +
                     "\r\n[CDKeys]\r\nCDKey=KEY-ONE\r\nLoD Key=KEY-TWO\r\nKeyOwner=Owner\r\n"
                     "[ZEPH]\r\nHost=" +
                     BnetAddress.toLatin1() + "\r\nBotID=sabot\r\nPassword=Sample\r\n");
        // A constructor cannot use QVERIFY, so the outcome is kept for the test to check first.
        // The && stops at the first port that cannot be opened.
        listening = bnet.Listen(QHostAddress(BnetAddress), 6112) &&
                    zeph.Listen(QHostAddress(BnetAddress), 9367) &&
                    realm.Listen(QHostAddress(RealmAddress), 6112);
        // Built last, when the configuration is on disk and the listeners have been set up.
        main = std::make_unique<frmMain>(clientrig::Options(dir, dialogs));
    }

    // Through the whole logon to the home channel, as the peers would answer it.
    bool LogOn()
    {
        // Only these first steps and the final join are checked. The frames between are taken
        // merely to use them up, so that each later take returns the next message in order.
        if (!clientrig::ZephToVersionByte(*main, zeph, ZephVersionByte(4, 0x0B)) ||
            !clientrig::TakeAnnounce(bnet))
            return false;
        // This token goes into the realm logon proof that ConnectToRealm computes, so both must
        // use the same constant.
        bnet.Send(AnnounceReply(ServerToken));
        zeph.TakeZephFrame();
        zeph.Send(ZephVersionCheck(0x01020304, 0x0A0B0C0D, "exe info"));
        zeph.TakeZephFrame();
        zeph.Send(ZephKeyHash(0x12345678, QByteArray(36, 'k')));
        bnet.TakeBnetFrame(); // 0x51
        bnet.Send(AuthCheckReply(0));
        bnet.TakeBnetFrame(); // 0x14
        bnet.TakeBnetFrame(); // 0x2D
        zeph.TakeZephFrame();
        zeph.Send(ZephHash(QByteArray(20, 'h')));
        zeph.TakeZephFrame();
        zeph.Send(ZephHash(QByteArray(20, 'p')));
        bnet.TakeBnetFrame(); // 0x3A
        bnet.Send(LogonReply(0));
        for (int i = 0; i < 3; ++i) // 0x0A, 0x0B, 0x0C
            bnet.TakeBnetFrame();
        bnet.Send(EnterChatReply("Zed", "VD2D", "Zed"));
        // Also checks the count of everything before it: had the client sent one Battle.net frame
        // more or fewer, the join would not be the next one here.
        return bnet.TakeBnetFrame() == BnetFrame(0x0E, Nt("/join Home"));
    }

    // From the menu command to the chooser, answered with these realms.
    bool OpenChooser(const QList<RealmEntry>& realms)
    {
        Action("mnuConnectRealm")->trigger();
        // The length 0x000D covers the four header bytes, two zero dwords and one zero byte: 4 + 8
        // + 1 = 13.
        if (bnet.TakeBnetFrame() != Hex("ff340d00") + Dword(0) + Dword(0) + Hex("00"))
            return false;
        bnet.Send(RealmListReply(realms));
        // The reply is read in the event loop, so the chooser cannot be there yet when Send
        // returns; the wait lets the loop run.
        return QTest::qWaitFor([this] { return main->RealmChooser() != nullptr; }, 5000);
    }

    // Chooses the realm, checks the realm logon message and answers it with the realm peer's
    // address; true once the realm peer has the startup message.
    bool ConnectToRealm(const QByteArray& name)
    {
        // Needs an open chooser, as it is dereferenced without a check; call it only after
        // OpenChooser has returned true.
        Choose(name);
        main->RealmChooser()->findChild<QPushButton*>("cmdConnect")->click();
        // The proof hashes the cookie 1, the server token and the hash of the literal word
        // "password". The account's configured password, "secret", plays no part in it.
        const QByteArray proof = DataHash(Dword(1) + Dword(ServerToken) + DataHash("password"));
        if (bnet.TakeBnetFrame() != BnetFrame(0x3E, Dword(1) + proof + Nt(name)))
            return false;
        bnet.Send(RealmLogonReply(Head, AddressBytes(RealmAddress), 6112, Block, "Zed"));
        // The client opens the stream with a single byte 01 that belongs to no frame. It has to be
        // taken separately, or the frame after it would be read one byte off.
        if (!realm.WaitForClient() || realm.TakeBytes(1) != Hex("01"))
            return false;
        return realm.TakeRealmFrame() == RealmFrame(0x01, Head + Block + Nt("Zed"));
    }

    // Sets the state of each row, so an earlier choice is cleared, and a name that is not in the
    // list leaves nothing selected.
    void Choose(const QByteArray& name)
    {
        QTreeWidget* list = main->RealmChooser()->Realms;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == name);
    }

    // Looks the action up by object name and gives null for an unknown one. The tests use the
    // result unchecked, so a renamed action crashes them instead of failing a comparison.
    QAction* Action(const char* name) const { return main->findChild<QAction*>(name); }

    // A copy of the log as it is now. Waiting for a line needs a new call each time, which the
    // QTRY macros make by evaluating their expression again.
    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < main->RTB->LineCount(); ++i)
            lines << main->RTB->LineText(i);
        return lines;
    }
    // The lines written since `from` was taken, and the colour of each.
    QStringList LinesSince(int from) const { return Lines().mid(from); }
    // Takes the first run of the last line with exactly this text. With no such line the result
    // stays 0xFFFFFFFF.
    quint32 ColourOf(const QString& text) const
    {
        quint32 found = 0xFFFFFFFF;
        for (int i = 0; i < main->RTB->LineCount(); ++i) {
            if (main->RTB->LineText(i) == text)
                found = colour::FromQColor(QColor(main->RTB->LineRuns(i).value(0).colour));
        }
        return found;
    }

    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    ScriptedPeer bnet;
    ScriptedPeer zeph;
    ScriptedPeer realm;
    bool listening = false;
    // Declared last and so destroyed first: the window goes while the peers, the dialogs and the
    // directory still exist.
    std::unique_ptr<frmMain> main;
};

const QList<RealmEntry> TwoRealms = {{"Zarvo East", "The eastern realm"},
                                     {"Zarvo West", "The western realm"}};

} // namespace

class RealmTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(keyHome.isValid());
        qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit());
    }

    void fromTheMenuToTheMessageOfTheDay()
    {
        RealmRig rig;
        QVERIFY(rig.listening);
        QVERIFY(!rig.Action("mnuConnectRealm")->isEnabled());
        QVERIFY(rig.LogOn());
        QVERIFY(rig.Action("mnuConnectRealm")->isEnabled());
        QVERIFY(!rig.Action("mnuDisconnectFromRealm")->isEnabled());
        // Marks the end of the logon's own lines, so the comparisons below see only what the realm
        // steps write.
        const int start = rig.Lines().size();

        // A list that names no realm offers the fixed six; Cancel closes the chooser.
        QVERIFY(rig.OpenChooser({}));
        QCOMPARE(rig.main->RealmChooser()->Items(),
                 QList<QByteArray>({"USEast", "USWest", "Europe", "Asia", "Asia2", "Asia3"}));
        QVERIFY(rig.main->RealmChooser()->isVisible());
        rig.main->RealmChooser()->findChild<QPushButton*>("cmdCancel")->click();
        QCOMPARE(rig.main->RealmChooser(), nullptr);

        // The server's own realms, in its order; Connect with none chosen only shows the box.
        QVERIFY(rig.OpenChooser(TwoRealms));
        QCOMPARE(rig.main->RealmChooser()->Items(),
                 QList<QByteArray>({"Zarvo East", "Zarvo West"}));
        rig.main->RealmChooser()->findChild<QPushButton*>("cmdConnect")->click();
        QCOMPARE(rig.dialogs.boxes.size(), 1);
        QCOMPARE(rig.dialogs.boxes[0].text, "Please choose a realm to connect to.");
        QCOMPARE(rig.dialogs.boxes[0].title, "Realm error");
        QVERIFY(rig.dialogs.boxes[0].icon == platform::BoxIcon::None);
        // No selection must mean no realm logon message, and the silence shows it; the next frame
        // taken is then the one for "Zarvo West".
        QVERIFY(rig.bnet.ExpectSilence(200));
        QCOMPARE(rig.LinesSince(start), QStringList());

        QVERIFY(rig.ConnectToRealm("Zarvo West"));
        QTRY_VERIFY(rig.LinesSince(start).contains("Connected to Diablo Realm!"));
        QTRY_COMPARE(rig.main->RealmChooser(), nullptr);
        QVERIFY(rig.Action("mnuDisconnectFromRealm")->isEnabled());

        rig.realm.Send(RealmResult(0x01, 0));
        // The length 0x0007 is little-endian and counts itself, the id 0x17 and one dword: 2 + 1 +
        // 4 = 7.
        QCOMPARE(rig.realm.TakeRealmFrame(), Hex("07001708000000"));
        rig.realm.Send(CharacterListReply(
            {{"Ashwyn", "\x84\x80stat"}, {"Brannoc", "\x84\x80more"}, {"Cirelle", ""}}));
        // Asked before Characters(), which returns a reference and so has no way to say that there
        // is no list yet.
        QTRY_VERIFY(rig.main->HasCharacters());
        frmCharacters& characters = rig.main->Characters();
        QCOMPARE(characters.Items(), QList<QByteArray>({"Ashwyn", "Brannoc", "Cirelle"}));
        QVERIFY(characters.isVisible());

        // Logon with nothing selected sends nothing; with a character, realm message 0x07.
        QPushButton* logon = characters.findChild<QPushButton*>("cmdLogon");
        logon->click();
        QVERIFY(rig.realm.ExpectSilence(200));
        // Row 1 is "Brannoc", the name that message 0x07 must then carry.
        characters.lstChars->topLevelItem(1)->setSelected(true);
        logon->click();
        QCOMPARE(rig.realm.TakeRealmFrame(), RealmFrame(0x07, Nt("Brannoc")));
        rig.realm.Send(RealmResult(0x07, 0));
        // A message without a body: the length 3 is just the two length bytes and the id 0x12.
        QCOMPARE(rig.realm.TakeRealmFrame(), Hex("030012"));
        rig.realm.Send(MessageOfTheDay("Welcome to the realm"));
        QTRY_VERIFY(rig.LinesSince(start).contains("Welcome to the realm"));

        rig.Action("mnuDisconnectFromRealm")->trigger();
        QVERIFY(rig.realm.WaitForClientClosed());
        QVERIFY(!rig.Action("mnuDisconnectFromRealm")->isEnabled());
        QVERIFY(rig.Action("mnuConnectRealm")->isEnabled());

        // Compares the complete list, so an extra line from the cancelled chooser or the empty
        // logon click would fail here too.
        QCOMPARE(rig.LinesSince(start),
                 QStringList({"Attempting to connect to Diablo Realm 127.0.0.81",
                              "Connected to Diablo Realm!", "Logged onto character.",
                              "Welcome to the realm", "Disconnected from Diablo Realm"}));
        QCOMPARE(rig.ColourOf("Attempting to connect to Diablo Realm 127.0.0.81"), colour::Green);
        QCOMPARE(rig.ColourOf("Connected to Diablo Realm!"), colour::Green);
        QCOMPARE(rig.ColourOf("Logged onto character."), colour::Green);
        QCOMPARE(rig.ColourOf("Welcome to the realm"), colour::Yellow);
        QCOMPARE(rig.ColourOf("Disconnected from Diablo Realm"), colour::Red);
        // The head and block are still held after the disconnect.
        QCOMPARE(rig.main->LogonState.RealmHead, Head);
        QCOMPARE(rig.main->LogonState.RealmBlock, Block);
    }

    void realmRepliesAndTheirResults()
    {
        RealmRig rig;
        QVERIFY(rig.listening && rig.LogOn());
        QVERIFY(rig.OpenChooser(TwoRealms));
        QVERIFY(rig.ConnectToRealm("Zarvo East"));
        QTRY_VERIFY(rig.Lines().contains("Connected to Diablo Realm!"));
        const int start = rig.Lines().size();

        // Results that are missing, cut short or nonzero write nothing and send nothing; two
        // replies in one read are both handled, in order.
        rig.realm.Send(RealmFrame(0x07) + RealmFrame(0x07, Hex("000000")) +
                       RealmResult(0x07, 0x46) + RealmFrame(0x0A, Hex("00")) +
                       RealmResult(0x0A, 1) + RealmFrame(0x02) + RealmResult(0x02, 0x14) +
                       RealmFrame(0x55, Dword(0)));
        // The good replies go last on purpose. Messages are handled in order, so once these two
        // lines are in the log the faulty ones before them have been processed, and a total of two
        // shows that they wrote nothing.
        rig.realm.Send(RealmResult(0x02, 0) + RealmResult(0x0A, 0));
        QTRY_COMPARE(rig.LinesSince(start).size(), 2);
        QVERIFY(rig.realm.ExpectSilence(200));
        QCOMPARE(rig.LinesSince(start), QStringList({"Created character!", "Deleted character!"}));
        QCOMPARE(rig.ColourOf("Created character!"), colour::Green);
        QCOMPARE(rig.ColourOf("Deleted character!"), colour::Red);

        // A count byte that claims more than the message holds: only the whole entries; the
        // list shows at once, and a later list replaces it.
        QByteArray overclaiming = CharacterListReply({{"One", "s"}, {"Two", "s"}});
        // The count now says 200 while two whole entries follow.
        overclaiming[5] = char(200);
        overclaiming += "Thr"; // a third name cut by the end of the message
        // The length must grow with the three added bytes, or "Thr" would be taken for the start
        // of another message. Setting one byte is enough while the frame stays below 256 bytes.
        overclaiming[0] = char(overclaiming.size());
        rig.realm.Send(overclaiming);
        QTRY_VERIFY(rig.main->HasCharacters());
        QCOMPARE(rig.main->Characters().Items(), QList<QByteArray>({"One", "Two"}));
        rig.realm.Send(CharacterListReply({}));
        // The list held "One" and "Two" before, so an empty one can only come from the second
        // reply.
        QTRY_COMPARE(rig.main->Characters().Items(), QList<QByteArray>());
        // The message of the day without its last byte, even when that byte is not a zero.
        rig.realm.Send(RealmFrame(0x12, "\x01Short day!"));
        // The text sent was "Short day!" after a byte 01: the leading byte is not shown and the
        // final "!" is dropped.
        QTRY_VERIFY(rig.Lines().contains("Short day"));
    }

    void refusedRealmLogonsConnectNowhere_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        const QString refused = "Error: Battle.net refused the realm logon.";
        QTest::newRow("refusal with only a status") << RealmLogonRefusal(1, 0x80000002) << refused;
        QTest::newRow("full reply, nonzero status")
            << RealmLogonReply(Dword(1) + Dword(0x80000001) + QByteArray(8, 'h'),
                               AddressBytes(RealmAddress), 6112, Block, "Zed")
            << refused;
        // Head has status 0, so the status alone would pass. The body stops after 16 + 4 + 4 = 24
        // bytes, and the missing block is what makes it a refusal.
        QTest::newRow("reply cut before its block")
            << BnetFrame(0x3E, Head + AddressBytes(RealmAddress) + Dword(0)) << refused;
        // Complete and with status 0, so it gets past the refusal check and is turned down for its
        // address, with a line of its own.
        QTest::newRow("address 0.0.0.0")
            << RealmLogonReply(Head, Hex("00000000"), 6112, Block, "Zed")
            << "Error: Battle.net gave no address for that realm.";
    }
    void refusedRealmLogonsConnectNowhere()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        RealmRig rig;
        QVERIFY(rig.listening && rig.LogOn());
        QVERIFY(rig.OpenChooser(TwoRealms));
        rig.Choose("Zarvo East");
        // Done by hand because ConnectToRealm would answer with a successful reply.
        rig.main->RealmChooser()->findChild<QPushButton*>("cmdConnect")->click();
        QVERIFY(!rig.bnet.TakeBnetFrame().isEmpty());
        const int start = rig.Lines().size();
        rig.bnet.Send(reply);
        QTRY_COMPARE(rig.LinesSince(start), QStringList({line}));
        QCOMPARE(rig.ColourOf(line), colour::Red);
        QVERIFY(rig.realm.ExpectSilence(300));
        // Silence alone would not reveal a connection that was opened and sent nothing, so the
        // waiting clients are counted as well.
        QCOMPARE(rig.realm.QueuedClients(), 0);
        QCOMPARE(rig.main->sckRealm.State(), 0);
        // The chooser stays, so another realm can be tried.
        QVERIFY(rig.main->RealmChooser() != nullptr);
        QVERIFY(!rig.Action("mnuDisconnectFromRealm")->isEnabled());
    }

    void lostRealmConnectionsWriteARedLine_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("server closes") << 0 << "The Diablo Realm closed the connection.";
        QTest::newRow("length field below 3")
            << 1 << "The Diablo Realm sent a message that cannot be read; disconnected from it.";
        // Only the beginning of the line: the reason that follows comes from the socket, so the
        // test compares a prefix.
        QTest::newRow("connection refused") << 2 << "Diablo Realm connection failed: ";
    }
    void lostRealmConnectionsWriteARedLine()
    {
        QFETCH(int, fault);
        QFETCH(QString, line);
        RealmRig rig;
        QVERIFY(rig.listening && rig.LogOn());
        QVERIFY(rig.OpenChooser(TwoRealms));
        // Taken before the realm logon, so the lines about the attempt and the connection count
        // towards the total awaited below.
        const int start = rig.Lines().size();
        if (fault == 2) {
            rig.Choose("Zarvo East");
            rig.main->RealmChooser()->findChild<QPushButton*>("cmdConnect")->click();
            rig.bnet.TakeBnetFrame();
            rig.bnet.Send(RealmLogonReply(Head, AddressBytes(DeadAddress), 6112, Block, "Zed"));
        } else {
            QVERIFY(rig.ConnectToRealm("Zarvo East"));
            QTRY_VERIFY(rig.Lines().contains("Connected to Diablo Realm!"));
            if (fault == 0) {
                rig.realm.CloseClient();
            } else {
                // A whole reply first, then a length that cannot advance the stream.
                rig.realm.Send(RealmResult(0x02, 0) + Hex("020001") + RealmResult(0x0A, 0));
                // A length of 2 cannot cover its own two bytes and the id. The client has to drop
                // the connection there, so the valid 0x0A reply behind it is never acted on and
                // "Deleted character!" must not appear.
                QVERIFY(rig.realm.WaitForClientClosed());
            }
        }
        // A refused connection writes the attempt and then the failure, so more than one new line
        // is awaited. The other faults come after "Connected to Diablo Realm!" as well, so there
        // it is more than two.
        QTRY_VERIFY(rig.Lines().size() > start + (fault == 2 ? 1 : 2));
        const QString last = rig.Lines().last();
        QVERIFY2(last.startsWith(line), qPrintable(last));
        // For the refused connection some text must follow the prefix; for the other faults this
        // only asks for a line that is not empty.
        QVERIFY(last.size() > (fault == 2 ? line.size() : 0));
        QCOMPARE(rig.ColourOf(last), colour::Red);
        if (fault == 1)
            QCOMPARE(rig.Lines().count("Created character!"), 1);
        QCOMPARE(rig.Lines().count("Deleted character!"), 0);
        QCOMPARE(rig.main->sckRealm.State(), 0);
        QVERIFY(!rig.Action("mnuDisconnectFromRealm")->isEnabled());
        QVERIFY(rig.realm.ExpectSilence(100));
    }

    void realmCommandFollowsTheLogonAndTheProduct()
    {
        {
            // The inner scope destroys this rig before the next one is built, since both listen on
            // the same addresses and ports.
            RealmRig rig("RATS");
            QVERIFY(rig.listening && rig.LogOn());
            QVERIFY(!rig.Action("mnuConnectRealm")->isEnabled());
        }
        RealmRig rig;
        QVERIFY(rig.listening && rig.LogOn());
        QVERIFY(rig.Action("mnuConnectRealm")->isEnabled());
        // The command depends on the Battle.net connection as well as on the product: losing it
        // must disable the action again.
        rig.bnet.CloseClient();
        QTRY_VERIFY(rig.Lines().contains("Connection Closed"));
        QVERIFY(!rig.Action("mnuConnectRealm")->isEnabled());
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(RealmTest)
#include "tst_Realm.moc"
