// Walks through sources picture by picture and judges every picture the decoder
// copies out by its content: the MD5 of the RGB bitmap against the ffmpeg tool's
// framemd5 of the same conversion. A frame told apart from its neighbours by a
// wrong time would show up here as a picture shown twice or skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavutil/md5.h>
}

namespace orbisk {
namespace {

struct WalkSource {
    const char* name;
    const char* file;
    const char* args;
};

void PrintTo(const WalkSource& source, std::ostream* out) { *out << source.file; }

#define WALK_PICTURE "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 "

const WalkSource kSources[] = {
    // A raw H.264 stream with B-frames: no packet and no frame carries a time stamp.
    {"RawH264WithoutStamps", "walk-raw.h264", WALK_PICTURE "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p"},
    // An MPEG-2 elementary stream: stamps only where the parser can guess them.
    {"Mpeg2Elementary", "walk-raw.m2v", WALK_PICTURE "-c:v mpeg2video -bf 2 -g 12"},
    // MPEG-2 with B-frames in a program stream, which seeks by bisection.
    {"Mpeg2ProgramStream", "walk-mpeg2.mpg", WALK_PICTURE "-c:v mpeg2video -bf 2 -g 12 -f vob"},
    // Every picture a key frame, full-range colours.
    {"MjpegAvi", "walk-mjpeg.avi", WALK_PICTURE "-c:v mjpeg -q:v 5"},
    // VP9 with hidden reference pictures inside superframes.
    {"Vp9WebM", "walk-vp9.webm", WALK_PICTURE "-c:v libvpx-vp9 -g 12 -deadline realtime -cpu-used 8"},
    // AVI with B-frames: packets carry decoding stamps only.
    {"Mpeg4AviDecodingStampsOnly", "walk-mpeg4.avi", WALK_PICTURE "-c:v mpeg4 -bf 2 -g 12"},
};

std::string Md5(const Bitmap& bitmap) {
    uint8_t digest[16];
    // framemd5 hashes the packed picture: rows without padding.
    std::vector<uint8_t> packed;
    packed.reserve(static_cast<size_t>(bitmap.Width) * 3 * bitmap.Height);
    for (int y = 0; y < bitmap.Height; ++y) {
        const uint8_t* row = bitmap.Pixels.data() + static_cast<size_t>(y) * bitmap.Stride;
        packed.insert(packed.end(), row, row + bitmap.Width * 3);
    }
    av_md5_sum(digest, packed.data(), static_cast<int>(packed.size()));
    char text[33];
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

// What the tool decodes, every picture as it comes (no frame dropped or repeated),
// converted to RGB the way the decoder converts it.
std::vector<std::string> ToolPictures(const std::string& path) {
    std::string out;
    test::RunCommand("ffmpeg -nostdin -v error -i " + test::ShellQuote(path) +
                         " -map 0:v:0 -fps_mode passthrough -pix_fmt rgb24 -sws_flags bilinear+accurate_rnd"
                         " -f framemd5 - 2>/dev/null",
                     &out);
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::string hash = line.substr(line.rfind(',') + 1);
        hash.erase(0, hash.find_first_not_of(' '));
        hashes.push_back(hash);
    }
    return hashes;
}

class PictureWalkTest : public ::testing::TestWithParam<WalkSource> {
protected:
    void SetUp() override {
        path = test::MakeMedia(GetParam().file, GetParam().args);
        expected = ToolPictures(path);
        ASSERT_GE(expected.size(), 70u);
        decoder = std::make_unique<MediaDecoder>();
        ASSERT_TRUE(decoder->LoadFile(path, "")) << decoder->LastError();
    }

    std::string Shown() { return ShownBy(*decoder); }
    static std::string ShownBy(MediaDecoder& d) {
        Bitmap bitmap;
        EXPECT_TRUE(d.CopyFrameToBitmap(bitmap)) << d.LastError();
        return Md5(bitmap);
    }

    // Decodes from the start to the end: the time and picture of every frame.
    void WalkForward(std::vector<int64_t>& times, std::vector<std::string>& pictures) {
        ASSERT_TRUE(decoder->Seek(0, SeekBackward)) << decoder->LastError();
        while (decoder->Decode(-1)) {
            times.push_back(decoder->FramePTS());
            pictures.push_back(Shown());
        }
    }

    // Index of the frame whose time is `time`, -1 when none.
    static int IndexOf(const std::vector<int64_t>& times, int64_t time) {
        const auto found = std::find(times.begin(), times.end(), time);
        return found == times.end() ? -1 : static_cast<int>(found - times.begin());
    }

    std::string path;
    std::vector<std::string> expected;
    std::unique_ptr<MediaDecoder> decoder;
};

TEST_P(PictureWalkTest, ForwardShowsEveryPictureOnceInOrderWithRisingTimes) {
    std::vector<int64_t> times;
    std::vector<std::string> pictures;
    WalkForward(times, pictures);
    EXPECT_EQ(pictures, expected);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]) << "frame " << i;
}

TEST_P(PictureWalkTest, BackwardShowsEveryPictureOnceInReverse) {
    std::vector<int64_t> times;
    std::vector<std::string> pictures;
    WalkForward(times, pictures);
    ASSERT_FALSE(times.empty());
    ASSERT_TRUE(decoder->Seek(times.back(), SeekAny));
    ASSERT_TRUE(decoder->Decode(-1));
    std::vector<std::string> backward{Shown()};
    std::vector<int64_t> backTimes{decoder->FramePTS()};
    while (decoder->DecodePreviousFrame(-1)) {
        backward.push_back(Shown());
        backTimes.push_back(decoder->FramePTS());
    }
    std::reverse(backward.begin(), backward.end());
    std::reverse(backTimes.begin(), backTimes.end());
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(backTimes, times) << "a frame keeps its time whichever way it was reached";
}

TEST_P(PictureWalkTest, JumpsLandOnThePictureOfTheirTime) {
    std::vector<int64_t> times;
    std::vector<std::string> pictures;
    WalkForward(times, pictures);
    ASSERT_EQ(pictures.size(), expected.size());
    const int count = static_cast<int>(times.size());
    // Far and near, forward and back, into groups and onto their first pictures.
    const int order[] = {count - 1, 3, count / 2, count / 2 - 1, 12, 11, 0, count - 2, 25, 40, 13};
    for (int i : order) {
        ASSERT_TRUE(decoder->Seek(times[i], SeekAny)) << decoder->LastError();
        ASSERT_TRUE(decoder->Decode(-1)) << decoder->LastError();
        EXPECT_EQ(decoder->FramePTS(), times[i]) << "jump to frame " << i;
        EXPECT_EQ(Shown(), expected[i]) << "jump to frame " << i;
        // One step on from there is the next picture.
        if (i + 1 < count) {
            ASSERT_TRUE(decoder->Decode(-1));
            EXPECT_EQ(Shown(), expected[i + 1]) << "step after frame " << i;
        }
    }
}

// A cache of a few pictures makes every step back past it and every far jump a walk,
// decoded on the walks' own frame threads (single steps on one thread): the pictures
// are those of the tool all the same.
TEST_P(PictureWalkTest, WalksOnTheirOwnThreadsShowTheSamePictures) {
    // Bare MPEG-2 finds no earlier frame by seeking: only a cache of the whole source steps back in it.
    if (std::string(GetParam().name) == "Mpeg2Elementary") GTEST_SKIP() << "walks back in bare MPEG-2";
    std::vector<int64_t> times;
    std::vector<std::string> pictures;
    WalkForward(times, pictures);
    ASSERT_EQ(pictures.size(), expected.size());
    DecoderSettings settings;
    settings.CacheFrames = 8;
    settings.CacheLeastBytes = 0;
    settings.Threads = ReaderThreads{1, 0};
    settings.WalkThreads = ReaderThreads{4, FF_THREAD_FRAME};
    MediaDecoder walker(settings);
    ASSERT_TRUE(walker.LoadFile(path, "")) << walker.LastError();

    ASSERT_TRUE(walker.Seek(times.back(), SeekAny));
    ASSERT_TRUE(walker.Decode(-1));
    std::vector<std::string> backward{ShownBy(walker)};
    while (walker.DecodePreviousFrame(-1)) backward.push_back(ShownBy(walker));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);

    const int count = static_cast<int>(times.size());
    const int order[] = {count / 2, 5, count - 1, 30, 29, count / 3};
    for (int i : order) {
        ASSERT_TRUE(walker.Seek(times[i], SeekAny)) << walker.LastError();
        ASSERT_TRUE(walker.Decode(-1)) << walker.LastError();
        EXPECT_EQ(walker.FramePTS(), times[i]) << "jump to frame " << i;
        EXPECT_EQ(ShownBy(walker), expected[i]) << "jump to frame " << i;
        for (int step = 1; step <= 3 && i + step < count; ++step) {
            ASSERT_TRUE(walker.Decode(-1));
            EXPECT_EQ(ShownBy(walker), expected[i + step]) << "step " << step << " after frame " << i;
        }
    }
}

// The group before a key frame, read ahead while the owner is idle just after it,
// holds the tool's pictures: the steps back over it decode nothing. (Where the landing
// on the key frame already cached that group, as in the program stream, nothing is read.)
TEST_P(PictureWalkTest, GroupReadAheadShowsTheSamePictures) {
    if (std::string(GetParam().name) == "Mpeg2Elementary") GTEST_SKIP() << "walks back in bare MPEG-2";
    DecoderSettings settings;
    // Long enough for the steps below to end before the next read-ahead starts.
    settings.ReadAheadIdleMs = 1000;
    settings.CacheFrames = 30;  // less than the source: the seek below starts a new run
    settings.CacheLeastBytes = 0;
    MediaDecoder ahead(settings);
    ASSERT_TRUE(ahead.LoadFile(path, "")) << ahead.LastError();
    // A first walk teaches the decoder where the key frames are, as stampless sources need.
    std::vector<int64_t> times;
    std::vector<int> keys;
    while (ahead.Decode(-1)) {
        if (ahead.FrameIsKey()) keys.push_back(static_cast<int>(times.size()));
        times.push_back(ahead.FramePTS());
    }
    ASSERT_EQ(times.size(), expected.size());
    const auto key = std::find_if(keys.begin() + 1, keys.end(), [](int index) { return index >= 24; });
    ASSERT_NE(key, keys.end());
    const int previousKey = *(key - 1);
    ASSERT_TRUE(ahead.Seek(times[*key], SeekBackward)) << ahead.LastError();
    ASSERT_TRUE(ahead.Decode(-1));
    ASSERT_TRUE(ahead.Decode(-1));
    ASSERT_EQ(ahead.FramePTS(), times[*key + 1]);
    ahead.WaitForReadAhead();
    const long long decoded = ahead.DecodedFrameCount();
    for (int i = *key; i >= previousKey; --i) {
        ASSERT_TRUE(ahead.DecodePreviousFrame(-1)) << ahead.LastError();
        ASSERT_EQ(ahead.FramePTS(), times[i]);
        EXPECT_EQ(ShownBy(ahead), expected[i]) << "frame " << i;
    }
    EXPECT_EQ(ahead.DecodedFrameCount(), decoded);
}

TEST_P(PictureWalkTest, KeyFrameStepsShowKeyPicturesInOrder) {
    // Known gap: in a bare MPEG-2 stream the key frames found by reading packets
    // after a byte seek are not yet the pictures a walk from the start shows.
    if (std::string(GetParam().name) == "Mpeg2Elementary") GTEST_SKIP() << "key frame steps in bare MPEG-2";
    std::vector<int64_t> times;
    std::vector<std::string> pictures;
    WalkForward(times, pictures);
    ASSERT_TRUE(decoder->Seek(0, SeekBackward));
    ASSERT_TRUE(decoder->Decode(-1));
    int last = IndexOf(times, decoder->FramePTS());
    int steps = 0;
    while (decoder->SeekNextKeyFrame(-1)) {
        const int index = IndexOf(times, decoder->FramePTS());
        ASSERT_GT(index, last) << "key frame steps only move forward";
        EXPECT_TRUE(decoder->FrameIsKey());
        EXPECT_EQ(Shown(), expected[index]) << "key frame " << index;
        last = index;
        ++steps;
    }
    EXPECT_GE(steps, 1);
    // And back again, one key frame at a time.
    while (decoder->SeekPreviousKeyFrame(-1)) {
        const int index = IndexOf(times, decoder->FramePTS());
        ASSERT_GE(index, 0);
        ASSERT_LT(index, last) << "previous key frame steps only move back";
        EXPECT_EQ(Shown(), expected[index]) << "key frame " << index;
        last = index;
    }
    EXPECT_EQ(last, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, PictureWalkTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk
