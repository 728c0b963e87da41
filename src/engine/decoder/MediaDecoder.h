// The preview decoder over FFmpeg: opens one source, answers questions about
// its streams, and moves frame by frame or key frame by key frame through the
// video stream a conversion of it takes.
//
// Times are microseconds from the source's origin: the container's start time,
// else the video stream's start time, else 0. A frame's time is its best-effort
// time stamp on that scale.
//
// Seeks land on a frame; the next Decode returns it:
//  - backward: the last key frame at or before T; when T lies before the first
//    key frame, the first frame the source shows;
//  - forward: the first key frame at or after T; when there is none (T past the
//    last key frame), the last key frame, so that a seek to the duration finds it;
//  - any: the frame on show at T (the last frame at or before T, or the first
//    frame when T lies before it).
// A still picture (IsStillPictureFormat) cannot be sought. SeekNextKeyFrame never moves back:
// after the last key frame it fails.
//
// Speed: a window of recently decoded frames around the current one is kept
// (DecodedFrameCache, sized in frames of the source within a memory bound:
// DecoderSettings), so single steps back and forth
// near the current frame decode nothing; a step back that finds nothing cached
// decodes the stretch before the frame once and caches all of it. Key frames
// seen so far are remembered (KeyFrameIndex), so seeks go straight to the right
// key frame. Frame threads make walks faster but add their pipeline's delay to
// every seek; bench/DecoderBench.cpp compares the settings (see DefaultDecoderThreads).
// Reading, exact physical seeks and walks are FrameWalker's; this class keeps
// the run of cached frames and decides where each move lands.
//
// Memory: both video decoders take their pictures from the reader's FramePool, which
// keeps the memory of pictures dropped from the cache for the next ones (in huge pages
// where the system has them). At 1080p a group of pictures is about 780 MB, and fresh
// pages cost more to fault in than decoding the pictures: with the pool, a step back
// that decodes a whole group in a decoder that walked before costs its decoding, and
// the first one after opening about twice its decoding instead of ten times. The pool keeps at
// most the cache's bound plus the decoders' own pictures. LoadFile keeps it for the next
// source when that one's pictures have the same size and format (the next row selected
// finds its memory faulted in); CloseFile lets it go.
//
// Reading ahead: while the frame on show lies within a few frames of the cached run's
// start (just after a key frame), a step back would have to decode the whole group
// before it. So once the owner has made no call for ReadAheadIdleMs, a worker thread
// (IdleWorker, one per decoder) decodes that group into a run of its own and the
// owner's next call joins it to the cache before anything else. The cache and the run
// stay within the cache's bound together: first the worker makes room as a step back
// would, dropping frames after the one on show (under a lock the calls that only read
// that frame take too). Frames are handed over only on the owner's calls, as before; the
// worker is started by them, never by a timer. Every call that moves or reads the
// source first stops the worker: it waits at most for the frame being decoded (tens of
// milliseconds at 1080p), except DecodePreviousFrame and SeekPreviousKeyFrame, which
// let a read-ahead under way finish, since it decodes the frames they need and no
// longer than they would. Calls that only read the current frame (FramePTS,
// FrameIsKey, the copies, LastError, FormatName, the first stream numbers) neither
// wait nor restart the delay. A read-ahead that fails or stops is dropped; the owner's
// own later call reports its own failure. CloseFile and LoadFile join the thread.
//
// Stream counts follow FFmpeg's stream list: an MP3's cover art is a video stream.
// The video stream shown and the audio stream described are those a conversion
// takes (SourceOpener::ChooseStream): a cover picture is shown only when the
// source has no other video.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/api/Decoder.h"
#include "engine/decoder/DecodedFrameCache.h"
#include "engine/decoder/DurationProbe.h"
#include "engine/decoder/FrameConverter.h"
#include "engine/decoder/FrameWalker.h"
#include "engine/decoder/IdleWorker.h"

namespace orbisk {

// Two frame threads (where there are two cores): on the 720p benchmark they nearly halve
// the time of a next frame and of an exact seek, and add well under a millisecond to a
// key-frame seek. Four made walks faster still but key-frame seeks slower, and the
// program must feel quick on two cores.
ReaderThreads DefaultDecoderThreads();
// Walks (a step back that decodes the group before, an exact seek) decode many frames
// in a row, where only throughput counts: a frame thread for each core, up to eight
// (with 8 the first step back at a 1080p key frame takes about half as long as with 2).
ReaderThreads DefaultWalkThreads();

// The memory bound of the frame cache: 1 GiB, or an eighth of the machine's memory
// where that is less.
size_t DefaultCacheBytes();

// The frame cache holds CacheFrames pictures of the source's own size: 300 is a whole
// 250-frame group (ten seconds at 25 fps, the common key-frame distance) plus the
// frames after it that a backward walk starts from, so that walking back through a
// group decodes it once. Small pictures get at least CacheLeastBytes (more frames, for
// longer groups); no source gets more than CacheBytes. At 1080p a 4:2:0 8-bit picture
// takes about 3.1 MB, so 300 of them (about 940 MB) fit within 1 GiB; 10-bit or 4K
// pictures get fewer frames. The pictures are kept as decoded (YUV, half the size of
// the RGB copies). The bound holds at every moment: a step back that decodes the group
// before the cached run first drops the run's later frames down to a sixth of it.
// The decoder's own reference pictures come on top.
struct DecoderSettings {
    size_t CacheBytes = DefaultCacheBytes();
    size_t CacheFrames = 300;
    size_t CacheLeastBytes = size_t{256} << 20;
    ReaderThreads Threads = DefaultDecoderThreads();
    ReaderThreads WalkThreads = DefaultWalkThreads();
    // How long the owner stays idle before the group before the cached run is read
    // ahead (see MediaDecoder); negative: never.
    int ReadAheadIdleMs = 300;
    // The video decoders take their pictures from a FramePool (memory kept and reused, in
    // huge pages) that keeps at most the cache's bound plus the decoders' own pictures;
    // false: FFmpeg's own allocator (for comparisons).
    bool FramePool = true;
};

std::unique_ptr<IDecoder> CreateFfmpegDecoder();
std::unique_ptr<IDecoder> CreateFfmpegDecoder(const DecoderSettings& settings);

class MediaDecoder final : public IDecoder {
public:
    explicit MediaDecoder(const DecoderSettings& settings = {});
    ~MediaDecoder() override;

    bool LoadFile(const std::string& fileName, const std::string& formatName = "") override;
    void CloseFile() override;
    void SetInterrupt(const std::atomic<bool>* flag) override { m_interrupt = flag; }

    std::string FormatName() const override;
    std::string ForcedFormatName() const override { return m_forcedFormat; }
    int VideoStreamCount() const override;
    int AudioStreamCount() const override;
    int FirstVideoStream() const override;
    int FirstAudioStream() const override;

    FileStreamInfo GetFileStreamInfo() override;
    VideoStreamInfo GetVideoStreamInfo(int stream = -1) override;
    AudioStreamInfo GetAudioStreamInfo(int stream = -1) override;

    bool Seek(int64_t time, int flags) override;
    bool Decode(int stream = -1) override;
    int64_t FramePTS() const override;
    bool FrameIsKey() const override;

    bool SeekNextKeyFrame(int stream = -1) override;
    bool DecodePreviousFrame(int stream = -1) override;
    bool SeekPreviousKeyFrame(int stream = -1) override;

    bool CopyFrameToBitmap(Bitmap& bitmap) override;
    bool CopyFrameToScreen(Bitmap& bitmap, int width = 0, int height = 0) override;

    std::string LastError() const override { return m_lastError; }

    // Diagnostics for tests and benchmarks: frames decoded by FFmpeg since opening.
    long long DecodedFrameCount() const { return m_walker.DecodedFrames(); }
    // Diagnostics: the picture memory of the open source's decoders (all zero without a pool).
    FramePool::Figures PoolFigures() const;
    // For tests and benchmarks: waits until a read-ahead scheduled by the last call has
    // run (after its idle delay) and joins its frames to the cache; true when it did.
    bool WaitForReadAhead();

    // The class name that the messages of this decoder begin with.
    static constexpr const char* kClassName = "MediaDecoder";

private:
    using Walk = FrameWalker::Walk;

    // "MediaDecoder.<operation>: what", the form of every failure text of this class.
    static std::string Message(const char* operation, const std::string& what);
    static std::string DecodeMessage(const std::string& what);
    static std::string SeekMessage(const std::string& what);

    // The open source's format context; null, with "file not loaded." as the last
    // error, when there is none.
    const AVFormatContext* LoadedFormat() const;
    bool Fail(const std::string& text);
    bool FailDecode(int code);
    bool CheckVideo(const char* operation);
    bool CheckSeekable(const char* operation);  // CheckVideo, and no still picture
    bool HasCurrent() const { return m_current >= 0 && m_cache.Has(m_current); }
    void SetCurrent(int64_t seq);
    void ClearCurrent();
    bool DecodeNext(int stream);
    bool StepBack();
    void StartNewRun();

    // Reads the frame after the cache's last one and appends it; m_readerFollows must hold.
    int PullNext(int64_t& seq);
    // Makes the reader's next frame the successor of the cache's last frame.
    bool RepositionAfterRun();

    bool LandBackward(int64_t time);
    bool LandForward(int64_t time, bool strict);
    bool LandAny(int64_t time);
    // Starts a new run at a key frame the index is sure of and lands on it.
    bool LandOnKnownKey(int64_t key);
    // FrameWalker::WalkFrom; a frame lost on its way into m_cache leaves the reader off the run.
    int WalkRun(DecodedFrameCache& run, int64_t time, const FrameWalker::Visitor& visit,
                int64_t skipBefore = VideoReader::kNoSkip, FrameWalker::Pace pace = FrameWalker::Pace::Step);
    // How far back from `time` a run of `bytes` can hold frames; older ones need not all be decoded.
    int64_t SkipLimit(int64_t time, size_t bytes) const;
    // Reading ahead (see the top of this file), on the owner's thread: schedules it
    // after a call that left the frame on show near the cached run's start; stops the
    // worker (a const call leaves what it read for the next call to take); joins
    // what it read to the cache or drops it.
    void ScheduleReadAhead();
    void PauseReadAhead(bool letFinish) const;
    void TakeReadAhead(bool letFinish);
    // On the worker's thread: makes room in the cache for the run (false: none to make),
    // then decodes from m_aheadKey up to the cached run's first frame.
    bool MakeRoomAhead();
    void ReadAhead(const std::atomic<bool>& cancel);

    // How much picture memory the frame pool may keep for pictures of this size (0: unknown, no bound).
    size_t PoolLimit(size_t pictureBytes) const;
    CacheBound Bound() const { return {m_settings.CacheBytes, m_settings.CacheFrames, m_settings.CacheLeastBytes}; }

    DecoderSettings m_settings;
    FrameWalker m_walker;
    DecodedFrameCache m_cache;
    FrameConverter m_converter;

    std::string m_forcedFormat;
    const std::atomic<bool>* m_interrupt = nullptr;  // the owner's, read at each opening
    mutable std::string m_lastError;
    std::string m_videoError;  // why the video stream cannot be decoded, "" when it can
    int m_videoStream = -1;    // the streams a conversion takes (SourceOpener::ChooseStream)
    int m_audioStream = -1;
    UprightTurn m_upright = UprightTurn::None;  // how copies are turned to show upright
    Rational m_sampleAspect{1, 1};              // how copies are stretched to play as meant
    DurationFinding m_duration;                 // the duration found when the source was opened

    int64_t m_current = -1;             // cache sequence number of the current frame, -1 when none
    int64_t m_next = -1;                // sequence number the next Decode returns (may be m_cache.End())
    int64_t m_lastFrameTime = kNoTime;  // time of the frame that was current last
    bool m_readerFollows = true;        // the reader's next frame succeeds the cache's last frame
    bool m_runEndsStream = false;       // the cache's last frame is the last frame of the stream

    // The read-ahead's job, set by the owner before scheduling it; m_aheadRun and
    // m_aheadReached are the worker's until the owner settles it.
    int64_t m_aheadFront = kNoTime;  // time of the cached run's first frame, where the walk ends
    int64_t m_aheadKey = 0;          // where the walk starts
    bool m_aheadKnown = false;       // m_aheadKey is the index's key frame, so the group's length is known
    int64_t m_aheadSkip = VideoReader::kNoSkip;
    int64_t m_aheadTried = kNoTime;  // a front whose read-ahead ended without joining: not again
    std::unique_ptr<DecodedFrameCache> m_aheadRun;
    bool m_aheadReached = false;  // the walk reached m_aheadFront
    bool m_aheadEnded = false;    // the walk was not cancelled
    bool m_aheadDropped = false;  // frames after the one on show left the cache to make room
    // Between the worker's making room and the calls that only read the frame on show.
    mutable std::mutex m_cacheMutex;
    mutable bool m_aheadPending = false;  // the worker ran: the reader moved, m_aheadRun waits
    mutable IdleWorker m_ahead;           // last: joined before the members its job uses go
};

}  // namespace orbisk
