// The telnet console: one remote user who gives the password, follows the channel and talks in
// it, served over the main window's sckTelnet and paced by its TmrDelay.
#pragma once

#include "telnet/TelnetSession.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class frmMain;

namespace telnet {

// Texts the console writes and sends.
constexpr const char* RelayPrefix = "Telnet user says: ";

class TelnetConsole : public QObject {
    Q_OBJECT
public:
    // The waits, which tests shorten.
    struct Timing {
        int passwordTimeoutMs = 60000; // a silent client counts as a wrong password after this
        int firstPauseMs = 1000;       // before listening again after a rejected password
        int longestPauseMs = 60000;    // the pause doubles with each rejection up to this
    };
    // A logged-on client with more than this waiting to be sent to it is dropped.
    static constexpr qint64 MaxPendingOutput = qint64(1) << 20;
    // Received bytes held by the socket while the console does not read.
    static constexpr qint64 ReadBufferSize = 16 * 1024;

    explicit TelnetConsole(frmMain& main);

    // Drops any client and listens on the port of the holder's txtTelnetPort; a port that is
    // not a number from 1 to 65535, or that cannot be listened on, writes one red line and
    // leaves the console off.
    void StartTelnetListener();
    // Drops any client and stops listening, silently; the console stays off.
    void CloseTelnet();
    // Sends line + CR LF to a logged-on client; a CR or LF inside the line goes as a blank.
    void MirrorToTelnet(const QByteArray& line);
    // TmrDelay has fired (and stopped itself): the next queued line may be said.
    void TmrDelay_Timer();

    Timing timing;
    // The pause before the next listen after a rejection.
    int NextPauseMs() const { return pauseMs_ > 0 ? pauseMs_ : timing.firstPauseMs; }
    bool AwaitingPassword() const { return session_.AwaitingPassword(); }
    // Lines waiting to be said.
    qsizetype Queued() const { return session_.Queued(); }
    const TelnetSession& Session() const { return session_; }
    bool RelistenPending() const { return relisten_.isActive(); }

private:
    void sckTelnet_ConnectionRequest();
    void sckTelnet_DataArrival();
    void sckTelnet_Close();
    void ReadInput();
    void ProcessInput();
    void PasswordAccepted();
    void RejectPassword();
    void DropClient();
    void RelayNext();
    void SendGreeting();
    bool ListenOn(quint16 port);
    void DropIfSlow();
    // Sends text as telnet data, and drops a client that does not read it.
    void Send(const QByteArray& text);

    frmMain& main_;
    TelnetSession session_;
    QTimer passwordTimer_;
    QTimer relisten_;
    quint16 port_ = 0;
    int pauseMs_ = 0; // 0: the first pause comes next
};

} // namespace telnet
