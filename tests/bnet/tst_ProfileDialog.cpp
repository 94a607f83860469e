// The profile manager in the main window: opening it from the user list, the requests it sends,
// the replies that fill it, the write and what happens when the write cannot go out.
#include "../app/AppFixture.h"
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "bnet/Dispatcher.h"
#include "bnet/frmProfile.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using apptest::Piece;

namespace {

// A loopback address, so the traffic stays on this machine. The peer listens on it and the client
// connects to it, so both must use the same constant.
const char* const PeerAddress = "127.0.0.50";

// The zero that a QByteArray keeps behind its data is not part of its size, so a terminator meant
// for the wire has to be appended as a real byte.
QByteArray Z(const QByteArray& text)
{
    return text + '\0';
}

// The complete frame the client is expected to send when a profile is chosen. The number is the
// tick at the moment of the request, and the reply has to repeat it to be accepted by an open
// dialog.
QByteArray ReadRequest(const QByteArray& name, quint32 number)
{
    return testserver::BnetFrame(0x26, testserver::Dword(1) + testserver::Dword(4) +
                                           testserver::Dword(number) + Z(name) + Z("Profile\\Sex") +
                                           Z("Profile\\Age") + Z("Profile\\Location") +
                                           Z("Profile\\Description"));
}

// A reply as the server would send it. The values go in the order of the requested keys: sex, age,
// location, description.
QByteArray Reply(quint32 number, const QByteArrayList& values)
{
    return testserver::ProfileReadReply(1, 4, number, values);
}

// A main window for the account Zed, connected to a scripted Battle.net peer.
struct Connected {
    apptest::AppFixture app{"[Main]\r\nUsername=Zed\r\n"};
    testserver::ScriptedPeer peer;

    // The peer must listen before the client connects. The announce is taken off the peer here, so
    // the next frame a test takes is the one its own action caused.
    bool Connect()
    {
        if (!peer.Listen(QHostAddress(QString::fromLatin1(PeerAddress)), 6112))
            return false;
        app.main->sckBnet.Connect(QString::fromLatin1(PeerAddress), 6112);
        return clientrig::TakeAnnounce(peer); // the announce is not under test here
    }
    frmMain& main() { return *app.main; }
    frmProfile* dialog() { return app.main->ProfileDialog(); }

    // Puts the names in the user list and selects the one at `selected` (-1: none).
    void List(const QByteArrayList& names, int selected)
    {
        for (const QByteArray& name : names)
            main().roster->Add(name, 6);
        if (selected >= 0)
            main().Users->setCurrentIndex(main().Users->model()->index(selected, 0));
    }
    void ChooseProfile() { main().findChild<QAction*>("mnuProfile")->trigger(); }
    void Arrive(const QByteArray& message) { modBnet::HandleBnetMessage(main(), message); }
    apptest::Line LastLine() const { return app.LogLines().value(app.LogLines().size() - 1); }
};

// The box's text as shown, non-breaking spaces included.
QString Box(frmProfile* dialog, const char* name)
{
    // toPlainText() would turn non-breaking spaces into ordinary ones and hide a conversion error.
    // The raw text keeps them but separates paragraphs with U+2029, which is changed to a newline
    // below.
    QString text = dialog->findChild<QPlainTextEdit*>(name)->document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

// Each test drives a real main window against a scripted peer. A typical run fills the user list,
// chooses the profile action, takes the request off the peer, feeds in a reply and then checks
// boxes, buttons and log. The tick set in the fixture becomes the request number, which ties a
// reply to its request. A request has to be taken off the peer before a later frame or silence can
// be checked.
class ProfileDialogTest : public QObject {
    Q_OBJECT
private slots:
    void nothingWithoutASelectedNamedEntry_data()
    {
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<int>("selected");
        QTest::newRow("empty list") << QByteArrayList{} << -1;
        QTest::newRow("nothing selected") << QByteArrayList{"Bob"} << -1;
        // Index 1 is the entry with the empty name, so there is a selection but no account to ask
        // about.
        QTest::newRow("selected entry without a name") << QByteArrayList{"Bob", ""} << 1;
    }
    void nothingWithoutASelectedNamedEntry()
    {
        QFETCH(QByteArrayList, names);
        QFETCH(int, selected);
        Connected c;
        QVERIFY(c.Connect());
        c.List(names, selected);
        c.ChooseProfile();
        QVERIFY(c.peer.ExpectSilence(100));
        QVERIFY(!c.dialog());
        // The choice has to be dropped before the name is stored, as a stored name could be used
        // by a reply that arrives later.
        QVERIFY(c.main().ProfileUserName.isEmpty());
    }

    void ownProfileIsRequestedShownAndEditable()
    {
        Connected c;
        QVERIFY(c.Connect());
        // 258 is 0x0102, so two bytes of the number differ from zero and a wrong byte order would
        // show in the request.
        c.app.tick = 258;
        c.List({"Bob", "Zed"}, 1);
        c.ChooseProfile();
        const QByteArray request = c.peer.TakeBnetFrame();
        // 4 header bytes, 12 for three numbers, 4 for "Zed" and 12 + 12 + 17 + 20 for the four
        // keys, terminators included, make 81.
        QCOMPARE(request.size(), 81);
        QCOMPARE(request, ReadRequest("Zed", 258));

        frmProfile* dialog = c.dialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("Zed"));
        // Nothing to edit until the answer has come: a late one would overwrite what was typed.
        QVERIFY(!dialog->cmdSet->isEnabled());
        QVERIFY(dialog->txtSex->isReadOnly());
        QVERIFY(dialog->txtDescription->isReadOnly());
        // A second request while the first waits: only the answer to the newest one opens it.
        c.app.tick = 300;
        c.ChooseProfile();
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Zed", 300));
        // This answers the first request. It concerns the same user, yet its number is 258 and not
        // 300, so the boxes must stay locked and empty.
        c.Arrive(Reply(258, {"old", "", "", ""}));
        QVERIFY(dialog->txtDescription->isReadOnly());
        QCOMPARE(Box(dialog, "txtSex"), QString());

        // The last literal is split because a hex escape takes in all hex digits that follow:
        // "\xA0au" would read the "a" as part of the number. The single bytes E9 and A0 have to
        // arrive as é and a non-breaking space, and CR LF as one newline.
        c.Arrive(Reply(300, {"male", "33", "Lisbon\r\nwww.example.org",
                             "caf\xE9\xA0"
                             "au lait"}));
        QVERIFY(dialog->cmdSet->isEnabled());
        QVERIFY(!dialog->txtSex->isReadOnly());
        QVERIFY(!dialog->txtDescription->isReadOnly());
        QCOMPARE(Box(dialog, "txtSex"), QString("male"));
        QCOMPARE(Box(dialog, "txtLocation"), QString("Lisbon\nwww.example.org"));
        QCOMPARE(Box(dialog, "txtDescription"), QString::fromUtf8("café\u00A0au lait"));
        // The age read is never shown; the hidden box keeps its default.
        QCOMPARE(dialog->txtAge->text(), QString("15"));
        QVERIFY(dialog->txtAge->isHidden());
        QCOMPARE(c.LastLine(), (apptest::Line{{"Requested Zed's profile.", colour::Magenta}}));
    }

    void othersProfileIsReadOnly_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("another user") << QByteArray("Bob");
        // This differs from the configured account Zed only in case, and is expected to count as
        // somebody else's profile.
        QTest::newRow("own name in other letter case") << QByteArray("zed");
    }
    void othersProfileIsReadOnly()
    {
        QFETCH(QByteArray, name);
        Connected c;
        QVERIFY(c.Connect());
        c.List({name}, 0);
        c.ChooseProfile();
        // The name goes out exactly as it stands in the list, with its letter case unchanged.
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest(name, c.app.tick));
        frmProfile* dialog = c.dialog();
        QVERIFY(!dialog->cmdSet->isEnabled());
        for (QPlainTextEdit* box : {dialog->txtSex, dialog->txtLocation, dialog->txtDescription})
            QVERIFY(box->isReadOnly());
    }

    // Choosing "&Profile" while the dialog is open asks again and empties the boxes, so the
    // caption never stands over another user's text, and only the latest answer fills them.
    void choosingAnotherUserAsksAfresh()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.List({"Zed", "Bob"}, 0);
        c.app.tick = 1000;
        c.ChooseProfile();
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Zed", 1000));
        c.Arrive(Reply(1000, {"m", "", "Home", "Mine"}));
        frmProfile* dialog = c.dialog();
        // Unsaved text in one's own profile. It has to be gone once Bob is chosen, or Zed's words
        // would stand under Bob's name.
        dialog->txtDescription->setPlainText("being edited");

        c.main().Users->setCurrentIndex(c.main().Users->model()->index(1, 0));
        c.app.tick = 2000;
        c.ChooseProfile();
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Bob", 2000));
        // The open dialog is reused, not replaced, so a pointer to it stays valid across a new
        // choice.
        QCOMPARE(c.dialog(), dialog);
        QCOMPARE(dialog->windowTitle(), QString("Bob"));
        QVERIFY(!dialog->cmdSet->isEnabled());
        QVERIFY(dialog->txtDescription->isReadOnly());
        for (const char* box : {"txtSex", "txtLocation", "txtDescription"})
            QCOMPARE(Box(dialog, box), QString());

        // A stale answer must leave no trace in the log either, so the count is taken before it
        // arrives.
        const int lines = c.app.LogLines().size();
        c.Arrive(Reply(1000, {"m", "", "Home", "Mine"})); // a late answer to the first request
        QCOMPARE(Box(dialog, "txtDescription"), QString());
        QCOMPARE(c.app.LogLines().size(), lines);

        c.Arrive(Reply(2000, {"", "", "Bobland", "Bob's"}));
        QCOMPARE(Box(dialog, "txtLocation"), QString("Bobland"));
        QCOMPARE(c.LastLine(), (apptest::Line{{"Requested Bob's profile.", colour::Magenta}}));

        // The same user again is asked for again too.
        c.app.tick = 3000;
        // Choosing the user already shown is no shortcut: a new request goes out and the old text
        // is cleared until its answer comes.
        c.ChooseProfile();
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Bob", 3000));
        QCOMPARE(Box(dialog, "txtLocation"), QString());
    }

    void setWritesTheOwnProfileWithCrLfAndCloses()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.List({"Zed"}, 0);
        c.ChooseProfile();
        // Removes the read request, so that the next frame taken is the write.
        c.peer.TakeBnetFrame();
        // The boxes and the Set button are locked until an answer with the current request number
        // has come, so the click below needs this reply.
        c.Arrive(Reply(c.app.tick, {"", "", "", ""}));
        // A QPointer becomes null when its object is destroyed, which lets the test see the
        // deletion without touching a dead dialog.
        const QPointer<frmProfile> dialog = c.dialog();
        dialog->txtSex->setPlainText("m");
        dialog->txtLocation->setPlainText("Lisbon\nPortugal");
        dialog->txtDescription->setPlainText(QString::fromUtf8("one\n\ntwo\u00A0€"));
        QTest::mouseClick(dialog->cmdSet, Qt::LeftButton);

        // The write carries no request number and uses lower-case keys, unlike the read request.
        // The four keys come first, then the four values in the same order. The age is the hidden
        // box's default 15, each newline becomes CR LF, and the text goes out in single bytes,
        // with the euro sign as 0x80.
        QCOMPARE(c.peer.TakeBnetFrame(),
                 testserver::BnetFrame(
                     0x27, testserver::Dword(1) + testserver::Dword(4) + Z("Zed") +
                               Z("profile\\sex") + Z("profile\\age") + Z("profile\\location") +
                               Z("profile\\description") + Z("m") + Z("15") +
                               Z("Lisbon\r\nPortugal") + Z("one\r\n\r\ntwo\xA0\x80")));
        QVERIFY(!c.dialog());
        QCOMPARE(c.LastLine(), (apptest::Line{{"Set your profile.", colour::Green}}));
        // The window lets go of the dialog at once, but the object itself may be deleted only when
        // the event loop runs, so this check waits.
        QTRY_VERIFY(dialog.isNull());
    }

    void aWriteThatCannotGoOutKeepsTheText_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("descriptionLength");
        QTest::addColumn<QString>("line");
        QTest::newRow("not connected")
            << false << 10 << "Your profile was not set: not connected to Battle.net.";
        // The description alone has 32767 characters; header, account, keys and the other values
        // come on top. The message is refused although the connection is up.
        QTest::newRow("too long for one message")
            << true << 32767 << "Your profile was not set: it is too long to send.";
    }
    void aWriteThatCannotGoOutKeepsTheText()
    {
        QFETCH(bool, connected);
        QFETCH(int, descriptionLength);
        QFETCH(QString, line);
        Connected c;
        if (connected) {
            QVERIFY(c.Connect());
        }
        c.List({"Zed"}, 0);
        c.ChooseProfile();
        // Without a connection no request reaches the peer, so there is no frame to take.
        if (connected)
            c.peer.TakeBnetFrame();
        frmProfile* dialog = c.dialog();
        const QString text(descriptionLength, QLatin1Char('x'));
        // Setting text from code also works while a box is read-only, so no reply is needed here.
        dialog->txtDescription->setPlainText(text);
        // Puts stray bytes into the window's shared packet buffer. A failed write has to leave
        // that buffer empty, or the remains would go out in front of the next message.
        c.main().Packet.InsertNonNTString("left over");
        // Calls the handler directly: no reply has come, so the button is still disabled and a
        // mouse click would do nothing.
        dialog->cmdSet_Click();

        if (connected)
            QVERIFY(c.peer.ExpectSilence(100));
        QCOMPARE(c.dialog(), dialog);
        QVERIFY(dialog->isVisible());
        // The user's text must survive the failure so that the write can be tried again.
        QCOMPARE(dialog->txtDescription->toPlainText(), text);
        QCOMPARE(c.LastLine(), (apptest::Line{{line, colour::Red}}));
        QVERIFY(c.main().Packet.Buffer.isEmpty());
    }

    void cancelSendsNothingAndALateAnswerMakesTheDialogAgain()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.List({"Bob"}, 0);
        c.app.tick = 700;
        c.ChooseProfile();
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Bob", 700));
        const QPointer<frmProfile> first = c.dialog();
        // Cancelling closes the dialog but does not withdraw the request, so its answer can still
        // arrive.
        QTest::mouseClick(first->cmdCancel, Qt::LeftButton);
        QVERIFY(!c.dialog());
        QVERIFY(c.peer.ExpectSilence(100));
        QTRY_VERIFY(first.isNull());

        c.app.tick = 900;
        // With no dialog open, an answer creates one and is shown in it, although its number 700
        // is not that of a newer request. Creating the dialog also sends another request for Bob,
        // numbered with the current tick 900.
        c.Arrive(Reply(700, {"", "", "Bobland", ""}));
        QCOMPARE(c.peer.TakeBnetFrame(), ReadRequest("Bob", 900));
        frmProfile* again = c.dialog();
        QVERIFY(again);
        QVERIFY(again->isVisible());
        // A dialog made by a reply keeps its default caption instead of the user's name, and the
        // log line takes its name from that caption.
        QCOMPARE(again->windowTitle(), QString("Profile Manager"));
        QCOMPARE(Box(again, "txtLocation"), QString("Bobland"));
        QVERIFY(!again->cmdSet->isEnabled());
        QCOMPARE(c.LastLine(),
                 (apptest::Line{{"Requested Profile Manager's profile.", colour::Magenta}}));
    }

    void answerWithoutValuesTouchesNothing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("open");
        QTest::newRow("header only, no dialog") << QByteArray::fromHex("ff260400") << false;
        // The request number is there but nothing follows it, which counts as no answer: no dialog
        // is made for it.
        QTest::newRow("request number only, no dialog")
            << testserver::BnetFrame(0x26, testserver::Dword(1) + testserver::Dword(4) +
                                               testserver::Dword(5000))
            << false;
        QTest::newRow("short, dialog open") << QByteArray::fromHex("ff2606000100") << true;
    }
    void answerWithoutValuesTouchesNothing()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, open);
        Connected c;
        QVERIFY(c.Connect());
        if (open) {
            c.List({"Zed"}, 0);
            c.ChooseProfile();
            c.peer.TakeBnetFrame();
            // Text placed before the message arrives, to show that a reply without values does not
            // clear the boxes of an open dialog.
            c.dialog()->txtSex->setPlainText("typed");
        }
        const int lines = c.app.LogLines().size();
        c.Arrive(message);
        QCOMPARE(c.app.LogLines().size(), lines);
        // Rules out a repeated request, which an answer with values would cause when no dialog is
        // open.
        QVERIFY(c.peer.ExpectSilence(100));
        QCOMPARE(c.dialog() != nullptr, open);
        if (open)
            QCOMPARE(Box(c.dialog(), "txtSex"), QString("typed"));
    }

    // No button is the default: Enter in a read-only box presses nothing, in one's own box it
    // starts a new line.
    void enterPressesNoButton()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.List({"Bob", "Zed"}, 0);
        c.ChooseProfile();
        c.peer.TakeBnetFrame();
        frmProfile* dialog = c.dialog();
        dialog->txtDescription->setFocus();
        QTest::keyClick(dialog->txtDescription, Qt::Key_Return);
        // Return and the keypad's Enter are separate key codes in Qt, and either could press a
        // default button.
        QTest::keyClick(dialog->txtDescription, Qt::Key_Enter, Qt::KeypadModifier);
        // The age button opens a message box, so an empty list shows that Enter did not press it.
        // The checks for silence and for the same dialog at the end cover Set and Cancel.
        QVERIFY(c.app.dialogs.boxes.isEmpty());

        c.main().Users->setCurrentIndex(c.main().Users->model()->index(1, 0));
        c.ChooseProfile();
        c.peer.TakeBnetFrame();
        // Unlocks the boxes of the own profile; before this reply typing would have no effect.
        c.Arrive(Reply(c.app.tick, {"", "", "", ""}));
        dialog->txtDescription->setFocus();
        QTest::keyClicks(dialog->txtDescription, "a");
        QTest::keyClick(dialog->txtDescription, Qt::Key_Return);
        QTest::keyClicks(dialog->txtDescription, "b");
        QCOMPARE(Box(dialog, "txtDescription"), QString("a\nb"));
        QVERIFY(c.app.dialogs.boxes.isEmpty());
        QVERIFY(c.peer.ExpectSilence(100));
        QCOMPARE(c.dialog(), dialog);
    }

    void ageButtonShowsTheNotice()
    {
        Connected c;
        c.List({"Bob"}, 0);
        c.ChooseProfile();
        // No connection is made in this test: the notice has to appear without one.
        QTest::mouseClick(c.dialog()->cmdAge, Qt::LeftButton);
        QCOMPARE(c.app.dialogs.boxes.size(), 1);
        const auto& box = c.app.dialogs.boxes.first();
        QCOMPARE(box.title, QString("Information"));
        QCOMPARE(box.icon, platform::BoxIcon::None);
        QCOMPARE(box.text,
                 QString("Users are no longer aloud to set/view other users age.  Battle.net "
                         "removed this due to something to have to do with younger people, even "
                         "though all of Blizzard's games are rated mature..."));
    }
};

ZARVO_TEST(ProfileDialogTest)
#include "tst_ProfileDialog.moc"
