// Where the main window meets the protocol code: socket events, the connection commands and
// the telnet hooks.
#include "app/frmMain.h"

#include "app/ConfigStore.h"
#include "app/frmSetup.h"
#include "bnet/Dispatcher.h"
#include "bnet/Logon.h"
#include "bnet/SendChat.h"
#include "chat/Parse0F.h"
#include "chat/Roster.h"
#include "logon_service/wmodZEPH.h"
#include "platform/TextCodec.h"
#include "telnet/TelnetConsole.h"
#include "wire/Ports.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <chrono>

void frmMain::WireEvents()
{
    Packet = wire::PacketBuffer(Sockets());
    Udp = wire::UDP(&sckRealm);
    roster = new Roster(Users, mnuUsers, this);
    Telnet = std::make_unique<telnet::TelnetConsole>(*this);
    connect(RTB, &ChatView::FindClosed, this, [this] { txtSend->setFocus(Qt::OtherFocusReason); });

    // The user-list popup's commands act on the selected entry of a non-empty list.
    const auto userCommand = [this](const char* action, const QByteArray& command) {
        if (QAction* item = findChild<QAction*>(QLatin1String(action))) {
            connect(item, &QAction::triggered, this, [this, command] {
                if (roster->HasSelection())
                    modBnet::SendChat(*this, command + roster->SelectedName());
            });
        }
    };
    userCommand("mnuWhois", "/whois ");
    userCommand("mnuSquelch", "/ignore ");
    userCommand("mnuUnsquelch", "/unignore ");
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuProfile")))
        connect(item, &QAction::triggered, this, &frmMain::mnuProfile_Click);

    connect(&sckBnet, &platform::Socket::OnConnect, this, [this] {
        if (watching_)
            KeepBnetAlive();
        LogonActivity();
        modBnet::OnBnetConnect(*this);
    });
    for (platform::Socket* socket : {&sckBnet, &sckZEPH, &sckRealm})
        socket->SetReadBufferSize(ReceiveBufferSize);
    connect(&sckBnet, &platform::Socket::OnDataArrival, this, [this] {
        LogonActivity();
        ReceiveFrom(sckBnet, ReceiveBuffer.Running(), [this](const QByteArray& bytes) {
            const wire::CutResult result =
                ReceiveBuffer.Feed(bytes, [this](const QByteArray& message) {
                    modBnet::HandleBnetMessage(*this, message);
                });
            // Out of step: nothing after it can be read, so this connection is over.
            if (result == wire::CutResult::Desynced &&
                sckBnet.State() != platform::Socket::sckClosed) {
                CloseZEPH();
                BnetFailed("Battle.net sent a message that cannot be read; disconnected",
                           Reconnect::End::Unreadable);
            }
        });
    });
    connect(&sckBnet, &platform::Socket::OnClose, this, [this] {
        SetLoggedOn(false);
        ClearUsers();
        WriteChat("Connection Closed", colour::Red);
        // A realm session cannot outlive the Battle.net connection it was opened through.
        mnuDisconnectFromRealm_Click();
        TelnetOnBnetEnd();
        ReceiveBuffer.Clear();
        ConnectionLost(Reconnect::End::ServerClosed);
    });
    connect(&sckBnet, &platform::Socket::OnError, this, [this](int, const QString& description) {
        BnetFailed(platform::FromScreen(description), Reconnect::End::SocketError);
    });

    connect(&sckZEPH, &platform::Socket::OnConnect, this,
            [this] { wmodZEPH::OnZEPHConnect(*this); });
    connect(&sckZEPH, &platform::Socket::OnDataArrival, this, [this] {
        LogonActivity();
        ReceiveFrom(sckZEPH, ZEPHRecvBuffer.Running(),
                    [this](const QByteArray& bytes) { wmodZEPH::OnZEPHDataArrival(*this, bytes); });
    });
    connect(&sckZEPH, &platform::Socket::OnClose, this, [this] { wmodZEPH::OnZEPHClose(*this); });
    connect(&sckZEPH, &platform::Socket::OnError, this,
            [this](int, const QString& description) { wmodZEPH::OnZEPHError(*this, description); });
    WireRealm();

    const auto steadyMs = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    const qint64 firstDelay = options_.reconnectFirstDelayMs > 0 ? options_.reconnectFirstDelayMs
                                                                 : Reconnect::Backoff::FirstDelayMs;
    backoff_ = std::make_unique<Reconnect::Backoff>(
        steadyMs, [] { return QRandomGenerator::global()->generateDouble(); }, firstDelay);
    ReconnectTimer.setSingleShot(true);
    // To the millisecond: a coarse timer rounds the jitter away and many bots start together.
    ReconnectTimer.setTimerType(Qt::PreciseTimer);
    connect(&ReconnectTimer, &QTimer::timeout, this, [this] { StartConnect(true); });
    LogonTimer.setSingleShot(true);
    LogonTimer.setInterval(options_.logonTimeoutMs > 0 ? options_.logonTimeoutMs : LogonTimeoutMs);
    connect(&LogonTimer, &QTimer::timeout, this, [this] {
        const int seconds = std::max(1, (LogonTimer.interval() + 999) / 1000);
        WriteChat("No answer during the logon for " + QByteArray::number(seconds) +
                      (seconds == 1 ? " second." : " seconds."),
                  colour::Red);
        ConnectionLost(Reconnect::End::LogonTimedOut);
    });
}

void frmMain::BnetFailed(const QByteArray& description, Reconnect::End end)
{
    // A refused, unreachable or unknown server would otherwise leave no word at all. The line
    // names the server: the logon service's connection fails with the same words.
    WriteChat(description + " (" + platform::FromScreen(sckBnet.RemoteHost()) + ":" +
                  QByteArray::number(port::Bnet) + ")",
              colour::Red);
    mnuDisconnectFromRealm_Click();
    TelnetOnBnetEnd();
    CloseBnet();
    ClearUsers();
    ConnectionLost(end);
}

void frmMain::ReceiveFrom(platform::Socket& socket, bool cutting,
                          const std::function<void(const QByteArray&)>& feed)
{
    if (cutting)
        return;
    feed(socket.GetData());
    // Bytes left waiting by an arrival during the cut: a full buffer announces nothing more.
    if (socket.BytesAvailable() > 0)
        socket.AnnounceWaiting();
}

void frmMain::mnuConnect_Click()
{
    // The operator's next keys, such as a /join, are for the input line.
    FocusInputLine();
    ConnectNow();
}

void frmMain::ConnectNow()
{
    CancelReconnect();
    rejoinChannel_.clear();
    StartConnect(false);
}

void frmMain::StartConnect(bool reconnecting)
{
    const QByteArray unopened = ConfigStore::UnopenedPasswordSection(*this);
    if (!unopened.isEmpty()) {
        CancelReconnect();
        WriteChat(platform::FromScreen(ConfigStore::UnopenedPasswordAdvice(*this, unopened, true)),
                  colour::Red);
        return;
    }
    reconnecting_ = reconnecting;
    connectionWanted_ = true;
    logonFinished_ = false;
    inChannel_ = false;
    // The setting as it stands now: a change in Setup takes effect at the next connect.
    watching_ = WorkingSettings.Reconnect;
    if (watching_)
        LogonTimer.start();
    CloseZEPH();
    sckZEPH.Connect(QString::fromLatin1(ZEPHHost()), port::ZEPH);
}

void frmMain::CancelReconnect()
{
    ReconnectTimer.stop();
    LogonTimer.stop();
    watching_ = false;
    connectionWanted_ = false;
    backoff_->Reset();
}

void frmMain::EndedForGood(int status, const QByteArray& why)
{
    if (!connectionWanted_ || shuttingDown_)
        return;
    connectionWanted_ = false;
    // A console that stays up and takes commands can connect the bot again or end it.
    if (TelnetAllowed() && TelnetAlways() && TelnetCommands())
        return;
    // Later in the loop: the socket handler that got here finishes first.
    if (options_.ended)
        QTimer::singleShot(0, this, [this, status, why] { options_.ended(status, why); });
}

void frmMain::FollowReconnectSetting()
{
    if (WorkingSettings.Reconnect || !ReconnectTimer.isActive())
        return;
    CancelReconnect();
    WriteChat(Reconnect::StoppedLine("Reconnect was switched off"), colour::Red);
}

void frmMain::ConnectionLost(Reconnect::End end)
{
    if (shuttingDown_)
        return;
    // One loss per attempt: the other socket's events of the same attempt find nothing to do.
    if (!watching_) {
        // Nothing watches and nothing waits (Reconnect is off, or a refusal stopped it): that
        // was the connection.
        if (!ReconnectTimer.isActive())
            EndedForGood(Reconnect::Exit::ConnectionEnded,
                         "the connection ended and Reconnect is off");
        return;
    }
    watching_ = false;
    LogonTimer.stop();
    if (inChannel_)
        rejoinChannel_ = CurrentChannel;
    const Reconnect::Decision decision = Reconnect::Decide(end);
    if (!decision.reconnect) {
        if (!decision.reason.isEmpty()) {
            WriteChat(Reconnect::StoppedLine(decision.reason), colour::Red);
            EndedForGood(Reconnect::ExitStatus(end), decision.reason);
        }
        return;
    }
    // Whatever is left of the attempt goes, so the next one starts from nothing.
    TelnetOnBnetEnd();
    CloseZEPH();
    CloseBnet();
    ClearUsers();
    const Reconnect::Backoff::Wait wait = backoff_->Next();
    WriteChat(Reconnect::WaitingLine(wait.delayMs, wait.attempt), colour::Yellow);
    ReconnectTimer.start(wait.delayMs);
}

void frmMain::LogonRefused(Reconnect::End end)
{
    // The connection stays open as it always has; only the reconnect gives up.
    const QByteArray reason = Reconnect::Decide(end).reason;
    if (watching_) {
        watching_ = false;
        LogonTimer.stop();
        WriteChat(Reconnect::StoppedLine(reason), colour::Red);
    }
    EndedForGood(Reconnect::ExitStatus(end), reason);
}

void frmMain::ZEPHLost()
{
    if (!logonFinished_)
        ConnectionLost(Reconnect::End::ZEPHLost);
}

void frmMain::KeepBnetAlive()
{
    sckBnet.SetKeepAlive(KeepAliveIdleSeconds, KeepAliveIntervalSeconds, KeepAliveProbes);
}

void frmMain::LogonActivity()
{
    if (watching_ && !inChannel_)
        LogonTimer.start();
}

void frmMain::ChannelJoined()
{
    inChannel_ = true;
    LogonTimer.stop();
}

QByteArray frmMain::LogonFinished()
{
    logonFinished_ = true;
    if (!watching_)
        return {};
    backoff_->LoggedOn();
    if (!reconnecting_)
        return {};
    reconnecting_ = false;
    return Reconnect::ChannelToRejoin(rejoinChannel_, WorkingSettings.HomeChannel);
}

void frmMain::mnuDisconnect_Click()
{
    CancelReconnect();
    WriteChat("Disconnected", colour::Red);
    ClearUsers();
    mnuDisconnectFromRealm_Click();
    CloseZEPH();
    CloseBnet();
}

void frmMain::ParseChatEvent(const QByteArray& message)
{
    Parse0F::ParseChatEvent(*this, message);
}

qint32 frmMain::ZEPHProductID()
{
    return wmodZEPH::ZEPHProductID(*this);
}

void frmMain::ClearUsers()
{
    roster->Clear();
    // The channel's name goes with its users: the box names a channel only while the server
    // sends that channel's events, and the next join fills both again.
    txtChannelName->clear();
}

void frmMain::CloseBnet()
{
    sckBnet.Close();
    ReceiveBuffer.Clear();
    SetLoggedOn(false);
}

void frmMain::CloseZEPH()
{
    sckZEPH.Close();
    ZEPHRecvBuffer.Clear();
}

bool frmMain::TelnetAllowed()
{
    return Setup().chkTelnet.checkState() == Qt::Checked;
}

bool frmMain::TelnetAlways()
{
    return Setup().chkTelnetAlways.isChecked();
}

bool frmMain::TelnetCommands()
{
    return Setup().chkTelnetCommands.isChecked();
}

void frmMain::TelnetSettingsSaved()
{
    Telnet->KeepUp();
}

void frmMain::TelnetOnBnetConnect()
{
    Telnet->BnetConnected();
}

void frmMain::TelnetOnBnetEnd()
{
    Telnet->BnetEnded();
}

void frmMain::MirrorInfoLine(const QByteArray& line)
{
    Telnet->MirrorInfoLine(ConsoleLine(line));
}

bool frmMain::SetReconnectForRun(bool on)
{
    WorkingSettings.Reconnect = on;
    if (!on) {
        const bool pending = ReconnectPending();
        CancelReconnect();
        return pending;
    }
    // The Battle.net connection under way (open or opening, or the logon service's still
    // opening before it) is watched from now on, as if it had been made with it on; one that
    // already ended waits for the next Connect. The logon service's open connection does not
    // count: it stays open after Battle.net's ends.
    const int state = sckBnet.State();
    const bool connected = state == platform::Socket::sckConnected;
    const bool opening =
        platform::Socket::IsOpening(state) || platform::Socket::IsOpening(sckZEPH.State());
    if (!watching_ && !ReconnectPending() && (opening || connected)) {
        watching_ = true;
        if (connected)
            KeepBnetAlive();
        LogonActivity();
    }
    return false;
}

void frmMain::StartTelnetListener()
{
    Telnet->StartTelnetListener();
}

void frmMain::CloseTelnet()
{
    Telnet->CloseTelnet();
}

void frmMain::TurnOffTelnet()
{
    Telnet->TurnOff();
}

void frmMain::MirrorToTelnet(const QByteArray& line)
{
    Telnet->MirrorToTelnet(ConsoleLine(line));
}

QByteArray frmMain::ConsoleLine(const QByteArray& line)
{
    if (WorkingSettings.TelnetTimestamps && WorkingSettings.Timestamps)
        return stamp_.Now().text + line;
    return line;
}
