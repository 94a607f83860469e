// Where the main window meets the protocol code: socket events, the connection commands and
// the telnet hooks.
#include "app/frmMain.h"

#include "app/frmSetup.h"
#include "bnet/Dispatcher.h"
#include "bnet/Logon.h"
#include "bnet/SendChat.h"
#include "chat/Parse0F.h"
#include "chat/Roster.h"
#include "logon_service/wmodZEPH.h"
#include "platform/TextCodec.h"
#include "telnet/TelnetConsole.h"

#include <QAction>
#include <QCheckBox>

namespace {
constexpr quint16 ZEPHPort = 9367;
}

void frmMain::WireEvents()
{
    Packet = wire::PacketBuffer(Sockets());
    Udp = wire::UDP(&sckRealm);
    roster = new Roster(Users, mnuUsers, this);
    Telnet = std::make_unique<telnet::TelnetConsole>(*this);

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

    connect(&sckBnet, &platform::Socket::OnConnect, this,
            [this] { modBnet::OnBnetConnect(*this); });
    for (platform::Socket* socket : {&sckBnet, &sckZEPH, &sckRealm})
        socket->SetReadBufferSize(ReceiveBufferSize);
    connect(&sckBnet, &platform::Socket::OnDataArrival, this, [this] {
        ReceiveFrom(sckBnet, ReceiveBuffer.Running(), [this](const QByteArray& bytes) {
            ReceiveBuffer.Feed(bytes, [this](const QByteArray& message) {
                modBnet::HandleBnetMessage(*this, message);
            });
        });
    });
    connect(&sckBnet, &platform::Socket::OnClose, this, [this] {
        SetLoggedOn(false);
        ClearUsers();
        WriteChat("Connection Closed", colour::Red);
        CloseTelnet();
        ReceiveBuffer.Clear();
    });
    connect(&sckBnet, &platform::Socket::OnError, this, [this](int, const QString& description) {
        // A refused, unreachable or unknown server would otherwise leave no word at all.
        WriteChat(platform::FromScreen(description), colour::Red);
        CloseTelnet();
        CloseBnet();
    });

    connect(&sckZEPH, &platform::Socket::OnConnect, this,
            [this] { wmodZEPH::OnZEPHConnect(*this); });
    connect(&sckZEPH, &platform::Socket::OnDataArrival, this, [this] {
        ReceiveFrom(sckZEPH, ZEPHRecvBuffer.Running(),
                    [this](const QByteArray& bytes) { wmodZEPH::OnZEPHDataArrival(*this, bytes); });
    });
    connect(&sckZEPH, &platform::Socket::OnClose, this, [this] { wmodZEPH::OnZEPHClose(*this); });
    connect(&sckZEPH, &platform::Socket::OnError, this,
            [this](int, const QString& description) { wmodZEPH::OnZEPHError(*this, description); });
    WireRealm();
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
    CloseZEPH();
    sckZEPH.Connect(QString::fromLatin1(ZEPHHost()), ZEPHPort);
}

void frmMain::mnuDisconnect_Click()
{
    WriteChat("Disconnected", colour::Red);
    ClearUsers();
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
    const QCheckBox* box = Setup().findChild<QCheckBox*>("chkTelnet");
    return box && box->checkState() == Qt::Checked;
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
    Telnet->MirrorToTelnet(line);
}
