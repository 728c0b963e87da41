#include "engine/transcode/DecodeThread.h"

#include <chrono>
#include <exception>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
}

namespace orbisk {

namespace {

// How often a wait looks at the task's stop flag, which wakes no one: well
// within the 100 ms a stop is to be answered in.
constexpr std::chrono::milliseconds kStopPoll{20};

bool Terminal(DecodeEvent::Kind kind) {
    return kind == DecodeEvent::Kind::Stopped || kind == DecodeEvent::Kind::Failed;
}

}  // namespace

int64_t DecodeThread::FrameBytes(const AVFrame* frame) {
    // From the frame's own description, never its buffers' records: those
    // belong to the decoder's threads, which hand them over in ways a race
    // checker cannot follow. Padding aside, it is what the buffers hold.
    if (!frame) return 0;
    int size = 0;
    if (frame->nb_samples > 0)
        size = av_samples_get_buffer_size(nullptr, frame->ch_layout.nb_channels, frame->nb_samples,
                                          static_cast<AVSampleFormat>(frame->format), 1);
    else if (frame->width > 0 && frame->height > 0)
        size = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format), frame->width, frame->height, 1);
    return size > 0 ? size : 0;
}

DecodeThread::DecodeThread(InputDemuxer& demuxer, std::vector<Stream> streams, TaskControl& control)
    : m_demuxer(demuxer),
      m_streams(std::move(streams)),
      m_control(control),
      m_finished(new std::atomic<bool>[demuxer.Context()->nb_streams]()),
      m_thread([this] { Run(); }) {}

DecodeThread::~DecodeThread() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_roomChanged.notify_all();
    m_thread.join();
}

void DecodeThread::MarkFinished(int stream) { m_finished[stream].store(true, std::memory_order_relaxed); }

bool DecodeThread::Finished(int stream) const { return m_finished[stream].load(std::memory_order_relaxed); }

DecodeThread::Waiting DecodeThread::Queued() const {
    std::lock_guard lock(m_mutex);
    return {m_frames, m_bytes};
}

bool DecodeThread::Stopping() const { return m_control.StopFlag()->load(); }

DecodeEvent DecodeThread::Next() {
    DecodeEvent event;
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        while (m_events.empty()) {
            if (m_ended) {
                event.error = "Decoding ended early";  // every way out of the loop queues its last event
                return event;
            }
            if (Stopping()) {
                event.kind = DecodeEvent::Kind::Stopped;
                return event;
            }
            m_takerWaits = true;
            m_eventsChanged.wait_for(lock, kStopPoll);
            m_takerWaits = false;
        }
        event = std::move(m_events.front());
        m_events.pop_front();
        if (event.kind == DecodeEvent::Kind::Frame) {
            --m_frames;
            m_bytes -= FrameBytes(event.frame.get());
        }
        wake = m_posterWaits;
    }
    if (wake) m_roomChanged.notify_one();
    return event;
}

bool DecodeThread::Post(DecodeEvent event) {
    const bool frame = event.kind == DecodeEvent::Kind::Frame;
    const int64_t bytes = FrameBytes(event.frame.get());
    bool goOn = false;
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        const auto room = [&] {
            if (Terminal(event.kind)) return true;
            if (static_cast<int>(m_events.size()) >= kEventLimit) return false;
            return !frame || m_frames == 0 || (m_frames < kFrameLimit && m_bytes < kByteLimit);
        };
        while (!m_quit && !Stopping() && !room()) {
            m_posterWaits = true;
            m_roomChanged.wait_for(lock, kStopPoll);
            m_posterWaits = false;
        }
        if (m_quit) return false;
        if (Stopping() && event.kind != DecodeEvent::Kind::Failed) {
            DecodeEvent stopped;
            stopped.kind = DecodeEvent::Kind::Stopped;
            m_events.push_back(std::move(stopped));
        } else {
            if (frame) {
                ++m_frames;
                m_bytes += bytes;
            }
            m_events.push_back(std::move(event));
        }
        goOn = !Terminal(m_events.back().kind);
        wake = m_takerWaits;
    }
    if (wake) m_eventsChanged.notify_one();
    return goOn;
}

void DecodeThread::Run() {
    // What these decoders' own threads log belongs to this thread: a damaged
    // packet is skipped, and its complaints are no reason for a later failure.
    FfmpegLogCapture skipped;
    std::vector<std::unique_ptr<FfmpegLogContextLoan>> loans;
    for (const Stream& stream : m_streams)
        loans.push_back(std::make_unique<FfmpegLogContextLoan>(stream.decoder->Context()));
    // Nothing may escape this thread: a failure ends it as its last event.
    try {
        Read();
    } catch (const std::exception& exception) {
        DecodeEvent failed;
        failed.error = std::string("Decoding failed: ") + exception.what();
        Post(std::move(failed));
    } catch (...) {
        DecodeEvent failed;
        failed.error = "Decoding failed";
        Post(std::move(failed));
    }
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    m_eventsChanged.notify_all();
}

void DecodeThread::Read() {
    PacketPtr packet = MakePacket();
    if (!packet) {
        DecodeEvent failed;
        failed.error = AvFailure("Conversion", AVERROR(ENOMEM));
        Post(std::move(failed));
        return;
    }
    for (;;) {
        if (!m_control.Checkpoint()) {
            DecodeEvent stopped;
            stopped.kind = DecodeEvent::Kind::Stopped;
            Post(std::move(stopped));
            return;
        }
        DecodeEvent event;
        event.code = m_demuxer.ReadPacket(packet.get());
        if (event.code < 0) {
            event.kind = DecodeEvent::Kind::InputEnded;
            if (!Post(std::move(event))) return;
            break;
        }
        const Stream* stream = nullptr;
        for (const Stream& each : m_streams)
            if (each.index == packet->stream_index) stream = &each;
        const bool go = !stream || Finished(stream->index) || Decode(*stream, packet.get());
        av_packet_unref(packet.get());
        if (!go) return;
        event.kind = DecodeEvent::Kind::PacketDone;
        if (!Post(std::move(event))) return;
    }
    for (const Stream& stream : m_streams) {
        if (!Finished(stream.index) && !Decode(stream, nullptr)) return;
        DecodeEvent drained;
        drained.kind = DecodeEvent::Kind::DecoderDrained;
        drained.stream = stream.index;
        if (!Post(std::move(drained))) return;
    }
}

bool DecodeThread::Decode(const Stream& stream, const AVPacket* packet) {
    FramePtr frame = MakeFrame();
    for (;;) {
        const int sent = stream.decoder->Send(packet);
        int received = 0;
        for (;;) {
            if (!frame) {
                DecodeEvent failed;
                failed.error = AvFailure("Decoder", AVERROR(ENOMEM));
                Post(std::move(failed));
                return false;
            }
            if (stream.decoder->Receive(frame.get()) != 0) break;
            ++received;
            DecodeEvent event;
            event.kind = DecodeEvent::Kind::Frame;
            event.stream = stream.index;
            event.frame = std::move(frame);
            if (!Post(std::move(event))) return false;
            // The task took its last frame of this stream: the rest of the
            // packet is not worth decoding, as the serial engine leaves it.
            if (Finished(stream.index)) return true;
            frame = MakeFrame();
        }
        // The decoder had frames waiting: now that they are out, the packet
        // fits. A decoder that neither takes nor gives loses the packet.
        if (sent != AVERROR(EAGAIN) || received == 0) return true;
    }
}

}  // namespace orbisk
