// Loads Config.ini into the settings holder and writes it back, one profile string at a time.
#include "app/ConfigStore.h"

#include "app/ChatLog.h"
#include "app/TimeStamp.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "platform/DataProtection.h"
#include "platform/Dialogs.h"
#include "platform/ProfileStrings.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <limits>

namespace ConfigStore {

namespace {

// What a 128-character buffer gives back: the characters before the first NUL, at most 127.
QByteArray AsBuffered(QByteArray value)
{
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0)
        value.truncate(nul);
    value.truncate(MaxValueLength);
    return value;
}

QByteArray ReadWithDefault(const platform::ProfileFile& file, const QByteArray& section,
                           const QByteArray& key, const QByteArray& def)
{
    return AsBuffered(file.Read(section, key, def));
}

// The protected form is longer than the password, so the buffer's cut applies to the text
// it opens to; a value that does not open is the password as written by hand.
QByteArray ReadSecret(frmMain& main, const platform::ProfileFile& file, const QByteArray& section,
                      const QByteArray& key, const QByteArray& def = {})
{
    const QByteArray stored = file.Read(section, key, def);
    const QByteArray opened = main.Protection().Unprotect(stored);
    // One that does not open is kept whole, so the save writes it back unharmed.
    if (opened == stored && platform::DataProtection::LooksProtected(stored))
        return stored;
    return AsBuffered(opened);
}

// Saves the file without showing anything; a failure leaves its description in *error.
bool SaveFile(frmMain& main, platform::ProfileFile& file, QString* error)
{
    if (file.Save(error))
        return true;
    if (error->isEmpty())
        *error = QStringLiteral("Cannot write %1").arg(main.ConfigPath());
    return false;
}

bool WriteSecret(frmMain& main, platform::ProfileFile& file, const QByteArray& section,
                 const QByteArray& key, const QByteArray& plain, QString* error)
{
    // A stored value that did not open under this key (another user's, or a lost key) is
    // written back as it was, so the value itself survives for the key that opens it.
    if (platform::DataProtection::LooksProtected(plain))
        return file.Write(section, key, plain, error);
    const QByteArray stored = main.Protection().Protect(plain);
    // Writing the empty result in place of a password would lose it; the stored value stays.
    if (stored.isEmpty() && !plain.isEmpty()) {
        *error = QStringLiteral("The password for [%1] %2 could not be protected, so it was not "
                                "written.")
                     .arg(QString::fromLatin1(section), QString::fromLatin1(key));
        return false;
    }
    return file.Write(section, key, stored, error);
}

QByteArray Bytes(const SetupText& setting)
{
    return platform::FromScreen(setting.text());
}

void Show(SetupText& setting, const QByteArray& value)
{
    // A field with a limit keeps only that many characters.
    setting.setText(platform::ToScreen(value));
}

int StateNumber(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

Qt::CheckState StateOfNumber(int number)
{
    return number == 1 ? Qt::Checked : number == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

// The unattended switches: a whole number other than 0 is on; anything else is off.
bool IsOn(const QByteArray& stored)
{
    bool ok = false;
    return stored.trimmed().toInt(&ok) != 0 && ok;
}

void FillFrom(frmMain& main, const frmSetup& holder)
{
    WorkingSettingsData& w = main.WorkingSettings;
    w.Server = Bytes(holder.txtServer);
    w.CDKey = Bytes(holder.txtCDKey);
    w.LoDKey = Bytes(holder.txtLod);
    w.KeyOwner = Bytes(holder.txtKeyOwner);
    w.HomeChannel = Bytes(holder.txtHome);
    w.Username = Bytes(holder.txtUsername);
    w.Password = Bytes(holder.txtPassword);
    w.Product = Bytes(holder.clients);
    w.Reconnect = holder.chkReconnect.isChecked();
    w.ConnectOnStartup = holder.chkConnectOnStartup.isChecked();
    w.Timestamps = holder.chkTimestamps.isChecked();
    w.TimestampFormat = Bytes(holder.txtTimestampFormat);
    w.TelnetTimestamps = holder.chkTelnetTimestamps.isChecked();
    w.LogFolder = Bytes(holder.txtLogFolder);
    w.AlertOnWhisper = holder.chkAlertOnWhisper.isChecked();
    w.AlertOnName = holder.chkAlertOnName.isChecked();
}

// The time-stamp format is stored in double quotes, as a read trims the blanks around a value
// and the default format ends in one; a read takes one pair of quotes off.
QByteArray Quoted(const QByteArray& value)
{
    return '"' + value + '"';
}

QByteArray Unquoted(const QByteArray& stored)
{
    if (stored.size() >= 2 && stored.startsWith('"') && stored.endsWith('"'))
        return stored.mid(1, stored.size() - 2);
    return stored;
}

} // namespace

QByteArray UnopenedPasswordSection(const frmMain& main)
{
    if (platform::DataProtection::LooksProtected(main.WorkingSettings.Password))
        return "Main";
    if (platform::DataProtection::LooksProtected(main.ZEPHSettings.Password))
        return "ZEPH";
    return {};
}

QString UnopenedPasswordAdvice(const frmMain& main, const QByteArray& section, bool window)
{
    // Only the account's password has a field in Setup.
    const QString again = window && section == "Main"
                              ? QStringLiteral("enter it again in Setup, or write it")
                              : QStringLiteral("write it");
    return QStringLiteral("The password in section [%1] of %2 cannot be opened here (it was "
                          "protected for another user or on another machine), so it is not "
                          "sent: %3 in plain text into Config.ini, where it is protected at the "
                          "next start.")
        .arg(QString::fromLatin1(section), main.ConfigPath(), again);
}

QString ConfigFolder(const QString& given, const QString& programDir)
{
    if (!given.isEmpty())
        return given;
    const QString fromEnvironment = qEnvironmentVariable("ZARVO_CONFIG_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Only a build folder is written beside the program; an installed one never is.
    if (!programDir.isEmpty() && QFileInfo::exists(QDir(programDir).filePath("CMakeCache.txt")))
        return programDir;
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
        return QDir(configHome).filePath(QStringLiteral("zarvo"));
    return QDir(QDir::homePath()).filePath(QStringLiteral(".config/zarvo"));
}

QByteArray ReadINI(frmMain& main, const QByteArray& section, const QByteArray& key)
{
    return ReadWithDefault(platform::ProfileFile(main.ConfigPath()), section, key, QByteArray());
}

bool WriteINI(frmMain& main, const QByteArray& section, const QByteArray& key,
              const QByteArray& value)
{
    if (!main.SavesConfig())
        return false;
    QString error;
    platform::ProfileFile file(main.ConfigPath());
    if (file.Write(section, key, value, &error) && SaveFile(main, file, &error))
        return true;
    main.Dialogs().MessageBox(error);
    return false;
}

void LoadConfig(frmMain& main)
{
    frmSetup& s = main.Setup();
    // The file is read once; every value comes from what was read.
    const platform::ProfileFile file(main.ConfigPath());
    const auto read = [&file](const QByteArray& section, const QByteArray& key) {
        return ReadWithDefault(file, section, key, QByteArray());
    };
    Show(s.txtServer, read("Main", "Server"));
    Show(s.txtCDKey, read("CDKeys", "CDKey"));
    Show(s.txtLod, read("CDKeys", "LoD Key"));
    Show(s.txtKeyOwner, read("CDKeys", "KeyOwner"));
    Show(s.txtUsername, read("Main", "Username"));
    Show(s.txtPassword, ReadSecret(main, file, "Main", "Password"));
    Show(s.txtHome, read("Main", "Home Channel"));
    Show(s.clients, read("Main", "Client"));
    Show(s.txtIdle, read("Idle", "Message"));
    Show(s.txtDelay, read("Idle", "Delay"));
    Show(s.txtTelnetPort, read("Telnet", "Port"));
    const QByteArray telnetPass = ReadSecret(main, file, "Telnet", "Password");
    const bool unopened = platform::DataProtection::LooksProtected(telnetPass);
    s.UnopenedTelnetPass = unopened ? telnetPass : QByteArray();
    Show(s.txtTelnetPass, unopened ? QByteArray() : telnetPass);
    s.ShowGreeting(platform::ToScreen(read("Telnet", "Greeting")));
    s.chkTelnet.setCheckState(StateOfNumber(TelnetSwitchState(read("Telnet", "Enabled"))));
    Show(s.txtTelnetAddress, read("Telnet", "Address"));
    Show(s.txtTelnetCharset, ReadWithDefault(file, "Telnet", "Charset", "windows-1252"));
    s.chkTelnetAlways.setChecked(IsOn(read("Telnet", "Always")));
    s.chkTelnetCommands.setChecked(IsOn(read("Telnet", "Commands")));
    s.chkReconnect.setChecked(IsOn(read("Main", "Reconnect")));
    s.chkConnectOnStartup.setChecked(IsOn(read("Main", "Connect On Startup")));
    s.chkTimestamps.setChecked(IsOn(read("Main", "Timestamps")));
    // A missing or empty format is the default one.
    QByteArray format = Unquoted(read("Main", "Timestamp Format"));
    if (format.isEmpty())
        format = platform::FromScreen(TimeStamp::DefaultFormat);
    Show(s.txtTimestampFormat, format);
    s.chkTelnetTimestamps.setChecked(IsOn(read("Telnet", "Timestamps")));
    Show(s.txtLogFolder, read("Main", "Log Folder"));
    s.chkAlertOnWhisper.setChecked(IsOn(read("Main", "Alert On Whisper")));
    s.chkAlertOnName.setChecked(IsOn(read("Main", "Alert On Name")));

    // A key that is missing takes its default; one that is present but empty stays empty.
    main.ZEPHSettings.Host = ReadWithDefault(file, "ZEPH", "Host", "localhost");
    main.ZEPHSettings.BotID = ReadWithDefault(file, "ZEPH", "BotID", "sabot");
    main.ZEPHSettings.Password = ReadSecret(main, file, "ZEPH", "Password", "zph");

    main.SetChatLogLimit(ChatLogLines(read("Main", "Chat Log Lines")),
                         ChatLogCharacters(read("Main", "Chat Log Characters")));

    FillFrom(main, s);
    main.ApplyChatSettings(false);
    main.StartTick = main.Now();
}

void SaveConfig(frmMain& main)
{
    // Another instance owns the file: what it saves must not be overwritten from here.
    if (!main.SavesConfig())
        return;
    frmSetup& s = main.Setup();
    // Every key is tried, but an unwritable file is one fault: it is reported once, with
    // each distinct reason.
    QStringList reasons;
    const auto check = [&reasons](bool written, const QString& error) {
        if (!written && !reasons.contains(error))
            reasons.append(error);
    };
    // Every value goes into one copy of the file, which is then replaced once, atomically.
    platform::ProfileFile file(main.ConfigPath());
    const auto write = [&](const QByteArray& section, const QByteArray& key,
                           const QByteArray& value) {
        QString error;
        check(file.Write(section, key, value, &error), error);
    };
    const auto writeSecret = [&](const QByteArray& section, const QByteArray& key,
                                 const QByteArray& plain) {
        QString error;
        check(WriteSecret(main, file, section, key, plain, &error), error);
    };
    write("Main", "Username", Bytes(s.txtUsername));
    writeSecret("Main", "Password", Bytes(s.txtPassword));
    write("Main", "Server", Bytes(s.txtServer));
    write("Main", "Home Channel", Bytes(s.txtHome));
    write("CDKeys", "CDKey", Bytes(s.txtCDKey));
    write("CDKeys", "LoD Key", Bytes(s.txtLod));
    write("CDKeys", "KeyOwner", Bytes(s.txtKeyOwner));
    write("Main", "Client", Bytes(s.clients));
    write("Idle", "Message", Bytes(s.txtIdle));
    write("Idle", "Delay", Bytes(s.txtDelay));
    write("Telnet", "Port", Bytes(s.txtTelnetPort));
    // A password typed in Setup takes the place of one that did not open.
    if (!s.txtTelnetPass.text().isEmpty())
        s.UnopenedTelnetPass.clear();
    writeSecret("Telnet", "Password",
                s.UnopenedTelnetPass.isEmpty() ? Bytes(s.txtTelnetPass) : s.UnopenedTelnetPass);
    write("Telnet", "Greeting", platform::FromScreen(s.GreetingText()));
    write("Telnet", "Enabled", QByteArray::number(StateNumber(s.chkTelnet.checkState())));
    write("Telnet", "Address", Bytes(s.txtTelnetAddress));
    write("Telnet", "Charset", Bytes(s.txtTelnetCharset));
    write("Telnet", "Always", s.chkTelnetAlways.isChecked() ? "1" : "0");
    write("Telnet", "Commands", s.chkTelnetCommands.isChecked() ? "1" : "0");

    write("ZEPH", "Host", main.ZEPHSettings.Host);
    write("ZEPH", "BotID", main.ZEPHSettings.BotID);
    writeSecret("ZEPH", "Password", main.ZEPHSettings.Password);
    write("Main", "Chat Log Lines", QByteArray::number(main.ChatLogLimit()));
    write("Main", "Chat Log Characters", QByteArray::number(main.ChatLogCharacterLimit()));
    write("Main", "Reconnect", s.chkReconnect.isChecked() ? "1" : "0");
    write("Main", "Connect On Startup", s.chkConnectOnStartup.isChecked() ? "1" : "0");
    write("Main", "Timestamps", s.chkTimestamps.isChecked() ? "1" : "0");
    write("Main", "Timestamp Format", Quoted(Bytes(s.txtTimestampFormat)));
    write("Telnet", "Timestamps", s.chkTelnetTimestamps.isChecked() ? "1" : "0");
    write("Main", "Log Folder", Bytes(s.txtLogFolder));
    write("Main", "Alert On Whisper", s.chkAlertOnWhisper.isChecked() ? "1" : "0");
    write("Main", "Alert On Name", s.chkAlertOnName.isChecked() ? "1" : "0");

    QString error;
    check(SaveFile(main, file, &error), error);

    if (!reasons.isEmpty())
        main.Dialogs().MessageBox(QStringLiteral("Settings not saved:\n") +
                                      reasons.join(QLatin1Char('\n')),
                                  QStringLiteral("Error"), platform::BoxIcon::Critical);
}

void FillWorkingSettings(frmMain& main)
{
    FillFrom(main, main.Setup());
}

std::optional<double> LeadingNumber(const QByteArray& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;

    const auto isDigit = [&text](qsizetype at) { return text[at] >= '0' && text[at] <= '9'; };
    bool anyDigit = false;
    for (; i < n && isDigit(i); ++i)
        anyDigit = true;
    if (i < n && text[i] == '.') {
        for (++i; i < n && isDigit(i); ++i)
            anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;
    QByteArray number = text.mid(start, i - start);

    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && isDigit(j)) {
            while (j < n && isDigit(j))
                ++j;
            number += 'e' + text.mid(i + 1, j - i - 1);
        }
    }
    // The correctly rounded conversion of the matched text, whatever its length. Out of range
    // it is 0 below and infinite above, never a non-number.
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    if (number.contains("e-"))
        return 0.0;
    return number.startsWith('-') ? -std::numeric_limits<double>::infinity()
                                  : std::numeric_limits<double>::infinity();
}

int TelnetSwitchState(const QByteArray& stored)
{
    const double value = LeadingNumber(stored).value_or(0);
    if (!std::isfinite(value))
        return 0;
    // nearbyint rounds half to even under the default rounding mode.
    const double rounded = std::nearbyint(value);
    if (rounded < 0 || rounded > 2)
        return 0;
    return int(rounded);
}

namespace {
int CountOr(const QByteArray& stored, int fallback)
{
    bool ok = false;
    const int count = stored.trimmed().toInt(&ok);
    return ok && count >= 0 ? count : fallback;
}
} // namespace

int ChatLogLines(const QByteArray& stored)
{
    return CountOr(stored, ChatLog::DefaultLineLimit);
}

int ChatLogCharacters(const QByteArray& stored)
{
    return CountOr(stored, ChatLog::DefaultCharacterLimit);
}

} // namespace ConfigStore
