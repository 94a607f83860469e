// Fuzzes the Battle.net and ZEPH message handlers of a real main window with arbitrary whole
// messages: no handler may read past its message or crash, whatever state earlier ones left.
//
// Input: one byte choosing the product, then records of one route byte (even: Battle.net, odd:
// ZEPH) followed by a message as it stands on the wire. The record's own length field says how
// many bytes it takes; the header is then made whole (0xFF, the real length), as the cutter
// would hand it on. A route byte of 0xF0 or more is an operator's action on the profile and
// channel-list dialogs instead (its low four bits choose which), with no message after it.
#include "MainWindowFuzzing.h"
#include "app/frmMain.h"
#include "bnet/Dispatcher.h"
#include "bnet/frmChannels.h"
#include "bnet/frmCreateGame.h"
#include "bnet/frmProfile.h"
#include "bnet/frmW3Invited.h"
#include "bnet/frmWar3.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"
#include "logon_service/wmodZEPH.h"
#include "platform/Dialogs.h"
#include "platform/ProfileStrings.h"
#include "realm/frmCharacters.h"
#include "realm/frmRealm.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Every outgoing connection goes through a proxy on a loopback address where nothing listens,
// so a realm address or server name taken from the input can never reach the network.
const QString NowhereHost = QStringLiteral("127.254.0.1");

// The seven logon products, and one the logon service does not know (it raises a box).
constexpr std::array<const char*, 8> Products = {"RATS", "PXES", "RTSJ", "NB2W",
                                                 "VD2D", "PX2D", "3RAW", "TAHC"};
// Enough inputs to grow the chat log a little, few enough to keep its memory small.
constexpr int InputsPerChatLog = 64;
constexpr quint32 FixedTick = 258;

struct Harness {
    QTemporaryDir config;
    platform::RecordingDialogs dialogs;
    std::unique_ptr<frmMain> main;
    int inputs = 0;

    Harness()
    {
        const QString ini = QDir(config.path()).filePath(QStringLiteral("Config.ini"));
        platform::WriteProfileString(ini, "Main", "Server", NowhereHost.toLatin1());
        platform::WriteProfileString(ini, "Main", "Username", "Fuzz");
        platform::WriteProfileString(ini, "Main", "Password", "secret");
        platform::WriteProfileString(ini, "Main", "Home Channel", "Home");
        platform::WriteProfileString(ini, "CDKeys", "CDKey", "1234567890123");
        platform::WriteProfileString(ini, "ZEPH", "Host", NowhereHost.toLatin1());

        frmMainOptions options;
        options.configDir = config.path();
        options.dialogs = &dialogs;
        options.zephHostOverride = NowhereHost;
        // A fixed tick count: a profile reply in the input can answer the request the input
        // made, and a finding replays the same.
        options.tick = [] { return FixedTick; };
        options.quit = [] {};
        main = std::make_unique<frmMain>(options);
    }
};

Harness& TheHarness()
{
    fuzzing::Application("fuzz_messages");
    // Made on first use and never destroyed, as the application is.
    static auto* harness = [] {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::Socks5Proxy, NowhereHost, 9));
        return new Harness;
    }();
    return *harness;
}

// The part of the input still to be read.
struct Input {
    const uint8_t* data;
    size_t size;

    QByteArray Take(size_t n)
    {
        const QByteArray out(reinterpret_cast<const char*>(data), qsizetype(n));
        data += n;
        size -= n;
        return out;
    }
    quint16 WordAt(size_t at) const { return quint16(data[at] | (data[at + 1] << 8)); }
};

void SetWord(QByteArray& message, qsizetype at, qsizetype value)
{
    message[at] = char(value & 0xFF);
    message[at + 1] = char((value >> 8) & 0xFF);
}

// The next message of a record, or an empty array when the input has no whole header left.
QByteArray NextMessage(Input& in, size_t header, size_t lengthAt)
{
    if (in.size < header)
        return {};
    const size_t length = std::clamp<size_t>(in.WordAt(lengthAt), header, in.size);
    QByteArray message = in.Take(length);
    SetWord(message, qsizetype(lengthAt), message.size());
    return message;
}

void StartInput(Harness& h, const char* product)
{
    frmMain& main = *h.main;
    // Each input starts from a closed, logged-off client, so a finding replays alone.
    main.CloseBnet();
    main.CloseZEPH();
    main.CloseRealm();
    // The realm dialogs go too, so no input sees the chooser or characters of an earlier one.
    main.UnloadRealmChooser();
    if (main.HasCharacters())
        main.Characters().close();
    // And the game dialogs, so invitations and invite lists never pile up across inputs.
    main.DestroyGameDialogs();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The profile and channel-list dialogs go as well, and the name last asked for with them.
    if (frmProfile* profile = main.ProfileDialog())
        profile->CloseAndDestroy();
    if (frmChannels* channels = main.ChannelListDialog())
        channels->CloseAndDestroy();
    main.ProfileUserName.clear();
    main.LogonState = LogonStateData();
    main.ClearUsers();
    main.CurrentChannel.clear();
    main.WorkingSettings.Product = product;
    h.dialogs.boxes.clear();
    if (++h.inputs % InputsPerChatLog == 0)
        main.ClearChat();
}

[[noreturn]] void Broken(const char* invariant)
{
    std::fputs(invariant, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

// What the operator can do with the profile, channel-list and game dialogs.
void DialogAction(frmMain& main, quint8 action)
{
    const auto selectFirst = [](QAbstractItemView* view) {
        if (view->model()->rowCount() > 0)
            view->setCurrentIndex(view->model()->index(0, 0));
    };
    frmProfile* profile = main.ProfileDialog();
    frmChannels* channels = main.ChannelListDialog();
    switch (action & 0x0F) {
    case 0:
        selectFirst(main.Users);
        main.mnuProfile_Click();
        break;
    case 1:
        if (profile) {
            profile->txtDescription->setPlainText(QStringLiteral("typed\nhere"));
            profile->cmdSet_Click();
            // No socket is ever connected here, so the write never goes out: the dialog and
            // the typed text must stay.
            if (main.ProfileDialog() != profile ||
                profile->txtDescription->toPlainText() != QLatin1String("typed\nhere"))
                Broken("a profile write that did not go out closed the dialog or lost its text");
        }
        break;
    case 2:
        if (profile)
            profile->cmdCancel_Click();
        break;
    case 3:
        if (profile)
            profile->cmdAge_Click();
        break;
    case 4:
        main.mnuChannelList_Click();
        break;
    case 5:
        if (channels) {
            selectFirst(channels->Channels);
            channels->Channels_Click();
        }
        break;
    case 6:
        if (channels) {
            selectFirst(channels->Channels);
            channels->Channels_DblClick();
        }
        break;
    case 7:
        if (channels)
            channels->cmdJoin_Click();
        break;
    // The game dialogs: opened, used and closed between replies, in any order.
    case 8:
        main.mnuCreateGame_Click();
        main.CreateGameDialog().cmdWar3Ladder_Click();
        break;
    case 9:
        if (frmWar3* invite = main.War3DialogIfAny()) {
            if (invite->InviteUsers->topLevelItemCount() > 0)
                invite->InviteUsers->topLevelItem(0)->setCheckState(0, Qt::Checked);
            invite->cmdInvite_Click();
        }
        break;
    case 10:
        if (frmWar3* invite = main.War3DialogIfAny())
            invite->cmdCancel_Click();
        break;
    case 11:
        if (frmW3Invited* invited = main.InvitedDialogIfAny()) {
            invited->cmdAccept_Click();
            invited->close();
        }
        break;
    default:
        break;
    }
}

// The channel list keeps every name but the two pieces after the last two zero bytes.
void CheckChannelList(frmMain& main, const QByteArray& message)
{
    if (quint8(message[1]) != 0x0B)
        return;
    const QByteArray body = message.mid(4);
    const qsizetype names = body.isEmpty() ? 0 : qMax<qsizetype>(0, body.count('\0') - 1);
    const frmChannels* channels = main.ChannelListDialog();
    if (!channels || channels->Channels->topLevelItemCount() != names)
        Broken("a channel list did not leave its names in the dialog");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Harness& h = TheHarness();
    Input in{data, size};
    StartInput(h, Products[in.Take(1)[0] % Products.size()]);

    while (in.size > 0) {
        const quint8 route = quint8(in.Take(1)[0]);
        if (route >= 0xF0) {
            DialogAction(*h.main, route);
            continue;
        }
        const bool toZEPH = route & 1;
        if (toZEPH) {
            const QByteArray message = NextMessage(in, 3, 0);
            if (message.isEmpty())
                break;
            wmodZEPH::HandleZEPHMessage(*h.main, message);
        } else {
            QByteArray message = NextMessage(in, 4, 2);
            if (message.isEmpty())
                break;
            message[0] = char(0xFF);
            modBnet::HandleBnetMessage(*h.main, message);
            CheckChannelList(*h.main, message);
            // A realm list under a Diablo II product always leaves a chooser with realms in it.
            const QByteArray& p = h.main->WorkingSettings.Product;
            if (quint8(message[1]) == 0x34 && (p == "VD2D" || p == "PX2D") &&
                (!h.main->RealmChooser() || h.main->RealmChooser()->Items().isEmpty())) {
                std::fputs("a realm list left no realm to choose\n", stderr);
                std::abort();
            }
            // An invite list never holds more names than its count byte announced.
            if (quint8(message[1]) == 0x60 &&
                (!h.main->War3DialogIfAny() ||
                 h.main->War3DialogIfAny()->InviteUsers->topLevelItemCount() >
                     (message.size() > 4 ? quint8(message[4]) : 0))) {
                std::fputs("an invite list holds more names than announced\n", stderr);
                std::abort();
            }
            if (quint8(message[1]) == 0x63 && h.main->InvitedDialogIfAny() &&
                h.main->InvitedDialogIfAny()->List1->count() > frmW3Invited::MaxNames)
                Broken("the invitation list outgrew its bound");
        }
    }
    // What the handlers queued (the chat log's edit block, socket errors, deferred deletes)
    // runs now, as it would when the event loop next turns.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
