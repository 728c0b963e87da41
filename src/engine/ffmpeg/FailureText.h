// What a user reads first when a task fails: the cause in plain words for the
// common cases (a full disk, no permission, a taken name, a sample rate or a
// picture size the format does not accept), with FFmpeg's own text kept after
// it in parentheses, so that nothing it said is lost.
#pragma once

#include <string>

namespace orbisk {

// "The disk is full (Error writing trailer of /x.mp4: No space left on device)".
// A text with no known cause, or one that already leads with it, is returned as it is.
std::string LeadWithCause(const std::string& text);

}  // namespace orbisk
