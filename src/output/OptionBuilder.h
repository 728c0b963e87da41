// Turns one task record into the input and output option texts the encoder
// takes: every "Auto" setting gets the format's or the source's default,
// display names become encoder names, clip and device options are added and
// the filter graph is attached.
#pragma once

#include <string>
#include <vector>

#include "engine/api/CodecCapabilities.h"
#include "engine/api/EngineTypes.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

// The number of logical processors of this computer.
int LogicalProcessorCount();

// What a build needs besides the record.
struct BuildContext {
    int ProcessorCount = LogicalProcessorCount();  // libx264 gets -threads N from 2 up
    // Asked to move source-derived values to ones the encoder accepts; null
    // writes them as derived.
    const ICodecCapabilities* Capabilities = nullptr;
    std::string TmpDir;                    // prepared watermark images go here
    std::string TmpError;                  // why there is no TmpDir, when there is none
    std::vector<std::string> QueuedNames;  // output files of tasks already queued
};

// The working values of one build, as they enter the output option text.
struct OutputValues {
    std::string Ext;  // with its dot
    std::string Key;
    bool AudioOnly = false;
    std::string Size, Aspect, Rate, VCodec, VBitRate;  // empty for audio-only formats
    std::string ABitRate;                              // empty for WAV, whose PCM takes no bit rate
    std::string ASampleRate, AChannels, ACodec;
    // Set when the picture size derived from the source had to be moved to
    // one the encoder accepts; the graph scales to it.
    int FitWidth = 0;
    int FitHeight = 0;
    // An HDR source going to an 8-bit SDR encoder: the graph tone-maps it and
    // the output is tagged with the BT.709 properties it then has.
    bool ToneMap = false;
};

// "." + catalogue extension of the record's format.
std::string OutputExt(const TaskSettings& record);

// The clip marks count only while the clip box is enabled and checked and the
// end lies after the start.
bool ClipInUse(const TaskSettings& record);

// True: seek on the output side (decodes from the beginning), for a clip in
// the first minute. False: seek the input to the start mark, which decodes from
// the key frame before it and drops the frames before the mark, so the clip
// starts on the marked frame either way.
bool UseOutputSeek(const TaskSettings& record);

// The panel's encoder display names and the ffmpeg encoders behind them, with
// each format's choice for "Auto". ext with its dot (".mp4"). An unknown
// non-empty name is passed through, so a name typed in a tool reaches ffmpeg.
std::string VideoCodecFor(const std::string& displayName, const std::string& ext, const std::string& key);

// Audio-only formats fix the encoder whatever the panel says.
std::string AudioCodecFor(const std::string& displayName, const std::string& ext);

// True for the panel's encoders, all of which write 8-bit SDR pictures; an
// encoder name typed in a tool may write more, so it gets the source as it is.
bool IsEightBitVideoEncoder(const std::string& encoder);

// Divisor of the automatic video bit rate: the better the codec compresses,
// the larger the factor. 0 for an unknown codec.
int CodecFactor(const std::string& videoCodec);

OutputValues ComputeOutputValues(const TaskSettings& record, const BuildContext& context);

// Kilobits per second for size at rate frames per second, bounded by what the
// picture size and the format can use.
std::string AutoVideoBitRate(const std::string& size, const std::string& rate, const std::string& vcodec,
                             const std::string& ext);

TaskInput BuildInputOptions(const TaskSettings& record);
// error: set when the task cannot be made as the record asks (a watermark
// that cannot be prepared); the options must not be queued then.
TaskOutput BuildOutputOptions(const TaskSettings& record, const BuildContext& context, std::string* error = nullptr);

}  // namespace orbisk
