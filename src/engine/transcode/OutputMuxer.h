// The output file: picks the muxer (-f, else from the file name), creates the
// file without ever replacing an existing one, holds packets back until every
// stream's encoder is open, then writes header, interleaved packets and trailer.
//
// The file is written under its partial name (engine/api/PartialFile.h) and
// gets its final name only when finished and closed; an output that does not
// finish (failure or stop) is deleted, so a file under a final name is always
// a whole one. Muxers that open files of their own (picture sequences,
// segments) are refused: their files could be neither created exclusively nor
// removed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/PartialFile.h"
#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/transcode/ProgramStreamGuard.h"

namespace orbisk {

// The name after fileName in the series the program numbers its outputs with:
// "dir/clip_new001.mp4" gives "dir/clip_new002.mp4", "clip_new999.mp4" gives
// "clip_new1000.mp4". "" when fileName is not of the form NAME_newNNN[.EXT]
// (at least three digits) or its number cannot grow.
std::string NextNumberedName(const std::string& fileName);

class OutputMuxer {
public:
    OutputMuxer() = default;
    OutputMuxer(const OutputMuxer&) = delete;
    OutputMuxer& operator=(const OutputMuxer&) = delete;
    ~OutputMuxer();  // abandons (and deletes) an unfinished file

    // Whether an output of this name and format (-f, "" to go by the name)
    // can be written: the muxer exists and writes the one file itself.
    static bool CheckTarget(const std::string& fileName, const std::string& format, std::string& error);

    // Chooses the muxer and creates the file's partial file exclusively
    // (first removing abandoned partial files beside it). Fails with a text
    // naming the file when it, or its partial file, already exists, unless
    // nextFreeNumber is set and fileName is one of a numbered series
    // (NextNumberedName): then the next free number is created instead, and
    // FileName() names it.
    // stop, when given, is the task's stop flag: every write to the file (and
    // the muxer's own re-reading of it) gives up once it is set.
    bool Create(const std::string& fileName, const std::string& format, bool nextFreeNumber, std::string& error,
                const std::atomic<bool>* stop = nullptr);

    // The file's final name (or, before Create succeeds, the one asked for).
    const std::string& FileName() const { return m_fileName; }
    // Whether Create made a file (the null format makes none).
    bool CreatedFile() const { return m_created; }

    const AVOutputFormat* Format() const { return m_context->oformat; }
    AVFormatContext* Context() const { return m_context; }
    bool WantsGlobalHeader() const { return m_context->oformat->flags & AVFMT_GLOBALHEADER; }

    // A new output stream of this kind made from `source` (its tags and
    // dispositions are copied); codec parameters follow in StreamReady.
    AVStream* AddStream(AVMediaType type, const AVStream* source);

    // The stream's encoder is open: takes its parameters. Once every stream is
    // ready the header is written and held-back packets go out.
    bool StreamReady(int index, const AVCodecContext* encoder, AVRational frameRate, std::string& error);

    // Writes one packet whose time stamps are on `base`. Before the header it
    // is held back. The packet is consumed (left empty).
    bool Write(int index, AVPacket* packet, AVRational base, std::string& error);

    // Writes the trailer, closes the file and gives it its final name (the
    // next free number when that was taken meanwhile and Create was allowed
    // to move on: FileName() then names it).
    bool Finish(std::string& error);

    int64_t BytesWritten() const;
    // End of the latest packet written, microseconds of output.
    int64_t OutputTime() const { return m_outputTime; }
    // Muxer options (-movflags and the like), applied at the header.
    Dictionary& Options() { return m_options; }
    // Copies the source's tags (title and the like) as the tool does.
    void CopyMetadata(const AVDictionary* source);
    // The tool's -muxdelay and -muxpreload (microseconds), set up as it does
    // for every muxer: the context's max_delay, and "preload" when given.
    // Call after the muxer options are in place.
    void SetMuxTiming(int64_t maxDelay, int64_t preload);

private:
    struct Held {
        int index;
        AVRational base;
        PacketPtr packet;
    };
    static bool ChooseMuxer(const std::string& fileName, const std::string& format, AVFormatContext*& context,
                            std::string& error);
    // Closes and deletes the file: every way out that does not reach Finish.
    void Abandon();
    bool WriteHeader(std::string& error);
    bool WriteNow(int index, AVPacket* packet, AVRational base, std::string& error);
    // Programme streams go to the file through a ProgramStreamGuard.
    bool OpenGuardedOutput(std::string& error);
    static int WriteGuarded(void* opaque, uint8_t* data, int size);
    // Hands what the guard still holds to the file, then frees the layer.
    void CloseGuard(bool flush);

    AVFormatContext* m_context = nullptr;
    AVIOContext* m_filePb = nullptr;  // the file under the guard; the context's own pb without one
    std::unique_ptr<ProgramStreamGuard> m_guard;
    std::string m_fileName;
    PartialFile m_partial;          // the file while it is written
    bool m_created = false;         // the file is ours to delete
    bool m_nextFreeNumber = false;  // a numbered name may move on to the next free one
    bool m_headerWritten = false;
    bool m_finished = false;
    Dictionary m_options;
    std::vector<bool> m_ready;
    std::vector<int64_t> m_lastDts;
    std::vector<Held> m_held;
    int64_t m_heldBytes = 0;
    int64_t m_outputTime = 0;
    int64_t m_finalBytes = 0;  // the file's size once closed
};

}  // namespace orbisk
