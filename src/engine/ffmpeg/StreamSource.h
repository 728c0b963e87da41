// Reading a source that is no regular file: a FIFO or a device. FFmpeg's own
// file reads block in the system until data comes, beyond the reach of any
// stop (a FIFO that nobody writes holds the task for ever). Such a source is
// read here instead: opened without waiting for a writer, and waited for in
// short polls that ask the task's stop flag in between. Regular files keep
// FFmpeg's own reads.
#pragma once

#include <atomic>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace orbisk {

// An I/O context reading fileName when it is no regular file; null when it is
// one (FFmpeg then opens it as usual) or cannot be opened (errorCode holds
// FFmpeg's code for the reason, else 0). A read gives up with AVERROR_EXIT
// once *stop is set (within 0.1 s), and with AVERROR(ETIMEDOUT) when
// idleLimitMs > 0 and nothing arrived for that long (0: waits as long as the
// writer takes).
AVIOContext* OpenStreamSource(const std::string& fileName, const std::atomic<bool>* stop, int idleLimitMs,
                              int& errorCode);

// Frees a context OpenStreamSource made, closing its file; anything else is
// left alone.
void FreeStreamSource(AVIOContext* context);

}  // namespace orbisk
