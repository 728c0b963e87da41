/*
 * Checks what FfmpegCapabilities reports an encoder will accept: sample rates, frame rates, frame
 * sizes, channel counts and the least bit rate. The answers are held against the encoders' own
 * lists, against opening the encoder through libavcodec, and against the ffmpeg command-line tool
 * run through a shell. An empty list means the encoder takes any value, is unknown, or is not of
 * that media type. The thread test builds its own FfmpegCodecCapabilities, so that no remembered
 * trial result is shared with the other tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/ffmpeg/FfmpegCodecCapabilities.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

// Linear search; the Rational overload below relies on Rational's equality operator, so 30000/1001
// and 2997/100 count as different values.
bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool Contains(const std::vector<Rational>& list, Rational value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Opens the encoder for real, as the conversion will.
bool AudioEncoderOpens(const char* name, int rate) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->sample_rate = rate;
    context->time_base = {1, rate};
    // Takes the first sample format the encoder lists, so the only thing varied between trials is
    // the rate.
    context->sample_fmt = codec->sample_fmts[0];
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&context->ch_layout, &stereo);
    // Raises every message's level far past any printed level, so the refusals this helper expects
    // do not reach the log.
    context->log_level_offset = 100;
    // Only the sign of the result is used: a negative error code means the encoder refused the
    // settings, and the context is freed either way.
    const bool opens = avcodec_open2(context, codec, nullptr) >= 0;
    avcodec_free_context(&context);
    return opens;
}

TEST(FfmpegCodecCapabilitiesTest, SampleRatesFromTheEncodersList) {
    const ICodecCapabilities& caps = FfmpegCapabilities();
    const std::vector<int> ac3 = caps.SampleRates("ac3");
    // ac3 lists its rates, and the answer is exactly that list in ascending order, so 22050 is
    // absent.
    EXPECT_EQ(ac3, (std::vector<int>{32000, 44100, 48000}));
    EXPECT_FALSE(Contains(ac3, 22050));

    const std::vector<int> mp3 = caps.SampleRates("libmp3lame");
    EXPECT_TRUE(Contains(mp3, 44100));
    EXPECT_TRUE(Contains(mp3, 8000));
    EXPECT_FALSE(Contains(mp3, 96000));
    // The answer must be sorted ascending; the nearest-value helpers and the front()/back() uses
    // below depend on that order.
    EXPECT_TRUE(std::is_sorted(mp3.begin(), mp3.end()));

    EXPECT_TRUE(Contains(caps.SampleRates("aac"), 96000));
}

TEST(FfmpegCodecCapabilitiesTest, SampleRatesByTrialOpeningWhenTheEncoderListsNone) {
    const std::vector<int> wma = FfmpegCapabilities().SampleRates("wmav2");
    // wmav2 lists no rates, so these nine come from trial opening. The loop confirms that each one
    // really opens, and 96000 is confirmed refused.
    EXPECT_EQ(wma, (std::vector<int>{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}));
    // Every rate offered must open for real, and the refused one must not.
    for (int rate : wma) EXPECT_TRUE(AudioEncoderOpens("wmav2", rate)) << rate;
    EXPECT_FALSE(AudioEncoderOpens("wmav2", 96000));
    EXPECT_FALSE(Contains(FfmpegCapabilities().SampleRates("wmav1"), 96000));
}

TEST(FfmpegCodecCapabilitiesTest, NoListMeansAnyOrUnknown) {
    const ICodecCapabilities& caps = FfmpegCapabilities();
    // An empty answer covers three cases alike: an encoder that takes every rate, a name with no
    // encoder, and a video encoder asked for sample rates.
    EXPECT_TRUE(caps.SampleRates("pcm_s16le").empty()) << "takes every rate";
    EXPECT_TRUE(caps.SampleRates("no_such_encoder").empty());
    EXPECT_TRUE(caps.SampleRates("libx264").empty()) << "not an audio encoder";
    EXPECT_TRUE(caps.FrameRates("libx264").empty());
    EXPECT_TRUE(caps.FrameRates("mpeg4").empty());
    EXPECT_TRUE(caps.FrameRates("no_such_encoder").empty());
}

TEST(FfmpegCodecCapabilitiesTest, FrameRatesOnlyThoseTheEncoderOpensWith) {
    const std::vector<Rational> mpeg1 = FfmpegCapabilities().FrameRates("mpeg1video");
    // mpeg1video lists its frame rates, but only those it opens with at normal strictness survive.
    EXPECT_TRUE(Contains(mpeg1, Rational{24000, 1001}));
    EXPECT_TRUE(Contains(mpeg1, Rational{25, 1}));
    EXPECT_TRUE(Contains(mpeg1, Rational{30000, 1001}));
    EXPECT_TRUE(Contains(mpeg1, Rational{60, 1}));
    // Listed by the encoder, refused at normal strictness.
    EXPECT_FALSE(Contains(mpeg1, Rational{15, 1}));
    // Eight of the listed rates remain once 15 fps, which is listed but refused, is dropped.
    EXPECT_EQ(mpeg1.size(), 8u);

    const std::vector<Rational> mpeg2 = FfmpegCapabilities().FrameRates("mpeg2video");
    EXPECT_TRUE(Contains(mpeg2, Rational{25, 1}));
    EXPECT_TRUE(Contains(mpeg2, Rational{30000, 1001}));
}

// The requested width and height, the pixel format (empty for none given), and the size
// NearestFrameSize must return.
struct SizeCase {
    const char* encoder;
    const char* pixFmt;
    int width, height;
    int wantWidth, wantHeight;
};

// Gives gtest a readable label for a failing parameter instead of a byte dump.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.encoder << " " << c.pixFmt << " " << c.width << "x" << c.height;
}

class NearestFrameSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(NearestFrameSizeTest, GivesASizeTheEncoderAccepts) {
    const SizeCase& c = GetParam();
    const auto size = FfmpegCapabilities().NearestFrameSize(c.encoder, c.pixFmt, c.width, c.height);
    EXPECT_EQ(size, std::make_pair(c.wantWidth, c.wantHeight));
}

// For libx264 yuv420p, 321x241 gives 320x240, and with no pixel format given 1919x1081 gives
// 1918x1080. For yuv422p only the width is made even (321x241 gives 320x241), and yuv444p keeps
// both. h263 moves to one of its fixed sizes: 320x240 gives 352x288, 100x80 gives 128x96,
// 1920x1080 gives 1408x1152. An unknown encoder or an audio encoder returns the size unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, NearestFrameSizeTest,
                         ::testing::ValuesIn(std::vector<SizeCase>{
                             {"libx264", "yuv420p", 321, 241, 320, 240},
                             {"libx264", "yuv420p", 320, 240, 320, 240},
                             {"libx264", "", 1919, 1081, 1918, 1080},
                             {"libx264", "yuv422p", 321, 241, 320, 241},
                             {"libx264", "yuv444p", 321, 241, 321, 241},
                             {"mpeg4", "", 641, 479, 640, 478},
                             {"wmv2", "", 322, 242, 322, 242},
                             {"h263", "", 320, 240, 352, 288},
                             {"h263", "yuv420p", 176, 144, 176, 144},
                             {"h263", "", 160, 120, 176, 144},
                             {"h263", "", 100, 80, 128, 96},
                             {"h263", "", 1920, 1080, 1408, 1152},
                             {"h263", "", 640, 480, 704, 576},
                             {"no_such_encoder", "", 321, 241, 321, 241},
                             {"ac3", "", 321, 241, 321, 241},
                         }));

// Runs the tool by name, overwriting any earlier output, quietly and without reading stdin. The
// output goes to the shell-quoted temp path, whose extension picks the container, and success
// means exit code 0.
bool ToolEncodes(const std::string& source, const std::string& words, const std::string& file) {
    const std::string command = "ffmpeg -y -hide_banner -loglevel quiet -nostdin " + source + " " + words + " " +
                                test::ShellQuote(test::TempDir() + "/" + file) + " 2>&1";
    return test::RunCommand(command) == 0;
}

// The container has its say too: the MP4 muxer refuses MP3 below 16 kHz,
// QuickTime and Matroska do not; a muxer that refuses the codec outright
// cannot tell rates apart, so the encoder's list stands.
TEST(FfmpegCodecCapabilitiesTest, SampleRatesForTheEncoderInsideTheContainer) {
    const ICodecCapabilities& caps = FfmpegCapabilities();
    const std::vector<int> mp3 = caps.SampleRates("libmp3lame");
    const std::vector<int> below16k{8000, 11025, 12000};
    const struct {
        const char* container;
        bool takesLowRates;
    } cases[] = {{"mp4", false}, {"psp", false}, {"mov", true}, {"mkv", true}, {"avi", true}, {"3gp", true}};
    // For every container, the three rates below 16 kHz are present exactly when it takes low
    // rates, and every encoder rate from 16000 up stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.container);
        const std::vector<int> rates = caps.SampleRatesIn("libmp3lame", c.container);
        for (int rate : below16k) EXPECT_EQ(Contains(rates, rate), c.takesLowRates) << rate;
        for (int rate : mp3) {
            if (rate >= 16000) {
                EXPECT_TRUE(Contains(rates, rate)) << rate;
            }
        }
    }
    // PCM in wav still means any rate. Where the container cannot tell rates apart, as with ac3 in
    // mkv or an unknown container, the encoder's own list is returned. aac in mp4 keeps 8000, so
    // the MP4 refusal does not reach aac's low rates.
    EXPECT_TRUE(caps.SampleRatesIn("pcm_s16le", "wav").empty()) << "takes every rate";
    EXPECT_EQ(caps.SampleRatesIn("ac3", "mkv"), caps.SampleRates("ac3"));
    EXPECT_EQ(caps.SampleRatesIn("libmp3lame", "no_such_container"), mp3);
    EXPECT_TRUE(Contains(caps.SampleRatesIn("aac", "mp4"), 8000));
}

// What the answers promise, held against the ffmpeg tool: a value offered is one
// the tool encodes with, a value left out is one it fails on.
TEST(FfmpegCodecCapabilitiesTest, AnswersAgreeWithTheTool) {
    // Both sources are generated by the tool's lavfi input and last 0.3 s, so no media file is
    // needed.
    const std::string tone = "-f lavfi -i sine=duration=0.3";
    const std::string picture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.3";
    const ICodecCapabilities& caps = FfmpegCapabilities();

    EXPECT_FALSE(ToolEncodes(tone, "-ar 96000 -c:a wmav2", "a.wma"));
    // back() is the highest rate offered for wmav2; the tool must encode at it, while 96000 fails
    // above.
    EXPECT_TRUE(ToolEncodes(tone, "-ar " + std::to_string(caps.SampleRates("wmav2").back()) + " -c:a wmav2", "b.wma"));

    // The least bit rate: the tool encodes at it and fails a kilobit below.
    const int wmaLeast = caps.MinimumBitRate("wmav2");
    // Guards the subtraction below: a least rate of 1000 or lower would make "a kilobit below"
    // zero or negative.
    ASSERT_GT(wmaLeast, 1000);
    EXPECT_TRUE(ToolEncodes(tone, "-c:a wmav2 -b:a " + std::to_string(wmaLeast), "c.wma"));
    EXPECT_FALSE(ToolEncodes(tone, "-c:a wmav2 -b:a " + std::to_string(wmaLeast - 1000), "d.wma"));
    // A zero least bit rate covers both an encoder with no floor and a video encoder.
    EXPECT_EQ(caps.MinimumBitRate("aac"), 0) << "takes any rate";
    EXPECT_EQ(caps.MinimumBitRate("libx264"), 0) << "not an audio encoder";

    // 8000 Hz MP3 in .mp4 is refused by the muxer; front() of the container-aware list is the
    // lowest rate that MP4 takes for MP3.
    EXPECT_FALSE(ToolEncodes(tone, "-ar 8000 -c:a libmp3lame", "a.mp4"));
    EXPECT_TRUE(ToolEncodes(
        tone, "-ar " + std::to_string(caps.SampleRatesIn("libmp3lame", "mp4").front()) + " -c:a libmp3lame", "b.mp4"));

    EXPECT_FALSE(ToolEncodes(picture, "-r 15 -c:v mpeg1video", "a.mpg"));
    // 15 fps is refused by mpeg1video, and the nearest accepted rate, 24000/1001 per the mixer
    // test, must encode.
    const Rational rate = NearestEncoderFrameRate("mpeg1video", {15, 1});
    EXPECT_TRUE(ToolEncodes(
        picture, "-r " + std::to_string(rate.num) + "/" + std::to_string(rate.den) + " -c:v mpeg1video", "b.mpg"));

    EXPECT_FALSE(ToolEncodes(picture, "-s 320x240 -c:v h263", "a.3gp"));
    // h263 refuses 320x240; the nearest size it accepts is 352x288 per the size table.
    const auto size = caps.NearestFrameSize("h263", "", 320, 240);
    EXPECT_TRUE(ToolEncodes(
        picture, "-s " + std::to_string(size.first) + "x" + std::to_string(size.second) + " -c:v h263", "b.3gp"));

    EXPECT_FALSE(ToolEncodes(picture, "-s 321x241 -c:v wmv2", "a.wmv"));
    // wmv2 refuses the odd 321x241, and the size returned must be one the tool accepts.
    const auto even = caps.NearestFrameSize("wmv2", "", 321, 241);
    EXPECT_TRUE(ToolEncodes(
        picture, "-s " + std::to_string(even.first) + "x" + std::to_string(even.second) + " -c:v wmv2", "b.wmv"));
}

// Trials are remembered; asking from several threads at once must give the
// same answers as asking from one.
TEST(FfmpegCodecCapabilitiesTest, AnswersFromSeveralThreads) {
    // A fresh instance with nothing remembered, so the four threads race through the first trial
    // openings of wmav1 and wmv1 together.
    FfmpegCodecCapabilities fresh;
    std::vector<std::thread> threads;
    std::vector<std::vector<int>> rates(4);
    std::vector<std::pair<int, int>> sizes(4);
    for (int i = 0; i < 4; ++i) {
        // The lambda captures by reference; each thread writes only its own slot i of vectors
        // sized in advance, so the vectors need no lock.
        threads.emplace_back([&, i] {
            rates[i] = fresh.SampleRates("wmav1");
            sizes[i] = fresh.NearestFrameSize("wmv1", "", 321, 241);
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        // Every thread must see the nine trial rates and the size 320x240, the same as one thread
        // would.
        EXPECT_EQ(rates[i].size(), 9u);
        EXPECT_EQ(sizes[i], std::make_pair(320, 240));
    }
}

TEST(FfmpegCodecCapabilitiesTest, NearestHelpersForTheMixer) {
    // 22050 has no lower ac3 rate, so the nearest is 32000. 46000 is 1900 from 44100 and 2000 from
    // 48000, so 44100 is chosen. 96000 falls back to wmav2's highest rate, and pcm_s16le lists
    // none, so 37800 is kept.
    EXPECT_EQ(NearestEncoderSampleRate("ac3", 22050), 32000);
    EXPECT_EQ(NearestEncoderSampleRate("ac3", 46000), 44100);
    EXPECT_EQ(NearestEncoderSampleRate("wmav2", 96000), 48000);
    EXPECT_EQ(NearestEncoderSampleRate("pcm_s16le", 37800), 37800);

    // 2997/100 is nearest to 30000/1001, not equal to it. libx264 lists no rates, so 15/1 comes
    // back unchanged.
    EXPECT_EQ(NearestEncoderFrameRate("mpeg1video", {15, 1}), (Rational{24000, 1001}));
    EXPECT_EQ(NearestEncoderFrameRate("mpeg1video", {2997, 100}), (Rational{30000, 1001}));
    EXPECT_EQ(NearestEncoderFrameRate("libx264", {15, 1}), (Rational{15, 1}));

    // libmp3lame takes at most two channels, so six gives 2 and one stays 1. ac3 keeps six, and
    // pcm_s16le takes any count.
    EXPECT_EQ(NearestEncoderChannelCount("libmp3lame", 6), 2);
    EXPECT_EQ(NearestEncoderChannelCount("libmp3lame", 1), 1);
    EXPECT_EQ(NearestEncoderChannelCount("ac3", 6), 6);
    EXPECT_EQ(NearestEncoderChannelCount("wmav2", 6), 2) << "lists no layouts, opens with two at most";
    EXPECT_EQ(NearestEncoderChannelCount("wmav2", 1), 1);
    EXPECT_EQ(NearestEncoderChannelCount("pcm_s16le", 6), 6);
    // ac3 lists channel layouts; a video encoder has none.
    EXPECT_FALSE(EncoderChannelLayouts("ac3").empty());
    EXPECT_TRUE(EncoderChannelLayouts("libx264").empty());
}

}  // namespace
}  // namespace orbisk
