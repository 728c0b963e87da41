#include "output/OptionBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <utility>

#include "base/NumberText.h"
#include "base/Rounding.h"
#include "engine/api/ToneMapping.h"
#include "output/CodecFitting.h"
#include "output/FilterChain.h"
#include "output/FormatCatalogue.h"
#include "output/OptionEscaping.h"
#include "output/OutputFileName.h"
#include "output/Watermark.h"

namespace orbisk {
namespace {

constexpr int k3gpMaxFrameRate = 15;
constexpr int kUnknownSourceFrameRate = 25;
constexpr const char* kWavCodec = "pcm_s16le";
constexpr int kDefaultSampleRate = 44100;
constexpr int64_t kSmallPicture = 320 * 240;                // up to this the automatic bit rate stops at 1000
constexpr int64_t kOutputSeekUpTo = 60 * kMicrosPerSecond;  // decoding a minute is cheap enough

using NamePair = std::pair<const char*, const char*>;

constexpr std::array<NamePair, 9> kVideoNames{{
    {"H.263", "h263"},
    {"H.264", "libx264"},
    {"XviD", "libxvid"},
    {"MPEG4", "mpeg4"},
    {"Sorenson H.263", "flv"},
    {"Windows Media Video 7", "wmv1"},
    {"Windows Media Video 8", "wmv2"},
    {"MPEG-1 video", "mpeg1video"},
    {"MPEG-2 video", "mpeg2video"},
}};

// Keyed by the lower-cased display name.
constexpr std::array<NamePair, 3> kAudioNames{{
    {"mp3", "libmp3lame"},
    {"windows media audio 1", "wmav1"},
    {"windows media audio 2", "wmav2"},
}};

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every option goes in as one space and the option.
void Append(std::string& text, const std::string& option) {
    text += ' ';
    text += option;
}

// Nearest integer to numerator / denominator (denominator > 0), halves to even.
__int128 RoundHalfEvenRatio(__int128 numerator, __int128 denominator) {
    __int128 quotient = numerator / denominator;
    __int128 remainder = numerator % denominator;
    if (remainder < 0) {  // floor division, so the remainder is never negative
        quotient -= 1;
        remainder += denominator;
    }
    __int128 rest = denominator - remainder;
    if (remainder > rest || (remainder == rest && quotient % 2 != 0)) quotient += 1;
    return quotient;
}

// The muxer the output goes through: "-f psp" for the PSP rows, else the one
// the engine picks by the file extension.
std::string OutputContainer(const OutputValues& values) {
    return values.Key.find("psp") != std::string::npos ? "psp" : values.Ext.substr(1);
}

bool StartsWith(const std::string& text, char c) { return !text.empty() && text.front() == c; }

void ComputeVideoValues(const TaskSettings& record, const BuildContext& context, OutputValues& values) {
    const std::string& ext = values.Ext;

    values.Size = record.FrameSize;
    if (values.Size.empty()) {
        if (const std::optional<FrameSize> size = AutoFrameSize(ext.substr(1), values.Key))
            values.Size = std::to_string(size->Width) + "x" + std::to_string(size->Height);
        else
            values.Size = "x" + std::to_string(record.SrcSize.Width) + "x" + std::to_string(record.SrcSize.Height);
    }
    const bool keptSource = StartsWith(values.Size, 'x');

    values.Aspect = record.AspectRatio;
    if (values.Aspect.empty()) {
        if (RotatesSideways(record.Rotate)) {
            FrameSize frame = ParseFrameSize(values.Size);
            values.Aspect = std::to_string(frame.Height) + ":" + std::to_string(frame.Width);
        } else if (!keptSource) {
            values.Aspect = values.Size;
            std::replace(values.Aspect.begin(), values.Aspect.end(), 'x', ':');
        }
    }

    values.VCodec = VideoCodecFor(record.VideoEncoder, ext, values.Key);
    values.ToneMap = record.SrcDynamicRange != DynamicRange::Sdr && IsEightBitVideoEncoder(values.VCodec);

    int64_t rate = ParseInteger(record.FrameRate);
    const bool rateFromSource = rate == 0;
    if (rateFromSource && std::isfinite(record.SrcFrameRate) && std::fabs(record.SrcFrameRate) < 1e9)
        rate = RoundHalfEven(record.SrcFrameRate);
    // A source that states no frame rate would give "-r 0", which every encoder
    // refuses; such a file is converted at the common PAL rate instead.
    if (rateFromSource && rate <= 0) rate = kUnknownSourceFrameRate;
    // Auto stays inside what the engine accepts and what a device plays: a
    // faster source, and any source beyond a device row's list, gets the
    // largest rate the row offers. A typed rate is the user's and stays.
    if (rateFromSource) {
        const int64_t largest = LargestFrameRate(ext.substr(1), values.Key);
        const bool tooFast = record.SrcFrameRate > 0 && (!std::isfinite(record.SrcFrameRate) ||
                                                         record.SrcFrameRate >= 1e9 || rate > kMaxFrameRate);
        if (tooFast || (IsDeviceRow(values.Key) && rate > largest)) rate = largest;
    }
    if (ext == ".3gp" && rate > k3gpMaxFrameRate) rate = k3gpMaxFrameRate;
    const std::string integerRate = std::to_string(rate);
    values.Rate =
        rateFromSource ? FitFrameRate(context.Capabilities, values.VCodec, static_cast<int>(rate)) : integerRate;

    // The automatic bit rate stays a function of the whole-number rate, also
    // when -r had to move to a fractional rate the encoder accepts.
    values.VBitRate = !record.VideoBitRate.empty() ? record.VideoBitRate
                                                   : AutoVideoBitRate(values.Size, integerRate, values.VCodec, ext);

    // A kept source size (or the square a sideways rotation makes of it) comes
    // from the source; an encoder that cannot take it gets the nearest size it can.
    if (keptSource) {
        FrameSize frame = ParseFrameSize(values.Size);
        int width = frame.Width, height = frame.Height;
        if (RotatesSideways(record.Rotate)) width = height = std::max(frame.Width, frame.Height);
        auto [fitWidth, fitHeight] = FitFrameSize(context.Capabilities, values.VCodec, width, height);
        if (fitWidth != width || fitHeight != height) {
            values.FitWidth = fitWidth;
            values.FitHeight = fitHeight;
        }
    }
}

// The offered value nearest to rate (the higher one on a tie).
int NearestOfferedSampleRate(int rate) {
    std::vector<int> offered;
    for (const std::string& text : SampleRateValues()) offered.push_back(static_cast<int>(ParseInteger(text)));
    return NearestSampleRate(rate, offered);
}

// PCM in WAV: 16-bit, the source's rate and channels as far as the panel
// offers them; no bit rate applies.
void ComputeWavValues(const TaskSettings& record, OutputValues& values) {
    values.ACodec = kWavCodec;
    values.ASampleRate = record.SampleRate;
    if (values.ASampleRate.empty())
        values.ASampleRate = std::to_string(record.SrcSampleRate > 0 ? NearestOfferedSampleRate(record.SrcSampleRate)
                                                                     : kDefaultSampleRate);
    const int offeredChannels = static_cast<int>(ChannelValues().size());
    if (record.Channels != ChannelMode::Auto)
        values.AChannels = std::to_string(ChannelCount(record.Channels));
    else if (record.SrcChannels > 0)
        values.AChannels = std::to_string(std::min(record.SrcChannels, offeredChannels));
}

void ComputeAudioValues(const TaskSettings& record, const BuildContext& context, OutputValues& values) {
    const std::string& ext = values.Ext;
    if (ext == ".wav") {
        ComputeWavValues(record, values);
        return;
    }

    values.ACodec = AudioCodecFor(record.AudioEncoder, ext);

    double bitRate = ParseNumber(record.AudioBitRate);
    if (bitRate == 0) {
        if (ext == ".3gp")
            bitRate = 12.2;
        else if (record.SrcAudioBitRate > 1000)
            bitRate = record.SrcAudioBitRate / 1000;  // whole kilobits, fraction dropped
        else
            bitRate = 64;
        // A quiet source's rate may be below what the encoder takes at all
        // (12 kbit/s AMR into WMA, which needs 24).
        bitRate = FitAudioBitRate(context.Capabilities, values.ACodec, bitRate);
    }
    values.ABitRate = GeneralDecimal(bitRate);

    values.ASampleRate = record.SampleRate;
    if (values.ASampleRate.empty()) {
        if (ext == ".3gp")
            values.ASampleRate = "8000";
        else if (ext == ".flv")
            values.ASampleRate = "44100";
        else if (record.SrcSampleRate > 0)
            values.ASampleRate =
                FitSampleRate(context.Capabilities, values.ACodec, OutputContainer(values), record.SrcSampleRate);
        else
            values.ASampleRate = std::to_string(kDefaultSampleRate);
    }

    if (record.Channels != ChannelMode::Auto) values.AChannels = std::to_string(ChannelCount(record.Channels));
    if (ext == ".3gp") values.AChannels = "1";  // AMR-era phones play mono only
}

}  // namespace

bool ClipInUse(const TaskSettings& record) {
    return record.CutEnabled && record.CutChecked && record.ClipEnd > record.ClipStart;
}

bool UseOutputSeek(const TaskSettings& record) { return record.ClipStart <= kOutputSeekUpTo; }

std::string VideoCodecFor(const std::string& displayName, const std::string& ext, const std::string& key) {
    if (!displayName.empty()) {
        for (const NamePair& pair : kVideoNames)
            if (displayName == pair.first) return pair.second;
        return displayName;
    }
    if (ext == ".3gp") return "h263";
    if (ext == ".avi") return "libxvid";
    if (ext == ".flv" || ext == ".mkv" || ext == ".mov") return "libx264";
    if (ext == ".mp4") return key.find("mpeg4") != std::string::npos ? "mpeg4" : "libx264";
    if (ext == ".mpg") return "mpeg1video";
    if (ext == ".wmv") return "wmv2";
    return "libxvid";
}

std::string AudioCodecFor(const std::string& displayName, const std::string& ext) {
    if (ext == ".aac") return "aac";
    if (ext == ".ac3") return "ac3";
    if (ext == ".mp3") return "libmp3lame";
    // WAV holds plain PCM: almost no player opens any other codec in it.
    if (ext == ".wav") return kWavCodec;
    if (ext == ".wma") return "wmav2";
    if (!displayName.empty()) {
        std::string lower = AsciiLower(displayName);
        for (const NamePair& pair : kAudioNames)
            if (lower == pair.first) return pair.second;
        return lower;
    }
    if (ext == ".3gp") return "aac";
    if (ext == ".mpg") return "ac3";
    if (ext == ".wmv") return "wmav2";
    return "libmp3lame";
}

bool IsEightBitVideoEncoder(const std::string& encoder) {
    return std::any_of(kVideoNames.begin(), kVideoNames.end(),
                       [&](const NamePair& pair) { return encoder == pair.second; });
}

int CodecFactor(const std::string& videoCodec) {
    if (videoCodec == "libx264") return 6490;
    if (videoCodec == "libxvid") return 4626;
    if (videoCodec == "mpeg4") return 3594;
    if (videoCodec == "flv") return 2920;
    if (videoCodec == "wmv1" || videoCodec == "wmv2" || videoCodec == "mpeg1video" || videoCodec == "mpeg2video")
        return 4200;
    if (videoCodec == "h263") return 2500;
    return 0;
}

int LogicalProcessorCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

std::string OutputExt(const TaskSettings& record) { return "." + GetFormatInfo(record.FormatIndex, kFormatExt); }

OutputValues ComputeOutputValues(const TaskSettings& record, const BuildContext& context) {
    OutputValues values;
    values.Ext = OutputExt(record);
    values.Key = GetFormatInfo(record.FormatIndex, kFormatKey);
    values.AudioOnly = IsAudioOnly(values.Key);
    if (!values.AudioOnly) ComputeVideoValues(record, context, values);
    ComputeAudioValues(record, context, values);
    return values;
}

std::string AutoVideoBitRate(const std::string& size, const std::string& rate, const std::string& vcodec,
                             const std::string& ext) {
    const FrameSize frame = ParseFrameSize(size);
    const int64_t pixels = static_cast<int64_t>(frame.Width) * frame.Height;
    int64_t cap = pixels > kSmallPicture ? 3000 : 1000;
    if (ext == ".3gp") cap = std::min<int64_t>(cap, 400);
    const int factor = CodecFactor(vcodec);
    // An encoder without a factor gets the most its picture size may use.
    if (factor == 0) return std::to_string(cap);
    // frames * pixels * 0.8 / factor, computed exactly as * 4 / (5 * factor),
    // so that a half is recognised as one.
    const __int128 numerator = static_cast<__int128>(ParseInteger(rate)) * pixels * 4;
    const __int128 bitRate = RoundHalfEvenRatio(numerator, static_cast<__int128>(5) * factor);
    return std::to_string(static_cast<int64_t>(std::min<__int128>(bitRate, cap)));
}

TaskInput BuildInputOptions(const TaskSettings& record) {
    TaskInput options;
    options.FileName = record.SourceFile;
    if (!record.SourceFormat.empty()) Append(options.Options, "-f " + record.SourceFormat);
    if (ClipInUse(record) && !UseOutputSeek(record)) Append(options.Options, "-ss " + Secs(record.ClipStart));
    if (IsAudioOnly(GetFormatInfo(record.FormatIndex, kFormatKey))) Append(options.Options, "-vn");
    return options;
}

TaskOutput BuildOutputOptions(const TaskSettings& record, const BuildContext& context, std::string* error) {
    const OutputValues values = ComputeOutputValues(record, context);
    const bool clip = ClipInUse(record);
    const bool outputSeek = UseOutputSeek(record);
    std::string options;

    if (!values.ABitRate.empty()) Append(options, "-b:a " + values.ABitRate + "k");
    if (!values.VBitRate.empty()) Append(options, "-b:v " + values.VBitRate + "k");
    if (!values.Aspect.empty()) Append(options, "-aspect " + values.Aspect);
    if (clip && outputSeek) {
        Append(options, "-ss " + Secs(record.ClipStartAdjusted));
        Append(options, "-t " + Secs(SaturatingDifference(record.ClipEnd, record.ClipStart)));
    } else if (clip) {
        Append(options, "-t " + Secs(SaturatingDifference(record.ClipEnd, record.ClipStart)));
    }
    if (values.AudioOnly) Append(options, "-vn");
    if (values.Key.find("psp") != std::string::npos) Append(options, "-f psp");
    if (!values.AChannels.empty()) Append(options, "-ac " + values.AChannels);
    Append(options, "-ar " + values.ASampleRate);
    if (!values.Rate.empty()) Append(options, "-r " + values.Rate);
    Append(options, "-c:a " + values.ACodec);
    if (values.ACodec == "aac") Append(options, "-astrict experimental");
    if (!values.VCodec.empty()) Append(options, "-c:v " + values.VCodec);
    if (!values.AudioOnly) {
        FilterChainInput chainInput = MakeFilterChainInput(record, values.Size, values.Ext, context.TmpDir);
        chainInput.FitWidth = values.FitWidth;
        chainInput.FitHeight = values.FitHeight;
        chainInput.ToneMap = values.ToneMap;
        std::string watermarkError;
        std::string graph = BuildFilterChain(chainInput, &watermarkError);
        if (!watermarkError.empty() && error) {
            *error = watermarkError;
            // Why there is no scratch folder, where that is what failed.
            if (context.TmpDir.empty() && !context.TmpError.empty() &&
                watermarkError.find(kNoScratchFolder) != std::string::npos)
                *error += " (" + context.TmpError + ")";
        }
        if (!graph.empty()) Append(options, "-vf " + QuoteOptionValue(graph));
    }
    if (values.VCodec == "libx264" && context.ProcessorCount >= 2)
        Append(options, "-threads " + std::to_string(std::min(context.ProcessorCount, kMaxThreads)));
    if (values.VCodec == "libx264") Append(options, "-pix_fmt yuv420p");
    if (values.ToneMap) Append(options, kToneMappedColourOptions);
    Append(options, "-sn");

    TaskOutput output;
    output.FileName = MakeOutputFileName(record.OutputDir, record.SourceFile, values.Ext, context.QueuedNames);
    // Free now, but the file is made only when the task runs: should the name
    // be taken by then, the engine goes on to the next number of the series.
    output.TakeNextFreeNumber = true;
    output.Options = options;
    return output;
}

}  // namespace orbisk
