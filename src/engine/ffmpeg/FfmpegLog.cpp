#include "engine/ffmpeg/FfmpegLog.h"

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace orbisk {

// The captures of one thread, innermost last in the chain.
struct FfmpegLogThread {
    FfmpegLogCapture* innermost = nullptr;
    int silenced = 0;  // FfmpegLogSilence scopes alive
};

void RecordFfmpegLogLine(FfmpegLogThread* owner, const std::string& line);

namespace {

thread_local FfmpegLogThread t_thread;

// Guards every capture's lines and the list of threads holding captures: lines
// arrive from FFmpeg's threads while the owner reads them.
std::mutex g_mutex;
std::vector<FfmpegLogThread*> g_capturing;

// The thread whose captures a line belongs to: the logging thread's own, else
// the owner marked in the context logged through, else the only thread that
// captures at all. Null when none can be told.
FfmpegLogThread* OwnerOf(void* object) {
    if (t_thread.innermost) return &t_thread;
    if (object) {
        const AVClass* cls = *static_cast<const AVClass* const*>(object);
        void* mark = nullptr;
        if (cls == avcodec_get_class()) mark = static_cast<AVCodecContext*>(object)->opaque;
        if (cls == avformat_get_class()) mark = static_cast<AVFormatContext*>(object)->opaque;
        auto found = std::find(g_capturing.begin(), g_capturing.end(), mark);
        if (mark && found != g_capturing.end()) return *found;
    }
    return g_capturing.size() == 1 ? g_capturing.front() : nullptr;
}

void LogCallback(void* object, int level, const char* format, va_list args) {
    if (t_thread.silenced > 0) return;
    if (level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, args);
        char line[1024];
        int printPrefix = 0;  // no "[codec @ 0x...]" prefix: the failure text names the stage
        av_log_format_line2(nullptr, level, format, copy, line, sizeof line, &printPrefix);
        va_end(copy);
        std::lock_guard lock(g_mutex);
        if (FfmpegLogThread* owner = OwnerOf(object)) RecordFfmpegLogLine(owner, line);
    }
    // The default callback applies av_log_set_level's threshold itself.
    av_log_default_callback(object, level, format, args);
}

// The first `limit` characters of UTF-8 text (a character is never split),
// and "…" when anything was left off.
std::string CutText(const std::string& text, size_t limit) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // inside a character
        if (characters == limit) return text.substr(0, i) + "\u2026";
        ++characters;
    }
    return text;
}

void InstallCallback() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

}  // namespace

// Called with g_mutex held.
void RecordFfmpegLogLine(FfmpegLogThread* owner, const std::string& text) {
    // One line per message, whatever FFmpeg's own layout: inner breaks and runs of blanks fold to one blank.
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    if (line.empty() || !owner->innermost) return;
    std::string& lines = owner->innermost->m_lines;
    // A damaged source makes a decoder complain at every frame: past what a
    // reason can show, further lines are not even kept.
    if (lines.size() > 4 * kFfmpegReasonLimit) return;
    if (lines.find(line) != std::string::npos) return;  // encoders repeat themselves
    if (!lines.empty()) lines += "; ";
    lines += line;
}

FfmpegLogCapture::FfmpegLogCapture() {
    InstallCallback();
    std::lock_guard lock(g_mutex);
    m_outer = t_thread.innermost;
    t_thread.innermost = this;
    if (!m_outer) g_capturing.push_back(&t_thread);
}

FfmpegLogCapture::~FfmpegLogCapture() {
    std::lock_guard lock(g_mutex);
    t_thread.innermost = m_outer;
    if (!m_outer) g_capturing.erase(std::find(g_capturing.begin(), g_capturing.end(), &t_thread));
}

std::string FfmpegLogCapture::Detail() const {
    std::lock_guard lock(g_mutex);
    return m_lines.empty() ? std::string() : " (" + CutText(m_lines, kFfmpegReasonLimit) + ")";
}

FfmpegLogSilence::FfmpegLogSilence() {
    InstallCallback();
    ++t_thread.silenced;
}

FfmpegLogSilence::~FfmpegLogSilence() { --t_thread.silenced; }

// Under the lock: an open encoder's own threads may already be logging
// through it when another thread than the one that opened it claims it.
void FfmpegLogCapture::ClaimContext(AVCodecContext* context) {
    if (!context) return;
    std::lock_guard lock(g_mutex);
    context->opaque = &t_thread;
}

void FfmpegLogCapture::ClaimContext(AVFormatContext* context) {
    if (context) context->opaque = &t_thread;
}

// Under the lock: the context's own threads may be logging through it.
FfmpegLogContextLoan::FfmpegLogContextLoan(AVCodecContext* context) : m_context(context), m_before(nullptr) {
    if (!context) return;
    std::lock_guard lock(g_mutex);
    m_before = context->opaque;
    context->opaque = &t_thread;
}

FfmpegLogContextLoan::~FfmpegLogContextLoan() {
    if (!m_context) return;
    std::lock_guard lock(g_mutex);
    m_context->opaque = m_before;
}

}  // namespace orbisk
