// The telnet console: one remote user who gives the password, follows the channel and talks in
// it, served over the main window's sckTelnet and paced by its TmrDelay.
#pragma once

#include "telnet/GuessPauses.h"
#include "telnet/TelnetSession.h"
#include "telnet/TelnetText.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

class frmMain;
struct ChatPiece;

namespace telnet {

// Texts the console writes and sends.
constexpr const char* RelayPrefix = "Telnet user says: ";

class TelnetConsole : public QObject {
    Q_OBJECT
public:
    // The waits, which tests shorten.
    struct Timing {
        int passwordTimeoutMs = 30000; // a silent client counts as a wrong password after this
        int firstPauseMs = 1000;       // before its address may try again after a rejection
        int longestPauseMs = 60000;    // the pause doubles with each rejection up to this
    };
    // A logged-on client with more than this waiting to be sent to it is dropped.
    static constexpr qint64 MaxPendingOutput = qint64(1) << 20;
    // Received bytes held by the socket while the console does not read.
    static constexpr qint64 ReadBufferSize = 16 * 1024;

    explicit TelnetConsole(frmMain& main);

    // Drops any client and listens on the port of the holder's txtTelnetPort, at the address
    // of txtTelnetAddress (every interface when empty), with the character set of
    // txtTelnetCharset; a port that is not a number from 1 to 65535, an address that is not
    // one of this machine's, an unknown character set or a port that cannot be listened on
    // writes one red line and leaves the console off.
    void StartTelnetListener();
    // Drops any client and stops listening, silently; the console stays off.
    void CloseTelnet();
    // The console was switched off: a connected client is told and dropped, with a line in the
    // chat log, and nothing listens any more.
    void TurnOff();
    // Sends line + CR LF to a logged-on client; a CR or LF inside the line goes as a blank.
    void MirrorToTelnet(const QByteArray& line);
    // An information notice, sent only to a console that takes commands.
    void MirrorInfoLine(const QByteArray& line);
    // Every chat-log line as it is written (a slash line's local answers reach the client).
    void ChatLineWritten(const QList<ChatPiece>& pieces);
    // Listening or serving a client.
    bool Up() const;
    // The Battle.net connection opened: the console starts, unless it is kept up and up.
    void BnetConnected();
    // The Battle.net connection was closed by the server or failed: the console closes,
    // unless it is kept up, when a logged-on client is told once.
    void BnetEnded();
    // Setup was saved with the console kept up: it listens with the saved settings, unless a
    // client is connected (the settings then apply once it leaves).
    void KeepUp();
    // TmrDelay has fired (and stopped itself): the next queued line may be said.
    void TmrDelay_Timer();

    Timing timing;
    // The pause the address's next wrong password brings.
    int NextPauseMs(const QString& address) const;
    // The address is in its pause after a wrong password and would be turned away now.
    bool Paused(const QString& address) const { return pauses_.Paused(address, clock_.elapsed()); }
    bool AwaitingPassword() const { return session_.AwaitingPassword(); }
    // Lines waiting to be said.
    qsizetype Queued() const { return session_.Queued(); }
    const TelnetSession& Session() const { return session_; }
    Charset ClientCharset() const { return charset_; }

private:
    void sckTelnet_ConnectionRequest();
    void sckTelnet_DataArrival();
    void sckTelnet_Close();
    void ReadInput();
    void ProcessInput();
    void PasswordAccepted();
    void RejectPassword();
    // A client that leaves before its password counts as a wrong one, with one line.
    void LeftBeforePassword();
    // A logged-on client is gone and its lines are said: a console kept up listens again.
    void ListenIfKept();
    // Says the line, runs it as an input-line line or as a console command; false when the
    // program ends.
    bool RunLine(const QByteArray& line);
    // Why a line the console tried to send did not go.
    QByteArray NotSentLine() const;
    // A line to a connected client, drawn above what it is typing when the console echoes.
    void SendLine(const QByteArray& line);
    void DropClient();
    void RelayNext();
    void SendGreeting();
    void SayFarewell();
    bool ListenOn(quint16 port);
    void DropIfSlow();
    // Sends Windows-1252 text as telnet data in the client's character set, and drops a client
    // that does not read it.
    void Send(const QByteArray& text);
    // Sends telnet commands (or plain ASCII) as they are, with the same guard.
    void SendRaw(const QByteArray& bytes);
    // Sends what the session owes the client for the input processed so far.
    void SendReplies();

    frmMain& main_;
    TelnetSession session_;
    QTimer passwordTimer_;
    GuessPauses pauses_;
    QElapsedTimer clock_;
    QHostAddress address_ = QHostAddress::Any;
    QString addressText_;
    Charset charset_ = Charset::Windows1252;
    quint16 port_ = 0;
    QString clientAddress_;
    bool toldBnetEnded_ = false;
    QList<QByteArray>* capture_ = nullptr; // chat-log lines written while a slash line runs
};

} // namespace telnet
