// Fuzzes the realm connection of a real main window: arbitrary bytes in arbitrary arrivals go
// through the realm cutter into HandleRealmMessage, with the character dialog's Logon pressed
// in between; nothing may read past a message, crash, or leave a half-built message behind.
//
// Input: records of one length byte L, one action byte A and L bytes that arrive in one read.
// When A is odd and the character dialog is there, entry A / 2 (if any) is selected and Logon
// is pressed.
#include "MainWindowFuzzing.h"
#include "app/frmMain.h"
#include "platform/Dialogs.h"
#include "realm/Realm.h"
#include "realm/frmCharacters.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "realm invariant broken: %s\n", what);
    std::abort();
}

// Enough inputs to grow the chat log a little, few enough to keep its memory small.
constexpr int InputsPerChatLog = 64;

struct Harness {
    QTemporaryDir config;
    platform::RecordingDialogs dialogs;
    // The realm server stand-in: it takes the connection and throws away what it gets.
    QTcpServer realmServer;
    std::unique_ptr<frmMain> main;
    int inputs = 0;

    Harness()
    {
        frmMainOptions options;
        options.configDir = config.path();
        options.dialogs = &dialogs;
        options.quit = [] {};
        main = std::make_unique<frmMain>(options);
        realmServer.listen(QHostAddress::LocalHost);
        QObject::connect(&realmServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* peer = realmServer.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
                QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }

    // A connected realm socket, so a stream that cannot be cut really closes one.
    void Connect()
    {
        if (main->sckRealm.State() == platform::Socket::sckConnected)
            return;
        main->CloseRealm();
        main->sckRealm.Connect(QStringLiteral("127.0.0.1"), realmServer.serverPort());
        QDeadlineTimer deadline(5000);
        while (main->sckRealm.State() != platform::Socket::sckConnected && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        Require(main->sckRealm.State() == platform::Socket::sckConnected,
                "the realm socket connects to the local stand-in");
    }
};

Harness& TheHarness()
{
    fuzzing::Application("fuzz_realm");
    // Made on first use and never destroyed, as the fuzzer ends without tearing down.
    static auto* harness = new Harness;
    return *harness;
}

void StartInput(Harness& h)
{
    frmMain& main = *h.main;
    // Each input starts with no character dialog and an empty stream, so a finding replays alone.
    if (main.HasCharacters())
        main.Characters().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.RealmRecvBuffer.Clear();
    main.LogonState = LogonStateData();
    h.dialogs.boxes.clear();
    if (++h.inputs % InputsPerChatLog == 0)
        main.ClearChat();
    h.Connect();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = TheHarness();
    StartInput(h);
    frmMain& main = *h.main;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(data[at], size - at - 2);
        const uint8_t action = data[at + 1];
        const QByteArray arrival(reinterpret_cast<const char*>(data + at + 2), qsizetype(length));
        at += 2 + length;
        modRealm::OnRealmDataArrival(main, arrival);
        Require(main.Udp.Buffer.isEmpty(), "the realm builder holds part of a message");
        Require(main.Packet.Buffer.isEmpty(), "the Battle.net builder holds part of a message");

        if ((action & 1) && main.HasCharacters()) {
            frmCharacters& characters = main.Characters();
            Require(characters.Items().size() <= 255, "more characters than a count byte holds");
            if (QTreeWidgetItem* item = characters.lstChars->topLevelItem(action / 2))
                item->setSelected(true);
            characters.findChild<QPushButton*>(QStringLiteral("cmdLogon"))->click();
            Require(main.Udp.Buffer.isEmpty(), "Logon left part of a message in the builder");
        }
    }
    QCoreApplication::processEvents();
    return 0;
}
