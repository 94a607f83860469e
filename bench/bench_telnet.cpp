// Cost and memory of the telnet console's input: line-mode lines, one key per read, and a
// client that never ends its line. Bytes per second should not fall as the stream grows, and
// the bytes held (the "held" counter) stay the same whatever the stream's size.
#include "telnet/TelnetSession.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using telnet::TelnetSession;

// Feeds the reads to a logged-on session, taking lines out as TmrDelay would whenever the
// queue is full; returns the most bytes the session held at any point.
qsizetype Run(TelnetSession& session, const QList<QByteArray>& reads, qint64& lines)
{
    qsizetype held = 0;
    for (const QByteArray& read : reads) {
        session.Receive(read);
        while (session.Process("pw") == TelnetSession::Outcome::Full) {
            held = std::max(held, session.HeldBytes());
            while (session.HasQueued()) {
                session.TakeQueued();
                ++lines;
            }
        }
        held = std::max(held, session.HeldBytes());
    }
    while (session.HasQueued()) {
        session.TakeQueued();
        ++lines;
    }
    return held;
}

void LogOn(TelnetSession& session)
{
    session.Begin();
    session.Receive("pw\r\n");
    session.Process("pw");
}

// `range(0)` bytes of 60-character lines, in reads of up to 16 KB as the socket hands them.
void BM_LineModeStream(benchmark::State& state)
{
    const QByteArray line = QByteArray(58, 'x') + "\r\n";
    const QByteArray stream = line.repeated(int(state.range(0) / line.size()));
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < stream.size(); at += 16 * 1024)
        reads.append(stream.mid(at, 16 * 1024));
    qint64 lines = 0;
    qsizetype held = 0;
    for (auto _ : state) {
        TelnetSession session;
        LogOn(session);
        held = std::max(held, Run(session, reads, lines));
    }
    if (lines != qint64(state.iterations()) * (stream.size() / line.size()))
        state.SkipWithError("lines lost or doubled");
    state.SetBytesProcessed(qint64(state.iterations()) * stream.size());
    state.counters["held"] = double(held);
}

// `range(0)` keys, each in a read of its own, Enter every 20 keys.
void BM_OneKeyPerRead(benchmark::State& state)
{
    QList<QByteArray> reads;
    for (int i = 0; i < state.range(0); ++i)
        reads.append(QByteArray(1, i % 20 == 19 ? '\r' : 'k'));
    qint64 lines = 0;
    for (auto _ : state) {
        TelnetSession session;
        LogOn(session);
        Run(session, reads, lines);
    }
    state.SetItemsProcessed(qint64(state.iterations()) * state.range(0));
}

// `range(0)` bytes without a line end: the line stops growing at its bound.
void BM_NoLineEnd(benchmark::State& state)
{
    QList<QByteArray> reads(int(state.range(0) / (16 * 1024)), QByteArray(16 * 1024, 'x'));
    qint64 lines = 0;
    qsizetype held = 0;
    for (auto _ : state) {
        TelnetSession session;
        LogOn(session);
        held = std::max(held, Run(session, reads, lines));
    }
    if (lines != 0)
        state.SkipWithError("a line without an end was said");
    state.SetBytesProcessed(qint64(state.iterations()) * reads.size() * 16 * 1024);
    state.counters["held"] = double(held);
}

BENCHMARK(BM_LineModeStream)->Arg(64 << 10)->Arg(8 << 20);
BENCHMARK(BM_OneKeyPerRead)->Arg(1000)->Arg(100000);
BENCHMARK(BM_NoLineEnd)->Arg(64 << 10)->Arg(8 << 20);

} // namespace

BENCHMARK_MAIN();
