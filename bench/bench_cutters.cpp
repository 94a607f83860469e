// Cost per byte of cutting the Battle.net stream: bursts of whole messages per arrival, and
// one large message in small arrivals. Bytes per second should not fall as bursts grow or
// arrivals shrink.
#include "wire/Cutters.h"

#include <QByteArray>
#include <QList>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

// The size of a typical chat event: header, six DWORDs, a name and a line of talk.
constexpr int ChatEventSize = 80;
// The largest length a WORD length field can announce.
constexpr int LargestMessage = 0xFFFF;

QByteArray Message(int size)
{
    QByteArray message(size, 'x');
    message[0] = char(0xFF);
    message[1] = char(0x0F);
    qToLittleEndian<quint16>(quint16(size), message.data() + 2);
    return message;
}

// One arrival carries `range(0)` whole chat events.
void BM_WholeMessagesPerArrival(benchmark::State& state)
{
    const int messages = int(state.range(0));
    const QByteArray arrival = Message(ChatEventSize).repeated(messages);
    wire::BnetStream stream;
    qint64 delivered = 0;
    const wire::Deliver deliver = [&delivered](const QByteArray& m) { delivered += m.size(); };
    for (auto _ : state)
        stream.Feed(arrival, deliver);
    if (delivered != qint64(state.iterations()) * arrival.size() || stream.Pending() != 0)
        state.SkipWithError("the cutter lost or kept bytes");
    state.SetBytesProcessed(delivered);
    state.SetItemsProcessed(qint64(state.iterations()) * messages);
}

// One message of `range(1)` bytes arriving `range(0)` bytes at a time.
void BM_OneMessageInChunks(benchmark::State& state)
{
    const int chunk = int(state.range(0));
    const QByteArray message = Message(int(state.range(1)));
    QList<QByteArray> arrivals;
    for (qsizetype at = 0; at < message.size(); at += chunk)
        arrivals.append(message.mid(at, chunk));

    wire::BnetStream stream;
    qint64 delivered = 0;
    const wire::Deliver deliver = [&delivered](const QByteArray& m) { delivered += m.size(); };
    for (auto _ : state) {
        for (const QByteArray& arrival : arrivals)
            stream.Feed(arrival, deliver);
    }
    if (delivered != qint64(state.iterations()) * message.size())
        state.SkipWithError("the cutter lost or kept bytes");
    state.SetBytesProcessed(qint64(state.iterations()) * message.size());
}

BENCHMARK(BM_WholeMessagesPerArrival)->Arg(1)->Arg(100)->Arg(10000);
// Two message sizes per chunk size: if the cost per byte grew with the message, the larger
// one would show fewer bytes per second.
BENCHMARK(BM_OneMessageInChunks)
    ->ArgNames({"chunk", "message"})
    ->ArgsProduct({{1, 16, 1400}, {4096, LargestMessage}});

} // namespace

BENCHMARK_MAIN();
