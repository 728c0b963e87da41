#include "BatchRun.h"

#include <cstdio>

#include "Interrupts.h"
#include "ProgressLine.h"
#include "RawCommand.h"

namespace orbisk {

namespace {

struct TBatchState {
    int TaskCount = 0;
    int Unfinished = 0;  // tasks that failed or were stopped
    bool Ended = false;
};

}  // namespace

int RunBatch(TFFEncoder& encoder, MainThreadQueue& events, bool quiet) {
    TProgressLine line(stderr, quiet);
    TBatchState state;
    state.TaskCount = encoder.TaskCount();

    auto outputName = [&encoder](int task) {
        TOutputOptions options;
        encoder.GetOutputOptions(task, 0, options);
        return options.FileName;
    };
    encoder.SetOnProgress([&](const TProgressInfo& info) {
        line.Update(info.TaskIndex + 1, state.TaskCount, info, outputName(info.TaskIndex));
    });
    encoder.SetOnTerminate([&](const TTerminateInfo& info) {
        if (info.TaskIndex < 0) {
            state.Ended = true;
            return;
        }
        if (!info.Completed || info.Failed) ++state.Unfinished;
        line.Finish(info.TaskIndex + 1, state.TaskCount, info, outputName(info.TaskIndex));
    });
    encoder.SetThreadPriority(TThreadPriority::Normal);

    CatchInterrupts();
    if (!encoder.StartTask(1)) {
        encoder.SetOnProgress({});
        encoder.SetOnTerminate({});
        std::fprintf(stderr, "orbisk-convert: cannot start the conversion: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }
    PumpEventsStoppingOnInterrupt(events, encoder, [&] { return state.Ended; });
    encoder.ClearTasks();
    // The handlers hold this call's locals.
    encoder.SetOnProgress({});
    encoder.SetOnTerminate({});
    return state.Unfinished == 0 ? kExitCompleted : kExitFailed;
}

}  // namespace orbisk
