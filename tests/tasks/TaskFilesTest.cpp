// Which icon a new row gets, the order dropped files become rows, and the open
// dialog's filter that matches the video extensions in any letter case.
#include "tasks/TaskFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/ArgumentText.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

TEST(TaskFiles, IconComesFromTheExtensionFoundInTheLists) {
    const std::pair<const char*, int> cases[] = {
        {"/v/clip.avi", IconVideo},     {"/v/clip.MKV", IconVideo},         {"clip.Mp4", IconVideo},
        {"/v/old.mp", IconVideo},  // ".MP" occurs within "*.MP4;"
        {"/v/song.mp3", IconAudio},     {"/v/song.flac", IconAudio},        {"/v/photo.jpeg", IconPicture},
        {"/v/photo.PNG", IconPicture},  {"/v/notes.txt", IconUnusable},     {"/v/noextension", IconUnusable},
        {"/v/trailing.", IconUnusable}, {"/v.d/noextension", IconUnusable},
    };
    for (const auto& [name, icon] : cases) EXPECT_EQ(IconForFile(QString::fromUtf8(name)), icon) << name;
}

TEST(TaskFiles, TheFirstDroppedFileIsAddedLast) {
    EXPECT_EQ(DropAddOrder({"a", "b", "c"}), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(DropAddOrder({"a"}), QStringList{"a"});
    EXPECT_TRUE(DropAddOrder({}).isEmpty());
}

TEST(TaskFiles, FoldersAreLeftOutOfADropByTheirVeryNames) {
    namespace fs = std::filesystem;
    const std::string dir = test::TempDir();
    const std::string latin1 = dir + "/\xE9t\xE9";  // not UTF-8: only its bytes name it
    fs::create_directories(latin1 + " folder");
    fs::create_directory_symlink(latin1 + " folder", dir + "/link to folder");
    std::ofstream(latin1 + ".mp4") << "x";
    // Kept: a file, and a missing one (its row will show it cannot be opened).
    const QStringList files = {DecodeArgument(latin1 + ".mp4"), DecodeArgument(dir + "/missing.mp4")};
    const QStringList dropped = {DecodeArgument(latin1 + " folder"), files[0], DecodeArgument(dir + "/link to folder"),
                                 files[1], DecodeArgument(dir)};
    EXPECT_EQ(WithoutFolders(dropped), files);
}

TEST(TaskFiles, TheVideoFilterMatchesExtensionsInAnyCase) {
    const QString filter = VideoDialogFilter("Video");
    EXPECT_TRUE(filter.startsWith("Video(*.3GP;*.ASF;*.AVI;")) << filter.toStdString();
    EXPECT_TRUE(filter.contains("*.[mM][pP]4")) << filter.toStdString();
    for (const char* name : {"clip.mp4", "Clip.Mp4", "CLIP.MP4", "/x/y.rmvb", "show.Ts", "a.3gp"})
        EXPECT_TRUE(MatchesVideoFilter(QString::fromUtf8(name))) << name;
    for (const char* name : {"song.mp3", "clip.mp4.txt", "photo.png", "mp4"})
        EXPECT_FALSE(MatchesVideoFilter(QString::fromUtf8(name))) << name;
}

}  // namespace
}  // namespace orbisk
