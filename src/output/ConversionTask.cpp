#include "output/ConversionTask.h"

#include "output/FormatCatalogue.h"
#include "output/Watermark.h"

namespace orbisk {

std::vector<std::string> QueuedOutputNames(const IEncoder& encoder) {
    std::vector<std::string> names;
    const int count = encoder.TaskCount();
    for (int task = 0; task < count; ++task) {
        TaskOutput options;
        if (encoder.GetOutputOptions(task, 0, options)) names.push_back(options.FileName);
    }
    return names;
}

std::string RefusedBeforeQueueing(const TaskSettings& record, const ConversionMessages& messages) {
    // The filter graph leaves out a watermark whose image cannot be read; the
    // user asked for one, so the task is refused rather than made without it.
    if (record.Watermark.Active && !IsAudioOnly(GetFormatInfo(record.FormatIndex, kFormatKey)) &&
        ReadImageFile(record.Watermark.File).isNull())
        return messages.ErrorCvt + " " + record.SourceFile + ": " + messages.NoWatermarkImage;
    return {};
}

std::string AddConversionTask(const TaskSettings& record, IEncoder& encoder, const BuildContext& context,
                              const ConversionMessages& messages) {
    if (std::string refusal = RefusedBeforeQueueing(record, messages); !refusal.empty()) return refusal;

    BuildContext build = context;
    build.QueuedNames = QueuedOutputNames(encoder);
    const TaskInput input = BuildInputOptions(record);
    std::string buildError;
    const TaskOutput output = BuildOutputOptions(record, build, &buildError);
    // Never made without what the record asks for, such as its watermark.
    if (!buildError.empty()) return messages.ErrorCvt + " " + buildError;

    const int task = encoder.AddTask(input.FileName, input);
    if (task < 0) return messages.ErrorOpen + " " + encoder.LastError();
    if (encoder.SetOutput(task, output.FileName, output) < 0) {
        // Read the reason first: removing the task may overwrite it.
        std::string error = messages.ErrorCvt + " " + encoder.LastError();
        encoder.RemoveTask(task);
        return error;
    }
    return {};
}

}  // namespace orbisk
