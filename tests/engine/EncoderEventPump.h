// Stands in for the program's UI thread in encoder tests: events are posted into
// a queue and run on the test's own thread while it pumps, and each one is
// recorded as a short line ("P0", "T1 completed", "T-1") in the order handled.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/api/Encoder.h"

namespace orbisk::test {

class EncoderEventPump {
public:
    using Clock = std::chrono::steady_clock;

    struct Progress {
        ProgressInfo info;
        Clock::time_point postedAt;
    };

    // Connects the encoder's events to this pump. onFinal runs inside the -1
    // handler, as the program's driver clears the queue there.
    void Attach(IEncoder& encoder, std::function<void()> onFinal = {}) {
        encoder.SetPoster([this](std::function<void()> call) {
            if (beforePost) beforePost();
            std::lock_guard lock(m_mutex);
            m_queue.push_back({std::move(call), Clock::now()});
            m_changed.notify_all();
        });
        encoder.SetOnProgress([this](const ProgressInfo& info) {
            progress.push_back({info, m_handlingPostedAt});
            lines.push_back("P" + std::to_string(info.TaskIndex));
        });
        encoder.SetOnTerminate([this, onFinal](const TerminateInfo& info) {
            terminates.push_back(info);
            std::string line = "T" + std::to_string(info.TaskIndex);
            if (info.TaskIndex >= 0) line += info.Completed ? " completed" : info.Failed ? " failed" : " stopped";
            lines.push_back(line);
            if (info.TaskIndex == -1) {
                finished = true;
                if (onFinal) onFinal();
            }
        });
    }

    // Runs posted events until pred holds or the time is up; true when it held.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto deadline = Clock::now() + timeout;
        while (!pred()) {
            Entry entry;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_until(lock, deadline, [this] { return !m_queue.empty(); })) return pred();
                entry = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_handlingPostedAt = entry.postedAt;
            entry.call();
        }
        return true;
    }
    bool PumpUntilFinished(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return PumpUntil([this] { return finished; }, timeout);
    }
    // Handles what is queued now and whatever arrives within `quiet`.
    void PumpFor(std::chrono::milliseconds quiet) {
        PumpUntil([] { return false; }, quiet);
    }

    // Lines of the terminate events only.
    std::vector<std::string> TerminateLines() const {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line[0] == 'T') out.push_back(line);
        return out;
    }

    // Runs in the poster, on whatever thread the encoder posts from. Set before Attach.
    std::function<void()> beforePost;

    std::vector<std::string> lines;
    std::vector<Progress> progress;
    std::vector<TerminateInfo> terminates;
    bool finished = false;

private:
    struct Entry {
        std::function<void()> call;
        Clock::time_point postedAt;
    };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Entry> m_queue;
    Clock::time_point m_handlingPostedAt{};
};

}  // namespace orbisk::test
