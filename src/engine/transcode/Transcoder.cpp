// The run of one task: wires demuxer, per-stream pipelines and muxer together
// and drives them packet by packet, answering pause and stop between packets.
#include "engine/transcode/Transcoder.h"

#include <malloc.h>

#include <memory>
#include <vector>

#include "engine/ffmpeg/AvError.h"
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

TranscodeResult RunTask(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                        const ProgressSink& progress) {
    std::string error;
    RoutedOptions outputOptions;
    if (!RouteOptions(output.options, outputOptions, error)) return Failure(error);

    InputDemuxer demuxer;
    if (!demuxer.Open(input, error)) return Failure(error);

    // From here on the output file exists and is ours; the muxer deletes it
    // again on every way out that does not reach Finish.
    OutputMuxer muxer;
    if (!muxer.Create(output.fileName, output.format, error)) return Failure(error);
    muxer.Options() = outputOptions.format;
    muxer.CopyMetadata(demuxer.Context()->metadata);

    // The tool maps video before audio; the output streams keep that order.
    const int videoIndex = output.noVideo ? -1 : demuxer.ChooseVideoStream(muxer.Format(), output.fileName);
    const int audioIndex = output.noAudio ? -1 : demuxer.ChooseAudioStream(muxer.Format(), output.fileName);
    if (videoIndex < 0 && audioIndex < 0)
        return Failure("Output file " + output.fileName + " does not contain any stream");

    std::vector<std::unique_ptr<StreamPipeline>> pipelines;
    std::vector<StreamPipeline*> byInputIndex(demuxer.Context()->nb_streams, nullptr);
    for (int index : {videoIndex, audioIndex}) {
        if (index < 0) continue;
        auto pipeline = std::make_unique<StreamPipeline>();
        if (!pipeline->Init(demuxer, index, muxer, input, output, outputOptions, error)) return Failure(error);
        byInputIndex[index] = pipeline.get();
        pipelines.push_back(std::move(pipeline));
    }
    demuxer.DiscardUnused(videoIndex, audioIndex);
    demuxer.SeekToStart();

    TranscodeProgress report;
    report.totalTime = ExpectedTotal(demuxer, output);
    report.hasVideo = videoIndex >= 0;
    auto sendProgress = [&] {
        if (!progress) return;
        report.outputTime = muxer.OutputTime();
        report.outputBytes = muxer.BytesWritten();
        report.videoFrames = 0;
        for (const auto& pipeline : pipelines)
            if (pipeline->IsVideo()) report.videoFrames = pipeline->FramesEncoded();
        progress(report);
    };

    PacketPtr packet = MakePacket();
    if (!packet) return Failure(AvFailure("Conversion", AVERROR(ENOMEM)));
    for (;;) {
        if (!control.Checkpoint()) {
            TranscodeResult stopped;
            stopped.stopped = true;
            return stopped;  // the muxer removes the partial file
        }
        int ret = demuxer.ReadPacket(packet.get());
        // A read error other than the end is treated as the end, like the tool:
        // what was read so far still makes a whole file.
        if (ret < 0) break;
        StreamPipeline* pipeline = byInputIndex[packet->stream_index];
        bool ok = !pipeline || pipeline->Feed(packet.get(), error);
        av_packet_unref(packet.get());
        if (!ok) return Failure(error);

        bool allFinished = true;
        for (const auto& each : pipelines) allFinished = allFinished && each->Finished();
        if (allFinished) break;
        sendProgress();
    }

    for (const auto& pipeline : pipelines) {
        if (!pipeline->Flush(error)) return Failure(error);
    }
    if (!muxer.Finish(error)) return Failure(error);
    sendProgress();

    TranscodeResult result;
    result.completed = true;
    return result;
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

TranscodeResult Transcoder::Run(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                                const ProgressSink& progress) {
    // Nothing may escape onto the worker thread that called us.
    try {
        return RunTask(input, output, control, progress);
    } catch (const std::exception& exception) {
        return Failure(std::string("Conversion failed: ") + exception.what());
    } catch (...) {
        return Failure("Conversion failed");
    }
}

}  // namespace orbisk
