#include "source/SourceProbe.h"

#include "base/Rounding.h"
#include "engine/api/ToneMapping.h"
#include "source/SliderScale.h"

namespace orbisk {

namespace {

int ClassifyOpenSource(const IDecoder& decoder) {
    // The format name comes first: an MP3 with cover art has a video stream, and a
    // still picture has one too, yet neither can be converted.
    const std::string format = decoder.FormatName();
    if (IsStillPictureFormat(format)) return ProbeStillPicture;
    if (format == "mp3") return ProbeAudioOnly;
    if (decoder.VideoStreamCount() > 0) return ProbeVideo;
    if (decoder.AudioStreamCount() > 0) return ProbeAudioOnly;
    return ProbeUnusable;
}

}  // namespace

DynamicRange DynamicRangeOf(const std::string& transfer) {
    if (transfer == kPqTransfer) return DynamicRange::HdrPq;
    if (transfer == kHlgTransfer) return DynamicRange::HdrHlg;
    return DynamicRange::Sdr;
}

SourceProbe ProbeSource(IDecoder& decoder, const std::string& fileName) {
    SourceProbe probe;
    if (!decoder.LoadFile(fileName, "")) {
        probe.Error = decoder.LastError();
        decoder.CloseFile();
        return probe;
    }

    probe.FormatName = decoder.FormatName();
    probe.Outcome = ClassifyOpenSource(decoder);
    if (probe.Outcome != ProbeVideo) {
        if (probe.Outcome == ProbeUnusable) probe.Error = "The file has neither a video nor an audio stream.";
        decoder.CloseFile();
        return probe;
    }

    probe.VideoStreamIndex = decoder.FirstVideoStream();
    probe.AudioStreamIndex = decoder.FirstAudioStream();
    probe.SourceDuration = decoder.GetFileStreamInfo().Duration;
    const VideoStreamInfo video = decoder.GetVideoStreamInfo(-1);
    probe.VideoDuration = video.Duration;
    probe.FrameRate = video.FrameRate;
    probe.StepCount = StepCount(video.FrameRate.num, video.FrameRate.den, video.Duration, probe.SourceDuration);

    // A forward seek to the end lands on the last key frame the demuxer can reach
    // that way; slider jumps past it must walk frame by frame instead.
    if (decoder.Seek(probe.SourceDuration, SeekForward)) {
        decoder.Decode(-1);
        probe.LastKeyTime = decoder.FramePTS();
        decoder.Seek(0, SeekBackward);
    } else {
        probe.LastKeyTime = -1;
    }

    if (decoder.Decode(-1) && decoder.FramePTS() != kNoTime) {
        probe.FirstFrameDecoded = true;
        probe.FirstFrameTime = decoder.FramePTS();
    }
    return probe;
}

void ReadSourceFacts(IDecoder& decoder, TaskSettings& record) {
    record.SourceFormat = decoder.ForcedFormatName();
    record.Duration = decoder.GetFileStreamInfo().Duration;

    const VideoStreamInfo video = decoder.GetVideoStreamInfo(-1);
    record.SrcSize.Width = video.Width;
    record.SrcSize.Height = video.Height;
    const bool squarePixels = video.PixelWidth == video.Width && video.PixelHeight == video.Height;
    record.SrcSize.PixelWidth = squarePixels ? 0 : video.PixelWidth;
    record.SrcSize.PixelHeight = squarePixels ? 0 : video.PixelHeight;
    // A rate the source does not tell (0/0) reads as 0, which the option builder
    // treats like any other unknown rate, instead of a division by zero.
    record.SrcFrameRate =
        video.FrameRate.den != 0 ? static_cast<double>(video.FrameRate.num) / video.FrameRate.den : 0.0;
    record.SrcVideoBitRate = ClampToInt32(video.BitRate);
    record.SrcDynamicRange = DynamicRangeOf(video.ColorTransfer);
    record.SrcColorPrimaries = video.ColorPrimaries;
    record.SrcColorMatrix = video.ColorMatrix;

    const AudioStreamInfo audio = decoder.GetAudioStreamInfo(-1);
    record.SrcAudioBitRate = ClampToInt32(audio.BitRate);
    record.SrcSampleRate = audio.SampleRate;
    record.SrcChannels = audio.Channels;
}

}  // namespace orbisk
