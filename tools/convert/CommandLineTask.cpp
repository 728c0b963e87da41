#include "CommandLineTask.h"

#include <limits>

#include "output/Watermark.h"
#include "source/AutoCut.h"
#include "source/ClipResolution.h"
#include "source/SliderScale.h"

namespace orbisk {

namespace {

// Where the slider's selection mark for a time would sit; 0 when the source
// does not tell its length.
int32_t SliderMark(int64_t time, int32_t trackMax, int64_t duration) {
    return TimeToPosition(time, trackMax, duration).value_or(0);
}

}  // namespace

CommandLineTask StoreCommandLineTask(IDecoder& decoder, const SourceProbe& probe, const std::string& fileName,
                                     const ConvertSettings& settings) {
    CommandLineTask task;
    TaskSettings& record = task.Record;
    // The settings were checked against the format: a format that allows no
    // rotation, or shows no video settings, only ever carries "0" there.
    record = settings.Panel;
    record.Valid = true;
    record.Stored = true;
    record.SourceFile = fileName;
    ReadSourceFacts(decoder, record);

    record.Slider.Max = SliderMaximum(probe.StepCount, 0);
    record.Slider.Pos = 0;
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
        ResolvedClip clip = ResolveClip(decoder, settings.ClipFrom, settings.ClipTo, probe.FirstFrameTime);
        if (!clip.Ok) {
            task.Error = clip.Error;
            return task;
        }
        record.CutChecked = true;
        record.ClipStart = clip.ClipStart;
        record.ClipSeekStart = clip.ClipSeekStart;
        record.ClipEnd = clip.ClipEnd;
        record.ClipStartAdjusted = clip.ClipStartAdjusted;
        record.Slider.SelStart = SliderMark(record.ClipStart, record.Slider.Max, record.Duration);
        record.Slider.SelEnd = SliderMark(record.ClipEnd, record.Slider.Max, record.Duration);
        record.PreviewPos = record.ClipStart;  // Set Start leaves the preview on the start frame
    }

    const WatermarkPoint point =
        WatermarkPosition(MakeWatermarkLayout(settings.Panel.Watermark, settings.WatermarkWidth,
                                              settings.WatermarkHeight, record.SrcSize.Width, record.SrcSize.Height));
    record.Watermark.X = point.X;
    record.Watermark.Y = point.Y;

    if (settings.AutoCutGiven) {
        // The Auto Cut button is there only with the clip box ticked, and the
        // first tick makes the clip the whole source.
        if (!record.CutChecked) {
            record.CutChecked = true;
            record.ClipStart = 0;
            record.ClipEnd = record.Duration;
            record.ClipStartAdjusted = 0;
            record.Slider.SelStart = 0;
            record.Slider.SelEnd = record.Slider.Max;
        }
        ApplyAutoCut(record, settings.CutHead, settings.CutTail);
    }
    task.Ok = true;
    return task;
}

}  // namespace orbisk
