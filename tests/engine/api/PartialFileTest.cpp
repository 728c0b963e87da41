// Partial files: their names, the final name only once committed, the
// reservation they make, and the clean-up that removes only abandoned ones.
#include "engine/api/PartialFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;

std::string Folder(const std::string& name) {
    const fs::path folder = fs::path(test::TempDir()) / name;
    fs::create_directories(folder);
    return folder.string() + "/";
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "中" is 3 bytes in UTF-8.
std::string Chinese(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xe4\xb8\xad";
    return text;
}

bool ValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

TEST(PartialFileName, HiddenBesideTheFinalNameAndAlwaysFitting) {
    const struct {
        std::string final;
        std::string partial;
    } cases[] = {
        {"/out/clip_new001.mp4", "/out/.clip_new001.mp4.orbisk.part"},
        {"clip.mkv", ".clip.mkv.orbisk.part"},
        // A name that reads as a URL stays a name in this folder.
        {"file:v.mp4", ".file:v.mp4.orbisk.part"},
        {"/o.d/x", "/o.d/.x.orbisk.part"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PartialFileName(c.final), c.partial) << c.final;
        EXPECT_TRUE(IsPartialFileName(fs::path(c.partial).filename().string())) << c.partial;
    }
    for (const char* other : {"clip.part", ".part", ".orbisk.part", ".clip.mp4.part", "clip.mp4.orbisk.part"})
        EXPECT_FALSE(IsPartialFileName(other)) << other;

    // The longest names a folder holds still get a partial name that fits,
    // cut between characters, and two of them with the same start differ.
    const std::string longA = "/out/" + Chinese(81) + "_new001.mp4";
    const std::string longB = "/out/" + Chinese(81) + "_new002.mp4";
    ASSERT_LE(fs::path(longA).filename().string().size(), kMaxFileNameBytes);
    for (const std::string& name : {longA, longB}) {
        const std::string partial = fs::path(PartialFileName(name)).filename().string();
        EXPECT_LE(partial.size(), kMaxFileNameBytes);
        EXPECT_TRUE(ValidUtf8(partial)) << partial;
        EXPECT_TRUE(IsPartialFileName(partial)) << partial;
    }
    EXPECT_NE(PartialFileName(longA), PartialFileName(longB));
}

TEST(PartialFileName, CutAtCharacterKeepsWholeCharacters) {
    const std::string mixed = "ab" + Chinese(2) + "\xf0\x9f\x8e\xac" + "z";  // 2 + 6 + 4 + 1 bytes
    const struct {
        size_t max;
        std::string expected;
    } cases[] = {
        {100, mixed},
        {13, mixed},
        {12, "ab" + Chinese(2) + "\xf0\x9f\x8e\xac"},
        {11, "ab" + Chinese(2)},
        {9, "ab" + Chinese(2)},
        {8, "ab" + Chinese(2)},
        {7, "ab" + Chinese(1)},
        {3, "ab"},
        {2, "ab"},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CutAtCharacter(mixed, c.max), c.expected) << c.max;
    // Bytes that are not UTF-8 are cut where the limit falls.
    EXPECT_EQ(CutAtCharacter("caf\xe9-x", 4), "caf\xe9");
}

TEST(PartialFile, TheFinalNameAppearsOnlyOnCommit) {
    const std::string folder = Folder("commit");
    const std::string final = folder + "clip_new001.mp4";
    int code = 0;
    {
        PartialFile file;
        ASSERT_EQ(file.Create(final, code), PartialFile::Outcome::Created) << code;
        { std::ofstream(file.Path(), std::ios::binary) << "whole"; }
        EXPECT_EQ(Entries(folder), std::set<std::string>{".clip_new001.mp4.orbisk.part"});
        // While it is written the name is reserved, for this process as for others.
        EXPECT_TRUE(OutputNameTaken(final));
        PartialFile second;
        EXPECT_EQ(second.Create(final, code), PartialFile::Outcome::Taken);
        ASSERT_EQ(file.Commit(), 0);
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>{"clip_new001.mp4"});
    EXPECT_EQ(ReadAll(final), "whole");

    // A final name that exists is taken, and stays as it was.
    PartialFile again;
    EXPECT_EQ(again.Create(final, code), PartialFile::Outcome::Taken);
    EXPECT_EQ(ReadAll(final), "whole");
}

TEST(PartialFile, UncommittedOrOvertakenFilesLeaveNothing) {
    const std::string folder = Folder("discard");
    int code = 0;
    {
        PartialFile file;
        ASSERT_EQ(file.Create(folder + "dropped.mp4", code), PartialFile::Outcome::Created);
    }
    EXPECT_TRUE(Entries(folder).empty());

    // Another program takes the final name while the file is written: the
    // commit never replaces it, and the partial file goes with its object.
    const std::string final = folder + "overtaken.mp4";
    {
        PartialFile file;
        ASSERT_EQ(file.Create(final, code), PartialFile::Outcome::Created);
        { std::ofstream(final) << "theirs"; }
        EXPECT_EQ(file.Commit(), EEXIST);
    }
    EXPECT_EQ(Entries(folder), std::set<std::string>{"overtaken.mp4"});
    EXPECT_EQ(ReadAll(final), "theirs");
    // Committed under another name instead, the file keeps what was written.
    {
        PartialFile file;
        ASSERT_EQ(file.Create(final + ".x", code), PartialFile::Outcome::Created);
        { std::ofstream(file.Path(), std::ios::binary) << "ours"; }
        EXPECT_EQ(file.CommitAs(final), EEXIST);
        ASSERT_EQ(file.CommitAs(folder + "moved.mp4"), 0);
        EXPECT_EQ(file.FinalPath(), folder + "moved.mp4");
    }
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"overtaken.mp4", "moved.mp4"}));
    EXPECT_EQ(ReadAll(folder + "moved.mp4"), "ours");
    std::filesystem::remove(folder + "moved.mp4");

    // The longest names a folder holds are written too, their partial file
    // under its shortened name.
    const std::string longest = folder + Chinese(81) + "_new001.mp4";
    {
        PartialFile file;
        ASSERT_EQ(file.Create(longest, code), PartialFile::Outcome::Created) << code;
        EXPECT_NE(file.Path(), PartialFileName(folder + Chinese(81) + "_new002.mp4"));
        ASSERT_EQ(file.Commit(), 0);
    }
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"overtaken.mp4", Chinese(81) + "_new001.mp4"}));

    // A name the file system cannot hold fails with its reason.
    PartialFile tooLong;
    EXPECT_EQ(tooLong.Create(folder + std::string(300, 'x'), code), PartialFile::Outcome::Failed);
    EXPECT_EQ(code, ENAMETOOLONG);
}

// A child process that creates a partial file and then lives until killed.
pid_t WriterProcess(const std::string& final) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        PartialFile file;
        int code = 0;
        const char answer = file.Create(final, code) == PartialFile::Outcome::Created ? 'y' : 'n';
        if (::write(ready[1], &answer, 1) != 1) _exit(1);
        for (;;) ::pause();
    }
    char answer = 0;
    ::close(ready[1]);
    const bool created = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
    EXPECT_TRUE(created);
    return child;
}

TEST(PartialFile, CleanUpRemovesOnlyWhatNoLiveProcessWrites) {
    const std::string folder = Folder("cleanup");
    const pid_t live = WriterProcess(folder + "live.mp4");
    const pid_t dead = WriterProcess(folder + "dead.mp4");
    ASSERT_GT(live, 0);
    ASSERT_GT(dead, 0);
    ::kill(dead, SIGKILL);
    ::waitpid(dead, nullptr, 0);

    // What is not this program's partial file stays whatever it is.
    { std::ofstream(folder + ".download.mp4.part") << "x"; }
    { std::ofstream(folder + "plain.mp4") << "x"; }
    fs::create_symlink(folder + "plain.mp4", folder + ".link.mp4.orbisk.part");
    ASSERT_EQ(::mkfifo((folder + ".fifo.mp4.orbisk.part").c_str(), 0600), 0);

    EXPECT_EQ(RemoveAbandonedPartialFiles(folder), 1);
    EXPECT_EQ(Entries(folder), (std::set<std::string>{".live.mp4.orbisk.part", ".download.mp4.part", "plain.mp4",
                                                      ".link.mp4.orbisk.part", ".fifo.mp4.orbisk.part"}));
    // The name the dead run held is free again; the live run's is not.
    EXPECT_FALSE(OutputNameTaken(folder + "dead.mp4"));
    EXPECT_TRUE(OutputNameTaken(folder + "live.mp4"));

    ::kill(live, SIGKILL);
    ::waitpid(live, nullptr, 0);
    EXPECT_EQ(RemoveAbandonedPartialFiles(folder), 1);
    EXPECT_FALSE(fs::exists(folder + ".live.mp4.orbisk.part"));
    EXPECT_EQ(RemoveAbandonedPartialFiles(folder + "missing"), 0);
}

}  // namespace
}  // namespace orbisk
