// Join, leave and flag change for one name in a user list of 10 to 10000 entries, with the
// Users view attached and shown, as in the main window.
#include "app/frmMain.h"
#include "chat/Parse0F.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct Channel {
    RosterView view;
    QMenu menu;
    std::unique_ptr<Roster> roster;

    explicit Channel(int users)
    {
        roster = std::make_unique<Roster>(&view, &menu);
        for (int i = 0; i < users; ++i)
            roster->Add("user" + QByteArray::number(i), 6);
        view.resize(210, 480);
        view.show();
        // Let the view lay out the full list once, as it would after entering the channel.
        QCoreApplication::processEvents();
    }
    QByteArray Middle() const { return "user" + QByteArray::number(roster->Count() / 2); }
};

// A newcomer joins at the end and leaves again.
void BM_JoinThenLeave(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    for (auto _ : state) {
        channel.roster->Add("newcomer", 6);
        benchmark::DoNotOptimize(channel.roster->RemoveFirst("newcomer"));
    }
    state.SetLabel("one join + one leave");
}

// A user from the middle of the list leaves and joins again (moving to the end): the removal
// a plain list would pay for by shifting every entry after it.
void BM_LeaveFromMiddleThenJoin(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const QByteArray middle = channel.Middle();
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel.roster->RemoveFirst(middle));
        channel.roster->Add(middle, 6);
    }
    state.SetLabel("one leave + one join");
}

// The picture of a user in the middle changes.
void BM_FlagChangeInMiddle(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const QByteArray middle = channel.Middle();
    int icon = 1;
    for (auto _ : state) {
        icon = icon == 1 ? 14 : 1;
        benchmark::DoNotOptimize(channel.roster->SetIcon(middle, icon));
    }
}

// As in the program: each event in its own turn of the event loop, so the view also
// catches up (relayout and repaint) between events.
void BM_LeaveJoinWithEventLoop(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const QByteArray middle = channel.Middle();
    for (auto _ : state) {
        channel.roster->RemoveFirst(middle);
        channel.roster->Add(middle, 6);
        QCoreApplication::processEvents();
    }
}

// The same for the user at the top of the list, on screen in any channel: every row below it
// moves, so the view repaints what it shows.
void BM_LeaveJoinOnScreenWithEventLoop(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    for (auto _ : state) {
        const QByteArray top = channel.roster->NameAt(0);
        channel.roster->RemoveFirst(top);
        channel.roster->Add(top, 6);
        QCoreApplication::processEvents();
    }
}

void BM_FlagChangeWithEventLoop(benchmark::State& state)
{
    Channel channel(int(state.range(0)));
    const QByteArray middle = channel.Middle();
    int icon = 1;
    for (auto _ : state) {
        icon = icon == 1 ? 14 : 1;
        channel.roster->SetIcon(middle, icon);
        QCoreApplication::processEvents();
    }
}

// The same through the chat-event handlers of a shown main window: the roster steps plus the
// telnet mirror, the leave line in the chat log and the channel box. Synchronous cost only
// (no event-loop turn), so the view's own relayout is left out here and measured above.
struct Window {
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    std::unique_ptr<frmMain> main;

    explicit Window(int users)
    {
        frmMainOptions options;
        options.configDir = dir.path();
        options.keyDir = dir.path();
        options.dialogs = &dialogs;
        main = std::make_unique<frmMain>(options);
        main->WorkingSettings.Product = "RATS";
        main->show();
        Parse0F::HandleChannelJoin(*main, "Lobby");
        for (int i = 0; i < users; ++i)
            Parse0F::HandleShowUser(*main, "user" + QByteArray::number(i), 0, "RATS");
        QCoreApplication::processEvents();
    }
};

QByteArray Event(quint32 kind, const QByteArray& name, const QByteArray& text)
{
    QByteArray body(24, '\0');
    qToLittleEndian(kind, body.data());
    body += name + '\0' + text + '\0';
    const quint16 length = quint16(body.size() + 4);
    return QByteArray("\xFF\x0F", 2) + char(length & 0xFF) + char(length >> 8) + body;
}

void BM_ChatEventsLeaveJoinFromMiddle(benchmark::State& state)
{
    Window window(int(state.range(0)));
    const QByteArray middle = "user" + QByteArray::number(state.range(0) / 2);
    const QByteArray leave = Event(0x03, middle, {});
    const QByteArray join = Event(0x02, middle, "RATS");
    for (auto _ : state) {
        Parse0F::ParseChatEvent(*window.main, leave);
        Parse0F::ParseChatEvent(*window.main, join);
    }
}

void BM_ChatEventFlagsUpdateInMiddle(benchmark::State& state)
{
    Window window(int(state.range(0)));
    const QByteArray middle = "user" + QByteArray::number(state.range(0) / 2);
    const QByteArray updates[] = {Event(0x09, middle, "RATS"), Event(0x09, middle, "PXES")};
    int i = 0;
    for (auto _ : state)
        Parse0F::ParseChatEvent(*window.main, updates[i++ & 1]);
}

BENCHMARK(BM_JoinThenLeave)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LeaveFromMiddleThenJoin)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FlagChangeInMiddle)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LeaveJoinWithEventLoop)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LeaveJoinOnScreenWithEventLoop)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FlagChangeWithEventLoop)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ChatEventsLeaveJoinFromMiddle)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ChatEventFlagsUpdateInMiddle)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
