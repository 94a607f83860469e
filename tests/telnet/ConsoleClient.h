// A real TCP client for the telnet console, and the waits that tests drive it with.
#pragma once

#include "app/frmMain.h"
#include "telnet/TelnetConsole.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace telnettest {

constexpr int Wait = 5000;

// A port nothing listens on now, on every interface as the console listens. It is taken below
// the system's range for outgoing connections, from where this process's number puts it, so a
// test program beside this one cannot take it for a connection of its own before the console
// listens on it (as a port the system handed out, then freed, could be).
inline quint16 FreePort()
{
    constexpr int First = 20000, Span = 12000, Stride = 40;
    static int next = int(QCoreApplication::applicationPid() % (Span / Stride)) * Stride;
    for (int tries = 0; tries < Span; ++tries) {
        const auto port = quint16(First + next);
        next = (next + 1) % Span;
        QTcpServer probe;
        if (probe.listen(QHostAddress::Any, port))
            return port;
    }
    return 0;
}

class ConsoleClient {
public:
    explicit ConsoleClient(QString address) : address_(std::move(address)) {}

    bool Connect(quint16 port)
    {
        // From the test's own address, so the console sees which client it is.
        socket.bind(QHostAddress(address_));
        socket.connectToHost(address_, port);
        const bool settled = QTest::qWaitFor(
            [&] {
                return socket.state() != QAbstractSocket::HostLookupState &&
                       socket.state() != QAbstractSocket::ConnectingState;
            },
            Wait);
        return settled && socket.state() == QAbstractSocket::ConnectedState;
    }

    // One write, as a line-mode client sends a whole line.
    void Write(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }

    // One write per key, each taken by the console before the next is written, as a client
    // that sends every key press by itself. The console's line shows that it read the key.
    bool TypeKeys(const QByteArray& keys, const telnet::TelnetConsole& console)
    {
        QByteArray typed = console.Session().Line().Partial();
        for (const char key : keys) {
            Write(QByteArray(1, key));
            if (key == '\b' || key == '\x7f')
                typed.chop(1);
            else if (key == '\r' || key == '\n')
                typed.clear();
            else if (quint8(key) >= 32)
                typed += key;
            const bool taken = QTest::qWaitFor(
                [&] {
                    return socket.bytesToWrite() == 0 &&
                           console.Session().Line().Partial() == typed;
                },
                Wait);
            if (!taken)
                return false;
        }
        return true;
    }

    // Waits until what came so far ends with (or holds) the bytes.
    bool WaitFor(const QByteArray& bytes)
    {
        return QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.contains(bytes);
            },
            Wait);
    }

    bool WaitClosed()
    {
        return QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            Wait);
    }

    // True when nothing arrives within settleMs (a bounded wait for silence).
    bool ExpectSilence(int settleMs)
    {
        const qsizetype before = received.size();
        static_cast<void>(QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                return received.size() != before;
            },
            settleMs));
        return received.size() == before;
    }

    QTcpSocket socket;
    QByteArray received;

private:
    QString address_;
};

} // namespace telnettest
