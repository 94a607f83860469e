// The main window's chat-log options: time stamps, the log files, whisper alerts, and where the
// keyboard goes.
#include "app/frmMain.h"

#include "app/ChatLogFile.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QComboBox>
#include <QSystemTrayIcon>

namespace {

// What a tray message shows of a chat text.
constexpr int AlertCharacters = 100;
// Whispers that others send as fast as they can become one tray message in this time, not a
// pile of them.
constexpr qint64 TrayMessageGapMs = 5000;

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// A chat text as one line of a message: control characters become blanks.
QString Shown(const QByteArray& text)
{
    QString shown = platform::ToScreen(text);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = QLatin1Char(' ');
    }
    return shown;
}

} // namespace

void frmMain::ApplyChatSettings(bool saved)
{
    stamp_.SetFormat(platform::ToScreen(WorkingSettings.TimestampFormat));
    const QString folder = platform::ToScreen(WorkingSettings.LogFolder);
    // A reload of the settings (the holder made again) leaves a stopped log stopped; only a
    // save, or another place, starts it again.
    if (saved || folder != logFolder_ || WorkingSettings.Username != logAccount_) {
        logFolder_ = folder;
        logAccount_ = WorkingSettings.Username;
        logFile_->Configure(folder, WorkingSettings.Username);
    }
}

void frmMain::WhisperArrived(const QByteArray& from, const QByteArray& text)
{
    if (WorkingSettings.AlertOnWhisper && AlertWouldShow())
        Alert(QStringLiteral("%1 whispers").arg(Shown(from)), text);
}

void frmMain::TalkArrived(const QByteArray& from, const QByteArray& text)
{
    // Every talk line comes here: the name is looked for only when an alert could show.
    if (WorkingSettings.AlertOnName && AlertWouldShow() &&
        NamesAccount(text, WorkingSettings.Username))
        Alert(QStringLiteral("%1 says").arg(Shown(from)), text);
}

bool frmMain::NamesAccount(const QByteArray& text, const QByteArray& account)
{
    if (account.isEmpty())
        return false;
    const QString haystack = platform::ToScreen(text);
    const QString name = platform::ToScreen(account);
    for (qsizetype at = haystack.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
         at = haystack.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || !IsWordCharacter(haystack[at - 1])) &&
            (end == haystack.size() || !IsWordCharacter(haystack[end])))
            return true;
    }
    return false;
}

bool frmMain::AlertWouldShow() const
{
    return !options_.headless && !isActiveWindow();
}

void frmMain::Alert(const QString& title, const QByteArray& text)
{
    if (options_.alert)
        options_.alert();
    else
        QApplication::alert(this);
    if (tray_ && tray_->isVisible() &&
        (!sinceTrayMessage_.isValid() || sinceTrayMessage_.elapsed() >= TrayMessageGapMs)) {
        tray_->showMessage(title, Shown(text).left(AlertCharacters));
        sinceTrayMessage_.start();
    }
}

void frmMain::FocusInputLine()
{
    // In a window that does not have the keyboard this only chooses where it goes once it does.
    txtSend->setFocus(Qt::OtherFocusReason);
}
