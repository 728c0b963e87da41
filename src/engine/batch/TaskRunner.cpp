/*
 * Runs one task through the injected run function, turns its outcome into the terminate record,
 * and catches anything thrown. m_functions is a reference, so the functions given to the
 * constructor must outlive the runner.
 */
#include "engine/batch/TaskRunner.h"

#include <cstdio>
#include <exception>

namespace orbisk {

TaskRunner::TaskRunner(const TaskFunctions& functions, std::chrono::milliseconds interval)
    : m_functions(functions), m_interval(interval) {}

TerminateInfo TaskRunner::Run(int index, EncoderTask& task, const Report& report) {
    auto lastReport = EncoderTask::Clock::time_point{};
    ProgressSink sink = [&](const TranscodeProgress& figures) {
        m_last = figures;
        auto now = EncoderTask::Clock::now();
        // Every figure lands in m_last; only the first, and then one per interval, reaches report.
        // With 500 ms, figures at 0, 200 and 600 ms are reported at 0 and 600.
        if (m_hadProgress && now - lastReport < m_interval) return;
        m_hadProgress = true;
        lastReport = now;
        report(figures);
    };

    TerminateInfo end;
    end.TaskIndex = index;
    // Nothing thrown by the conversion may leave the worker thread.
    try {
        if (!task.hasOutput) {
            char text[96];
            std::snprintf(text, sizeof text, "The task #%d has no output.", index);
            end.Failed = true;
            end.FailureText = text;
        } else {
            TranscodeResult result = m_functions.run(task.inputSpec, task.outputSpec, task.control, sink);
            // A stop wins over an error: both Completed and Failed stay false.
            if (result.stopped) {
                // Neither completed nor failed: the owner stopped it.
            } else if (!result.error.empty()) {
                end.Failed = true;
                end.FailureText = result.error;
            } else {
                // No error and no stop can still leave Completed false when the result says so.
                end.Completed = result.completed;
            }
        }
    } catch (const std::exception& e) {
        end.Completed = false;
        end.Failed = true;
        end.FailureText = e.what();
    } catch (...) {
        end.Completed = false;
        end.Failed = true;
        end.FailureText = "Unknown failure while converting.";
    }
    return end;
}

}  // namespace orbisk
