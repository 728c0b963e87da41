// What the key-frame index may claim from the key frames it has seen.
#include <gtest/gtest.h>

#include "engine/api/EngineTypes.h"
#include "engine/decoder/KeyFrameIndex.h"

namespace orbisk {
namespace {

TEST(KeyFrameIndex, NeighboursSeenInOneRunAreSure) {
    KeyFrameIndex index;
    index.Add(0, kNoTime);
    index.Add(480000, 0);
    int64_t key = -1;
    EXPECT_TRUE(index.SureAtOrBefore(300000, key));
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(index.SureAtOrAfter(300000, key));
    EXPECT_EQ(key, 480000);
    EXPECT_TRUE(index.SureAtOrAfter(480000, key));
    EXPECT_EQ(key, 480000);
    // Nothing is known after the last one seen, nor before the first, yet.
    EXPECT_FALSE(index.SureAtOrBefore(600000, key));
    EXPECT_FALSE(index.SureAtOrAfter(-1, key));
    EXPECT_FALSE(index.PastLastKey(600000));

    index.Add(480000, 0, 9024);  // seen again, now with its packet's position
    EXPECT_EQ(index.PositionOf(480000), 9024);
    EXPECT_EQ(index.PositionOf(0), -1);
    EXPECT_EQ(index.PositionOf(1), -1);

    index.MarkLast(480000);
    index.MarkFirst(0);
    EXPECT_TRUE(index.SureAtOrBefore(600000, key));
    EXPECT_EQ(key, 480000);
    EXPECT_TRUE(index.PastLastKey(600000));
    EXPECT_FALSE(index.PastLastKey(480000));
    EXPECT_TRUE(index.SureAtOrAfter(-1, key));
    EXPECT_EQ(key, 0);
}

TEST(KeyFrameIndex, KeyFramesReachedBySeeksLeaveTheGapsOpen) {
    KeyFrameIndex index;
    index.Add(0, kNoTime);
    index.Add(480000, 0);
    index.Add(1920000, kNoTime);  // after a seek: what lies between is unknown
    int64_t key = -1;
    EXPECT_FALSE(index.SureAtOrBefore(1000000, key));
    EXPECT_FALSE(index.SureAtOrAfter(1000000, key));
    EXPECT_TRUE(index.NearestAtOrBefore(1000000, key));
    EXPECT_EQ(key, 480000);
    EXPECT_FALSE(index.NearestAtOrBefore(-1, key));

    // A run that walks through the gap closes it, one pair at a time.
    index.Add(960000, 480000);
    index.Add(1440000, 960000);
    index.Add(1920000, 1440000);
    EXPECT_TRUE(index.SureAtOrBefore(1000000, key));
    EXPECT_EQ(key, 960000);
    EXPECT_TRUE(index.SureAtOrAfter(1000000, key));
    EXPECT_EQ(key, 1440000);

    // The end mark only holds for the last entry.
    index.MarkLast(1440000);
    EXPECT_FALSE(index.SureAtOrBefore(2500000, key));
    index.Clear();
    EXPECT_EQ(index.Count(), 0u);
    EXPECT_FALSE(index.NearestAtOrBefore(1000000, key));
}

}  // namespace
}  // namespace orbisk
