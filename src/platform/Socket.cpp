// Maps QTcpSocket and QTcpServer onto the numbered states and the events the rest of Zarvo uses.
#include "platform/Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>
#include <utility>

namespace platform {

namespace {

// IPv4 peers of a dual-stack listener come as ::ffff:a.b.c.d; show them as a.b.c.d.
QString AddressText(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

QString OwnAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace

Socket::Socket(QObject* parent) : QObject(parent) {}

Socket::~Socket()
{
    DropRequest();
    DropServer();
    DropSocket();
}

void Socket::Connect(const QString& host, quint16 port)
{
    Close();
    remoteHostName_ = host;
    auto* socket = new QTcpSocket(this);
    AttachSocket(socket);
    // Qt can fail a connection inside connectToHost; the caller must still get the error as an
    // event after Connect returns, as with any other outcome.
    inConnect_ = true;
    socket->connectToHost(host, port);
    inConnect_ = false;
}

bool Socket::Listen(quint16 port, const QHostAddress& address)
{
    Close();
    auto* server = new QTcpServer(this);
    listenError_.clear();
    listenErrorNumber_ = -1;
    if (!server->listen(address, port != 0 ? port : localPort_)) {
        listenError_ = server->errorString();
        listenErrorNumber_ = int(server->serverError());
        delete server;
        return false;
    }
    server_ = server;
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        if (server != server_)
            return;
        inRequest_ = true;
        emit OnConnectionRequest();
        inRequest_ = false;
        DropRequest(); // closed during the request but not accepted
    });
    connect(server, &QTcpServer::acceptError, this,
            [this, server](QAbstractSocket::SocketError error) {
                if (server == server_)
                    emit OnError(int(error), server->errorString());
            });
    return true;
}

bool Socket::Accept()
{
    QTcpSocket* peer = std::exchange(request_, nullptr);
    if (!peer && server_)
        peer = server_->nextPendingConnection();
    if (!peer)
        return false;
    peer->setParent(this); // the listener and its other pending connections go away now
    DropServer();
    DropSocket();
    AttachSocket(peer);
    RememberEnds();
    remoteHostName_ = remoteIP_;

    // What the peer did before it was accepted raised no event; raise it now.
    QMetaObject::invokeMethod(
        this,
        [this, peer] {
            if (peer != socket_ || failed_)
                return;
            if (peer->bytesAvailable() > 0)
                emit OnDataArrival(peer->bytesAvailable());
            if (peer == socket_ && !peerClosed_ && !failed_ &&
                peer->state() == QAbstractSocket::UnconnectedState) {
                peerClosed_ = true;
                emit OnClose();
            }
        },
        Qt::QueuedConnection);
    return true;
}

void Socket::Close()
{
    // The telnet console closes its listener before it accepts the request it is handling.
    if (inRequest_ && !request_ && server_ && server_->hasPendingConnections()) {
        request_ = server_->nextPendingConnection();
        request_->setParent(this);
    }
    DropServer();
    DropSocket();
    peerClosed_ = false;
    failed_ = false;
}

void Socket::Abort()
{
    if (socket_) {
        disconnect(socket_, nullptr, this, nullptr);
        // Linger 0: the system discards what it still holds for the peer and sends a reset,
        // where a plain close would go on delivering it.
        const qintptr descriptor = socket_->socketDescriptor();
        if (descriptor >= 0) {
            const linger now{1, 0};
            ::setsockopt(int(descriptor), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        }
        socket_->abort();
    }
    Close();
}

void Socket::SendData(const QByteArray& data)
{
    if (data.isEmpty() || State() != sckConnected)
        return;
    socket_->write(data);
}

void Socket::Flush()
{
    if (State() == sckConnected)
        socket_->flush();
}

QByteArray Socket::GetData()
{
    return socket_ ? socket_->readAll() : QByteArray();
}

qint64 Socket::BytesAvailable() const
{
    return socket_ ? socket_->bytesAvailable() : 0;
}

void Socket::AnnounceWaiting()
{
    QMetaObject::invokeMethod(
        this,
        [this, socket = QPointer<QTcpSocket>(socket_)] {
            if (socket && socket == socket_ && !failed_ && socket->bytesAvailable() > 0)
                emit OnDataArrival(socket->bytesAvailable());
        },
        Qt::QueuedConnection);
}

qint64 Socket::BytesToSend() const
{
    return socket_ ? socket_->bytesToWrite() : 0;
}

void Socket::SetReadBufferSize(qint64 size)
{
    readBufferSize_ = size;
    if (socket_)
        socket_->setReadBufferSize(size);
}

int Socket::State() const
{
    if (server_)
        return server_->isListening() ? sckListening : sckClosed;
    if (failed_)
        return sckError;
    if (!socket_)
        return sckClosed;
    if (peerClosed_)
        return sckClosing;
    switch (socket_->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return sckConnecting;
    case QAbstractSocket::ConnectedState:
        return sckConnected;
    case QAbstractSocket::ClosingState:
        return sckClosing;
    case QAbstractSocket::BoundState:
        return sckOpen;
    case QAbstractSocket::ListeningState:
        return sckListening;
    case QAbstractSocket::UnconnectedState:
        break;
    }
    return sckClosed;
}

quint16 Socket::LocalPort() const
{
    if (server_)
        return server_->serverPort();
    if (socket_ && connectionPort_ != 0)
        return connectionPort_;
    return localPort_;
}

QString Socket::LocalIP() const
{
    if (socket_ && !localIP_.isEmpty())
        return localIP_;
    return OwnAddress();
}

QString Socket::LocalHostName() const
{
    return QHostInfo::localHostName();
}

QString Socket::RemoteHostIP() const
{
    return socket_ ? remoteIP_ : QString();
}

QString Socket::RemoteHost() const
{
    return remoteHostName_;
}

quint16 Socket::RemotePort() const
{
    return socket_ ? remotePort_ : 0;
}

void Socket::SetKeepAlive(int idleSeconds, int intervalSeconds, int probes)
{
    if (!socket_)
        return;
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = socket_->socketDescriptor();
    if (fd < 0)
        return;
    // Qt switches keep-alive on but leaves the system's two-hour idle time.
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
    setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

void Socket::AttachSocket(QTcpSocket* socket)
{
    socket_ = socket;
    socket->setReadBufferSize(readBufferSize_);
    peerClosed_ = false;
    failed_ = false;
    remoteIP_.clear();
    localIP_.clear();
    remotePort_ = 0;
    connectionPort_ = 0;

    // Every handler checks that its socket is still the current one, so nothing of a dropped
    // connection reaches the owner even if a signal was already on its way.
    connect(socket, &QAbstractSocket::connected, this, [this, socket] {
        if (socket != socket_)
            return;
        RememberEnds();
        emit OnConnect();
    });
    // channelReadyRead, unlike readyRead, is raised again for bytes that arrive while a handler
    // runs the event loop (a modal box), so such bytes never wait unannounced.
    connect(socket, &QIODevice::channelReadyRead, this, [this, socket](int) {
        if (socket == socket_ && !failed_)
            emit OnDataArrival(socket->bytesAvailable());
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        if (socket != socket_ || failed_ || peerClosed_)
            return;
        peerClosed_ = true;
        emit OnClose();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                // Qt reports a peer's close (and reset) as an error too; disconnected follows.
                if (socket != socket_ || error == QAbstractSocket::RemoteHostClosedError)
                    return;
                RaiseError(socket, int(error), socket->errorString());
            });
}

void Socket::RaiseError(QTcpSocket* socket, int number, const QString& description)
{
    failed_ = true;
    // One error ends the connection's events; the socket stays for GetData until Close.
    disconnect(socket, nullptr, this, nullptr);
    if (!inConnect_) {
        emit OnError(number, description);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, socket, number, description] {
            if (socket == socket_ && failed_)
                emit OnError(number, description);
        },
        Qt::QueuedConnection);
}

void Socket::RememberEnds()
{
    if (!socket_)
        return;
    remoteIP_ = AddressText(socket_->peerAddress());
    remotePort_ = socket_->peerPort();
    localIP_ = AddressText(socket_->localAddress());
    connectionPort_ = socket_->localPort();
}

void Socket::DropSocket()
{
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    if (!socket)
        return;
    disconnect(socket, nullptr, this, nullptr);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A graceful close, so that a reply sent just before Close still reaches the peer.
    socket->flush();
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
}

void Socket::DropServer()
{
    QTcpServer* server = std::exchange(server_, nullptr);
    if (!server)
        return;
    disconnect(server, nullptr, this, nullptr);
    server->close();
    server->deleteLater(); // we may be inside its newConnection signal
}

void Socket::DropRequest()
{
    if (QTcpSocket* request = std::exchange(request_, nullptr)) {
        request->abort();
        request->deleteLater();
    }
}

} // namespace platform
