// The pause a remote address must wait after wrong passwords, kept for each address so that
// one guesser cannot lock out another.
#pragma once

#include <QString>
#include <deque>

namespace telnet {

// The newest Capacity addresses that gave a wrong password, each with the pause it is in and
// the one its next wrong password brings: the first pause, then double the last one, up to the
// longest. Times are milliseconds on any clock that only goes forward.
class GuessPauses {
public:
    static constexpr qsizetype Capacity = 256;

    struct Lengths {
        int firstMs;
        int longestMs;
    };

    // A wrong password (or none in time) from the address at nowMs: the pause it starts.
    int Rejected(const QString& address, qint64 nowMs, Lengths lengths);
    // The right password: the address starts afresh.
    void Accepted(const QString& address);
    // The address may not try again before its pause is over.
    bool Paused(const QString& address, qint64 nowMs) const;
    // The pause the address's next wrong password brings.
    int NextPauseMs(const QString& address, Lengths lengths) const;
    qsizetype Size() const { return qsizetype(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QString address;
        int nextMs;
        qint64 untilMs;
    };
    const Entry* Find(const QString& address) const;

    std::deque<Entry> entries_; // the longest unused first
};

} // namespace telnet
