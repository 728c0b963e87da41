// How long a source lasts when its container cannot say. Raw MPEG video
// streams have no duration field: FFmpeg either gives none or estimates one
// from the file size and the stream's bit rate, and MPEG-1/2 streams write
// the "variable rate" marker (104,857,200 bit/s) there, so a 20 s stream
// reads as 9 ms. The list's Total Time, the slider and Auto Cut all rest on
// the duration, so such a figure is checked and, where wrong, replaced by one
// read from the stream's own packets.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

struct AVFormatContext;

namespace orbisk {

// The names --inspect prints for the way a duration was found.
inline constexpr const char* kDurationFromContainer = "container";
inline constexpr const char* kDurationFromLastTimeStamp = "last time stamp";
inline constexpr const char* kDurationFromFrameCount = "frames counted";

// A bit rate above this is no stream's: the highest levels of the codecs a
// raw stream carries stay well below it, and the MPEG variable-rate marker is above.
inline constexpr int64_t kMostPlausibleBitRate = 100'000'000;

struct DurationFinding {
    bool Replaced = false;      // the container's figures were wrong or missing and these replace them
    int64_t Duration = -1;      // microseconds; -1 when not even the stream tells
    std::string Method;         // one of the kDurationFrom* names; "" when nothing is known
    int64_t FileBitRate = -1;   // bit/s, from the file's size over the found duration
    int64_t VideoBitRate = -1;  // the same for a file with no other stream, else the stated one if plausible
};

// Judges the duration of `format` (open, stream information read) and, when it
// is missing or an implausible estimate, reads the packets of `videoStream` in
// a second opening of the file (the caller's reading position is untouched).
// An estimate from the bit rate is implausible when the stream's bit rate is
// beyond kMostPlausibleBitRate or when the first packets already last longer.
// A missing duration means reading every packet of the stream. A source that
// is no regular file is never opened again: its figures are left as found.
// `stop` (may be null) ends that reading at once when set.
DurationFinding FindDuration(const AVFormatContext* format, int videoStream, const std::string& fileName,
                             const std::string& formatName, const std::atomic<bool>* stop = nullptr);

}  // namespace orbisk
