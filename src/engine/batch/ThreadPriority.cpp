/*
 * Maps the six priorities onto nice values, from 19 for Idle to -10 for Highest, and applies the
 * value to the calling thread alone, found by its kernel thread id.
 */
#include "engine/batch/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orbisk {

namespace {

int NiceValue(ThreadPriority priority) {
    switch (priority) {
        case ThreadPriority::Idle: return 19;
        case ThreadPriority::Lowest: return 10;
        case ThreadPriority::Lower: return 5;
        case ThreadPriority::Normal: return 0;
        case ThreadPriority::Higher: return -5;
        case ThreadPriority::Highest: return -10;
    }
    // Reached only for a value outside the enum, which is treated as Normal.
    return 0;
}

}  // namespace

void ApplyThreadPriority(ThreadPriority priority) {
    auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    int wanted = NiceValue(priority);
    // Calls setpriority only when the value differs, and ignores its result, so a refused raise
    // leaves the thread as it was.
    if (getpriority(PRIO_PROCESS, threadId) != wanted) setpriority(PRIO_PROCESS, threadId, wanted);
}

}  // namespace orbisk
