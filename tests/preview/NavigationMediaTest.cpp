// Frame navigation on real files with the engine's decoder. Every source is H.264
// with B-frames and a key frame every 12 frames; ffprobe lists the frame times and
// key flags each expectation is derived from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/decoder/MediaDecoder.h"
#include "preview/FrameNavigator.h"
#include "source/SourceProbe.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

std::string H264(int gop) {
    const std::string g = std::to_string(gop);
    return " -c:v libx264 -g " + g + " -keyint_min " + g + " -sc_threshold 0 -bf 2 -pix_fmt yuv420p";
}
const std::string kH264 = H264(12);
const std::string kTestSource = "-f lavfi -i testsrc=size=160x120:rate=25:duration=3";

struct NavSource {
    const char* name;
    const char* file;
    std::string args;
};

void PrintTo(const NavSource& source, std::ostream* out) { *out << source.file; }

const NavSource kSources[] = {
    {"Mp4", "nav-bframes.mp4", kTestSource + kH264},
    // Key frames 1.2 s apart, more than the one second a step back from a key frame looks.
    {"Mp4SparseKeyFrames", "nav-sparse-4s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4" + H264(30)},
    // Stamps that start 1000 s in: times still count from the first frame.
    {"MatroskaFarFromZero", "nav-offset.mkv", kTestSource + kH264 + " -output_ts_offset 1000"},
    {"TransportStreamFarFromZero", "nav-offset.ts", kTestSource + kH264 + " -output_ts_offset 1000"},
    // 30 frames 40 ms apart, then 45 frames 100 ms apart.
    {"VariableRate", "nav-vfr.mkv",
     kTestSource + " -vf \"setpts='if(lt(N,30),N*0.04,1.2+(N-30)*0.1)/TB'\" -fps_mode vfr" + kH264},
};

class NavigationMediaTest : public ::testing::TestWithParam<NavSource> {
protected:
    void SetUp() override {
        const std::string path = test::MakeMedia(GetParam().file, GetParam().args);
        // ffprobe once per source for the whole run.
        static std::map<std::string, std::pair<std::vector<int64_t>, std::vector<bool>>> judged;
        auto& [knownTimes, knownKeys] = judged[path];
        if (knownTimes.empty()) {
            const double origin = std::stod(test::Probe(path).Get("format.start_time"));
            for (const test::FrameEntry& frame : test::ProbeVideoFrames(path)) {
                knownTimes.push_back(std::llround((frame.time - origin) * 1e6));
                knownKeys.push_back(frame.key);
            }
        }
        times = knownTimes;
        keys = knownKeys;
        ASSERT_GT(times.size(), 50u);
        ASSERT_GT(std::count(keys.begin(), keys.end(), true), 3);

        decoder = CreateFfmpegDecoder();
        probe = ProbeSource(*decoder, path);
        ASSERT_EQ(probe.Outcome, ProbeVideo) << probe.Error;
        navigator = std::make_unique<FrameNavigator>(*decoder);
    }

    int Count() const { return static_cast<int>(times.size()); }

    // Index of the first frame at or after `time`, Count() when none.
    int FirstAtOrAfter(int64_t time) const {
        return static_cast<int>(std::lower_bound(times.begin(), times.end(), time) - times.begin());
    }
    // Index of the last key frame before frame i (at or before it when `orAt`), -1 when none.
    int KeyBefore(int i, bool orAt) const {
        for (int k = orAt ? i : i - 1; k >= 0; --k)
            if (keys[k]) return k;
        return -1;
    }
    int KeyAfter(int i) const {
        for (int k = i + 1; k < Count(); ++k)
            if (keys[k]) return k;
        return -1;
    }

    // Puts the decoder on frame i; every case starts from a frame reached this way.
    void GoTo(int i) {
        ASSERT_TRUE(navigator->PositionAt(true, false, false, times[i])) << decoder->LastError();
        ASSERT_EQ(decoder->FramePTS(), times[i]);
    }

    // Frame indices in an order that jumps back and forth across the source.
    std::vector<int> Scattered() const {
        std::vector<int> order;
        for (int i = 0; i < Count(); ++i) order.push_back(i * 37 % Count());
        return order;
    }

    std::vector<int64_t> times;
    std::vector<bool> keys;
    std::unique_ptr<IDecoder> decoder;
    SourceProbe probe;
    std::unique_ptr<FrameNavigator> navigator;
};

TEST_P(NavigationMediaTest, ProbeFindsTheFirstFrameAndTheLastKeyFrame) {
    EXPECT_TRUE(probe.FirstFrameDecoded);
    EXPECT_EQ(probe.FirstFrameTime, times.front());
    EXPECT_EQ(decoder->FramePTS(), times.front()) << "the probe leaves the first frame in hand";
    EXPECT_EQ(probe.LastKeyTime, times[KeyBefore(Count() - 1, true)]);
    EXPECT_GT(probe.StepCount, 0);
}

TEST_P(NavigationMediaTest, ExactPositioningLandsOnTheFirstFrameAtOrAfterTheTarget) {
    for (int i : Scattered()) {
        for (int64_t target : {times[i] - 1, times[i], times[i] + 1}) {
            const int expected = FirstAtOrAfter(target);
            if (expected == 0 && target < times[0]) continue;  // before the first frame: below
            SCOPED_TRACE("target " + std::to_string(target));
            if (expected == Count()) {
                EXPECT_FALSE(navigator->PositionAt(true, false, false, target));
                EXPECT_EQ(decoder->FramePTS(), times.back()) << "past the end: the last frame";
            } else {
                EXPECT_TRUE(navigator->PositionAt(true, false, false, target)) << decoder->LastError();
                EXPECT_EQ(decoder->FramePTS(), times[expected]);
            }
        }
    }
    EXPECT_FALSE(navigator->PositionAt(true, false, false, times.front() - 1))
        << "no frame lies at or before a target before the first frame";
}

TEST_P(NavigationMediaTest, KeyFrameJumpsLandOnAKeyFrameInTheDirectionOfTheMove) {
    for (int i : Scattered()) {
        const int64_t target = times[i] + 1;
        SCOPED_TRACE("target " + std::to_string(target));
        ASSERT_TRUE(navigator->PositionAt(false, false, true, target));
        EXPECT_EQ(decoder->FramePTS(), times[KeyBefore(i, true)]);
        const int after = KeyAfter(i);
        ASSERT_TRUE(navigator->PositionAt(false, false, false, target));
        // Past the last key frame a forward jump falls back to the key frame before.
        EXPECT_EQ(decoder->FramePTS(), times[after >= 0 ? after : KeyBefore(i, true)]);
        EXPECT_TRUE(decoder->FrameIsKey());
    }
}

// Inside a group of pictures the step lands on the group's key frame. On a key frame
// it looks one second back, so it reaches the key frame before when that lies a second
// or more back, and otherwise the key frame at or before one second earlier.
TEST_P(NavigationMediaTest, PreviousKeyFrameGoesToAKeyFrameBeforeTheFrameOnShow) {
    for (int i : Scattered()) {
        SCOPED_TRACE("from frame " + std::to_string(i));
        GoTo(i);
        if (times[i] <= 0) {
            EXPECT_FALSE(navigator->PreviousKeyFrame()) << "at time 0 nothing happens";
            EXPECT_EQ(decoder->FramePTS(), times[i]);
            continue;
        }
        int expected = KeyBefore(i, false);
        if (keys[i]) expected = std::max(0, KeyBefore(FirstAtOrAfter(times[i] - 1000000 + 1) - 1, true));
        ASSERT_GE(expected, 0);
        EXPECT_TRUE(navigator->PreviousKeyFrame()) << decoder->LastError();
        EXPECT_EQ(decoder->FramePTS(), times[expected]);
        if (keys[i] && times[i] - times[KeyBefore(i, false)] >= 1000000) {
            EXPECT_EQ(expected, KeyBefore(i, false)) << "the key frame just before";
        }
    }
}

TEST_P(NavigationMediaTest, NextKeyFrameGoesToTheKeyFrameAfterTheFrameOnShow) {
    const VideoStreamInfo video = decoder->GetVideoStreamInfo(-1);
    ASSERT_GT(video.FrameRate.num, 0);
    // The decoder seeks one frame duration (by the stated rate) past the frame on show.
    const int64_t step = int64_t{1000000} * video.FrameRate.den / video.FrameRate.num;
    for (int i : Scattered()) {
        SCOPED_TRACE("from frame " + std::to_string(i));
        GoTo(i);
        const int64_t from = std::max<int64_t>(times[i], 0) + step;
        int expected = FirstAtOrAfter(from);
        while (expected < Count() && !keys[expected]) ++expected;
        if (expected == Count()) {
            // Past the last key frame there is nothing to go to: never a step backwards.
            if (navigator->NextKeyFrame()) {
                EXPECT_GE(decoder->FramePTS(), times[i]);
            }
            continue;
        }
        EXPECT_TRUE(navigator->NextKeyFrame()) << decoder->LastError();
        EXPECT_EQ(decoder->FramePTS(), times[expected]);
        if (times[i + 1] - times[i] >= step) {
            EXPECT_EQ(expected, KeyAfter(i)) << "with frames a whole step apart: the very next key frame";
        }
    }
}

TEST_P(NavigationMediaTest, OneSliderStepMovesOneFrame) {
    for (int i : Scattered()) {
        SCOPED_TRACE("from frame " + std::to_string(i));
        if (i + 1 < Count()) {
            GoTo(i);
            // The time of the new position does not matter: a single step never seeks.
            EXPECT_TRUE(navigator->FollowSlider(101, 100, times.back(), probe.LastKeyTime));
            EXPECT_EQ(decoder->FramePTS(), times[i + 1]);
        }
        if (i > 0) {
            GoTo(i);
            EXPECT_TRUE(navigator->FollowSlider(99, 100, 0, probe.LastKeyTime));
            EXPECT_EQ(decoder->FramePTS(), times[i - 1]);
        }
    }
}

TEST_P(NavigationMediaTest, SliderJumpPastTheLastKeyFrameShowsTheExactFrame) {
    const int lastKey = KeyBefore(Count() - 1, true);
    for (int i = lastKey + 1; i < Count(); ++i) {
        GoTo(0);
        EXPECT_TRUE(navigator->FollowSlider(90, 10, times[i] - 1, probe.LastKeyTime));
        EXPECT_EQ(decoder->FramePTS(), times[i]);
    }
}

TEST_P(NavigationMediaTest, ClipStartKeepsTheKeyFrameToSeekFrom) {
    for (int i : Scattered()) {
        SCOPED_TRACE("start at frame " + std::to_string(i));
        GoTo(i);
        EXPECT_EQ(navigator->FindClipSeekStart(times[i]), times[KeyBefore(i, true)]);
        EXPECT_EQ(decoder->FramePTS(), times[i]) << "the preview is back on the start frame";
    }
}

TEST_P(NavigationMediaTest, ResolveClipTakesTheFramesAtTheGivenTimes) {
    const int start = Count() / 3 + 1;
    const int end = 2 * Count() / 3 + 1;
    const ResolvedClip clip = ResolveClip(*decoder, times[start] - 1, times[end] - 1, probe.FirstFrameTime);
    ASSERT_TRUE(clip.Ok) << clip.Error;
    EXPECT_EQ(clip.ClipStart, times[start]);
    EXPECT_EQ(clip.ClipEnd, times[end]);
    EXPECT_EQ(clip.ClipSeekStart, times[KeyBefore(start, true)]);
    EXPECT_EQ(clip.ClipStartAdjusted, clip.ClipStart);

    const ResolvedClip toTheEnd = ResolveClip(*decoder, 0, times.back() + 10000000, probe.FirstFrameTime);
    ASSERT_TRUE(toTheEnd.Ok) << toTheEnd.Error;
    EXPECT_EQ(toTheEnd.ClipStart, times.front());
    EXPECT_EQ(toTheEnd.ClipEnd, times.back());
}

INSTANTIATE_TEST_SUITE_P(Sources, NavigationMediaTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk
