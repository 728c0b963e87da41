#include "output/ClipRules.h"

#include "output/NumberText.h"

namespace orbisk {
namespace {

constexpr int64_t kOutputSeekUpTo = 60 * 1000000LL;     // decoding a minute is cheap enough
constexpr int64_t kKeyFrameDistanceLimit = 2 * 1000000LL;  // beyond this, cut exactly

}  // namespace

bool ClipInUse(const TCusOutputOptions& record) {
    return record.CutEnabled && record.CutChecked && record.ClipEnd > record.ClipStart;
}

bool UseOutputSeek(const TCusOutputOptions& record) {
    return record.ClipStart <= kOutputSeekUpTo ||
           SaturatingDifference(record.ClipStart, record.ClipSeekStart) > kKeyFrameDistanceLimit;
}

}  // namespace orbisk
