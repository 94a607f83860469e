// Join, leave and flag change for one name in a user list of 10 to 10000 entries, with the
// Users view attached and shown, as in the main window.
#include "chat/Roster.h"

#include <QApplication>
#include <QMenu>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

struct Channel {
    QTreeView view;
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

BENCHMARK(BM_JoinThenLeave)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LeaveFromMiddleThenJoin)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FlagChangeInMiddle)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LeaveJoinWithEventLoop)->Arg(10)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FlagChangeWithEventLoop)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
