#include "engine/ffmpeg/StreamSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace orbisk {

namespace {

constexpr int kBufferSize = 1 << 16;
constexpr int kPollMs = 100;  // how long a stop may wait to be seen

struct StreamSource {
    int fd = -1;
    const std::atomic<bool>* stop = nullptr;
    int idleLimitMs = 0;
};

int ReadStream(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<StreamSource*>(opaque);
    const auto waitStart = std::chrono::steady_clock::now();
    for (;;) {
        if (source->stop && source->stop->load()) return AVERROR_EXIT;
        const ssize_t got = read(source->fd, buffer, static_cast<size_t>(size));
        if (got > 0) return static_cast<int>(got);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno != EAGAIN) return AVERROR(errno);
        // Nothing now: a writer is connected but silent (EAGAIN), or no writer
        // is (0): none has come yet, or the last one left. The poll tells
        // which: a FIFO reports the hang-up only once a writer has come and gone.
        pollfd wait{source->fd, POLLIN, 0};
        const int ready = poll(&wait, 1, kPollMs);
        if (ready < 0 && errno != EINTR) return AVERROR(errno);
        if (ready > 0 && (wait.revents & (POLLHUP | POLLERR)) && !(wait.revents & POLLIN)) return AVERROR_EOF;
        if (source->idleLimitMs > 0 &&
            std::chrono::steady_clock::now() - waitStart >= std::chrono::milliseconds(source->idleLimitMs))
            return AVERROR(ETIMEDOUT);
    }
}

}  // namespace

AVIOContext* OpenStreamSource(const std::string& fileName, const std::atomic<bool>* stop, int idleLimitMs,
                              int& errorCode) {
    errorCode = 0;
    // O_NONBLOCK: a FIFO opens at once, writer or not.
    const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;  // FFmpeg's own open says why
    struct stat info {};
    if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    auto* source = new StreamSource{fd, stop, idleLimitMs};
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* context =
        buffer ? avio_alloc_context(buffer, kBufferSize, 0, source, &ReadStream, nullptr, nullptr) : nullptr;
    if (!context) {
        av_free(buffer);
        close(fd);
        delete source;
        errorCode = AVERROR(ENOMEM);
        return nullptr;
    }
    return context;
}

void FreeStreamSource(AVIOContext* context) {
    if (!context || context->read_packet != &ReadStream) return;
    auto* source = static_cast<StreamSource*>(context->opaque);
    av_freep(&context->buffer);
    avio_context_free(&context);
    close(source->fd);
    delete source;
}

}  // namespace orbisk
