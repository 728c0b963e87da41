// The priority of the calling worker thread, as the owner chose it for its tasks.
#pragma once

#include "engine/api/EngineTypes.h"

namespace orbisk {

// On Linux a nice value belongs to a thread. Raising the priority needs a
// privilege the program usually lacks; the thread then runs at normal priority.
void ApplyThreadPriority(ThreadPriority priority);

}  // namespace orbisk
