#include "BatchRun.h"

#include <cstdio>

#include "Interrupts.h"
#include "OutputsInProgress.h"
#include "ProgressLine.h"
#include "ToolCommandLine.h"

namespace orbisk {

namespace {

struct BatchState {
    int TaskCount = 0;
    int Unfinished = 0;  // tasks that failed or were stopped
    bool Ended = false;
};

}  // namespace

int RunBatch(EngineEncoder& encoder, MainThreadQueue& events, bool quiet) {
    ProgressLine line(stderr, quiet);
    BatchState state;
    state.TaskCount = encoder.TaskCount();
    OutputsInProgress writing;
    const InterruptCleanup cleanup([&writing] { writing.RemoveAll(); });

    // The name the task was queued with, until its events name the file it
    // made (the next free number when another run took that name meanwhile).
    auto outputName = [&encoder](int task, const std::string& written) {
        if (!written.empty()) return written;
        TaskOutput options;
        encoder.GetOutputOptions(task, 0, options);
        return options.FileName;
    };
    int running = 1;  // the number of the task the last progress event came from
    const auto showStopping = [&] { line.Show(TaskTag(running, state.TaskCount) + kStoppingText); };
    encoder.SetOnProgress([&](const ProgressInfo& info) {
        const std::string name = outputName(info.TaskIndex, info.FileName);
        writing.Writing(info.FileName);
        running = info.TaskIndex + 1;
        if (Interrupted()) return showStopping();
        line.Update(info.TaskIndex + 1, state.TaskCount, info, name);
    });
    encoder.SetOnTerminate([&](const TerminateInfo& info) {
        if (info.TaskIndex < 0) {
            state.Ended = true;
            return;
        }
        if (!info.Completed || info.Failed) ++state.Unfinished;
        const std::string name = outputName(info.TaskIndex, info.FileName);
        writing.Ended(info.FileName);
        line.Finish(info.TaskIndex + 1, state.TaskCount, info, name);
    });
    encoder.SetThreadPriority(ThreadPriority::Normal);

    const auto forgetHandlers = [&encoder] {
        // The handlers hold this call's locals.
        encoder.SetOnProgress({});
        encoder.SetOnTerminate({});
    };
    if (Interrupted() || !encoder.StartTask(1)) {
        forgetHandlers();
        if (Interrupted()) return InterruptExitCode();
        std::fprintf(stderr, "orbisk-convert: cannot start the conversion: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }
    // While a huge frame is still being encoded, the line says the stop was heard.
    PumpEventsStoppingOnInterrupt(
        events, encoder, [&] { return state.Ended; }, showStopping);
    encoder.ClearTasks();
    forgetHandlers();
    if (state.Unfinished == 0) return kExitCompleted;
    return Interrupted() ? InterruptExitCode() : kExitFailed;
}

}  // namespace orbisk
