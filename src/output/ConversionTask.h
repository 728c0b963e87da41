// Queues one task in the batch encoder: builds both option texts from a copy
// of the record and hands them over, leaving no half-made task behind.
#pragma once

#include <string>

#include "engine/api/Encoder.h"
#include "output/OptionBuilder.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

// The two failure texts, from the language catalogue; English by default.
struct ConversionMessages {
    std::string ErrorOpen = "File open error:";
    std::string ErrorCvt = "Cannot do convert, error:";
    std::string NoWatermarkImage = "the watermark is on, but no image is chosen for it.";
};

// Output file names of every task queued in encoder.
std::vector<std::string> QueuedOutputNames(const IEncoder& encoder);

// Why "Convert" refuses the task before anything is queued, or "": its
// watermark is on without a readable image (ErrorCvt, the source file,
// NoWatermarkImage). The user asked for a picture nobody can add.
std::string RefusedBeforeQueueing(const TaskSettings& record, const ConversionMessages& messages = {});

// Returns "" on success, else the message, one blank and the encoder's
// LastError (or why the options could not be built, such as a watermark that
// cannot be prepared). context.QueuedNames is replaced by what the encoder holds.
// A task RefusedBeforeQueueing refuses is never queued, with that text.
std::string AddConversionTask(const TaskSettings& record, IEncoder& encoder, const BuildContext& context,
                              const ConversionMessages& messages = {});

}  // namespace orbisk
