/*
 * Runs the --raw mode. It checks for exactly four words, loads the engine, queues one task with
 * the given input and output option texts, and pumps the engine's events on this thread until the
 * run ends. Progress events put the output's name into OutputsInProgress, which the registered
 * clean-up empties if a second interrupt ends the process, and they redraw the progress line. The
 * task's terminate event keeps its outcome, and the event with index -1 sets the flag that stops
 * the pump. The exit status follows from that outcome.
 */
#include "RawCommand.h"

#include <cstdio>

#include "Interrupts.h"
#include "MainThreadQueue.h"
#include "OutputsInProgress.h"
#include "ProgressLine.h"
#include "ToolCommandLine.h"
#include "ToolPaths.h"
#include "engine/api/EngineEncoder.h"

namespace orbisk {

void PrintRawUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: orbisk-convert --raw [-q] INPUT \"INPUT OPTIONS\" OUTPUT \"OUTPUT OPTIONS\"\n"
                 "\n"
                 "Converts INPUT into OUTPUT with option texts in ffmpeg's command-line syntax,\n"
                 "as the converter hands them to its engine, for example:\n"
                 "  orbisk-convert --raw in.mkv \"\" out.mp4 \"-c:v libx264 -b:v 3000k -c:a aac\"\n"
                 "Every word from INPUT on is taken as it stands, so the option texts may start\n"
                 "with \"-\". The engine is loaded from the LibAV folder beside this program\n"
                 "(installed: from lib/orbisk/LibAV beside its bin folder).\n"
                 "On a terminal a progress line follows the run on standard error; -q hides it.\n"
                 "Exit status: 0 when the output was completed, 1 when the task failed, 2 on a\n"
                 "usage error, 130 when interrupted by Ctrl-C (143 by SIGTERM, 129 by SIGHUP,\n"
                 "141 when the output's reader goes away).\n");
}

int RunRawCommand(const std::vector<std::string>& words, bool quiet) {
    // The four words are input, input options, output and output options. Any other count prints
    // the usage and exits with the usage code.
    if (words.size() != 4) {
        std::fprintf(stderr, "orbisk-convert: --raw takes 4 arguments, %zu given\n", words.size());
        PrintRawUsage(stderr);
        return kExitUsage;
    }
    const std::string& input = words[0];
    const std::string& output = words[2];

    MainThreadQueue events;
    // Declared after the queue: the encoder, destroyed first, joins its workers
    // before the queue they post into goes away.
    EngineEncoder encoder;
    if (!encoder.LoadLibraries(LibAvFolder())) {
        std::fprintf(stderr, "orbisk-convert: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }

    OutputsInProgress writing;
    // Declared after writing, so it is destroyed first and its clean-up, which holds writing by
    // reference, is no longer registered once writing goes away.
    const InterruptCleanup cleanup([&writing] { writing.RemoveAll(); });
    ProgressLine line(stderr, quiet);
    bool finished = false;
    TerminateInfo outcome;
    encoder.SetPoster(events.MakePoster());
    encoder.SetOnProgress([&](const ProgressInfo& info) {
        writing.Writing(info.FileName);
        // After an interrupt the line keeps saying it is stopping instead of showing fresh
        // figures.
        line.Show(Interrupted() ? std::string(kStoppingText) : RawProgressText(info));
    });
    encoder.SetOnTerminate([&](const TerminateInfo& info) {
        // Index -1 only ends the pump. Any other index is this run's single task: its file leaves
        // the in-progress set and its info becomes the outcome.
        if (info.TaskIndex == -1) {
            finished = true;
        } else {
            writing.Ended(info.FileName);
            outcome = info;
        }
    });

    if (encoder.AddTask(input, TaskInput{input, words[1]}) < 0) {
        std::fprintf(stderr, "orbisk-convert: %s: %s\n", input.c_str(), encoder.LastError().c_str());
        return kExitFailed;
    }
    // Task 0 is the only task added above.
    if (encoder.SetOutput(0, output, TaskOutput{output, words[3]}) < 0) {
        std::fprintf(stderr, "orbisk-convert: %s: %s\n", output.c_str(), encoder.LastError().c_str());
        return kExitFailed;
    }
    // An interrupt while the source was being probed: nothing was written yet.
    if (Interrupted()) {
        std::fprintf(stderr, "orbisk-convert: %s\n", InterruptText().c_str());
        return InterruptExitCode();
    }
    if (!encoder.StartTask(1)) {
        std::fprintf(stderr, "orbisk-convert: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }
    // While a huge frame is still being encoded, the line says the stop was heard.
    PumpEventsStoppingOnInterrupt(
        events, encoder, [&] { return finished; }, [&line] { line.Show(kStoppingText); });
    // Leaves the last figures visible instead of wiping them.
    line.Keep();

    // An outcome that is neither completed nor failed means the task was stopped, and it is
    // reported with the interrupt's text and code.
    if (outcome.Completed) return kExitCompleted;
    if (outcome.Failed) {
        std::fprintf(stderr, "orbisk-convert: %s\n", outcome.FailureText.c_str());
        return kExitFailed;
    }
    std::fprintf(stderr, "orbisk-convert: %s\n", InterruptText().c_str());
    return InterruptExitCode();
}

}  // namespace orbisk
