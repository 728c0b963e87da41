/*
 * Fills the four task functions with the transcoder's, in field order.
 */
#include "engine/batch/TaskFunctions.h"

namespace orbisk {

TaskFunctions TranscoderTaskFunctions() {
    return TaskFunctions{&Transcoder::ProbeInput, &Transcoder::Run, &Transcoder::CheckOutput, &Transcoder::HasSound};
}

}  // namespace orbisk
