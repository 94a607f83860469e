// An event-driven TCP socket with the state numbers and events the rest of Zarvo expects.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace platform {

// What a framer needs of a socket: its state and a single write.
class SendTarget {
public:
    virtual ~SendTarget() = default;
    virtual int State() const = 0;
    virtual void SendData(const QByteArray& data) = 0;
};

class Socket : public QObject, public SendTarget {
    Q_OBJECT
public:
    enum StateValue {
        sckClosed = 0,
        sckOpen = 1,
        sckListening = 2,
        sckConnectionPending = 3,
        sckResolvingHost = 4,
        sckHostResolved = 5,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };

    // Resolving the host or connecting: on its way to connected.
    static bool IsOpening(int state) { return state >= sckResolvingHost && state <= sckConnecting; }

    explicit Socket(QObject* parent = nullptr);
    ~Socket() override;

    // Starts connecting; the result arrives as OnConnect or OnError.
    void Connect(const QString& host, quint16 port);
    // Listens on LocalPort() (or the given port when non-zero) on the given address.
    bool Listen(quint16 port = 0, const QHostAddress& address = QHostAddress::Any);
    // Why the last Listen failed, as the system put it, and as a QAbstractSocket::SocketError.
    QString ListenError() const { return listenError_; }
    int ListenErrorNumber() const { return listenErrorNumber_; }
    // Takes the pending connection and stops listening, so one socket carries one peer.
    // Inside OnConnectionRequest, Close() followed by Accept() also takes that connection.
    bool Accept();
    // A local close: raises no event. Bytes already handed to SendData are still delivered.
    void Close();
    // Ends the connection at once with a reset, dropping whatever SendData queued and the
    // peer has not taken, in this process and in the system's send queue; Close instead sends
    // it first, however long the peer takes to read it.
    void Abort();

    // TCP keep-alive on the open connection: the first probe after idleSeconds of silence,
    // then one every intervalSeconds, and the connection fails after `probes` unanswered.
    void SetKeepAlive(int idleSeconds, int intervalSeconds, int probes);

    void SendData(const QByteArray& data) override;
    // Hands what SendData queued to the system now rather than at the next turn of the event
    // loop, so it still goes out if the peer's end-of-input, which Qt takes for a close,
    // comes in the same turn.
    void Flush();
    QByteArray GetData();
    // Received bytes not yet taken with GetData.
    qint64 BytesAvailable() const;
    // Raises OnDataArrival in a later turn of the event loop if received bytes still wait then:
    // a full read buffer raises nothing more by itself, so an owner that left bytes in it
    // calls this to come back for them.
    void AnnounceWaiting();
    int State() const override;
    // Bytes handed to SendData that the system has not yet taken for sending.
    qint64 BytesToSend() const;
    // Holds at most this many received bytes (0: no limit). While they are not taken with
    // GetData, nothing more is read, so a peer that sends faster than the owner reads is held
    // back by the connection itself. Applies to this and every later connection.
    void SetReadBufferSize(qint64 size);

    void SetLocalPort(quint16 port) { localPort_ = port; }
    quint16 LocalPort() const;
    // The address of this end of the connection; without one, the computer's own address.
    QString LocalIP() const;
    QString LocalHostName() const;
    QString RemoteHostIP() const;
    // The host given to Connect; for an accepted connection, the peer's address.
    QString RemoteHost() const;
    quint16 RemotePort() const;

    // Free text the owner may attach (the telnet console keeps "O"/"C" here).
    QString Tag;

signals:
    void OnConnect();
    void OnDataArrival(qint64 bytesTotal);
    void OnClose();
    // number is a QAbstractSocket::SocketError. Qt cannot tell a peer's reset from its close,
    // so a reset raises OnClose.
    void OnError(int number, const QString& description);
    void OnConnectionRequest();

private:
    void AttachSocket(QTcpSocket* socket);
    void DropSocket();
    void DropServer();
    void DropRequest();
    void RememberEnds();
    void RaiseError(QTcpSocket* socket, int number, const QString& description);

    QTcpSocket* socket_ = nullptr;
    QTcpServer* server_ = nullptr;
    QTcpSocket* request_ = nullptr; // taken from the listener by a Close() inside a request
    QString remoteHostName_;
    QString remoteIP_;
    QString localIP_;
    QString listenError_;
    int listenErrorNumber_ = -1;
    qint64 readBufferSize_ = 0;
    quint16 remotePort_ = 0;
    quint16 connectionPort_ = 0;
    quint16 localPort_ = 0;
    bool peerClosed_ = false;
    bool failed_ = false;
    bool inRequest_ = false;
    bool inConnect_ = false;
};

} // namespace platform
