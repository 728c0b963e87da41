// Scratch folders owned by their process: made and locked, removed by their
// owner, reclaimed by others only once the owner has ended.
#include "app/ScratchFolders.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace orbisk {
namespace {

std::string FreshFolder(const std::string& name) { return test::FreshTempFolder("scratch-" + name); }

TEST(ScratchFolders, NamesOfScratchFoldersOnly) {
    for (const char* name : {"convert-123-AbC9ef", "window-7-zzzzzz"}) EXPECT_TRUE(IsScratchFolderName(name)) << name;
    for (const char* name : {"convert--AbC9ef", "convert-12a-AbC9ef", "convert-123-AbC9e", "convert-123-AbC9efg",
                             "other-123-AbC9ef", "convert-123", "notes.txt", ""})
        EXPECT_FALSE(IsScratchFolderName(name)) << name;
}

TEST(ScratchFolders, AFolderIsMadeForItsOwnerAndGoesWithIt) {
    const std::string tmp = FreshFolder("own") + "/Tmp";  // made on demand
    std::string path;
    {
        OwnedScratchFolder folder({tmp}, "window");
        path = folder.Path();
        ASSERT_FALSE(path.empty()) << folder.Error();
        EXPECT_EQ(path.rfind(tmp + "/window-" + std::to_string(getpid()) + "-", 0), 0u) << path;
        EXPECT_EQ(path.back(), '/');
        std::ofstream(path + "1.png") << "x";
        EXPECT_EQ(ReclaimAbandonedScratchFolders(tmp), 0) << "its owner lives";
        EXPECT_TRUE(fs::exists(path + "1.png"));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_directory(tmp)) << "Tmp itself stays";
}

TEST(ScratchFolders, FoldersOfEndedOwnersAreReclaimedAndNothingElse) {
    const std::string root = FreshFolder("reclaim");
    const std::string tmp = root + "/Tmp/";
    const std::string outside = root + "/outside";
    fs::create_directories(outside);
    std::ofstream(outside + "/keep.txt") << "x";

    // A process that ended without cleaning up (as SIGKILL leaves it).
    const pid_t child = fork();
    if (child == 0) {
        OwnedScratchFolder folder({tmp}, "convert");
        std::ofstream(folder.Path() + "1.png") << "x";
        _exit(folder.Path().empty() ? 1 : 0);  // no destructor runs
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string left = tmp + "convert-" + std::to_string(child);
    // An older run's folder without any lock, a link and a file by those names.
    fs::create_directories(tmp + "window-1-AAAAAA/deep");
    fs::create_symlink(outside, tmp + "window-2-BBBBBB");
    fs::create_symlink(outside, tmp + "window-1-AAAAAA/deep/link");
    std::ofstream(tmp + "convert-3-CCCCCC") << "a file";
    fs::create_directories(tmp + "other-folder");
    const OwnedScratchFolder live({tmp}, "convert");

    EXPECT_EQ(ReclaimAbandonedScratchFolders(tmp), 2);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::string liveName = fs::path(live.Path().substr(0, live.Path().size() - 1)).filename().string();
    std::vector<std::string> expected{"convert-3-CCCCCC", liveName, "other-folder", "window-2-BBBBBB"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_EQ(ReclaimAbandonedScratchFolders(root + "/no-such-folder"), 0);
}

TEST(ScratchFolders, ATmpThatCannotBeWrittenGivesWayToTheNext) {
    const std::string root = FreshFolder("fallback");
    // A file where the folder above Tmp should be: nobody can make Tmp there,
    // as a folder owned by root or a full disk would have it.
    std::ofstream(root + "/blocked") << "x";
    const OwnedScratchFolder folder({root + "/blocked/Tmp", root + "/cache/orbisk/Tmp/"}, "convert");
    EXPECT_EQ(folder.Path().rfind(root + "/cache/orbisk/Tmp/convert-", 0), 0u) << folder.Path();

    const OwnedScratchFolder none({root + "/blocked/Tmp"}, "convert");
    EXPECT_EQ(none.Path(), "");
    EXPECT_NE(none.Error().find(root + "/blocked"), std::string::npos) << none.Error();
}

}  // namespace
}  // namespace orbisk
