// The preview decoder and the transcoder open a source the same way and take
// the same streams from it, so the facts the decoder reports (and a task
// stores) describe the streams that are converted, and a name that reads like
// a URL is a file to both.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/decoder/MediaDecoder.h"
#include "engine/transcode/TranscodeRun.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::Probe;
using test::ProbeResult;
using test::TempDir;

const bool kQuietLibraries = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
}();

// Converts into Matroska with encoders that keep size, rate and channels: the
// output's streams show which source streams were taken.
ProbeResult Convert(const std::string& source, const std::string& target) {
    fs::remove(target);
    const test::TranscodeRun run = test::RunTranscode(source, "", "-c:v mpeg4 -c:a pcm_s16le", target);
    EXPECT_TRUE(run.result.completed) << run.result.error;
    return Probe(target);
}

class SourceChoiceTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SourceChoiceTest, TheFactsReportedAreThoseOfTheStreamsConverted) {
    const std::string source = test::FirstStreamsMislead(GetParam());
    MediaDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(source)) << decoder.LastError();
    EXPECT_EQ(decoder.VideoStreamCount(), 2);
    EXPECT_EQ(decoder.AudioStreamCount(), 2);
    EXPECT_EQ(decoder.FirstVideoStream(), 1);
    EXPECT_EQ(decoder.FirstAudioStream(), 3);
    const VideoStreamInfo video = decoder.GetVideoStreamInfo(-1);
    const AudioStreamInfo audio = decoder.GetAudioStreamInfo(-1);
    EXPECT_EQ(video.StreamIndex, 1);
    EXPECT_EQ(audio.StreamIndex, 3);

    // The preview shows the film (blue), not the still picture (red).
    ASSERT_TRUE(decoder.Decode()) << decoder.LastError();
    Bitmap bitmap;
    ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << decoder.LastError();
    ASSERT_EQ(bitmap.Width, 160);
    ASSERT_EQ(bitmap.Height, 120);
    const unsigned char* middle = bitmap.Pixels.data() + 60 * bitmap.Stride + 80 * 3;
    EXPECT_LT(middle[0], 40);
    EXPECT_GT(middle[2], 215);

    const ProbeResult converted =
        Convert(source, (fs::path(TempDir()) / (std::string("choice-") + GetParam() + ".mkv")).string());
    ASSERT_TRUE(converted.ok);
    ASSERT_EQ(converted.StreamCount("video"), 1);
    ASSERT_EQ(converted.StreamCount("audio"), 1);
    EXPECT_EQ(converted.Stream("video", "width"), std::to_string(video.Width));
    EXPECT_EQ(converted.Stream("video", "height"), std::to_string(video.Height));
    EXPECT_EQ(converted.Stream("video", "r_frame_rate"),
              std::to_string(video.FrameRate.num) + "/" + std::to_string(video.FrameRate.den));
    EXPECT_EQ(converted.Stream("audio", "channels"), std::to_string(audio.Channels));
    EXPECT_EQ(converted.Stream("audio", "sample_rate"), std::to_string(audio.SampleRate));
    // And those are the film and the stereo sound.
    EXPECT_EQ(video.Width, 160);
    EXPECT_EQ(audio.Channels, 2);
    EXPECT_EQ(audio.SampleRate, 44100);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceChoiceTest, ::testing::Values("mp4", "mkv"),
                         [](const auto& info) { return std::string(info.param); });

// Names in a work folder of their own that FFmpeg would read as URLs: "co:" is
// no protocol ("Protocol not found"), "pipe:0" would read standard input and
// "file:" would lose its first five letters.
TEST(SourcePath, ANameThatReadsLikeAUrlIsAFile) {
    const fs::path folder = fs::path(TempDir()) / "url-names";
    fs::create_directories(folder);
    const std::string film = test::FirstStreamsMislead("mkv");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{before};

    for (const std::string stored : {"co:lon.mkv", "pipe:0", "file:x.mkv"}) {
        fs::copy_file(film, folder / stored, fs::copy_options::overwrite_existing);
        for (const std::string& name : {stored, (folder / stored).string()}) {
            SCOPED_TRACE(name);
            MediaDecoder decoder;
            ASSERT_TRUE(decoder.LoadFile(name)) << decoder.LastError();
            EXPECT_EQ(decoder.FormatName(), "matroska,webm");
            EXPECT_TRUE(decoder.Decode()) << decoder.LastError();

            InputSpec input;
            input.fileName = name;
            std::string error;
            EXPECT_TRUE(Transcoder::ProbeInput(input, error)) << error;
            const ProbeResult converted = Convert(name, (folder / "out.mkv").string());
            EXPECT_EQ(converted.Stream("video", "width"), "160");
        }
    }

    // A missing one is told by its own name, by both.
    MediaDecoder decoder;
    EXPECT_FALSE(decoder.LoadFile("no:such.mkv"));
    EXPECT_NE(decoder.LastError().find("(no:such.mkv: No such file or directory"), std::string::npos)
        << decoder.LastError();
    InputSpec input;
    input.fileName = "no:such.mkv";
    std::string error;
    EXPECT_FALSE(Transcoder::ProbeInput(input, error));
    EXPECT_NE(error.find("no:such.mkv"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace orbisk
