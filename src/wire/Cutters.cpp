// Cut a received byte stream into whole messages, one at a time and in stream order.
#include "wire/Cutters.h"

namespace {

// The state both cutters share, borrowed from the stream object for the length of one Feed.
struct CutState {
    QByteArray& buffer;
    qsizetype& offset;
    bool& running;
    bool& desynced;
};

quint16 WordAt(const QByteArray& buffer, qsizetype at)
{
    return quint16(quint8(buffer[at]) | (quint8(buffer[at + 1]) << 8));
}

// `frameLength` returns the total length of the message at the offset, or -1 when the stream
// is out of step there; it is asked only once at least `headerNeeds` bytes wait.
template <typename FrameLength>
wire::CutResult Cut(CutState s, const QByteArray& bytes, const wire::Deliver& deliver,
                    qsizetype headerNeeds, FrameLength frameLength)
{
    s.buffer += bytes;
    // A modal box inside deliver can bring the next arrival here; the running loop takes it.
    if (s.running)
        return wire::CutResult::Ok;
    s.running = true;
    s.desynced = false;

    while (s.buffer.size() - s.offset >= headerNeeds) {
        const qsizetype length = frameLength(s.buffer, s.offset);
        if (length < 0) {
            s.buffer.clear();
            s.offset = 0;
            s.desynced = true;
            break;
        }
        if (s.buffer.size() - s.offset < length)
            break;
        const QByteArray message = s.buffer.mid(s.offset, length);
        // Advance before handing on: deliver may Clear() the stream or feed it again.
        s.offset += length;
        deliver(message);
    }

    s.buffer.remove(0, s.offset);
    s.offset = 0;
    s.running = false;
    return s.desynced ? wire::CutResult::Desynced : wire::CutResult::Ok;
}

} // namespace

namespace wire {

CutResult BnetStream::Feed(const QByteArray& bytes, const Deliver& deliver)
{
    // More than four bytes, so a header-only message waits for whatever follows it.
    return Cut({buffer_, offset_, running_, desynced_}, bytes, deliver, 5,
               [](const QByteArray& buffer, qsizetype at) -> qsizetype {
                   if (quint8(buffer[at]) != 0xFF)
                       return -1;
                   const quint16 length = WordAt(buffer, at + 2);
                   return length < 4 ? -1 : length;
               });
}

void BnetStream::Clear()
{
    buffer_.clear();
    offset_ = 0;
}

CutResult LengthFirstStream::Feed(const QByteArray& bytes, const Deliver& deliver)
{
    return Cut({buffer_, offset_, running_, desynced_}, bytes, deliver, 3,
               [](const QByteArray& buffer, qsizetype at) -> qsizetype {
                   const quint16 length = WordAt(buffer, at);
                   return length < 3 ? -1 : length;
               });
}

void LengthFirstStream::Clear()
{
    buffer_.clear();
    offset_ = 0;
}

} // namespace wire
