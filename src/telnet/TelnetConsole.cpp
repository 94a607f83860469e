// The console's socket events, password handling, pacing of relayed lines and its guards
// against guessing, silent clients, slow readers and bad ports.
#include "telnet/TelnetConsole.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "bnet/SendChat.h"
#include "platform/TextCodec.h"
#include "telnet/ConsoleCommands.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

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

QByteArray Quoted(const QString& text)
{
    return "\"" + Bytes(text) + "\"";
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
    clock_.start();
}

void TelnetConsole::StartTelnetListener()
{
    CloseTelnet();
    frmSetup& setup = main_.Setup();
    const QString text = setup.txtTelnetPort.text();
    const quint16 port = PortNumber(text);
    if (port == 0) {
        main_.WriteChat("Telnet console off: the port " + Quoted(text) +
                            " is not a number from 1 to 65535.",
                        colour::Red);
        return;
    }
    // A protected password that does not open here would make its stored text the password.
    if (!setup.UnopenedTelnetPass.isEmpty() && setup.txtTelnetPass.text().isEmpty()) {
        main_.WriteChat("Telnet console off: the password in section [Telnet] of " +
                            Bytes(main_.ConfigPath()) +
                            " cannot be opened here (it was protected for another user or on "
                            "another machine): enter it again in Setup, or write it in plain "
                            "text into Config.ini, where it is protected at the next start.",
                        colour::Red);
        return;
    }
    addressText_ = setup.txtTelnetAddress.text().trimmed();
    address_ = QHostAddress::Any;
    if (!addressText_.isEmpty() && !address_.setAddress(addressText_)) {
        main_.WriteChat("Telnet console off: " + Quoted(addressText_) +
                            " is not an address of this machine.",
                        colour::Red);
        return;
    }
    const QString charsetName = setup.txtTelnetCharset.text();
    const std::optional<Charset> charset = CharsetNamed(Bytes(charsetName));
    if (!charset) {
        main_.WriteChat("Telnet console off: the charset " + Quoted(charsetName) +
                            " is not windows-1252 or utf-8.",
                        colour::Red);
        return;
    }
    charset_ = *charset;
    ListenOn(port);
}

bool TelnetConsole::ListenOn(quint16 port)
{
    port_ = port;
    Socket& socket = main_.sckTelnet;
    socket.SetLocalPort(port);
    if (socket.Listen(port, address_))
        return true;
    if (socket.ListenErrorNumber() == QAbstractSocket::SocketAddressNotAvailableError) {
        main_.WriteChat("Telnet console off: " + Quoted(addressText_) +
                            " is not an address of this machine.",
                        colour::Red);
        return false;
    }
    main_.WriteChat("Telnet console off: cannot listen on port " + QByteArray::number(port) + ": " +
                        Bytes(socket.ListenError()) + ".",
                    colour::Red);
    return false;
}

void TelnetConsole::CloseTelnet()
{
    DropClient();
}

void TelnetConsole::TurnOff()
{
    if (main_.sckTelnet.State() == Socket::sckConnected)
        SayFarewell();
    CloseTelnet();
}

void TelnetConsole::SayFarewell()
{
    Socket& socket = main_.sckTelnet;
    main_.WriteChat("Disconnected from " + Bytes(socket.RemoteHost()) + " (" +
                        Bytes(socket.RemoteHostIP()) + ").",
                    colour::Yellow);
    // Closing afterwards is graceful, so the line still reaches the client.
    socket.SendData(TelnetData(ToClient("Disconnected from " + Bytes(socket.LocalHostName()) +
                                            " (" + Bytes(socket.LocalIP()) + ").\r\n",
                                        charset_)));
}

int TelnetConsole::NextPauseMs(const QString& address) const
{
    return pauses_.NextPauseMs(address, {timing.firstPauseMs, timing.longestPauseMs});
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
        ListenIfKept();
        return;
    }
    // An address still in its pause after a wrong password is turned away without a word,
    // and the console listens again for everyone else.
    if (pauses_.Paused(socket.RemoteHostIP(), clock_.elapsed())) {
        socket.Abort();
        session_.End();
        ListenOn(port_);
        return;
    }
    clientAddress_ = socket.RemoteHostIP();
    session_.SetCharset(charset_);
    const QByteArray opening = session_.Begin();
    passwordTimer_.start(timing.passwordTimeoutMs);
    SendRaw(opening);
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
        session_.AwaitingPassword() ? Bytes(main_.Setup().txtTelnetPass.text()) : QByteArray();
    for (bool more = true; more;) {
        const TelnetSession::Outcome outcome = session_.Process(password);
        SendReplies();
        switch (outcome) {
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
    if (!RunLine(line))
        return;
    // There is room again: go on with what the full queue held back, then with what the
    // socket kept meanwhile (it raises no new arrival for bytes it already announced).
    if (session_.HasInput()) {
        ProcessInput();
        if (!session_.HasInput() && session_.LoggedOn())
            ReadInput();
    }
    // A client that left is forgotten once its last line is said.
    if (main_.sckTelnet.State() != Socket::sckConnected && session_.LoggedOn() &&
        !session_.HasQueued() && !session_.HasInput()) {
        session_.End();
        ListenIfKept();
    }
}

bool TelnetConsole::RunLine(const QByteArray& line)
{
    // Commands off: every line is said, also one that starts with "/".
    if (!main_.TelnetCommands()) {
        modBnet::SendChat(main_, RelayPrefix + line);
        return true;
    }
    QList<QByteArray> answer;
    if (ConsoleCommands::IsCommand(line)) {
        main_.WriteChat("Telnet command: " + line, colour::Yellow);
        ConsoleCommands::Answer result = ConsoleCommands::Run(main_, line);
        for (const QByteArray& each : std::as_const(result.lines))
            SendLine(each);
        if (result.quit) {
            // The answer goes out before the connection does; Exit ends the program at once.
            DropClient();
            main_.mnuExit_Click();
            return false;
        }
        return true;
    }
    if (line.startsWith('/')) {
        main_.WriteChat("Telnet command: " + line, colour::Yellow);
        capture_ = &answer;
        const bool ran = main_.RunInputLine(line);
        capture_ = nullptr;
        if (!ran)
            answer.append(NotSentLine());
        for (const QByteArray& each : std::as_const(answer))
            SendLine(each);
        return true;
    }
    if (!modBnet::SendChat(main_, RelayPrefix + line))
        SendLine(NotSentLine());
    return true;
}

QByteArray TelnetConsole::NotSentLine() const
{
    return main_.sckBnet.State() == Socket::sckConnected
               ? "Not sent: the line is too long for one message."
               : "Not sent: not connected to Battle.net.";
}

void TelnetConsole::ChatLineWritten(const QList<ChatPiece>& pieces)
{
    if (!capture_)
        return;
    QByteArray text;
    for (const ChatPiece& piece : pieces)
        text += piece.text;
    capture_->append(text);
}

void TelnetConsole::ListenIfKept()
{
    if (main_.TelnetAllowed() && main_.TelnetAlways())
        StartTelnetListener();
}

bool TelnetConsole::Up() const
{
    const int state = main_.sckTelnet.State();
    return state == Socket::sckListening || state == Socket::sckConnected;
}

void TelnetConsole::BnetConnected()
{
    toldBnetEnded_ = false;
    if (!main_.TelnetAllowed())
        CloseTelnet();
    else if (!main_.TelnetAlways() || !Up())
        StartTelnetListener();
}

void TelnetConsole::BnetEnded()
{
    if (!main_.TelnetAllowed() || !main_.TelnetAlways()) {
        CloseTelnet();
        return;
    }
    if (session_.LoggedOn() && !toldBnetEnded_) {
        SendLine("The Battle.net connection ended; this console stays open.");
        toldBnetEnded_ = true;
    }
}

void TelnetConsole::KeepUp()
{
    if (main_.sckTelnet.State() != Socket::sckConnected)
        StartTelnetListener();
}

void TelnetConsole::PasswordAccepted()
{
    Socket& socket = main_.sckTelnet;
    passwordTimer_.stop();
    pauses_.Accepted(socket.RemoteHostIP());
    socket.Tag = QStringLiteral("O");
    main_.WriteChat("Password accepted from " + Bytes(socket.RemoteHostIP()), colour::Yellow);
    SendGreeting();
}

void TelnetConsole::SendGreeting()
{
    // Non-breaking spaces are kept; every line ends in CR LF on the wire.
    QByteArray greeting = Bytes(main_.Setup().GreetingText());
    if (greeting.isEmpty())
        return;
    greeting.replace("\r\n", "\n").replace('\r', '\n');
    if (!greeting.endsWith('\n'))
        greeting += '\n';
    Send(greeting.replace("\n", "\r\n"));
}

void TelnetConsole::LeftBeforePassword()
{
    main_.WriteChat("Telnet client " + Bytes(clientAddress_) + " left before giving the password.",
                    colour::Red);
    pauses_.Rejected(clientAddress_, clock_.elapsed(),
                     {timing.firstPauseMs, timing.longestPauseMs});
    DropClient();
    ListenOn(port_);
}

void TelnetConsole::RejectPassword()
{
    Socket& socket = main_.sckTelnet;
    passwordTimer_.stop();
    if (socket.State() != Socket::sckConnected) {
        LeftBeforePassword();
        return;
    }
    // The typed text is never shown: it may be a mistyped password of the operator's.
    main_.WriteChat("Telnet password rejected (" + Bytes(socket.LocalIP()) + ")", colour::Red);
    SayFarewell();
    // Each rejection in a row doubles the wait before that address may try again; others may
    // connect at once.
    pauses_.Rejected(socket.RemoteHostIP(), clock_.elapsed(),
                     {timing.firstPauseMs, timing.longestPauseMs});
    DropClient();
    ListenOn(port_);
}

void TelnetConsole::sckTelnet_Close()
{
    if (session_.AwaitingPassword()) {
        LeftBeforePassword();
        return;
    }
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
    if (session_.LoggedOn() && !session_.HasQueued() && !session_.HasInput()) {
        session_.End();
        ListenIfKept();
    }
}

void TelnetConsole::MirrorToTelnet(const QByteArray& line)
{
    const Socket& socket = main_.sckTelnet;
    if (socket.State() != Socket::sckConnected || socket.Tag != QLatin1String("O"))
        return;
    SendLine(line);
}

void TelnetConsole::MirrorInfoLine(const QByteArray& line)
{
    const Socket& socket = main_.sckTelnet;
    if (socket.State() == Socket::sckConnected && socket.Tag == QLatin1String("O") &&
        main_.TelnetCommands())
        SendLine(line);
}

void TelnetConsole::SendLine(const QByteArray& line)
{
    if (main_.sckTelnet.State() != Socket::sckConnected)
        return;
    // What the client is typing is taken off its screen and drawn again below the line.
    const TelnetLineAssembler& typed = session_.Line();
    const bool redraw = typed.Echoing() && !typed.Partial().isEmpty();
    if (redraw)
        SendRaw(typed.ErasePartial());
    // The text may be another user's chat: a CR or LF in it must not start a line of its own,
    // and an escape or other control character must not reach the operator's terminal as a
    // command.
    Send(Blanked(line) + "\r\n");
    if (redraw)
        SendRaw(typed.RedrawPartial());
}

void TelnetConsole::Send(const QByteArray& text)
{
    SendRaw(TelnetData(ToClient(text, charset_)));
}

void TelnetConsole::SendRaw(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    main_.sckTelnet.SendData(bytes);
    main_.sckTelnet.Flush();
    DropIfSlow();
}

void TelnetConsole::SendReplies()
{
    SendRaw(session_.TakeReplies());
}

void TelnetConsole::DropIfSlow()
{
    Socket& socket = main_.sckTelnet;
    if (socket.BytesToSend() <= MaxPendingOutput)
        return;
    const QByteArray ip = Bytes(socket.RemoteHostIP());
    // What waits for it goes with the connection, here and in the system's queue; a graceful
    // close would keep both for as long as the client reads nothing.
    socket.Abort();
    DropClient();
    main_.WriteChat("Telnet user " + ip + " dropped: more than 1 MB was waiting to be sent to it.",
                    colour::Red);
    ListenIfKept();
}

} // namespace telnet
