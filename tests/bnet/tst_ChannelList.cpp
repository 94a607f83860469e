// The channel list in the main window: the 0x0B answer that fills it, the menu entry that shows
// it, and joining by click, double-click and the Join button.
#include "../app/AppFixture.h"
#include "ClientRig.h"
#include "Frames.h"
#include "ScriptedPeer.h"
#include "TestRegistry.h"

#include "bnet/Dispatcher.h"
#include "bnet/frmChannels.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Each test builds its own main window in a Connected, hands it server messages through Arrive and
// drives the dialog with simulated mouse and key events. A test that checks what is sent calls
// Connect first, so that a scripted peer on a loopback address gets the frames and can be read or
// shown to be silent. The others leave the socket closed. The helpers ask for the dialog anew
// through dialog(), because a join takes it away from the main window and the pointer is then
// null.
const char* const PeerAddress = "127.0.0.50";

QByteArray ChannelList(const QByteArray& body)
{
    return testserver::BnetFrame(0x0B, body);
}

// The name is given as the raw bytes on the wire, so an accented letter is one byte here, and the
// frame's text ends with a single zero.
QByteArray Join(const QByteArray& name)
{
    return testserver::BnetFrame(0x0E, "/join " + name + '\0');
}

// Despite the name, nothing is connected until Connect() has returned true.
struct Connected {
    apptest::AppFixture app{"[Main]\r\nUsername=Zed\r\n"};
    testserver::ScriptedPeer peer;

    // The peer has to listen before the socket connects, or the connection would be refused.
    // TakeAnnounce then consumes what the client sends on connecting, so that the next frame a
    // test reads is the one it caused.
    bool Connect()
    {
        if (!peer.Listen(QHostAddress(QString::fromLatin1(PeerAddress)), 6112))
            return false;
        app.main->sckBnet.Connect(QString::fromLatin1(PeerAddress), 6112);
        return clientrig::TakeAnnounce(peer);
    }
    frmChannels* dialog() { return app.main->ChannelListDialog(); }
    void Arrive(const QByteArray& message) { modBnet::HandleBnetMessage(*app.main, message); }
    void ShowList() { app.main->findChild<QAction*>("mnuChannelList")->trigger(); }

    // A missing dialog gives an empty list just as an empty dialog does, so a test that must tell
    // them apart checks dialog() as well.
    QStringList Entries()
    {
        QStringList names;
        for (int i = 0; dialog() && i < dialog()->Channels->topLevelItemCount(); ++i)
            names.append(dialog()->Channels->topLevelItem(i)->text(0));
        return names;
    }
    // A double-click as the window system delivers it: press, release, double-click, release.
    void DoubleClick(const QPoint& at)
    {
        // Fetched once for all three events: when the double-click joins, dialog() turns null and
        // could not be asked for the viewport again.
        QWidget* area = dialog()->Channels->viewport();
        QTest::mouseClick(area, Qt::LeftButton, {}, at);
        QTest::mouseDClick(area, Qt::LeftButton, {}, at);
        QTest::mouseRelease(area, Qt::LeftButton, {}, at);
    }
    // The middle of entry `row` in the list's viewport, or a point below every entry.
    QPoint At(int row)
    {
        QTreeWidget* list = dialog()->Channels;
        // Five pixels above the lower edge is below every entry only while the list is short, as
        // the one or two names used here are.
        if (row < 0)
            return QPoint(10, list->viewport()->height() - 5);
        // visualItemRect answers in viewport coordinates, which is why the clicks go to the
        // viewport and not to the tree widget itself.
        return list->visualItemRect(list->topLevelItem(row)).center();
    }
};

} // namespace

class ChannelListTest : public QObject {
    Q_OBJECT
private slots:
    void answerFillsAHiddenDialogThatTheMenuShows()
    {
        Connected c;
        c.Arrive(ChannelList("Alpha\0Beta\0\0"_qba));
        QCOMPARE(c.app.LogLines().value(c.app.LogLines().size() - 1),
                 (apptest::Line{{"Recieved channel list...", colour::Green}}));
        QVERIFY(c.dialog());
        QVERIFY(!c.dialog()->isVisible());
        QCOMPARE(c.Entries(), (QStringList{"Alpha", "Beta"}));
        QCOMPARE(c.dialog()->windowTitle(), QString("Channels"));
        QCOMPARE(c.dialog()->Channels->headerItem()->text(0), QString("Channel Name"));

        // A second answer replaces the entries of the same dialog.
        frmChannels* dialog = c.dialog();
        c.Arrive(ChannelList("Gamma\0Caf\xE9\0\0"_qba));
        QCOMPARE(c.dialog(), dialog);
        QCOMPARE(c.Entries(), (QStringList{"Gamma", QString::fromUtf8("Café")}));

        c.ShowList();
        QVERIFY(c.dialog()->isVisible());
        QCOMPARE(c.dialog(), dialog);
    }

    void menuWithoutAnAnswerShowsAnEmptyList()
    {
        Connected c;
        c.ShowList();
        QVERIFY(c.dialog() && c.dialog()->isVisible());
        QCOMPARE(c.Entries(), QStringList());
    }

    void clickCopiesTheSelectedEntry()
    {
        Connected c;
        c.Arrive(ChannelList("Alpha\0Beta\0\0"_qba));
        c.ShowList();
        QLineEdit* box = c.dialog()->txtChannel;
        QWidget* area = c.dialog()->Channels->viewport();

        box->setText("typed");
        // With no entry selected the click must leave typed text alone.
        QTest::mouseClick(area, Qt::LeftButton, {}, c.At(-1)); // below the entries, none selected
        QCOMPARE(box->text(), QString("typed"));

        QTest::mouseClick(area, Qt::LeftButton, {}, c.At(1));
        QCOMPARE(box->text(), QString("Beta"));
        QVERIFY(c.dialog()->isVisible());
    }

    void doubleClickJoinsTheSelectedEntryAndCloses()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.Arrive(ChannelList("Alpha\0Caf\xE9\0\0"_qba));
        c.ShowList();
        // A QPointer turns null when the dialog is destroyed, where a plain pointer would dangle
        // and prove nothing.
        const QPointer<frmChannels> dialog = c.dialog();

        c.DoubleClick(c.At(-1));
        QVERIFY(c.peer.ExpectSilence(100));
        QVERIFY(c.dialog());

        c.DoubleClick(c.At(1));
        QCOMPARE(c.peer.TakeBnetFrame(), Join("Caf\xE9"));
        QVERIFY(!c.dialog());
        // The main window lets go of the dialog at once, but the object itself may be deleted
        // later from the event loop, so this check waits.
        QTRY_VERIFY(dialog.isNull());

        // The list went with the dialog; the menu shows an empty one until the next logon.
        c.ShowList();
        QCOMPARE(c.Entries(), QStringList());
    }

    // The box holds a usable name here, which shows that a double-click goes by the selected entry
    // and not by the box.
    void doubleClickOnAnEmptyListDoesNothing()
    {
        Connected c;
        QVERIFY(c.Connect());
        c.ShowList();
        c.dialog()->txtChannel->setText("Somewhere");
        c.DoubleClick(c.At(-1));
        QVERIFY(c.peer.ExpectSilence(100));
        QVERIFY(c.dialog() && c.dialog()->isVisible());
    }

    void joinSendsWhatTheBoxHolds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("sent"); // nothing: the dialog stays and says why
        // The euro sign has to leave as the single byte 80, its code in Windows-1252; Latin-1 has
        // no euro sign and UTF-8 would take three bytes.
        QTest::newRow("any name") << QString::fromUtf8("Op Zarvo €") << Join("Op Zarvo \x80");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("blanks only") << QString("   ") << QByteArray();
    }
    void joinSendsWhatTheBoxHolds()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, sent);
        Connected c;
        QVERIFY(c.Connect());
        c.ShowList();
        c.dialog()->txtChannel->setText(typed);
        QTest::mouseClick(c.dialog()->cmdJoin, Qt::LeftButton);
        // An empty frame marks the rows in which the join is refused.
        if (sent.isEmpty()) {
            QVERIFY(c.peer.ExpectSilence(100));
            QVERIFY(c.dialog() && c.dialog()->isVisible());
            QCOMPARE(c.dialog()->txtChannel->placeholderText(),
                     QString::fromLatin1(frmChannels::NoChannelNotice));
            return;
        }
        QCOMPARE(c.peer.TakeBnetFrame(), sent);
        QVERIFY(!c.dialog());
    }

    // The arrow keys copy the entry into the box as a click does, and Enter in the list, the
    // box or on Join joins what the box names.
    void keyboardChoosesAndJoins_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("arrows, then Enter in the list") << "list" << Join("Beta");
        QTest::newRow("arrows, then keypad Enter in the list") << "keypad" << Join("Beta");
        QTest::newRow("arrows, then a name typed and Enter") << "box" << Join("Gamma");
        QTest::newRow("arrows, then Enter on Join") << "button" << Join("Beta");
    }
    void keyboardChoosesAndJoins()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, sent);
        Connected c;
        QVERIFY(c.Connect());
        c.Arrive(ChannelList("Alpha\0Beta\0\0"_qba));
        c.ShowList();
        frmChannels* dialog = c.dialog();
        dialog->Channels->setFocus();
        QTest::keyClick(dialog->Channels, Qt::Key_Down);
        QTest::keyClick(dialog->Channels, Qt::Key_Down);
        QCOMPARE(dialog->txtChannel->text(), QString("Beta"));
        QVERIFY(c.peer.ExpectSilence(100));

        if (where == "list") {
            QTest::keyClick(dialog->Channels, Qt::Key_Return);
        } else if (where == "keypad") {
            // Keypad Enter is a key code of its own, Key_Enter and not Key_Return, so the list has
            // to accept both.
            QTest::keyClick(dialog->Channels, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (where == "box") {
            dialog->txtChannel->setFocus();
            // Beta is still the entry chosen in the list, so a join to Gamma shows that the box
            // decides.
            dialog->txtChannel->setText("Gamma");
            QTest::keyClick(dialog->txtChannel, Qt::Key_Return);
        } else {
            dialog->cmdJoin->setFocus();
            QTest::keyClick(dialog->cmdJoin, Qt::Key_Return);
        }
        QCOMPARE(c.peer.TakeBnetFrame(), sent);
        QVERIFY(!c.dialog());
    }

    void joinWhileClosedIsDroppedAndStillCloses()
    {
        Connected c;
        c.ShowList();
        c.dialog()->txtChannel->setText("Alpha");
        // Counted before the click, because the dropped join must not add a line to the log
        // either.
        const int lines = c.app.LogLines().size();
        QTest::mouseClick(c.dialog()->cmdJoin, Qt::LeftButton);
        QVERIFY(!c.dialog());
        QCOMPARE(c.app.LogLines().size(), lines);
    }
};

ZARVO_TEST(ChannelListTest)
#include "tst_ChannelList.moc"
