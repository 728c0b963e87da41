// orbisk-convert installed under a prefix: the engine from lib/orbisk/LibAV,
// the scratch folder in the user's cache folder, nothing beside the tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

// Fixture that lays out an install prefix under the temp folder: a copy of the tool in usr/bin,
// its engine reached through usr/lib/orbisk/LibAV, and an empty home. Removing the old tree first
// lets copy_file succeed and makes the cache folders fresh for the mode checks.
class InstalledTool : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path(TempDir()) / "installed";
        fs::remove_all(m_root);
        fs::create_directories(m_root / "usr/bin");
        fs::create_directories(m_root / "usr/lib/orbisk");
        fs::create_directories(m_root / "home");
        fs::copy_file(ConvertTool(), m_root / "usr/bin/orbisk-convert");
        fs::create_directory_symlink(fs::path(ORBISK_APP_DIR) / "LibAV", m_root / "usr/lib/orbisk/LibAV");
        // The tool reads these; nothing else in this test process does.
        setenv("HOME", (m_root / "home").c_str(), 1);
        // With no XDG_CACHE_HOME, the cache folder is expected under HOME, that is home/.cache.
        unsetenv("XDG_CACHE_HOME");
    }
    std::string Tool() const { return (m_root / "usr/bin/orbisk-convert").string(); }
    fs::path m_root;
};

TEST_F(InstalledTool, PreparesInTheUsersCacheFolderAndConverts) {
    const std::string source =
        MakeMedia("installed-source.mkv", "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v mpeg4");
    const fs::path out = m_root / "out";
    fs::create_directories(out);
    ToolResult plan = RunTool(Tool(), {"--plan", "--watermark", WhiteLogo(), "--output-dir", out.string(), source});
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    // The plan names the prepared watermark file between "movie=filename=" and ":format_name=";
    // the path is the text between those two markers.
    const std::string key = "movie=filename=";
    const size_t movie = plan.out.find(key);
    ASSERT_NE(movie, std::string::npos) << plan.out;
    const size_t end = plan.out.find(":format_name=", movie);
    ASSERT_NE(end, std::string::npos) << plan.out;
    const fs::path prepared = plan.out.substr(movie + key.size(), end - movie - key.size());
    const fs::path scratch = m_root / "home/.cache/orbisk/Tmp";
    // The prepared file lies in a per-run folder, so two parent_path steps reach the scratch
    // folder.
    EXPECT_EQ(prepared.parent_path().parent_path(), scratch) << prepared;
    EXPECT_FALSE(fs::exists(prepared.parent_path())) << "the run's own folder is removed";
    // Each of the three folder levels must be readable only by its owner, mode 0700.
    for (const fs::path& made : {m_root / "home/.cache", m_root / "home/.cache/orbisk", scratch}) {
        struct stat info {};
        ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made << " is made for this user only";
    }

    ToolResult run = RunTool(Tool(), {"-q", "--output-dir", out.string(), source});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Probe((out / "installed-source_new001.mp4").string()).ok);
    // Exactly one entry means only the copied tool is in usr/bin after a real conversion.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "usr/bin"), fs::directory_iterator()), 1)
        << "nothing is written beside the tool";
}

}  // namespace
}  // namespace orbisk::test
