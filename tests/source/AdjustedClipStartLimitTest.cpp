// The clip start corrected for a negative first frame time, at the end of the
// time scale: the preview keeps "no clip set yet" as the largest time.
#include <gtest/gtest.h>

#include <limits>

#include "source/ClipResolution.h"
#include "source/SourceProbe.h"

namespace orbisk {
namespace {

TEST(AdjustedClipStartLimit, UnsetStartStaysAtTheLargestTime) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(AdjustedClipStart(kLargest, -40000), kLargest);
    EXPECT_EQ(AdjustedClipStart(kLargest - 10, -40000), kLargest);
    EXPECT_EQ(AdjustedClipStart(kLargest - 50000, -40000), kLargest - 10000);
    EXPECT_EQ(AdjustedClipStart(kLargest, kUnknownFirstFrame), kLargest);
}

}  // namespace
}  // namespace orbisk
