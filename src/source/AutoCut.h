// Cutting whole seconds from the head and the end of a task's clip, and the
// "Clip Time" text that the task list shows for a clip.
#pragma once

#include <cstdint>
#include <string>

#include "tasks/TaskSettings.h"

namespace orbisk {

// Switches the record's clip on and moves its marks: the start to headSeconds,
// the end to endSeconds before the end of the source. A cut that would leave one
// second or less keeps the old mark (a head cut that leaves too little keeps both).
// Records never shown in the panel (not Stored) or unusable (not Valid) are left alone.
void ApplyAutoCut(TaskSettings& record, int32_t headSeconds, int32_t endSeconds);

// "Clip Time" column: the clip's length while the clip is on and not reversed,
// else the row's "Total Time" text.
std::string ClipTimeText(bool clipOn, int64_t clipStart, int64_t clipEnd, const std::string& totalTimeText);
std::string ClipTimeText(const TaskSettings& record, const std::string& totalTimeText);

}  // namespace orbisk
