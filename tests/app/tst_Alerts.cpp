// Whisper alerts: a whisper, or talk that names the bot, flashes the window in the task bar
// once while another window is active; never while the window is active, off, or headless.
#include "../chat/ChatEventBytes.h"
#include "AppFixture.h"
#include "TestRegistry.h"

#include "chat/ChatEvent.h"

#include <QCheckBox>
#include <QPushButton>

using namespace apptest;
using chattest::Event;
using Parse0F::EidEmote;
using Parse0F::EidTalk;
using Parse0F::EidWhisperFrom;

// Each window test builds an AppFixture with its own settings, counts calls of the fixture's alert
// hook and feeds one raw chat event to ParseChatEvent. The hook must be set before Start(), so
// these tests pass false to the fixture and start it themselves. The other tests follow the two
// switches from the setup dialog into the store and the working settings, and check the name
// matching directly through frmMain::NamesAccount.
class AlertsTest : public QObject {
    Q_OBJECT

private slots:
    void alertsOnlyWhileElsewhere_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("alerts");
        // Appended to the text that ends inside [Main], so the keys land in that section.
        const QByteArray both = "Alert On Whisper=1\r\nAlert On Name=1\r\n";
        const QByteArray whisper = Event(EidWhisperFrom, 0, "Ann", "are you there?");
        // The account is "Zed": this matches only if case is ignored and the comma ends the word.
        const QByteArray named = Event(EidTalk, 0, "Bob", "hey zed, look");
        QTest::newRow("whisper, window elsewhere") << both << whisper << false << 1;
        QTest::newRow("whisper, window active") << both << whisper << true << 0;
        QTest::newRow("whisper, alerts off") << QByteArray() << whisper << false << 0;
        QTest::newRow("whisper, name alert only")
            << QByteArray("Alert On Name=1\r\n") << whisper << false << 0;
        QTest::newRow("name said, window elsewhere") << both << named << false << 1;
        QTest::newRow("name said, window active") << both << named << true << 0;
        QTest::newRow("name said, whisper alert only")
            << QByteArray("Alert On Whisper=1\r\n") << named << false << 0;
        // "zedd" starts with the name but runs on with a letter, so it is another word.
        QTest::newRow("talk without the name")
            << both << Event(EidTalk, 0, "Bob", "zedd and zebra") << false << 0;
        // The name stands here as a whole word, so the 0 comes from the event being an emote and
        // not talk.
        QTest::newRow("an emote naming it")
            << both << Event(EidEmote, 0, "Bob", "waves at Zed") << false << 0;
    }

    void alertsOnlyWhileElsewhere()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArray, event);
        QFETCH(bool, active);
        QFETCH(int, alerts);
        AppFixture app("[Main]\r\nUsername=Zed\r\n" + settings, false);
        int called = 0;
        app.alert = [&called] { ++called; };
        app.Start();
        app.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
        // Declared outside the branch so that it lives, and keeps the focus, until the event has
        // been parsed.
        QWidget other;
        if (active) {
            app.main->activateWindow();
            // The window system activates windows in its own time, so the state is waited for.
            QTRY_VERIFY(app.main->isActiveWindow());
        } else {
            other.show();
            other.activateWindow();
            QTRY_VERIFY(!app.main->isActiveWindow());
        }
        app.main->ParseChatEvent(event);
        QCOMPARE(called, alerts);
    }

    void headlessNeverAlerts()
    {
        AppFixture app("[Main]\r\nUsername=Zed\r\nAlert On Whisper=1\r\n", false);
        int called = 0;
        app.alert = [&called] { ++called; };
        app.headless = true;
        app.Start();
        app.main->ParseChatEvent(Event(EidWhisperFrom, 0, "Ann", "hi"));
        // Shows that the whisper was handled, so the count of 0 is not that of a dropped event.
        QVERIFY(app.LogBytes().contains("Ann whispers: hi"));
        QCOMPARE(called, 0);
    }

    void setupSwitchesThem()
    {
        AppFixture app("[Main]\r\nUsername=Zed\r\n");
        // Neither key is in the settings given, so both alerts are off by default.
        QCOMPARE(app.Stored("Main", "Alert On Whisper"), QByteArray("0"));
        QCOMPARE(app.Stored("Main", "Alert On Name"), QByteArray("0"));
        app.main->Setup().chkAlertOnWhisper.setChecked(true);
        app.main->Setup().chkAlertOnName.setChecked(true);
        app.main->Setup().cmdSave_Click();
        QCOMPARE(app.Stored("Main", "Alert On Whisper"), QByteArray("1"));
        QCOMPARE(app.Stored("Main", "Alert On Name"), QByteArray("1"));
        QVERIFY(app.main->WorkingSettings.AlertOnWhisper);
        QVERIFY(app.main->WorkingSettings.AlertOnName);
    }

    void namesTheAccount_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("names");
        QTest::newRow("alone") << QByteArray("Zed[x]") << true;
        QTest::newRow("other case, in a sentence") << QByteArray("is zed[X] here?") << true;
        QTest::newRow("at the end") << QByteArray("hi Zed[x]") << true;
        // Both places fail: a letter follows the first, an underscore the second.
        QTest::newRow("inside a longer name") << QByteArray("Zed[x]y Zed[x]_") << false;
        QTest::newRow("after a letter") << QByteArray("aZed[x]") << false;
        // The match at index 1 fails on the "a" before it; the search must go on to the one at
        // index 8.
        QTest::newRow("second time is a word") << QByteArray("aZed[x] Zed[x]!") << true;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void namesTheAccount()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, names);
        QCOMPARE(frmMain::NamesAccount(text, "Zed[x]"), names);
        // An empty name is found in any text, so it has to be ruled out separately.
        QVERIFY(!frmMain::NamesAccount(text, QByteArray()));
    }
};

ZARVO_TEST(AlertsTest)
#include "tst_Alerts.moc"
