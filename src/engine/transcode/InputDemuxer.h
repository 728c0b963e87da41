// The source side of a run: opens the file with the task's input options,
// picks the streams to convert the way the ffmpeg tool picks them, seeks to an
// input -ss and hands out packets on a clock that starts at the seek target.
#pragma once

#include <atomic>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/options/OptionRouting.h"
#include "engine/options/OptionSet.h"
#include "engine/transcode/ProbedSource.h"

namespace orbisk {

class InputDemuxer {
public:
    // Opens and reads stream information (SourceOpener, as the preview decoder
    // does). error is "<file>: <reason>". `stop`: the task's stop flag, which
    // interrupts the opening and every read (null: nothing interrupts them).
    bool Open(const InputSpec& spec, std::string& error, const std::atomic<bool>* stop = nullptr);

    // The stream ffmpeg would map for this output format and file name, or -1
    // (SourceOpener::ChooseStream, the choice the preview decoder shows too).
    // -vn/-an on the input exclude a kind.
    int ChooseVideoStream(const AVOutputFormat* format, const std::string& outputName) const;
    int ChooseAudioStream(const AVOutputFormat* format, const std::string& outputName) const;

    // Tells the demuxer to skip every stream not marked used: less parsing and
    // no packets to throw away.
    void DiscardUnused(int videoStream, int audioStream);

    // Seeks to an input -ss (to the key frame at or before it). A failed seek
    // is not fatal, as in the tool: decoding then simply starts earlier.
    void SeekToStart();

    // Next packet of a used stream, with time stamps moved so that the input
    // start (or the -ss target) is 0. Returns 0, AVERROR_EOF or another error.
    // In formats whose clock may restart (MPEG-TS and -PS: broadcast recordings,
    // joined files) a jump of more than kDiscontinuityLimit, or back by more
    // than a tenth of a second, is taken out of this and every later packet of
    // every stream, as the tool does.
    // A stream that appears only while reading (a new program in MPEG-TS) was
    // never chosen, so its packets are skipped like those of a discarded one.
    int ReadPacket(AVPacket* packet);

    AVFormatContext* Context() const { return m_context.get(); }
    AVStream* Stream(int index) const { return m_context->streams[index]; }
    // The source holds a stream of this kind (cover pictures count as video).
    bool HasStream(AVMediaType type) const {
        for (unsigned i = 0; m_context && i < m_context->nb_streams; ++i)
            if (m_context->streams[i]->codecpar->codec_type == type) return true;
        return false;
    }
    const std::vector<GenericOption>& CodecOptions() const { return m_options.codec; }

    // Expected length of what will be read, microseconds; 0 when unknown.
    int64_t ExpectedDuration() const;

    // Microseconds from the source's start. StatedEnd: where the streams in use
    // should end by what the file says (call it after DiscardUnused); 0 when
    // the file states nothing it can be held to (a length estimated from its
    // bit rate, or measured across a clock that jumped). ReadEnd: how far the
    // packets read so far reached; kNoTime before the first one.
    int64_t StatedEnd() const;
    int64_t ReadEnd() const;

private:
    // Takes a clock jump out of the packet (a stream of the restarting kind only).
    void CorrectDiscontinuity(AVPacket* packet, const AVStream* stream);
    void NoteReadEnd(const AVPacket* packet, const AVStream* stream);

    InputSpec m_spec;
    RoutedOptions m_options;
    std::unique_ptr<StopRelay> m_relay;  // an adopted opening's interrupt: outlives the context
    InputContextPtr m_context;
    int64_t m_tsOffset = 0;        // added to every time stamp, AV_TIME_BASE units
    unsigned m_openedStreams = 0;  // streams known once opened; only they can be chosen
    // Per stream, AV_TIME_BASE units: where the next packet is expected and the
    // latest decoding time seen. And the latest decoding time of the whole file.
    std::vector<int64_t> m_nextDts;
    std::vector<int64_t> m_lastDts;
    int64_t m_fileLastDts = AV_NOPTS_VALUE;
    int64_t m_readEnd = kNoTime;  // end of the furthest packet, on the output clock
    bool m_clockJumped = false;   // a discontinuity was taken out
};

// A jump in the clock of a restarting format larger than this is a discontinuity.
inline constexpr int64_t kDiscontinuityLimit = 10 * AV_TIME_BASE;

// Opens the source once: the check that a task can be queued. The opening is
// kept for the task's run (ProbedSource.h).
bool ProbeSource(const InputSpec& spec, std::string& error);

}  // namespace orbisk
