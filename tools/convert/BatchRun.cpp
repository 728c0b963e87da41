#include "BatchRun.h"

#include <csignal>
#include <cstdio>

#include "ProgressLine.h"
#include "RawCommand.h"

namespace orbisk {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// Ctrl-C stops the batch as the progress window's Cancel does: the running task
// ends without a finished output and the waiting ones do not start.
void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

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
    bool stopSent = false;
    events.PumpUntil([&] { return state.Ended; },
                     [&] {
                         if (g_interrupted && !stopSent) {
                             stopSent = true;
                             encoder.Stop(false);
                         }
                     });
    encoder.ClearTasks();
    // The handlers hold this call's locals.
    encoder.SetOnProgress({});
    encoder.SetOnTerminate({});
    return state.Unfinished == 0 ? kExitCompleted : kExitFailed;
}

}  // namespace orbisk
