// The preview decoder's picture memory (FramePool): pictures decoded into it must be
// the pictures FFmpeg's own allocator gives, stay so while their slots are reused
// for later pictures, and stay valid after the reader and its pool are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/decoder/FramePool.h"
#include "engine/decoder/MediaDecoder.h"
#include "engine/decoder/VideoReader.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orbisk {
namespace {

struct PoolSource {
    const char* name;
    const char* file;
    const char* args;
    bool pooled;  // the pool serves its pictures (else they are left to FFmpeg's allocator)
};

void PrintTo(const PoolSource& source, std::ostream* out) { *out << source.file; }

const PoolSource kSources[] = {
    // Frame threads and B-frames: pictures made on several threads, referenced out of order.
    {"H264FrameThreads", "pool-h264.mp4",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=2 -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p", true},
    // A size that fits no macroblock or line alignment.
    {"OddSize", "pool-odd.mkv", "-f lavfi -i testsrc=size=33x17:rate=25:duration=1 -c:v ffv1 -pix_fmt yuv420p", true},
    // Planes of two bytes a sample and full-height chroma.
    {"TenBit422", "pool-prores.mov",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=1 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le", true},
    // A palette picture: FFmpeg's allocator makes it.
    {"Palette", "pool-pal8.avi", "-f lavfi -i testsrc=size=48x32:rate=25:duration=1 -c:v png -pix_fmt pal8", false},
};

// The visible bytes of every plane, without the line padding.
std::vector<uint8_t> Pixels(const AVFrame* frame) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    int widths[4] = {};
    av_image_fill_linesizes(widths, format, frame->width);
    std::vector<uint8_t> bytes;
    const bool palette = desc->flags & AV_PIX_FMT_FLAG_PAL;
    for (int plane = 0; plane < (palette ? 1 : 4) && frame->data[plane]; ++plane) {
        const int rows = plane == 1 || plane == 2 ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* row = frame->data[plane] + static_cast<ptrdiff_t>(y) * frame->linesize[plane];
            bytes.insert(bytes.end(), row, row + widths[plane]);
        }
    }
    if (palette) bytes.insert(bytes.end(), frame->data[1], frame->data[1] + 1024);
    return bytes;
}

// Every frame of the source, kept as references, with or without the pool.
struct Decoded {
    std::vector<FramePtr> frames;
    FramePool::Figures figures;
};

Decoded DecodeAll(const std::string& path, bool pool, int threads) {
    Decoded out;
    VideoReader reader;
    EXPECT_EQ(reader.Open(path, ""), "");
    reader.UseFramePool(pool);
    const int stream = av_find_best_stream(reader.Format(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    EXPECT_EQ(reader.SelectVideoStream(stream, ReaderThreads{threads, FF_THREAD_FRAME}), "");
    EXPECT_EQ(reader.Pool() != nullptr, pool);
    FramePtr frame = MakeFrame();
    while (reader.ReadFrame(frame.get()) == 0) {
        out.frames.emplace_back(av_frame_clone(frame.get()));
        av_frame_unref(frame.get());
    }
    if (reader.Pool()) out.figures = reader.Pool()->Count();
    // The reader and its pool go here; the frames must not go with them.
    return out;
}

class FramePoolTest : public ::testing::TestWithParam<PoolSource> {};

TEST_P(FramePoolTest, PicturesMatchFfmpegsAllocatorAndOutliveTheReader) {
    const PoolSource& source = GetParam();
    const std::string path = test::MakeMedia(source.file, source.args);
    const Decoded expected = DecodeAll(path, false, 1);
    const Decoded pooled = DecodeAll(path, true, 4);
    ASSERT_FALSE(expected.frames.empty());
    ASSERT_EQ(pooled.frames.size(), expected.frames.size());
    for (size_t i = 0; i < expected.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(pooled.frames[i]->format, expected.frames[i]->format);
        EXPECT_EQ(Pixels(pooled.frames[i].get()), Pixels(expected.frames[i].get()));
    }
    if (source.pooled) {
        EXPECT_GT(pooled.figures.Served, 0);
        EXPECT_EQ(pooled.figures.PassedOn, 0);
        // Planes start where SIMD code may load them whole.
        for (const FramePtr& frame : pooled.frames)
            for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->data[plane]) % 64, 0u);
                EXPECT_EQ(frame->linesize[plane] % 64, 0);
            }
    } else {
        EXPECT_EQ(pooled.figures.Served, 0);
        EXPECT_GT(pooled.figures.PassedOn, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, FramePoolTest, ::testing::ValuesIn(kSources),
                         [](const auto& info) { return std::string(info.param.name); });

// Pictures dropped go back to the pool: reading the source again takes no more memory,
// and a limit below what the pictures kept need leaves the rest to FFmpeg, correctly.
TEST(FramePoolReuseTest, SlotsAreReusedAndTheLimitOnlyBoundsWhatIsKept) {
    const std::string path = test::MakeMedia(
        "pool-qvga.mp4",
        "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v libx264 -bf 3 -g 12 -pix_fmt yuv420p");
    const Decoded expected = DecodeAll(path, false, 1);
    struct Case {
        const char* name;
        size_t limit;
        bool passesOn;
    };
    // 4 MiB hold two of the small blocks such a limit gets: about 34 of the 50 pictures.
    for (const Case& c : {Case{"unbounded", 0, false}, Case{"4 MiB", size_t{4} << 20, true}}) {
        SCOPED_TRACE(c.name);
        VideoReader reader;
        ASSERT_EQ(reader.Open(path, ""), "");
        ASSERT_EQ(reader.SelectVideoStream(0, ReaderThreads{4, FF_THREAD_FRAME}), "");
        ASSERT_NE(reader.Pool(), nullptr);
        reader.Pool()->SetLimit(c.limit);
        size_t keptAfterFirst = 0;
        for (int pass = 0; pass < 3; ++pass) {
            ASSERT_GE(reader.SeekToStart(), 0);
            std::vector<FramePtr> kept;
            FramePtr frame = MakeFrame();
            while (reader.ReadFrame(frame.get()) == 0) {
                kept.emplace_back(av_frame_clone(frame.get()));
                av_frame_unref(frame.get());
            }
            ASSERT_EQ(kept.size(), expected.frames.size());
            for (size_t i = 0; i < kept.size(); ++i)
                ASSERT_EQ(Pixels(kept[i].get()), Pixels(expected.frames[i].get())) << "pass " << pass << " frame " << i;
            if (pass == 0) keptAfterFirst = reader.Pool()->Count().KeptBytes;
            EXPECT_EQ(reader.Pool()->Count().KeptBytes, keptAfterFirst) << "pass " << pass;
            if (c.limit > 0) {
                EXPECT_LE(keptAfterFirst, c.limit);
            }
        }
        // Only the decoder's own references are still out.
        EXPECT_LT(reader.Pool()->Count().BuffersOut, expected.frames.size());
        EXPECT_EQ(reader.Pool()->Count().PassedOn > 0, c.passesOn);
    }
}

// The decoder walking back and forth across groups with a cache smaller than a group,
// so that pictures are dropped and their slots reused all the time: every picture shown
// is the one a plain front-to-back decode gives at that position.
TEST(FramePoolDecoderTest, BackwardWalksAndSeeksShowTheRightPictures) {
    const std::string path = test::MakeMedia("pool-walk.mp4",
                                             "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 -c:v libx264 -bf 3 "
                                             "-g 25 -keyint_min 25 -sc_threshold 0 -pix_fmt yuv420p");
    DecoderSettings plain;
    plain.FramePool = false;
    plain.ReadAheadIdleMs = -1;
    MediaDecoder reference(plain);
    ASSERT_TRUE(reference.LoadFile(path));
    std::vector<int64_t> times;
    std::vector<std::vector<uint8_t>> pictures;
    while (reference.Decode()) {
        Bitmap bitmap;
        ASSERT_TRUE(reference.CopyFrameToBitmap(bitmap));
        times.push_back(reference.FramePTS());
        pictures.push_back(bitmap.Pixels);
    }
    ASSERT_EQ(times.size(), 75u);

    DecoderSettings small;
    small.CacheFrames = 10;
    small.CacheLeastBytes = 0;
    small.ReadAheadIdleMs = 0;  // the worker reads ahead into the pool between the steps too
    MediaDecoder decoder(small);
    ASSERT_TRUE(decoder.LoadFile(path));
    auto expectShown = [&](const char* step) {
        const auto at = std::find(times.begin(), times.end(), decoder.FramePTS());
        ASSERT_NE(at, times.end()) << step;
        Bitmap bitmap;
        ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap));
        EXPECT_EQ(bitmap.Pixels, pictures[static_cast<size_t>(at - times.begin())]) << step << " at " << *at;
    };
    ASSERT_TRUE(decoder.Seek(times.back(), SeekAny) && decoder.Decode());
    expectShown("last frame");
    // Back through all three groups, each crossing decoding the group before.
    for (size_t i = 1; i < times.size(); ++i) {
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastError();
        ASSERT_EQ(decoder.FramePTS(), times[times.size() - 1 - i]);
        expectShown("step back");
    }
    for (size_t target : {60u, 3u, 49u, 26u, 74u, 0u}) {
        // As the preview walks to a frame: back to its key frame, then on to it.
        ASSERT_TRUE(decoder.Seek(times[target], SeekBackward) && decoder.Decode()) << decoder.LastError();
        while (decoder.FramePTS() < times[target]) ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
        ASSERT_EQ(decoder.FramePTS(), times[target]);
        expectShown("exact seek");
        if (target + 1 < times.size()) {
            ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
            expectShown("next after the seek");
        }
    }
}

// Opening the next source in the same decoder keeps the picture memory only when that
// source's pictures fit the slots, and its pictures are still its own; closing lets it go.
TEST(FramePoolDecoderTest, TheNextSourceKeepsThePoolOnlyWhenItsPicturesFit) {
    const char* kBase = "-c:v libx264 -bf 2 -g 12 -pix_fmt yuv420p";
    const std::string first =
        test::MakeMedia("pool-next-a.mp4", std::string("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 ") + kBase);
    struct Case {
        const char* name;
        const char* file;
        const char* picture;
        bool kept;
    };
    const Case cases[] = {
        {"same size", "pool-next-same.mp4", "-f lavfi -i smptebars=size=160x120:rate=25:duration=1 ", true},
        {"smaller", "pool-next-small.mp4", "-f lavfi -i smptebars=size=64x48:rate=25:duration=1 ", false},
        {"larger", "pool-next-large.mp4", "-f lavfi -i smptebars=size=320x240:rate=25:duration=1 ", false},
    };
    DecoderSettings plain;
    plain.FramePool = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string next = test::MakeMedia(c.file, std::string(c.picture) + kBase);
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(first));
        while (decoder.Decode()) {
        }
        const size_t keptBefore = decoder.PoolFigures().KeptBytes;
        ASSERT_GT(keptBefore, 0u);
        ASSERT_TRUE(decoder.LoadFile(next));
        EXPECT_EQ(decoder.PoolFigures().KeptBytes, c.kept ? keptBefore : 0u);
        MediaDecoder reference(plain);
        ASSERT_TRUE(reference.LoadFile(next));
        int frames = 0;
        while (reference.Decode()) {
            ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
            Bitmap expected;
            Bitmap shown;
            ASSERT_TRUE(reference.CopyFrameToBitmap(expected));
            ASSERT_TRUE(decoder.CopyFrameToBitmap(shown));
            ASSERT_EQ(shown.Pixels, expected.Pixels) << "frame " << frames;
            ++frames;
        }
        EXPECT_EQ(frames, 25);
        EXPECT_GT(decoder.PoolFigures().Served, 0);
        decoder.CloseFile();
        EXPECT_EQ(decoder.PoolFigures().KeptBytes, 0u);
    }
}

}  // namespace
}  // namespace orbisk
