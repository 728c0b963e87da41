#include "engine/transcode/StreamPipeline.h"

#include <algorithm>
#include <thread>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

namespace orbisk {

namespace {

// FFmpeg refuses pictures past its size limit with a code that names no cause
// (EINVAL, EBUSY from a decoder's frame threads); said before it tries.
bool CheckPictureSize(const AVCodecParameters& par, std::string& error) {
    if (par.width <= 0 || par.height <= 0) return true;  // not known yet: the decoder tells
    if (av_image_check_size2(static_cast<unsigned>(par.width), static_cast<unsigned>(par.height), INT64_MAX,
                             static_cast<AVPixelFormat>(par.format), 0, nullptr) >= 0)
        return true;
    error = "The picture is too large to convert (" + std::to_string(par.width) + "\u00d7" +
            std::to_string(par.height) + " pixels)";
    return false;
}

// The slice threads of a graph that runs on a thread of its own. There, on
// pictures up to 720p, they cost more than they save: each frame waits for its
// slowest slice while the decoder's and the encoder's threads hold the cores,
// and the graph overlaps with both anyway. A larger picture gets one for each
// 720p worth of its pixels, within what -threads allows (0: every core).
int OwnThreadSlices(int width, int height, int threads) {
    constexpr int64_t k720p = int64_t{1280} * 720;
    const int64_t slices = (int64_t{width} * height + k720p - 1) / k720p;
    const int most = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp<int64_t>(slices, 1, std::max(most, 1)));
}

}  // namespace

StreamPipeline::~StreamPipeline() {
    m_filterThread.reset();  // it hands frames to the encoder's thread
    m_lane.thread.reset();
}

std::string StreamPipeline::NothingReachedText(bool video) {
    return video ? "No picture reached the output, so it would have no video; the source may be damaged, or its "
                   "picture ends before the part converted."
                 : "No sound reached the output, so it would have no sound track; the source may be damaged, or its "
                   "sound ends before the part converted.";
}

bool StreamPipeline::Init(InputDemuxer& demuxer, int inputIndex, OutputMuxer& muxer, const InputSpec& input,
                          const OutputSpec& output, const RoutedOptions& outputOptions, std::string& error) {
    m_inputStream = demuxer.Stream(inputIndex);
    m_type = m_inputStream->codecpar->codec_type;
    m_muxer = &muxer;
    const bool video = IsVideo();
    if (!m_decoded || !m_filtered || !m_packet) {
        error = AvFailure("Stream pipeline", AVERROR(ENOMEM));
        return false;
    }

    if (video && !CheckPictureSize(*m_inputStream->codecpar, error)) return false;
    if (!m_decoder.Open(demuxer.Context(), m_inputStream, demuxer.CodecOptions(), error)) return false;
    if (!SetUpOutput(m_inputStream, muxer, output, outputOptions, error)) return false;
    m_filterSettings.inputSeek = input.seekStart != kNoTime;
    m_filterSettings.inputDuration = input.duration;
    m_filterSettings.outputStart = output.seekStart;
    m_filterSettings.outputDuration = output.duration;
    m_outputStart = output.seekStart == kNoTime ? 0 : output.seekStart;
    m_outputDuration = output.duration == kNoTime ? 0 : output.duration;

    if (video) {
        m_encoder.ApplyStrictness(m_encoderSettings.options);
        if (!m_encoder.PixelFormatArgs(output.pixelFormat, m_formatArgs, error)) return false;
        m_syncMode = ChooseVideoSyncMode(muxer.Format(), demuxer.Context()->nb_streams);
    } else {
        // Where the tool would fail (an encoder that cannot take the source's
        // channels and does not say so), remix to what it accepts instead.
        int channels = output.channels;
        const AVCodecParameters* par = m_inputStream->codecpar;
        if (channels <= 0 && m_filterSettings.description.empty()) {
            int accepted = m_encoder.AcceptedChannels(par->ch_layout.nb_channels);
            if (accepted < par->ch_layout.nb_channels) channels = accepted;
        }
        m_formatArgs = m_encoder.AudioFormatArgs(output.sampleRate, channels);
    }
    return true;
}

bool StreamPipeline::InitSilence(OutputMuxer& muxer, const OutputSpec& output, const RoutedOptions& outputOptions,
                                 std::string& error) {
    m_type = AVMEDIA_TYPE_AUDIO;
    m_muxer = &muxer;
    m_silence = MakeFrame();
    if (!m_decoded || !m_filtered || !m_packet || !m_silence) {
        error = AvFailure("Stream pipeline", AVERROR(ENOMEM));
        return false;
    }
    if (!SetUpOutput(nullptr, muxer, output, outputOptions, error)) return false;
    m_filterSettings.description.clear();  // an -af graph is for the source's sound
    // Silence is made on the output's own clock, already cut to the picture.
    m_filterSettings.outputStart = kNoTime;
    m_filterSettings.outputDuration = kNoTime;
    const int channels = output.channels > 0 ? output.channels : 2;
    m_formatArgs = m_encoder.AudioFormatArgs(output.sampleRate, channels);
    m_silence->format = AV_SAMPLE_FMT_S16;
    m_silence->sample_rate = output.sampleRate > 0 ? output.sampleRate : 44100;
    av_channel_layout_default(&m_silence->ch_layout, channels);
    // The encoder opens now, so the header need not wait for the first samples.
    return Configure(m_silence.get(), error);
}

bool StreamPipeline::FillSilenceTo(int64_t end, std::string& error) {
    constexpr int64_t kChunk = 1024;
    const int rate = m_silence->sample_rate;
    const int64_t endSample = av_rescale(end, rate, AV_TIME_BASE);
    while (!m_finished && m_silenceNext < endSample) {
        FramePtr frame = MakeFrame();
        if (!frame || av_frame_copy_props(frame.get(), m_silence.get()) < 0) {
            error = AvFailure("Silence", AVERROR(ENOMEM));
            return false;
        }
        frame->format = m_silence->format;
        frame->sample_rate = rate;
        frame->nb_samples = static_cast<int>(std::min(kChunk, endSample - m_silenceNext));
        if (av_channel_layout_copy(&frame->ch_layout, &m_silence->ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0) {
            error = AvFailure("Silence", AVERROR(ENOMEM));
            return false;
        }
        av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, frame->ch_layout.nb_channels,
                               static_cast<AVSampleFormat>(frame->format));
        frame->pts = m_silenceNext;
        m_silenceNext += frame->nb_samples;
        if (!HandleDecoded(frame.get(), error)) return false;
    }
    return true;
}

bool StreamPipeline::SetUpOutput(const AVStream* source, OutputMuxer& muxer, const OutputSpec& output,
                                 const RoutedOptions& outputOptions, std::string& error) {
    const bool video = IsVideo();
    if (!m_encoder.Find(m_type, video ? output.videoCodec : output.audioCodec, muxer.Format(), output.fileName, error))
        return false;

    AVStream* stream = muxer.AddStream(m_type, source);
    if (!stream) {
        error = AvFailure("Could not add an output stream", AVERROR(ENOMEM));
        return false;
    }
    m_outputIndex = stream->index;
    // The stream needs its codec before stream specifiers such as "a" or
    // "v:0" can be matched against it.
    stream->codecpar->codec_id = m_encoder.Codec()->id;
    m_encoderSettings.options =
        CodecOptionsForStream(outputOptions.codec, muxer.Context(), stream, m_encoder.Codec(), true);
    m_encoderSettings.bitRate = video ? output.videoBitRate : output.audioBitRate;
    m_encoderSettings.threads = output.threads;
    m_encoderSettings.frameRate = output.frameRate;
    m_encoderSettings.aspect = output.aspect;
    m_encoderSettings.globalHeader = muxer.WantsGlobalHeader();

    // The filter graph threads as the encoder does (-threads, else automatic).
    m_filterSettings.threads = output.threads > 0 ? output.threads : 0;
    Dictionary scaler = outputOptions.scaler;
    if (!scaler.Has("flags")) scaler.Set("flags", "bicubic");  // the tool's default scaler quality
    m_filterSettings.scaleOptions = JoinFilterOptions(scaler);
    m_filterSettings.resampleOptions = JoinFilterOptions(outputOptions.resampler);
    m_filterSettings.description = video ? output.videoFilter : output.audioFilter;
    return true;
}

bool StreamPipeline::Configure(const AVFrame* frame, std::string& error) {
    const bool reopen = m_encoder.Opened();
    AVCodecContext* encoder = m_encoder.Context();
    if (IsVideo()) {
        const int32_t* matrix = reinterpret_cast<const int32_t*>(
            av_stream_get_side_data(m_inputStream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
        const VideoSourceParams params =
            frame ? VideoSourceParams::FromFrame(*frame, m_inputStream->time_base, m_decoder.GuessedFrameRate(), matrix)
                  : VideoSourceParams::FromCodec(*m_inputStream->codecpar, m_inputStream->time_base,
                                                 m_decoder.GuessedFrameRate(), matrix);
        if (params.format < 0 || params.width <= 0 || params.height <= 0) {
            error = NothingReachedText(true);
            return false;
        }
        // Once the encoder is open its size is fixed too: a rebuilt graph
        // scales back to it.
        const std::string formats = reopen ? m_encoder.OpenedFormatArgs() : m_formatArgs;
        FilterGraphSettings settings = m_filterSettings;
        if (m_filterOnThread) settings.threads = OwnThreadSlices(params.width, params.height, settings.threads);
        if (!m_video.Configure(params, settings, formats, reopen ? encoder->width : 0, reopen ? encoder->height : 0,
                               error))
            return false;
        if (reopen) return true;
        if (!m_encoder.OpenVideo(m_video.Sink(), frame, m_encoderSettings, error)) return false;
        m_encoderBase = encoder->time_base;
        VideoFrameSync::Clock clock;
        clock.encoderBase = encoder->time_base;
        clock.outputRate = m_encoder.FrameRate();
        clock.filterBase = m_video.SinkTimeBase();
        clock.streamBase = m_inputStream->time_base;
        clock.outputStart = m_outputStart;
        clock.outputDuration = m_outputDuration;
        clock.userFilters = !m_filterSettings.description.empty();
        if (FillsGaps(m_syncMode, m_muxer->Format()))
            clock.gapLimit = av_rescale_q(kLongestRepeatSeconds, AVRational{1, 1}, encoder->time_base);
        m_sync.Init(m_syncMode, clock);
        return AnnounceStream(m_encoder.FrameRate(), error);
    }

    AudioSourceParams params =
        frame ? AudioSourceParams::FromFrame(*frame) : AudioSourceParams::FromCodec(*m_inputStream->codecpar);
    if (params.format < 0 || params.sampleRate <= 0 || params.layout.nb_channels <= 0) {
        error = NothingReachedText(false);
        return false;
    }
    const std::string formats = reopen ? m_encoder.OpenedFormatArgs() : m_formatArgs;
    FilterGraphSettings settings = m_filterSettings;
    if (m_filterOnThread) settings.threads = 1;  // sound filters have no slices
    if (!m_audio.Configure(params, settings, formats, error)) return false;
    if (!reopen) {
        if (!m_encoder.OpenAudio(m_audio.Sink(), m_encoderSettings, error)) return false;
        m_encoderBase = encoder->time_base;
        if (!AnnounceStream(AVRational{0, 1}, error)) return false;
    }
    if (!(m_encoder.Codec()->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
        m_audio.SetFrameSize(encoder->frame_size);
        if (encoder->sample_rate > 0)
            m_overlapCut.SetEncoderFrame(av_rescale(encoder->frame_size, params.sampleRate, encoder->sample_rate));
    }
    return true;
}

bool StreamPipeline::AnnounceStream(AVRational frameRate, std::string& error) {
    AVCodecContext* encoder = m_encoder.Context();
    if (!m_filterOnThread) {
        // The header goes out as the last stream opens; the packets before it
        // reach the muxer first, as they do encoding serially.
        if (m_order && !m_order->Drain(true, error)) return false;
        return m_muxer->StreamReady(m_outputIndex, encoder, frameRate, error);
    }
    // The muxer is the task's thread's: it takes the facts there, in ticket
    // order, while this thread waits (the encoder's thread starts later).
    const bool ok = m_filterLane.thread->Ready([this, encoder, frameRate](std::string& failure) {
        // What the encoder's own threads log reaches the task's failure
        // texts, as when it is opened there.
        FfmpegLogCapture::ClaimContext(encoder);
        return m_muxer->StreamReady(m_outputIndex, encoder, frameRate, failure);
    });
    if (!ok) error.clear();  // the task's thread has the failure, or it stops
    return ok;
}

bool StreamPipeline::Feed(const AVPacket* packet, std::string& error) {
    if (m_finished) return true;
    for (;;) {
        const int sent = m_decoder.Send(packet);
        int received = 0;
        while (m_decoder.Receive(m_decoded.get()) == 0) {
            ++received;
            if (!HandleDecoded(m_decoded.get(), error)) return false;
            if (m_finished) return true;
        }
        // The decoder had frames waiting: now that they are out, the packet
        // fits. A decoder that neither takes nor gives loses the packet.
        if (sent != AVERROR(EAGAIN) || received == 0) return true;
    }
}

bool StreamPipeline::TakeDecoded(AVFrame* frame, std::string& error) {
    if (m_filterOnThread && !Finished()) {
        FilterJob job;
        job.frame = MakeFrame();
        if (!job.frame) {
            error = AvFailure("Error while filtering", AVERROR(ENOMEM));
            return false;
        }
        av_frame_move_ref(job.frame.get(), frame);
        return Dispatch(std::move(job), error);
    }
    if (Finished()) {
        av_frame_unref(frame);
        return true;
    }
    return HandleDecoded(frame, error);
}

bool StreamPipeline::Dispatch(FilterJob job, std::string& error) {
    if (!m_filterThread) {
        // From here on the filters, the frame sync and the encoder's opening
        // are that thread's.
        m_filterLane.encode = &m_lane;
        m_filterThread = std::make_unique<FilterThread>([this](FilterJob& each) { RunJob(each); }, m_stop);
        m_filterLane.thread = m_filterThread.get();
    }
    return m_order->SubmitFilter(m_filterLane, std::move(job), error);
}

void StreamPipeline::RunJob(FilterJob& job) {
    std::string error;
    bool ok = true;
    {
        // What the filters and the encoder's opening log on this thread goes
        // with its failure, as the task's own capture would take it.
        FfmpegLogCapture reason;
        if (job.flush)
            ok = FlushFilters(error);
        else if (!m_finished)
            ok = HandleDecoded(job.frame.get(), error);
        const std::string detail = reason.Detail();
        if (!ok && !error.empty() && !detail.empty() &&
            error.find(detail.substr(2, detail.size() - 3)) == std::string::npos)
            error += detail;
    }
    job.frame.reset();
    m_filterLane.thread->Done(!ok, std::move(error), m_finished);
}

FilterGraphStage& StreamPipeline::Stage() {
    if (IsVideo()) return m_video;
    return m_audio;
}

bool StreamPipeline::HandleDecoded(AVFrame* frame, std::string& error) {
    if (!IsVideo()) {
        const AudioOverlapCut::Outcome outcome = m_overlapCut.Admit(frame);
        if (outcome == AudioOverlapCut::Outcome::Failed) {
            error = AvFailure("Error while filtering", AVERROR(ENOMEM));
            return false;
        }
        if (outcome == AudioOverlapCut::Outcome::Drop) {
            av_frame_unref(frame);
            return true;
        }
    }
    FilterGraphStage& stage = Stage();
    const bool changed =
        stage.Configured() && (IsVideo() ? !m_video.Source().SameInput(*frame) : !m_audio.Source().SameInput(*frame));
    // What is still inside the old graph comes out before it is replaced; an
    // output -t may be reached on the way, and then no new graph is needed.
    if (changed && !DrainFilter(error)) return false;
    if (m_finished) {
        av_frame_unref(frame);
        return true;
    }
    if ((!stage.Configured() || changed) && !Configure(frame, error)) return false;
    int ret = stage.Push(frame);
    av_frame_unref(frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        error = AvFailure("Error while filtering", ret);
        return false;
    }
    return DrainFilter(error);
}

bool StreamPipeline::DrainFilter(std::string& error) {
    FilterGraphStage& stage = Stage();
    while (!m_finished) {
        int ret = stage.Pull(m_filtered.get());
        if (ret == AVERROR(EAGAIN)) return true;
        if (ret == AVERROR_EOF) return Finish(error);
        if (ret < 0) {
            error = AvFailure("Error while filtering", ret);
            return false;
        }
        if (IsVideo()) {
            ret = m_sync.Process(m_filtered.get(), av_buffersink_get_frame_rate(m_video.Sink()),
                                 [this](AVFrame* picture) { return Encode(picture); });
            av_frame_unref(m_filtered.get());
            if (ret < 0) {
                error = m_encodeError;
                return false;
            }
            if (m_sync.Finished()) return Finish(error);
        } else {
            bool ok = EncodeAudio(m_filtered.get(), error);
            av_frame_unref(m_filtered.get());
            if (!ok) return false;
        }
    }
    return true;
}

bool StreamPipeline::EncodeAudio(AVFrame* frame, std::string& error) {
    const AVRational base = m_encoderBase;
    if (frame->pts != AV_NOPTS_VALUE)
        frame->pts =
            av_rescale_q(frame->pts, m_audio.SinkTimeBase(), base) - av_rescale_q(m_outputStart, AV_TIME_BASE_Q, base);
    // Output -t on the encoder clock: the trim has already cut the samples, this
    // only catches what a trim cannot see (time stamps that jump).
    if (m_outputDuration > 0 && av_compare_ts(m_audioNextPts, base, m_outputDuration, AV_TIME_BASE_Q) >= 0)
        return Finish(error);
    if (frame->pts == AV_NOPTS_VALUE) frame->pts = m_audioNextPts;
    m_audioNextPts = frame->pts + frame->nb_samples;
    if (Encode(frame) < 0) {
        error = m_encodeError;
        return false;
    }
    return true;
}

int StreamPipeline::Encode(AVFrame* frame) {
    if (frame && m_frameCheck && !m_frameCheck()) {
        m_encodeError.clear();  // stopped, not failed
        return AVERROR_EXIT;
    }
    if (m_filterOnThread) return EncodeFromFilterThread(frame);
    if (m_order) return EncodeOnThread(frame);
    int ret = m_encoder.Send(frame);
    if (ret < 0 && ret != AVERROR_EOF) {
        m_encodeError = EncodeFailure(ret);
        return ret;
    }
    NoteEncoded(frame);
    for (;;) {
        ret = m_encoder.Receive(m_packet.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
        if (ret < 0) {
            m_encodeError = EncodeFailure(ret);
            return ret;
        }
        if (!MuxPacket(m_packet.get(), m_encodeError)) {
            av_packet_unref(m_packet.get());
            return AVERROR_EXTERNAL;
        }
    }
}

std::string StreamPipeline::EncodeFailure(int code) const {
    return AvFailure(std::string("Error while encoding with ") + m_encoder.Codec()->name, code);
}

FramePtr StreamPipeline::ForEncoderThread(AVFrame* frame) {
    FramePtr copy;
    if (frame) {
        copy = MakeFrame();
        const int ret = copy ? av_frame_ref(copy.get(), frame) : AVERROR(ENOMEM);
        if (ret < 0) {
            m_encodeError = EncodeFailure(ret);
            return nullptr;
        }
    }
    if (!m_lane.thread) {
        // From here on the encoder's context is its thread's.
        m_lane.mux = [this](AVPacket* packet, std::string& error) { return MuxPacket(packet, error); };
        EncoderCalls calls;
        calls.send = [this](AVFrame* each) { return m_encoder.Send(each); };
        calls.receive = [this](AVPacket* packet) { return m_encoder.Receive(packet); };
        calls.name = m_encoder.Codec()->name;
        m_lane.thread = std::make_unique<EncoderThread>(std::move(calls), m_stop);
    }
    return copy;
}

int StreamPipeline::EncodeOnThread(AVFrame* frame) {
    FramePtr copy = ForEncoderThread(frame);
    if (frame && !copy) return AVERROR(ENOMEM);
    if (!m_order->Submit(m_lane, std::move(copy), m_encodeError)) return AVERROR_EXTERNAL;
    NoteEncoded(frame);
    return 0;
}

int StreamPipeline::EncodeFromFilterThread(AVFrame* frame) {
    FramePtr copy = ForEncoderThread(frame);
    if (frame && !copy) return AVERROR(ENOMEM);
    if (!m_lane.thread->WaitForRoom([this] { return m_filterLane.thread->GivingUp(); })) {
        m_encodeError.clear();  // stopped, not failed
        return AVERROR_EXIT;
    }
    m_lane.thread->Push(std::move(copy));
    m_filterLane.thread->Encoding();
    NoteEncoded(frame);
    return 0;
}

void StreamPipeline::NoteEncoded(const AVFrame* frame) {
    if (!frame) return;
    m_encodedAny.store(true, std::memory_order_relaxed);
    if (!IsVideo()) return;
    m_framesEncoded.fetch_add(1, std::memory_order_relaxed);
    const AVRational base = m_encoderBase;
    const AVRational rate = m_encoder.FrameRate();
    int64_t end = av_rescale_q(frame->pts, base, AV_TIME_BASE_Q);
    if (rate.num > 0 && rate.den > 0) end += av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    if (end > m_videoEnd.load(std::memory_order_relaxed)) m_videoEnd.store(end, std::memory_order_relaxed);
}

bool StreamPipeline::MuxPacket(AVPacket* packet, std::string& error) {
    if (!m_muxer->Write(m_outputIndex, packet, m_encoderBase, error)) return false;
    ++m_packetsMuxed;
    return true;
}

bool StreamPipeline::Finish(std::string& error) {
    if (m_finished) return true;
    m_finished = true;
    if (!m_encoder.Opened()) return true;
    if (IsVideo()) {
        if (m_sync.Process(nullptr, av_buffersink_get_frame_rate(m_video.Sink()),
                           [this](AVFrame* picture) { return Encode(picture); }) < 0) {
            error = m_encodeError;
            return false;
        }
    }
    if (Encode(nullptr) < 0) {
        error = m_encodeError;
        return false;
    }
    return true;
}

bool StreamPipeline::Flush(std::string& error, bool decoderDrained) {
    if (Finished()) return true;
    if (m_filterOnThread) {
        FilterJob job;
        job.flush = true;
        return Dispatch(std::move(job), error);
    }
    if (!m_silence && !decoderDrained && !Feed(nullptr, error)) return false;
    return FlushFilters(error);
}

bool StreamPipeline::FlushFilters(std::string& error) {
    if (m_finished) return true;
    // A stream that never yielded a frame still gets its encoder, so the file
    // has every stream it announced (the tool does the same).
    FilterGraphStage& stage = Stage();
    if (!stage.Configured() && !Configure(nullptr, error)) return false;
    int ret = stage.Push(nullptr);
    if (ret < 0 && ret != AVERROR_EOF) {
        error = AvFailure("Error while filtering", ret);
        return false;
    }
    if (!DrainFilter(error)) return false;
    return Finish(error);
}

}  // namespace orbisk
