// Recently decoded pictures of one run of consecutive frames, so that stepping
// back and forth near the current position costs no decoding.
//
// The cache holds one run: frames in presentation order where every frame is
// the immediate successor of the one before it in the stream (no frame of the
// source lies between two neighbours). The frame before the run's first one is
// unknown. Frames are AVFrame references (the decoder's own buffers, no copy).
// Each frame has a sequence number that stays valid while the frame is cached;
// numbers grow towards later frames and survive eviction at either end.
// When the run holds more bytes than its limit, the frames farthest from a
// given focus frame are dropped. The limit is either fixed or counted in frames
// of the largest picture seen so far (CacheBound), so that a run holds a whole
// group of pictures whatever the source's size, within a memory bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

struct CachedFrame {
    int64_t Time = 0;  // media time, microseconds
    bool Key = false;
    FramePtr Frame;  // owned reference
    size_t Bytes = 0;
};

// How much a run may hold: Frames pictures of the largest one appended so far, but
// at least LeastBytes and never more than MostBytes. Frames 0: MostBytes alone.
struct CacheBound {
    size_t MostBytes = 0;
    size_t Frames = 0;
    size_t LeastBytes = 0;
};

class DecodedFrameCache {
public:
    explicit DecodedFrameCache(size_t limitBytes) : m_bound{limitBytes, 0, 0}, m_limit(limitBytes) {}
    explicit DecodedFrameCache(const CacheBound& bound);
    DecodedFrameCache(const DecodedFrameCache&) = delete;
    DecodedFrameCache& operator=(const DecodedFrameCache&) = delete;
    ~DecodedFrameCache() { Clear(); }

    void Clear();
    bool Empty() const { return m_frames.empty(); }
    size_t Count() const { return m_frames.size(); }
    size_t Bytes() const { return m_bytes; }
    // The bytes the run may hold now: counted from the largest picture appended so far
    // (before the first one, as if it had no size).
    size_t Limit() const { return m_limit; }
    // Counts the bound from pictures of this size until a larger one comes (a new
    // source: its size as the stream states it, 0 when unknown).
    void CountFrom(size_t frameBytes);
    size_t PictureBytes() const { return m_frameBytes; }

    // Sequence numbers: First() .. End()-1 are cached.
    int64_t First() const { return m_first; }
    int64_t End() const { return m_first + static_cast<int64_t>(m_frames.size()); }
    bool Has(int64_t seq) const { return seq >= First() && seq < End(); }
    const CachedFrame& At(int64_t seq) const { return m_frames[static_cast<size_t>(seq - m_first)]; }
    const CachedFrame& Back() const { return m_frames.back(); }
    const CachedFrame& Front() const { return m_frames.front(); }

    // Adds a reference to `frame` after the last frame; returns its sequence number,
    // or -1 when FFmpeg has no memory for the reference (nothing is added then).
    int64_t Append(const AVFrame* frame, int64_t time, bool key);
    // Moves every frame of `earlier` in front of this run; `earlier` must end with
    // the immediate predecessor of this run's first frame. `earlier` is left empty.
    // Returns the sequence number that earlier's first frame now has.
    int64_t PrependRun(DecodedFrameCache& earlier);

    // Sequence number of the frame with exactly this time, or of the last frame
    // whose time is at most `time`; -1 when there is none.
    int64_t FindExact(int64_t time) const;
    int64_t FindAtOrBefore(int64_t time) const;
    // Last key frame at or before seq, first key frame at or after seq; -1 when none.
    int64_t KeyAtOrBefore(int64_t seq) const;
    int64_t KeyAtOrAfter(int64_t seq) const;

    // Drops frames farthest from `focus` until the run fits its limit (the focus
    // frame itself and at least two frames always stay). Returns how many frames left the back.
    size_t Trim(int64_t focus);
    size_t DropFront(size_t count);
    size_t DropBack(size_t count);

private:
    void Grow(size_t frameBytes);

    CacheBound m_bound;
    size_t m_frameBytes = 0;  // the largest picture appended so far
    std::deque<CachedFrame> m_frames;
    int64_t m_first = int64_t{1} << 40;  // far from 0, so that -1 never names a frame
    size_t m_bytes = 0;
    size_t m_limit;
};

// Memory a decoded picture occupies (its buffers).
size_t FrameBytes(const AVFrame* frame);

}  // namespace orbisk
