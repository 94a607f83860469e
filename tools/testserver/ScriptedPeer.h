// One end of a TCP connection that an integration test scripts step by step: wait for the
// client, take what it sent, answer, close.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace testserver {

// Every wait runs a local event loop (so the client under test, on the same thread, keeps
// working) and gives up after its time bound; none of them sleeps.
class ScriptedPeer : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 5000;

    explicit ScriptedPeer(QObject* parent = nullptr);
    ~ScriptedPeer() override;

    bool Listen(const QHostAddress& address, quint16 port);
    // Later connection attempts are refused; connections already made stay as they are.
    void StopListening() { server_.close(); }
    QString ErrorString() const { return server_.errorString(); }
    quint16 Port() const { return server_.serverPort(); }

    // Makes the next client that connects the current one; the previous one, if still open,
    // is aborted. Connections are queued, so a client that connected (and even sent and closed)
    // before this call is not missed.
    bool WaitForClient(int timeoutMs = DefaultTimeoutMs);
    bool HasClient() const { return current_ != nullptr; }
    // Clients that connected but were not yet taken by WaitForClient.
    int QueuedClients() const;

    // The next `count` bytes not yet taken; empty on time-out (nothing is taken then).
    QByteArray TakeBytes(qsizetype count, int timeoutMs = DefaultTimeoutMs);
    // The next whole frame, header included; empty on time-out. A length field shorter than the
    // header yields just the header, so a test sees the fault instead of waiting.
    QByteArray TakeBnetFrame(int timeoutMs = DefaultTimeoutMs);
    QByteArray TakeZephFrame(int timeoutMs = DefaultTimeoutMs);
    // The realm frame has the ZEPH frame's layout.
    QByteArray TakeRealmFrame(int timeoutMs = DefaultTimeoutMs) { return TakeZephFrame(timeoutMs); }

    // Everything the current client sent, taken or not, and what is still untaken.
    QByteArray Received() const;
    QByteArray Pending() const;
    // A bounded wait: true when nothing untaken is there now and nothing arrives within
    // settleMs.
    bool ExpectSilence(int settleMs);

    // Writes to the current client; false when there is none or it is gone.
    bool Send(const QByteArray& bytes);
    // Closes the current client's connection gracefully (what was sent is delivered first).
    void CloseClient();
    // The client closed its end (not counting a CloseClient of ours).
    bool ClientClosed() const;
    bool WaitForClientClosed(int timeoutMs = DefaultTimeoutMs);

signals:
    void Activity();

private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray received;
        qsizetype taken = 0;
        bool closedByPeer = false;
        bool closedByUs = false;
    };

    void OnNewConnection();
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    QByteArray TakeFrame(qsizetype headerSize, qsizetype lengthOffset, int timeoutMs);
    qsizetype Available() const;

    QTcpServer server_;
    std::vector<std::unique_ptr<Connection>> connections_;
    Connection* current_ = nullptr;
    size_t nextIndex_ = 0;
};

} // namespace testserver
