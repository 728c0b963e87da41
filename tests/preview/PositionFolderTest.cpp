#include "preview/PositionFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbisk {
namespace {

// A drag as the window sees it: the positions the mouse produced while each
// handled one was being decoded, and what ends up handled.
std::vector<int32_t> Drag(const std::vector<std::vector<int32_t>>& bursts) {
    PositionFolder folder;
    std::vector<int32_t> handled;
    for (const std::vector<int32_t>& burst : bursts) {
        for (int32_t position : burst)
            if (folder.Arrive(position)) handled.push_back(position);
        // The queue has drained: handle what was kept until nothing more is.
        while (std::optional<int32_t> next = folder.Settle()) handled.push_back(*next);
    }
    return handled;
}

TEST(PositionFolder, PositionsArrivingDuringOneAreFoldedIntoTheLatest) {
    // 10 is handled at once; 11..40 queue up behind it and only 40 is handled.
    EXPECT_EQ(Drag({{10, 11, 12, 20, 30, 40}}), (std::vector<int32_t>{10, 40}));
}

TEST(PositionFolder, AQuietSliderHandlesEachMoveAtOnce) {
    EXPECT_EQ(Drag({{5}, {6}, {7}}), (std::vector<int32_t>{5, 6, 7}));
    PositionFolder folder;
    EXPECT_TRUE(folder.Arrive(1));
    EXPECT_FALSE(folder.Settle()) << "nothing kept: the folder is idle again";
    EXPECT_FALSE(folder.Busy());
    EXPECT_TRUE(folder.Arrive(2));
}

TEST(PositionFolder, ResetDropsAKeptPosition) {
    PositionFolder folder;
    EXPECT_TRUE(folder.Arrive(1));
    EXPECT_FALSE(folder.Arrive(9));
    folder.Reset();
    EXPECT_FALSE(folder.Settle());
    EXPECT_TRUE(folder.Arrive(3));
}

}  // namespace
}  // namespace orbisk
