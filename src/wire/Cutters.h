// Cut a received byte stream into whole messages. An arrival while a cut is running only
// appends; the running loop picks the bytes up, so messages leave one at a time and in order.
// Each arrival costs time linear in its bytes: the buffer is consumed by an offset and
// compacted once per arrival.
#pragma once

#include <QByteArray>
#include <functional>

namespace wire {

using Deliver = std::function<void(const QByteArray& message)>;

enum class CutResult {
    Ok,       // every whole message was handed on; the rest waits
    Desynced, // the stream was out of step; the buffer was emptied
};

// Battle.net: 0xFF, id, WORD total length. A first byte other than 0xFF, or a length below 4,
// empties the buffer. A message is handed on only once more than four bytes are buffered.
class BnetStream {
public:
    CutResult Feed(const QByteArray& bytes, const Deliver& deliver);
    void Clear();
    qsizetype Pending() const { return buffer_.size() - offset_; }
    // A Feed is under way further up the call chain (a modal box runs the event loop in it).
    bool Running() const { return running_; }

private:
    QByteArray buffer_;
    qsizetype offset_ = 0;
    bool running_ = false;
    bool desynced_ = false;
};

// ZEPH and realm: WORD total length, id. A length below 3 empties the buffer and reports
// Desynced, so the owner can drop the connection.
class LengthFirstStream {
public:
    CutResult Feed(const QByteArray& bytes, const Deliver& deliver);
    void Clear();
    qsizetype Pending() const { return buffer_.size() - offset_; }
    // A Feed is under way further up the call chain (a modal box runs the event loop in it).
    bool Running() const { return running_; }

private:
    QByteArray buffer_;
    qsizetype offset_ = 0;
    bool running_ = false;
    bool desynced_ = false;
};

} // namespace wire
