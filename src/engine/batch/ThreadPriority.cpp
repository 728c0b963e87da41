#include "engine/batch/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orbisk {

namespace {

int NiceValue(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::Idle: return 19;
        case TThreadPriority::Lowest: return 10;
        case TThreadPriority::Lower: return 5;
        case TThreadPriority::Normal: return 0;
        case TThreadPriority::Higher: return -5;
        case TThreadPriority::Highest: return -10;
    }
    return 0;
}

}  // namespace

void ApplyThreadPriority(TThreadPriority priority) {
    auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    int wanted = NiceValue(priority);
    if (getpriority(PRIO_PROCESS, threadId) != wanted) setpriority(PRIO_PROCESS, threadId, wanted);
}

}  // namespace orbisk
