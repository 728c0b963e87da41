// One task's conversion on the calling worker thread: runs it, passes on its
// progress at most every interval, and turns its outcome into the terminate record.
#pragma once

#include <chrono>
#include <functional>

#include "engine/api/EngineTypes.h"
#include "engine/batch/EncoderTask.h"
#include "engine/batch/TaskFunctions.h"

namespace orbisk {

class TaskRunner {
public:
    using Report = std::function<void(const TranscodeProgress&)>;

    TaskRunner(const TaskFunctions& functions, std::chrono::milliseconds interval);

    // Runs the task to its end; nothing thrown by the conversion leaves it. The
    // record has TaskIndex `index`; its Batch is the caller's to fill in.
    TerminateInfo Run(int index, EncoderTask& task, const Report& report);

    // Whether the run reported figures at all, and the last ones (also those the
    // interval held back): the final progress event.
    bool HadProgress() const { return m_hadProgress; }
    const TranscodeProgress& LastFigures() const { return m_last; }

private:
    const TaskFunctions& m_functions;
    const std::chrono::milliseconds m_interval;
    TranscodeProgress m_last;
    bool m_hadProgress = false;
};

}  // namespace orbisk
