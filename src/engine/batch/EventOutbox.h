// The batch encoder's events on their way to the owner's poster.
//
// Events are queued wherever they arise, also under the encoder's lock; HandOver,
// called with no lock of the encoder held, gives them to the poster. One thread
// hands over at a time and takes what others queue meanwhile, so the poster sees
// the events in the order they were queued, from one thread at a time, and never
// while an engine lock is held.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "engine/api/Encoder.h"

namespace orbisk {

class EventOutbox {
public:
    void SetPoster(Poster poster);
    void SetOnProgress(IEncoder::ProgressHandler handler);
    void SetOnTerminate(IEncoder::TerminateHandler handler);
    bool HasPoster() const;

    // Queue an event for the handler set now; nothing when it is not set.
    void QueueProgress(const ProgressInfo& info);
    void QueueTerminate(const TerminateInfo& info);

    // Hands every queued event to the poster. Returns at once when another thread
    // is handing over: that thread takes these events too.
    void HandOver();

    // The owner is going: forgets the poster, the handlers and what is still queued.
    void Close();

private:
    void Queue(std::function<void()> call);

    mutable std::mutex m_mutex;
    Poster m_poster;
    IEncoder::ProgressHandler m_onProgress;
    IEncoder::TerminateHandler m_onTerminate;
    std::deque<std::function<void()>> m_queue;
    bool m_handingOver = false;
};

}  // namespace orbisk
