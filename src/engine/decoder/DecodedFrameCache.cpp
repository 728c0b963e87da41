/*
 * Keeps a deque of cloned frame references whose sequence numbers are offsets from m_first.
 * m_bytes tracks the sum of entry sizes against a limit that Grow recomputes from the largest
 * picture seen. Append and PrependRun extend the run at either end, and Trim and the Drop methods
 * shrink it. Clear moves m_first past the cleared frames, so old numbers never name new ones.
 */
#include "engine/decoder/DecodedFrameCache.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

namespace orbisk {

size_t FrameBytes(const AVFrame* frame) {
    size_t bytes = 0;
    for (int i = 0; i < AV_NUM_DATA_POINTERS && frame->buf[i]; ++i) bytes += frame->buf[i]->size;
    return bytes;
}

namespace {

CachedFrame MakeEntry(const AVFrame* frame, int64_t time, bool key) {
    CachedFrame entry;
    entry.Time = time;
    entry.Key = key;
    // The clone adds references to the same buffers; a null clone leaves Bytes 0, and Append then
    // adds nothing.
    entry.Frame.reset(av_frame_clone(frame));
    entry.Bytes = entry.Frame ? FrameBytes(entry.Frame.get()) : 0;
    return entry;
}

}  // namespace

DecodedFrameCache::DecodedFrameCache(const CacheBound& bound) : m_bound(bound), m_limit(0) { Grow(0); }

void DecodedFrameCache::Grow(size_t frameBytes) {
    m_frameBytes = std::max(m_frameBytes, frameBytes);
    // Frames 0 means a fixed limit of MostBytes, whatever the picture size.
    if (m_bound.Frames == 0) {
        m_limit = m_bound.MostBytes;
        return;
    }
    // Comparing by division keeps the product from overflowing. With MostBytes 100 MB, Frames 30
    // and LeastBytes 20 MB, a 3 MB picture gives 90 MB. A 4 MB picture exceeds 100/30, so the
    // limit is 100 MB. A 0-byte picture gives 0, raised to 20 MB.
    const size_t wanted = m_frameBytes > m_bound.MostBytes / m_bound.Frames ? m_bound.MostBytes
                                                                             : m_frameBytes * m_bound.Frames;
    m_limit = std::min(m_bound.MostBytes, std::max(m_bound.LeastBytes, wanted));
}

void DecodedFrameCache::CountFrom(size_t frameBytes) {
    // Cleared first because Grow only ever raises m_frameBytes.
    m_frameBytes = 0;
    Grow(frameBytes);
}

void DecodedFrameCache::Clear() {
    m_first += static_cast<int64_t>(m_frames.size());
    m_frames.clear();
    m_bytes = 0;
}

int64_t DecodedFrameCache::Append(const AVFrame* frame, int64_t time, bool key) {
    CachedFrame entry = MakeEntry(frame, time, key);
    if (!entry.Frame) return -1;
    if (entry.Bytes > m_frameBytes) Grow(entry.Bytes);
    m_bytes += entry.Bytes;
    m_frames.push_back(std::move(entry));
    return End() - 1;
}

int64_t DecodedFrameCache::PrependRun(DecodedFrameCache& earlier) {
    if (earlier.m_frameBytes > m_frameBytes) Grow(earlier.m_frameBytes);
    for (auto it = earlier.m_frames.rbegin(); it != earlier.m_frames.rend(); ++it) {
        m_bytes += it->Bytes;
        // Walking earlier from its back and pushing each frame to the front keeps its order, while
        // m_first counts down to earlier's first frame.
        m_frames.push_front(std::move(*it));
        --m_first;
    }
    earlier.m_frames.clear();
    earlier.m_bytes = 0;
    return m_first;
}

int64_t DecodedFrameCache::FindExact(int64_t time) const {
    int64_t seq = FindAtOrBefore(time);
    return seq >= 0 && At(seq).Time == time ? seq : -1;
}

int64_t DecodedFrameCache::FindAtOrBefore(int64_t time) const {
    // upper_bound finds the first frame later than time, and the frame before it is the result;
    // frame times must increase along the run.
    auto it = std::upper_bound(m_frames.begin(), m_frames.end(), time,
                               [](int64_t t, const CachedFrame& entry) { return t < entry.Time; });
    if (it == m_frames.begin()) return -1;
    return m_first + static_cast<int64_t>(it - m_frames.begin()) - 1;
}

int64_t DecodedFrameCache::KeyAtOrBefore(int64_t seq) const {
    // seq is clamped to the cached range; an empty cache skips the loop and returns -1.
    for (int64_t s = std::min(seq, End() - 1); s >= First(); --s)
        if (At(s).Key) return s;
    return -1;
}

int64_t DecodedFrameCache::KeyAtOrAfter(int64_t seq) const {
    for (int64_t s = std::max(seq, First()); s < End(); ++s)
        if (At(s).Key) return s;
    return -1;
}

size_t DecodedFrameCache::DropFront(size_t count) {
    size_t dropped = 0;
    while (dropped < count && !m_frames.empty()) {
        m_bytes -= m_frames.front().Bytes;
        m_frames.pop_front();
        ++m_first;
        ++dropped;
    }
    return dropped;
}

size_t DecodedFrameCache::DropBack(size_t count) {
    size_t dropped = 0;
    while (dropped < count && !m_frames.empty()) {
        m_bytes -= m_frames.back().Bytes;
        m_frames.pop_back();
        ++dropped;
    }
    return dropped;
}

size_t DecodedFrameCache::Trim(int64_t focus) {
    size_t droppedBack = 0;
    // Trimming stops at two frames even when the run is still over its limit.
    while (m_bytes > m_limit && m_frames.size() > 2) {
        const int64_t ahead = End() - 1 - focus;
        const int64_t behind = focus - First();
        if (ahead <= 0 && behind <= 0) break;
        // Keep twice as many frames behind the focus as ahead of it: stepping
        // back is what the cache is for, forward steps are cheap to decode.
        if (ahead * 2 > behind) {
            // For example, with 10 frames behind and 6 ahead, 12 > 10, so the last frame goes; at
            // 5 ahead, 10 > 10 fails and the front loses one.
            droppedBack += DropBack(1);
        } else {
            DropFront(1);
        }
    }
    return droppedBack;
}

}  // namespace orbisk
