// The command line of the catalogue mode: the settings panel's choices as
// options, checked against the lists the panel would offer for the chosen
// format before any file is touched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbisk {

// What the panel would hold, in the form StoreTask writes it into a record:
// list texts exactly as the lists spell them, "" for Auto.
struct TConvertSettings {
    int32_t FormatIndex = 5;  // the format the panel shows at start-up
    std::string OutputDir;    // ends in '/'

    std::string VideoEncoder;
    std::string FrameSize;
    int32_t SizeMode = 0;  // 0 Stretch, 1 Cut, 2 Fit
    std::string VideoBitRate;
    std::string FrameRate;
    std::string AspectRatio;
    std::string AudioEncoder;
    std::string AudioBitRate;
    std::string SampleRate;
    int32_t ChannelIndex = 0;  // 0 Auto, 1 Mono, 2 Stereo
    std::string Rotate = "0";
    int32_t FlipIndex = 0;  // 0 None, 1 "vertical", 2 "Horizontal"

    bool WatermarkActive = false;
    std::string WatermarkFile;
    int32_t WatermarkPos = 0;
    int32_t MarginX = 0;
    int32_t MarginY = 0;
    double SizeScale = 1.0;
    int32_t WatermarkWidth = 0;  // of the image as loaded, before scaling
    int32_t WatermarkHeight = 0;

    bool ClipGiven = false;
    int64_t ClipFrom = 0;  // microseconds, as asked; the frames there are found later
    int64_t ClipTo = 0;

    bool AutoCutGiven = false;
    int32_t CutHead = 0;  // whole seconds
    int32_t CutTail = 0;
};

enum class TConvertMode { Convert, Plan, Inspect, Help };

struct TConvertRequest {
    TConvertMode Mode = TConvertMode::Convert;
    bool Quiet = false;
    TConvertSettings Settings;
    std::vector<std::string> Files;
};

struct TConvertParse {
    bool Ok = false;
    std::string Error;  // one or more lines, ready to print after the program name
    TConvertRequest Request;
};

// args: the words after the program name. currentDir is the default output folder.
TConvertParse ParseConvertArguments(const std::vector<std::string>& args, const std::string& currentDir);

}  // namespace orbisk
