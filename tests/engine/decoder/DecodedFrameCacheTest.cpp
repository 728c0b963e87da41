// The run of cached frames: ordering, lookup, joining runs and the memory limit.
#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "engine/decoder/DecodedFrameCache.h"

namespace orbisk {
namespace {

// A tiny grey picture whose first byte carries a marker.
struct Picture {
    AVFrame* frame = av_frame_alloc();
    explicit Picture(uint8_t marker) {
        frame->format = 0;  // AV_PIX_FMT_YUV420P
        frame->width = 16;
        frame->height = 16;
        av_frame_get_buffer(frame, 0);
        frame->data[0][0] = marker;
    }
    ~Picture() { av_frame_free(&frame); }
};

size_t OneFrame() {
    Picture picture(0);
    return FrameBytes(picture.frame);
}

// Appends frames at 0, 40, 80 ... ms; every third one a key frame.
std::vector<int64_t> Fill(DecodedFrameCache& cache, int count, int64_t firstTime = 0) {
    std::vector<int64_t> seqs;
    for (int i = 0; i < count; ++i) {
        Picture picture(static_cast<uint8_t>(i));
        seqs.push_back(cache.Append(picture.frame, firstTime + i * 40000, i % 3 == 0));
    }
    return seqs;
}

TEST(DecodedFrameCache, FindsFramesByTimeAndKeyFrames) {
    DecodedFrameCache cache(size_t{1} << 30);
    const auto seqs = Fill(cache, 7);
    EXPECT_EQ(cache.FindExact(80000), seqs[2]);
    EXPECT_EQ(cache.FindExact(80001), -1);
    EXPECT_EQ(cache.FindAtOrBefore(119999), seqs[2]);
    EXPECT_EQ(cache.FindAtOrBefore(-1), -1);
    EXPECT_EQ(cache.FindAtOrBefore(1000000), seqs[6]);
    EXPECT_EQ(cache.KeyAtOrBefore(seqs[5]), seqs[3]);
    EXPECT_EQ(cache.KeyAtOrBefore(seqs[3]), seqs[3]);
    EXPECT_EQ(cache.KeyAtOrAfter(seqs[4]), seqs[6]);
    EXPECT_EQ(cache.KeyAtOrAfter(seqs[6] + 1), -1);
}

TEST(DecodedFrameCache, CachedFramesOutliveTheDecodersReference) {
    DecodedFrameCache cache(size_t{1} << 30);
    int64_t seq;
    {
        Picture picture(77);
        seq = cache.Append(picture.frame, 0, true);
    }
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
    EXPECT_EQ(later.At(laterSeqs[0] - 1).Time, 360000);
    EXPECT_EQ(later.At(first).Time, 0);
    for (int64_t s = later.First(); s < later.End(); ++s) EXPECT_NE(s, -1);
    EXPECT_FALSE(later.Has(-1));

    // Numbers go on down past -1 as further runs join in front.
    DecodedFrameCache single(size_t{1} << 30);
    Picture picture(1);
    single.Append(picture.frame, -40000, false);
    const int64_t front = later.PrependRun(single);
    EXPECT_EQ(front, first - 1);
    EXPECT_EQ(later.FindAtOrBefore(-1), front);
}

TEST(DecodedFrameCache, TrimKeepsTheFocusAndMoreFramesBehindThanAhead) {
    DecodedFrameCache cache(OneFrame() * 6);
    const auto seqs = Fill(cache, 20);
    const size_t droppedBack = cache.Trim(seqs[12]);
    EXPECT_LE(cache.Bytes(), cache.Limit());
    EXPECT_EQ(cache.Count(), 6u);
    ASSERT_TRUE(cache.Has(seqs[12]));
    const int64_t behind = seqs[12] - cache.First();
    const int64_t ahead = cache.End() - 1 - seqs[12];
    EXPECT_GT(behind, ahead);
    EXPECT_EQ(droppedBack, static_cast<size_t>(seqs[19] - (cache.End() - 1)));
    // The frames left are still one unbroken stretch.
    for (int64_t s = cache.First() + 1; s < cache.End(); ++s) EXPECT_EQ(cache.At(s).Time - cache.At(s - 1).Time, 40000);
}

TEST(DecodedFrameCache, ClearReleasesEverything) {
    DecodedFrameCache cache(size_t{1} << 30);
    const auto seqs = Fill(cache, 4);
    cache.Clear();
    EXPECT_TRUE(cache.Empty());
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_FALSE(cache.Has(seqs[0]));
    EXPECT_EQ(cache.End(), cache.First());
}

}  // namespace
}  // namespace orbisk
