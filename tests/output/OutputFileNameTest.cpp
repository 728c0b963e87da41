/*
 * Tests MakeOutputFileName, which names the output in the given folder as the source's stem,
 * "_new", a number padded to three digits and the requested extension. It takes the lowest number
 * whose name is free both on disk and among the queued names. The fixture gives each test its own
 * folder, named after the test, so files touched in one test never take numbers in another. The
 * cases cover hidden and extension-less sources, bytes that are not UTF-8, queued names differing
 * by case or blanks, partial files of other runs, and cutting long stems.
 */
#include "output/OutputFileName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/api/PartialFile.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;

class OutputFileName : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder keeps a trailing slash because expected names are built as dir + name.
        dir = (fs::path(test::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string() +
              "/";
        fs::create_directories(dir);
    }
    // A one-byte plain file is enough to make the name count as taken on disk.
    void Touch(const std::string& name) { std::ofstream(dir + name) << "x"; }
    std::string dir;
};

TEST_F(OutputFileName, SourceNameNewAndThreeDigits) {
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", {}), dir + "clip_new001.mp4");
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/my.holiday.2024.mkv", ".avi", {}), dir + "my.holiday.2024_new001.avi");
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/noext", ".mp3", {}), dir + "noext_new001.mp3");
    // A leading dot is not read as an extension, so ".hidden" keeps its dot in the stem.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/.hidden", ".mp3", {}), dir + ".hidden_new001.mp3");
    // Only the last path component is searched for an extension, so the dot in the folder
    // "vid.eos" is ignored.
    EXPECT_EQ(MakeOutputFileName(dir, "/vid.eos/clip", ".mp3", {}), dir + "clip_new001.mp3");
}

TEST_F(OutputFileName, SkipsWhatExists) {
    Touch("clip_new001.mp4");
    Touch("clip_new002.mp4");
    Touch("clip_new004.mp4");
    // Numbers 1, 2 and 4 are taken, so the lowest free number, 3, wins over one past the highest.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", {}), dir + "clip_new003.mp4");
    // Another extension is another name.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mkv", {}), dir + "clip_new001.mkv");
}

TEST_F(OutputFileName, EntriesThatAreNotPlainFilesCountAsTaken) {
    fs::create_directory(dir + "clip_new001.mp4");
    fs::create_symlink(dir + "nowhere", dir + "clip_new002.mp4");  // dangling: writing would create its target
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", {}), dir + "clip_new003.mp4");
}

// File names are bytes: names that are not UTF-8 (Latin-1 "café", a stray
// continuation byte) are still seen when taken, on disk or in the queue.
TEST_F(OutputFileName, NamesThatAreNotUtf8AreSeenWhenTaken) {
    for (const std::string stem : {"caf\xe9", "x\x80y", "\xff\xfe"}) {
        SCOPED_TRACE(stem);
        const std::string source = "/videos/" + stem + ".avi";
        Touch(stem + "_new001.mp4");
        EXPECT_EQ(MakeOutputFileName(dir, source, ".mp4", {}), dir + stem + "_new002.mp4");
        EXPECT_EQ(MakeOutputFileName(dir, source, ".mp4", {dir + stem + "_new002.mp4"}), dir + stem + "_new003.mp4");
    }
}

TEST_F(OutputFileName, QueuedNamesIgnoreCaseAndOuterBlanks) {
    std::vector<std::string> queued{"  " + dir + "CLIP_NEW001.MP4 ", dir + "other_new001.mp4"};
    // The queued upper-case name with blanks around it still takes 001, so 002 comes next.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", queued), dir + "clip_new002.mp4");
    queued.push_back(dir + "Clip_New002.mp4\t");
    Touch("clip_new003.mp4");
    // 002 is now queued, with a trailing tab, and 003 is on disk, so 004 follows.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", queued), dir + "clip_new004.mp4");
}

TEST_F(OutputFileName, SameNameFromTwoFoldersInOneBatch) {
    std::string first = MakeOutputFileName(dir, "/one/a.avi", ".mp4", {});
    std::string second = MakeOutputFileName(dir, "/two/A.AVI", ".mp4", {first});
    EXPECT_EQ(first, dir + "a_new001.mp4");
    // The second name keeps its own stem "A", yet its clash with the queued "a_new001.mp4" is
    // found without regard to case.
    EXPECT_EQ(second, dir + "A_new002.mp4");
}

TEST_F(OutputFileName, PaddingStopsAtFourDigits) {
    std::vector<std::string> queued;
    for (int n = 1; n <= 999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", n);
        queued.push_back(dir + "clip_new" + number + ".mp4");
    }
    // With 001 to 999 all queued, the next number is 1000, written with four digits and no further
    // padding.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", queued), dir + "clip_new1000.mp4");
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", {dir + "clip_new001.mp4"}), dir + "clip_new002.mp4");
}

TEST_F(OutputFileName, ANameAnotherRunIsWritingIsTaken) {
    // Its partial file reserves it until that run renames or removes it.
    Touch(".clip_new001.mp4.orbisk.part");
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/clip.avi", ".mp4", {}), dir + "clip_new002.mp4");
}

// "中" is 3 bytes in UTF-8; a folder entry holds at most 255 bytes.
TEST_F(OutputFileName, LongSourceNamesAreCutBetweenCharacters) {
    const auto chinese = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "\xe4\xb8\xad";
        return text;
    };
    // Worked sizes: 77 characters are 231 bytes, and "_new001.mp4" adds 11 for 242. With ".webm"
    // one more extension byte would split a 3-byte character, so a whole character goes, leaving
    // 76 characters and 240 bytes. A stem of 'a' is cut at exactly 231 bytes.
    const struct {
        std::string stem;
        const char* ext;
        std::string expected;  // the output's name
    } cases[] = {
        // 83 characters: 249 bytes of name, the file itself 253.
        {chinese(83), ".mp4", chinese(77) + "_new001.mp4"},
        {chinese(83), ".webm", chinese(76) + "_new001.webm"},
        {std::string(300, 'a').substr(0, 250), ".mp4", std::string(231, 'a') + "_new001.mp4"},
        // Short enough: as it is.
        {chinese(77), ".mp4", chinese(77) + "_new001.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ext);
        const std::string name = MakeOutputFileName(dir, "/videos/" + c.stem + ".mkv", c.ext, {});
        EXPECT_EQ(name, dir + c.expected);
        // A 242-byte name gives a partial file of a dot, the name and ".orbisk.part", 255 bytes in
        // all, which is exactly one folder entry.
        EXPECT_LE(name.size() - dir.size(), kMaxPlainPartialBase);
        // The partial file fits too, so the output can be written.
        int code = 0;
        PartialFile file;
        EXPECT_EQ(file.Create(name, code), PartialFile::Outcome::Created) << code;
    }
    // The number and extension stay when the name is taken.
    Touch(chinese(77) + "_new001.mp4");
    // Only the number changes when 001 is taken; the cut stem and the name's length stay the same.
    EXPECT_EQ(MakeOutputFileName(dir, "/videos/" + chinese(83) + ".mkv", ".mp4", {}),
              dir + chinese(77) + "_new002.mp4");
}

TEST_F(OutputFileName, FolderWithoutClosingSlash) {
    std::string folder = dir.substr(0, dir.size() - 1);
    // Without a trailing slash on the folder the result is still dir + name, and an empty folder
    // gives a bare name with no slash.
    EXPECT_EQ(MakeOutputFileName(folder, "/videos/clip.avi", ".mp4", {}), dir + "clip_new001.mp4");
    EXPECT_EQ(MakeOutputFileName("", "/videos/clip.avi", ".mp4", {}), "clip_new001.mp4");
}

}  // namespace
}  // namespace orbisk
