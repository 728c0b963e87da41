// The probe and the source facts on real files, opened with the engine's decoder and
// judged against ffprobe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "engine/decoder/MediaDecoder.h"
#include "source/SourceProbe.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

using test::MakeMedia;
using test::ShellQuote;

// Two seconds at 25 frames a second with a key frame every 12 frames; both the outcome and the
// facts tests build files from it.
const std::string kVideo = "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -g 12 -pix_fmt yuv420p";
const std::string kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2";

// Builds a PNG first, then an MP3 that carries it as an attached picture, so ffprobe counts a
// video stream (checked below) while the probe must still class the file as audio only.
std::string CoverArtMp3() {
    const std::string cover = MakeMedia("probe-cover.png", "-f lavfi -i testsrc=size=64x64 -frames:v 1");
    return MakeMedia("probe-cover.mp3", kTone + " -i " + ShellQuote(cover) +
                                            " -map 0:a -map 1:v -c:a libmp3lame -c:v png"
                                            " -disposition:v:0 attached_pic -id3v2_version 3");
}

std::string Junk() {
    // Writes 4096 bytes from a fixed formula, the same on every run, which the UnknownBytes case
    // expects the probe to reject.
    const std::string path = test::TempDir() + "/junk.bin";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) % 251));
    return path;
}

// make builds or names the file only when its case runs; outcome is the Probe value the case
// expects.
struct OutcomeCase {
    const char* name;
    std::function<std::string()> make;
    int outcome;
};

class ProbeOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ProbeOutcomeTest, ClassifiesTheFile) {
    const OutcomeCase& c = GetParam();
    const std::string path = c.make();
    // Only a video source is left open, on the frame whose time the probe reports; every other
    // outcome leaves the decoder with a stream count of -1, and an Error text exists exactly when
    // the outcome is unusable.
    std::unique_ptr<IDecoder> decoder = CreateFfmpegDecoder();
    const SourceProbe probe = ProbeSource(*decoder, path);
    EXPECT_EQ(probe.Outcome, c.outcome) << probe.FormatName << " " << probe.Error;
    if (c.outcome == ProbeVideo) {
        EXPECT_GT(decoder->VideoStreamCount(), 0) << "a video source stays open";
        EXPECT_EQ(decoder->FramePTS(), probe.FirstFrameTime) << "on its first frame";
    } else {
        EXPECT_EQ(decoder->VideoStreamCount(), -1) << "every other source is closed again";
    }
    EXPECT_EQ(probe.Error.empty(), c.outcome != ProbeUnusable);
}

// The case names become the test names; Missing points at a path that is never created.
INSTANTIATE_TEST_SUITE_P(
    Files, ProbeOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Video", [] { return MakeMedia("probe-video.mp4", kVideo); }, ProbeVideo},
        OutcomeCase{"Mp3WithCoverArt", CoverArtMp3, ProbeAudioOnly},
        OutcomeCase{"Mp3", [] { return MakeMedia("probe-plain.mp3", kTone + " -c:a libmp3lame"); }, ProbeAudioOnly},
        OutcomeCase{"Wav", [] { return MakeMedia("probe-tone.wav", kTone); }, ProbeAudioOnly},
        OutcomeCase{"StillPng",
                    [] { return MakeMedia("probe-still.png", "-f lavfi -i testsrc=size=64x64 -frames:v 1"); },
                    ProbeStillPicture},
        OutcomeCase{"StillJpeg",
                    [] { return MakeMedia("probe-still.jpg", "-f lavfi -i testsrc=size=64x64 -frames:v 1"); },
                    ProbeStillPicture},
        OutcomeCase{"UnknownBytes", Junk, ProbeUnusable},
        OutcomeCase{"Missing", [] { return test::TempDir() + "/missing.mp4"; }, ProbeUnusable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProbeOutcomeFixtureTest, CoverArtIsAVideoStreamToFFmpeg) {
    // Without this the Mp3WithCoverArt case would not show that the name decides first.
    EXPECT_EQ(test::Probe(CoverArtMp3()).StreamCount("video"), 1);
}

struct FactsCase {
    const char* name;
    const char* file;
    std::string args;
    // Whether the file has an audio stream whose facts must match ffprobe too.
    bool audio;
};

// "30000/1001" as a number; 0 for "0/0" or an empty text.
double RateValue(const std::string& text) {
    // A text with no slash also gives 0; "30000/1001" gives about 29.97.
    const auto slash = text.find('/');
    if (slash == std::string::npos) return 0;
    const double den = std::stod(text.substr(slash + 1));
    return den == 0 ? 0 : std::stod(text.substr(0, slash)) / den;
}

// ffprobe leaves out (or says "N/A" for) a bit rate the container does not state.
void ExpectBitRate(int32_t actual, const test::ProbeResult& judge, const std::string& type) {
    const std::string judged = judge.Stream(type, "bit_rate");
    if (judged.empty() || judged == "N/A") return;
    EXPECT_EQ(actual, std::stoll(judged)) << type;
}

class SourceFactsTest : public ::testing::TestWithParam<FactsCase> {};

TEST_P(SourceFactsTest, MatchFfprobe) {
    const FactsCase& c = GetParam();
    const std::string path = MakeMedia(c.file, c.args);
    const test::ProbeResult judge = test::Probe(path);
    ASSERT_TRUE(judge.ok);

    std::unique_ptr<IDecoder> decoder = CreateFfmpegDecoder();
    const SourceProbe probe = ProbeSource(*decoder, path);
    ASSERT_EQ(probe.Outcome, ProbeVideo) << probe.Error;
    TaskSettings record = NewTaskSettings(path);
    // ReadSourceFacts reads from the decoder that ProbeSource left open on the video, so the probe
    // must come first; the Duration it fills must equal the probe's and lie within 1000 µs of
    // ffprobe's seconds times 10^6.
    ReadSourceFacts(*decoder, record);

    EXPECT_EQ(record.SourceFormat, "") << "the format was detected, not forced";
    EXPECT_NEAR(record.Duration, std::stod(judge.Get("format.duration")) * 1e6, 1000);
    EXPECT_EQ(record.Duration, probe.SourceDuration);
    EXPECT_EQ(record.SrcSize.Width, std::stoi(judge.Stream("video", "width")));
    EXPECT_EQ(record.SrcSize.Height, std::stoi(judge.Stream("video", "height")));
    // The average rate when the file tells it, else the base rate.
    double rate = RateValue(judge.Stream("video", "avg_frame_rate"));
    if (rate == 0) rate = RateValue(judge.Stream("video", "r_frame_rate"));
    EXPECT_NEAR(record.SrcFrameRate, rate, 1e-6);
    ExpectBitRate(record.SrcVideoBitRate, judge, "video");
    if (c.audio) {
        EXPECT_EQ(record.SrcSampleRate, std::stoi(judge.Stream("audio", "sample_rate")));
        EXPECT_EQ(record.SrcChannels, std::stoi(judge.Stream("audio", "channels")));
        ExpectBitRate(record.SrcAudioBitRate, judge, "audio");
    } else {
        // Without an audio stream every audio fact reads -1.
        EXPECT_EQ(record.SrcSampleRate, -1);
        EXPECT_EQ(record.SrcChannels, -1);
        EXPECT_EQ(record.SrcAudioBitRate, -1);
    }
}

// The NTSC file checks a fractional rate and a 96 kb/s stereo track; for the Matroska file
// ExpectBitRate skips each bit rate that ffprobe leaves out or gives as N/A.
INSTANTIATE_TEST_SUITE_P(Files, SourceFactsTest,
                         ::testing::Values(FactsCase{"SilentMp4", "probe-video.mp4", kVideo, false},
                                           FactsCase{
                                               "NtscWithStereoAudioMp4", "facts-av.mp4",
                                               "-f lavfi -i testsrc=size=176x144:rate=30000/1001:duration=2 " + kTone +
                                                   " -ac 2 -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 96k -shortest",
                                               true},
                                           FactsCase{"MatroskaStatesNoBitRates", "facts-av.mkv",
                                                     "-f lavfi -i testsrc=size=160x90:rate=24:duration=2 " + kTone +
                                                         " -c:v libx264 -pix_fmt yuv420p -c:a libvorbis -shortest",
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO that sends nothing, with no writer or with one that stays silent,
// never holds the caller: the probe gives up after the decoder's limit with a
// plain reason, and at once when the owner's interrupt is set.
TEST(ProbeFifo, ASilentFifoFailsWithAReasonInBoundedTimeAndTheInterruptEndsItAtOnce) {
    using Clock = std::chrono::steady_clock;
    const std::string fifo = test::TempDir() + "/silent-probe.ts";
    // mkfifo fails on a path that exists, so a FIFO left from an earlier run is removed first.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int limit = IDecoder::kIdleLimitMs;
    for (bool withWriter : {false, true}) {
        // The first pass opens no writer; the second opens the FIFO read and write without
        // blocking, which holds a writer end open that never sends a byte. Both passes must end
        // near the idle limit, no sooner than 100 ms before it and within 1.5 s after it.
        const int writer = withWriter ? open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC) : -1;
        MediaDecoder decoder;
        const auto start = Clock::now();
        const SourceProbe probe = ProbeSource(decoder, fifo);
        const auto took = Clock::now() - start;
        if (writer >= 0) close(writer);
        EXPECT_EQ(probe.Outcome, ProbeUnusable) << "writer " << withWriter;
        // rfind at position 0 checks that the reason starts with this text; the FIFO's path must
        // also appear in it.
        EXPECT_EQ(probe.Error.rfind("Nothing arrived to read in 3 s", 0), 0u) << probe.Error;
        EXPECT_NE(probe.Error.find(fifo), std::string::npos) << probe.Error;
        EXPECT_GE(took, std::chrono::milliseconds(limit - 100)) << "writer " << withWriter;
        EXPECT_LT(took, std::chrono::milliseconds(limit + 1500)) << "writer " << withWriter;
    }

    std::atomic<bool> interrupt{false};
    MediaDecoder decoder;
    decoder.SetInterrupt(&interrupt);
    // Another thread sets the interrupt after 300 ms, while the probe waits on the FIFO, which has
    // no writer in this part.
    std::thread trip([&interrupt] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        interrupt = true;
    });
    const auto start = Clock::now();
    const SourceProbe probe = ProbeSource(decoder, fifo);
    const auto took = Clock::now() - start;
    // Joined before the checks, so the flag is set by the time LoadFile is tried below.
    trip.join();
    EXPECT_EQ(probe.Outcome, ProbeUnusable);
    EXPECT_FALSE(probe.Error.empty());
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "the interrupt, not the limit, ended it";
    // A set interrupt refuses every later opening too, a file's among them.
    EXPECT_FALSE(decoder.LoadFile(MakeMedia("probe-after-interrupt.mp4", kVideo)));
    // Removes the FIFO from the temporary directory.
    unlink(fifo.c_str());
}

}  // namespace
}  // namespace orbisk
