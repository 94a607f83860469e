// The millisecond tick count since the computer started, as a wrapping 32-bit value.
#pragma once

#include <QtGlobal>
#include <functional>

namespace platform {

using TickSource = std::function<quint32()>;

quint32 SystemTickCount();

// Elapsed time between two stamps, correct across the 32-bit wrap.
inline quint32 TicksSince(quint32 now, quint32 stamp)
{
    return now - stamp;
}

} // namespace platform
