#include "RawCommand.h"

#include <cstdio>

#include "Interrupts.h"
#include "MainThreadQueue.h"
#include "ToolPaths.h"
#include "engine/api/FFEncoder.h"
#include "preview/MediaTime.h"

namespace orbisk {

namespace {

void PrintProgress(const TProgressInfo& info) {
    std::string percent = "  ?%";
    if (info.TotalTime > 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%3lld%%", static_cast<long long>(info.ElapsedTime * 100 / info.TotalTime));
        percent = text;
    }
    std::string total = info.TotalTime > 0 ? TimeText(info.TotalTime) : std::string("?");
    std::string speed = info.FramesPerSecond < 0 ? std::string("Locating...")
                                                 : std::to_string(info.FramesPerSecond) + " fps";
    // Trailing blanks wipe what a longer previous line left behind.
    std::fprintf(stderr, "\r%s  %s / %s  %s     ", percent.c_str(), TimeText(info.ElapsedTime).c_str(),
                 total.c_str(), speed.c_str());
    std::fflush(stderr);
}

}  // namespace

void PrintRawUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: orbisk-convert --raw INPUT \"INPUT OPTIONS\" OUTPUT \"OUTPUT OPTIONS\"\n"
                 "\n"
                 "Converts INPUT into OUTPUT with option texts in ffmpeg's command-line syntax,\n"
                 "as the converter hands them to its engine, for example:\n"
                 "  orbisk-convert --raw in.mkv \"\" out.mp4 \" -c:v libx264 -b:v 3000k -c:a aac\"\n"
                 "The engine is loaded from the LibAV folder beside this program.\n"
                 "Progress goes to standard error. Exit status: 0 when the output was completed,\n"
                 "1 when the task failed or was interrupted, 2 on a usage error.\n");
}

int RunRawCommand(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        std::fprintf(stderr, "orbisk-convert: --raw takes 4 arguments, %zu given\n", args.size());
        PrintRawUsage(stderr);
        return kExitUsage;
    }
    const std::string& input = args[0];
    const std::string& output = args[2];

    MainThreadQueue events;
    // Declared after the queue: the encoder, destroyed first, joins its workers
    // before the queue they post into goes away.
    TFFEncoder encoder;
    if (!encoder.LoadLibraries(LibAvFolder())) {
        std::fprintf(stderr, "orbisk-convert: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }

    bool finished = false;
    bool progressShown = false;
    TTerminateInfo outcome;
    encoder.SetPoster(events.MakePoster());
    encoder.SetOnProgress([&](const TProgressInfo& info) {
        progressShown = true;
        PrintProgress(info);
    });
    encoder.SetOnTerminate([&](const TTerminateInfo& info) {
        if (info.TaskIndex == -1)
            finished = true;
        else
            outcome = info;
    });

    if (encoder.AddTask(input, TInputOptions{input, args[1]}) < 0) {
        std::fprintf(stderr, "orbisk-convert: %s: %s\n", input.c_str(), encoder.LastError().c_str());
        return kExitFailed;
    }
    if (encoder.SetOutput(0, output, TOutputOptions{output, args[3]}) < 0) {
        std::fprintf(stderr, "orbisk-convert: %s: %s\n", output.c_str(), encoder.LastError().c_str());
        return kExitFailed;
    }

    CatchInterrupts();
    if (!encoder.StartTask(1)) {
        std::fprintf(stderr, "orbisk-convert: %s\n", encoder.LastError().c_str());
        return kExitFailed;
    }
    PumpEventsStoppingOnInterrupt(events, encoder, [&] { return finished; });
    if (progressShown) std::fputc('\n', stderr);

    if (outcome.Completed) return kExitCompleted;
    if (outcome.Failed)
        std::fprintf(stderr, "orbisk-convert: %s\n", outcome.FailureText.c_str());
    else
        std::fprintf(stderr, "orbisk-convert: interrupted\n");
    return kExitFailed;
}

}  // namespace orbisk
