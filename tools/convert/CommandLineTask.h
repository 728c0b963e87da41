// A task record made the way the window makes one: the settings given on the
// command line stand for the panel, and the source open in the decoder stands
// for the preview, at the moment the panel is stored into the task.
#pragma once

#include <string>

#include "ConvertSettings.h"
#include "engine/api/Decoder.h"
#include "source/SourceProbe.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

struct CommandLineTask {
    bool Ok = false;
    std::string Error;  // why the clip could not be placed on this source
    TaskSettings Record;
};

// The decoder holds fileName as ProbeSource left it for a video source (probe).
// The record is Valid and Stored; an Auto Cut asked for is applied last, as the
// dialog works on stored tasks.
CommandLineTask StoreCommandLineTask(IDecoder& decoder, const SourceProbe& probe, const std::string& fileName,
                                     const ConvertSettings& settings);

}  // namespace orbisk
