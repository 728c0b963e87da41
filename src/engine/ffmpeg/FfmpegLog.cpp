#include "engine/ffmpeg/FfmpegLog.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace orbisk {

void RecordFfmpegLogLine(const std::string& line);

namespace {

thread_local FfmpegLogCapture* t_capture = nullptr;

void LogCallback(void* object, int level, const char* format, va_list args) {
    if (t_capture && level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, args);
        char line[1024];
        int printPrefix = 0;  // no "[codec @ 0x...]" prefix: the failure text names the stage
        av_log_format_line2(nullptr, level, format, copy, line, sizeof line, &printPrefix);
        va_end(copy);
        RecordFfmpegLogLine(line);
    }
    // The default callback applies av_log_set_level's threshold itself.
    av_log_default_callback(object, level, format, args);
}

void InstallCallback() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogCallback); });
}

}  // namespace

void RecordFfmpegLogLine(const std::string& text) {
    // One line per message, whatever FFmpeg's own layout: inner breaks and runs of blanks fold to one blank.
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
        line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    if (line.empty() || !t_capture) return;
    std::string& lines = t_capture->m_lines;
    if (lines.find(line) != std::string::npos) return;  // encoders repeat themselves
    if (!lines.empty()) lines += "; ";
    lines += line;
}

FfmpegLogCapture::FfmpegLogCapture() : m_outer(t_capture) {
    InstallCallback();
    t_capture = this;
}

FfmpegLogCapture::~FfmpegLogCapture() { t_capture = m_outer; }

std::string FfmpegLogCapture::Detail() const { return m_lines.empty() ? std::string() : " (" + m_lines + ")"; }

}  // namespace orbisk
