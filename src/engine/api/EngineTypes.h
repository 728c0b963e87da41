// Records exchanged with the media engine. Plain values, no FFmpeg or Qt types,
// so that the program, the tools and the engine module can all include them.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace orbisk {

// Media time: signed microseconds from the start of the source.
// kNoTime marks "unset" (no frame decoded yet, no seek requested).
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();
inline constexpr int64_t kMicrosPerSecond = 1000000;

// The most an option text may ask for. Beyond them FFmpeg does not refuse, it
// only makes work: a -r of 100000 turns each packet into thousands of frames,
// -threads 100000 starts as many threads (libx264 uses 128 at most).
inline constexpr int kMaxFrameRate = 1000;
inline constexpr int kMaxThreads = 128;

// Input side of one task: the source file and its option text in ffmpeg
// command-line syntax (split with SplitCommandLine, then read as ffmpeg reads it).
struct TaskInput {
    std::string FileName;  // UTF-8 path
    std::string Options;
};

// Output side of one task.
struct TaskOutput {
    std::string FileName;  // UTF-8 path
    std::string Options;
    // The name was picked as the first free one of a numbered series
    // ("NAME_new001.EXT"). It is only created when the task runs, and by then
    // another task or program may have taken it: the task then takes the next
    // free number of the series instead of failing, and its events name the
    // file written (ProgressInfo::FileName). False: a taken name fails the task.
    bool TakeNextFreeNumber = false;
};

// Delivered at most every 500 ms per running task, and once more with the final figures.
struct ProgressInfo {
    int TaskIndex = -1;
    int FramesPerSecond =
        -1;  // rounded encoding speed; -1 until a video frame was counted, and for outputs without video
    int64_t ElapsedTime = 0;  // output time reached, microseconds
    int64_t TotalTime = 0;    // expected output length, microseconds; 0 when unknown
    int64_t VideoFrames = 0;  // video frames encoded so far
    int64_t OutputBytes = 0;  // bytes written so far
    int Batch = 0;            // the run it belongs to: IEncoder::CurrentBatch() after its StartTask
    // The output file being written, by its final name: the name asked for,
    // or the next free number when it was taken (TaskOutput::
    // TakeNextFreeNumber). While the task runs the file is its hidden partial
    // file (PartialFile.h: PartialFileName), renamed once complete. The first
    // event of a task comes as soon as the partial file exists, before the
    // encoders open, so the owner always knows which file a task has made.
    // "" when the task makes no file (the null format).
    std::string FileName;
};

// Delivered once per task when it ends, in the order tasks end, then once with TaskIndex -1.
struct TerminateInfo {
    int TaskIndex = -1;
    bool Completed = false;  // ran to its end, output finished (trailer written)
    bool Failed = false;     // ended with an error; FailureText says which
    std::string FailureText;
    int Batch = 0;  // the run it belongs to, as in ProgressInfo
    // The output file the task created, as in ProgressInfo (under its final
    // name when Completed, else removed again); "" when it ended before
    // creating one.
    std::string FileName;
};

enum class ThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest };

// How the engine hands an event to its owner: the owner supplies a poster that
// queues the given callable to run later on the owner's thread (the window posts
// into the Qt event loop). IEncoder says what a poster may and must not do.
using Poster = std::function<void(std::function<void()>)>;

struct Rational {
    int num = 0;
    int den = 1;
    friend bool operator==(const Rational&, const Rational&) = default;
};

// What a decoder reports about the open file.
struct FileStreamInfo {
    int64_t StartTime = kNoTime;  // microseconds on the container's clock; kNoTime when unknown
    int64_t Duration = -1;        // microseconds; -1 when neither the container nor the stream tells
    int64_t BitRate = -1;         // bit/s
    // How Duration was found: "container" (its own figure), or, where that is
    // missing or implausible (a raw MPEG video stream), "last time stamp" or
    // "frames counted" from the video stream's packets; "" when unknown.
    std::string DurationMethod;
    std::vector<std::pair<std::string, std::string>> Tags;
};

struct VideoStreamInfo {
    int StreamIndex = -1;
    int64_t Duration = -1;  // microseconds; -1 when unknown
    // The size the picture plays at: turned upright by the stream's rotation and
    // stretched by its sample aspect (DisplayedWidth), in square pixels. The
    // preview's copies have this size.
    int Width = -1;
    int Height = -1;
    // The stored pictures' size, turned upright: what a filter graph gets. Equal
    // to Width x Height unless the pixels are not square.
    int PixelWidth = -1;
    int PixelHeight = -1;
    Rational FrameRate{0, 1};  // average rate when both parts are non-zero, else the base rate (may be 0/0)
    int64_t BitRate = -1;      // bit/s
    std::string CodecName;
    std::string PixelFormat;
    // FFmpeg's names of the stream's colour properties ("smpte2084", "bt2020");
    // "" when the stream does not say. The transfer tells HDR from SDR.
    std::string ColorTransfer;
    std::string ColorPrimaries;
    std::string ColorMatrix;
};

struct AudioStreamInfo {
    int StreamIndex = -1;
    int64_t Duration = -1;
    int64_t BitRate = -1;  // bit/s; -1 when there is no such stream
    int SampleRate = -1;   // Hz; -1 when there is no such stream
    int Channels = -1;     // -1 when there is no such stream
    std::string CodecName;
};

// How wide a picture stored `width` pixels wide plays with sample aspect sar:
// the stored width for a square or unknown aspect, else the stretched width
// rounded to the nearest even number (4:2:0 pictures cannot be odd), at least 2.
inline int DisplayedWidth(int width, Rational sar) {
    if (width <= 0 || sar.num <= 0 || sar.den <= 0 || sar.num == sar.den) return width;
    const long double stretched = static_cast<long double>(width) * sar.num / sar.den;
    const long double pairs = stretched / 2 + 0.5L;
    if (!(pairs < 1e9L)) return width;  // an absurd aspect is not believed
    const int even = static_cast<int>(pairs) * 2;
    return even < 2 ? 2 : even;
}

// An RGB picture copied out of the decoder: 3 bytes a pixel, rows of Stride bytes.
struct Bitmap {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    std::vector<uint8_t> Pixels;
};

}  // namespace orbisk
