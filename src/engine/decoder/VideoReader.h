// Demuxer and video decoder of one open source: the physical side of the
// preview decoder. It reads packets, feeds the video decoder and hands out
// frames in presentation order; everything about caching and navigation
// lives above it (MediaDecoder).
//
// Media time: microseconds from the start of the source. The origin is the
// container's start time; when the container does not state one, the video
// stream's start time; else 0. A frame's time is its best-effort time stamp
// on that scale, so sources whose stamps start far from zero or below it
// still count from their first frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/decoder/FramePool.h"
#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

struct ReaderThreads {
    int Count = 1;  // 0 lets FFmpeg choose
    int Type = 0;   // FF_THREAD_FRAME, FF_THREAD_SLICE or both; 0 = FFmpeg's default
};

class VideoReader {
public:
    VideoReader() = default;
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    // Opens the file and reads its stream information (SourceOpener, as the
    // transcoder does); "" on success, else the reason. `stop` and
    // `idleLimitMs` are SourceOpener::Open's.
    std::string Open(const std::string& fileName, const std::string& formatName,
                     const std::atomic<bool>* stop = nullptr, int idleLimitMs = 0);
    void Close();

    AVFormatContext* Format() const { return m_format.get(); }
    std::string FormatName() const;

    // Chooses the video stream to decode and opens its decoder; "" on success. Walks
    // (UseWalkThreads) get a decoder of their own with walkThreads where those differ;
    // when that one cannot be opened, walks use the first.
    std::string SelectVideoStream(int stream, const ReaderThreads& threads, const ReaderThreads& walkThreads = {});
    // Whether the decoders SelectVideoStream opens next take their pictures from a
    // FramePool (both decoders share it; it goes with Close).
    void UseFramePool(bool use) { m_usePool = use; }
    // The open decoders' pool, null when they have none.
    FramePool* Pool() const { return m_pool.get(); }
    // Closes the decoders and hands their pool over (null when none), so that the next
    // source may take it (OfferPool); the reader is to be closed or opened next.
    std::unique_ptr<FramePool> ReleasePool();
    // After Open: the next SelectVideoStream takes `pool` when its slots were made for
    // pictures of the stream's size and format, else lets it go.
    void OfferPool(std::unique_ptr<FramePool> pool) { m_offeredPool = std::move(pool); }
    int VideoStream() const { return m_stream; }
    AVStream* Stream() const { return m_stream >= 0 ? m_format->streams[m_stream] : nullptr; }
    const AVCodecContext* Codec() const { return m_active; }
    // From the next seek on, frames come from the walks' decoder (true) or the single
    // steps' one: a decoder changes only where decoding starts afresh. Frame threads do
    // not change the pictures, only how many frames are in flight.
    void UseWalkThreads(bool walk) { m_wantWalk = walk; }
    bool DecodesWithWalkThreads() const { return m_active && m_active == m_walkCodec.get(); }

    // Next decoded frame in presentation order: 0, AVERROR_EOF at the end, or an FFmpeg error.
    // FrameTime() then tells its media time.
    int ReadFrame(AVFrame* frame);
    // Moves the demuxer (FFmpeg's av_seek_frame flags on the video stream's clock) and
    // drops what the decoder still held. Returns 0 or an FFmpeg error.
    int SeekStream(int64_t streamTime, int flags);
    // Back to the first packet of the file (by byte position where the format allows it).
    int SeekToStart();
    // Formats without seeking of their own (transport and program streams) find a
    // time by bisection, landing anywhere; a known packet position is exact for them.
    bool SeeksByBytes() const;
    // `time` is the media time of the frame at that position.
    int SeekToByte(int64_t position, int64_t time);
    // Reads packets, without decoding, up to the next key frame's packet of the video
    // stream: its media time and byte position. Leaves the reader mid-stream (seek next).
    int NextKeyPacket(int64_t& time, int64_t& position);

    // Frames shown before `mediaTime` may be left out where that saves decoding (pictures
    // no other picture refers to); kNoSkip decodes everything. Frames earlier than the
    // limit that still come out must be ignored by the caller.
    static constexpr int64_t kNoSkip = std::numeric_limits<int64_t>::min();
    void SetSkipBefore(int64_t mediaTime) { m_skipBefore = mediaTime; }

    // Media time (microseconds from the source's origin) of the frame ReadFrame
    // handed out last. Times rise strictly from one frame to the next until the
    // next seek: a frame without a stamp follows its predecessor by that one's
    // duration, and a stamp that does not rise moves one microsecond past the
    // one before, so no two frames of a run share a time (the frame cache and
    // the key frame index tell frames apart by it). The first frame after a seek
    // without a stamp of its own takes the time the seek aimed at.
    // Media times are held within ±kMediaTimeLimit, so a damaged stamp or a far
    // seek target cannot make the margins and steps the decoder adds to them overflow.
    static constexpr int64_t kMediaTimeLimit = int64_t{1} << 60;  // about 36,000 years
    int64_t FrameTime() const { return m_lastTime; }
    int64_t ToStreamTime(int64_t mediaTime) const;
    // Duration of one frame from the stream's rate; 40000 when the rate is unknown.
    int64_t FrameDuration() const;

private:
    // Media time of a stamp on the video stream's clock.
    int64_t ToMediaTime(int64_t streamStamp) const;
    // Starts a new run of frame times; `landing` is where the seek aimed.
    void ResetDecoding(int64_t landing);
    // The time of a frame just received, rising on from the run's last one.
    int64_t NextFrameTime(const AVFrame* frame) const;

    InputContextPtr m_format;
    bool m_usePool = true;
    std::unique_ptr<FramePool> m_offeredPool;
    std::unique_ptr<FramePool> m_pool;  // before the decoders, which call into it until they go
    CodecContextPtr m_codec;            // single steps: few frame threads, little delay after a seek
    CodecContextPtr m_walkCodec;        // walks: more frame threads; null when they would be the same
    AVCodecContext* m_active = nullptr;
    bool m_wantWalk = false;
    PacketPtr m_packet;
    int m_stream = -1;
    int64_t m_origin = 0;
    bool m_inputDone = false;  // the demuxer is exhausted and the decoder drained
    static constexpr int64_t kNoRunTime = std::numeric_limits<int64_t>::min();
    int64_t m_lastTime = kNoRunTime;  // of the last frame handed out; kNoRunTime at the start of a run
    int64_t m_lastDuration = 0;       // that frame's duration, microseconds; 0 when unknown
    int64_t m_runStart = 0;           // time for a first frame that carries no stamp
    int64_t m_skipBefore = kNoSkip;
};

// The stream's frame rate as the decoder reports it: average when both parts are
// non-zero, else the base rate.
AVRational StreamFrameRate(const AVStream* stream);

// time held within ±VideoReader::kMediaTimeLimit.
int64_t ClampMediaTime(int64_t time);

}  // namespace orbisk
