// Demuxing and decoding ahead of the task's thread: one thread per task reads
// the source's packets and decodes them, and hands the task's thread what the
// serial engine's loop meets, as one ordered sequence of events: each decoded
// frame, the end of each packet, the end of the input, each decoder's drained
// end, a stop or a failure. The task's thread filters, encodes and muxes them
// in that order, so the file is byte for byte the serial engine's.
//
// Threads: the demuxer and the decoders are this thread's from its start to
// its join; the task's thread touches neither meanwhile, except that once it
// has taken the InputEnded event the demuxer reads no more and may be asked
// how far it got. The task's thread only calls Next and MarkFinished. No
// exception crosses: a failure travels back as a Failed event's text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/transcode/InputDemuxer.h"
#include "engine/transcode/StreamDecoder.h"
#include "engine/transcode/Transcoder.h"

namespace orbisk {

struct DecodeEvent {
    enum class Kind {
        Frame,           // a decoded frame of `stream`
        PacketDone,      // every frame of the packet read last is out
        InputEnded,      // the read returned `code` (AVERROR_EOF, damage, a failure)
        DecoderDrained,  // `stream`'s decoder gave its last frame
        Stopped,         // the task's stop was seen
        Failed,          // `error` says why; nothing follows
    };
    Kind kind = Kind::Failed;
    int stream = -1;  // input stream index
    FramePtr frame;
    int code = 0;
    std::string error;
};

class DecodeThread {
public:
    // What may wait between the decoders and the task's thread: frames (and
    // their bytes), and events of any kind. One frame always fits, so a
    // picture larger than the byte limit still moves.
    static constexpr int kFrameLimit = 32;
    static constexpr int64_t kByteLimit = int64_t{16} << 20;
    static constexpr int kEventLimit = 512;

    struct Stream {
        int index = -1;  // input stream index
        StreamDecoder* decoder = nullptr;
    };

    // Starts the thread: it reads packets until the input ends, then drains
    // the decoders in the order given (the order the task flushes its streams
    // in). Between packets it passes the task's checkpoint, so it holds while
    // the task is paused and ends at a stop.
    DecodeThread(InputDemuxer& demuxer, std::vector<Stream> streams, TaskControl& control);
    // Wakes the thread wherever it waits and joins it (a packet being decoded
    // finishes first).
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    // The next event, waiting for it. A stop requested meanwhile gives Stopped
    // without waiting for the thread.
    DecodeEvent Next();

    // The task takes no more frames of this stream: its packets need not be
    // decoded nor its decoder drained.
    void MarkFinished(int stream);

    // Frames waiting for the task's thread, and their bytes.
    struct Waiting {
        int frames = 0;
        int64_t bytes = 0;
    };
    Waiting Queued() const;

    // The memory a frame holds on to: the bytes of its picture or samples.
    static int64_t FrameBytes(const AVFrame* frame);

private:
    void Run();
    void Read();
    // Sends one packet (null: the drain) and posts every frame it yields.
    // False when the thread is to end.
    bool Decode(const Stream& stream, const AVPacket* packet);
    // Queues an event, first waiting for room when it holds a frame. False
    // when the owner is going or the task stops.
    bool Post(DecodeEvent event);
    bool Finished(int stream) const;
    bool Stopping() const;

    InputDemuxer& m_demuxer;
    const std::vector<Stream> m_streams;
    TaskControl& m_control;
    // Per input stream: the task's thread takes no more of its frames.
    std::unique_ptr<std::atomic<bool>[]> m_finished;

    mutable std::mutex m_mutex;              // guards everything below but the thread
    std::condition_variable m_roomChanged;   // this thread waits for room
    std::condition_variable m_eventsChanged; // the task's thread waits for an event
    std::deque<DecodeEvent> m_events;
    int m_frames = 0;      // frames among them
    int64_t m_bytes = 0;   // their bytes
    // A side waits on its condition: only then does the other wake it, which
    // saves two system calls for each of thousands of events.
    bool m_takerWaits = false;
    bool m_posterWaits = false;
    bool m_quit = false;   // the owner is going
    bool m_ended = false;  // the loop has returned; its last event is queued
    std::thread m_thread;  // last: starts once the rest exists
};

}  // namespace orbisk
