// The one way a source is opened, by the preview decoder and by the transcoder
// alike, and the one choice of the streams a conversion takes from it. The
// facts the preview shows and a task stores (size, rates, where a watermark
// goes) are then those of the streams that are really converted.
#pragma once

#include <atomic>
#include <string>

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

class SourceOpener {
public:
    // Opens `fileName` and reads its stream information. The name is a local
    // path, opened as a file even where it reads like a URL ("co:lon.mp4").
    // `formatName` forces a demuxer ("" detects one); `formatOptions` go to the
    // demuxer (a copy: the caller's stay intact for a second open). As the
    // ffmpeg tool does, it reads every program of an MPEG-TS file, and
    // incomplete stream information fails only when no stream was found at all.
    // On failure: null, and error is "<file>: <reason>" followed by what FFmpeg
    // gave as its reason only in its log, or "Unknown input format: <name>".
    // Any thread; what FFmpeg logs meanwhile is captured on the calling thread.
    // `stop`, when given, is the task's stop flag: once set, the opening and
    // every later read of the context give up (InterruptFlag.h). A source
    // that is no regular file (a FIFO, a device) is then read by StreamSource,
    // also when `idleLimitMs` > 0: its reads give up after that long without
    // data, and an opening that gave up so says so in plain words.
    // `interrupt`, when given, is the interrupt callback in place of `stop`'s
    // (a relay a later user points at its own stop flag: ProbedSource.h).
    static InputContextPtr Open(const std::string& fileName, const std::string& formatName, Dictionary formatOptions,
                                std::string& error, const std::atomic<bool>* stop = nullptr, int idleLimitMs = 0,
                                const AVIOInterruptCB* interrupt = nullptr);

    // The stream of `type` (video or audio) a conversion takes, or -1: the one
    // the ffmpeg tool maps. Streams that carry packets and default streams
    // first, then the largest picture (cover art counts as almost nothing) or
    // the most channels; among equals the first. With a muxer, a kind it takes
    // no stream of gets none, and a muxer that stores cover art (MP3) takes only
    // cover art. Without one (the preview) the choice is that of a video output.
    static int ChooseStream(const AVFormatContext* context, AVMediaType type, const AVOutputFormat* muxer = nullptr,
                            const std::string& outputName = {});
};

}  // namespace orbisk
