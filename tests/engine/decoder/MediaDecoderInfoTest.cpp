// What the preview decoder tells about a source before any navigation: stream
// facts, the opening outcome for every kind of file, error texts, and the RGB
// copy of a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

using test::MakeMedia;

// Builds a 2 s, 160x120, 25 fps H.264 clip with a 440 Hz AAC track and a title tag. The tests
// below rely on the video input being stream 0 and the sound stream 1, in the order of the two
// inputs.
std::string VideoWithSound() {
    return MakeMedia("info-av.mp4",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest -metadata title=Orbisk");
}

// The 22050 Hz rate differs from the 44100 Hz of the clip above, so a sample-rate check tells
// which source is loaded.
std::string ToneWav() {
    return MakeMedia("info-tone.wav", "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1");
}

std::string RedPng() { return MakeMedia("info-red.png", "-f lavfi -i color=c=red:size=64x48 -frames:v 1"); }

// Writes 64 KiB of pseudo-random bytes from a fixed seed, so every run writes the same file.
// LoadFailuresSayWhy expects it to be refused as damaged or not media.
std::string RandomBytes() {
    const std::string path = test::TempDir() + "/noise.dat";
    std::ofstream out(path, std::ios::binary);
    std::mt19937 random(11);
    for (int i = 0; i < 64 * 1024; ++i) out.put(static_cast<char>(random() & 0xff));
    return path;
}

// Every fact is checked against ffprobe on the same file. ffprobe prints seconds, and the decoder
// reports microseconds.
TEST(MediaDecoderInfo, StreamFactsOfAVideoWithSound) {
    const std::string path = VideoWithSound();
    const auto probe = test::Probe(path);
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(path)) << decoder->LastError();

    EXPECT_EQ(decoder->FormatName(), probe.Get("format.format_name"));
    EXPECT_EQ(decoder->ForcedFormatName(), "");
    EXPECT_EQ(decoder->VideoStreamCount(), 1);
    EXPECT_EQ(decoder->AudioStreamCount(), 1);
    EXPECT_EQ(decoder->FirstVideoStream(), 0);
    EXPECT_EQ(decoder->FirstAudioStream(), 1);

    const FileStreamInfo file = decoder->GetFileStreamInfo();
    // The probe's seconds times 1e6 give microseconds, for example "2.000000" gives 2000000. The 2
    // µs margin absorbs the rounding of ffprobe's text.
    EXPECT_NEAR(file.Duration, std::stod(probe.Get("format.duration")) * 1e6, 2);
    EXPECT_NEAR(file.StartTime, std::stod(probe.Get("format.start_time")) * 1e6, 2);
    EXPECT_GT(file.BitRate, 0);
    bool titled = false;
    // The whole tag list is scanned rather than indexed, so other tags the muxer adds in any order
    // do not matter.
    for (const auto& [key, value] : file.Tags) titled |= key == "title" && value == "Orbisk";
    EXPECT_TRUE(titled);

    const VideoStreamInfo video = decoder->GetVideoStreamInfo();
    EXPECT_EQ(video.StreamIndex, 0);
    EXPECT_EQ(video.Width, 160);
    EXPECT_EQ(video.Height, 120);
    EXPECT_EQ(video.FrameRate, (Rational{25, 1}));
    EXPECT_NEAR(video.Duration, std::stod(probe.Stream("video", "duration")) * 1e6, 2);
    EXPECT_EQ(video.CodecName, "h264");
    EXPECT_EQ(video.PixelFormat, "yuv420p");
    EXPECT_GT(video.BitRate, 0);
    // An explicit index 0 must name the same stream that the call without an index picked.
    EXPECT_EQ(decoder->GetVideoStreamInfo(0).Width, 160);

    const AudioStreamInfo audio = decoder->GetAudioStreamInfo();
    EXPECT_EQ(audio.StreamIndex, 1);
    EXPECT_EQ(audio.SampleRate, 44100);
    EXPECT_EQ(audio.Channels, 1);
    EXPECT_EQ(audio.CodecName, "aac");
    EXPECT_GT(audio.BitRate, 0);
}

TEST(MediaDecoderInfo, StreamQueriesNameTheWrongIndex) {
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(VideoWithSound()));
    // Each failed query leaves -1 in the sizes, rates and durations and 0/1 in the frame rate.
    // LastError tells an index out of range apart from a stream of the other kind.
    const struct {
        int stream;
        bool video;
        const char* error;
    } cases[] = {
        {7, true, "stream index #7 is invalid."},
        {1, true, "stream #1 is not video stream."},
        {0, false, "stream #0 is not audio stream."},
        {9, false, "stream index #9 is invalid."},
    };
    for (const auto& c : cases) {
        if (c.video) {
            const VideoStreamInfo info = decoder->GetVideoStreamInfo(c.stream);
            EXPECT_EQ(info.Width, -1);
            EXPECT_EQ(info.Height, -1);
            EXPECT_EQ(info.Duration, -1);
            EXPECT_EQ(info.FrameRate, (Rational{0, 1}));
        } else {
            const AudioStreamInfo info = decoder->GetAudioStreamInfo(c.stream);
            EXPECT_EQ(info.SampleRate, -1);
            EXPECT_EQ(info.Channels, -1);
            EXPECT_EQ(info.BitRate, -1);
        }
        EXPECT_EQ(decoder->LastError(), c.error);
    }
}

TEST(MediaDecoderInfo, ClosedDecoderReportsFileNotLoaded) {
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(VideoWithSound()));
    // Decoding first gives the decoder a current frame, so the kNoTime check below shows that
    // CloseFile drops it.
    ASSERT_TRUE(decoder->Decode());
    decoder->CloseFile();

    EXPECT_EQ(decoder->FormatName(), "");
    EXPECT_EQ(decoder->VideoStreamCount(), -1);
    EXPECT_EQ(decoder->AudioStreamCount(), -1);
    EXPECT_EQ(decoder->FirstVideoStream(), -1);
    EXPECT_EQ(decoder->FirstAudioStream(), -1);
    // This is checked before any other failing call, so the text comes from the simple getters
    // above alone.
    EXPECT_EQ(decoder->LastError(), "file not loaded.");
    EXPECT_EQ(decoder->GetFileStreamInfo().Duration, -1);
    EXPECT_EQ(decoder->GetVideoStreamInfo().Width, -1);
    EXPECT_EQ(decoder->LastError(), "file not loaded.");
    EXPECT_EQ(decoder->GetAudioStreamInfo().SampleRate, -1);
    EXPECT_EQ(decoder->FramePTS(), kNoTime);
    EXPECT_FALSE(decoder->Decode());
    EXPECT_FALSE(decoder->Seek(0, SeekBackward));
    EXPECT_EQ(decoder->LastError(), "file not loaded.");
}

TEST(MediaDecoderInfo, LoadFailuresSayWhy) {
    const std::string noise = RandomBytes();
    const std::string missing = test::TempDir() + "/missing.mp4";
    // Only the start of each error is fixed. The text after the plain-words cause is FFmpeg's and
    // may vary.
    const struct {
        std::string file;
        std::string format;
        std::string errorStart;
    } cases[] = {
        // The cause in plain words leads, FFmpeg's text follows.
        {noise, "", "The source is damaged or is not a media file (" + noise + ": "},
        {missing, "", "The file or folder does not exist (" + missing + ": No such file or directory"},
        {VideoWithSound(), "nosuchformat", "Unknown input format: nosuchformat"},
    };
    for (const auto& c : cases) {
        auto decoder = CreateFfmpegDecoder();
        EXPECT_FALSE(decoder->LoadFile(c.file, c.format)) << c.file;
        // rfind with position 0 can match only at the very start, so it returns 0 exactly when the
        // error begins with the expected text.
        EXPECT_EQ(decoder->LastError().rfind(c.errorStart, 0), 0u) << decoder->LastError();
        EXPECT_EQ(decoder->FormatName(), "");
        EXPECT_EQ(decoder->VideoStreamCount(), -1);
    }
}

// A second LoadFile replaces the first source without a CloseFile between them, and no frame of
// the video survives the switch.
TEST(MediaDecoderInfo, LoadingAnotherSourceClosesTheFirst) {
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(VideoWithSound()));
    ASSERT_TRUE(decoder->Decode());
    ASSERT_TRUE(decoder->LoadFile(ToneWav())) << decoder->LastError();
    EXPECT_EQ(decoder->FramePTS(), kNoTime);
    EXPECT_EQ(decoder->FormatName(), "wav");
    EXPECT_EQ(decoder->VideoStreamCount(), 0);
}

// With no video stream, the video query fails with "no video stream." rather than "file not
// loaded.", and neither Decode nor Seek succeeds.
TEST(MediaDecoderInfo, AudioOnlySourceHasNoVideoToDecode) {
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(ToneWav())) << decoder->LastError();
    EXPECT_EQ(decoder->FormatName(), "wav");
    EXPECT_EQ(decoder->VideoStreamCount(), 0);
    EXPECT_EQ(decoder->FirstVideoStream(), -1);
    EXPECT_EQ(decoder->AudioStreamCount(), 1);
    EXPECT_EQ(decoder->GetAudioStreamInfo().SampleRate, 22050);
    EXPECT_EQ(decoder->GetVideoStreamInfo().Width, -1);
    EXPECT_EQ(decoder->LastError(), "no video stream.");
    EXPECT_FALSE(decoder->Decode());
    EXPECT_FALSE(decoder->Seek(0, SeekAny));
}

// The MP3 demuxer lists cover art as a video stream; the count follows that list.
TEST(MediaDecoderInfo, Mp3CountsItsCoverArtAsVideo) {
    const std::string plain = MakeMedia("info-plain.mp3", "-f lavfi -i sine=duration=1 -c:a libmp3lame");
    const std::string cover = MakeMedia(
        "info-cover.mp3",
        "-f lavfi -i sine=duration=1 -f lavfi -i color=c=blue:size=32x32:duration=0.1 -frames:v 1 -map 0:a -map 1:v "
        "-c:a libmp3lame -c:v mjpeg -disposition:v attached_pic -id3v2_version 3");
    // The plain file expects no video stream and a first video index of -1. The cover file expects
    // one video stream at index 1, because its audio is mapped first.
    for (const auto& [path, videos] : {std::pair{plain, 0}, std::pair{cover, 1}}) {
        auto decoder = CreateFfmpegDecoder();
        ASSERT_TRUE(decoder->LoadFile(path)) << decoder->LastError();
        EXPECT_EQ(decoder->FormatName(), "mp3");
        EXPECT_EQ(decoder->AudioStreamCount(), 1);
        EXPECT_EQ(decoder->VideoStreamCount(), videos) << path;
        EXPECT_EQ(decoder->FirstVideoStream(), videos ? 1 : -1) << path;
    }
}

TEST(MediaDecoderInfo, StillPictureDecodesOnceAndCannotBeSought) {
    auto decoder = CreateFfmpegDecoder();
    Bitmap bitmap;
    // This width acts as a marker: the failed copy below must leave the bitmap exactly as it was.
    bitmap.Width = 5;
    ASSERT_TRUE(decoder->LoadFile(RedPng())) << decoder->LastError();
    EXPECT_TRUE(IsStillPictureFormat(decoder->FormatName())) << decoder->FormatName();
    EXPECT_FALSE(decoder->CopyFrameToBitmap(bitmap));
    EXPECT_EQ(decoder->LastError(), "picture not ready, please decode first");
    EXPECT_EQ(bitmap.Width, 5);  // untouched

    ASSERT_TRUE(decoder->Decode()) << decoder->LastError();
    EXPECT_EQ(decoder->FramePTS(), 0);
    ASSERT_TRUE(decoder->CopyFrameToBitmap(bitmap)) << decoder->LastError();
    ASSERT_EQ(bitmap.Width, 64);
    ASSERT_EQ(bitmap.Height, 48);
    // A stride of 64 * 3 means rows of tightly packed RGB with no padding.
    ASSERT_EQ(bitmap.Stride, 64 * 3);
    // An RGB picture is copied as it is: the same bytes as ffmpeg's own RGB output.
    std::string reference;
    // ffmpeg writes the picture as raw rgb24 to standard output, captured in `reference`. A zero
    // exit status is required before the bytes are compared.
    ASSERT_EQ(test::RunCommand("ffmpeg -v error -i " + test::ShellQuote(RedPng()) + " -f rawvideo -pix_fmt rgb24 -",
                               &reference),
              0);
    ASSERT_EQ(reference.size(), size_t{64 * 48 * 3});
    // The string holds plain chars, which may be signed, so each one is cast to uint8_t before
    // comparing.
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), bitmap.Pixels.begin(),
                           [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
    // Byte 0 is the red channel of the first pixel and byte 1 its green.
    EXPECT_GT(bitmap.Pixels[0], 250);  // and it is red
    EXPECT_EQ(bitmap.Pixels[1], 0);

    // The single picture is used up, but the frame it gave stays current, as FramePTS 0 shows.
    EXPECT_FALSE(decoder->Decode());
    EXPECT_EQ(decoder->LastError(), "MediaDecoder.Decode() for video: stream eof reached.");
    EXPECT_EQ(decoder->FramePTS(), 0);

    // A still picture cannot be sought. The failed seek also drops the current frame, so the copy
    // after it fails too.
    EXPECT_FALSE(decoder->Seek(0, SeekBackward));
    EXPECT_EQ(decoder->FramePTS(), kNoTime);  // a failed seek clears the frame too
    EXPECT_FALSE(decoder->CopyFrameToBitmap(bitmap));
}

// The picture demuxers recognise a picture by its bytes, not by its extension.
TEST(MediaDecoderInfo, PictureUnderAForeignExtensionIsStillAPicture) {
    // Same bytes as RedPng under a .dat name, so the extension gives no hint of the format.
    const std::string path = test::TempDir() + "/picture.dat";
    ASSERT_EQ(test::RunCommand("cp " + test::ShellQuote(RedPng()) + " " + test::ShellQuote(path)), 0);
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(path)) << decoder->LastError();
    EXPECT_TRUE(IsStillPictureFormat(decoder->FormatName())) << decoder->FormatName();
    ASSERT_TRUE(decoder->Decode()) << decoder->LastError();
    Bitmap bitmap;
    ASSERT_TRUE(decoder->CopyFrameToBitmap(bitmap));
    EXPECT_EQ(bitmap.Width, 64);
}

// Samples a solid-colour clip at its corners, edge middles and centre. The expected bytes are the
// source colour itself, so the copy must undo the limited (tv) range the clip is tagged with. The
// tolerance of 6 covers conversion rounding.
TEST(MediaDecoderInfo, BitmapOfAVideoFrameHasItsSizeAndColour) {
    const std::string path = MakeMedia("info-solid.mp4",
                                       "-f lavfi -i color=c=0x3366CC:size=70x46:rate=25:duration=1 "
                                       "-c:v libx264 -pix_fmt yuv420p -color_range tv");
    auto decoder = CreateFfmpegDecoder();
    ASSERT_TRUE(decoder->LoadFile(path));
    // The check below reads the second frame decoded, not the first.
    ASSERT_TRUE(decoder->Decode());
    ASSERT_TRUE(decoder->Decode());
    Bitmap bitmap;
    ASSERT_TRUE(decoder->CopyFrameToBitmap(bitmap)) << decoder->LastError();
    ASSERT_EQ(bitmap.Width, 70);
    ASSERT_EQ(bitmap.Height, 46);
    // 70 pixels * 3 bytes = 210, so rows carry no padding.
    ASSERT_EQ(bitmap.Stride, 210);
    const int expected[3] = {0x33, 0x66, 0xCC};
    for (int y : {0, 23, 45}) {
        for (int x : {0, 35, 69}) {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(bitmap.Pixels[y * bitmap.Stride + x * 3 + c], expected[c], 6) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace orbisk
