// The opening of a source made by the check that queued its task, kept for the
// task's run. Opening a source reads its stream information, which decodes
// its first frames: done twice it delays the run's first frame and costs CPU
// the ffmpeg tool does not spend. The run adopts the kept opening when it is
// the run of that same check: the same source options, the same regular file
// unchanged, and soon after. Anything else (a FIFO, a file changed since, a
// task queued long before it runs) opens the source afresh, as before.
#pragma once

#include <atomic>
#include <memory>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/options/OptionSet.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace orbisk {

// The interrupt callback of a kept opening. FFmpeg copies the callback into
// the file's I/O context when the source is opened, before the run's stop flag
// is known; the relay lets the run point that callback at its flag later.
class StopRelay {
public:
    AVIOInterruptCB Callback() { return AVIOInterruptCB{&StopRelay::Check, this}; }
    void PointAt(const std::atomic<bool>* stop) { m_stop.store(stop); }

private:
    static int Check(void* relay);
    std::atomic<const std::atomic<bool>*> m_stop{nullptr};
};

struct KeptOpening {
    std::unique_ptr<StopRelay> relay;  // outlives the context, which calls it
    InputContextPtr context;
};

class ProbedSource {
public:
    // Keeps `opening`, made for `spec` with its relay as the interrupt, in
    // place of any kept before. Only a regular file is kept. Any thread.
    static void Keep(const InputSpec& spec, KeptOpening opening);
    // The kept opening when it was made for an equal `spec` of the same file,
    // unchanged, at most a few seconds ago; else an empty one. A kept opening
    // asked for by its own run is gone then, whether it served or was stale.
    // Any thread.
    static KeptOpening Take(const InputSpec& spec);
};

}  // namespace orbisk
