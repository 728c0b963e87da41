// The decoder used to probe and preview one source at a time.
//
// Ownership: created through IEngineModule (or EngineEncoder::Decoder), owned by its creator.
// Threads: not thread-safe; the program calls it from the UI thread only. No method throws.
// Failures: false, -1 or an empty value, with the reason in LastError().
//
// Times are microseconds from the start of the source (the first time stamp of
// the file maps to the container's start time, so sources whose stamps start far
// from zero or below it still count from their start).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/api/EngineTypes.h"

namespace orbisk {

// Seek flags, as FFmpeg's: forward lands on the key frame at or after the target,
// backward on the key frame at or before it, any on any frame.
enum SeekFlags : int { SeekForward = 0, SeekBackward = 1, SeekAny = 4 };

// Whether a detected format name is a still picture: FFmpeg opens some pictures
// with "image2" and others (PNG, BMP, TIFF, WebP...) with a demuxer of their own,
// each named "<codec>_pipe". Such a source holds one frame and cannot be sought.
inline bool IsStillPictureFormat(const std::string& format) {
    static const std::string kPipe = "_pipe";
    if (format == "image2" || format == "image2pipe") return true;
    return format.size() > kPipe.size() && format.compare(format.size() - kPipe.size(), kPipe.size(), kPipe) == 0;
}

class IDecoder {
public:
    virtual ~IDecoder() = default;

    // Opens a source (closing any open one). formatName forces an input format; "" detects.
    virtual bool LoadFile(const std::string& fileName, const std::string& formatName = "") = 0;
    virtual void CloseFile() = 0;

    // The owner's interrupt: once *flag is set, an opening or read in progress
    // (a FIFO that sends nothing, above all) and every later one fail within
    // 0.1 s. The flag is only read (lock-free, so a signal handler may set it)
    // and must outlive the decoder; null: nothing interrupts. Whatever the
    // flag, a source that is no regular file is opened without waiting for a
    // writer, and an opening or read of it gives up after kIdleLimitMs
    // without data, so that nothing holds the caller's thread for ever.
    virtual void SetInterrupt(const std::atomic<bool>* flag) = 0;
    static constexpr int kIdleLimitMs = 3000;

    virtual std::string FormatName() const = 0;        // detected format's short name, "" when closed
    virtual std::string ForcedFormatName() const = 0;  // the formatName given to LoadFile
    virtual int VideoStreamCount() const = 0;          // -1 when closed
    virtual int AudioStreamCount() const = 0;
    // The video and audio stream a conversion of this source takes (the ffmpeg
    // tool's choice: streams flagged default first, then the largest picture,
    // cover art last, or the most channels), not simply the first of their kind;
    // the video one is the one decoded. -1 when there is none.
    virtual int FirstVideoStream() const = 0;
    virtual int FirstAudioStream() const = 0;

    virtual FileStreamInfo GetFileStreamInfo() = 0;
    // stream -1: FirstVideoStream() / FirstAudioStream().
    virtual VideoStreamInfo GetVideoStreamInfo(int stream = -1) = 0;
    virtual AudioStreamInfo GetAudioStreamInfo(int stream = -1) = 0;

    // Every seek clears the current frame, also one that fails.
    virtual bool Seek(int64_t time, int flags) = 0;
    // Decodes the next video frame; false at the end of the stream or on errors.
    virtual bool Decode(int stream = -1) = 0;
    virtual int64_t FramePTS() const = 0;  // kNoTime when there is no current frame
    virtual bool FrameIsKey() const = 0;

    virtual bool SeekNextKeyFrame(int stream = -1) = 0;
    virtual bool DecodePreviousFrame(int stream = -1) = 0;
    virtual bool SeekPreviousKeyFrame(int stream = -1) = 0;

    // RGB copy of the current frame, turned upright as the stream asks (a phone's
    // portrait clip comes out portrait) and stretched to the width it plays at
    // (a widescreen DVD comes out wide), so its size is GetVideoStreamInfo's.
    virtual bool CopyFrameToBitmap(Bitmap& bitmap) = 0;
    // The same picture for the screen: 32-bit pixels, each the word 0xffRRGGBB (a
    // QImage's RGB32; Stride at least 4 x Width), converted in one pass with the
    // display's rounding, so colours may differ slightly from CopyFrameToBitmap's
    // (most where they change sharply). width x height (both above 0) asks for the
    // picture at the size it is shown at, resampled in the same pass, so a 1080p
    // frame shown small is never made whole first; 0 keeps the size it plays at.
    // The caller shows whatever size comes back (it may not be the one asked for).
    // This default widens CopyFrameToBitmap's copy at the size it plays at.
    virtual bool CopyFrameToScreen(Bitmap& bitmap, int width = 0, int height = 0) {
        (void)width;
        (void)height;
        Bitmap rgb;
        const bool copied = CopyFrameToBitmap(rgb);
        bitmap.Width = rgb.Width;
        bitmap.Height = rgb.Height;
        bitmap.Stride = rgb.Width * 4;
        bitmap.Pixels.resize(static_cast<size_t>(bitmap.Stride) * rgb.Height);
        for (int y = 0; y < rgb.Height; ++y) {
            const uint8_t* from = rgb.Pixels.data() + static_cast<size_t>(y) * rgb.Stride;
            uint8_t* to = bitmap.Pixels.data() + static_cast<size_t>(y) * bitmap.Stride;
            for (int x = 0; x < rgb.Width; ++x, from += 3, to += 4) {
                const uint32_t word = 0xff000000u | uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
                std::memcpy(to, &word, 4);
            }
        }
        return copied;
    }

    virtual std::string LastError() const = 0;
};

}  // namespace orbisk
