// The preview decoder against sources with known frame times and key frames;
// ffprobe tells the truth about every fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <thread>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

using test::MakeMedia;

// Frame times in microseconds from the container's start, with key flags.
struct Truth {
    std::vector<int64_t> times;
    std::vector<bool> keys;

    size_t KeyAtOrBefore(int64_t t) const {  // first frame when no key frame precedes t
        size_t found = 0;
        bool any = false;
        for (size_t i = 0; i < times.size() && times[i] <= t; ++i)
            if (keys[i]) found = i, any = true;
        return any ? found : 0;
    }
    size_t KeyAtOrAfter(int64_t t) const {  // last key frame when none follows t
        size_t last = 0;
        for (size_t i = 0; i < times.size(); ++i) {
            if (!keys[i]) continue;
            if (times[i] >= t) return i;
            last = i;
        }
        return last;
    }
    size_t FrameAt(int64_t t) const {
        size_t found = 0;
        for (size_t i = 0; i < times.size() && times[i] <= t; ++i) found = i;
        return found;
    }
};

Truth ProbeTruth(const std::string& path) {
    Truth truth;
    const double start = std::stod(test::Probe(path).Get("format.start_time"));
    for (const auto& frame : test::ProbeVideoFrames(path)) {
        truth.times.push_back(std::llround((frame.time - start) * 1e6));
        truth.keys.push_back(frame.key);
    }
    return truth;
}

constexpr int64_t kSlack = 2;  // microseconds of rounding between ffprobe's text and our stamps

struct Source {
    const char* name;
    const char* args;
};

// H.264 with B-frames and short groups of pictures in several containers and clocks.
const Source kSources[] = {
    {"gop12.mp4",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 -c:v libx264 -bf 2 -g 12 -keyint_min 12 "
     "-sc_threshold 0 -pix_fmt yuv420p"},
    {"offset1000.ts",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 -c:v libx264 -bf 2 -g 12 -keyint_min 12 "
     "-sc_threshold 0 -pix_fmt yuv420p -output_ts_offset 1000"},
    // The muxer keeps the 0.5 s cut as an edit list: the first frames shown are not key frames.
    {"cut-head.mp4",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 -c:v libx264 -bf 2 -g 12 -keyint_min 12 "
     "-sc_threshold 0 -pix_fmt yuv420p -output_ts_offset -0.5"},
    {"vfr.mkv",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 "
     "-vf setpts='if(lt(N\\,30)\\,N*0.04\\,1.2+(N-30)*0.1)/TB' -vsync vfr -c:v libx264 -bf 2 -g 12 "
     "-keyint_min 12 -sc_threshold 0 -pix_fmt yuv420p"},
};

class DecoderSourceTest : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        path = MakeMedia(GetParam().name, GetParam().args);
        truth = ProbeTruth(path);
        ASSERT_GT(truth.times.size(), 20u);
    }
    std::unique_ptr<IDecoder> Open(size_t cacheBytes = DecoderSettings{}.CacheBytes) {
        DecoderSettings settings;
        settings.CacheBytes = cacheBytes;
        auto decoder = CreateFfmpegDecoder(settings);
        EXPECT_TRUE(decoder->LoadFile(path)) << decoder->LastError();
        return decoder;
    }
    void ExpectFrame(const IDecoder& decoder, size_t index, const std::string& context) {
        ASSERT_LT(index, truth.times.size());
        EXPECT_NEAR(decoder.FramePTS(), truth.times[index], kSlack) << context << " frame #" << index;
        EXPECT_EQ(decoder.FrameIsKey(), truth.keys[index]) << context << " frame #" << index;
    }
    std::string path;
    Truth truth;
};

TEST_P(DecoderSourceTest, DecodeWalksEveryFrameInOrderThenReportsTheEnd) {
    auto decoder = Open();
    for (size_t i = 0; i < truth.times.size(); ++i) {
        ASSERT_TRUE(decoder->Decode()) << decoder->LastError() << " at frame #" << i;
        ExpectFrame(*decoder, i, "walk");
    }
    EXPECT_FALSE(decoder->Decode());
    EXPECT_EQ(decoder->LastError(), "MediaDecoder.Decode() for video: stream eof reached.");
    ExpectFrame(*decoder, truth.times.size() - 1, "after the end");  // the last frame stays
}

// A small cache forces groups of pictures to be decoded again while stepping back.
TEST_P(DecoderSourceTest, DecodePreviousFrameWalksBackToTheFirstFrame) {
    for (size_t cacheBytes : {size_t{256} << 20, size_t{40000}}) {
        auto decoder = Open(cacheBytes);
        const std::string context = "cache " + std::to_string(cacheBytes);
        while (decoder->Decode()) {
        }
        for (size_t i = truth.times.size() - 1; i-- > 0;) {
            ASSERT_TRUE(decoder->DecodePreviousFrame()) << decoder->LastError() << " " << context;
            ExpectFrame(*decoder, i, context + " back");
        }
        EXPECT_FALSE(decoder->DecodePreviousFrame()) << context;
        ExpectFrame(*decoder, 0, context + " before the first");
        // Forward again from the first frame: the frames come back in order.
        for (size_t i = 1; i < truth.times.size(); ++i) {
            ASSERT_TRUE(decoder->Decode()) << decoder->LastError() << " " << context;
            ExpectFrame(*decoder, i, context + " forward again");
        }
    }
}

TEST_P(DecoderSourceTest, SeeksLandWhereTheirFlagsSay) {
    // Targets: every frame time, the middle between frames, and beyond both ends.
    std::vector<int64_t> targets = {-1000000, truth.times.back() + 5000000};
    for (size_t i = 0; i < truth.times.size(); ++i) {
        targets.push_back(truth.times[i]);
        if (i + 1 < truth.times.size()) targets.push_back((truth.times[i] + truth.times[i + 1]) / 2);
    }
    std::mt19937 random(7);
    std::shuffle(targets.begin(), targets.end(), random);
    // A reused decoder answers from what it has seen; fresh ones must rely on the demuxer.
    auto reused = Open();
    for (size_t n = 0; n < targets.size(); ++n) {
        const int64_t t = targets[n];
        const bool fresh = n % 8 == 0;
        std::unique_ptr<IDecoder> own = fresh ? Open() : nullptr;
        IDecoder& decoder = fresh ? *own : *reused;
        const struct {
            int flags;
            size_t expected;
        } cases[] = {
            {SeekBackward, truth.KeyAtOrBefore(t)}, {SeekForward, truth.KeyAtOrAfter(t)}, {SeekAny, truth.FrameAt(t)}};
        for (const auto& c : cases) {
            const std::string context =
                "seek " + std::to_string(c.flags) + " to " + std::to_string(t) + (fresh ? " fresh" : " reused");
            ASSERT_TRUE(decoder.Seek(t, c.flags)) << decoder.LastError() << " " << context;
            EXPECT_EQ(decoder.FramePTS(), kNoTime) << context;
            ASSERT_TRUE(decoder.Decode()) << decoder.LastError() << " " << context;
            ExpectFrame(decoder, c.expected, context);
            if (c.expected + 1 < truth.times.size()) {
                ASSERT_TRUE(decoder.Decode()) << decoder.LastError() << " " << context;
                ExpectFrame(decoder, c.expected + 1, context + " then next");
            }
        }
    }
}

TEST_P(DecoderSourceTest, KeyFrameStepsVisitEveryKeyFrame) {
    std::vector<size_t> keys;
    for (size_t i = 0; i < truth.keys.size(); ++i)
        if (truth.keys[i]) keys.push_back(i);
    ASSERT_GE(keys.size(), 3u);
    auto decoder = Open();
    ASSERT_TRUE(decoder->Decode());
    size_t at = 0;  // SeekNextKeyFrame from the first frame goes to the first key frame after it
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k] == 0) continue;
        ASSERT_TRUE(decoder->SeekNextKeyFrame()) << decoder->LastError() << " to key #" << k;
        ExpectFrame(*decoder, keys[k], "next key");
        at = k;
    }
    EXPECT_FALSE(decoder->SeekNextKeyFrame());  // nothing after the last key frame
    EXPECT_EQ(decoder->FramePTS(), kNoTime);

    ASSERT_TRUE(decoder->Seek(truth.times[keys[at]], SeekBackward));
    ASSERT_TRUE(decoder->Decode());
    for (size_t k = at; k-- > 0;) {
        // From a key frame to the one before it, then from inside that group back to its start.
        ASSERT_TRUE(decoder->SeekPreviousKeyFrame()) << decoder->LastError() << " to key #" << k;
        ExpectFrame(*decoder, keys[k], "previous key");
        ASSERT_TRUE(decoder->Decode());
        ASSERT_TRUE(decoder->Decode());
        ASSERT_TRUE(decoder->SeekPreviousKeyFrame()) << decoder->LastError() << " inside group #" << k;
        ExpectFrame(*decoder, keys[k], "own group's key");
    }
    if (keys.front() == 0) {
        EXPECT_FALSE(decoder->SeekPreviousKeyFrame());
        EXPECT_EQ(decoder->LastError().rfind("Could not seek to the previous key-frame. ", 0), 0u)
            << decoder->LastError();
    }
}

TEST_P(DecoderSourceTest, SeekPreviousKeyFrameAfterASeekStartsFromTheLastFrameShown) {
    auto decoder = Open();
    const size_t middle = truth.times.size() / 2;
    ASSERT_TRUE(decoder->Seek(truth.times[middle], SeekAny));
    ASSERT_TRUE(decoder->Decode());
    ASSERT_TRUE(decoder->Seek(truth.times.back() + 1000000, SeekForward));  // clears the frame
    ASSERT_EQ(decoder->FramePTS(), kNoTime);
    ASSERT_TRUE(decoder->SeekPreviousKeyFrame()) << decoder->LastError();
    ExpectFrame(*decoder, truth.KeyAtOrBefore(truth.times[middle] - 1), "previous key after seek");
}

INSTANTIATE_TEST_SUITE_P(Sources, DecoderSourceTest, ::testing::ValuesIn(kSources), [](const auto& info) {
    std::string name = info.param.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
});

}  // namespace
}  // namespace orbisk

namespace orbisk {
namespace {

// The cost side of the steps: counted in frames FFmpeg decoded, which, unlike time,
// does not depend on the machine.
class DecoderWorkTest : public ::testing::Test {
protected:
    static constexpr int kGroup = 50;
    void SetUp() override {
        path = test::MakeMedia("gop50.mp4",
                               "-f lavfi -i testsrc=size=96x64:rate=25:duration=6 -c:v libx264 -bf 2 -g 50 "
                               "-keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p");
    }
    std::string path;
};

TEST_F(DecoderWorkTest, StepsBackAfterWalkingForwardDecodeNothing) {
    MediaDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(path));
    for (int i = 0; i < 45; ++i) ASSERT_TRUE(decoder.Decode());
    const long long decoded = decoder.DecodedFrameCount();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(decoder.DecodePreviousFrame());
    EXPECT_EQ(decoder.FramePTS(), 4 * 40000);
    EXPECT_EQ(decoder.DecodedFrameCount(), decoded);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(decoder.Decode());  // forward again, from the cache
    EXPECT_EQ(decoder.FramePTS(), 44 * 40000);
    EXPECT_EQ(decoder.DecodedFrameCount(), decoded);
}

// Stepping back over a whole group from its successor's key frame decodes each frame a
// bounded number of times, even when the cache holds only a fraction of the group.
TEST_F(DecoderWorkTest, StepsBackThroughAGroupDoNotDecodeItForEveryStep) {
    for (size_t frames : {size_t{1000}, size_t{12}}) {
        DecoderSettings settings;
        settings.CacheBytes = frames * 96 * 64 * 2;
        MediaDecoder decoder(settings);
        ASSERT_TRUE(decoder.LoadFile(path));
        ASSERT_TRUE(decoder.Seek(4 * kMicrosPerSecond, SeekBackward));
        ASSERT_TRUE(decoder.Decode());
        ASSERT_EQ(decoder.FramePTS(), 4 * kMicrosPerSecond);
        const long long before = decoder.DecodedFrameCount();
        for (int i = 1; i <= kGroup; ++i) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastError();
            ASSERT_EQ(decoder.FramePTS(), 4 * kMicrosPerSecond - i * 40000);
        }
        const long long work = decoder.DecodedFrameCount() - before;
        EXPECT_LE(work, (frames >= kGroup ? 2 : 6) * kGroup) << "cache of " << frames << " frames";
    }
}

// A cache bounded in frames of the source's size: one that holds a group walks back
// through it after playing into the next one, decoding the group once; half a group
// decodes part of it again. The bytes stay within the bound all along.
TEST_F(DecoderWorkTest, ACacheOfAGroupsFramesDecodesItOnceOnTheWayBack) {
    for (size_t frames : {size_t{kGroup} * 6 / 5 + 2, size_t{kGroup} / 2}) {
        DecoderSettings settings;
        settings.CacheFrames = frames;
        settings.CacheLeastBytes = 0;
        MediaDecoder decoder(settings);
        ASSERT_TRUE(decoder.LoadFile(path));
        for (int i = 0; i < 2 * kGroup + 20; ++i) ASSERT_TRUE(decoder.Decode());
        const long long before = decoder.DecodedFrameCount();
        for (int i = 1; i <= kGroup + 19; ++i) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastError();
            ASSERT_EQ(decoder.FramePTS(), (2 * kGroup + 19 - i) * 40000);
        }
        const long long work = decoder.DecodedFrameCount() - before;
        if (frames > size_t{kGroup})
            EXPECT_LE(work, kGroup + 1) << "cache of " << frames << " frames";
        else
            EXPECT_GT(work, kGroup + 1) << "cache of " << frames << " frames";
    }
}

// Pictures nothing refers to are decoded before an exact seek's target only as far back
// as the cache keeps frames, from the first seek of a decoder just opened on.
TEST_F(DecoderWorkTest, ExactSeekLeavesOutPicturesTheCacheCannotKeep) {
    for (size_t frames : {size_t{1000}, size_t{8}}) {
        DecoderSettings settings;
        settings.CacheFrames = frames;
        settings.CacheLeastBytes = 0;
        MediaDecoder decoder(settings);
        ASSERT_TRUE(decoder.LoadFile(path));
        const int64_t target = (kGroup + 45) * 40000;
        ASSERT_TRUE(decoder.Seek(target, SeekAny));
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(decoder.FramePTS(), target);
        if (frames > size_t{kGroup})
            EXPECT_GE(decoder.DecodedFrameCount(), 46) << "cache of " << frames << " frames";
        else
            EXPECT_LE(decoder.DecodedFrameCount(), 40) << "cache of " << frames << " frames";
        // Back over the frames left out, each picture its own time.
        for (int i = 1; i <= 20; ++i) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastError();
            EXPECT_EQ(decoder.FramePTS(), target - i * 40000);
        }
    }
}

TEST_F(DecoderWorkTest, ExactSeekDecodesAtMostOneGroup) {
    for (int64_t target : {int64_t{1960000}, int64_t{3000000}, int64_t{5480000}}) {
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(path));
        ASSERT_TRUE(decoder.Seek(target, SeekAny));
        ASSERT_TRUE(decoder.Decode());
        EXPECT_EQ(decoder.FramePTS(), target);
        EXPECT_LE(decoder.DecodedFrameCount(), kGroup + 4) << target;
    }
}


// Reading ahead: once the owner is idle just after a key frame, the group before it
// is decoded on the decoder's worker, and a step back finds it in the cache.
class ReadAheadTest : public ::testing::Test {
protected:
    static constexpr int kGroup = 60;
    static constexpr int64_t kFrame = 40000;
    void SetUp() override {
        path = test::MakeMedia("gop60.mp4",
                               "-f lavfi -i testsrc=size=320x240:rate=25:duration=5 -c:v libx264 -bf 2 -g 60 "
                               "-keyint_min 60 -sc_threshold 0 -pix_fmt yuv420p");
    }
    static DecoderSettings WithIdle(int idleMs) {
        DecoderSettings settings;
        settings.ReadAheadIdleMs = idleMs;
        return settings;
    }
    // The frame shown by a decoder that never reads ahead, moved straight to `time`.
    Bitmap Reference(int64_t time) {
        MediaDecoder reference(WithIdle(-1));
        EXPECT_TRUE(reference.LoadFile(path));
        EXPECT_TRUE(reference.Seek(time, SeekAny));
        EXPECT_TRUE(reference.Decode());
        Bitmap bitmap;
        EXPECT_TRUE(reference.CopyFrameToBitmap(bitmap));
        return bitmap;
    }
    static void ExpectSamePicture(MediaDecoder& decoder, const Bitmap& expected, const std::string& context) {
        Bitmap bitmap;
        ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << context;
        EXPECT_EQ(bitmap.Width, expected.Width) << context;
        EXPECT_TRUE(bitmap.Pixels == expected.Pixels) << context;
    }
    std::string path;
};

TEST_F(ReadAheadTest, AfterAnIdlePauseStepsBackThroughThePreviousGroupDecodeNothing) {
    // A delay long enough for the steps to end before the next read-ahead (of nothing,
    // before the first frame) would start.
    for (int idleMs : {1000, -1}) {
        const std::string context = "idle " + std::to_string(idleMs) + " ms";
        MediaDecoder decoder(WithIdle(idleMs));
        ASSERT_TRUE(decoder.LoadFile(path));
        ASSERT_TRUE(decoder.Seek(kGroup * kFrame, SeekBackward));
        ASSERT_TRUE(decoder.Decode());
        ASSERT_TRUE(decoder.Decode());
        ASSERT_EQ(decoder.FramePTS(), (kGroup + 1) * kFrame);
        ASSERT_EQ(decoder.WaitForReadAhead(), idleMs >= 0) << context;
        const long long before = decoder.DecodedFrameCount();
        for (int i = kGroup; i >= 0; --i) {
            ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastError() << " " << context;
            ASSERT_EQ(decoder.FramePTS(), i * kFrame) << context;
            // Every step back decodes nothing, the first one past the key frame included.
            if (idleMs >= 0) {
                ASSERT_EQ(decoder.DecodedFrameCount(), before) << context << " frame " << i;
            }
        }
        if (idleMs < 0) {
            EXPECT_GE(decoder.DecodedFrameCount() - before, kGroup) << context;
        }
        ExpectSamePicture(decoder, Reference(0), context);
        EXPECT_FALSE(decoder.DecodePreviousFrame()) << "nothing before the first frame";
        // Forward again from the cache, then on past it with the reader.
        for (int i = 1; i <= kGroup + 5; ++i) ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
        EXPECT_EQ(decoder.FramePTS(), (kGroup + 5) * kFrame) << context;
        ExpectSamePicture(decoder, Reference((kGroup + 5) * kFrame), context);
    }
}

// With no idle delay the worker starts at once, so the owner's next call meets it
// waiting, decoding or done, by chance: every call is answered as without it.
TEST_F(ReadAheadTest, CallsMetByAReadAheadAreAnsweredRight) {
    struct Call {
        const char* name;
        std::function<bool(MediaDecoder&)> call;
        int64_t frame;  // where it lands
    };
    const Call calls[] = {
        {"next frame", [](MediaDecoder& d) { return d.Decode(); }, kGroup + 2},
        {"previous frame", [](MediaDecoder& d) { return d.DecodePreviousFrame(); }, kGroup},
        {"two frames back, into the group before",
         [](MediaDecoder& d) { return d.DecodePreviousFrame() && d.DecodePreviousFrame(); }, kGroup - 1},
        {"exact seek", [](MediaDecoder& d) { return d.Seek(30 * kFrame, SeekAny) && d.Decode(); }, 30},
        {"previous key frame, twice",
         [](MediaDecoder& d) { return d.SeekPreviousKeyFrame() && d.SeekPreviousKeyFrame(); }, 0},
        {"next key frame", [](MediaDecoder& d) { return d.SeekNextKeyFrame(); }, 2 * kGroup},
        {"stream facts, then back",
         [](MediaDecoder& d) {
             return d.GetVideoStreamInfo().Width == 320 && d.VideoStreamCount() == 1 && d.DecodePreviousFrame() &&
                    d.DecodePreviousFrame() && d.DecodePreviousFrame();
         },
         kGroup - 2},
        {"reopened", [this](MediaDecoder& d) { return d.LoadFile(path) && d.Decode(); }, 0},
    };
    for (const Call& call : calls) {
        for (int pauseMs : {0, 3, 30}) {
            const std::string context = std::string(call.name) + " after " + std::to_string(pauseMs) + " ms";
            MediaDecoder decoder(WithIdle(0));
            ASSERT_TRUE(decoder.LoadFile(path));
            ASSERT_TRUE(decoder.Seek(kGroup * kFrame, SeekBackward));
            ASSERT_TRUE(decoder.Decode());
            ASSERT_TRUE(decoder.Decode());
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            ASSERT_TRUE(call.call(decoder)) << decoder.LastError() << " " << context;
            EXPECT_EQ(decoder.FramePTS(), call.frame * kFrame) << context;
            ExpectSamePicture(decoder, Reference(call.frame * kFrame), context);
            // A decoder closed while its worker may run.
            if (pauseMs == 3) decoder.CloseFile();
        }
    }
}

}  // namespace
}  // namespace orbisk
