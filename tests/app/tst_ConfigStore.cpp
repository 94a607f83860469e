// Config.ini through the settings holder: keys, cuts, the telnet switch, secrets, failures.
#include "AppFixture.h"
#include "FileSizeLimit.h"
#include "TestRegistry.h"
#include "app/ConfigStore.h"
#include "platform/DataProtection.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <sys/inotify.h>
#include <unistd.h>

using namespace apptest;

namespace {

// Expected at start-up with an empty value, except Enabled, which starts as "0". The order plays
// no part; startUpCreatesEveryKey looks each pair up on its own.
const QList<QPair<QByteArray, QByteArray>> FourteenKeys = {
    {"Main", "Username"},   {"Main", "Password"},  {"Main", "Server"},    {"Main", "Home Channel"},
    {"Main", "Client"},     {"CDKeys", "CDKey"},   {"CDKeys", "LoD Key"}, {"CDKeys", "KeyOwner"},
    {"Idle", "Message"},    {"Idle", "Delay"},     {"Telnet", "Port"},    {"Telnet", "Password"},
    {"Telnet", "Greeting"}, {"Telnet", "Enabled"},
};

// The console's own keys beyond those, with their defaults.
const QList<QPair<QByteArray, QByteArray>> ConsoleKeys = {
    {"Address", ""},
    {"Charset", "windows-1252"},
};

} // namespace

class ConfigStoreTest : public QObject {
    Q_OBJECT

private slots:
    void startUpCreatesEveryKey();
    void readINIGivesWhatTheBufferHolds();
    void fieldLimitsCutOnLoad();
    void telnetSwitchNumber_data();
    void telnetSwitchNumber();
    void telnetSwitchInTheBox_data();
    void telnetSwitchInTheBox();
    void telnetConsoleKeys_data();
    void telnetConsoleKeys();
    void passwordsAreStoredProtected();
    void handWrittenPasswordsAreTakenPlain();
    void passwordOfAnotherKeySurvivesTheSave();
    void passwordOfAnotherKeyIsNeverSent_data();
    void passwordOfAnotherKeyIsNeverSent();
    void greetingIsWrittenUnchanged();
    void multiLineGreetingKeepsTheFileWhole();
    void zephSettings();
    void failedSaveIsReportedOnce();
    void saveReplacesTheFileOnce();
    void unprotectablePasswordIsReportedInTheSameBox();
    void damagedFileIsReadAsFarAsItCanBe();
    void secondWindowOnOneFolderSavesNothing();
    void holderIsCreatedAgainAfterItCloses();
    void configFolderFromTheEnvironment();
    void configFolder_data();
    void configFolder();
    void programKeepsConfigIniWhereItBelongs_data();
    void programKeepsConfigIniWhereItBelongs();
};

void ConfigStoreTest::startUpCreatesEveryKey()
{
    AppFixture app;

    for (const auto& [section, key] : FourteenKeys) {
        const QByteArray expected = key == "Enabled" ? "0" : "";
        QCOMPARE(app.Stored(section, key), expected);
    }
    for (const auto& [key, value] : ConsoleKeys)
        QCOMPARE(app.Stored("Telnet", key), value);
    QCOMPARE(app.Stored("ZEPH", "Host"), QByteArray("localhost"));
    QCOMPARE(app.Stored("ZEPH", "BotID"), QByteArray("sabot"));
    const QByteArray zephPassword = app.Stored("ZEPH", "Password");
    QVERIFY(platform::DataProtection::LooksProtected(zephPassword));
    QCOMPARE(app.main->ZEPHPassword(), QByteArray("zph"));

    frmSetup& holder = app.main->Setup();
    QVERIFY(holder.txtUsername.text().isEmpty());
    QVERIFY(holder.clients.text().isEmpty());
    QCOMPARE(holder.chkTelnet.checkState(), Qt::Unchecked);
    QCOMPARE(app.main->StartTick, app.tick);
    QVERIFY(app.dialogs.boxes.isEmpty());
    QVERIFY(app.LogBytes().startsWith("Welcome to Zarvo version 23!\r\n"));
}

void ConfigStoreTest::readINIGivesWhatTheBufferHolds()
{
    // 200 bytes lie well over the limit of 127, while the Message of exactly 127 shows that a
    // value at the limit loses nothing. The NUL is added as its own QByteArray because a NUL
    // inside a literal would end the text at that point during conversion.
    const QByteArray long200(200, 'a');
    AppFixture app("[Main]\r\nUsername=" + long200 + "\r\nServer=ab" + QByteArray(1, '\0') +
                   "cd\r\n[Idle]\r\nMessage=" + QByteArray(127, 'm') + "\r\n");

    QCOMPARE(ConfigStore::ReadINI(*app.main, "Main", "Username"), QByteArray(127, 'a'));
    QCOMPARE(ConfigStore::ReadINI(*app.main, "Idle", "Message"), QByteArray(127, 'm'));
    // A missing key and a missing section give the same empty result. QByteArray compares null and
    // empty as equal, so this does not tell which of the two comes back.
    QCOMPARE(ConfigStore::ReadINI(*app.main, "Main", "Nothing"), QByteArray());
    QCOMPARE(ConfigStore::ReadINI(*app.main, "Nowhere", "Username"), QByteArray());
    QCOMPARE(app.main->WorkingSettings.Username, QByteArray(127, 'a'));
    // The value ends at the NUL: of "ab", NUL, "cd" only "ab" is loaded.
    QCOMPARE(app.main->WorkingSettings.Server, QByteArray("ab"));
    // The start-up save writes back what was loaded.
    QCOMPARE(app.Stored("Main", "Server"), QByteArray("ab"));
}

void ConfigStoreTest::fieldLimitsCutOnLoad()
{
    AppFixture app("[CDKeys]\r\nKeyOwner=ABCDEFGHIJKLMNOPQRST\r\n"
                   "[Telnet]\r\nPort=1234567\r\nPassword=abcdefghijkl\r\n");
    frmSetup& holder = app.main->Setup();

    QCOMPARE(holder.txtKeyOwner.text(), QStringLiteral("ABCDEFGHIJKLMNO"));
    QCOMPARE(holder.txtTelnetPort.text(), QStringLiteral("12345"));
    QCOMPARE(holder.txtTelnetPass.text(), QStringLiteral("abcdefghij"));
    QCOMPARE(app.main->WorkingSettings.KeyOwner, QByteArray("ABCDEFGHIJKLMNO"));
    QCOMPARE(app.Stored("CDKeys", "KeyOwner"), QByteArray("ABCDEFGHIJKLMNO"));
    QCOMPARE(app.Stored("Telnet", "Port"), QByteArray("12345"));
    QCOMPARE(app.main->Protection().Unprotect(app.Stored("Telnet", "Password")),
             QByteArray("abcdefghij"));
}

void ConfigStoreTest::telnetSwitchNumber_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("state");
    QTest::newRow("off") << QByteArray("0") << 0;
    QTest::newRow("on") << QByteArray("1") << 1;
    QTest::newRow("greyed") << QByteArray("2") << 2;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no number") << QByteArray("yes") << 0;
    QTest::newRow("leading blank") << QByteArray(" 1") << 1;
    QTest::newRow("leading tab") << QByteArray("\t2") << 2;
    QTest::newRow("text after the number") << QByteArray("1 please") << 1;
    QTest::newRow("plus sign") << QByteArray("+1") << 1;
    QTest::newRow("fraction rounds down") << QByteArray("1.49") << 1;
    QTest::newRow("fraction rounds up") << QByteArray("0.51") << 1;
    QTest::newRow("half to even, down") << QByteArray("0.5") << 0;
    QTest::newRow("half to even, up") << QByteArray("1.5") << 2;
    QTest::newRow("half to even, 2.5") << QByteArray("2.5") << 2;
    QTest::newRow("leading point") << QByteArray(".9") << 1;
    // The exponent is part of the number: 0.2e1 is 2. In the next row the "e" has no digits after
    // it, so reading stops before it and leaves 1.
    QTest::newRow("exponent") << QByteArray("0.2e1") << 2;
    QTest::newRow("exponent letter alone") << QByteArray("1e") << 1;
    QTest::newRow("negative tiny") << QByteArray("-0.4") << 0;
    QTest::newRow("above the box") << QByteArray("3") << 0;
    // Rounding comes before the range check. The other order would also refuse 2.5, which a row
    // above accepts as 2.
    QTest::newRow("rounds above the box") << QByteArray("2.51") << 0;
    QTest::newRow("negative") << QByteArray("-1") << 0;
    QTest::newRow("beyond 16 bits") << QByteArray("70000") << 0;
    QTest::newRow("beyond any double") << QByteArray("1e400") << 0;
    QTest::newRow("sign only") << QByteArray("-") << 0;
}

void ConfigStoreTest::telnetSwitchNumber()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, state);
    QCOMPARE(ConfigStore::TelnetSwitchState(stored), state);
}

// Takes a few of the numbers through the whole path of load, check box and save. The last column
// shows that the file gets the state's plain digit back: " 1" loses its blank and 9 becomes 0.
void ConfigStoreTest::telnetSwitchInTheBox_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<Qt::CheckState>("box");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("1") << QByteArray("1") << Qt::Checked << QByteArray("1");
    // The file's numbers are not those of Qt::CheckState, where PartiallyChecked is 1 and Checked
    // is 2. A plain cast between the two would swap "on" and "greyed".
    QTest::newRow("2") << QByteArray("2") << Qt::PartiallyChecked << QByteArray("2");
    QTest::newRow("blank 1") << QByteArray(" 1") << Qt::Checked << QByteArray("1");
    QTest::newRow("9") << QByteArray("9") << Qt::Unchecked << QByteArray("0");
}

void ConfigStoreTest::telnetSwitchInTheBox()
{
    QFETCH(QByteArray, stored);
    QFETCH(Qt::CheckState, box);
    QFETCH(QByteArray, saved);
    AppFixture app("[Telnet]\r\nEnabled=" + stored + "\r\n");

    QCOMPARE(app.main->Setup().chkTelnet.checkState(), box);
    QCOMPARE(app.Stored("Telnet", "Enabled"), saved);
}

// The first column holds a whole line, not just a value. That way the "missing" row can leave the
// key out, which must give the default, while "Charset=" has the key with nothing after it and
// must stay empty.
void ConfigStoreTest::telnetConsoleKeys_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("utf-8") << QByteArray("Charset=utf-8") << "utf-8" << QByteArray("utf-8");
    QTest::newRow("missing") << QByteArray() << "windows-1252" << QByteArray("windows-1252");
    // Kept as written, so the console can say what is wrong with it.
    QTest::newRow("empty") << QByteArray("Charset=") << "" << QByteArray("");
    QTest::newRow("unknown") << QByteArray("Charset=Latin-1") << "Latin-1" << QByteArray("Latin-1");
}

void ConfigStoreTest::telnetConsoleKeys()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    AppFixture app("[Telnet]\r\nAddress=127.0.0.1\r\n" + stored + "\r\n");
    frmSetup& holder = app.main->Setup();

    QCOMPARE(holder.txtTelnetAddress.text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(holder.txtTelnetCharset.text(), shown);
    QCOMPARE(app.Stored("Telnet", "Address"), QByteArray("127.0.0.1"));
    QCOMPARE(app.Stored("Telnet", "Charset"), saved);
}

void ConfigStoreTest::passwordsAreStoredProtected()
{
    AppFixture app;
    frmSetup& holder = app.main->Setup();
    const QString long127(127, QLatin1Char('p'));
    holder.txtPassword.setText(long127);
    holder.txtTelnetPass.setText(QStringLiteral("tel"));
    ConfigStore::SaveConfig(*app.main);

    const QByteArray main = app.Stored("Main", "Password");
    const QByteArray telnet = app.Stored("Telnet", "Password");
    QVERIFY(platform::DataProtection::LooksProtected(main));
    QVERIFY(platform::DataProtection::LooksProtected(telnet));
    QVERIFY(!app.Ini().contains(long127.toLatin1()));
    QVERIFY(main.size() > 127);

    // A fresh start reads both back; the long protected form is not cut.
    app.main.reset();
    app.Start();
    QCOMPARE(app.main->Setup().txtPassword.text(), long127);
    QCOMPARE(app.main->Setup().txtTelnetPass.text(), QStringLiteral("tel"));
    QCOMPARE(app.main->WorkingSettings.Password, long127.toLatin1());

    // An empty password is an empty value, not a protected empty text.
    app.main->Setup().txtPassword.clear();
    ConfigStore::SaveConfig(*app.main);
    QCOMPARE(app.Stored("Main", "Password"), QByteArray());
}

void ConfigStoreTest::handWrittenPasswordsAreTakenPlain()
{
    const QByteArray long150(150, 'h');
    AppFixture app("[Main]\r\nPassword=" + long150 +
                   "\r\n[Telnet]\r\nPassword=console\r\n"
                   "[ZEPH]\r\nPassword=xyz\r\n");

    // The cut applies to the password itself, as for any other value.
    QCOMPARE(app.main->WorkingSettings.Password, QByteArray(127, 'h'));
    QCOMPARE(app.main->Setup().txtTelnetPass.text(), QStringLiteral("console"));
    QCOMPARE(app.main->ZEPHPassword(), QByteArray("xyz"));
    // The start-up save has protected all three.
    for (const char* section : {"Main", "Telnet", "ZEPH"})
        QVERIFY2(platform::DataProtection::LooksProtected(app.Stored(section, "Password")),
                 section);
    QCOMPARE(app.main->Protection().Unprotect(app.Stored("Telnet", "Password")),
             QByteArray("console"));
}

void ConfigStoreTest::passwordOfAnotherKeySurvivesTheSave()
{
    QTemporaryDir otherKeys;
    // An instance with its own folder has a key the fixture's instance does not know, which gives
    // a value as another machine or account would have written it.
    platform::DataProtection other(otherKeys.path());
    const QByteArray foreign = other.Protect("elsewhere");
    AppFixture app("[Main]\r\nPassword=" + foreign + "\r\n");

    // It does not open here, so it is taken as written, and written back as it was: the key
    // that made it still opens it.
    QCOMPARE(app.main->WorkingSettings.Password, foreign);
    QCOMPARE(app.Stored("Main", "Password"), foreign);
    QCOMPARE(other.Unprotect(app.Stored("Main", "Password")), QByteArray("elsewhere"));
}

void ConfigStoreTest::secondWindowOnOneFolderSavesNothing()
{
    const QByteArray ini = "[Main]\r\nUsername=Zed\r\n";
    AppFixture app(ini, false);
    app.configShared = true;
    app.Start();
    QCOMPARE(app.BoxTexts(),
             QStringList{"Another Zarvo is already running with " + app.IniPath() +
                         ". Nothing is saved from this window: changes in Setup last only until "
                         "it closes."});
    // Neither the start-up nor Setup's Save writes what the other instance owns.
    QCOMPARE(app.Ini(), ini);
    frmSetup& setup = app.main->Setup();
    setup.txtHome.setText(QStringLiteral("Elsewhere"));
    setup.cmdSave_Click();
    QCOMPARE(app.Ini(), ini);
    QCOMPARE(app.main->WorkingSettings.HomeChannel, QByteArray("Elsewhere"));
    QCOMPARE(app.dialogs.boxes.size(), 1);
}

void ConfigStoreTest::passwordOfAnotherKeyIsNeverSent_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("what");
    QTest::newRow("account") << QByteArray("Main")
                             << "enter it again in Setup, or write it in plain text";
    QTest::newRow("logon service") << QByteArray("ZEPH") << ": write it in plain text";
}

void ConfigStoreTest::passwordOfAnotherKeyIsNeverSent()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, what);
    QTemporaryDir otherKeys;
    const QByteArray foreign = platform::DataProtection(otherKeys.path()).Protect("elsewhere");
    QTcpServer zeph;
    QVERIFY(zeph.listen(QHostAddress::LocalHost));
    AppFixture app("[Main]\r\nReconnect=1\r\n[" + section + "]\r\nPassword=" + foreign + "\r\n",
                   false);
    app.zephHostOverride = QStringLiteral("127.0.0.1");
    app.Start();
    const QList<Line> before = app.LogLines();
    app.main->mnuConnect_Click();
    // One red line says what to do, and no connection is even begun.
    const QList<Line> after = app.LogLines();
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after.mid(0, before.size()), before);
    const Line added = after[before.size()];
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0].colour, colour::Red);
    QVERIFY2(added[0].text.startsWith("The password in section [" + section + "] of " +
                                      app.IniPath() + " cannot be opened here"),
             qPrintable(added[0].text));
    QVERIFY2(added[0].text.contains(what), qPrintable(added[0].text));
    QCOMPARE(app.main->sckZEPH.State(), platform::Socket::sckClosed);
    QVERIFY(!app.main->ReconnectPending());
    QVERIFY(!app.main->ReconnectWatching());
}

// Guards against trimming or collapsing blanks: the byte 0xA0 and the two spaces before "you" must
// all come through load and save. In the literal, the escape ends at the "t" because that is no
// hex digit; a letter from a to f there would be read as part of it.
void ConfigStoreTest::greetingIsWrittenUnchanged()
{
    // A non-breaking space (0xA0) is text like any other byte of the code page.
    AppFixture app("[Telnet]\r\nGreeting=hi\xA0there  you\r\n");
    QCOMPARE(app.Stored("Telnet", "Greeting"), QByteArray("hi\xA0there  you"));
}

void ConfigStoreTest::multiLineGreetingKeepsTheFileWhole()
{
    AppFixture app("[Main]\r\nServer=real.example.net\r\n");
    const qsizetype lines = app.Ini().count('\n');
    const QString greeting = QStringLiteral("Hi\n[Main]\nServer=evil\n\\n C:\\new\n");
    // Typed into the greeting's field, as the operator would.
    app.main->Setup().EnsureBuilt();
    app.main->Setup().txtTelnetGreet->setPlainText(greeting);
    ConfigStore::SaveConfig(*app.main);

    // Each section and key on one line, as with the empty greeting, whatever the greeting holds.
    QCOMPARE(app.Ini().count('\n'), lines);
    QCOMPARE(app.Stored("Main", "Server"), QByteArray("real.example.net"));
    app.main.reset();
    app.Start();
    QCOMPARE(app.main->Setup().GreetingText(), QString(greeting).replace("\n", "\r\n"));
    QCOMPARE(app.main->WorkingSettings.Server, QByteArray("real.example.net"));
    QVERIFY(app.dialogs.boxes.isEmpty());
}

// Covers the three sources of a ZEPH setting: the file, the default when the key is missing, and
// the override given from outside.
void ConfigStoreTest::zephSettings()
{
    AppFixture app("[ZEPH]\r\nHost=zeph.example.net\r\nBotID=\r\n");
    QCOMPARE(app.main->ZEPHHost(), QByteArray("zeph.example.net"));
    // Present but empty is not missing: it stays empty.
    QCOMPARE(app.main->ZEPHBotID(), QByteArray());
    QCOMPARE(app.main->ZEPHPassword(), QByteArray("zph"));
    QCOMPARE(app.Stored("ZEPH", "BotID"), QByteArray());

    // Start is held back because the override must be in place before the settings are loaded.
    AppFixture overridden("[ZEPH]\r\nHost=zeph.example.net\r\n", false);
    overridden.zephHostOverride = QStringLiteral("127.0.0.9");
    overridden.Start();
    QCOMPARE(overridden.main->ZEPHHost(), QByteArray("127.0.0.9"));
    // The override counts for the running program only. Had the start-up save written it, the
    // operator's own host would be lost after one such run.
    QCOMPARE(overridden.Stored("ZEPH", "Host"), QByteArray("zeph.example.net"));
}

void ConfigStoreTest::saveReplacesTheFileOnce()
{
    AppFixture app("; a comment of the operator's\r\n[Main]\r\nUsername=before\r\n");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(app.configDir.path()).constData(),
                              IN_MOVED_TO | IN_CLOSE_WRITE | IN_OPEN) >= 0);
    app.main->Setup().txtUsername.setText(QStringLiteral("after"));
    app.main->Setup().txtServer.setText(QStringLiteral("example.org"));
    ConfigStore::SaveConfig(*app.main);

    // Every event on Config.ini itself: opened and written in place, or put there by a rename.
    int replaced = 0;
    int opened = 0;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->len > 0 && qstrcmp(event->name, "Config.ini") == 0) {
                replaced += (event->mask & IN_MOVED_TO) ? 1 : 0;
                opened += (event->mask & IN_OPEN) ? 1 : 0;
            }
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    QCOMPARE(replaced, 1);
    QCOMPARE(opened, 1); // the one read of the save
    QCOMPARE(app.Stored("Main", "Username"), QByteArray("after"));
    QVERIFY(app.Ini().startsWith("; a comment of the operator's\r\n[Main]\r\nUsername=after\r\n"));
}

void ConfigStoreTest::failedSaveIsReportedOnce()
{
    AppFixture app;
    app.main->Setup().txtUsername.setText(QStringLiteral("changed"));
    const QByteArray before = app.Ini();
    QVERIFY(before.size() > 200);
    {
        zarvo::test::FileSizeLimit limit(64);
        ConfigStore::SaveConfig(*app.main);
    }

    QCOMPARE(app.Ini(), before);
    // Eighteen failed writes for one reason: one box that gives it.
    QCOMPARE(app.dialogs.boxes.size(), 1);
    QCOMPARE(app.dialogs.boxes[0].title, QStringLiteral("Error"));
    QVERIFY2(app.dialogs.boxes[0].text.contains(QStringLiteral("Cannot write ") +
                                                QDir::toNativeSeparators(app.IniPath())),
             qPrintable(app.dialogs.boxes[0].text));
    QCOMPARE(app.dialogs.boxes[0].text.count(QStringLiteral("Cannot write")), 1);
    QCOMPARE(app.main->Setup().txtUsername.text(), QStringLiteral("changed"));
    // Once writing is possible again, it works.
    QVERIFY(ConfigStore::WriteINI(*app.main, "Main", "Server", "x"));
    QCOMPARE(app.Stored("Main", "Server"), QByteArray("x"));

    // The start-up save is one save too.
    AppFixture atStart(QByteArray(), false);
    {
        zarvo::test::FileSizeLimit limit(16);
        atStart.Start();
    }
    QCOMPARE(atStart.dialogs.boxes.size(), 1);
    QCOMPARE(atStart.dialogs.boxes[0].title, QStringLiteral("Error"));
}

void ConfigStoreTest::unprotectablePasswordIsReportedInTheSameBox()
{
    // A key folder that cannot be made: no password can be protected.
    AppFixture app(QByteArray(), false);
    app.WriteIni("[Main]\r\nPassword=plain\r\n");
    // XDG_DATA_HOME now names Config.ini, a regular file, and no folder can be created beneath a
    // file. This has to happen before Start, as the start-up save is what tries to protect the
    // passwords.
    qputenv("XDG_DATA_HOME", app.IniPath().toUtf8());
    app.Start();

    QCOMPARE(app.dialogs.boxes.size(), 1);
    const QString text = app.dialogs.boxes[0].text;
    QVERIFY2(text.contains(QStringLiteral("[Main] Password could not be protected")),
             qPrintable(text));
    // [ZEPH] Password is not in the file given above. Its default has to be protected as well
    // before it can be stored, so it fails in the same way and joins the same box.
    QVERIFY2(text.contains(QStringLiteral("[ZEPH] Password could not be protected")),
             qPrintable(text));
    // The password stays as it was; every other key was written.
    QCOMPARE(app.Stored("Main", "Password"), QByteArray("plain"));
    QCOMPARE(app.Stored("Telnet", "Enabled"), QByteArray("0"));
}

// Puts several kinds of damage into one file and checks two things: the readable keys are still
// found, and the save leaves foreign lines as they are.
void ConfigStoreTest::damagedFileIsReadAsFarAsItCanBe()
{
    const QByteArray garbage = "this line means nothing\r\n";
    // The length 4 is given for the high bytes, and the NUL is appended separately, because a
    // conversion from a plain literal would stop at it.
    const QByteArray binary = QByteArray("\x01\x02\xFF\xFE", 4) + QByteArray(1, '\0') + "bin\r\n";
    const QByteArray longLine = "Note=" + QByteArray(100000, 'n') + "\r\n";
    // [Main] appears twice. For Username the first hit wins, so "second" is never loaded, but Home
    // Channel exists only in the later section and is still found. "[Idle" lacks its bracket and
    // is no section header.
    AppFixture app(garbage + binary + "[Main]\r\nUsername=first\r\n" + longLine +
                   "Server=" + QByteArray(5000, 's') +
                   "\r\n[Main]\r\nHome Channel=Lobby\r\n"
                   "Username=second\r\n[Idle\r\nMessage=broken section\r\n");

    QCOMPARE(app.main->WorkingSettings.Username, QByteArray("first"));
    QCOMPARE(app.main->WorkingSettings.HomeChannel, QByteArray("Lobby"));
    QCOMPARE(app.main->WorkingSettings.Server, QByteArray(127, 's'));
    QVERIFY(app.dialogs.boxes.isEmpty());

    // The start-up save kept every line it does not own.
    const QByteArray after = app.Ini();
    QVERIFY(after.contains(garbage));
    QVERIFY(after.contains(binary));
    QVERIFY(after.contains(longLine));
    // The duplicate that loading passes over is not removed either; the save changes only the line
    // that loading uses.
    QVERIFY(after.contains("Username=second"));
    QVERIFY(after.contains("[Idle\r\nMessage=broken section"));
    // Server is a key the program owns, so unlike the long Note line it is written back with the
    // cut: 127 of the 5000 bytes.
    QCOMPARE(app.Stored("Main", "Server"), QByteArray(127, 's'));
}

void ConfigStoreTest::holderIsCreatedAgainAfterItCloses()
{
    AppFixture app("[Main]\r\nUsername=before\r\n");
    QVERIFY(app.main->HasSetup());
    frmSetup* first = &app.main->Setup();
    QVERIFY(!first->isVisible());

    // Typed but not saved: the live value for readers of the holder, not for WorkingSettings.
    first->txtUsername.setText(QStringLiteral("typed"));
    app.main->mnuSetup_Click();
    QCOMPARE(&app.main->Setup(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->txtUsername.text(), QStringLiteral("typed"));
    QCOMPARE(app.main->WorkingSettings.Username, QByteArray("before"));

    first->cmdCancel->click();
    QVERIFY(!app.main->HasSetup());
    QCOMPARE(app.Stored("Main", "Username"), QByteArray("before"));

    // The next reader creates the holder again from the file as it is now.
    app.WriteIni("[Main]\r\nUsername=edited by hand\r\n");
    app.tick = 777777;
    frmSetup& second = app.main->Setup();
    QVERIFY(&second != first);
    QVERIFY(!second.isVisible());
    QCOMPARE(second.txtUsername.text(), QStringLiteral("edited by hand"));
    QCOMPARE(app.main->WorkingSettings.Username, QByteArray("edited by hand"));
    QCOMPARE(app.main->StartTick, 777777u);
}

// Builds frmMain directly, since AppFixture hands over a folder of its own and the environment
// would then not be asked.
void ConfigStoreTest::configFolderFromTheEnvironment()
{
    QTemporaryDir envDir, dataDir;
    // Keeps the protection key in a temporary folder, away from the data of the user who runs the
    // tests.
    qputenv("XDG_DATA_HOME", dataDir.path().toUtf8());
    qputenv("ZARVO_CONFIG_DIR", envDir.path().toUtf8());
    // Declared outside the block so that it outlives the window, which holds a pointer to it.
    platform::RecordingDialogs dialogs;
    {
        frmMainOptions options;
        options.dialogs = &dialogs;
        frmMain main(options);
        QCOMPARE(main.ConfigPath(), envDir.filePath(QStringLiteral("Config.ini")));
        QVERIFY(QFile::exists(envDir.filePath(QStringLiteral("Config.ini"))));
    }
    {
        // A folder given to the window wins over the environment.
        AppFixture app;
        QCOMPARE(app.main->ConfigPath(), app.IniPath());
    }
    qunsetenv("ZARVO_CONFIG_DIR");
}

// The rows give the order of precedence: the folder given, ZARVO_CONFIG_DIR, the program's folder
// if it is a build folder, XDG_CONFIG_HOME, and at last .config in the home folder. Each "over"
// row sets a lower source too, so it fails if the order changes.
void ConfigStoreTest::configFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("environment"); // ZARVO_CONFIG_DIR
    QTest::addColumn<bool>("buildFolder");    // the program's folder holds CMakeCache.txt
    QTest::addColumn<QString>("configHome");  // XDG_CONFIG_HOME
    QTest::addColumn<QString>("expected");    // "<program>" and "<home>" stand for those folders
    QTest::newRow("installed") << ""
                               << "" << false << "/xdg/config"
                               << "/xdg/config/zarvo";
    QTest::newRow("installed, no XDG_CONFIG_HOME") << ""
                                                   << "" << false << ""
                                                   << "<home>/.config/zarvo";
    QTest::newRow("installed, relative XDG_CONFIG_HOME is ignored")
        << ""
        << "" << false << "relative/config"
        << "<home>/.config/zarvo";
    QTest::newRow("build folder") << ""
                                  << "" << true << "/xdg/config"
                                  << "<program>";
    QTest::newRow("environment over build folder") << ""
                                                   << "/from/env" << true << "/xdg/config"
                                                   << "/from/env";
    QTest::newRow("environment over XDG") << ""
                                          << "/from/env" << false << "/xdg/config"
                                          << "/from/env";
    QTest::newRow("given over everything") << "/given"
                                           << "/from/env" << true << "/xdg/config"
                                           << "/given";
}

void ConfigStoreTest::configFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, environment);
    QFETCH(bool, buildFolder);
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    QTemporaryDir program, home;
    // Opening for writing is enough to create the file. It stays empty, so its presence alone
    // marks a build folder.
    if (buildFolder)
        QVERIFY(
            QFile(program.filePath(QStringLiteral("CMakeCache.txt"))).open(QIODevice::WriteOnly));
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toUtf8());
    // In rows without a value the variable is set but empty, and that has to count the same as not
    // being set at all.
    qputenv("ZARVO_CONFIG_DIR", environment.toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome.toUtf8());

    const QString folder = ConfigStore::ConfigFolder(given, program.path());

    // The environment is put back before the comparison, because a failing QCOMPARE leaves the
    // function at once and later tests would inherit the changed values.
    qputenv("HOME", oldHome);
    qunsetenv("ZARVO_CONFIG_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    expected.replace(QStringLiteral("<program>"), program.path());
    expected.replace(QStringLiteral("<home>"), home.path());
    QCOMPARE(QDir::cleanPath(folder), expected);
}

void ConfigStoreTest::programKeepsConfigIniWhereItBelongs_data()
{
    QTest::addColumn<bool>("buildFolder");
    QTest::addColumn<bool>("configHomeSet");
    QTest::addColumn<QString>("commandLine"); // --config-dir, under the temporary root
    QTest::addColumn<QString>("expected");    // the folder of Config.ini, under the root
    QTest::newRow("installed") << false << true << ""
                               << "config/zarvo";
    QTest::newRow("installed, default XDG folder") << false << false << ""
                                                   << "home/.config/zarvo";
    QTest::newRow("build folder") << true << true << ""
                                  << "usr/bin";
    QTest::newRow("command line") << false << true << "chosen/here"
                                  << "chosen/here";
}

// Checks the same choice of folder from outside, with the real program in its own process. All
// paths lie under one temporary root, so the search at the end can find a Config.ini in a wrong
// place.
void ConfigStoreTest::programKeepsConfigIniWhereItBelongs()
{
    QFETCH(bool, buildFolder);
    QFETCH(bool, configHomeSet);
    QFETCH(QString, commandLine);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QDir top(root.path());
    QVERIFY(top.mkpath(QStringLiteral("usr/bin")) && top.mkpath(QStringLiteral("home")));
    // A copy of the real program, as an installation puts it.
    const QString program = top.filePath(QStringLiteral("usr/bin/zarvo"));
    // The copy gives the program a folder that the test controls: whether CMakeCache.txt lies
    // beside it is decided by the row. QFile::copy carries the permissions over, so the copy can
    // be run.
    QVERIFY(QFile::copy(QStringLiteral(ZARVO_PROGRAM), program));
    if (buildFolder)
        QVERIFY(QFile(top.filePath(QStringLiteral("usr/bin/CMakeCache.txt")))
                    .open(QIODevice::WriteOnly));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the caller would win over the sources tested here and lead the
    // program out of the temporary root.
    environment.remove(QStringLiteral("ZARVO_CONFIG_DIR"));
    // Lets the program create its windows on a machine without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), top.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), top.filePath(QStringLiteral("data")));
    if (configHomeSet)
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           top.filePath(QStringLiteral("config")));
    else
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    QStringList arguments{QStringLiteral("--screenshot"), top.filePath(QStringLiteral("shot.png"))};
    if (!commandLine.isEmpty())
        arguments << QStringLiteral("--config-dir") << top.filePath(commandLine);
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, arguments);
    // Allows a minute for the program to end by itself. The result is also false if it could not
    // be started at all.
    QVERIFY(run.waitForFinished(60000));
    // Checked before the exit code, which has a meaning only after a normal exit.
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());

    // The start-up save created the file, and the folders it needs, only there.
    const QString ini = top.filePath(expected + QStringLiteral("/Config.ini"));
    QVERIFY2(QFileInfo::exists(ini), qPrintable(ini));
    // The fallback text differs from any expected value, so a missing key cannot pass for a stored
    // one.
    QCOMPARE(platform::ReadProfileString(ini, "Telnet", "Enabled", "<missing>"), QByteArray("0"));
    QStringList found;
    // QDir::Hidden is needed for the row that expects home/.config/zarvo: without it the search
    // would not enter the hidden .config folder. Comparing the whole list then proves that the
    // expected file is the only one.
    QDirIterator each(root.path(), {QStringLiteral("Config.ini")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (each.hasNext())
        found.append(top.relativeFilePath(each.next()));
    QCOMPARE(found, QStringList{expected + QStringLiteral("/Config.ini")});
}

ZARVO_TEST(ConfigStoreTest)
#include "tst_ConfigStore.moc"
