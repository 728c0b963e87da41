// The probe and the source facts against a scripted decoder: which outcome each kind
// of source gets, what stays open, and how the last key frame is searched.
#include "source/SourceProbe.h"

#include <gtest/gtest.h>

#include "preview/FakeDecoder.h"

namespace orbisk {
namespace {

using test::FrameModel;
using test::MockDecoder;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// Decoder times are in microseconds; kMs turns milliseconds into them.
constexpr int64_t kMs = 1000;

// One source kind for the classification table: the container format name the decoder reports, its
// stream counts, and the outcome ProbeSource must choose.
struct ClassifyCase {
    const char* name;
    std::string format;
    int videoStreams;
    int audioStreams;
    int outcome;
};

class ProbeClassifyTest : public ::testing::TestWithParam<ClassifyCase> {};

// The table expects this order of rules. An image2 or png_pipe format is a still picture whatever
// its streams, and mp3 is audio-only even with a cover-art video stream. After that, any video
// stream makes a video, audio alone gives audio-only, and no streams gives unusable. Only a video
// keeps the file open; every other outcome closes it exactly once without reading a frame, and
// only an unusable source carries an error text.
TEST_P(ProbeClassifyTest, FirstMatchWinsAndOnlyAVideoStaysOpen) {
    const ClassifyCase& c = GetParam();
    NiceMock<MockDecoder> decoder;
    FrameModel model;
    // Frames are scripted so that any read of a closed source would show up in decoder.log.
    model.frames = test::EvenFrames(10, 100 * kMs, 5);
    decoder.Play(model);
    EXPECT_CALL(decoder, LoadFile("in.bin", "")).WillOnce(Return(true));
    ON_CALL(decoder, FormatName()).WillByDefault(Return(c.format));
    ON_CALL(decoder, VideoStreamCount()).WillByDefault(Return(c.videoStreams));
    ON_CALL(decoder, AudioStreamCount()).WillByDefault(Return(c.audioStreams));
    // A video source is handed on still open, so CloseFile must not be called for it.
    EXPECT_CALL(decoder, CloseFile()).Times(c.outcome == ProbeVideo ? 0 : 1);

    const SourceProbe probe = ProbeSource(decoder, "in.bin");
    EXPECT_EQ(probe.Outcome, c.outcome);
    EXPECT_EQ(probe.FormatName, c.format);
    EXPECT_EQ(probe.Error.empty(), c.outcome != ProbeUnusable);
    if (c.outcome != ProbeVideo) {
        EXPECT_TRUE(decoder.log.empty()) << "a closed source is not read";
    }
}

// The last lambda names each instance after its case, so a failing case is reported by its name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeClassifyTest,
                         ::testing::Values(ClassifyCase{"StillPicture", "image2", 1, 0, ProbeStillPicture},
                                           ClassifyCase{"Image2WinsEvenWithoutStreams", "image2", 0, 0,
                                                        ProbeStillPicture},
                                           ClassifyCase{"PngHasItsOwnDemuxer", "png_pipe", 1, 0, ProbeStillPicture},
                                           ClassifyCase{"Mp3WithCoverArt", "mp3", 1, 1, ProbeAudioOnly},
                                           ClassifyCase{"Mp3", "mp3", 0, 1, ProbeAudioOnly},
                                           ClassifyCase{"Video", "mov,mp4,m4a,3gp,3g2,mj2", 1, 1, ProbeVideo},
                                           ClassifyCase{"SilentVideo", "matroska,webm", 1, 0, ProbeVideo},
                                           ClassifyCase{"AudioOnly", "wav", 0, 1, ProbeAudioOnly},
                                           ClassifyCase{"NoStreams", "ffmetadata", 0, 0, ProbeUnusable}),
                         [](const auto& info) { return std::string(info.param.name); });

// When LoadFile fails, the probe still closes the decoder once and never seeks. It keeps the
// decoder's LastError text unchanged as its error.
TEST(ProbeSourceTest, UnopenableSourceKeepsTheDecodersReason) {
    NiceMock<MockDecoder> decoder;
    EXPECT_CALL(decoder, LoadFile("bad.xyz", "")).WillOnce(Return(false));
    EXPECT_CALL(decoder, LastError()).WillRepeatedly(Return("Unknown input format: bad.xyz"));
    EXPECT_CALL(decoder, CloseFile()).Times(1);
    EXPECT_CALL(decoder, Seek(_, _)).Times(0);
    const SourceProbe probe = ProbeSource(decoder, "bad.xyz");
    EXPECT_EQ(probe.Outcome, ProbeUnusable);
    EXPECT_EQ(probe.Error, "Unknown input format: bad.xyz");
}

// A 3-second video: 30 frames 100 ms apart, key frames every 10 frames.
class ProbeVideoTest : public ::testing::Test {
protected:
    // Stream indexes 1 for video and 0 for audio differ from the usual order, so the expected
    // indexes show they are copied from the decoder. The video stream's duration is -1, so the
    // source duration each test sets is the one in use.
    void SetUp() override {
        model.frames = test::EvenFrames(30, 100 * kMs, 10);
        decoder.Play(model);
        ON_CALL(decoder, LoadFile(_, _)).WillByDefault(Return(true));
        ON_CALL(decoder, FormatName()).WillByDefault(Return("matroska,webm"));
        ON_CALL(decoder, VideoStreamCount()).WillByDefault(Return(1));
        ON_CALL(decoder, AudioStreamCount()).WillByDefault(Return(1));
        ON_CALL(decoder, FirstVideoStream()).WillByDefault(Return(1));
        ON_CALL(decoder, FirstAudioStream()).WillByDefault(Return(0));
        VideoStreamInfo video;
        video.Duration = -1;
        video.FrameRate = {10, 1};
        ON_CALL(decoder, GetVideoStreamInfo(_)).WillByDefault(Return(video));
    }

    // Each test sets the container duration through here before probing.
    void SourceDuration(int64_t duration) {
        FileStreamInfo file;
        file.Duration = duration;
        ON_CALL(decoder, GetFileStreamInfo()).WillByDefault(Return(file));
    }

    FrameModel model;
    NiceMock<MockDecoder> decoder;
};

// Key frames sit at 0, 1 and 2 s. A forward seek to the stated 1.5 s lands on the next key frame
// at 2 s, which becomes LastKeyTime even though it is past the stated duration. The probe then
// seeks back to 0 and decodes the first frame.
TEST_F(ProbeVideoTest, LastKeyFrameFromASeekToTheEndThenBackToTheStart) {
    SourceDuration(1500 * kMs);  // a container that understates its length
    const SourceProbe probe = ProbeSource(decoder, "v.mkv");
    EXPECT_EQ(probe.Outcome, ProbeVideo);
    EXPECT_EQ(probe.VideoStreamIndex, 1);
    EXPECT_EQ(probe.AudioStreamIndex, 0);
    EXPECT_EQ(probe.SourceDuration, 1500 * kMs);
    EXPECT_EQ(probe.LastKeyTime, 2000 * kMs);
    EXPECT_TRUE(probe.FirstFrameDecoded);
    EXPECT_EQ(probe.FirstFrameTime, 0);
    // The log records the whole sequence: a forward seek to the source duration, one decode, a
    // backward seek to 0, and one decode.
    EXPECT_EQ(decoder.log, (std::vector<std::string>{"seek> 1500000", "decode 2000000", "seek< 0", "decode 0"}));
}

// When the forward seek to the end fails, LastKeyTime is -1. The log shows no seek back to 0
// before the first frame is decoded.
TEST_F(ProbeVideoTest, FailedSeekToTheEndMeansNoLastKeyFrame) {
    SourceDuration(3000 * kMs);
    // A source whose end cannot be sought (the decoder itself lands past-the-end seeks on the last key frame).
    model.refuseSeek = [](int64_t time, int flags) { return flags == SeekForward && time == 3000 * kMs; };
    const SourceProbe probe = ProbeSource(decoder, "v.mkv");
    EXPECT_EQ(probe.LastKeyTime, -1);
    EXPECT_EQ(probe.FirstFrameTime, 0);
    EXPECT_EQ(decoder.log, (std::vector<std::string>{"seek> 3000000 fail", "decode 0"}));
}

// The forward seek succeeds but the frame at 2 s cannot be decoded, so LastKeyTime stays kNoTime.
// The first frame is still read.
TEST_F(ProbeVideoTest, SeekWithoutAFrameAfterItLeavesTheUnsetTime) {
    SourceDuration(1500 * kMs);
    model.refuseDecode = [](int64_t pts) { return pts == 2000 * kMs; };
    const SourceProbe probe = ProbeSource(decoder, "v.mkv");
    EXPECT_EQ(probe.LastKeyTime, kNoTime);
    EXPECT_EQ(probe.FirstFrameTime, 0);
}

// A first frame that fails to decode does not change the outcome. The source stays a video, with
// FirstFrameDecoded false and FirstFrameTime set to kUnknownFirstFrame.
TEST_F(ProbeVideoTest, UndecodableFirstFrameLeavesItUnknown) {
    SourceDuration(3000 * kMs);
    model.refuseDecode = [](int64_t pts) { return pts == 0; };
    const SourceProbe probe = ProbeSource(decoder, "v.mkv");
    EXPECT_EQ(probe.Outcome, ProbeVideo);
    EXPECT_FALSE(probe.FirstFrameDecoded);
    EXPECT_EQ(probe.FirstFrameTime, kUnknownFirstFrame);
}

// ProbeSource fills StepCount from rate and duration. 10 s at 25 fps gives 250, and a stream
// duration of 4 s takes precedence, giving 100. With rate 0/0 it counts ten steps a second, so
// 12.34 s gives 123.
TEST_F(ProbeVideoTest, StepCountFollowsTheFrameRate) {
    struct Case {
        int64_t sourceDuration;
        int64_t streamDuration;
        Rational rate;
        int64_t steps;
    };
    const Case cases[] = {
        {10000 * kMs, -1, {25, 1}, 250},
        {10000 * kMs, 4000 * kMs, {25, 1}, 100},  // the stream's own duration wins
        {12340 * kMs, -1, {0, 0}, 123},           // unknown rate: ten steps a second
    };
    for (const Case& c : cases) {
        SourceDuration(c.sourceDuration);
        VideoStreamInfo video;
        video.Duration = c.streamDuration;
        video.FrameRate = c.rate;
        // Each iteration's ON_CALL overrides the earlier one, since gMock uses the newest matching
        // default action.
        ON_CALL(decoder, GetVideoStreamInfo(_)).WillByDefault(Return(video));
        EXPECT_EQ(ProbeSource(decoder, "v.mkv").StepCount, c.steps) << c.sourceDuration;
    }
}

// ReadSourceFacts copies the open source's facts into a task record. The frame rate is numerator /
// denominator as a double, with 0/0 expected to give 0. Each audio field keeps the decoder's -1
// when there is no audio.
TEST(ReadSourceFactsTest, CopiesTheOpenSourcesFacts) {
    struct Case {
        const char* name;
        Rational rate;
        bool audio;
        double frameRate;
    };
    const Case cases[] = {
        {"NtscWithAudio", {30000, 1001}, true, 30000.0 / 1001},
        {"SilentPal", {25, 1}, false, 25},
        {"RateUnknown", {0, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NiceMock<MockDecoder> decoder;
        // The forced format name is empty, so the stale SourceFormat set below must be replaced
        // with an empty string, not kept.
        ON_CALL(decoder, ForcedFormatName()).WillByDefault(Return(""));
        FileStreamInfo file;
        file.Duration = 12345678;
        ON_CALL(decoder, GetFileStreamInfo()).WillByDefault(Return(file));
        VideoStreamInfo video;
        video.Width = 640;
        video.Height = 360;
        video.FrameRate = c.rate;
        video.BitRate = 1200000;
        // Both stream-info calls take -1 and are expected exactly once per record.
        EXPECT_CALL(decoder, GetVideoStreamInfo(-1)).WillOnce(Return(video));
        AudioStreamInfo audio;  // -1 everywhere: what the decoder says without audio
        if (c.audio) {
            audio.BitRate = 128000;
            audio.SampleRate = 44100;
            audio.Channels = 2;
        }
        EXPECT_CALL(decoder, GetAudioStreamInfo(-1)).WillOnce(Return(audio));

        // NewTaskSettings supplies the source path, which ReadSourceFacts must leave as it is.
        TaskSettings record = NewTaskSettings("/media/in.mp4");
        record.SourceFormat = "stale";
        ReadSourceFacts(decoder, record);
        EXPECT_EQ(record.SourceFormat, "");
        EXPECT_EQ(record.Duration, 12345678);
        EXPECT_EQ(record.SrcSize.Width, 640);
        EXPECT_EQ(record.SrcSize.Height, 360);
        EXPECT_DOUBLE_EQ(record.SrcFrameRate, c.frameRate);
        EXPECT_EQ(record.SrcVideoBitRate, 1200000);
        EXPECT_EQ(record.SrcAudioBitRate, c.audio ? 128000 : -1);
        EXPECT_EQ(record.SrcSampleRate, c.audio ? 44100 : -1);
        EXPECT_EQ(record.SrcChannels, c.audio ? 2 : -1);
        EXPECT_EQ(record.SourceFile, "/media/in.mp4");
    }
}

}  // namespace
}  // namespace orbisk
