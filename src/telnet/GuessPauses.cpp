// The per-address pauses after wrong console passwords, in a bounded table.
#include "telnet/GuessPauses.h"

#include <algorithm>

namespace telnet {

const GuessPauses::Entry* GuessPauses::Find(const QString& address) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.address == address; });
    return it == entries_.end() ? nullptr : &*it;
}

int GuessPauses::Rejected(const QString& address, qint64 nowMs, Lengths lengths)
{
    const int pause = std::min(NextPauseMs(address, lengths), lengths.longestMs);
    // The address moves to the newest end; the one left alone longest makes room.
    Accepted(address);
    if (Size() >= Capacity)
        entries_.pop_front();
    entries_.push_back({address, std::min(pause * 2, lengths.longestMs), nowMs + pause});
    return pause;
}

void GuessPauses::Accepted(const QString& address)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.address == address; });
    if (it != entries_.end())
        entries_.erase(it);
}

bool GuessPauses::Paused(const QString& address, qint64 nowMs) const
{
    const Entry* entry = Find(address);
    return entry && nowMs < entry->untilMs;
}

int GuessPauses::NextPauseMs(const QString& address, Lengths lengths) const
{
    const Entry* entry = Find(address);
    return entry ? entry->nextMs : lengths.firstMs;
}

} // namespace telnet
