// One end of a TCP connection that an integration test scripts step by step.
#include "ScriptedPeer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace testserver {

// Accepts TCP clients, buffers what each one sends, and lets a test work through them in order of
// connection. The socket handlers append incoming bytes to a Connection and emit Activity, which
// makes WaitUntil check its condition again. The Take methods only advance an offset, so the full
// history stays readable. WaitForClient has to select a connection before there is anything to
// take or send. Connection objects stay in connections_ for the peer's lifetime, which keeps
// current_ valid.
ScriptedPeer::ScriptedPeer(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedPeer::OnNewConnection);
}

ScriptedPeer::~ScriptedPeer()
{
    // A socket that is still open emits disconnected while it is destroyed; cut it loose first
    // so no handler touches a Connection that is already gone.
    for (auto& connection : connections_) {
        QObject::disconnect(connection->socket, nullptr, this, nullptr);
        delete connection->socket;
    }
}

bool ScriptedPeer::Listen(const QHostAddress& address, quint16 port)
{
    return server_.listen(address, port);
}

void ScriptedPeer::OnNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Detaches the socket from the server that parents it, so the destructor here is what
        // deletes it.
        socket->setParent(nullptr);
        auto connection = std::make_unique<Connection>();
        // The handlers may keep this pointer: growth of the vector moves the unique_ptr, not the
        // Connection it owns.
        Connection* c = connection.get();
        c->socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, c] {
            c->received += c->socket->readAll();
            emit Activity();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            c->received += c->socket->readAll();
            if (!c->closedByUs)
                c->closedByPeer = true;
            emit Activity();
        });
        // Bytes that arrived before readyRead was connected might not be signalled again, so they
        // are collected here.
        c->received += socket->readAll();
        connections_.push_back(std::move(connection));
    }
    emit Activity();
}

// Tests the condition before waiting, so one that already holds succeeds even with a zero timeout.
// Each pass waits only for the time left, so steady traffic can't stretch the bound.
bool ScriptedPeer::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0)
            return false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &ScriptedPeer::Activity, &loop, &QEventLoop::quit);
        timer.start(int(remaining));
        loop.exec();
    }
    return true;
}

bool ScriptedPeer::WaitForClient(int timeoutMs)
{
    if (!WaitUntil([this] { return nextIndex_ < connections_.size(); }, timeoutMs))
        return false;
    if (current_ && current_->socket->state() != QAbstractSocket::UnconnectedState) {
        // Set before abort(), which emits disconnected synchronously; otherwise the handler would
        // record a close by the peer.
        current_->closedByUs = true;
        current_->socket->abort();
    }
    current_ = connections_[nextIndex_++].get();
    return true;
}

int ScriptedPeer::QueuedClients() const
{
    return int(connections_.size() - nextIndex_);
}

qsizetype ScriptedPeer::Available() const
{
    return current_ ? current_->received.size() - current_->taken : 0;
}

QByteArray ScriptedPeer::TakeBytes(qsizetype count, int timeoutMs)
{
    if (!WaitUntil([&] { return Available() >= count; }, timeoutMs))
        return {};
    const QByteArray out = current_->received.mid(current_->taken, count);
    current_->taken += count;
    return out;
}

QByteArray ScriptedPeer::TakeFrame(qsizetype headerSize, qsizetype lengthOffset, int timeoutMs)
{
    qsizetype need = headerSize;
    const auto complete = [&] {
        if (Available() < headerSize)
            return false;
        const QByteArray& r = current_->received;
        const qsizetype at = current_->taken + lengthOffset;
        const qsizetype length = quint8(r[at]) | (quint8(r[at + 1]) << 8);
        // Leaves the frame size for the code after the wait. Length bytes 08 00 give 8, and 04 01
        // give 260; a length of 0 is raised to headerSize, so the offset still advances.
        need = qMax(length, headerSize);
        return Available() >= need;
    };
    if (!WaitUntil(complete, timeoutMs))
        return {};
    const QByteArray out = current_->received.mid(current_->taken, need);
    current_->taken += need;
    return out;
}

QByteArray ScriptedPeer::TakeBnetFrame(int timeoutMs)
{
    return TakeFrame(4, 2, timeoutMs);
}

QByteArray ScriptedPeer::TakeZephFrame(int timeoutMs)
{
    return TakeFrame(3, 0, timeoutMs);
}

QByteArray ScriptedPeer::Received() const
{
    return current_ ? current_->received : QByteArray();
}

QByteArray ScriptedPeer::Pending() const
{
    return current_ ? current_->received.mid(current_->taken) : QByteArray();
}

bool ScriptedPeer::ExpectSilence(int settleMs)
{
    if (Available() > 0)
        return false;
    // Success here is the time-out, so a passing check lasts the whole settleMs.
    return !WaitUntil([this] { return Available() > 0; }, settleMs);
}

bool ScriptedPeer::Send(const QByteArray& bytes)
{
    if (!current_ || current_->socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (current_->socket->write(bytes) != bytes.size())
        return false;
    // Hands the buffered bytes to the system now, without waiting for the next event loop run.
    current_->socket->flush();
    return true;
}

void ScriptedPeer::CloseClient()
{
    if (!current_)
        return;
    current_->closedByUs = true;
    current_->socket->disconnectFromHost();
}

bool ScriptedPeer::ClientClosed() const
{
    return current_ && current_->closedByPeer;
}

bool ScriptedPeer::WaitForClientClosed(int timeoutMs)
{
    return WaitUntil([this] { return ClientClosed(); }, timeoutMs);
}

} // namespace testserver
