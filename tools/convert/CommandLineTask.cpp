#include "CommandLineTask.h"

#include <limits>

#include "output/Watermark.h"
#include "preview/AutoCut.h"
#include "preview/FrameNavigator.h"
#include "preview/SliderScale.h"

namespace orbisk {

namespace {

// Where the slider's selection mark for a time would sit; 0 when the source
// does not tell its length.
int32_t SliderMark(int64_t time, int32_t trackMax, int64_t duration) {
    return TimeToPosition(time, trackMax, duration).value_or(0);
}

void StoreSettings(const TConvertSettings& s, TCusOutputOptions& record) {
    record.OutputDir = s.OutputDir;
    record.FormatIndex = s.FormatIndex;
    record.VideoEncoder = s.VideoEncoder;
    record.FrameSize = s.FrameSize;
    record.SizeMode = s.SizeMode;
    record.VideoBitRate = s.VideoBitRate;
    record.FrameRate = s.FrameRate;
    record.AspectRatio = s.AspectRatio;
    record.AudioEncoder = s.AudioEncoder;
    record.AudioBitRate = s.AudioBitRate;
    record.SampleRate = s.SampleRate;
    record.ChannelIndex = s.ChannelIndex;
    // The settings were checked against the format: a format that allows no
    // rotation, or shows no video settings, only ever carries "0" here.
    record.Rotate = s.Rotate;
    record.FlipIndex = s.FlipIndex;
    record.WatermarkActive = s.WatermarkActive;
    record.WatermarkFile = s.WatermarkFile;
    record.WatermarkPos = s.WatermarkPos;
    record.MarginX = s.MarginX;
    record.MarginY = s.MarginY;
    record.SizeScale = s.SizeScale;
}

}  // namespace

TCommandLineTask StoreCommandLineTask(IDecoder& decoder, const TSourceProbe& probe, const std::string& fileName,
                                      const TConvertSettings& settings) {
    TCommandLineTask task;
    TCusOutputOptions& record = task.Record;
    record = NewTaskRecord(fileName);
    record.Stored = true;

    ReadSourceFacts(decoder, record);
    StoreSettings(settings, record);

    record.TrackMax = SliderMaximum(probe.StepCount, 0);
    record.TrackPos = 0;
    record.PreviewPos = probe.FirstFrameDecoded ? probe.FirstFrameTime : 0;

    // The clip box is enabled while a source is open; until a clip is set the
    // preview marks its start with the largest time and its end with the smallest.
    record.CutEnabled = true;
    record.CutChecked = false;
    record.ClipStart = std::numeric_limits<int64_t>::max();
    record.ClipSeekStart = 0;
    record.ClipEnd = std::numeric_limits<int64_t>::min();
    record.ClipStartAdjusted = record.ClipStart;

    if (settings.ClipGiven) {
        TResolvedClip clip = ResolveClip(decoder, settings.ClipFrom, settings.ClipTo, probe.FirstFrameTime);
        if (!clip.Ok) {
            task.Error = clip.Error;
            return task;
        }
        record.CutChecked = true;
        record.ClipStart = clip.ClipStart;
        record.ClipSeekStart = clip.ClipSeekStart;
        record.ClipEnd = clip.ClipEnd;
        record.ClipStartAdjusted = clip.ClipStartAdjusted;
        record.TrackSelStart = SliderMark(record.ClipStart, record.TrackMax, record.Duration);
        record.TrackSelEnd = SliderMark(record.ClipEnd, record.TrackMax, record.Duration);
        record.PreviewPos = record.ClipStart;  // Set Start leaves the preview on the start frame
    }

    TWatermarkLayout layout;
    layout.Shown = settings.WatermarkActive;
    layout.ImageWidth = settings.WatermarkWidth;
    layout.ImageHeight = settings.WatermarkHeight;
    layout.Scale = settings.SizeScale;
    layout.FrameWidth = record.SrcWidth;
    layout.FrameHeight = record.SrcHeight;
    layout.Position = settings.WatermarkPos;
    layout.MarginX = settings.MarginX;
    layout.MarginY = settings.MarginY;
    const TWatermarkPoint point = WatermarkPosition(layout);
    record.WatermarkX = point.X;
    record.WatermarkY = point.Y;

    if (settings.AutoCutGiven) {
        // The Auto Cut button is there only with the clip box ticked, and the
        // first tick makes the clip the whole source.
        if (!record.CutChecked) {
            record.CutChecked = true;
            record.ClipStart = 0;
            record.ClipEnd = record.Duration;
            record.ClipStartAdjusted = 0;
            record.TrackSelStart = 0;
            record.TrackSelEnd = record.TrackMax;
        }
        ApplyAutoCut(record, settings.CutHead, settings.CutTail);
    }
    task.Ok = true;
    return task;
}

}  // namespace orbisk
