// The command line of the catalogue mode: the settings panel's choices as
// options, checked against the lists the panel would offer for the chosen
// format before any file is touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ToolCommandLine.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

// The panel as the program shows it at start-up: MP4, every list on Auto.
TaskSettings DefaultPanel();

// What the panel would hold, in the form StoreTask writes it into a record
// (list texts exactly as the lists spell them, "" for Auto), plus what the
// preview and the dialogs would contribute.
struct ConvertSettings {
    // Only the output settings of this record are set; the source facts come
    // from the decoder when each file is stored.
    TaskSettings Panel = DefaultPanel();

    int32_t WatermarkWidth = 0;  // of the image as loaded, before scaling
    int32_t WatermarkHeight = 0;

    bool ClipGiven = false;
    int64_t ClipFrom = 0;  // microseconds, as asked; the frames there are found later
    int64_t ClipTo = 0;

    bool AutoCutGiven = false;
    int32_t CutHead = 0;  // whole seconds
    int32_t CutTail = 0;
};

enum class ConvertMode { Convert, Plan, Inspect, Help };

struct ConvertRequest {
    ConvertMode Mode = ConvertMode::Convert;
    bool Quiet = false;
    ConvertSettings Settings;
    std::vector<std::string> Files;
};

struct ConvertParse {
    bool Ok = false;
    std::string Error;  // one or more lines, ready to print after the program name
    ConvertRequest Request;
};

// line: a command line read for the catalogue's modes (Convert, Plan, Inspect,
// Help). currentDir is the default output folder.
ConvertParse ParseConvertArguments(const ToolCommandLine& line, const std::string& currentDir);

}  // namespace orbisk
