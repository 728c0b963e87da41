#include "engine/decoder/MediaDecoder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "engine/decoder/DurationProbe.h"
#include "engine/decoder/StreamInfoReader.h"
#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FailureText.h"
#include "engine/ffmpeg/SourceOpener.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace orbisk {

namespace {

constexpr const char* kDecodeOperation = "Decode() for video";
constexpr const char* kPreviousKeyFailure = "Could not seek to the previous key-frame. ";
// A frame on show at most this many frames after the cached run's start (half a second
// at 25 fps) is where the user may soon step back past it.
constexpr int64_t kReadAheadNear = 12;

}  // namespace

std::string MediaDecoder::Message(const char* operation, const std::string& what) {
    return std::string(kClassName) + "." + operation + ": " + what;
}

std::string MediaDecoder::DecodeMessage(const std::string& what) { return Message(kDecodeOperation, what); }

std::string MediaDecoder::SeekMessage(const std::string& what) { return Message("Seek()", what); }

ReaderThreads DefaultDecoderThreads() {
    ReaderThreads threads;
    threads.Count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    threads.Type = FF_THREAD_FRAME;
    return threads;
}

size_t DefaultCacheBytes() {
    const size_t most = size_t{1} << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return most;
    return std::min(most, static_cast<size_t>(pages) / 8 * static_cast<size_t>(pageSize));
}

ReaderThreads DefaultWalkThreads() {
    ReaderThreads threads;
    threads.Count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    threads.Type = FF_THREAD_FRAME;
    return threads;
}

std::unique_ptr<IDecoder> CreateFfmpegDecoder() { return std::make_unique<MediaDecoder>(); }

std::unique_ptr<IDecoder> CreateFfmpegDecoder(const DecoderSettings& settings) {
    return std::make_unique<MediaDecoder>(settings);
}

MediaDecoder::MediaDecoder(const DecoderSettings& settings) : m_settings(settings), m_cache(Bound()) {}

MediaDecoder::~MediaDecoder() { CloseFile(); }

bool MediaDecoder::Fail(const std::string& text) {
    m_lastError = text;
    return false;
}

bool MediaDecoder::FailDecode(int code) {
    if (code == AVERROR_EOF) return Fail(DecodeMessage("stream eof reached."));
    if (code == AVERROR(EAGAIN)) return Fail(DecodeMessage("no data, please try again."));
    return Fail(DecodeMessage("unknown error #" + std::to_string(code) + ". " + AvErrorText(code)));
}

// ---- Opening and stream facts -------------------------------------------------------------

bool MediaDecoder::LoadFile(const std::string& fileName, const std::string& formatName) {
    // The picture memory of the source before, for a next one of the same picture size
    // (the next row selected); CloseFile alone lets it go.
    m_ahead.Join();
    std::unique_ptr<FramePool> previousPool = m_walker.Reader().ReleasePool();
    CloseFile();
    m_forcedFormat = formatName;
    std::string error = m_walker.Reader().Open(fileName, formatName, m_interrupt, kIdleLimitMs);
    if (!error.empty()) {
        m_walker.Close();
        // What the user reads when a source is refused: the cause first.
        return Fail(LeadWithCause(error));
    }
    m_walker.Reader().OfferPool(std::move(previousPool));
    // The streams a conversion of this source takes, so that what is shown and
    // stored describes what is converted: a cover picture only when there is no film.
    m_videoStream = SourceOpener::ChooseStream(m_walker.Reader().Format(), AVMEDIA_TYPE_VIDEO);
    m_audioStream = SourceOpener::ChooseStream(m_walker.Reader().Format(), AVMEDIA_TYPE_AUDIO);
    m_walker.Reader().UseFramePool(m_settings.FramePool);
    m_videoError = m_videoStream >= 0
                       ? m_walker.Reader().SelectVideoStream(m_videoStream, m_settings.Threads, m_settings.WalkThreads)
                       : "no video stream.";
    m_walker.Reader().OfferPool(nullptr);  // not taken (no video, other pictures): let go now
    m_upright = UprightTurnOf(m_walker.Reader().Stream());
    m_sampleAspect = StreamSampleAspect(m_walker.Reader().Format(), m_walker.Reader().Stream());
    m_duration = FindDuration(m_walker.Reader().Format(), m_videoStream, fileName, formatName, m_interrupt);
    // Before the first picture, the stream's own size tells how much the cache will hold
    // and how many frames before a target an exact seek may leave undecoded.
    if (const AVStream* video = m_walker.Reader().Stream()) {
        const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(video->codecpar->format),
                                                   video->codecpar->width, video->codecpar->height, 1);
        m_cache.CountFrom(bytes > 0 ? static_cast<size_t>(bytes) : 0);
        if (FramePool* pool = m_walker.Reader().Pool()) pool->SetLimit(PoolLimit(bytes > 0 ? size_t(bytes) : 0));
    }
    m_lastError.clear();
    return true;
}

size_t MediaDecoder::PoolLimit(size_t pictureBytes) const {
    // What the decoders hold on top of the cache: each its references (16 at most in
    // H.264) and the picture being made, and a picture in flight for each frame thread;
    // a tenth more for the planes' alignment and padding.
    auto threads = [](const ReaderThreads& t) {
        return static_cast<size_t>(t.Count > 0 ? t.Count : std::max(1u, std::thread::hardware_concurrency()));
    };
    const size_t own = 2 * (16 + 1) + threads(m_settings.Threads) + threads(m_settings.WalkThreads);
    const size_t bytes = m_cache.Limit() + own * pictureBytes;
    return pictureBytes > 0 ? bytes + bytes / 10 : 0;
}

FramePool::Figures MediaDecoder::PoolFigures() const {
    const FramePool* pool = m_walker.Reader().Pool();
    return pool ? pool->Count() : FramePool::Figures();
}

void MediaDecoder::CloseFile() {
    m_ahead.Join();
    m_aheadPending = false;
    m_aheadRun.reset();
    m_aheadTried = kNoTime;
    m_walker.Close();
    m_upright = UprightTurn::None;
    m_sampleAspect = Rational{1, 1};
    m_duration = DurationFinding();
    m_cache.Clear();
    m_cache.CountFrom(0);
    m_converter.Reset();
    m_forcedFormat.clear();
    m_videoStream = -1;
    m_audioStream = -1;
    m_videoError = "file not loaded.";
    m_current = -1;
    m_next = m_cache.End();
    m_lastFrameTime = kNoTime;
    m_readerFollows = true;
    m_runEndsStream = false;
}

std::string MediaDecoder::FormatName() const { return m_walker.Reader().FormatName(); }

const AVFormatContext* MediaDecoder::LoadedFormat() const {
    if (m_walker.Reader().Format()) return m_walker.Reader().Format();
    m_lastError = "file not loaded.";
    return nullptr;
}

int MediaDecoder::VideoStreamCount() const {
    PauseReadAhead(false);  // a demuxer may add streams while it reads
    return CountStreams(LoadedFormat(), AVMEDIA_TYPE_VIDEO);
}

int MediaDecoder::AudioStreamCount() const {
    PauseReadAhead(false);
    return CountStreams(LoadedFormat(), AVMEDIA_TYPE_AUDIO);
}

int MediaDecoder::FirstVideoStream() const { return LoadedFormat() ? m_videoStream : -1; }

int MediaDecoder::FirstAudioStream() const { return LoadedFormat() ? m_audioStream : -1; }

FileStreamInfo MediaDecoder::GetFileStreamInfo() {
    TakeReadAhead(false);
    FileStreamInfo info = ReadFileStreamInfo(LoadedFormat());
    if (!LoadedFormat()) return info;
    info.DurationMethod = m_duration.Method;
    if (m_duration.Replaced) {
        info.Duration = m_duration.Duration;
        info.BitRate = m_duration.FileBitRate;
    }
    return info;
}

VideoStreamInfo MediaDecoder::GetVideoStreamInfo(int stream) {
    TakeReadAhead(false);
    std::string error;
    VideoStreamInfo info = ReadVideoStreamInfo(LoadedFormat(), stream, m_videoStream, error);
    if (!error.empty()) m_lastError = error;
    // The stream whose packets replaced the container's figures has them as its own.
    if (m_duration.Replaced && info.StreamIndex == m_videoStream && m_videoStream >= 0) {
        info.Duration = m_duration.Duration;
        info.BitRate = m_duration.VideoBitRate;
    }
    return info;
}

AudioStreamInfo MediaDecoder::GetAudioStreamInfo(int stream) {
    TakeReadAhead(false);
    std::string error;
    AudioStreamInfo info = ReadAudioStreamInfo(LoadedFormat(), stream, m_audioStream, error);
    if (!error.empty()) m_lastError = error;
    return info;
}

// ---- Current frame --------------------------------------------------------------------------

bool MediaDecoder::CheckVideo(const char* operation) {
    if (!m_walker.Reader().Format()) return Fail("file not loaded.");
    if (m_walker.Reader().VideoStream() < 0) return Fail(Message(operation, m_videoError));
    return true;
}

bool MediaDecoder::CheckSeekable(const char* operation) {
    if (!CheckVideo(operation)) return false;
    if (IsStillPictureFormat(FormatName())) return Fail(SeekMessage("a still picture cannot be sought."));
    return true;
}

void MediaDecoder::SetCurrent(int64_t seq) {
    m_current = seq;
    m_next = seq + 1;
    m_lastFrameTime = m_cache.At(seq).Time;
    if (m_cache.Trim(seq) > 0) {
        m_readerFollows = false;
        m_runEndsStream = false;
    }
}

void MediaDecoder::ClearCurrent() { m_current = -1; }

void MediaDecoder::StartNewRun() {
    m_cache.Clear();
    m_current = -1;
    m_next = m_cache.End();
    m_readerFollows = true;
    m_runEndsStream = false;
}

// The calls that only read the frame on show run beside the read-ahead, which may drop
// frames after it from the cache (under m_cacheMutex).
int64_t MediaDecoder::FramePTS() const {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return HasCurrent() ? m_cache.At(m_current).Time : kNoTime;
}

bool MediaDecoder::FrameIsKey() const {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return HasCurrent() && m_cache.At(m_current).Key;
}

bool MediaDecoder::CopyFrameToBitmap(Bitmap& bitmap) {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (!HasCurrent()) return Fail("picture not ready, please decode first");
    std::string error;
    if (!m_converter.ToRgb(m_cache.At(m_current).Frame.get(), m_sampleAspect, bitmap, error)) return Fail(error);
    FrameConverter::TurnUpright(bitmap, m_upright);
    return true;
}

bool MediaDecoder::CopyFrameToScreen(Bitmap& bitmap, int width, int height) {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    if (!HasCurrent()) return Fail("picture not ready, please decode first");
    // The size asked for is the upright picture's; the scaler makes it before the turn.
    if (SwapsSides(m_upright)) std::swap(width, height);
    std::string error;
    if (!m_converter.ToRgb(m_cache.At(m_current).Frame.get(), m_sampleAspect, bitmap, error,
                           FrameConverter::Target::Screen, width, height))
        return Fail(error);
    FrameConverter::TurnUpright(bitmap, m_upright);
    return true;
}

// ---- Seeking --------------------------------------------------------------------------------

bool MediaDecoder::Seek(int64_t time, int flags) {
    TakeReadAhead(false);
    ClearCurrent();
    if (!CheckSeekable("Seek()")) return false;
    // Beyond the limit no frame can lie, and the landings subtract margins from time.
    time = ClampMediaTime(time);
    if (flags & SeekAny) return LandAny(time);
    if (flags & SeekBackward) return LandBackward(time);
    return LandForward(time, false);
}

// ---- Stepping -------------------------------------------------------------------------------

bool MediaDecoder::Decode(int stream) {
    TakeReadAhead(false);
    if (!DecodeNext(stream)) return false;
    ScheduleReadAhead();
    return true;
}

bool MediaDecoder::DecodeNext(int stream) {
    if (!CheckVideo(kDecodeOperation)) return false;
    if (stream >= 0 && stream != m_walker.Reader().VideoStream())
        return Fail(DecodeMessage("stream #" + std::to_string(stream) + " is not the decoded video stream."));
    if (m_cache.Has(m_next)) {
        SetCurrent(m_next);
        return true;
    }
    if (!m_readerFollows && !m_cache.Empty() && !RepositionAfterRun()) return false;
    if (m_runEndsStream) return FailDecode(AVERROR_EOF);
    int64_t seq = -1;
    const int ret = PullNext(seq);
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (ret < 0) return FailDecode(ret);
    SetCurrent(seq);
    return true;
}

bool MediaDecoder::SeekNextKeyFrame(int stream) {
    TakeReadAhead(false);
    const int64_t current = FramePTS();
    const int64_t base = current != kNoTime && current > 0 ? current : 0;
    ClearCurrent();
    if (!CheckSeekable("SeekNextKeyFrame()")) return false;
    if (!LandForward(base + m_walker.Reader().FrameDuration(), true)) return false;
    return Decode(stream);
}

bool MediaDecoder::DecodePreviousFrame(int stream) {
    (void)stream;
    // A read-ahead under way decodes the frames this step needs: let it finish.
    TakeReadAhead(true);
    if (!StepBack()) return false;
    ScheduleReadAhead();
    return true;
}

bool MediaDecoder::StepBack() {
    if (!CheckVideo("DecodePreviousFrame()")) return false;
    if (HasCurrent() && m_current > m_cache.First()) {
        SetCurrent(m_current - 1);
        return true;
    }
    const int64_t time = HasCurrent() ? m_cache.At(m_current).Time : m_lastFrameTime;
    if (time == kNoTime) return Fail("picture not ready, please decode first");
    if (IsStillPictureFormat(FormatName())) return Fail(DecodeMessage("no frame before the current one."));

    // Decode the stretch before `time` into a run of its own, then join it to the cached one.
    // From the key frame of the previous frame's group when the index is sure of
    // it, else from whatever a seek just before the current frame reaches.
    int64_t key = 0;
    if (!m_walker.Keys().SureAtOrBefore(time - 1, key)) key = time - 1;
    // Room for the stretch about to be decoded, within the cache's bound: of the frames
    // after the current one, which a backward walk needs least, a sixth of the cache stays.
    if (HasCurrent()) {
        size_t dropped = 0;
        while (m_cache.Bytes() > m_cache.Limit() / 6 && m_cache.End() - 1 > m_current) dropped += m_cache.DropBack(1);
        if (dropped > 0) {
            m_readerFollows = false;
            m_runEndsStream = false;
        }
    }
    DecodedFrameCache earlier(HasCurrent() ? m_cache.Limit() - std::min(m_cache.Bytes(), m_cache.Limit())
                                           : m_cache.Limit());
    bool reachedCurrent = false;
    auto collect = [&](int64_t seq) {
        if (earlier.At(seq).Time < time) return Walk::Keep;
        reachedCurrent = earlier.At(seq).Time == time;
        return Walk::Stop;
    };
    const int64_t skipBefore = SkipLimit(time, earlier.Limit());
    int ret = WalkRun(earlier, key, collect, skipBefore, FrameWalker::Pace::Walk);
    if (skipBefore != VideoReader::kNoSkip && (earlier.Empty() || earlier.Front().Time >= time)) {
        earlier.Clear();  // a gap wider than the limit: decode everything
        reachedCurrent = false;
        ret = WalkRun(earlier, key, collect, VideoReader::kNoSkip, FrameWalker::Pace::Walk);
    }
    m_readerFollows = false;
    if (earlier.Empty() || earlier.Front().Time >= time) {
        if (ret < 0 && ret != AVERROR_EOF) return FailDecode(ret);
        return Fail(DecodeMessage("no frame before the current one."));
    }
    // The frame wanted is the last one read before the current frame's time: the one
    // before the frame that stopped the walk, or the last one when the stream ended.
    const bool stopped = earlier.Back().Time >= time;
    const int64_t wantedIndex = static_cast<int64_t>(earlier.Count()) - (stopped ? 2 : 1);
    const bool joins = reachedCurrent && HasCurrent() && m_current == m_cache.First();
    int64_t first = 0;
    if (joins) {
        earlier.DropBack(1);
        first = m_cache.PrependRun(earlier);
        m_readerFollows = m_current == m_cache.End() - 1;
    } else {
        const bool endsStream = ret == AVERROR_EOF;
        m_cache.Clear();
        first = m_cache.PrependRun(earlier);
        m_readerFollows = true;
        m_runEndsStream = endsStream;
    }
    SetCurrent(first + wantedIndex);
    return true;
}

bool MediaDecoder::SeekPreviousKeyFrame(int stream) {
    // Its key frame is the read-ahead's first one: let a read-ahead under way finish.
    TakeReadAhead(true);
    const int64_t time = HasCurrent() ? m_cache.At(m_current).Time : m_lastFrameTime;
    if (!CheckVideo("SeekPreviousKeyFrame()")) return Fail(kPreviousKeyFailure + m_lastError);
    if (time == kNoTime) return Fail(std::string(kPreviousKeyFailure) + "picture not ready, please decode first");
    if (!Seek(time - 1, SeekBackward)) return Fail(kPreviousKeyFailure + m_lastError);
    if (!Decode(stream)) return Fail(kPreviousKeyFailure + m_lastError);
    if (FramePTS() >= time) return Fail(std::string(kPreviousKeyFailure) + "There is no key frame before it.");
    return true;
}

// ---- Reading --------------------------------------------------------------------------------

int MediaDecoder::PullNext(int64_t& seq) {
    int ret = m_walker.ReadOne();
    if (ret < 0) return ret;
    seq = m_cache.Append(m_walker.Frame(), m_walker.FrameTime(), m_walker.FrameKey());
    av_frame_unref(m_walker.Frame());
    if (seq >= 0) return 0;
    m_readerFollows = false;  // the frame read is lost: the reader stands one frame ahead
    return AVERROR(ENOMEM);
}

int MediaDecoder::WalkRun(DecodedFrameCache& run, int64_t time, const FrameWalker::Visitor& visit, int64_t skipBefore,
                          FrameWalker::Pace pace) {
    const int ret = m_walker.WalkFrom(run, time, visit, skipBefore, pace);
    // A frame lost on its way into the cache leaves the reader one frame ahead of it.
    if (ret == AVERROR(ENOMEM) && &run == &m_cache) m_readerFollows = false;
    return ret;
}

int64_t MediaDecoder::SkipLimit(int64_t time, size_t bytes) const {
    size_t frameBytes = HasCurrent() ? m_cache.At(m_current).Bytes : 0;
    if (frameBytes == 0 && !m_cache.Empty()) frameBytes = m_cache.Back().Bytes;
    if (frameBytes == 0) frameBytes = m_cache.PictureBytes();
    if (frameBytes == 0) return VideoReader::kNoSkip;
    const int64_t frames = static_cast<int64_t>(bytes / frameBytes);
    constexpr int64_t kAtLeast = 250000;
    // A stream that claims a rate of one frame in years must not overflow the span.
    const int64_t duration = m_walker.Reader().FrameDuration();
    const int64_t span = duration > 0 && frames > VideoReader::kMediaTimeLimit / duration ? VideoReader::kMediaTimeLimit
                                                                                          : frames * duration;
    return time - std::max(span, kAtLeast);
}

bool MediaDecoder::RepositionAfterRun() {
    const int64_t last = m_cache.Back().Time;
    // The key frame of the last cached frame's group: in the run itself, else from the index.
    int64_t key = last;
    const int64_t cachedKey = m_cache.KeyAtOrBefore(m_cache.End() - 1);
    bool known = cachedKey >= 0;
    if (known)
        key = m_cache.At(cachedKey).Time;
    else
        known = m_walker.Keys().SureAtOrBefore(last, key);
    // The reader may stand earlier in the same group of pictures: reading on is cheaper than a seek.
    if (known && m_walker.LastTime() != kNoTime && m_walker.LastTime() < last && m_walker.LastKey() == key) {
        int ret = 0;
        while ((ret = m_walker.ReadOne()) >= 0 && m_walker.FrameTime() < last) {
        }
        if (ret >= 0 && m_walker.FrameTime() == last) {
            m_readerFollows = true;
            return true;
        }
    }
    DecodedFrameCache scratch(0);  // only finds the place: no frame of it is kept
    bool reached = false;
    int ret = WalkRun(
        scratch, key,
        [&](int64_t seq) {
            if (scratch.At(seq).Time < last) return Walk::Keep;
            reached = scratch.At(seq).Time == last;
            return Walk::Stop;
        },
        VideoReader::kNoSkip, FrameWalker::Pace::Walk);
    if (!reached) return ret < 0 ? FailDecode(ret) : Fail(DecodeMessage("the stream cannot be read again."));
    m_readerFollows = true;
    return true;
}

// ---- Landing --------------------------------------------------------------------------------

bool MediaDecoder::LandOnKnownKey(int64_t key) {
    const int64_t cached = m_cache.FindExact(key);
    if (cached >= 0 && m_cache.At(cached).Key) {
        m_next = cached;
        return true;
    }
    StartNewRun();
    int64_t landing = -1;
    const int ret = WalkRun(m_cache, key, [&](int64_t seq) {
        if (m_cache.At(seq).Time < key) return Walk::Keep;
        landing = seq;
        return Walk::Stop;
    });
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0 || !m_cache.Has(landing)) return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("key frame lost."));
    m_next = landing;
    return true;
}

bool MediaDecoder::LandBackward(int64_t time) {
    if (!m_cache.Empty() && m_cache.Front().Time <= time) {
        const int64_t key = m_cache.KeyAtOrBefore(m_cache.FindAtOrBefore(time));
        int64_t sure = 0;
        if (key >= 0 && (time <= m_cache.Back().Time || m_runEndsStream ||
                         (m_walker.Keys().SureAtOrBefore(time, sure) && sure == m_cache.At(key).Time))) {
            m_next = key;
            return true;
        }
    }
    int64_t key = 0;
    if (m_walker.Keys().SureAtOrBefore(time, key)) return LandOnKnownKey(key);

    StartNewRun();
    int64_t landing = -1;
    int64_t landingTime = kNoTime;
    const int ret = WalkRun(m_cache, time, [&](int64_t seq) {
        const CachedFrame& frame = m_cache.At(seq);
        if (landing >= 0 && frame.Time > time) return Walk::Stop;
        if (landing < 0 || frame.Key) landing = seq, landingTime = frame.Time;
        // After a coarse landing, later key frames up to the target may still come.
        return m_walker.CoarseLanding() ? Walk::Keep : Walk::Stop;
    });
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0) return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("nothing to show."));
    // A long walk after a coarse landing may have pushed the landing out of the cache;
    // the index knows where it is now.
    if (!m_cache.Has(landing)) return LandOnKnownKey(landingTime);
    m_next = landing;
    return true;
}

bool MediaDecoder::LandForward(int64_t time, bool strict) {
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
    if (m_walker.Keys().SureAtOrAfter(time, key)) return LandOnKnownKey(key);

    if (!m_walker.Keys().PastLastKey(time) && m_walker.Reader().SeeksByBytes()) {
        // Bisecting demuxers: from a point before `time`, the packets tell the next key frame.
        m_walker.ForgetPosition();
        m_readerFollows = false;
        int ret = m_walker.Reader().SeekStream(m_walker.Reader().ToStreamTime(time - m_walker.ReorderDelay()),
                                               AVSEEK_FLAG_BACKWARD);
        int64_t keyTime = 0;
        int64_t keyPosition = -1;
        while (ret >= 0 && (ret = m_walker.Reader().NextKeyPacket(keyTime, keyPosition)) >= 0 && keyTime < time) {
        }
        if (ret >= 0 && m_walker.Reader().SeekToByte(keyPosition, keyTime) >= 0) {
            StartNewRun();
            int64_t seq = -1;
            if (PullNext(seq) >= 0 && m_cache.At(seq).Time >= time && m_cache.At(seq).Key) {
                m_next = seq;
                return true;
            }
        }
    } else if (!m_walker.Keys().PastLastKey(time)) {
        // The demuxer's forward seek: aim early by the reordering delay, because its
        // index counts decoding stamps, which run that far ahead of presentation.
        m_walker.ForgetPosition();
        int ret = m_walker.Reader().SeekStream(m_walker.Reader().ToStreamTime(time - m_walker.ReorderDelay()), 0);
        // A refused seek leaves the cached frames valid, only the reader has lost its place.
        if (ret < 0)
            m_readerFollows = false;
        else
            StartNewRun();
        int64_t seq = -1;
        while (ret >= 0 && (ret = PullNext(seq)) >= 0) {
            const CachedFrame& frame = m_cache.At(seq);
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

bool MediaDecoder::LandAny(int64_t time) {
    if (!m_cache.Empty() && m_cache.Front().Time <= time && (time < m_cache.Back().Time || m_runEndsStream)) {
        m_next = std::max(m_cache.FindAtOrBefore(time), m_cache.First());
        return true;
    }
    int64_t key = 0;
    const bool nearKnown = m_walker.Keys().NearestAtOrBefore(time, key);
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
    if (m_walker.Keys().SureAtOrBefore(time, key)) start = key;
    // A sixth of the cache (two seconds at 1080p) before the target is decoded whole, for
    // the steps back from it; before that only what later pictures refer to. A step back
    // further decodes the rest on the walks' threads; every picture kept is memory
    // first touched, which costs as much as decoding it.
    int64_t skipBefore = SkipLimit(time, m_cache.Limit() / 6);
    int64_t landing = -1;
    int ret = 0;
    for (;;) {
        StartNewRun();
        ret = WalkRun(
            m_cache, start,
            [&](int64_t seq) {
                if (m_cache.At(seq).Time > time) return Walk::Stop;
                landing = seq;
                return Walk::Keep;
            },
            skipBefore, FrameWalker::Pace::Walk);
        // A target far past the last frame leaves every frame before the skip limit: decode them all.
        if (!m_cache.Empty() || skipBefore == VideoReader::kNoSkip || (ret < 0 && ret != AVERROR_EOF)) break;
        skipBefore = VideoReader::kNoSkip;
    }
    if (ret == AVERROR_EOF) m_runEndsStream = true;
    if (landing < 0 || !m_cache.Has(landing)) landing = m_cache.Empty() ? -1 : m_cache.First();
    if (landing < 0) return ret < 0 ? FailDecode(ret) : Fail(SeekMessage("nothing to show."));
    m_next = landing;
    return true;
}

}  // namespace orbisk

namespace orbisk {

// ---- Reading ahead --------------------------------------------------------------------------

void MediaDecoder::ScheduleReadAhead() {
    if (m_settings.ReadAheadIdleMs < 0 || !HasCurrent() || m_current - m_cache.First() > kReadAheadNear) return;
    const int64_t front = m_cache.Front().Time;
    if (front == m_aheadTried || IsStillPictureFormat(FormatName())) return;
    // Only a source that seeks: a pipe's reads would also keep the owner waiting.
    const AVFormatContext* format = m_walker.Reader().Format();
    if (!format || !format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL)) return;
    m_aheadKnown = m_walker.Keys().SureAtOrBefore(front - 1, m_aheadKey);
    if (!m_aheadKnown) m_aheadKey = front - 1;
    m_aheadFront = front;
    m_aheadRun.reset();
    m_aheadReached = false;
    m_aheadEnded = false;
    m_aheadDropped = false;
    m_ahead.Schedule(std::chrono::milliseconds(m_settings.ReadAheadIdleMs),
                     [this](const std::atomic<bool>& cancel) { ReadAhead(cancel); });
}

bool MediaDecoder::MakeRoomAhead() {
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    // Room for the group, as a step back makes it: of the frames after the one on show,
    // which a walk back needs least, as many go as the group needs, down to a sixth of
    // the cache; so the cache and the run stay within the cache's bound together.
    const size_t frameBytes = m_cache.At(m_current).Bytes > 0 ? m_cache.At(m_current).Bytes : m_cache.PictureBytes();
    const int64_t duration = m_walker.Reader().FrameDuration();
    size_t wanted = m_cache.Limit();
    if (m_aheadKnown && frameBytes > 0 && duration > 0) {
        const int64_t frames = (m_aheadFront - m_aheadKey) / duration + 2;
        if (frames < static_cast<int64_t>(m_cache.Limit() / frameBytes))
            wanted = static_cast<size_t>(frames) * frameBytes;
    }
    auto room = [this] { return m_cache.Limit() - std::min(m_cache.Bytes(), m_cache.Limit()); };
    while (room() < wanted && m_cache.Bytes() > m_cache.Limit() / 6 && m_cache.End() - 1 > m_current)
        m_aheadDropped = m_cache.DropBack(1) > 0 || m_aheadDropped;
    if (room() == 0 || room() < 2 * frameBytes) return false;
    m_aheadSkip = SkipLimit(m_aheadFront, room());
    m_aheadRun = std::make_unique<DecodedFrameCache>(room());
    return true;
}

void MediaDecoder::PauseReadAhead(bool letFinish) const {
    if (m_ahead.Settle(letFinish)) m_aheadPending = true;
}

void MediaDecoder::TakeReadAhead(bool letFinish) {
    PauseReadAhead(letFinish);
    if (!m_aheadPending) return;
    m_aheadPending = false;
    std::unique_ptr<DecodedFrameCache> run = std::move(m_aheadRun);
    if (m_aheadDropped) {
        m_readerFollows = false;
        m_runEndsStream = false;
    }
    if (run) m_readerFollows = false;  // the walk moved the reader
    // Since the read-ahead was scheduled only its making room touched the cache (at its
    // back); the run must end with the cache's first frame and hold something before it.
    const bool joins = run && m_aheadReached && run->Count() >= 2 && run->Back().Time == m_aheadFront &&
                       !m_cache.Empty() && m_cache.Front().Time == m_aheadFront;
    if (!joins) {
        if (m_aheadEnded) m_aheadTried = m_aheadFront;
        return;
    }
    const int64_t front = m_cache.First();
    run->DropBack(1);
    m_cache.PrependRun(*run);
    // The walk stopped at the front frame: the reader goes on after it.
    m_readerFollows = front == m_cache.End() - 1;
    if (HasCurrent() && m_cache.Trim(m_current) > 0) {
        m_readerFollows = false;
        m_runEndsStream = false;
    }
}

void MediaDecoder::ReadAhead(const std::atomic<bool>& cancel) {
    struct StopGuard {
        FrameWalker& walker;
        ~StopGuard() { walker.SetStop(nullptr); }
    } guard{m_walker};
    m_walker.SetStop(&cancel);
    if (!MakeRoomAhead()) {
        m_aheadEnded = true;
        return;
    }
    DecodedFrameCache& run = *m_aheadRun;
    const int64_t front = m_aheadFront;
    bool reached = false;
    auto collect = [&](int64_t seq) {
        if (run.At(seq).Time < front) return Walk::Keep;
        reached = run.At(seq).Time == front;
        return Walk::Stop;
    };
    int ret = m_walker.WalkFrom(run, m_aheadKey, collect, m_aheadSkip, FrameWalker::Pace::Walk);
    if (ret != AVERROR_EXIT && m_aheadSkip != VideoReader::kNoSkip && (run.Empty() || run.Front().Time >= front)) {
        run.Clear();  // a gap wider than the room: decode everything, as a step back would
        reached = false;
        ret = m_walker.WalkFrom(run, m_aheadKey, collect, VideoReader::kNoSkip, FrameWalker::Pace::Walk);
    }
    m_aheadReached = reached;
    m_aheadEnded = ret != AVERROR_EXIT;
}

bool MediaDecoder::WaitForReadAhead() {
    m_ahead.WaitUntilIdle();
    const int64_t first = m_cache.Empty() ? 0 : m_cache.First();
    TakeReadAhead(true);
    return !m_cache.Empty() && m_cache.First() < first;
}

}  // namespace orbisk
