#include "engine/decoder/MediaDecoder.h"

#include <algorithm>
#include <thread>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/SourceOpener.h"
#include "engine/decoder/StreamInfoReader.h"

namespace orbisk {

namespace {

constexpr const char* kDecodeOperation = "Decode() for video";
constexpr const char* kPreviousKeyFailure = "Could not seek to the previous key-frame. ";

}  // namespace

std::string TFFDecoder::Message(const char* operation, const std::string& what) {
    return std::string(kClassName) + "." + operation + ": " + what;
}

std::string TFFDecoder::DecodeMessage(const std::string& what) { return Message(kDecodeOperation, what); }

std::string TFFDecoder::SeekMessage(const std::string& what) { return Message("Seek()", what); }

TReaderThreads DefaultDecoderThreads() {
    TReaderThreads threads;
    threads.Count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    threads.Type = FF_THREAD_FRAME;
    return threads;
}

std::unique_ptr<IDecoder> CreateFfmpegDecoder() { return std::make_unique<TFFDecoder>(); }

std::unique_ptr<IDecoder> CreateFfmpegDecoder(const TDecoderSettings& settings) {
    return std::make_unique<TFFDecoder>(settings);
}

TFFDecoder::TFFDecoder(const TDecoderSettings& settings)
    : m_settings(settings), m_cache(settings.CacheBytes), m_frame(av_frame_alloc()) {}

TFFDecoder::~TFFDecoder() {
    CloseFile();
    av_frame_free(&m_frame);
}

bool TFFDecoder::Fail(const std::string& text) {
    m_lastError = text;
    return false;
}

bool TFFDecoder::FailDecode(int code) {
    if (code == AVERROR_EOF) return Fail(DecodeMessage("stream eof reached."));
    if (code == AVERROR(EAGAIN)) return Fail(DecodeMessage("no data, please try again."));
    return Fail(DecodeMessage("unknown error #" + std::to_string(code) + ". " + AvErrorText(code)));
}

// ---- Opening and stream facts -------------------------------------------------------------

bool TFFDecoder::LoadFile(const std::string& fileName, const std::string& formatName) {
    CloseFile();
    m_forcedFormat = formatName;
    std::string error = m_reader.Open(fileName, formatName);
    if (!error.empty()) {
        m_reader.Close();
        return Fail(error);
    }
    // The streams a conversion of this source takes, so that what is shown and
    // stored describes what is converted: a cover picture only when there is no film.
    m_videoStream = SourceOpener::ChooseStream(m_reader.Format(), AVMEDIA_TYPE_VIDEO);
    m_audioStream = SourceOpener::ChooseStream(m_reader.Format(), AVMEDIA_TYPE_AUDIO);
    m_videoError =
        m_videoStream >= 0 ? m_reader.SelectVideoStream(m_videoStream, m_settings.Threads) : "no video stream.";
    m_upright = UprightTurnOf(m_reader.Stream());
    m_lastError.clear();
    return true;
}

void TFFDecoder::CloseFile() {
    m_reader.Close();
    m_upright = TUprightTurn::None;
    m_cache.Clear();
    m_keys.Clear();
    m_converter.Reset();
    if (m_frame) av_frame_unref(m_frame);
    m_forcedFormat.clear();
    m_videoStream = -1;
    m_audioStream = -1;
    m_videoError = "file not loaded.";
    m_current = -1;
    m_next = m_cache.End();
    m_lastFrameTime = kNoTime;
    m_readerFollows = true;
    m_runEndsStream = false;
    m_readerLastTime = kNoTime;
    m_readerLastKey = kNoTime;
    m_readerFromStart = true;
}

std::string TFFDecoder::FormatName() const { return m_reader.FormatName(); }

const AVFormatContext* TFFDecoder::LoadedFormat() const {
    if (m_reader.Format()) return m_reader.Format();
    m_lastError = "file not loaded.";
    return nullptr;
}

int TFFDecoder::VideoStreamCount() const { return CountStreams(LoadedFormat(), AVMEDIA_TYPE_VIDEO); }

int TFFDecoder::AudioStreamCount() const { return CountStreams(LoadedFormat(), AVMEDIA_TYPE_AUDIO); }

int TFFDecoder::FirstVideoStream() const { return LoadedFormat() ? m_videoStream : -1; }

int TFFDecoder::FirstAudioStream() const { return LoadedFormat() ? m_audioStream : -1; }

TFileStreamInfo TFFDecoder::GetFileStreamInfo() { return ReadFileStreamInfo(LoadedFormat()); }

TVideoStreamInfo TFFDecoder::GetVideoStreamInfo(int stream) {
    std::string error;
    TVideoStreamInfo info =
        ReadVideoStreamInfo(LoadedFormat(), stream, m_videoStream, error);
    if (!error.empty()) m_lastError = error;
    return info;
}

TAudioStreamInfo TFFDecoder::GetAudioStreamInfo(int stream) {
    std::string error;
    TAudioStreamInfo info =
        ReadAudioStreamInfo(LoadedFormat(), stream, m_audioStream, error);
    if (!error.empty()) m_lastError = error;
    return info;
}

// ---- Current frame --------------------------------------------------------------------------

bool TFFDecoder::CheckVideo(const char* operation) {
    if (!m_reader.Format()) return Fail("file not loaded.");
    if (m_reader.VideoStream() < 0) return Fail(Message(operation, m_videoError));
    return true;
}

bool TFFDecoder::CheckSeekable(const char* operation) {
    if (!CheckVideo(operation)) return false;
    if (IsStillPictureFormat(FormatName())) return Fail(SeekMessage("a still picture cannot be sought."));
    return true;
}

void TFFDecoder::SetCurrent(int64_t seq) {
    m_current = seq;
    m_next = seq + 1;
    m_lastFrameTime = m_cache.At(seq).Time;
    if (m_cache.Trim(seq) > 0) {
        m_readerFollows = false;
        m_runEndsStream = false;
    }
}

void TFFDecoder::ClearCurrent() { m_current = -1; }

void TFFDecoder::StartNewRun() {
    m_cache.Clear();
    m_current = -1;
    m_next = m_cache.End();
    m_readerFollows = true;
    m_runEndsStream = false;
}

int64_t TFFDecoder::FramePTS() const { return HasCurrent() ? m_cache.At(m_current).Time : kNoTime; }

bool TFFDecoder::FrameIsKey() const { return HasCurrent() && m_cache.At(m_current).Key; }

bool TFFDecoder::CopyFrameToBitmap(TBitmap& bitmap) {
    if (!HasCurrent()) return Fail("picture not ready, please decode first");
    std::string error;
    if (!m_converter.ToRgb(m_cache.At(m_current).Frame, bitmap, error)) return Fail(error);
    FrameConverter::TurnUpright(bitmap, m_upright);
    return true;
}

// ---- Seeking --------------------------------------------------------------------------------

bool TFFDecoder::Seek(int64_t time, int flags) {
    ClearCurrent();
    if (!CheckSeekable("Seek()")) return false;
    // Beyond the limit no frame can lie, and the landings subtract margins from time.
    time = ClampMediaTime(time);
    if (flags & SeekAny) return LandAny(time);
    if (flags & SeekBackward) return LandBackward(time);
    return LandForward(time, false);
}

// ---- Stepping -------------------------------------------------------------------------------

bool TFFDecoder::Decode(int stream) {
    if (!CheckVideo(kDecodeOperation)) return false;
    if (stream >= 0 && stream != m_reader.VideoStream())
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

bool TFFDecoder::SeekNextKeyFrame(int stream) {
    const int64_t current = FramePTS();
    const int64_t base = current != kNoTime && current > 0 ? current : 0;
    ClearCurrent();
    if (!CheckSeekable("SeekNextKeyFrame()")) return false;
    if (!LandForward(base + m_reader.FrameDuration(), true)) return false;
    return Decode(stream);
}

bool TFFDecoder::DecodePreviousFrame(int stream) {
    if (!CheckVideo("DecodePreviousFrame()")) return false;
    if (HasCurrent() && m_current > m_cache.First()) {
        SetCurrent(m_current - 1);
        return true;
    }
    const int64_t time = HasCurrent() ? m_cache.At(m_current).Time : m_lastFrameTime;
    if (time == kNoTime) return Fail("picture not ready, please decode first");
    if (IsStillPictureFormat(FormatName())) return Fail(DecodeMessage("no frame before the current one."));
    (void)stream;

    // Decode the stretch before `time` into a run of its own, then join it to the cached one.
    // From the key frame of the previous frame's group when the index is sure of
    // it, else from whatever a seek just before the current frame reaches.
    int64_t key = 0;
    if (!m_keys.SureAtOrBefore(time - 1, key)) key = time - 1;
    DecodedFrameCache earlier(m_settings.CacheBytes);
    bool reachedCurrent = false;
    auto collect = [&](int64_t seq) {
        if (earlier.At(seq).Time < time) return Walk::Keep;
        reachedCurrent = earlier.At(seq).Time == time;
        return Walk::Stop;
    };
    const int64_t skipBefore = SkipLimit(time, 1);
    int ret = WalkFrom(earlier, key, collect, skipBefore);
    if (skipBefore != VideoReader::kNoSkip && (earlier.Empty() || earlier.Front().Time >= time)) {
        earlier.Clear();  // a gap wider than the limit: decode everything
        reachedCurrent = false;
        ret = WalkFrom(earlier, key, collect, VideoReader::kNoSkip);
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

bool TFFDecoder::SeekPreviousKeyFrame(int stream) {
    const int64_t time = HasCurrent() ? m_cache.At(m_current).Time : m_lastFrameTime;
    if (!CheckVideo("SeekPreviousKeyFrame()")) return Fail(kPreviousKeyFailure + m_lastError);
    if (time == kNoTime) return Fail(std::string(kPreviousKeyFailure) + "picture not ready, please decode first");
    if (!Seek(time - 1, SeekBackward)) return Fail(kPreviousKeyFailure + m_lastError);
    if (!Decode(stream)) return Fail(kPreviousKeyFailure + m_lastError);
    if (FramePTS() >= time) return Fail(std::string(kPreviousKeyFailure) + "There is no key frame before it.");
    return true;
}

}  // namespace orbisk
