// The console's socket events, password handling, pacing of relayed lines and its guards
// against guessing, silent clients, slow readers and bad ports.
#include "telnet/TelnetConsole.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/SendChat.h"
#include "platform/TextCodec.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

namespace telnet {

namespace {

using platform::Socket;

QByteArray Bytes(const QString& text)
{
    return platform::FromScreen(text);
}

// 1 to 65535 written in decimal digits (blanks around them allowed); 0 otherwise.
quint16 PortNumber(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 5)
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    const uint value = digits.toUInt();
    return value <= 65535 ? quint16(value) : 0;
}

// Text as telnet data: a 0xFF byte (a letter in Windows-1252 chat text) would be read by the
// client as the start of a command, so it goes as IAC IAC.
QByteArray TelnetData(QByteArray text)
{
    return text.replace("\xff", "\xff\xff");
}

} // namespace

TelnetConsole::TelnetConsole(frmMain& main) : main_(main)
{
    Socket& socket = main_.sckTelnet;
    socket.Tag = QStringLiteral("C");
    socket.SetReadBufferSize(ReadBufferSize);
    connect(&socket, &Socket::OnConnectionRequest, this,
            &TelnetConsole::sckTelnet_ConnectionRequest);
    connect(&socket, &Socket::OnDataArrival, this, &TelnetConsole::sckTelnet_DataArrival);
    connect(&socket, &Socket::OnClose, this, &TelnetConsole::sckTelnet_Close);
    connect(&socket, &Socket::OnError, this, &TelnetConsole::sckTelnet_Close);

    passwordTimer_.setSingleShot(true);
    connect(&passwordTimer_, &QTimer::timeout, this, [this] {
        if (session_.AwaitingPassword())
            RejectPassword();
    });
    relisten_.setSingleShot(true);
    connect(&relisten_, &QTimer::timeout, this, [this] { ListenOn(port_); });
}

void TelnetConsole::StartTelnetListener()
{
    CloseTelnet();
    const QString text = main_.Setup().txtTelnetPort->text();
    const quint16 port = PortNumber(text);
    if (port == 0) {
        main_.WriteChat("Telnet console off: the port \"" + Bytes(text) +
                            "\" is not a number from 1 to 65535.",
                        colour::Red);
        return;
    }
    ListenOn(port);
}

bool TelnetConsole::ListenOn(quint16 port)
{
    port_ = port;
    Socket& socket = main_.sckTelnet;
    socket.SetLocalPort(port);
    if (socket.Listen())
        return true;
    main_.WriteChat("Telnet console off: cannot listen on port " + QByteArray::number(port) + ": " +
                        Bytes(socket.ListenError()) + ".",
                    colour::Red);
    return false;
}

void TelnetConsole::CloseTelnet()
{
    relisten_.stop();
    DropClient();
}

void TelnetConsole::DropClient()
{
    passwordTimer_.stop();
    main_.sckTelnet.Close();
    main_.sckTelnet.Tag = QStringLiteral("C");
    session_.End();
}

void TelnetConsole::sckTelnet_ConnectionRequest()
{
    Socket& socket = main_.sckTelnet;
    // Accepting takes the place of the listener: one client, and nobody else can connect.
    socket.Close();
    const bool accepted = socket.Accept();
    socket.Tag = QStringLiteral("C");
    if (!accepted) {
        session_.End();
        return;
    }
    session_.Begin();
    passwordTimer_.start(timing.passwordTimeoutMs);
}

void TelnetConsole::sckTelnet_DataArrival()
{
    const int state = main_.sckTelnet.State();
    if (state == Socket::sckError || state == Socket::sckClosing)
        return;
    // While the queue is full the bytes stay with the socket, which then stops reading.
    if (session_.HasInput())
        return;
    ReadInput();
}

void TelnetConsole::ReadInput()
{
    const QByteArray bytes = main_.sckTelnet.GetData();
    if (bytes.isEmpty() || (!session_.AwaitingPassword() && !session_.LoggedOn()))
        return;
    session_.Receive(bytes);
    ProcessInput();
}

void TelnetConsole::ProcessInput()
{
    // The password is the holder's field as it is now, read at each arrival.
    const QByteArray password =
        session_.AwaitingPassword() ? Bytes(main_.Setup().txtTelnetPass->text()) : QByteArray();
    for (bool more = true; more;) {
        switch (session_.Process(password)) {
        case TelnetSession::Outcome::Accepted:
            PasswordAccepted();
            more = main_.sckTelnet.State() == Socket::sckConnected;
            break;
        case TelnetSession::Outcome::Rejected:
            RejectPassword();
            return;
        case TelnetSession::Outcome::Full:
        case TelnetSession::Outcome::Done:
            more = false;
            break;
        }
    }
    // The first line goes at once; TmrDelay paces the rest.
    if (!main_.TmrDelay.isActive())
        RelayNext();
}

void TelnetConsole::TmrDelay_Timer()
{
    RelayNext();
}

void TelnetConsole::RelayNext()
{
    // Only a client that gave the password has lines queued, also after it left.
    if (!session_.HasQueued() || !session_.LoggedOn())
        return;
    const QByteArray line = session_.TakeQueued();
    main_.TmrDelay.start();
    modBnet::SendChat(main_, RelayPrefix + line);
    // There is room again: go on with what the full queue held back, then with what the
    // socket kept meanwhile (it raises no new arrival for bytes it already announced).
    if (session_.HasInput()) {
        ProcessInput();
        if (!session_.HasInput() && session_.LoggedOn())
            ReadInput();
    }
    // A client that left is forgotten once its last line is said.
    if (main_.sckTelnet.State() != Socket::sckConnected && !session_.HasQueued() &&
        !session_.HasInput())
        session_.End();
}

void TelnetConsole::PasswordAccepted()
{
    Socket& socket = main_.sckTelnet;
    passwordTimer_.stop();
    pauseMs_ = 0;
    socket.Tag = QStringLiteral("O");
    main_.WriteChat("Password accepted from " + Bytes(socket.RemoteHostIP()), colour::Yellow);
    SendGreeting();
}

void TelnetConsole::SendGreeting()
{
    // The raw text keeps non-breaking spaces; its line separators become CR LF on the wire.
    QString text = main_.Setup().txtTelnetGreet->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QByteArray greeting = Bytes(text);
    if (greeting.isEmpty())
        return;
    greeting.replace("\r\n", "\n").replace('\r', '\n');
    if (!greeting.endsWith('\n'))
        greeting += '\n';
    Send(greeting.replace("\n", "\r\n"));
}

void TelnetConsole::RejectPassword()
{
    Socket& socket = main_.sckTelnet;
    passwordTimer_.stop();
    if (socket.State() != Socket::sckConnected) {
        DropClient();
        return;
    }
    const QByteArray localIP = Bytes(socket.LocalIP());
    // The typed text is never shown: it may be a mistyped password of the operator's.
    main_.WriteChat("Telnet password rejected (" + localIP + ")", colour::Red);
    main_.WriteChat("Disconnected from " + Bytes(socket.RemoteHost()) + " (" +
                        Bytes(socket.RemoteHostIP()) + ").",
                    colour::Yellow);
    socket.SendData(TelnetData("Disconnected from " + Bytes(socket.LocalHostName()) + " (" +
                               localIP + ").\r\n"));
    DropClient();
    // Each rejection in a row doubles the wait before anyone may try again.
    const int pause = std::min(NextPauseMs(), timing.longestPauseMs);
    pauseMs_ = std::min(pause * 2, timing.longestPauseMs);
    relisten_.start(pause);
}

void TelnetConsole::sckTelnet_Close()
{
    if (!session_.LoggedOn()) {
        DropClient();
        return;
    }
    // A logged-on client that leaves right after typing (a pasted block, or nc at the end of
    // its input) still has its complete lines said, in turn; its unfinished line is not.
    const QByteArray rest = main_.sckTelnet.GetData();
    passwordTimer_.stop();
    main_.sckTelnet.Close();
    main_.sckTelnet.Tag = QStringLiteral("C");
    session_.Receive(rest);
    ProcessInput();
    if (!session_.HasQueued() && !session_.HasInput())
        session_.End();
}

void TelnetConsole::MirrorToTelnet(const QByteArray& line)
{
    const Socket& socket = main_.sckTelnet;
    if (socket.State() != Socket::sckConnected || socket.Tag != QLatin1String("O"))
        return;
    // The text is another user's chat: a CR or LF in it must not start a line of its own, and
    // an escape or other control byte must not reach the operator's terminal as a command.
    QByteArray text = line;
    for (char& byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if ((code < 0x20 && code != '\t') || code == 0x7F)
            byte = ' ';
    }
    Send(text + "\r\n");
}

void TelnetConsole::Send(const QByteArray& text)
{
    main_.sckTelnet.SendData(TelnetData(text));
    main_.sckTelnet.Flush();
    DropIfSlow();
}

void TelnetConsole::DropIfSlow()
{
    Socket& socket = main_.sckTelnet;
    if (socket.BytesToSend() <= MaxPendingOutput)
        return;
    const QByteArray ip = Bytes(socket.RemoteHostIP());
    // What waits for it goes with the connection; a graceful close would keep both for as
    // long as the client reads nothing.
    socket.Abort();
    DropClient();
    main_.WriteChat("Telnet user " + ip + " dropped: more than 1 MB was waiting to be sent to it.",
                    colour::Red);
}

} // namespace telnet
