// How the preview decoder moves its reader: reading frames, seeking physically to a
// key frame (exactly, even where the demuxer only seeks approximately), walking
// forward from there into a run of cached frames, and landing where a seek flag says.
#include <algorithm>
#include <iterator>

#include "engine/ffmpeg/AvError.h"
#include "engine/decoder/MediaDecoder.h"

namespace orbisk {

// ---- Reading --------------------------------------------------------------------------------

int TFFDecoder::ReadOne() {
    av_frame_unref(m_frame);
    int ret = m_reader.ReadFrame(m_frame);
    if (ret == AVERROR_EOF) {
        if (m_readerLastKey != kNoTime) m_keys.MarkLast(m_readerLastKey);
        return ret;
    }
    if (ret < 0) return ret;
    ++m_decodedFrames;
    m_frameTime = m_reader.FrameTime();
    m_frameKey = m_frame->key_frame != 0;
    if (m_frameKey) {
        if (m_readerFromStart && m_readerLastKey == kNoTime) m_keys.MarkFirst(m_frameTime);
        m_keys.Add(m_frameTime, m_readerLastKey, m_frame->pkt_pos);
        m_readerLastKey = m_frameTime;
    }
    m_readerLastTime = m_frameTime;
    return 0;
}

int TFFDecoder::PullNext(int64_t& seq) {
    int ret = ReadOne();
    if (ret < 0) return ret;
    seq = m_cache.Append(m_frame, m_frameTime, m_frameKey);
    av_frame_unref(m_frame);
    if (seq >= 0) return 0;
    m_readerFollows = false;  // the frame read is lost: the reader stands one frame ahead
    return AVERROR(ENOMEM);
}

void TFFDecoder::ForgetReaderPosition() {
    m_readerLastTime = kNoTime;
    m_readerLastKey = kNoTime;
    m_readerFromStart = false;
}

int64_t TFFDecoder::ReorderDelay() const {
    const AVStream* stream = m_reader.Stream();
    const AVCodecContext* codec = m_reader.Codec();
    int delay = stream ? stream->codecpar->video_delay : 0;
    if (codec) delay = std::max(delay, codec->has_b_frames);
    return delay * m_reader.FrameDuration();
}

int TFFDecoder::SeekBackAndReadFirst(int64_t time) {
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
        ForgetReaderPosition();
        const bool last = target <= 0 || attempt > std::size(kMargins) + 1;
        int ret = last ? m_reader.SeekToStart()
                       : m_reader.SeekStream(m_reader.ToStreamTime(target), AVSEEK_FLAG_BACKWARD);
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

int TFFDecoder::ScanBackAndReadFirst(int64_t time) {
    // Bisecting demuxers land anywhere in a group of pictures. From a point early enough,
    // the packets (read, not decoded) tell the last key frame at or before `time`, which
    // is then reached exactly by its byte position.
    static constexpr int64_t kMargins[] = {0, 2000000, 8000000, 30000000};
    m_coarseLanding = false;
    int ret = 0;
    for (size_t attempt = 0; attempt <= std::size(kMargins); ++attempt) {
        ForgetReaderPosition();
        const int64_t target = attempt < std::size(kMargins) ? time - kMargins[attempt] : 0;
        const bool start = target <= 0 || attempt == std::size(kMargins);
        ret = start ? m_reader.SeekToStart()
                    : m_reader.SeekStream(m_reader.ToStreamTime(target), AVSEEK_FLAG_BACKWARD);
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
    ForgetReaderPosition();
    ret = m_reader.SeekToStart();
    return ret >= 0 ? ReadOne() : ret;
}

int TFFDecoder::WalkFrom(DecodedFrameCache& run, int64_t time, const Visitor& visit, int64_t skipBefore) {
    m_reader.SetSkipBefore(skipBefore);
    int ret = -1;
    const int64_t position = m_reader.SeeksByBytes() ? m_keys.PositionOf(time) : -1;
    if (position >= 0) {
        // Straight to the key frame's packet; verified by its time.
        ForgetReaderPosition();
        ret = m_reader.SeekToByte(position, time);
        if (ret >= 0) ret = ReadOne();
        if (ret >= 0 && m_frameTime != time) ret = -1;
    }
    if (ret < 0) ret = SeekBackAndReadFirst(time);
    while (ret >= 0) {
        // Frames before the skip limit come out with gaps: none of them joins the run.
        if (skipBefore == VideoReader::kNoSkip || m_frameTime >= skipBefore) {
            const int64_t seq = run.Append(m_frame, m_frameTime, m_frameKey);
            av_frame_unref(m_frame);
            if (seq < 0) {
                if (&run == &m_cache) m_readerFollows = false;  // as in PullNext
                ret = AVERROR(ENOMEM);
                break;
            }
            const bool stop = visit(seq) == Walk::Stop;
            run.Trim(seq);
            if (stop) break;
        }
        ret = ReadOne();
    }
    m_reader.SetSkipBefore(VideoReader::kNoSkip);
    return ret < 0 ? ret : 0;
}

int64_t TFFDecoder::SkipLimit(int64_t time, int64_t share) const {
    // How far back from `time` the cache can hold frames; older ones need not all be decoded.
    size_t frameBytes = HasCurrent() ? m_cache.At(m_current).Bytes : 0;
    if (frameBytes == 0 && !m_cache.Empty()) frameBytes = m_cache.Back().Bytes;
    if (frameBytes == 0) return VideoReader::kNoSkip;
    const int64_t frames = static_cast<int64_t>(m_settings.CacheBytes / frameBytes) / share;
    constexpr int64_t kAtLeast = 250000;
    // A stream that claims a rate of one frame in years must not overflow the span.
    const int64_t duration = m_reader.FrameDuration();
    const int64_t span = duration > 0 && frames > VideoReader::kMediaTimeLimit / duration
                             ? VideoReader::kMediaTimeLimit
                             : frames * duration;
    return time - std::max(span, kAtLeast);
}

bool TFFDecoder::RepositionAfterRun() {
    const int64_t last = m_cache.Back().Time;
    // The key frame of the last cached frame's group: in the run itself, else from the index.
    int64_t key = last;
    const int64_t cachedKey = m_cache.KeyAtOrBefore(m_cache.End() - 1);
    bool known = cachedKey >= 0;
    if (known)
        key = m_cache.At(cachedKey).Time;
    else
        known = m_keys.SureAtOrBefore(last, key);
    // The reader may stand earlier in the same group of pictures: reading on is cheaper than a seek.
    if (known && m_readerLastTime != kNoTime && m_readerLastTime < last && m_readerLastKey == key) {
        int ret = 0;
        while ((ret = ReadOne()) >= 0 && m_frameTime < last) {}
        if (ret >= 0 && m_frameTime == last) {
            m_readerFollows = true;
            return true;
        }
    }
    DecodedFrameCache scratch(m_settings.CacheBytes);
    bool reached = false;
    int ret = WalkFrom(scratch, key, [&](int64_t seq) {
        if (scratch.At(seq).Time < last) return Walk::Keep;
        reached = scratch.At(seq).Time == last;
        return Walk::Stop;
    });
    if (!reached) return ret < 0 ? FailDecode(ret) : Fail(DecodeMessage("the stream cannot be read again."));
    m_readerFollows = true;
    return true;
}

// ---- Landing --------------------------------------------------------------------------------

bool TFFDecoder::LandOnKnownKey(int64_t key) {
    const int64_t cached = m_cache.FindExact(key);
    if (cached >= 0 && m_cache.At(cached).Key) {
        m_next = cached;
        return true;
    }
    StartNewRun();
    int64_t landing = -1;
    const int ret = WalkFrom(m_cache, key, [&](int64_t seq) {
        if (m_cache.At(seq).Time < key) return Walk::Keep;
        landing = seq;
        return Walk::Stop;
    });
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0 || !m_cache.Has(landing))
        return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("key frame lost."));
    m_next = landing;
    return true;
}

bool TFFDecoder::LandBackward(int64_t time) {
    if (!m_cache.Empty() && m_cache.Front().Time <= time) {
        const int64_t key = m_cache.KeyAtOrBefore(m_cache.FindAtOrBefore(time));
        int64_t sure = 0;
        if (key >= 0 && (time <= m_cache.Back().Time || m_runEndsStream ||
                         (m_keys.SureAtOrBefore(time, sure) && sure == m_cache.At(key).Time))) {
            m_next = key;
            return true;
        }
    }
    int64_t key = 0;
    if (m_keys.SureAtOrBefore(time, key)) return LandOnKnownKey(key);

    StartNewRun();
    int64_t landing = -1;
    int64_t landingTime = kNoTime;
    const int ret = WalkFrom(m_cache, time, [&](int64_t seq) {
        const TCachedFrame& frame = m_cache.At(seq);
        if (landing >= 0 && frame.Time > time) return Walk::Stop;
        if (landing < 0 || frame.Key) landing = seq, landingTime = frame.Time;
        // After a coarse landing, later key frames up to the target may still come.
        return m_coarseLanding ? Walk::Keep : Walk::Stop;
    });
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0) return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("nothing to show."));
    // A long walk after a coarse landing may have pushed the landing out of the cache;
    // the index knows where it is now.
    if (!m_cache.Has(landing)) return LandOnKnownKey(landingTime);
    m_next = landing;
    return true;
}

bool TFFDecoder::LandForward(int64_t time, bool strict) {
    if (!m_cache.Empty() && m_cache.Front().Time <= time) {
        int64_t from = std::max(m_cache.FindAtOrBefore(time), m_cache.First());
        if (m_cache.At(from).Time < time) ++from;
        const int64_t key = m_cache.KeyAtOrAfter(from);
        if (key >= 0) {
            m_next = key;
            return true;
        }
    }
    int64_t key = 0;
    if (m_keys.SureAtOrAfter(time, key)) return LandOnKnownKey(key);

    if (!m_keys.PastLastKey(time) && m_reader.SeeksByBytes()) {
        // Bisecting demuxers: from a point before `time`, the packets tell the next key frame.
        ForgetReaderPosition();
        m_readerFollows = false;
        int ret = m_reader.SeekStream(m_reader.ToStreamTime(time - ReorderDelay()), AVSEEK_FLAG_BACKWARD);
        int64_t keyTime = 0;
        int64_t keyPosition = -1;
        while (ret >= 0 && (ret = m_reader.NextKeyPacket(keyTime, keyPosition)) >= 0 && keyTime < time) {}
        if (ret >= 0 && m_reader.SeekToByte(keyPosition, keyTime) >= 0) {
            StartNewRun();
            int64_t seq = -1;
            if (PullNext(seq) >= 0 && m_cache.At(seq).Time >= time && m_cache.At(seq).Key) {
                m_next = seq;
                return true;
            }
        }
    } else if (!m_keys.PastLastKey(time)) {
        // The demuxer's forward seek: aim early by the reordering delay, because its
        // index counts decoding stamps, which run that far ahead of presentation.
        ForgetReaderPosition();
        int ret = m_reader.SeekStream(m_reader.ToStreamTime(time - ReorderDelay()), 0);
        // A refused seek leaves the cached frames valid, only the reader has lost its place.
        if (ret < 0)
            m_readerFollows = false;
        else
            StartNewRun();
        int64_t seq = -1;
        while (ret >= 0 && (ret = PullNext(seq)) >= 0) {
            const TCachedFrame& frame = m_cache.At(seq);
            if (frame.Time >= time && frame.Key) {
                m_next = seq;
                return true;
            }
            m_cache.Trim(seq);
        }
        if (ret == AVERROR_EOF) m_runEndsStream = true;
    }
    if (strict) return Fail(SeekMessage("no key frame after this point."));
    // Past the last key frame: land on it, so that a seek to the end finds the last key frame.
    return LandBackward(time);
}

bool TFFDecoder::LandAny(int64_t time) {
    if (!m_cache.Empty() && m_cache.Front().Time <= time && (time < m_cache.Back().Time || m_runEndsStream)) {
        m_next = std::max(m_cache.FindAtOrBefore(time), m_cache.First());
        return true;
    }
    int64_t key = 0;
    const bool nearKnown = m_keys.NearestAtOrBefore(time, key);
    // Reading on from the cached run is cheaper than a seek when it already is in the target's group.
    constexpr int64_t kReadOnLimit = 5000000;
    if (!m_cache.Empty() && m_readerFollows && !m_runEndsStream && m_cache.Back().Time < time && nearKnown &&
        m_cache.Back().Time >= key && time - m_cache.Back().Time <= kReadOnLimit) {
        int64_t seq = -1;
        int ret = 0;
        while ((ret = PullNext(seq)) >= 0) {
            if (m_cache.At(seq).Time > time) {
                m_next = m_cache.Has(seq - 1) ? seq - 1 : seq;
                return true;
            }
            m_cache.Trim(seq);
        }
        if (ret == AVERROR_EOF) {
            m_runEndsStream = true;
            m_next = m_cache.End() - 1;
            return true;
        }
    }
    int64_t start = time;
    if (m_keys.SureAtOrBefore(time, key)) start = key;
    const int64_t skipBefore = SkipLimit(time, 2);
    StartNewRun();
    int64_t landing = -1;
    const int ret = WalkFrom(
        m_cache, start,
        [&](int64_t seq) {
            if (m_cache.At(seq).Time > time) return Walk::Stop;
            landing = seq;
            return Walk::Keep;
        },
        skipBefore);
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0 || !m_cache.Has(landing)) landing = m_cache.Empty() ? -1 : m_cache.First();
    if (landing < 0) return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("nothing to show."));
    m_next = landing;
    return true;
}

}  // namespace orbisk
