// Encoding off the task's thread: each output stream's encoder runs on a
// thread of its own (EncoderThread), while muxing stays on the task's thread
// (and demuxing, decoding and filtering either there or on threads of their
// own: DecodeThread, FilterThread). PacketOrder hands the muxer the packets in
// exactly the order the serial engine does (for each frame, in the order the
// frames leave the filters, the packets its encoder returned after it), so the
// file does not depend on thread timing: it is byte for byte the serial one.
//
// Threads: every call here is the task's thread's, except what runs inside
// EncoderThread (its loop, the encoder's Send and Receive) and, where a
// stream filters on a thread of its own, that thread's WaitForRoom and Push
// (the task's thread then only takes). The encoder is opened and configured
// by the thread that pushes before its thread starts; from then on only that
// thread sends frames to it or receives packets from it. No exception
// crosses: a failure travels back as the text of a batch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/transcode/FilterThread.h"

namespace orbisk {

// What the encoder returned after one frame (or the flush), in its order.
struct EncodedBatch {
    std::vector<PacketPtr> packets;
    std::string error;  // the encoder refused the frame or failed; nothing follows
};

// The encoder as its thread uses it: the frame-in, packet-out exchange of an
// open encoder (StreamEncoder's Send and Receive) and its name for failure texts.
struct EncoderCalls {
    std::function<int(AVFrame*)> send;      // null flushes
    std::function<int(AVPacket*)> receive;  // 0, AVERROR(EAGAIN), AVERROR_EOF or a failure
    std::string name;
};

class EncoderThread {
public:
    // What one stream may hold between the filters and the muxer: frames
    // queued or encoding plus batches not yet muxed. One frame always fits,
    // so a picture larger than the byte limit still moves.
    static constexpr int kFrameLimit = 8;
    static constexpr int64_t kByteLimit = int64_t{48} << 20;

    // Starts the thread. stop is the task's stop flag: checked between frames,
    // a stop drops the frames still queued (they are not flushed).
    EncoderThread(EncoderCalls encoder, const std::atomic<bool>* stop);
    // Drops what is queued and joins: the current frame finishes first.
    ~EncoderThread();
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    // Whether another frame fits within the limits.
    bool HasRoom() const;
    // Queues a frame for the encoder; null flushes it (its last batch).
    void Push(FramePtr frame);
    // For a pusher on another thread than the taker's (a filter thread):
    // waits until another frame fits; false when giveUp says so first
    // (asked every 20 ms).
    bool WaitForRoom(const std::function<bool()>& giveUp);
    // The next batch, in the order the frames were pushed. With wait it blocks
    // until that batch is there. False when it is not there (yet), or, with
    // wait, never will be: the thread stopped before that frame.
    bool Take(EncodedBatch& batch, bool wait);

private:
    void Run();
    bool RoomLocked() const;
    // One frame (null: the flush) through the encoder; true when it was the last.
    bool EncodeOne(AVFrame* frame, AVPacket*& packet, EncodedBatch& batch);

    const EncoderCalls m_encoder;
    const std::atomic<bool>* m_stop;

    mutable std::mutex m_mutex;                // guards everything below but the thread
    std::condition_variable m_framesChanged;   // the encoder's thread waits for frames or the end
    std::condition_variable m_batchesChanged;  // the task's thread waits for a batch
    std::condition_variable m_roomChanged;     // a filter thread waits for room
    bool m_pusherWaits = false;                // only then does a take wake it
    std::deque<FramePtr> m_frames;             // queued; a null one is the flush
    std::deque<EncodedBatch> m_batches;        // encoded, not yet taken
    std::deque<int64_t> m_sizes;               // bytes of each frame pushed and not taken
    int64_t m_bytes = 0;                       // their sum
    bool m_quit = false;                       // the owner is going
    bool m_ended = false;                      // the loop has returned
    std::thread m_thread;                      // last: starts once the rest exists
};

// A stream as the order sees it: its encoder's thread and what muxes one of
// its packets (on the task's thread).
struct EncodeLane {
    std::unique_ptr<EncoderThread> thread;
    std::function<bool(AVPacket*, std::string&)> mux;
};

// A stream whose filters run on a thread of their own, as the order sees it:
// that thread, which hands its frames to the stream's encoder lane.
struct FilterLane {
    FilterThread* thread = nullptr;
    EncodeLane* encode = nullptr;
    bool finished = false;  // a job's account said the stream takes no more frames
};

// The tickets of frames handed to the encoders (or of jobs handed to filter
// threads, or of steps of the task's own), in the order they were handed,
// and the muxing that follows it.
class PacketOrder {
public:
    // Hands a frame (null: the flush) to its lane's encoder thread. When the
    // lane is full, first muxes in ticket order, waiting for the oldest batch,
    // until it has room. Then muxes every batch already there.
    bool Submit(EncodeLane& lane, FramePtr frame, std::string& error);
    // Hands a job to a stream's filter thread, likewise muxing first while
    // it has no room; its account's batches are muxed at its ticket.
    bool SubmitFilter(FilterLane& lane, FilterJob job, std::string& error);
    // Runs step on this thread once everything handed over before it is
    // muxed (now, or within a later call); its failure is the muxing's.
    bool Call(std::function<bool(std::string&)> step, std::string& error);
    // Muxes batches in ticket order: as long as the next is there, or, with
    // wait, every ticket. A failed batch gives its text; a stop gives "".
    bool Drain(bool wait, std::string& error);
    // Asked after each frame a filter thread encoded is muxed, as the serial
    // engine asks before each frame (one packet may expand into very many):
    // false stops the muxing there, a failure without text.
    void SetFrameMuxed(std::function<bool()> check) { m_frameMuxed = std::move(check); }

private:
    enum class Step { Muxed, NotReady, Failed };
    struct Ticket {
        EncodeLane* encode = nullptr;            // a frame handed to this encoder
        FilterLane* filter = nullptr;            // else a job handed to this filter thread
        std::function<bool(std::string&)> call;  // else a step of the task's own
        int owed = 0;                            // the filter job's batches announced and not yet muxed
    };
    // Muxes in ticket order until the thread has room, hands it the item and
    // queues its ticket, then muxes what is ready.
    template <typename Thread, typename Item>
    bool Hand(Thread& thread, Item item, Ticket ticket, std::string& error);
    Step MuxFirst(bool wait, std::string& error);
    Step MuxFiltered(Ticket& ticket, bool wait, std::string& error);
    Step MuxBatch(EncodeLane& lane, bool wait, std::string& error);

    std::deque<Ticket> m_tickets;
    std::function<bool()> m_frameMuxed;
};

}  // namespace orbisk
