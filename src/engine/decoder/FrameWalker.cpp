#include "engine/decoder/FrameWalker.h"

#include <algorithm>
#include <iterator>

namespace orbisk {

void FrameWalker::Close() {
    m_reader.Close();
    m_keys.Clear();
    av_frame_unref(m_frame.get());
    m_frameTime = 0;
    m_frameKey = false;
    m_lastTime = kNoTime;
    m_lastKey = kNoTime;
    m_fromStart = true;
    m_coarseLanding = false;
}

int FrameWalker::ReadOne() {
    av_frame_unref(m_frame.get());
    int ret = m_reader.ReadFrame(m_frame.get());
    if (ret == AVERROR_EOF) {
        if (m_lastKey != kNoTime) m_keys.MarkLast(m_lastKey);
        return ret;
    }
    if (ret < 0) return ret;
    m_decodedFrames.fetch_add(1, std::memory_order_relaxed);
    m_frameTime = m_reader.FrameTime();
    m_frameKey = m_frame->key_frame != 0;
    if (m_frameKey) {
        if (m_fromStart && m_lastKey == kNoTime) m_keys.MarkFirst(m_frameTime);
        m_keys.Add(m_frameTime, m_lastKey, m_frame->pkt_pos);
        m_lastKey = m_frameTime;
    }
    m_lastTime = m_frameTime;
    return 0;
}

void FrameWalker::ForgetPosition() {
    m_lastTime = kNoTime;
    m_lastKey = kNoTime;
    m_fromStart = false;
}

int64_t FrameWalker::ReorderDelay() const {
    const AVStream* stream = m_reader.Stream();
    const AVCodecContext* codec = m_reader.Codec();
    int delay = stream ? stream->codecpar->video_delay : 0;
    if (codec) delay = std::max(delay, codec->has_b_frames);
    return delay * m_reader.FrameDuration();
}

int FrameWalker::SeekBackAndReadFirst(int64_t time) {
    // Demuxers seek on decoding stamps or by bisection, so they may land on a key frame
    // shown after `time`. Step back: first to just before the decoding stamp of the frame
    // reached (the key frame before it, for exact indexes), then by growing margins,
    // finally to the start of the file, where whatever comes first is taken. A landing
    // found with a margin may be an earlier key frame than the one wanted.
    static constexpr int64_t kMargins[] = {1000000, 5000000, 20000000};
    if (m_reader.SeeksByBytes()) return ScanBackAndReadFirst(time);
    int64_t target = time;
    m_coarseLanding = false;
    for (size_t attempt = 0;; ++attempt) {
        ForgetPosition();
        const bool last = target <= 0 || attempt > std::size(kMargins) + 1;
        int ret =
            last ? m_reader.SeekToStart() : m_reader.SeekStream(m_reader.ToStreamTime(target), AVSEEK_FLAG_BACKWARD);
        if (ret >= 0) ret = ReadOne();
        if (ret >= 0 && (m_frameTime <= time || last)) return 0;
        if (last) return ret;
        m_coarseLanding = true;
        int64_t next = time - kMargins[attempt == 0 ? 0 : std::min(attempt - 1, std::size(kMargins) - 1)];
        if (attempt == 0 && ret >= 0) {
            next = m_frameTime - ReorderDelay() - m_reader.FrameDuration();
            m_coarseLanding = false;
        }
        target = std::min(target - 1, next);
    }
}

int FrameWalker::ScanBackAndReadFirst(int64_t time) {
    // Bisecting demuxers land anywhere in a group of pictures. From a point early enough,
    // the packets (read, not decoded) tell the last key frame at or before `time`, which
    // is then reached exactly by its byte position.
    static constexpr int64_t kMargins[] = {0, 2000000, 8000000, 30000000};
    m_coarseLanding = false;
    int ret = 0;
    for (size_t attempt = 0; attempt <= std::size(kMargins); ++attempt) {
        ForgetPosition();
        const int64_t target = attempt < std::size(kMargins) ? time - kMargins[attempt] : 0;
        const bool start = target <= 0 || attempt == std::size(kMargins);
        ret = start ? m_reader.SeekToStart() : m_reader.SeekStream(m_reader.ToStreamTime(target), AVSEEK_FLAG_BACKWARD);
        int64_t bestPosition = -1;
        int64_t bestTime = 0;
        int64_t keyTime = 0;
        int64_t keyPosition = -1;
        while (ret >= 0 && (ret = m_reader.NextKeyPacket(keyTime, keyPosition)) >= 0 && keyTime <= time) {
            bestPosition = keyPosition;
            bestTime = keyTime;
        }
        if (bestPosition >= 0) {
            ret = m_reader.SeekToByte(bestPosition, bestTime);
            if (ret >= 0) ret = ReadOne();
            if (ret >= 0 && m_frameTime <= time) return 0;
        }
        if (start) break;
    }
    // No key frame before `time` among the packets: whatever the start of the file shows.
    ForgetPosition();
    ret = m_reader.SeekToStart();
    return ret >= 0 ? ReadOne() : ret;
}

int FrameWalker::WalkFrom(DecodedFrameCache& run, int64_t time, const Visitor& visit, int64_t skipBefore, Pace pace) {
    m_reader.SetSkipBefore(skipBefore);
    m_reader.UseWalkThreads(pace == Pace::Walk);
    int ret = -1;
    const int64_t position = m_reader.SeeksByBytes() ? m_keys.PositionOf(time) : -1;
    if (position >= 0) {
        // Straight to the key frame's packet; verified by its time.
        ForgetPosition();
        ret = m_reader.SeekToByte(position, time);
        if (ret >= 0) ret = ReadOne();
        if (ret >= 0 && m_frameTime != time) ret = -1;
    }
    if (ret < 0) ret = SeekBackAndReadFirst(time);
    while (ret >= 0) {
        // Frames before the skip limit come out with gaps: none of them joins the run.
        if (skipBefore == VideoReader::kNoSkip || m_frameTime >= skipBefore) {
            const int64_t seq = run.Append(m_frame.get(), m_frameTime, m_frameKey);
            av_frame_unref(m_frame.get());
            if (seq < 0) {
                ret = AVERROR(ENOMEM);
                break;
            }
            const bool stop = visit(seq) == Walk::Stop;
            run.Trim(seq);
            if (stop) break;
        }
        if (m_stop && m_stop->load()) {
            ret = AVERROR_EXIT;
            break;
        }
        ret = ReadOne();
    }
    m_reader.SetSkipBefore(VideoReader::kNoSkip);
    m_reader.UseWalkThreads(false);
    return ret < 0 ? ret : 0;
}

}  // namespace orbisk
