// FFmpeg's notices and the encoders' statistics would bury the test output: a
// test program that includes this prints none of FFmpeg's log. Failure texts
// still carry FFmpeg's reasons, which the engine captures apart from the log.
#pragma once

extern "C" {
#include <libavutil/log.h>
}

namespace orbisk::test {

// One in each file that includes this, set before that file's tests run.
[[maybe_unused]] static const bool kQuietFfmpeg = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

}  // namespace orbisk::test
