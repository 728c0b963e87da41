/*
 * Runs each output stream's encoder on a thread of its own and hands the muxer their packets in
 * the order the frames were handed over. An EncoderThread's loop takes frames from a queue guarded
 * by its mutex, puts each through the encoder's send/receive exchange and posts one batch per
 * frame: the packets, or a failure text. The taking thread pulls batches in push order.
 * PacketOrder keeps a queue of tickets (encoder frames, filter-thread jobs, or steps of its own)
 * and always muxes from the front. It waits only when a lane is full or a drain asks it to.
 */
#include "engine/transcode/EncoderThreads.h"

#include <chrono>
#include <exception>

#include "engine/ffmpeg/AvError.h"

namespace orbisk {

namespace {

// The memory a frame holds on to: its buffers, which the filters' pools keep
// alive while it waits.
int64_t FrameBytes(const AVFrame* frame) {
    // A null frame is the flush and counts as zero bytes.
    if (!frame) return 0;
    int64_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf)
        if (buffer) bytes += static_cast<int64_t>(buffer->size);
    for (int i = 0; i < frame->nb_extended_buf; ++i) bytes += static_cast<int64_t>(frame->extended_buf[i]->size);
    return bytes;
}

}  // namespace

EncoderThread::EncoderThread(EncoderCalls encoder, const std::atomic<bool>* stop)
    : m_encoder(std::move(encoder)), m_stop(stop), m_thread([this] { Run(); }) {}

EncoderThread::~EncoderThread() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_framesChanged.notify_all();
    m_thread.join();
}

bool EncoderThread::HasRoom() const {
    std::lock_guard lock(m_mutex);
    return RoomLocked();
}

bool EncoderThread::RoomLocked() const {
    // Sizes are popped only in Take, so the count covers frames queued, encoding and not yet
    // taken. For example, seven pending frames totalling 40 MiB still leave room; an eighth frame,
    // or 48 MiB, does not.
    if (m_sizes.empty()) return true;
    return static_cast<int64_t>(m_sizes.size()) < kFrameLimit && m_bytes < kByteLimit;
}

bool EncoderThread::WaitForRoom(const std::function<bool()>& giveUp) {
    std::unique_lock lock(m_mutex);
    while (!RoomLocked()) {
        if (giveUp()) return false;
        m_pusherWaits = true;
        // Polled rather than woken, since nothing signals giveUp; m_pusherWaits lets Take skip the
        // notify when no one waits.
        m_roomChanged.wait_for(lock, std::chrono::milliseconds(20));
        m_pusherWaits = false;
    }
    return true;
}

void EncoderThread::Push(FramePtr frame) {
    const int64_t bytes = FrameBytes(frame.get());
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(std::move(frame));
        m_sizes.push_back(bytes);
        m_bytes += bytes;
    }
    m_framesChanged.notify_one();
}

bool EncoderThread::Take(EncodedBatch& batch, bool wait) {
    bool wake = false;
    {
        std::unique_lock lock(m_mutex);
        // m_ended releases the wait once the loop has returned; an empty queue then yields false.
        if (wait) m_batchesChanged.wait(lock, [this] { return !m_batches.empty() || m_ended; });
        if (m_batches.empty()) return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        // Batches and sizes are both kept in push order, so the front size belongs to the batch
        // just taken; popping it here is what frees room.
        m_bytes -= m_sizes.front();
        m_sizes.pop_front();
        wake = m_pusherWaits;
    }
    if (wake) m_roomChanged.notify_one();
    return true;
}

void EncoderThread::Run() {
    AVPacket* packet = av_packet_alloc();
    // last turns true after the flush's batch or after a failure; either way no later frame is
    // encoded.
    for (bool last = false; !last;) {
        FramePtr frame;
        {
            std::unique_lock lock(m_mutex);
            m_framesChanged.wait(lock, [this] { return m_quit || !m_frames.empty(); });
            // Quit is checked before the queue, so frames still queued are dropped without being
            // encoded.
            if (m_quit) break;
            frame = std::move(m_frames.front());
            m_frames.pop_front();
        }
        // A stop ends the task: what is queued is dropped, nothing is flushed.
        if (m_stop && m_stop->load()) break;
        EncodedBatch batch;
        // Nothing may escape this thread: a failure ends it as its batch's text.
        try {
            // EncodeOne may replace packet with a fresh allocation, hence the reference.
            last = EncodeOne(frame.get(), packet, batch);
        } catch (const std::exception& exception) {
            batch.packets.clear();
            batch.error = std::string("Error while encoding: ") + exception.what();
            last = true;
        }
        frame.reset();  // its buffers go back to the filters' pool now
        {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_batchesChanged.notify_all();
    }
    av_packet_free(&packet);
    {
        std::lock_guard lock(m_mutex);
        // Without m_ended, a Take with wait on a frame that will never be encoded would block
        // forever.
        m_ended = true;
    }
    m_batchesChanged.notify_all();
}

bool EncoderThread::EncodeOne(AVFrame* frame, AVPacket*& packet, EncodedBatch& batch) {
    const std::string failure = "Error while encoding with " + m_encoder.name;
    if (!packet) {
        batch.error = AvFailure(failure, AVERROR(ENOMEM));
        return true;
    }
    int ret = m_encoder.send(frame);
    // AVERROR_EOF from send is let through, and receive then drains what remains.
    if (ret < 0 && ret != AVERROR_EOF) {
        batch.error = AvFailure(failure, ret);
        return true;
    }
    for (;;) {
        ret = m_encoder.receive(packet);
        // EAGAIN means the encoder wants more input. The result is true only for the flush: a real
        // frame returns false and the loop goes on.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return !frame;
        if (ret < 0) {
            batch.error = AvFailure(failure, ret);
            return true;
        }
        // The batch now owns this packet, so the next receive needs a new one.
        batch.packets.emplace_back(packet);
        packet = av_packet_alloc();
        if (!packet) {
            batch.error = AvFailure(failure, AVERROR(ENOMEM));
            return true;
        }
    }
}

template <typename Thread, typename Item>
bool PacketOrder::Hand(Thread& thread, Item item, Ticket ticket, std::string& error) {
    // Muxing the front ticket with wait lets Take pop sizes, which frees room in ticket order,
    // even when the front belongs to another lane.
    while (!thread.HasRoom())
        if (MuxFirst(true, error) == Step::Failed) return false;
    thread.Push(std::move(item));
    m_tickets.push_back(std::move(ticket));
    return Drain(false, error);
}

bool PacketOrder::Submit(EncodeLane& lane, FramePtr frame, std::string& error) {
    Ticket ticket;
    ticket.encode = &lane;
    return Hand(*lane.thread, std::move(frame), std::move(ticket), error);
}

bool PacketOrder::SubmitFilter(FilterLane& lane, FilterJob job, std::string& error) {
    Ticket ticket;
    ticket.filter = &lane;
    return Hand(*lane.thread, std::move(job), std::move(ticket), error);
}

// The step runs only once it reaches the front, which may be right here inside Drain.
bool PacketOrder::Call(std::function<bool(std::string&)> step, std::string& error) {
    Ticket ticket;
    ticket.call = std::move(step);
    m_tickets.push_back(std::move(ticket));
    return Drain(false, error);
}

bool PacketOrder::Drain(bool wait, std::string& error) {
    for (;;) {
        switch (MuxFirst(wait, error)) {
            case Step::Muxed: continue;
            case Step::NotReady: return true;
            case Step::Failed: return false;
        }
    }
}

PacketOrder::Step PacketOrder::MuxBatch(EncodeLane& lane, bool wait, std::string& error) {
    EncodedBatch batch;
    // Without wait, NotReady leaves the ticket at the front for a later call.
    if (!lane.thread->Take(batch, wait)) {
        if (!wait) return Step::NotReady;
        error.clear();  // the thread stopped before this frame: the task is stopping
        return Step::Failed;
    }
    if (!batch.error.empty()) {
        error = batch.error;
        return Step::Failed;
    }
    // The first packet that fails to mux ends the batch, and the rest are discarded with it.
    for (PacketPtr& packet : batch.packets)
        if (!lane.mux(packet.get(), error)) return Step::Failed;
    return Step::Muxed;
}

PacketOrder::Step PacketOrder::MuxFirst(bool wait, std::string& error) {
    if (m_tickets.empty()) return Step::NotReady;
    Ticket& ticket = m_tickets.front();
    Step step = Step::Muxed;
    if (ticket.encode) {
        step = MuxBatch(*ticket.encode, wait, error);
    } else if (ticket.filter) {
        step = MuxFiltered(ticket, wait, error);
    } else if (!ticket.call(error)) {
        step = Step::Failed;
    }
    // Only NotReady keeps the ticket, so a filter ticket's owed count survives between calls.
    if (step != Step::NotReady) m_tickets.pop_front();
    return step;
}

// The filter thread's steps drive this ticket. Encoding announces one more batch on the encode
// lane, Ready runs a callback here, and Done closes the ticket.
PacketOrder::Step PacketOrder::MuxFiltered(Ticket& ticket, bool wait, std::string& error) {
    FilterLane& lane = *ticket.filter;
    for (;;) {
        // The batches of the frames the job handed to the encoder, each in turn.
        if (ticket.owed > 0) {
            const Step step = MuxBatch(*lane.encode, wait, error);
            if (step != Step::Muxed) return step;
            --ticket.owed;
            if (m_frameMuxed && !m_frameMuxed()) {
                error.clear();
                return Step::Failed;
            }
            continue;
        }
        FilterStep next;
        if (!lane.thread->Take(next, wait)) {
            if (!wait) return Step::NotReady;
            error.clear();  // the filter thread is stopping: so is the task
            return Step::Failed;
        }
        switch (next.kind) {
            case FilterStep::Kind::Encoding: ++ticket.owed; break;
            case FilterStep::Kind::Ready: {
                const bool ok = next.ready(error);
                // This unblocks the filter thread waiting in Ready.
                lane.thread->Answer(ok);
                if (!ok) return Step::Failed;
                break;
            }
            case FilterStep::Kind::Done:
                // finished is recorded even when the job failed.
                if (next.finished) lane.finished = true;
                if (!next.failed) return Step::Muxed;
                error = next.error;
                return Step::Failed;
        }
    }
}

}  // namespace orbisk
