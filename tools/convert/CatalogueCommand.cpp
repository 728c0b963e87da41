#include "CatalogueCommand.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BatchRun.h"
#include "CommandLineTask.h"
#include "ConvertHelp.h"
#include "ConvertSettings.h"
#include "Interrupts.h"
#include "MainThreadQueue.h"
#include "RawCommand.h"
#include "ScratchFolder.h"
#include "ToolPaths.h"
#include "engine/api/EngineEncoder.h"
#include "engine/api/PartialFile.h"
#include "output/ConversionTask.h"
#include "output/OptionBuilder.h"
#include "source/SourceProbe.h"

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
    std::printf("SrcWidth: %d\n", r.SrcSize.Width);
    std::printf("SrcHeight: %d\n", r.SrcSize.Height);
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

namespace {

// What inspecting, planning and converting share: the engine, loaded as the
// window loads it, this run's scratch folder, and whether a file was skipped.
class EngineSession {
public:
    // Loads the engine and makes the scratch folder; false, having said why,
    // when the request cannot run.
    bool Open(const ConvertRequest& request) {
        m_encoder.SetPoster(m_events.MakePoster());
        if (!m_encoder.LoadLibraries(LibAvFolder()) || !m_encoder.Decoder()) {
            Complain(m_encoder.LastError());
            return false;
        }
        ScratchFolder& scratch = m_scratch.emplace(TmpFolders());
        m_cleanup.emplace([&scratch] { scratch.Remove(); });
        if (request.Settings.Panel.Watermark.Active && scratch.Path().empty()) {
            Complain("cannot prepare the watermark: " + scratch.Error());
            return false;
        }
        m_context.Capabilities = m_encoder.Capabilities();
        m_context.TmpDir = scratch.Path();
        m_context.TmpError = scratch.Error();
        return true;
    }

    EngineEncoder& Encoder() { return m_encoder; }
    MainThreadQueue& Events() { return m_events; }
    IDecoder& Decoder() { return *m_encoder.Decoder(); }
    ScratchFolder& Scratch() { return *m_scratch; }
    BuildContext& Context() { return m_context; }
    bool Skipped() const { return m_skipped; }

    // Tells why file is left out; the run then ends as failed.
    void Skip(const std::string& file, const std::string& reason) {
        Complain(file + ": " + reason);
        m_skipped = true;
    }

    // Opens file in the decoder; true for a video source, else it is skipped.
    bool OpenSource(const std::string& file, bool printOutcome, SourceProbe& probe) {
        probe = ProbeSource(Decoder(), file);
        if (printOutcome) std::printf("outcome: %d\n", probe.Outcome);
        if (probe.Outcome == ProbeVideo) return true;
        Skip(file, OutcomeReason(probe));
        return false;
    }

    // The task the window would store for file with the request's settings;
    // false when file is skipped.
    bool StoreTask(const std::string& file, const ConvertSettings& settings, CommandLineTask& task) {
        SourceProbe probe;
        if (!OpenSource(file, false, probe)) return false;
        task = StoreCommandLineTask(Decoder(), probe, file, settings);
        if (task.Ok) return true;
        Skip(file, task.Error);
        return false;
    }

    // After the loop over the files: the exit code when an interrupt cut it
    // short, with anything queued dropped.
    std::optional<int> InterruptedExit() {
        Decoder().CloseFile();
        if (!Interrupted()) return std::nullopt;
        m_encoder.ClearTasks();
        Complain(InterruptText());
        return InterruptExitCode();
    }

private:
    MainThreadQueue m_events;
    // Declared after the queue: the encoder, destroyed first, joins its workers
    // before the queue they post into goes away.
    EngineEncoder m_encoder;
    std::optional<ScratchFolder> m_scratch;
    // Removes the scratch folder should a second interrupt end the process.
    std::optional<InterruptCleanup> m_cleanup;
    BuildContext m_context;
    bool m_skipped = false;
};

int RunHelp(const ConvertRequest& request) {
    PrintCatalogueUsage(stdout, request.Settings.Panel.FormatIndex);
    return kExitCompleted;
}

int RunInspect(const ConvertRequest& request) {
    EngineSession session;
    if (!session.Open(request)) return kExitFailed;
    for (const std::string& file : request.Files) {
        if (Interrupted()) break;
        SourceProbe probe;
        if (!session.OpenSource(file, true, probe)) continue;
        TaskSettings facts = NewTaskSettings(file);
        ReadSourceFacts(session.Decoder(), facts);
        PrintFacts(facts);
        const std::string method = session.Decoder().GetFileStreamInfo().DurationMethod;
        std::printf("DurationFrom: %s\n", method.empty() ? "unknown" : method.c_str());
        CheckStream(stdout);
    }
    if (const auto code = session.InterruptedExit()) return *code;
    return session.Skipped() ? kExitFailed : kExitCompleted;
}

int RunPlan(const ConvertRequest& request) {
    EngineSession session;
    if (!session.Open(request)) return kExitFailed;
    for (const std::string& file : request.Files) {
        // Checked between files: a prepared picture is removed with the
        // scratch folder on the way out.
        if (Interrupted()) break;
        CommandLineTask task;
        if (!session.StoreTask(file, request.Settings, task)) continue;
        // Later files of the run see the earlier ones' names as queued, so
        // the plan names the files a conversion would write.
        const TaskInput input = BuildInputOptions(task.Record);
        std::string buildError;
        const TaskOutput output = session.Scratch().Preparing(
            [&] { return BuildOutputOptions(task.Record, session.Context(), &buildError); });
        if (!buildError.empty()) {
            session.Skip(file, buildError);
            continue;
        }
        session.Context().QueuedNames.push_back(output.FileName);
        std::printf("input:%s\noutput:%s\nfile: %s\n", input.Options.c_str(), output.Options.c_str(),
                    output.FileName.c_str());
        CheckStream(stdout);
    }
    if (const auto code = session.InterruptedExit()) return *code;
    return session.Skipped() ? kExitFailed : kExitCompleted;
}

int RunConvert(const ConvertRequest& request) {
    EngineSession session;
    if (!session.Open(request)) return kExitFailed;
    // Before names are planned: a partial file a killed run left would keep
    // its name reserved until the first task's own clean-up.
    RemoveAbandonedPartialFiles(request.Settings.Panel.OutputDir);

    std::vector<std::string> queueErrors;
    for (const std::string& file : request.Files) {
        // Checked between files: a prepared picture is removed with the
        // scratch folder on the way out.
        if (Interrupted()) break;
        CommandLineTask task;
        if (!session.StoreTask(file, request.Settings, task)) continue;
        std::string queueError = session.Scratch().Preparing(
            [&] { return AddConversionTask(task.Record, session.Encoder(), session.Context()); });
        if (!queueError.empty()) queueErrors.push_back(file + ": " + queueError);
    }
    if (const auto code = session.InterruptedExit()) return *code;

    // As in the window: a task that cannot be queued fails alone, with its
    // reason, and the others convert.
    for (const std::string& line : queueErrors) Complain(line);
    const bool skipped = session.Skipped() || !queueErrors.empty();
    if (session.Encoder().TaskCount() == 0) {
        Complain("No conversion tasks!");
        return kExitFailed;
    }
    const int batch = RunBatch(session.Encoder(), session.Events(), request.Quiet);
    if (batch != kExitCompleted && Interrupted()) {
        Complain(InterruptText());
        return batch;
    }
    return skipped ? kExitFailed : batch;
}

}  // namespace

int RunCatalogueCommand(const ToolCommandLine& line) {
    const ConvertParse parse = ParseConvertArguments(line, CurrentFolder());
    if (!parse.Ok) {
        Complain(parse.Error);
        return kExitUsage;
    }
    const ConvertRequest& request = parse.Request;
    switch (request.Mode) {
        case ConvertMode::Help: return RunHelp(request);
        case ConvertMode::Inspect: return RunInspect(request);
        case ConvertMode::Plan: return RunPlan(request);
        case ConvertMode::Convert: return RunConvert(request);
    }
    return kExitUsage;
}

}  // namespace orbisk
