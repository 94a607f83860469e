// The real main window against the demo server: the channel list from the logon, joining from
// it, reading a simulated user's profile, and setting and reading back one's own.
#include "ClientRig.h"
#include "DemoServer.h"
#include "TestRegistry.h"

#include "app/frmMain.h"
#include "bnet/frmChannels.h"
#include "bnet/frmProfile.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Runs one frmMain through its own slots and dialogs and judges each step by the text that ends up
// in the chat log, the roster and the profile boxes. DemoClient supplies the configured window,
// and three small helpers turn its widgets into values to compare. The single test is one long
// session whose steps depend on each other: the counts of log lines add up from step to step, and
// the channel list dialog fetched near the start is the one used for the join at the end.
const char* const Address = "127.0.0.52";

// Counts exact matches over the whole log, one for each occurrence. Callers compare with a running
// total: the second request for Kestrel's profile is awaited as 2, which the first request's line
// cannot satisfy.
int CountLines(const frmMain& main, const QString& text)
{
    int n = 0;
    for (int i = 0; i < main.RTB->LineCount(); ++i)
        n += main.RTB->LineText(i) == text;
    return n;
}

// Finds the row in the roster and selects the same row number in the view, so it relies on both
// having the same order. Returns false while the name is absent, which lets it serve as the
// condition of a QTRY wait.
bool Select(frmMain& main, const QByteArray& name)
{
    for (int row = 0; row < main.roster->Count(); ++row) {
        if (main.roster->NameAt(row) == name) {
            main.Users->setCurrentIndex(main.Users->model()->index(row, 0));
            return true;
        }
    }
    return false;
}

QString Text(const QPlainTextEdit* box)
{
    // toRawText marks the end of a paragraph with U+2029, so "Lisbon\nPortugal" would not compare
    // equal without this replacement.
    return box->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

} // namespace

class ProfileAndChannelsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", keyHome.path().toLocal8Bit()); }

    void profilesAndChannelListAgainstTheDemoServer()
    {
        testserver::DemoOptions demo;
        demo.quick = true;
        demo.seed = 7;
        testserver::DemoServer server(demo);
        QVERIFY2(server.Listen(QHostAddress(QString::fromLatin1(Address))),
                 qPrintable(server.ErrorString()));

        clientrig::DemoClient client(QString::fromLatin1(Address), "RATS");
        QVERIFY(client.written);
        frmMain& main = client.main;

        main.mnuConnect_Click();
        // The product channel and then the home channel: both are the demo channel here.
        QTRY_VERIFY_WITH_TIMEOUT(CountLines(main, "Joined channel Zarvo Demo") == 2, 10000);
        QCOMPARE(CountLines(main, "Recieved channel list..."), 1);
        frmChannels* channels = main.ChannelListDialog();
        QVERIFY(channels);
        // The dialog already exists and is filled while still hidden; the menu command further
        // down only has to show it.
        QVERIFY(!channels->isVisible());
        QStringList names;
        for (int i = 0; i < channels->Channels->topLevelItemCount(); ++i)
            names << channels->Channels->topLevelItem(i)->text(0);
        QCOMPARE(names,
                 (QStringList{"Zarvo Demo", "Zarvo Lounge", "Trading Post", "Open Tech Support"}));

        // A simulated user's profile: the operator is always in the channel.
        QTRY_VERIFY_WITH_TIMEOUT(Select(main, "Kestrel"), 10000);
        main.mnuProfile_Click();
        // The dialog is read straight after this wait, so the log line doubles as the sign that
        // the reply has arrived.
        QTRY_COMPARE(CountLines(main, "Requested Kestrel's profile."), 1);
        frmProfile* profile = main.ProfileDialog();
        QCOMPARE(Text(profile->txtLocation), QString("The Zarvo Demo channel"));
        QVERIFY(Text(profile->txtDescription).contains('\n'));
        QVERIFY(!profile->cmdSet->isEnabled());

        // A write for someone else's account is not kept by the server.
        profile->txtLocation->setPlainText("changed by Zed");
        // The button is disabled for another user's profile, so the slot is called directly to get
        // the write sent at all.
        profile->cmdSet_Click();
        QCOMPARE(CountLines(main, "Set your profile."), 1);
        QTRY_VERIFY_WITH_TIMEOUT(Select(main, "Kestrel"), 10000);
        main.mnuProfile_Click();
        QTRY_COMPARE(CountLines(main, "Requested Kestrel's profile."), 2);
        QCOMPARE(Text(main.ProfileDialog()->txtLocation), QString("The Zarvo Demo channel"));

        // One's own profile: empty at first, then set, then read back as it was typed.
        QVERIFY(Select(main, "Zed"));
        main.mnuProfile_Click();
        QTRY_COMPARE(CountLines(main, "Requested Zed's profile."), 1);
        profile = main.ProfileDialog();
        QVERIFY(profile->cmdSet->isEnabled());
        QCOMPARE(Text(profile->txtDescription), QString());
        profile->txtSex->setPlainText("m");
        profile->txtLocation->setPlainText(QString::fromUtf8("Lisbon\nPortugal"));
        profile->txtDescription->setPlainText(QString::fromUtf8("café\n\nsecond paragraph"));
        profile->cmdSet_Click();
        // Two, because the write made from Kestrel's profile logged the same line.
        QCOMPARE(CountLines(main, "Set your profile."), 2);
        // Setting the profile ends the dialog, so the old pointer must not be used again; it is
        // fetched anew after the next reply.
        QVERIFY(!main.ProfileDialog());
        QVERIFY(Select(main, "Zed"));
        main.mnuProfile_Click();
        QTRY_COMPARE(CountLines(main, "Requested Zed's profile."), 2);
        profile = main.ProfileDialog();
        QCOMPARE(Text(profile->txtSex), QString("m"));
        QCOMPARE(Text(profile->txtLocation), QString("Lisbon\nPortugal"));
        QCOMPARE(Text(profile->txtDescription), QString::fromUtf8("café\n\nsecond paragraph"));
        profile->cmdCancel_Click();

        // Joining from the list.
        main.mnuChannelList_Click();
        QVERIFY(channels->isVisible());
        QTreeWidget* list = channels->Channels;
        // Row 1 is "Zarvo Lounge", by the order compared above.
        list->setCurrentItem(list->topLevelItem(1));
        channels->Channels_DblClick();
        QVERIFY(!main.ChannelListDialog());
        QTRY_COMPARE(CountLines(main, "Joined channel Zarvo Lounge"), 1);
        QVERIFY(client.dialogs.boxes.isEmpty());
    }

private:
    QTemporaryDir keyHome;
};

ZARVO_TEST(ProfileAndChannelsTest)
#include "tst_ProfileAndChannels.moc"
