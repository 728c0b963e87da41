// Ctrl-C and SIGTERM stop a conversion the way the progress window's Cancel
// does: the running task ends without a finished output (the engine removes
// it) and waiting tasks do not start.
#pragma once

#include <functional>

#include "MainThreadQueue.h"
#include "engine/api/Encoder.h"

namespace orbisk {

// Runs the encoder's events on this thread until `done` holds. The first
// interrupt after the call began stops the encoder, without waiting; its
// terminate events then arrive as usual.
void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done);

}  // namespace orbisk
