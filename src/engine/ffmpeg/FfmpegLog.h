// FFmpeg often says why it refused something ("too many channels: got 6, need 2
// or fewer") only in its log, while the return code is a bare EINVAL. A capture
// collects the error lines logged while it lives, so that the reason can travel
// up with the failure text. The log itself stays as quiet as av_log_set_level
// makes it.
//
// Lines logged on the thread that made the capture go to its innermost capture.
// Lines that FFmpeg's own threads log for that thread's work (frame threads,
// an external encoder's threads) go there too: a codec or format context is
// marked as the thread's with ClaimContext, and while only one thread holds
// captures, every such line is its own.
#pragma once

#include <cstddef>
#include <string>

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
}

namespace orbisk {

struct FfmpegLogThread;

// At most this many characters of FFmpeg's own words go into a failure text:
// a damaged source can make a decoder log kilobytes of complaints.
inline constexpr size_t kFfmpegReasonLimit = 300;

class FfmpegLogCapture {
public:
    FfmpegLogCapture();
    ~FfmpegLogCapture();
    FfmpegLogCapture(const FfmpegLogCapture&) = delete;
    FfmpegLogCapture& operator=(const FfmpegLogCapture&) = delete;

    // " (first line; second line)" with the error lines caught so far, or "" when
    // none; at most kFfmpegReasonLimit characters of them, cut with "…".
    std::string Detail() const;

    // Marks a context as the calling thread's, so that what FFmpeg's helper
    // threads log through it reaches this thread's captures.
    static void ClaimContext(AVCodecContext* context);
    static void ClaimContext(AVFormatContext* context);

private:
    friend void RecordFfmpegLogLine(FfmpegLogThread* owner, const std::string& line);
    friend class FfmpegLogSilence;
    std::string m_lines;
    FfmpegLogCapture* m_outer;
};

// While one lives, a codec context is the calling thread's (as ClaimContext
// makes it); then it goes back to the thread that held it before. For a
// context another thread uses for a while (a decoder on a decode thread).
class FfmpegLogContextLoan {
public:
    explicit FfmpegLogContextLoan(AVCodecContext* context);
    ~FfmpegLogContextLoan();
    FfmpegLogContextLoan(const FfmpegLogContextLoan&) = delete;
    FfmpegLogContextLoan& operator=(const FfmpegLogContextLoan&) = delete;

private:
    AVCodecContext* m_context;
    void* m_before;
};

// While one lives, what FFmpeg logs on this thread is neither captured nor
// printed: trial openings, whose refusals are the expected answer.
class FfmpegLogSilence {
public:
    FfmpegLogSilence();
    ~FfmpegLogSilence();
    FfmpegLogSilence(const FfmpegLogSilence&) = delete;
    FfmpegLogSilence& operator=(const FfmpegLogSilence&) = delete;
};

}  // namespace orbisk
