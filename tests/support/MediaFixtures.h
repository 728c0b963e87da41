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
