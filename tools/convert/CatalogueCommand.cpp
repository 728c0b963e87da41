#include "CatalogueCommand.h"

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "BatchRun.h"
#include "CommandLineTask.h"
#include "ConvertHelp.h"
#include "ConvertSettings.h"
#include "MainThreadQueue.h"
#include "RawCommand.h"
#include "Interrupts.h"
#include "ScratchFolder.h"
#include "ToolPaths.h"
#include "engine/api/EngineEncoder.h"
#include "engine/api/PartialFile.h"
#include "output/ConversionTask.h"
#include "output/OptionBuilder.h"
#include "preview/SourceProbe.h"

namespace fs = std::filesystem;

namespace orbisk {

namespace {

void Complain(const std::string& text) {
    std::fprintf(stderr, "orbisk-convert: %s\n", text.c_str());
    CheckStream(stderr);
}

std::string CurrentFolder() {
    std::error_code ec;
    fs::path path = fs::current_path(ec);
    return ec ? std::string(".") : path.string();
}

// Shortest text that reads back as the same number (29.97002997002997, 25).
std::string NumberText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

void PrintFacts(const TaskSettings& r) {
    std::printf("SourceFormat: %s\n", r.SourceFormat.c_str());
    std::printf("Duration: %lld\n", static_cast<long long>(r.Duration));
    std::printf("SrcWidth: %d\n", r.SrcWidth);
    std::printf("SrcHeight: %d\n", r.SrcHeight);
    std::printf("SrcFrameRate: %s\n", NumberText(r.SrcFrameRate).c_str());
    std::printf("SrcVideoBitRate: %d\n", r.SrcVideoBitRate);
    std::printf("SrcAudioBitRate: %d\n", r.SrcAudioBitRate);
    std::printf("SrcSampleRate: %d\n", r.SrcSampleRate);
    std::printf("SrcChannels: %d\n", r.SrcChannels);
    std::printf("SrcDynamicRange: %s\n", DynamicRangeName(r.SrcDynamicRange));
}

std::string OutcomeReason(const SourceProbe& probe) {
    switch (probe.Outcome) {
        case ProbeStillPicture: return "a still picture, not converted";
        case ProbeAudioOnly: return "no video stream (audio only), not converted";
        default: return "cannot be opened: " + (probe.Error.empty() ? std::string("unknown error") : probe.Error);
    }
}

}  // namespace

void PrintCatalogueUsage(std::FILE* out, int32_t formatIndex) {
    std::fputs(ConvertHelpText(formatIndex).c_str(), out);
    std::fputs("\n", out);
    PrintRawUsage(out);
}

int RunCatalogueCommand(const ToolCommandLine& line) {
    const ConvertParse parse = ParseConvertArguments(line, CurrentFolder());
    if (!parse.Ok) {
        Complain(parse.Error);
        return kExitUsage;
    }
    const ConvertRequest& request = parse.Request;
    if (request.Mode == ConvertMode::Help) {
        PrintCatalogueUsage(stdout, request.Settings.Panel.FormatIndex);
        return kExitCompleted;
    }

    MainThreadQueue events;
    // Declared after the queue: the encoder, destroyed first, joins its workers
    // before the queue they post into goes away.
    EngineEncoder encoder;
    encoder.SetPoster(events.MakePoster());
    if (!encoder.LoadLibraries(LibAvFolder()) || !encoder.Decoder()) {
        Complain(encoder.LastError());
        return kExitFailed;
    }
    IDecoder& decoder = *encoder.Decoder();

    ScratchFolder scratch(TmpFolders());
    const InterruptCleanup cleanup([&scratch] { scratch.Remove(); });
    if (request.Settings.Panel.WatermarkActive && scratch.Path().empty()) {
        Complain("cannot prepare the watermark: " + scratch.Error());
        return kExitFailed;
    }
    BuildContext context;
    context.Capabilities = encoder.Capabilities();
    context.TmpDir = scratch.Path();
    context.TmpError = scratch.Error();

    // Before names are planned: a partial file a killed run left would keep
    // its name reserved until the first task's own clean-up.
    if (request.Mode == ConvertMode::Convert) RemoveAbandonedPartialFiles(request.Settings.Panel.OutputDir);

    bool skipped = false;
    std::vector<std::string> queueErrors;
    for (const std::string& file : request.Files) {
        // Checked between files: a prepared picture is removed with the
        // scratch folder on the way out.
        if (Interrupted()) break;
        const SourceProbe probe = ProbeSource(decoder, file);
        if (request.Mode == ConvertMode::Inspect) std::printf("outcome: %d\n", probe.Outcome);
        if (probe.Outcome != ProbeVideo) {
            Complain(file + ": " + OutcomeReason(probe));
            skipped = true;
            continue;
        }
        if (request.Mode == ConvertMode::Inspect) {
            TaskSettings facts = NewTaskSettings(file);
            ReadSourceFacts(decoder, facts);
            PrintFacts(facts);
            const std::string method = decoder.GetFileStreamInfo().DurationMethod;
            std::printf("DurationFrom: %s\n", method.empty() ? "unknown" : method.c_str());
            CheckStream(stdout);
            continue;
        }
        const CommandLineTask task = StoreCommandLineTask(decoder, probe, file, request.Settings);
        if (!task.Ok) {
            Complain(file + ": " + task.Error);
            skipped = true;
            continue;
        }
        if (request.Mode == ConvertMode::Plan) {
            // Later files of the run see the earlier ones' names as queued, so
            // the plan names the files a conversion would write.
            const TaskInput input = BuildInputOptions(task.Record);
            std::string buildError;
            const TaskOutput output =
                scratch.Preparing([&] { return BuildOutputOptions(task.Record, context, &buildError); });
            if (!buildError.empty()) {
                Complain(file + ": " + buildError);
                skipped = true;
                continue;
            }
            context.QueuedNames.push_back(output.FileName);
            std::printf("input:%s\noutput:%s\nfile: %s\n", input.Options.c_str(), output.Options.c_str(),
                        output.FileName.c_str());
            CheckStream(stdout);
            continue;
        }
        std::string queueError =
            scratch.Preparing([&] { return AddConversionTask(task.Record, encoder, context); });
        if (!queueError.empty()) queueErrors.push_back(file + ": " + queueError);
    }
    decoder.CloseFile();
    if (Interrupted()) {
        encoder.ClearTasks();
        Complain(InterruptText());
        return InterruptExitCode();
    }

    if (request.Mode != ConvertMode::Convert) return skipped ? kExitFailed : kExitCompleted;

    // As in the window: a task that cannot be queued fails alone, with its
    // reason, and the others convert.
    for (const std::string& line : queueErrors) Complain(line);
    if (!queueErrors.empty()) skipped = true;
    if (encoder.TaskCount() == 0) {
        Complain("No conversion tasks!");
        return kExitFailed;
    }
    const int batch = RunBatch(encoder, events, request.Quiet);
    if (batch != kExitCompleted && Interrupted()) {
        Complain(InterruptText());
        return batch;
    }
    return skipped ? kExitFailed : batch;
}

}  // namespace orbisk
