// Fuzzes both stream cutters with arbitrary bytes in arbitrary arrivals, re-entering Feed and
// calling Clear from inside delivery, against a plain model of the bytes still owed.
#include "wire/Cutters.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "cutter invariant broken: %s\n", what);
    std::abort();
}

quint16 WordAt(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

// What a Battle.net stream owes: 0xFF, id, WORD total length of at least 4; a cut waits for
// more than four bytes.
struct BnetFrame {
    using Stream = wire::BnetStream;
    static constexpr qsizetype CutNeeds = 5;
    // Total length of the frame at the front of bytes (which holds CutNeeds), or -1.
    static qsizetype Length(const QByteArray& bytes)
    {
        if (quint8(bytes[0]) != 0xFF)
            return -1;
        const quint16 length = WordAt(bytes, 2);
        return length < 4 ? -1 : length;
    }
    static bool IsWhole(const QByteArray& m)
    {
        return m.size() >= 4 && quint8(m[0]) == 0xFF && WordAt(m, 2) == m.size();
    }
};

// ZEPH and realm: WORD total length of at least 3, then the id.
struct LengthFirstFrame {
    using Stream = wire::LengthFirstStream;
    static constexpr qsizetype CutNeeds = 3;
    static qsizetype Length(const QByteArray& bytes)
    {
        const quint16 length = WordAt(bytes, 0);
        return length < 3 ? -1 : length;
    }
    static bool IsWhole(const QByteArray& m) { return m.size() >= 3 && WordAt(m, 0) == m.size(); }
};

QByteArray NextArrival(FuzzedDataProvider& in)
{
    // Up to a few frames' worth, so one arrival can hold several messages or a sliver of one.
    const size_t size = in.ConsumeIntegralInRange<size_t>(0, 4096);
    const std::string bytes = in.ConsumeBytesAsString(size);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

template <typename Frame> void Run(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    typename Frame::Stream stream;
    // Every byte fed and not yet delivered or dropped, in stream order.
    QByteArray owed;
    bool delivering = false;

    wire::Deliver deliver;
    deliver = [&](const QByteArray& message) {
        Require(!delivering, "a message was delivered while another one was being handled");
        Require(Frame::IsWhole(message), "a delivered message is not one whole frame");
        Require(owed.startsWith(message), "a delivered message is not the next bytes owed");
        owed.remove(0, message.size());
        Require(stream.Pending() == owed.size(), "pending bytes during delivery");

        delivering = true;
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: { // an arrival while a handler runs the event loop
            const QByteArray more = NextArrival(in);
            owed += more;
            Require(stream.Feed(more, deliver) == wire::CutResult::Ok,
                    "a nested Feed reported a desync");
            Require(stream.Pending() == owed.size(), "pending bytes after a nested Feed");
            break;
        }
        case 1: // the handler closes the connection
            stream.Clear();
            owed.clear();
            Require(stream.Pending() == 0, "bytes left after Clear");
            break;
        case 2: { // new bytes, then a close, both inside the handler
            const QByteArray more = NextArrival(in);
            owed += more;
            stream.Feed(more, deliver);
            stream.Clear();
            owed.clear();
            break;
        }
        default:
            break;
        }
        delivering = false;
    };

    while (in.remaining_bytes() > 0) {
        const QByteArray arrival = NextArrival(in);
        owed += arrival;
        const wire::CutResult result = stream.Feed(arrival, deliver);
        if (result == wire::CutResult::Desynced) {
            // Nothing was delivered after the bad header, so it still leads what is owed.
            Require(owed.size() >= Frame::CutNeeds && Frame::Length(owed) < 0,
                    "a desync reported on a stream that was in step");
            owed.clear();
        } else {
            Require(owed.size() < Frame::CutNeeds ||
                        (Frame::Length(owed) >= 0 && Frame::Length(owed) > owed.size()),
                    "a whole message or a bad header was left in the buffer");
        }
        Require(stream.Pending() == owed.size(), "pending bytes after an arrival");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run<BnetFrame>(data, size);
    Run<LengthFirstFrame>(data, size);
    return 0;
}
