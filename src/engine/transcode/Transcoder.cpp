// The run of one task: wires demuxer, per-stream pipelines and muxer together
// and drives them packet by packet, answering pause and stop between packets.
#include "engine/transcode/Transcoder.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FailureText.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/transcode/DecodeThread.h"
#include "engine/transcode/InputDemuxer.h"
#include "engine/transcode/OutputMuxer.h"
#include "engine/transcode/StreamPipeline.h"

namespace orbisk {
namespace {

// Expected output length: -t, else what the input will deliver after the cuts.
int64_t ExpectedTotal(const InputDemuxer& demuxer, const OutputSpec& output) {
    if (output.duration != kNoTime) return output.duration;
    int64_t length = demuxer.ExpectedDuration();
    if (length > 0 && output.seekStart != kNoTime) length -= output.seekStart;
    return length > 0 ? length : 0;
}

TranscodeResult Failure(std::string error) {
    TranscodeResult result;
    result.error = std::move(error);
    return result;
}

TranscodeResult Stopped() {
    TranscodeResult stopped;
    stopped.stopped = true;
    return stopped;  // the muxer removes the partial file
}

// A read that failed for a reason of the disk or the system, not the end of
// the data nor damage in it (which the tool, and we, take as the end).
bool IsReadFailure(int code) {
    for (int failure : {EIO, ENOMEM, ENXIO, ENODEV, ESTALE, ETIMEDOUT, EREMOTEIO, ECONNRESET, EBADF})
        if (code == AVERROR(failure)) return true;
    return false;
}

// The PSP player takes no file without a sound track.
bool WantsSoundTrack(const AVOutputFormat* format) { return std::strcmp(format->name, "psp") == 0; }

// "27.5" for 27.5 s, "120" for 120.0 s.
std::string SecondsText(int64_t micros) {
    const int64_t tenths = (std::max<int64_t>(micros, 0) + AV_TIME_BASE / 20) / (AV_TIME_BASE / 10);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text;
}

// The input ended (its end, or damage it could not be read past) before the
// part of the source the task converts: the source is truncated, damaged or
// still being written, and the output would quietly be shorter. A second, or
// 2 % of the part converted where that is more, is allowed for streams whose
// stated length is a little off. "" when the source reached its planned end.
std::string CheckSourceEnd(const InputDemuxer& demuxer, const InputSpec& input, const OutputSpec& output) {
    const int64_t stated = demuxer.StatedEnd();
    if (stated <= 0) return {};
    const int64_t inputSeek = input.seekStart == kNoTime ? 0 : input.seekStart;
    const int64_t start = inputSeek + (output.seekStart == kNoTime ? 0 : output.seekStart);
    int64_t plannedEnd = stated;
    if (input.duration != kNoTime) plannedEnd = std::min(plannedEnd, inputSeek + input.duration);
    if (output.duration != kNoTime) plannedEnd = std::min(plannedEnd, start + output.duration);
    if (plannedEnd <= start) return {};  // nothing the source states lies in the part asked for
    const int64_t reached = demuxer.ReadEnd() == kNoTime ? 0 : demuxer.ReadEnd();
    const int64_t allowed = std::max<int64_t>(AV_TIME_BASE, (plannedEnd - start) / 50);
    if (plannedEnd - reached <= allowed) return {};
    return "The source ended at " + SecondsText(reached) + " s of " + SecondsText(stated) +
           " s; it may be damaged or still being written.";
}

constexpr const char* kNoSoundTrack = "The source has no sound track.";
constexpr const char* kNothingConverted =
    "There is nothing to convert: no picture or sound reached the output (does the start lie past the end of "
    "the source?)";

// One task's stages, wired: the source, a pipeline per stream converted and
// the output. The members are destroyed in reverse order, so the pipelines go
// before the muxer they write into and the demuxer they read from.
struct TaskStages {
    RoutedOptions outputOptions;
    InputDemuxer demuxer;
    TranscodeProgress report;
    OutputMuxer muxer;
    std::unique_ptr<PacketOrder> order;  // encoders on threads of their own; null: all on this thread
    std::vector<std::unique_ptr<StreamPipeline>> pipelines;
    std::vector<StreamPipeline*> byInputIndex;  // the pipeline an input stream feeds, if any
    const StreamPipeline* video = nullptr;
    StreamPipeline* silence = nullptr;  // a silent track the format wants, fed to the picture's length
    // Each stream filters on a thread of its own: what happens at a packet's
    // end happens when the muxing reaches it, in ticket order.
    bool filtering = false;
    bool allFinished = false;  // the muxing reached a packet's end after which no stream takes more
    // Demuxing and decoding on a thread of their own (null: on this thread).
    // Last, so it is joined before the pipelines and the demuxer it uses go.
    std::unique_ptr<DecodeThread> ahead;

    void SendProgress(const ProgressSink& progress) {
        if (!progress) return;
        report.outputTime = muxer.OutputTime();
        report.outputBytes = muxer.BytesWritten();
        report.videoFrames = 0;
        for (const auto& pipeline : pipelines)
            if (pipeline->IsVideo()) report.videoFrames = pipeline->FramesEncoded();
        progress(report);
    }

    bool FillSilence(std::string& error) { return !silence || silence->FillSilenceTo(video->VideoEnd(), error); }

    // Every stream reached its planned end: nothing more need be read.
    bool AllFinished() const {
        for (const auto& each : pipelines)
            if (!each->Finished() && each.get() != silence) return false;
        return true;
    }

    // A packet's end as the serial loop meets it, once the muxing reached it:
    // counted unless every stream had finished before it.
    void PacketEnded() {
        if (allFinished) return;
        ++report.packetsRead;
        allFinished = AllFinished();
    }

    // A frame the decode thread handed over, carried to its stream's
    // pipeline; the thread learns when that stream takes no more.
    bool TakeFrame(DecodeEvent& event, std::string& error) {
        StreamPipeline* pipeline = byInputIndex[event.stream];
        if (!pipeline) return true;
        if (!pipeline->TakeDecoded(event.frame.get(), error)) return false;
        if (pipeline->Finished()) ahead->MarkFinished(event.stream);
        return true;
    }
};

// Opens the source and the output and builds a pipeline for each stream the
// output takes. Returns how the task ended when it ends here (failed or
// stopped), nothing when the stages stand ready to run.
std::optional<TranscodeResult> BuildStages(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                                           const ProgressSink& progress, TaskStages& stages) {
    std::string error;
    if (!RouteOptions(output.options, stages.outputOptions, error)) return Failure(error);

    InputDemuxer& demuxer = stages.demuxer;
    // A source that delivers nothing (a FIFO nobody writes yet) gives up once
    // the task is stopped.
    if (!demuxer.Open(input, error, control.StopFlag())) return control.StopRequested() ? Stopped() : Failure(error);

    stages.report.totalTime = ExpectedTotal(demuxer, output);

    // From here on the output file exists and is ours; the muxer deletes it
    // again on every way out that does not reach Finish.
    OutputMuxer& muxer = stages.muxer;
    if (!muxer.Create(output.fileName, output.format, output.takeNextFreeNumber, error, control.StopFlag()))
        return control.StopRequested() ? Stopped() : Failure(error);
    // Only a file this task made is named: the owner may remove what events name.
    if (muxer.CreatedFile()) stages.report.outputFile = muxer.FileName();
    // The owner learns at once which file the task made, before the encoders
    // open: it may have to remove it without waiting for the task.
    if (progress) progress(stages.report);
    muxer.Options() = stages.outputOptions.format;
    muxer.SetMuxTiming(output.muxDelay, output.muxPreload);
    muxer.CopyMetadata(demuxer.Context()->metadata);

    // The tool maps video before audio; the output streams keep that order.
    const int videoIndex = output.noVideo ? -1 : demuxer.ChooseVideoStream(muxer.Format(), output.fileName);
    const int audioIndex = output.noAudio ? -1 : demuxer.ChooseAudioStream(muxer.Format(), output.fileName);
    if (videoIndex < 0 && audioIndex < 0) {
        if (!output.noAudio && (output.noVideo || !demuxer.HasStream(AVMEDIA_TYPE_VIDEO)))
            return Failure(kNoSoundTrack);
        return Failure("Output file " + muxer.FileName() + " does not contain any stream");
    }

    stages.byInputIndex.assign(demuxer.Context()->nb_streams, nullptr);
    for (int index : {videoIndex, audioIndex}) {
        if (index < 0) continue;
        auto pipeline = std::make_unique<StreamPipeline>();
        if (!pipeline->Init(demuxer, index, muxer, input, output, stages.outputOptions, error)) return Failure(error);
        stages.byInputIndex[index] = pipeline.get();
        stages.pipelines.push_back(std::move(pipeline));
    }
    // A source without sound gets a silent track of the picture's length
    // where the format wants one.
    if (audioIndex < 0 && videoIndex >= 0 && !output.noAudio && WantsSoundTrack(muxer.Format())) {
        auto pipeline = std::make_unique<StreamPipeline>();
        if (!pipeline->InitSilence(muxer, output, stages.outputOptions, error)) return Failure(error);
        stages.silence = pipeline.get();
        stages.pipelines.push_back(std::move(pipeline));
    }
    if (Transcoder::ThreadedEncoding()) {
        stages.order = std::make_unique<PacketOrder>();
        for (const auto& pipeline : stages.pipelines) pipeline->EncodeOnThread(stages.order.get(), control.StopFlag());
        // Silence is filled to the picture's length at each packet's end,
        // which a picture filtered ahead would not give as the serial engine does.
        stages.filtering = Transcoder::ThreadedFiltering() && !stages.silence;
        if (stages.filtering)
            for (const auto& pipeline : stages.pipelines) pipeline->FilterOnThread();
    }
    demuxer.DiscardUnused(videoIndex, audioIndex);
    demuxer.SeekToStart();

    stages.report.hasVideo = videoIndex >= 0;
    stages.video = videoIndex >= 0 ? stages.byInputIndex[videoIndex] : nullptr;
    return std::nullopt;
}

// How the end of the read (AVERROR_EOF, damage, a failure, a stop) ends the
// task: nothing when the input simply ended.
std::optional<TranscodeResult> ReadEnded(int ret, const InputSpec& input, TaskControl& control) {
    // The end, or damage the demuxer cannot read past, ends the input like
    // the tool does: what was read so far still makes a whole file. A disk
    // that fails is no such end.
    if (ret == AVERROR_EXIT && control.StopRequested()) return Stopped();
    if (IsReadFailure(ret)) return Failure(AvFailure("Reading " + input.fileName + " failed", ret));
    return std::nullopt;
}

// Reads and decodes on this thread until the input or every stream ends.
// Returns how the task ends when it ends here.
std::optional<TranscodeResult> ReadHere(const InputSpec& input, TaskControl& control, const ProgressSink& progress,
                                        TaskStages& stages, bool& inputEnded) {
    std::string error;
    PacketPtr packet = MakePacket();
    if (!packet) return Failure(AvFailure("Conversion", AVERROR(ENOMEM)));
    for (;;) {
        if (!control.Checkpoint()) return Stopped();
        int ret = stages.demuxer.ReadPacket(packet.get());
        if (ret < 0) {
            if (auto ended = ReadEnded(ret, input, control)) return ended;
            inputEnded = true;
            return std::nullopt;
        }
        ++stages.report.packetsRead;
        StreamPipeline* pipeline = stages.byInputIndex[packet->stream_index];
        bool ok = !pipeline || pipeline->Feed(packet.get(), error);
        av_packet_unref(packet.get());
        ok = ok && stages.FillSilence(error);
        if (!ok) return control.StopRequested() ? Stopped() : Failure(error);
        if (stages.AllFinished()) return std::nullopt;
        if (!control.StopRequested()) stages.SendProgress(progress);
    }
}

// The decode thread's next event other than a frame, in `event`; the frames
// before it go through their streams on the way, a stop answered before each.
// A result when the task ends on the way.
std::optional<TranscodeResult> NextEventAfterFrames(TaskControl& control, TaskStages& stages, DecodeEvent& event) {
    std::string error;
    for (;;) {
        if (!control.Checkpoint()) return Stopped();
        event = stages.ahead->Next();
        if (event.kind != DecodeEvent::Kind::Frame) return std::nullopt;
        if (!stages.TakeFrame(event, error)) return control.StopRequested() ? Stopped() : Failure(error);
    }
}

// The same loop over what the decode thread hands over: its frames and the
// ends of its packets come in the order ReadHere meets them.
std::optional<TranscodeResult> ReadAhead(const InputSpec& input, TaskControl& control, const ProgressSink& progress,
                                         TaskStages& stages, bool& inputEnded) {
    std::string error;
    for (;;) {
        DecodeEvent event;
        if (auto ended = NextEventAfterFrames(control, stages, event)) return ended;
        switch (event.kind) {
            case DecodeEvent::Kind::Frame: break;  // taken on the way
            case DecodeEvent::Kind::PacketDone:
                if (stages.filtering) {
                    if (!stages.order->Call(
                            [&stages](std::string&) {
                                stages.PacketEnded();
                                return true;
                            },
                            error))
                        return control.StopRequested() ? Stopped() : Failure(error);
                    if (stages.allFinished) {
                        stages.ahead.reset();  // what it decoded past the end goes unused
                        return std::nullopt;
                    }
                    if (!control.StopRequested()) stages.SendProgress(progress);
                    break;
                }
                ++stages.report.packetsRead;
                if (!stages.FillSilence(error)) return control.StopRequested() ? Stopped() : Failure(error);
                if (stages.AllFinished()) {
                    stages.ahead.reset();  // what it decoded past the end goes unused
                    return std::nullopt;
                }
                if (!control.StopRequested()) stages.SendProgress(progress);
                break;
            case DecodeEvent::Kind::InputEnded:
                // Whether every stream had finished before the input's end
                // shows once the muxing has caught up.
                if (stages.filtering && !stages.order->Drain(true, error))
                    return control.StopRequested() ? Stopped() : Failure(error);
                if (stages.allFinished) return std::nullopt;
                if (auto ended = ReadEnded(event.code, input, control)) return ended;
                inputEnded = true;
                return std::nullopt;
            case DecodeEvent::Kind::DecoderDrained: break;  // only after the input's end
            case DecodeEvent::Kind::Stopped: return Stopped();
            case DecodeEvent::Kind::Failed: return control.StopRequested() ? Stopped() : Failure(event.error);
        }
    }
}

// Takes what the decode thread hands over until this stream's decoder is
// drained, as Flush drains it on this thread.
std::optional<TranscodeResult> TakeDrained(const StreamPipeline& pipeline, TaskControl& control, TaskStages& stages) {
    for (;;) {
        DecodeEvent event;
        if (auto ended = NextEventAfterFrames(control, stages, event)) return ended;
        switch (event.kind) {
            case DecodeEvent::Kind::Frame: break;  // taken on the way
            case DecodeEvent::Kind::DecoderDrained:
                if (event.stream == pipeline.InputIndex()) return std::nullopt;
                break;
            case DecodeEvent::Kind::Stopped: return Stopped();
            case DecodeEvent::Kind::Failed: return control.StopRequested() ? Stopped() : Failure(event.error);
            case DecodeEvent::Kind::PacketDone:
            case DecodeEvent::Kind::InputEnded: break;  // not after the input's end
        }
    }
}

// Feeds the source's packets through the stages until the input or every
// stream ends, then flushes them and finishes the output.
TranscodeResult DriveStages(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                            const ProgressSink& progress, TaskStages& stages) {
    std::string error;
    // One packet may expand into very many frames (a high -r): a stop is
    // answered at every frame, not only between packets.
    // A filter thread only answers pause and stop there: the progress is the
    // task's thread's, at each frame muxed and each packet's end.
    for (const auto& pipeline : stages.pipelines)
        pipeline->SetFrameCheck([&] {
            if (!control.Checkpoint()) return false;
            if (!stages.filtering) stages.SendProgress(progress);
            return true;
        });
    if (stages.filtering)
        stages.order->SetFrameMuxed([&] {
            if (control.StopRequested()) return false;
            stages.SendProgress(progress);
            return true;
        });

    if (Transcoder::ThreadedDecoding()) {
        std::vector<DecodeThread::Stream> decoded;  // in the order they are flushed
        for (const auto& pipeline : stages.pipelines)
            if (pipeline.get() != stages.silence) decoded.push_back({pipeline->InputIndex(), &pipeline->Decoder()});
        stages.ahead = std::make_unique<DecodeThread>(stages.demuxer, std::move(decoded), control);
    }
    bool inputEnded = false;  // rather than every stream reaching its planned end
    auto ended = stages.ahead ? ReadAhead(input, control, progress, stages, inputEnded)
                              : ReadHere(input, control, progress, stages, inputEnded);
    if (ended) return *ended;

    if (inputEnded) {
        const std::string early = CheckSourceEnd(stages.demuxer, input, output);
        if (!early.empty()) return Failure(early);
    }

    for (const auto& pipeline : stages.pipelines) {
        if (pipeline.get() == stages.silence) continue;
        if (stages.ahead && !pipeline->Finished())
            if (auto drained = TakeDrained(*pipeline, control, stages)) return *drained;
        if (!pipeline->Flush(error, stages.ahead != nullptr))
            return control.StopRequested() ? Stopped() : Failure(error);
    }
    stages.ahead.reset();
    if (stages.silence && !(stages.FillSilence(error) && stages.silence->Flush(error)))
        return control.StopRequested() ? Stopped() : Failure(error);
    // Every packet still on its way reaches the file before it is judged.
    if (stages.order && !stages.order->Drain(true, error)) return control.StopRequested() ? Stopped() : Failure(error);
    const auto& pipelines = stages.pipelines;
    if (std::none_of(pipelines.begin(), pipelines.end(), [](const auto& each) { return each->EncodedAny(); }))
        return Failure(kNothingConverted);
    for (const auto& pipeline : pipelines)
        if (pipeline->PacketsMuxed() == 0) return Failure(StreamPipeline::NothingReachedText(pipeline->IsVideo()));
    if (!stages.muxer.Finish(error)) return Failure(error);
    // The name the file finally got, should it have had to move on.
    if (stages.muxer.CreatedFile()) stages.report.outputFile = stages.muxer.FileName();
    stages.SendProgress(progress);

    TranscodeResult result;
    result.completed = true;
    return result;
}

TranscodeResult RunTask(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                        const ProgressSink& progress) {
    TaskStages stages;
    if (auto ended = BuildStages(input, output, control, progress, stages)) return *ended;
    return DriveStages(input, output, control, progress, stages);
}

}  // namespace

bool Transcoder::ProbeInput(const InputSpec& input, std::string& error) {
    bool ok;
    try {
        ok = ProbeSource(input, error);
    } catch (const std::exception& exception) {
        error = input.fileName + ": " + exception.what();
        ok = false;
    } catch (...) {
        error = input.fileName + ": cannot be opened";
        ok = false;
    }
    // Reading the stream information decodes a few frames, and what it freed
    // stays resident in this thread's heap: the run, on a worker thread with a
    // heap of its own, would never reuse it. Handing it back keeps a task's
    // peak memory that of the run alone.
    malloc_trim(0);
    return ok;
}

bool Transcoder::ThreadedEncoding() {
    const char* setting = std::getenv("ORBISK_ENCODER_THREADS");
    return !(setting && std::strcmp(setting, "0") == 0);
}

bool Transcoder::ThreadedDecoding() {
    const char* setting = std::getenv("ORBISK_DECODE_THREAD");
    return ThreadedEncoding() && !(setting && std::strcmp(setting, "0") == 0);
}

bool Transcoder::ThreadedFiltering() {
    const char* setting = std::getenv("ORBISK_FILTER_THREAD");
    return ThreadedDecoding() && !(setting && std::strcmp(setting, "0") == 0);
}

bool Transcoder::CheckOutput(const OutputSpec& output, std::string& error) {
    return OutputMuxer::CheckTarget(output.fileName, output.format, error);
}

bool Transcoder::HasSound(const InputSpec& input) {
    try {
        InputDemuxer demuxer;
        std::string error;
        return demuxer.Open(input, error) && demuxer.HasStream(AVMEDIA_TYPE_AUDIO);
    } catch (...) {
        return true;  // unknown: let the run tell
    }
}

TranscodeResult Transcoder::Run(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                                const ProgressSink& progress) {
    // What FFmpeg logs for this task on any of its threads and that no stage
    // took into its own failure text (muxing, encoding, an encoder's threads).
    FfmpegLogCapture taskLog;
    TranscodeResult result;
    // Nothing may escape onto the worker thread that called us.
    try {
        result = RunTask(input, output, control, progress);
    } catch (const std::exception& exception) {
        result = Failure(std::string("Conversion failed: ") + exception.what());
    } catch (...) {
        result = Failure("Conversion failed");
    }
    if (!result.error.empty()) {
        const std::string detail = taskLog.Detail();
        if (!detail.empty() && result.error.find(detail.substr(2, detail.size() - 3)) == std::string::npos)
            result.error += detail;
        result.error = LeadWithCause(result.error);
    }
    return result;
}

}  // namespace orbisk
