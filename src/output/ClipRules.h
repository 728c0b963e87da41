// When a task's clip applies, and on which side of the decoder it is cut.
#pragma once

#include "tasks/TaskRecord.h"

namespace orbisk {

// The clip marks count only while the clip box is enabled and checked and the
// end lies after the start.
bool ClipInUse(const TCusOutputOptions& record);

// True: seek on the output side (exact, decodes from the beginning). False:
// seek the input to the key frame before the clip, which is fast for a clip
// that starts late and close after a key frame.
bool UseOutputSeek(const TCusOutputOptions& record);

}  // namespace orbisk
