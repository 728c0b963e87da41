// Runs the tasks queued in the encoder one after another, as the window's
// conversion driver does, with the progress line in place of the progress window.
#pragma once

#include "MainThreadQueue.h"
#include "engine/api/EngineEncoder.h"

namespace orbisk {

// events must be the encoder's poster. Returns kExitCompleted (ToolExit) when
// every task completed, kExitFailed when one failed, InterruptExitCode() when
// an interrupt stopped the run before every task completed.
int RunBatch(EngineEncoder& encoder, MainThreadQueue& events, bool quiet);

}  // namespace orbisk
