// The one line on stderr that follows a batch: which task of how many, its
// percentage, the output being written and the speed, as the progress window
// shows them; and one closing line per task. --raw shows its own figures on
// the same kind of line.
#pragma once

#include <cstdio>
#include <string>

#include "engine/api/EngineTypes.h"

namespace orbisk {

// Percentage of one task as the window computes it: elapsed over expected,
// truncated and not clamped; 100 when the total is not known.
int64_t TaskPercent(const ProgressInfo& info);

// "Locating..." while no video frame has been counted, else the output's name.
std::string ProgressLineText(int taskNumber, int taskCount, const ProgressInfo& info, const std::string& outputName);

// "[2/4] " for the second task of four.
std::string TaskTag(int taskNumber, int taskCount);

// What the line says once a stop was asked for, until the task has ended.
inline constexpr const char* kStoppingText = "Stopping...";

// --raw's line: "  50%  00:00:00.500 / 00:00:01.000  25 fps".
std::string RawProgressText(const ProgressInfo& info);

class ProgressLine {
public:
    // quiet drops the running line and the lines of completed tasks; failures
    // are always told.
    ProgressLine(std::FILE* out, bool quiet);

    void Update(int taskNumber, int taskCount, const ProgressInfo& info, const std::string& outputName);
    void Finish(int taskNumber, int taskCount, const TerminateInfo& info, const std::string& outputName);

    // The running line: rewritten in place on a terminal, never written
    // anywhere else (to a file or a pipe a line rewritten twice a second is
    // only noise), nor when quiet.
    void Show(std::string text);
    // Ends the running line where it stands, so its last figures stay.
    void Keep();

private:
    void ClearRunningLine();

    std::FILE* m_out;
    bool m_quiet;
    bool m_interactive;  // a terminal: the running line is rewritten in place
    size_t m_shownLength = 0;
};

}  // namespace orbisk
