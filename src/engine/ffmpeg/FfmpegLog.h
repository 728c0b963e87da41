// FFmpeg often says why it refused something ("too many channels: got 6, need 2
// or fewer") only in its log, while the return code is a bare EINVAL. A capture
// collects the error lines logged on its own thread while it lives, so that the
// reason can travel up with the failure text. The log itself stays as quiet as
// av_log_set_level makes it.
#pragma once

#include <string>

namespace orbisk {

class FfmpegLogCapture {
public:
    FfmpegLogCapture();
    ~FfmpegLogCapture();
    FfmpegLogCapture(const FfmpegLogCapture&) = delete;
    FfmpegLogCapture& operator=(const FfmpegLogCapture&) = delete;

    // " (first line; second line)" with the error lines caught so far, or "" when none.
    std::string Detail() const;

private:
    friend void RecordFfmpegLogLine(const std::string& line);
    std::string m_lines;
    FfmpegLogCapture* m_outer;
};

}  // namespace orbisk
