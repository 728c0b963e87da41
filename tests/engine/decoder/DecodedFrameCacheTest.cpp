// The run of cached frames: ordering, lookup, joining runs and the memory limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/decoder/DecodedFrameCache.h"

namespace orbisk {
namespace {

// A tiny grey picture whose first byte carries a marker.
struct Picture {
    // The frame is allocated in the member initialiser, so it already exists when the constructor
    // body sets its format and size.
    AVFrame* frame = av_frame_alloc();
    explicit Picture(uint8_t marker, int side = 16) {
        frame->format = 0;  // AV_PIX_FMT_YUV420P
        frame->width = side;
        frame->height = side;
        av_frame_get_buffer(frame, 0);
        frame->data[0][0] = marker;
    }
    ~Picture() { av_frame_free(&frame); }
};

// Gives the byte count FrameBytes reports for one blank picture of the given side; the tests use
// it as the unit for byte limits.
size_t OneFrame(int side = 16) {
    Picture picture(0, side);
    return FrameBytes(picture.frame);
}

// Appends frames at 0, 40, 80 ... ms; every third one a key frame.
std::vector<int64_t> Fill(DecodedFrameCache& cache, int count, int64_t firstTime = 0) {
    std::vector<int64_t> seqs;
    for (int i = 0; i < count; ++i) {
        Picture picture(static_cast<uint8_t>(i));
        // Frame i gets time firstTime + i * 40000 (for example, i = 2 gives 80000) and is a key
        // frame when i % 3 == 0, so with seven frames the keys are indices 0, 3 and 6.
        seqs.push_back(cache.Append(picture.frame, firstTime + i * 40000, i % 3 == 0));
    }
    return seqs;
}

TEST(DecodedFrameCache, FindsFramesByTimeAndKeyFrames) {
    // A 1 GiB byte limit, far above seven small pictures, so no frame is dropped here.
    DecodedFrameCache cache(size_t{1} << 30);
    const auto seqs = Fill(cache, 7);
    EXPECT_EQ(cache.FindExact(80000), seqs[2]);
    EXPECT_EQ(cache.FindExact(80001), -1);
    // 119999 lies between the frames at 80000 and 120000, so the earlier one, index 2, is
    // expected.
    EXPECT_EQ(cache.FindAtOrBefore(119999), seqs[2]);
    EXPECT_EQ(cache.FindAtOrBefore(-1), -1);
    EXPECT_EQ(cache.FindAtOrBefore(1000000), seqs[6]);
    EXPECT_EQ(cache.KeyAtOrBefore(seqs[5]), seqs[3]);
    EXPECT_EQ(cache.KeyAtOrBefore(seqs[3]), seqs[3]);
    EXPECT_EQ(cache.KeyAtOrAfter(seqs[4]), seqs[6]);
    // Past the last key frame there is none, so -1 is expected.
    EXPECT_EQ(cache.KeyAtOrAfter(seqs[6] + 1), -1);
}

TEST(DecodedFrameCache, CachedFramesOutliveTheDecodersReference) {
    DecodedFrameCache cache(size_t{1} << 30);
    int64_t seq;
    {
        Picture picture(77);
        seq = cache.Append(picture.frame, 0, true);
    }
    // The Picture and its frame are already freed here, so the marker byte can only come from the
    // cache's own reference.
    EXPECT_EQ(cache.At(seq).Frame->data[0][0], 77);
    EXPECT_EQ(cache.At(seq).Bytes, OneFrame());
}

// Frames put in front of a run keep the numbers of the frames already there, and no
// frame is ever numbered -1, the "none" of the callers.
TEST(DecodedFrameCache, EarlierRunJoinsInFrontWithStableNumbers) {
    DecodedFrameCache later(size_t{1} << 30);
    const auto laterSeqs = Fill(later, 3, 400000);
    DecodedFrameCache earlier(size_t{1} << 30);
    Fill(earlier, 10, 0);
    const int64_t first = later.PrependRun(earlier);
    EXPECT_TRUE(earlier.Empty());
    EXPECT_EQ(later.Count(), 13u);
    EXPECT_EQ(first, later.First());
    EXPECT_EQ(later.At(laterSeqs[0]).Time, 400000);
    // The frame just before the later run's first is the earlier run's last, at 9 * 40000 =
    // 360000.
    EXPECT_EQ(later.At(laterSeqs[0] - 1).Time, 360000);
    EXPECT_EQ(later.At(first).Time, 0);
    for (int64_t s = later.First(); s < later.End(); ++s) EXPECT_NE(s, -1);
    EXPECT_FALSE(later.Has(-1));

    // Numbers go on down past -1 as further runs join in front.
    DecodedFrameCache single(size_t{1} << 30);
    Picture picture(1);
    // One 40 ms step before time 0, so it belongs in front of everything already joined.
    single.Append(picture.frame, -40000, false);
    const int64_t front = later.PrependRun(single);
    EXPECT_EQ(front, first - 1);
    // A time of -1 now finds the frame at -40000, not "none".
    EXPECT_EQ(later.FindAtOrBefore(-1), front);
}

TEST(DecodedFrameCache, TrimKeepsTheFocusAndMoreFramesBehindThanAhead) {
    // A byte limit equal to six pictures, so trimming twenty frames must leave six.
    DecodedFrameCache cache(OneFrame() * 6);
    const auto seqs = Fill(cache, 20);
    // The returned count is compared below with the frames missing past the new end. For example,
    // if the run now ends at seqs[14], it is 5.
    const size_t droppedBack = cache.Trim(seqs[12]);
    EXPECT_LE(cache.Bytes(), cache.Limit());
    EXPECT_EQ(cache.Count(), 6u);
    ASSERT_TRUE(cache.Has(seqs[12]));
    const int64_t behind = seqs[12] - cache.First();
    const int64_t ahead = cache.End() - 1 - seqs[12];
    // With six frames kept around index 12, more of them must lie before it than after it.
    EXPECT_GT(behind, ahead);
    EXPECT_EQ(droppedBack, static_cast<size_t>(seqs[19] - (cache.End() - 1)));
    // The frames left are still one unbroken stretch.
    for (int64_t s = cache.First() + 1; s < cache.End(); ++s) EXPECT_EQ(cache.At(s).Time - cache.At(s - 1).Time, 40000);
}

// A bound in frames counts pictures of the size appended, within its least and most bytes.
TEST(DecodedFrameCache, BoundInFramesHoldsThatManyPicturesOfTheirOwnSize) {
    struct Case {
        const char* name;
        int side;
        CacheBound bound;
        size_t held;  // frames the run keeps of 60 appended
    };
    const size_t small = OneFrame(16);
    const size_t large = OneFrame(128);
    // This keeps the large and small cases apart, so a bound that ignored picture size would fail
    // them.
    ASSERT_GT(large, 4 * small);
    const Case cases[] = {
        {"frames", 16, {100 * small, 10, 0}, 10},
        {"the same count of larger pictures", 128, {100 * large, 10, 0}, 10},
        {"at least the least bytes", 16, {100 * small, 10, 25 * small}, 25},
        {"never more than the most bytes", 128, {7 * large, 10, 25 * large}, 7},
        {"the most bytes alone", 16, {12 * small, 0, 0}, 12},
    };
    for (const Case& c : cases) {
        DecodedFrameCache cache(c.bound);
        int64_t seq = -1;
        for (int i = 0; i < 60; ++i) {
            Picture picture(static_cast<uint8_t>(i), c.side);
            seq = cache.Append(picture.frame, i * 40000, i % 3 == 0);
            cache.Trim(seq);
            // After every Append and Trim, the bytes held must not exceed MostBytes, or two of the
            // current pictures when that is larger.
            ASSERT_LE(cache.Bytes(), std::max(c.bound.MostBytes, 2 * FrameBytes(picture.frame))) << c.name;
        }
        EXPECT_EQ(cache.Count(), c.held) << c.name;
        // Trimming around the newest frame always keeps that frame.
        EXPECT_EQ(cache.Back().Time, 59 * 40000) << c.name;
    }
}

TEST(DecodedFrameCache, LargerPicturesRaiseTheBoundOfAFrameCount) {
    DecodedFrameCache cache(CacheBound{size_t{1} << 30, 10, 0});
    Fill(cache, 5);
    // After five 16-pixel pictures, the ten-frame bound is counted in bytes of that size.
    EXPECT_EQ(cache.Limit(), 10 * OneFrame(16));
    Picture larger(0, 128);
    cache.Append(larger.frame, 1000000, true);
    // One 128-pixel picture is enough to raise the bound to ten pictures of the larger size.
    EXPECT_EQ(cache.Limit(), 10 * OneFrame(128));
}

TEST(DecodedFrameCache, ClearReleasesEverything) {
    DecodedFrameCache cache(size_t{1} << 30);
    const auto seqs = Fill(cache, 4);
    cache.Clear();
    EXPECT_TRUE(cache.Empty());
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_FALSE(cache.Has(seqs[0]));
    // An empty cache has First equal to End, so loops from First to End run zero times.
    EXPECT_EQ(cache.End(), cache.First());
}

}  // namespace
}  // namespace orbisk
