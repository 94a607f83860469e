// Loads Config.ini into the settings holder and writes it back, one profile string at a time.
#include "app/ConfigStore.h"

#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "platform/DataProtection.h"
#include "platform/ProfileStrings.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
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
    value.truncate(127);
    return value;
}

QByteArray ReadWithDefault(frmMain& main, const QByteArray& section, const QByteArray& key,
                           const QByteArray& def)
{
    return AsBuffered(platform::ReadProfileString(main.ConfigPath(), section, key, def));
}

// The protected form is longer than the password, so the buffer's cut applies to the text
// it opens to; a value that does not open is the password as written by hand.
QByteArray ReadSecret(frmMain& main, const QByteArray& section, const QByteArray& key,
                      const QByteArray& def = {})
{
    const QByteArray stored = platform::ReadProfileString(main.ConfigPath(), section, key, def);
    const QByteArray opened = main.Protection().Unprotect(stored);
    // One that does not open is kept whole, so the save writes it back unharmed.
    if (opened == stored && platform::DataProtection::LooksProtected(stored))
        return stored;
    return AsBuffered(opened);
}

bool WriteSecret(frmMain& main, const QByteArray& section, const QByteArray& key,
                 const QByteArray& plain)
{
    // A stored value that did not open under this key (another user's, or a lost key) is
    // written back as it was, so the value itself survives for the key that opens it.
    if (platform::DataProtection::LooksProtected(plain))
        return WriteINI(main, section, key, plain);
    const QByteArray stored = main.Protection().Protect(plain);
    // Writing the empty result in place of a password would lose it; the stored value stays.
    if (stored.isEmpty() && !plain.isEmpty()) {
        main.Dialogs().MessageBox(
            QStringLiteral("The password for [%1] %2 could not be protected, so it was not "
                           "written.")
                .arg(QString::fromLatin1(section), QString::fromLatin1(key)));
        return false;
    }
    return WriteINI(main, section, key, stored);
}

QByteArray Bytes(const QLineEdit* field)
{
    return platform::FromScreen(field->text());
}

void Show(QLineEdit* field, const QByteArray& value)
{
    // A field with a limit keeps only that many characters.
    field->setText(platform::ToScreen(value));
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
}

} // namespace

QByteArray ReadINI(frmMain& main, const QByteArray& section, const QByteArray& key)
{
    return ReadWithDefault(main, section, key, QByteArray());
}

bool WriteINI(frmMain& main, const QByteArray& section, const QByteArray& key,
              const QByteArray& value)
{
    QString error;
    if (platform::WriteProfileString(main.ConfigPath(), section, key, value, &error))
        return true;
    if (error.isEmpty())
        error = QStringLiteral("Cannot write %1").arg(main.ConfigPath());
    main.Dialogs().MessageBox(error);
    return false;
}

void LoadConfig(frmMain& main)
{
    frmSetup& s = main.Setup();
    Show(s.txtServer, ReadINI(main, "Main", "Server"));
    Show(s.txtCDKey, ReadINI(main, "CDKeys", "CDKey"));
    Show(s.txtLod, ReadINI(main, "CDKeys", "LoD Key"));
    Show(s.txtKeyOwner, ReadINI(main, "CDKeys", "KeyOwner"));
    Show(s.txtUsername, ReadINI(main, "Main", "Username"));
    Show(s.txtPassword, ReadSecret(main, "Main", "Password"));
    Show(s.txtHome, ReadINI(main, "Main", "Home Channel"));
    Show(s.clients, ReadINI(main, "Main", "Client"));
    Show(s.txtIdle, ReadINI(main, "Idle", "Message"));
    Show(s.txtDelay, ReadINI(main, "Idle", "Delay"));
    Show(s.txtTelnetPort, ReadINI(main, "Telnet", "Port"));
    Show(s.txtTelnetPass, ReadSecret(main, "Telnet", "Password"));
    s.txtTelnetGreet->setPlainText(platform::ToScreen(ReadINI(main, "Telnet", "Greeting")));
    s.chkTelnet->setCheckState(
        StateOfNumber(TelnetSwitchState(ReadINI(main, "Telnet", "Enabled"))));

    // A key that is missing takes its default; one that is present but empty stays empty.
    main.ZEPHSettings.Host = ReadWithDefault(main, "ZEPH", "Host", "localhost");
    main.ZEPHSettings.BotID = ReadWithDefault(main, "ZEPH", "BotID", "sabot");
    main.ZEPHSettings.Password = ReadSecret(main, "ZEPH", "Password", "zph");

    FillFrom(main, s);
    main.StartTick = main.Now();
}

void SaveConfig(frmMain& main)
{
    frmSetup& s = main.Setup();
    // The raw text, because the plain-text form turns a non-breaking space into a blank.
    QString greeting = s.txtTelnetGreet->document()->toRawText();
    greeting.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    greeting.replace(QChar::LineSeparator, QLatin1String("\r\n"));

    const auto check = [&main](bool written) {
        if (!written)
            main.Dialogs().MessageBox(QStringLiteral("Error"));
    };
    check(WriteINI(main, "Main", "Username", Bytes(s.txtUsername)));
    check(WriteSecret(main, "Main", "Password", Bytes(s.txtPassword)));
    check(WriteINI(main, "Main", "Server", Bytes(s.txtServer)));
    check(WriteINI(main, "Main", "Home Channel", Bytes(s.txtHome)));
    check(WriteINI(main, "CDKeys", "CDKey", Bytes(s.txtCDKey)));
    check(WriteINI(main, "CDKeys", "LoD Key", Bytes(s.txtLod)));
    check(WriteINI(main, "CDKeys", "KeyOwner", Bytes(s.txtKeyOwner)));
    check(WriteINI(main, "Main", "Client", Bytes(s.clients)));
    check(WriteINI(main, "Idle", "Message", Bytes(s.txtIdle)));
    check(WriteINI(main, "Idle", "Delay", Bytes(s.txtDelay)));
    check(WriteINI(main, "Telnet", "Port", Bytes(s.txtTelnetPort)));
    check(WriteSecret(main, "Telnet", "Password", Bytes(s.txtTelnetPass)));
    check(WriteINI(main, "Telnet", "Greeting", platform::FromScreen(greeting)));
    check(WriteINI(main, "Telnet", "Enabled",
                   QByteArray::number(StateNumber(s.chkTelnet->checkState()))));

    check(WriteINI(main, "ZEPH", "Host", main.ZEPHSettings.Host));
    check(WriteINI(main, "ZEPH", "BotID", main.ZEPHSettings.BotID));
    check(WriteSecret(main, "ZEPH", "Password", main.ZEPHSettings.Password));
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

} // namespace ConfigStore
