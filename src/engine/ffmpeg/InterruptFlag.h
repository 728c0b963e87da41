// FFmpeg's interrupt callback over a task's stop flag: every I/O context the
// engine opens for a task asks it between reads and while it waits for data
// (a source that delivers nothing yet), so a stop ends such a wait instead of
// waiting for data that may never come.
#pragma once

#include <atomic>

extern "C" {
#include <libavformat/avio.h>
}

namespace orbisk {

inline int InterruptWhenSet(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// No callback for a null flag: nothing can stop that context.
inline AVIOInterruptCB InterruptOn(const std::atomic<bool>* flag) {
    if (!flag) return AVIOInterruptCB{nullptr, nullptr};
    return AVIOInterruptCB{&InterruptWhenSet, const_cast<std::atomic<bool>*>(flag)};
}

}  // namespace orbisk
