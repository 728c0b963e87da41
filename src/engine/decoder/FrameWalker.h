// How the preview decoder moves through its source: reading frames while
// learning the key frames on the way, seeking physically to a key frame
// (exactly, even where the demuxer only seeks approximately), and walking
// forward from there into a run of frames. It owns the reader and the key-frame
// index; which frames are kept and where a seek lands is the decoder's
// (MediaDecoder) business.
//
// Times are media times (VideoReader). One thread at a time: the decoder's, or
// its read-ahead worker while the decoder waits for it (MediaDecoder).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/api/EngineTypes.h"
#include "engine/decoder/DecodedFrameCache.h"
#include "engine/decoder/KeyFrameIndex.h"
#include "engine/decoder/VideoReader.h"
#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

class FrameWalker {
public:
    enum class Walk { Keep, Stop };
    using Visitor = std::function<Walk(int64_t seq)>;

    FrameWalker() : m_frame(MakeFrame()) {}

    VideoReader& Reader() { return m_reader; }
    const VideoReader& Reader() const { return m_reader; }
    KeyFrameIndex& Keys() { return m_keys; }

    // Closes the source and forgets every key frame and position.
    void Close();

    // Reads the reader's next frame into Frame(), learning key frames on the
    // way: 0, AVERROR_EOF at the end, or an FFmpeg error.
    int ReadOne();
    // The frame ReadOne read last (the caller may take its reference), its media time and key flag.
    AVFrame* Frame() const { return m_frame.get(); }
    int64_t FrameTime() const { return m_frameTime; }
    bool FrameKey() const { return m_frameKey; }

    // Where the reader stands since its last seek: the last frame and the last
    // key frame read (kNoTime when none yet).
    int64_t LastTime() const { return m_lastTime; }
    int64_t LastKey() const { return m_lastKey; }
    // Before any seek of the reader: it no longer knows where it stands.
    void ForgetPosition();
    // The last seek back needed a margin: later key frames up to the target may still come.
    bool CoarseLanding() const { return m_coarseLanding; }

    // Seeks to a key frame at or before `time` and appends the frames read to `run`
    // (which must be empty) while visit(seq) says Keep. Returns 0, or the error that
    // stopped the reading (AVERROR_EOF at the end of the stream, AVERROR(ENOMEM)
    // when a frame could not join the run: the reader then stands one frame past it).
    // Frames shown before skipBefore are left out of the run (and partly not decoded).
    // A long walk (Pace::Walk) decodes with the walks' frame threads; reading on after it
    // stays with them until the next seek.
    enum class Pace { Step, Walk };
    int WalkFrom(DecodedFrameCache& run, int64_t time, const Visitor& visit, int64_t skipBefore = VideoReader::kNoSkip,
                 Pace pace = Pace::Step);
    // While set, a walk asks `stop` before each frame it reads and ends with AVERROR_EXIT
    // when it is true, leaving the reader mid-stream (null: walks run to their end).
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }

    // How far presentation runs behind decoding: the stream's reordering delay.
    int64_t ReorderDelay() const;

    // Frames decoded by FFmpeg since the walker was made; may be read from any thread.
    long long DecodedFrames() const { return m_decodedFrames.load(std::memory_order_relaxed); }

private:
    // Physically seeks to a key frame at or before `time` (stepping further back when the
    // demuxer lands late) and reads the first frame from there into Frame().
    int SeekBackAndReadFirst(int64_t time);
    int ScanBackAndReadFirst(int64_t time);  // the same for demuxers that seek by bisection

    VideoReader m_reader;
    KeyFrameIndex m_keys;
    FramePtr m_frame;
    int64_t m_frameTime = 0;
    bool m_frameKey = false;
    int64_t m_lastTime = kNoTime;
    int64_t m_lastKey = kNoTime;
    bool m_fromStart = true;  // no seek since opening: key frames seen are the first ones
    bool m_coarseLanding = false;
    std::atomic<long long> m_decodedFrames{0};
    const std::atomic<bool>* m_stop = nullptr;
};

}  // namespace orbisk
