// One queued task of the batch encoder: its specs, its state and its clock.
#pragma once

#include <chrono>

#include "engine/api/EngineTypes.h"
#include "engine/options/OptionSet.h"
#include "engine/transcode/Transcoder.h"

namespace orbisk {

enum class TaskState { Queued, Running, Ended };

struct EncoderTask {
    using Clock = std::chrono::steady_clock;

    InputSpec inputSpec;
    bool hasOutput = false;
    TaskOutput output;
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
