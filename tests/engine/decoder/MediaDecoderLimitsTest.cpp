// Seek targets at the ends of the time scale: the landings subtract margins and
// reordering delays from the target and add the source's origin to it, which
// must neither overflow nor land anywhere but on the first or the last frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

struct Frames {
    std::vector<int64_t> times;
    std::vector<bool> keys;
};

Frames ProbeFrames(const std::string& path) {
    Frames frames;
    const double start = std::stod(test::Probe(path).Get("format.start_time"));
    for (const auto& frame : test::ProbeVideoFrames(path)) {
        frames.times.push_back(std::llround((frame.time - start) * 1e6));
        frames.keys.push_back(frame.key);
    }
    return frames;
}

int64_t LastKeyTime(const Frames& frames) {
    int64_t last = frames.times.front();
    for (size_t i = 0; i < frames.times.size(); ++i)
        if (frames.keys[i]) last = frames.times[i];
    return last;
}

constexpr int64_t kSlack = 2;  // microseconds of rounding between ffprobe's text and our stamps

// A container that seeks on its own and one that is bisected, with an origin far from zero.
const char* const kArgs =
    "-f lavfi -i testsrc=size=96x64:rate=25:duration=2 -c:v libx264 -bf 2 -g 12 "
    "-keyint_min 12 -sc_threshold 0 -pix_fmt yuv420p";

class ExtremeSeekTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ExtremeSeekTest, LandsOnTheFirstOrTheLastFrames) {
    const std::string args =
        std::string(kArgs) + (std::string(GetParam()) == "far.ts" ? " -output_ts_offset 1000" : "");
    const std::string path = test::MakeMedia(GetParam(), args);
    const Frames frames = ProbeFrames(path);
    ASSERT_FALSE(frames.times.empty());
    const int64_t first = frames.times.front();
    const int64_t last = frames.times.back();

    struct Case {
        int64_t time;
        int flags;
        int64_t expected;
    };
    const Case cases[] = {
        {std::numeric_limits<int64_t>::min() + 1, SeekBackward, first},
        {std::numeric_limits<int64_t>::min() + 1, SeekAny, first},
        {std::numeric_limits<int64_t>::max(), SeekAny, last},
        {std::numeric_limits<int64_t>::max(), SeekBackward, LastKeyTime(frames)},
        {std::numeric_limits<int64_t>::max(), SeekForward, LastKeyTime(frames)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("time " + std::to_string(c.time) + " flags " + std::to_string(c.flags));
        // A fresh decoder each time: nothing cached or indexed helps the landing.
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(path)) << decoder.LastError();
        ASSERT_TRUE(decoder.Seek(c.time, c.flags)) << decoder.LastError();
        ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
        EXPECT_NEAR(decoder.FramePTS(), c.expected, kSlack);
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, ExtremeSeekTest, ::testing::Values("limits.mp4", "far.ts"), [](const auto& info) {
    return std::string(info.param).substr(0, std::string(info.param).find('.'));
});

}  // namespace
}  // namespace orbisk
