// What the batch encoder calls to check a source and to convert a task: the
// transcoder in production; queue and event tests hand in their own.
#pragma once

#include <functional>
#include <string>

#include "engine/options/OptionSet.h"
#include "engine/transcode/Transcoder.h"

namespace orbisk {

struct TaskFunctions {
    std::function<bool(const InputSpec&, std::string&)> probe;
    std::function<TranscodeResult(const InputSpec&, const OutputSpec&, TaskControl&, const ProgressSink&)> run;
    // Asked when an output is set, where given: whether the output can be
    // written at all (a picture sequence cannot), and, for an output without
    // picture, whether the source has sound to fill it.
    std::function<bool(const OutputSpec&, std::string&)> checkOutput;
    std::function<bool(const InputSpec&)> hasSound;
};

// Transcoder::ProbeInput and Transcoder::Run. Kept in an object file of its own so
// that code handing in its own functions does not link the transcoder.
TaskFunctions TranscoderTaskFunctions();

}  // namespace orbisk
