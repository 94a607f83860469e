// Gives the heap's free pages back to the system.
#include "platform/FreeMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

FreeMemory::FreeMemory(QObject* parent, int firstAfter, int every) : QObject(parent), every_(every)
{
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, [this] {
        ReturnNow();
        if (timer_.interval() != every_)
            timer_.setInterval(every_);
    });
    timer_.start(firstAfter);
}

void FreeMemory::ReturnNow()
{
#if defined(__GLIBC__)
    // glibc keeps freed memory inside its heaps; only a trim hands whole free pages back.
    malloc_trim(0);
#endif
}

} // namespace platform
