// Tests the socket's states and events against plain Qt peers on loopback addresses.
#include "TestRegistry.h"
#include "platform/Socket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using platform::Socket;

namespace {

// In milliseconds. This is an upper limit for each wait and not a pause: the waits end as soon as
// the awaited event comes.
constexpr int Wait = 5000;

// Spies on every event of a socket, so a test can say that none but the expected ones came.
struct Events {
    // The spies record from here on, so this must be constructed before the call whose events are
    // to be counted.
    explicit Events(Socket& socket)
        : connect(&socket, &Socket::OnConnect), arrival(&socket, &Socket::OnDataArrival),
          close(&socket, &Socket::OnClose), error(&socket, &Socket::OnError),
          request(&socket, &Socket::OnConnectionRequest)
    {
    }
    // Comparing this total with 1 shows at once that the expected event came and that no other
    // did.
    int Count() const
    {
        return connect.count() + arrival.count() + close.count() + error.count() + request.count();
    }
    QSignalSpy connect, arrival, close, error, request;
};

// The far end of a connection: a plain Qt listener and the one connection it took.
class Peer {
public:
    // No port is given, so the system picks a free one, which Port then reports. Parallel runs
    // thus do not compete for a fixed number.
    explicit Peer(const QHostAddress& address = QHostAddress(QStringLiteral("127.0.0.1")))
    {
        QVERIFY(server_.listen(address));
    }
    quint16 Port() const { return server_.serverPort(); }
    // Gives null if nobody connects in time. The peer keeps ownership of the result, and a further
    // call destroys the connection returned before.
    QTcpSocket* WaitForConnection()
    {
        // The connection may already have been taken in while a test waited for OnConnect; waiting
        // for a new one would then time out, so the pending ones are checked first.
        if (!server_.hasPendingConnections() && !server_.waitForNewConnection(Wait))
            return nullptr;
        connection_.reset(server_.nextPendingConnection());
        return connection_.get();
    }
    // Runs the event loop while it waits, so the socket under test can go on writing.
    QByteArray ReadExactly(qsizetype size)
    {
        // On a timeout the bytes so far are returned and the caller's comparison fails. The result
        // can also be longer than asked, since readAll takes whatever is there; surplus bytes
        // therefore show up as well.
        QByteArray data;
        if (!connection_)
            return data;
        QSignalSpy ready(connection_.get(), &QIODevice::readyRead);
        while (data.size() < size) {
            // Bytes that are already buffered raise no new signal, so the buffer is looked at
            // before waiting.
            if (connection_->bytesAvailable() == 0 && !ready.wait(Wait))
                break;
            data += connection_->readAll();
        }
        return data;
    }
    void Close() { server_.close(); }

private:
    QTcpServer server_;
    // Declared after the server and so destroyed before it. The server is the Qt parent of this
    // socket and would otherwise delete it first.
    std::unique_ptr<QTcpSocket> connection_;
};

// Reads from the socket until size bytes have come or nothing more arrives.
QByteArray Collect(Socket& socket, QSignalSpy& arrival, qsizetype size)
{
    // Takes what is buffered already, because its arrival may have been raised before this call
    // and would not be raised again. As the reads are not cut to size, the result can be longer
    // than asked.
    QByteArray data = socket.GetData();
    while (data.size() < size && arrival.wait(Wait))
        data += socket.GetData();
    return data;
}

// The probe stops listening when the function returns, which frees the port. Nothing reserves it
// after that, so callers should use it at once.
quint16 FreePort(const QHostAddress& address)
{
    QTcpServer probe;
    probe.listen(address);
    return probe.serverPort();
}

} // namespace

// The tests follow one pattern: set up a Peer or a plain QTcpSocket as the far end, attach the
// spies, act on the socket, then wait for an event with the event loop running. The state is
// checked next to the events, because a Socket changes state on some calls directly and on others
// only when the network answers.
class SocketTest : public QObject {
    Q_OBJECT

private slots:
    void connectAndCloseLocally_data();
    void connectAndCloseLocally();
    void sendsOnlyWhenConnected();
    void dataBothWays();
    void arrivalDuringAHandlerIsRaised();
    void peerCloseRaisesOnClose();
    void bytesSentBeforeCloseArrive();
    void failedConnectRaisesOnError_data();
    void failedConnectRaisesOnError();
    void reconnectLeaksNothingOfTheOldConnection();
    void listenAndAccept();
    void closeThenAcceptInsideTheRequest();
    void requestNotAcceptedIsDropped();
    void listenOnTheConfiguredPort();
    void readBufferLimitsEachRead();
    void waitingBytesAreAnnouncedAgain();
    void bytesToSendFollowThePeer();
};

void SocketTest::connectAndCloseLocally_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<QString>("host");
    QTest::newRow("dotted address") << "127.0.0.1"
                                    << "127.0.0.1";
    // The name must be reported back as the remote host, while the remote IP is the address it
    // resolved to.
    QTest::newRow("host name") << "127.0.0.1"
                               << "localhost";
    QTest::newRow("other loopback address") << "127.0.0.2"
                                            << "127.0.0.2";
}

void SocketTest::connectAndCloseLocally()
{
    QFETCH(QString, bind);
    QFETCH(QString, host);

    // Braces, because with parentheses this line would declare a function taking a parameter
    // called bind.
    Peer peer{QHostAddress(bind)};
    Socket socket;
    Events events(socket);
    QCOMPARE(socket.State(), int(Socket::sckClosed));

    socket.Connect(host, peer.Port());
    // Connect does not wait for the outcome. The connected state comes with OnConnect, once the
    // event loop has run.
    QCOMPARE(socket.State(), int(Socket::sckConnecting));
    QVERIFY(events.connect.wait(Wait));
    QCOMPARE(socket.State(), int(Socket::sckConnected));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);

    QCOMPARE(socket.RemoteHost(), host);
    QCOMPARE(socket.RemoteHostIP(), bind);
    QCOMPARE(socket.RemotePort(), peer.Port());
    // The peer's view of its remote end has to agree with the socket's view of its local end.
    QCOMPARE(socket.LocalPort(), far->peerPort());
    QCOMPARE(socket.LocalIP(), far->peerAddress().toString());
    QVERIFY(!socket.LocalHostName().isEmpty());

    socket.Close();
    QCOMPARE(socket.State(), int(Socket::sckClosed));
    // Keeps the event loop running until the far side has noticed the close.
    QTRY_COMPARE_WITH_TIMEOUT(far->state(), QAbstractSocket::UnconnectedState, Wait);
    QCOMPARE(events.Count(), 1); // the OnConnect only: a local close raises nothing
}

// Data sent while closed or connecting is dropped, not saved up for later. If it were queued, the
// peer would receive "closed" or "connecting" ahead of the last text.
void SocketTest::sendsOnlyWhenConnected()
{
    Peer peer;
    Socket socket;
    Events events(socket);
    socket.SendData("closed");
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    socket.SendData("connecting");
    QVERIFY(events.connect.wait(Wait));
    socket.SendData("connected");
    QVERIFY(peer.WaitForConnection());
    // Nine is the length of "connected"; surplus bytes would make the comparison fail too.
    QCOMPARE(peer.ReadExactly(9), QByteArray("connected"));
}

void SocketTest::dataBothWays()
{
    Peer peer;
    Socket socket;
    Events events(socket);
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    QVERIFY(events.connect.wait(Wait));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);

    // The length is given because the data contains zero bytes, at which a C string would end.
    const QByteArray binary("\xff\x50\x00\x00\x01\x00\r\n", 8);
    socket.SendData(binary);
    QCOMPARE(peer.ReadExactly(binary.size()), binary);

    far->write(binary);
    QVERIFY(events.arrival.wait(Wait));
    // The event carries the number of bytes that can be read, here all eight.
    QCOMPARE(events.arrival.first().first().toLongLong(), qint64(binary.size()));
    QCOMPARE(socket.GetData(), binary);
    // GetData takes the bytes out of the buffer, so a second call finds nothing.
    QCOMPARE(socket.GetData(), QByteArray());

    // A burst larger than any one read comes through whole and in order.
    QByteArray burst(3 << 20, Qt::Uninitialized);
    // The term i * 7 alone repeats after 256 bytes; i / 251 shifts it. Byte 0 is 0 but byte 256 is
    // 1792 + 1, which as a char is 1, so blocks that were swapped or lost are noticed.
    for (qsizetype i = 0; i < burst.size(); ++i)
        burst[i] = char(i * 7 + i / 251);
    far->write(burst);
    QCOMPARE(Collect(socket, events.arrival, burst.size()), burst);
    QCOMPARE(events.close.count() + events.error.count(), 0);
}

void SocketTest::arrivalDuringAHandlerIsRaised()
{
    Peer peer;
    Socket socket;
    Events events(socket);
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    QVERIFY(events.connect.wait(Wait));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);

    // The first handler runs the event loop, as a modal box does; the second arrival must be
    // raised inside it rather than wait unannounced in the buffer.
    QByteArray seen;
    int depth = 0;
    bool nestedArrival = false;
    // On the first arrival depth is 1: the handler takes "first", has the peer write "second" and
    // enters a loop. The arrival raised in that loop runs this same handler at depth 2, which
    // takes "second".
    connect(&socket, &Socket::OnDataArrival, this, [&] {
        ++depth;
        seen += socket.GetData();
        if (depth > 1) {
            nestedArrival = true;
        } else {
            far->write("second");
            QEventLoop loop;
            // Ends the loop even if the nested arrival never comes, so that the test fails instead
            // of hanging.
            QTimer::singleShot(Wait, &loop, &QEventLoop::quit);
            // Connected later than the handler, so in the nested arrival the handler reads first
            // and the loop quits afterwards. With the loop as receiver, the connection ends when
            // the loop is destroyed.
            connect(&socket, &Socket::OnDataArrival, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    far->write("first");
    // Twice the usual limit, since the inner loop alone may use up one.
    QTRY_COMPARE_WITH_TIMEOUT(seen, QByteArray("firstsecond"), 2 * Wait);
    // The text would be the same if "second" were read after the first handler had returned; this
    // flag tells the two cases apart.
    QVERIFY(nestedArrival);
    QCOMPARE(seen, QByteArray("firstsecond"));
}

void SocketTest::peerCloseRaisesOnClose()
{
    Peer peer;
    Socket socket;
    Events events(socket);
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    QVERIFY(events.connect.wait(Wait));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);

    far->write("bye");
    // Qt still sends what was written before it closes the connection.
    far->disconnectFromHost();
    QVERIFY(events.close.wait(Wait));
    QCOMPARE(events.close.count(), 1);
    QCOMPARE(events.error.count(), 0);
    QVERIFY(events.arrival.count() >= 1);
    // A close by the peer leads to the closing state, not the closed one. The socket stays there,
    // its data and remote address still readable, until its owner calls Close.
    QCOMPARE(socket.State(), int(Socket::sckClosing));
    QCOMPARE(socket.GetData(), QByteArray("bye")); // still readable after the close
    QCOMPARE(socket.RemoteHostIP(), QStringLiteral("127.0.0.1"));

    // Sending in this state is ignored and raises no error, as the counts below confirm.
    socket.SendData("ignored");
    socket.Close();
    QCOMPARE(socket.State(), int(Socket::sckClosed));
    QCoreApplication::processEvents(); // lets a stray event of the old connection show itself
    QCOMPARE(events.close.count(), 1);
    QCOMPARE(events.error.count(), 0);
}

void SocketTest::bytesSentBeforeCloseArrive()
{
    Peer peer;
    Socket socket;
    Events events(socket);
    socket.Connect(QStringLiteral("127.0.0.1"), peer.Port());
    QVERIFY(events.connect.wait(Wait));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);

    // More than the kernel takes at once, so part of it is still queued at Close.
    const QByteArray reply(16 << 20, 'r');
    socket.SendData(reply);
    socket.Close();
    // The socket counts as closed at once, although queued bytes have still to go out. They leave
    // while ReadExactly runs the event loop.
    QCOMPARE(socket.State(), int(Socket::sckClosed));
    QCOMPARE(peer.ReadExactly(reply.size()).size(), reply.size());
    QTRY_COMPARE_WITH_TIMEOUT(far->state(), QAbstractSocket::UnconnectedState, Wait);
    // The one event is OnConnect; finishing the old connection in the background raises nothing.
    QCOMPARE(events.Count(), 1);
}

void SocketTest::failedConnectRaisesOnError_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("number");
    QTest::newRow("refused") << "127.0.0.1" << false
                             << int(QAbstractSocket::ConnectionRefusedError);
    // Names under .invalid are reserved and do not resolve, so the port plays no part in this row.
    QTest::newRow("host not found")
        << "no-such-host.invalid" << true << int(QAbstractSocket::HostNotFoundError);
    // Qt fails this one inside connectToHost already.
    QTest::newRow("unreachable") << "224.0.0.1" << true << int(QAbstractSocket::NetworkError);
}

void SocketTest::failedConnectRaisesOnError()
{
    QFETCH(QString, host);
    QFETCH(bool, listening);
    QFETCH(int, number);

    // The listening column starts no listener. It only chooses between a fixed port, for rows that
    // fail before a port matters, and one just released, where the connection is refused. FreePort
    // needs a numeric address, which a host name is not.
    const quint16 port = listening ? 6112 : FreePort(QHostAddress(host));
    Socket socket;
    Events events(socket);
    socket.Connect(host, port);
    QCOMPARE(events.error.count(), 0); // never from inside Connect
    QVERIFY(events.error.wait(Wait));
    // The event carries the error number first and a readable text second.
    QCOMPARE(events.error.first().at(0).toInt(), number);
    QVERIFY(!events.error.first().at(1).toString().isEmpty());
    // The error state lasts until Close is called.
    QCOMPARE(socket.State(), int(Socket::sckError));
    QCoreApplication::processEvents();
    // A failed connection gives one OnError and no OnClose after it.
    QCOMPARE(events.Count(), 1);

    socket.Close();
    QCOMPARE(socket.State(), int(Socket::sckClosed));
}

void SocketTest::reconnectLeaksNothingOfTheOldConnection()
{
    Peer first;
    Peer second{QHostAddress(QStringLiteral("127.0.0.2"))};
    Socket socket;
    Events events(socket);

    // A connection that is failing when it is replaced raises nothing.
    socket.Connect(QStringLiteral("127.0.0.1"), FreePort(QHostAddress::LocalHost));
    // Replaces the pending attempt without a Close in between.
    socket.Connect(QStringLiteral("127.0.0.1"), first.Port());
    QVERIFY(events.connect.wait(Wait));
    QCOMPARE(events.error.count(), 0);
    QTcpSocket* old = first.WaitForConnection();
    QVERIFY(old);

    // Data and a close from the old peer, already on their way, never reach the new connection.
    old->write("old data");
    old->disconnectFromHost();
    // The state is checked first because waitForDisconnected does not succeed on a socket that is
    // already unconnected.
    QVERIFY(old->state() == QAbstractSocket::UnconnectedState || old->waitForDisconnected(Wait));
    // The event loop has not run since the old peer wrote and closed, so the socket still has both
    // ahead of it when it is given a new connection.
    socket.Connect(QStringLiteral("127.0.0.2"), second.Port());
    QVERIFY(events.connect.wait(Wait));
    QCOMPARE(socket.RemoteHostIP(), QStringLiteral("127.0.0.2"));
    QTcpSocket* now = second.WaitForConnection();
    QVERIFY(now);
    now->write("new");
    // Leaked bytes would come first, so the result would begin with "old data" and not equal
    // "new".
    QCOMPARE(Collect(socket, events.arrival, 3), QByteArray("new"));
    QCOMPARE(events.close.count() + events.error.count(), 0);
    // One for each connection that was established, none for the attempt that was replaced.
    QCOMPARE(events.connect.count(), 2);
}

void SocketTest::listenAndAccept()
{
    const QHostAddress address(QStringLiteral("127.0.0.3"));
    Socket socket;
    Events events(socket);
    // With port 0 and no port configured the system picks one, which LocalPort reports afterwards.
    QVERIFY(socket.Listen(0, address));
    QCOMPARE(socket.State(), int(Socket::sckListening));
    const quint16 port = socket.LocalPort();
    QVERIFY(port != 0);

    bool accepted = false;
    // The request is accepted from inside its own event, on the socket that was listening.
    connect(&socket, &Socket::OnConnectionRequest, this, [&] { accepted = socket.Accept(); });
    // Both clients are through the handshake before the listener hears of the first one.
    QTcpSocket client;
    client.connectToHost(address, port);
    // The kernel completes the handshake for a listening port by itself, and waitForConnected does
    // not run the event loop, so the listener's handler has not been called yet.
    QVERIFY(client.waitForConnected(Wait));
    QTcpSocket early;
    early.connectToHost(address, port);
    QVERIFY(early.waitForConnected(Wait));
    QVERIFY(events.request.wait(Wait));
    QVERIFY(accepted);
    QCOMPARE(socket.State(), int(Socket::sckConnected));
    // The accepted connection keeps the port that was listened on.
    QCOMPARE(socket.LocalPort(), port);
    QCOMPARE(socket.RemoteHostIP(), client.localAddress().toString());
    QCOMPARE(socket.RemotePort(), client.localPort());

    // One socket carries one peer: nothing listens any more.
    QTcpSocket late;
    late.connectToHost(address, port);
    QVERIFY(!late.waitForConnected(Wait));
    QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
    // This client had connected before the listener stopped, so it is not refused but cut off.
    QTRY_COMPARE_WITH_TIMEOUT(early.state(), QAbstractSocket::UnconnectedState, Wait);

    client.write("password\r\n");
    QCOMPARE(Collect(socket, events.arrival, 10), QByteArray("password\r\n"));
    QSignalSpy clientReady(&client, &QIODevice::readyRead);
    socket.SendData("hello\r\n");
    QVERIFY(clientReady.wait(Wait));
    QCOMPARE(client.readAll(), QByteArray("hello\r\n"));
    // The second client, though already connected, raised no request of its own.
    QCOMPARE(events.request.count(), 1);

    // The console listens again on the same port right after dropping its client.
    socket.Close();
    // Must succeed even though a connection on this very port was closed a moment ago.
    QVERIFY(socket.Listen(port, address));
    QCOMPARE(socket.State(), int(Socket::sckListening));
    // Accepting raises no OnConnect; that event belongs to connections the socket opens itself.
    QCOMPARE(events.close.count() + events.error.count() + events.connect.count(), 0);
}

void SocketTest::closeThenAcceptInsideTheRequest()
{
    const QHostAddress address(QStringLiteral("127.0.0.3"));
    Socket socket;
    Events events(socket);
    QVERIFY(socket.Listen(0, address));
    bool accepted = false;
    connect(&socket, &Socket::OnConnectionRequest, this, [&] {
        // Close ends the listening, but the request being announced must survive it so that Accept
        // can still take it.
        socket.Close();
        accepted = socket.Accept();
    });
    QTcpSocket client;
    client.connectToHost(address, socket.LocalPort());
    QVERIFY(events.request.wait(Wait));
    QVERIFY(accepted);
    QCOMPARE(socket.State(), int(Socket::sckConnected));
    client.write("x");
    QCOMPARE(Collect(socket, events.arrival, 1), QByteArray("x"));
}

void SocketTest::requestNotAcceptedIsDropped()
{
    const QHostAddress address(QStringLiteral("127.0.0.3"));
    Socket socket;
    Events events(socket);
    QVERIFY(socket.Listen(0, address));
    // The same Close as in the test before, but without an Accept: when the handler returns, the
    // waiting client is let go.
    connect(&socket, &Socket::OnConnectionRequest, this, [&] { socket.Close(); });
    QTcpSocket client;
    client.connectToHost(address, socket.LocalPort());
    QVERIFY(events.request.wait(Wait));
    QCOMPARE(socket.State(), int(Socket::sckClosed));
    // Once the event is over, there is no request left to accept.
    QVERIFY(!socket.Accept());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, Wait);
}

void SocketTest::listenOnTheConfiguredPort()
{
    const QHostAddress address(QStringLiteral("127.0.0.4"));
    const quint16 port = FreePort(address);
    Socket socket;
    socket.SetLocalPort(port);
    // Port 0 falls back to the port set with SetLocalPort.
    QVERIFY(socket.Listen(0, address));
    QCOMPARE(socket.LocalPort(), port);

    // A port in use cannot be listened on.
    Socket other;
    // A failed Listen returns false and leaves the socket closed, with the reason kept in
    // ListenError and ListenErrorNumber.
    QVERIFY(!other.Listen(port, address));
    QCOMPARE(other.State(), int(Socket::sckClosed));
    QVERIFY(!other.ListenError().isEmpty());
    QCOMPARE(other.ListenErrorNumber(), int(QAbstractSocket::AddressInUseError));
    QVERIFY(socket.ListenError().isEmpty());
    // The number is -1 when listening has not failed; the failure of the other socket does not
    // show here.
    QCOMPARE(socket.ListenErrorNumber(), -1);

    // Nor an address that is not this machine's (a documentation address, never assigned).
    QVERIFY(!other.Listen(port, QHostAddress(QStringLiteral("203.0.113.1"))));
    // The second failure replaces the number stored by the first.
    QCOMPARE(other.ListenErrorNumber(), int(QAbstractSocket::SocketAddressNotAvailableError));
}

void SocketTest::readBufferLimitsEachRead()
{
    Peer peer{QHostAddress(QStringLiteral("127.0.0.41"))};
    Socket socket;
    socket.SetReadBufferSize(1024);
    QSignalSpy arrival(&socket, &Socket::OnDataArrival);
    socket.Connect(QStringLiteral("127.0.0.41"), peer.Port());
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);
    QByteArray sent;
    // At most 1024 bytes a read, 300000 bytes need at least 293 reads, so the buffer has to fill
    // and empty many times.
    for (int i = 0; i < 300000; ++i)
        sent += char('a' + i % 26);
    far->write(sent);

    // Every byte comes, in order, and no read holds more than the limit.
    QByteArray got;
    qsizetype largest = 0;
    while (got.size() < sent.size()) {
        // An arrival that has been recorded already is used before waiting for another.
        if (arrival.isEmpty() && !arrival.wait(Wait))
            break;
        // Cleared before the read, so that an arrival raised by the read itself counts for the
        // next round.
        arrival.clear();
        const QByteArray chunk = socket.GetData();
        largest = qMax(largest, chunk.size());
        got += chunk;
    }
    QCOMPARE(got.size(), sent.size());
    QVERIFY(got == sent);
    QVERIFY(largest <= 1024);
    // Shows that the limit check above did not pass merely because nothing was read.
    QVERIFY(largest > 0);
}

void SocketTest::waitingBytesAreAnnouncedAgain()
{
    Peer peer{QHostAddress(QStringLiteral("127.0.0.42"))};
    Socket socket;
    socket.SetReadBufferSize(1024);
    QSignalSpy arrival(&socket, &Socket::OnDataArrival);
    socket.Connect(QStringLiteral("127.0.0.42"), peer.Port());
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);
    // Exactly two buffers full.
    far->write(QByteArray(2048, 'z'));

    // The owner leaves the bytes of the first arrival where they are: the buffer fills, and
    // only AnnounceWaiting brings the owner back for them.
    QVERIFY(arrival.wait(Wait));
    // The buffer stops at its limit while the other 1024 bytes wait outside it.
    QTRY_COMPARE(socket.BytesAvailable(), qint64(1024));
    arrival.clear();
    socket.AnnounceWaiting();
    // A spy's wait counts only signals that come after it starts, so the announcement has to come
    // from the event loop and not from inside AnnounceWaiting.
    QVERIFY(arrival.wait(Wait));
    QCOMPARE(arrival.count(), 1);
    // Emptying the buffer makes room for the second half, which the check below waits for.
    QCOMPARE(socket.GetData().size(), 1024);
    // Nothing is announced for an empty buffer.
    QTRY_COMPARE(socket.BytesAvailable(), qint64(1024));
    QCOMPARE(socket.GetData().size(), 1024);
    arrival.clear();
    socket.AnnounceWaiting();
    // Gives an announcement that was wrongly queued the chance to appear before the count is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(arrival.count(), 0);
}

void SocketTest::bytesToSendFollowThePeer()
{
    Peer peer{QHostAddress(QStringLiteral("127.0.0.41"))};
    Socket socket;
    QSignalSpy connected(&socket, &Socket::OnConnect);
    socket.Connect(QStringLiteral("127.0.0.41"), peer.Port());
    QVERIFY(connected.wait(Wait));
    QTcpSocket* far = peer.WaitForConnection();
    QVERIFY(far);
    QCOMPARE(socket.BytesToSend(), qint64(0));

    // More than the system buffers hold: while the peer reads nothing, some of it stays here.
    const QByteArray block(1 << 20, 'x');
    for (int i = 0; i < 64; ++i)
        socket.SendData(block);
    // The event loop has not run between the sends, so the full 64 MiB, 67108864 bytes, are still
    // counted.
    QCOMPARE(socket.BytesToSend(), qint64(64) << 20);
    // This wait is meant to run out: 300 ms of event processing must not empty the queue while the
    // peer reads nothing.
    QVERIFY(!QTest::qWaitFor([&] { return socket.BytesToSend() == 0; }, 300));

    qint64 read = 0;
    // The condition does the reading itself. qWaitFor evaluates it again and again with the event
    // loop running in between, so each read makes room for the socket to send more.
    QVERIFY(QTest::qWaitFor(
        [&] {
            read += far->readAll().size();
            // Both are needed: an empty queue shows that the socket has handed everything over,
            // the total that the peer has received it all.
            return socket.BytesToSend() == 0 && read == (qint64(64) << 20);
        },
        20000));
}

ZARVO_TEST(SocketTest)
#include "tst_Socket.moc"
