// The input line's Enter handling with its local commands, and the idle, away and delay timers.
#include "app/ConfigStore.h"
#include "app/Duration.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/SendChat.h"
#include "platform/TextCodec.h"
#include "telnet/TelnetConsole.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

namespace {
constexpr int KeyEnter = 13;
constexpr quint32 AwayAfter = 120000;
} // namespace

void frmMain::WireInputLine()
{
    // Keys reach the combo box, which passes them to its line edit without the line edit's
    // filters; both are watched so Enter is seen whichever way it comes.
    txtSend->installEventFilter(this);
    txtSend->lineEdit()->installEventFilter(this);

    Idle.setInterval(60000);
    TimerAway.setInterval(45000);
    connect(&Idle, &QTimer::timeout, this, &frmMain::Idle_Timer);
    connect(&TimerAway, &QTimer::timeout, this, &frmMain::TimerAway_Timer);
    connect(&TmrDelay, &QTimer::timeout, this, &frmMain::TmrDelay_Timer);
    Idle.start();
    TimerAway.start();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtSend || watched == txtSend->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && txtSend_KeyPress(KeyEnter))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMain::txtSend_KeyPress(int keyAscii)
{
    if (keyAscii != KeyEnter || !RunInputLine(platform::FromScreen(txtSend->currentText())))
        return false;
    txtSend->clearEditText();
    return true;
}

bool frmMain::RunInputLine(const QByteArray& line)
{
    if (sckBnet.State() == platform::Socket::sckClosed)
        return false;
    const quint32 now = Now();
    if (line.left(7).toLower() == "/uptime") {
        using platform::TicksSince;
        WriteChat("Bot Uptime:\t\t" + FormatDuration(TicksSince(now, StartTick), 4),
                  colour::Yellow);
        WriteChat("Connected to Battle.net:\t" +
                      FormatDuration(TicksSince(now, LogonState.ConnectTick), 4),
                  colour::Yellow);
        WriteChat("Computer Uptime:\t\t" + FormatDuration(now, 4), colour::Yellow);
        WriteChat("Idle for:\t\t\t" +
                      FormatDuration(TicksSince(now, LogonState.LastActivityTick), 4),
                  colour::Yellow);
    } else {
        // A line that did not go out stays in the box for another try, and nothing else
        // happens; "/clear" has no echo, so clearing after the send shows the same.
        if (!modBnet::SendChat(*this, line))
            return false;
        if (line.left(6).toLower() == "/clear")
            ClearChat();
        LogonState.LastActivityTick = now;
    }
    return true;
}

void frmMain::Idle_Timer()
{
    // Counted only while connected, so an idle message is never dropped for a closing or
    // still connecting socket.
    if (sckBnet.State() != platform::Socket::sckConnected)
        return;
    const frmSetup& holder = Setup();
    const QByteArray message = platform::FromScreen(holder.txtIdle.text());
    const QByteArray delayText = platform::FromScreen(holder.txtDelay.text());
    if (message.isEmpty() || delayText.isEmpty())
        return;
    // A delay that does not read as a number counts as no delay at all.
    const std::optional<double> delay = ConfigStore::LeadingNumber(delayText);
    if (!delay)
        return;
    // The count stops at its largest value instead of wrapping, so a delay beyond it never
    // comes due.
    if (IdleMinutes < std::numeric_limits<qint16>::max())
        ++IdleMinutes;
    if (*delay > IdleMinutes)
        return;
    modBnet::SendChat(*this, message);
    IdleMinutes = 0;
}

void frmMain::TimerAway_Timer()
{
    if (sckBnet.State() != platform::Socket::sckConnected)
        return;
    const quint32 idle = platform::TicksSince(Now(), LogonState.LastActivityTick);
    if (idle < AwayAfter)
        return;
    modBnet::SendChat(*this, "/away This bot has been idle for " + FormatDuration(idle, 3) + ".");
}

void frmMain::TmrDelay_Timer()
{
    TmrDelay.stop();
    Telnet->TmrDelay_Timer();
}
