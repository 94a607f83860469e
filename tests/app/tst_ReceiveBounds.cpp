// What the main window holds of a flood from the Battle.net server: the received bytes stay
// within the socket's bound, also while a modal box runs inside a handler, and every message
// still arrives once and in order.
#include "AppFixture.h"
#include "TestRegistry.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace apptest;

namespace {

QByteArray TalkEvent(int i)
{
    const QByteArray text = "flood line " + QByteArray::number(i);
    QByteArray body(24, '\0');
    qToLittleEndian<quint32>(0x05, body.data());
    body += "user" + QByteArray::number(i % 7) + '\0' + text + '\0';
    QByteArray message("\xFF\x0F\0\0", 4);
    qToLittleEndian<quint16>(quint16(body.size() + 4), message.data() + 2);
    return message + body;
}

} // namespace

class ReceiveBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void floodIsHeldBackByTheConnection_data();
    void floodIsHeldBackByTheConnection();
};

void ReceiveBoundsTest::floodIsHeldBackByTheConnection_data()
{
    QTest::addColumn<bool>("modalBox");
    QTest::newRow("lines shown as they come") << false;
    // The first line's handler runs the event loop for a while, as a modal box would.
    QTest::newRow("modal box in the first line's handler") << true;
}

void ReceiveBoundsTest::floodIsHeldBackByTheConnection()
{
    QFETCH(bool, modalBox);
    AppFixture app("[Main]\r\nChat Log Lines=100\r\n");
    QTcpServer server;
    QVERIFY(ConnectLocally(app.main->sckBnet, server));
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket* peer = server.nextPendingConnection();

    constexpr int Count = 60000; // about 2.6 MB, far more than the socket may hold
    QByteArray flood;
    for (int i = 0; i < Count; ++i)
        flood += TalkEvent(i);
    QVERIFY(flood.size() > 20 * frmMain::ReceiveBufferSize);

    QList<int> seen;
    qint64 mostHeld = 0;
    int fullPolls = 0;
    const auto held = [&] {
        return app.main->sckBnet.BytesAvailable() + app.main->ReceiveBuffer.Pending();
    };
    app.main->OnMirrorChatLine = [&](const QByteArray& line) {
        seen.append(line.mid(line.lastIndexOf(' ') + 1).toInt());
        mostHeld = std::max(mostHeld, held());
        if (!modalBox || seen.size() != 1)
            return;
        // The box stays open until the socket has been full for a while, or ten seconds.
        QEventLoop box;
        QTimer::singleShot(10000, &box, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            mostHeld = std::max(mostHeld, held());
            fullPolls = app.main->sckBnet.BytesAvailable() >= frmMain::ReceiveBufferSize
                            ? fullPolls + 1
                            : 0;
            if (fullPolls == 20)
                box.quit();
        });
        poll.start(10);
        box.exec();
    };
    peer->write(flood);

    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), Count, 60000);
    QList<int> expected;
    for (int i = 0; i < Count; ++i)
        expected.append(i);
    QCOMPARE(seen, expected);
    // One socket buffer, plus what the stream cutter may keep of a message split across it.
    QVERIFY2(mostHeld <= 2 * frmMain::ReceiveBufferSize, qPrintable(QString::number(mostHeld)));
    // While the box was open the bytes waited in the full socket, not in the cutter.
    QCOMPARE(fullPolls == 20, modalBox);
}

ZARVO_TEST(ReceiveBoundsTest)
#include "tst_ReceiveBounds.moc"
