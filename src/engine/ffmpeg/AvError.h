// FFmpeg error codes as text, for messages that travel up to the user.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace orbisk {

inline std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// "what: reason" with FFmpeg's text for code.
inline std::string AvFailure(const std::string& what, int code) { return what + ": " + AvErrorText(code); }

}  // namespace orbisk
