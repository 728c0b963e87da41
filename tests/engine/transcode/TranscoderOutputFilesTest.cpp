// What a run leaves in its output folder: the final name only for a whole file,
// the partial file while it runs, nothing after a stop or a failure, names
// kept apart between runs into one folder, and names that read as URLs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "TranscodeRun.h"
#include "engine/api/PartialFile.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::Probe;
using test::RunTranscode;
using test::TempDir;
using test::TranscodeRun;

constexpr const char* kMp4Text = " -c:v libx264 -preset ultrafast -c:a aac";

std::string Source() {
    return fs::absolute(MakeMedia("outputs-av.mp4",
                                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                  "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"))
        .string();
}

std::string Folder(const std::string& name) {
    const fs::path folder = fs::path(TempDir()) / name;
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

TEST(TranscoderOutputFiles, TheFinalNameAppearsOnlyWhenTheFileIsWhole) {
    const std::string folder = Folder("whole");
    const std::string target = folder + "clip_new001.mp4";
    std::vector<std::set<std::string>> seen;
    TranscodeRun run = RunTranscode(Source(), "", kMp4Text, target, nullptr,
                                    [&](const TranscodeProgress&) { seen.push_back(Entries(folder)); });
    ASSERT_TRUE(run.result.completed) << run.result.error;
    ASSERT_GT(seen.size(), 2u);
    // Every report, the first (nothing written yet) to the last before the
    // trailer, sees only the hidden partial file; the events name the final one.
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i], std::set<std::string>{".clip_new001.mp4.orbisk.part"}) << "report " << i;
    EXPECT_EQ(seen.back(), std::set<std::string>{"clip_new001.mp4"}) << "the report after the trailer";
    EXPECT_EQ(run.reports.front().outputFile, target);
    EXPECT_EQ(Entries(folder), std::set<std::string>{"clip_new001.mp4"});
    const test::ProbeResult probe = Probe(target);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    EXPECT_EQ(probe.StreamCount("audio"), 1);
}

TEST(TranscoderOutputFiles, AStopOrAFailureLeavesNeitherName) {
    const struct {
        const char* name;
        const char* text;
        bool stop;
    } cases[] = {
        {"stopped", kMp4Text, true},
        // The encoder refuses its settings after the output was created.
        {"refused", " -c:v libx264 -preset no-such-preset -c:a aac", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Folder(c.name);
        TaskControl control;
        int reports = 0;
        const auto stopAtThird = [&](const TranscodeProgress&) {
            if (c.stop && ++reports == 3) control.RequestStop();
        };
        TranscodeRun run = RunTranscode(Source(), "", c.text, folder + "clip.mp4", &control, stopAtThird);
        EXPECT_FALSE(run.result.completed);
        EXPECT_EQ(run.result.stopped, c.stop) << run.result.error;
        EXPECT_EQ(run.result.error.empty(), c.stop) << run.result.error;
        ASSERT_FALSE(run.reports.empty());
        EXPECT_EQ(run.reports.front().outputFile, folder + "clip.mp4");
        EXPECT_TRUE(Entries(folder).empty());
    }
}

TEST(TranscoderOutputFiles, RunsIntoOneFolderNeverShareAName) {
    const std::string folder = Folder("two-runs");
    const std::string first = folder + "clip_new001.mp4";
    // The first run holds its name, paused right after creating its file.
    TaskControl held;
    held.Pause();
    std::mutex mutex;
    bool created = false;
    TranscodeRun firstRun;
    std::thread worker([&] {
        InputSpec input;
        OutputSpec output;
        std::string error;
        EXPECT_TRUE(ParseOutputOptions(kMp4Text, output, error)) << error;
        input.fileName = Source();
        output.fileName = first;
        output.takeNextFreeNumber = true;
        firstRun.result = Transcoder::Run(input, output, held, [&](const TranscodeProgress& report) {
            std::lock_guard lock(mutex);
            created = true;
            firstRun.reports.push_back(report);
        });
    });
    // Up to a minute: a loaded machine may be slow to open the source.
    for (int wait = 0; wait < 6000; ++wait) {
        {
            std::lock_guard lock(mutex);
            if (created) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(created) << "the first run made its file";
    }
    // The second asks for the same name while the first writes it: it moves
    // on to the next number, and a later run's clean-up leaves the live
    // partial file alone.
    InputSpec input;
    OutputSpec output;
    std::string error;
    ASSERT_TRUE(ParseOutputOptions(kMp4Text, output, error)) << error;
    input.fileName = Source();
    output.fileName = first;
    output.takeNextFreeNumber = true;
    TaskControl control;
    std::vector<TranscodeProgress> reports;
    const TranscodeResult second =
        Transcoder::Run(input, output, control, [&](const TranscodeProgress& report) { reports.push_back(report); });
    held.Resume();
    worker.join();

    ASSERT_TRUE(second.completed) << second.error;
    ASSERT_TRUE(firstRun.result.completed) << firstRun.result.error;
    EXPECT_EQ(firstRun.reports.front().outputFile, first);
    EXPECT_EQ(reports.front().outputFile, folder + "clip_new002.mp4");
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"clip_new001.mp4", "clip_new002.mp4"}));
    EXPECT_TRUE(Probe(first).ok);
    EXPECT_TRUE(Probe(folder + "clip_new002.mp4").ok);
}

// Another program knows nothing of partial files and may make a file under
// the final name while the run writes: it is never replaced. A numbered name
// moves on to the next free number, and the last report names it; any other
// name fails the task, leaving nothing of it.
TEST(TranscoderOutputFiles, AFinalNameTakenMeanwhileIsNeverReplaced) {
    const struct {
        const char* name;
        bool nextFree;
    } cases[] = {{"numbered", true}, {"fixed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Folder(std::string("overtaken-") + c.name);
        const std::string target = folder + "clip_new001.mp4";
        InputSpec input;
        OutputSpec output;
        std::string error;
        ASSERT_TRUE(ParseOutputOptions(kMp4Text, output, error)) << error;
        input.fileName = Source();
        output.fileName = target;
        output.takeNextFreeNumber = c.nextFree;
        TaskControl control;
        std::vector<TranscodeProgress> reports;
        const TranscodeResult result = Transcoder::Run(input, output, control, [&](const TranscodeProgress& report) {
            if (reports.empty()) std::ofstream(target) << "theirs";
            reports.push_back(report);
        });
        EXPECT_EQ(ReadAll(target), "theirs");
        ASSERT_FALSE(reports.empty());
        if (c.nextFree) {
            ASSERT_TRUE(result.completed) << result.error;
            EXPECT_EQ(reports.back().outputFile, folder + "clip_new002.mp4");
            EXPECT_EQ(Entries(folder), (std::set<std::string>{"clip_new001.mp4", "clip_new002.mp4"}));
            EXPECT_TRUE(Probe(folder + "clip_new002.mp4").ok);
        } else {
            EXPECT_FALSE(result.completed);
            EXPECT_NE(result.error.find("already exists"), std::string::npos) << result.error;
            EXPECT_EQ(Entries(folder), std::set<std::string>{"clip_new001.mp4"});
        }
    }
}

// "file:v.mp4" is a file of that name in the working folder. The second pass
// of +faststart reads back what was written: the same file, never "v.mp4".
TEST(TranscoderOutputFiles, AFileColonNameIsWrittenAndReadBackByTheSamePath) {
    const std::string source = Source();
    const std::string folder = Folder("colon");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    { std::ofstream("v.mp4") << "unrelated"; }
    TranscodeRun run = RunTranscode(source, "", std::string(kMp4Text) + " -movflags +faststart", "file:v.mp4");
    fs::current_path(before);

    ASSERT_TRUE(run.result.completed) << run.result.error;
    EXPECT_EQ(Entries(folder), (std::set<std::string>{"file:v.mp4", "v.mp4"}));
    EXPECT_EQ(ReadAll(folder + "v.mp4"), "unrelated");
    const std::string bytes = ReadAll(folder + "file:v.mp4");
    const size_t moov = bytes.find("moov");
    const size_t mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat) << "the index was moved to the front";
    const test::ProbeResult probe = Probe(folder + "file:v.mp4");
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    EXPECT_EQ(probe.StreamCount("audio"), 1);
}

}  // namespace
}  // namespace orbisk
