/*
 * Holds progress and terminate calls under one mutex and passes them in queue order to the poster.
 * Each call copies the handler set when it was queued, along with the info. HandOver drops the
 * mutex around each poster call, so other threads can keep queueing. A second caller sees
 * m_handingOver and returns at once, leaving the first thread to drain the queue.
 */
#include "engine/batch/EventOutbox.h"

#include <utility>

namespace orbisk {

void EventOutbox::SetPoster(Poster poster) {
    std::lock_guard lock(m_mutex);
    m_poster = std::move(poster);
}

void EventOutbox::SetOnProgress(IEncoder::ProgressHandler handler) {
    std::lock_guard lock(m_mutex);
    m_onProgress = std::move(handler);
}

void EventOutbox::SetOnTerminate(IEncoder::TerminateHandler handler) {
    std::lock_guard lock(m_mutex);
    m_onTerminate = std::move(handler);
}

bool EventOutbox::HasPoster() const {
    std::lock_guard lock(m_mutex);
    return static_cast<bool>(m_poster);
}

void EventOutbox::QueueProgress(const ProgressInfo& info) {
    std::lock_guard lock(m_mutex);
    // The call carries copies, never the encoder: it may run after the encoder is gone.
    if (m_onProgress) m_queue.push_back([handler = m_onProgress, info] { handler(info); });
}

void EventOutbox::QueueTerminate(const TerminateInfo& info) {
    std::lock_guard lock(m_mutex);
    if (m_onTerminate) m_queue.push_back([handler = m_onTerminate, info] { handler(info); });
}

void EventOutbox::HandOver() {
    std::unique_lock lock(m_mutex);
    if (m_handingOver) return;
    m_handingOver = true;
    // The loop stops with events still queued when no poster is set; a later HandOver picks them
    // up.
    while (!m_queue.empty() && m_poster) {
        std::function<void()> call = std::move(m_queue.front());
        m_queue.pop_front();
        // A copy, so the poster can run unlocked while SetPoster or Close replaces the member.
        Poster poster = m_poster;
        lock.unlock();
        try {
            poster(std::move(call));
        } catch (...) {
            // A poster's failure is the owner's; it must not end a worker thread.
        }
        lock.lock();
    }
    m_handingOver = false;
}

void EventOutbox::Close() {
    std::lock_guard lock(m_mutex);
    m_poster = nullptr;
    m_onProgress = nullptr;
    m_onTerminate = nullptr;
    m_queue.clear();
}

}  // namespace orbisk
