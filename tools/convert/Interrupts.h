// Ctrl-C and SIGTERM stop a conversion the way the progress window's Cancel
// does: the running task ends without a finished output (the engine removes
// it) and waiting tasks do not start.
#pragma once

#include <functional>

#include "MainThreadQueue.h"
#include "engine/api/Encoder.h"

namespace orbisk {

// From here on an interrupt is only noted, for the pump below. Call it before
// the first task starts: the default action would end the process with the
// running task's output half written.
void CatchInterrupts();

// Runs the encoder's events on this thread until `done` holds. An interrupt
// noted since CatchInterrupts stops the encoder, without waiting; its
// terminate events then arrive as usual.
void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done);

}  // namespace orbisk
