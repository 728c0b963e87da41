// Media made at test time with Debian's ffmpeg tool, and ffprobe as an
// independent judge of what the engine wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace orbisk::test {

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& text);

// Runs a shell command; returns its exit status and, when out is given, its stdout.
int RunCommand(const std::string& command, std::string* out = nullptr);

// Makes build/fixtures/<key>/<name> once per build tree by running
//   ffmpeg -y -hide_banner -loglevel error <ffmpegArgs> <file>
// and returns its path; <key> stands for ffmpegArgs, so a name asked for with
// other arguments is another file. Safe when several test processes ask at once.
// Example: MakeMedia("av.mp4", "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
//                              "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -shortest");
std::string MakeMedia(const std::string& name, const std::string& ffmpegArgs);

// A fresh empty folder for this test process, removed at exit.
std::string TempDir();

// An empty folder `name` under TempDir(), emptied first if it is there.
std::string FreshTempFolder(const std::string& name);

// The whole of a file as bytes; "" when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// ffprobe -show_format -show_streams -of flat, as key/value pairs:
// "format.format_name", "streams.stream.0.codec_name", "streams.stream.0.width" ...
struct ProbeResult {
    bool ok = false;
    std::map<std::string, std::string> values;
    std::string Get(const std::string& key) const;
    // Value of `field` for the first stream of codec_type `type` ("video", "audio"); "" when none.
    std::string Stream(const std::string& type, const std::string& field) const;
    int StreamCount(const std::string& type) const;
};
ProbeResult Probe(const std::string& path);

// Time stamps (seconds) and key flags of every video frame, in presentation order.
struct FrameEntry {
    double time = 0;
    bool key = false;
};
std::vector<FrameEntry> ProbeVideoFrames(const std::string& path);

// A phone's portrait clip: 1 s of a 180x320 picture in four coloured quarters
// (red top left, lime top right, blue bottom left, yellow bottom right) with
// sound, coded turned and carrying `rotation` (0, 90, 180, 270) in its stream,
// so that only a player that applies the rotation shows the quarters in place.
std::string PhoneClip(int rotation);

// A source whose first video and first audio streams are not those a
// conversion takes. Streams: 0 a red 64x64 still picture, 1 the blue 160x120
// film (25 fps, 1 s), 2 mono sound at 22.05 kHz, 3 stereo sound at 44.1 kHz.
// "mp4": stream 0 is cover art (flagged as an attached picture), and film and
// stereo sound are the tracks flagged default. "mkv": stream 0 is a
// one-picture PNG track, and no stream is flagged default, so size and
// channel count alone decide.
std::string FirstStreamsMislead(const std::string& extension);

// The first picture of a file as the ffmpeg tool shows it (turned upright), RGB24.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
    // The colour at (x, y) as "r,g,b", each rounded to 0 or 255 ("?" when mixed).
    std::string ColourAt(int x, int y) const;
};
RgbPicture FirstPicture(const std::string& path);

}  // namespace orbisk::test

namespace orbisk::test {

// A phone's HDR recording, tiny: 1 s of testsrc2 at 10 fps with sound, coded
// as phones code it (HEVC 10-bit, BT.2020 primaries and matrix, limited
// range) with the transfer PQ or HLG, tagged in the stream and the container.
// The SDR picture is lifted into the HDR signal with white at 100 nits, so a
// tone-mapped copy looks like the test picture and a plain 8-bit cut of the
// signal looks washed out.
enum class HdrKind {
    PqMp4Mastering,  // 192x108 "1080p" MP4 with mastering display and light level metadata
    HlgMp4,          // 128x72 "720p" MP4
    HlgMovTurned90,  // 128x72 MOV shown turned a quarter clockwise (72x128)
    PqMp4Turned270,  // 192x108 MP4 shown turned three quarters (108x192)
};
inline constexpr HdrKind kHdrKinds[] = {HdrKind::PqMp4Mastering, HdrKind::HlgMp4, HdrKind::HlgMovTurned90,
                                        HdrKind::PqMp4Turned270};
std::string HdrClip(HdrKind kind);
const char* HdrKindName(HdrKind kind);
// HdrKind::PqMp4Mastering with primaries and matrix untagged in the stream
// (the transfer alone says PQ).
std::string UntaggedPqClip();
bool IsPq(HdrKind kind);

// The first picture of a file as the ffmpeg tool shows it (turned upright),
// through `filters` ("" for none), scaled to width x height and read as RGB
// with the BT.709 matrix in limited range, so that pictures from different
// files are compared the same way whatever their tags say.
RgbPicture ComparablePicture(const std::string& path, const std::string& filters, int width, int height);

// Per channel mean of |a - b| over all pixels (R, G, B); both pictures of one size.
std::vector<double> MeanAbsoluteDifference(const RgbPicture& a, const RgbPicture& b);

// Mean HSV saturation (max - min) / max over all pixels, 0 for black.
double MeanSaturation(const RgbPicture& picture);

}  // namespace orbisk::test
