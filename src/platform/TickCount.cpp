// Reads the millisecond count since boot that tick stamps are taken from.
#include "platform/TickCount.h"

#include <ctime>

namespace platform {

quint32 SystemTickCount()
{
    // CLOCK_BOOTTIME keeps counting while the machine sleeps, as a tick count since start does.
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const quint64 ms = quint64(now.tv_sec) * 1000u + quint64(now.tv_nsec) / 1000000u;
    return quint32(ms); // the count wraps after about 49.7 days
}

} // namespace platform
