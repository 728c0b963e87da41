// One queued task of the batch encoder and the work it is handed to.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "engine/options/OptionSet.h"
#include "engine/transcode/Transcoder.h"
#include "engine/api/EngineTypes.h"

namespace orbisk {

// What the batch encoder calls to check a source and to convert a task. The
// transcoder in production; queue and event tests hand in their own.
struct TaskFunctions {
    std::function<bool(const InputSpec&, std::string&)> probe;
    std::function<TranscodeResult(const InputSpec&, const OutputSpec&, TaskControl&, const ProgressSink&)> run;
    // Asked when an output is set, where given: whether the output can be
    // written at all (a picture sequence cannot), and, for an output without
    // picture, whether the source has sound to fill it.
    std::function<bool(const OutputSpec&, std::string&)> checkOutput;
    std::function<bool(const InputSpec&)> hasSound;
};

// Transcoder::ProbeInput and Transcoder::Run. Kept in its own object file so that
// code handing in its own functions does not link the transcoder.
TaskFunctions TranscoderTaskFunctions();

enum class TaskState { Queued, Running, Ended };

struct EncoderTask {
    using Clock = std::chrono::steady_clock;

    InputSpec inputSpec;
    bool hasOutput = false;
    TOutputOptions output;
    OutputSpec outputSpec;

    TaskState state = TaskState::Queued;
    TaskControl control;

    // Wall time spent converting, less the pauses: the base of the encoding speed.
    Clock::time_point startedAt{};
    Clock::duration pausedFor{};
    bool pausedNow = false;
    Clock::time_point pausedAt{};

    Clock::duration ActiveTime(Clock::time_point now) const {
        Clock::duration active = now - startedAt - pausedFor;
        if (pausedNow) active -= now - pausedAt;
        return active;
    }
};

}  // namespace orbisk
