// The check that queues a task keeps its opening of the source for the task's
// run. A run must never convert what the file no longer holds, nor one opening
// serve two runs, and the kept opening must answer the run's stop.
#include "engine/transcode/ProbedSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TranscodeRun.h"
#include "engine/options/OptionParser.h"
#include "engine/transcode/InputDemuxer.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::Probe;

std::string Clip(int width) {
    const std::string size = std::to_string(width) + "x" + std::to_string(width * 3 / 4);
    return MakeMedia("probed-" + size + ".mp4",
                     "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=2 -c:v mpeg4 -q:v 1 -pix_fmt yuv420p");
}

// A copy of the 320x240 clip in a folder of the test's own, so it can be changed.
std::string OwnCopy(const std::string& name) {
    const std::string path = test::FreshTempFolder(name) + "/source.mp4";
    fs::copy_file(Clip(320), path);
    return path;
}

InputSpec SpecFor(const std::string& path, const std::string& optionText = "") {
    InputSpec spec;
    std::string error;
    EXPECT_TRUE(ParseInputOptions(optionText, spec, error)) << error;
    spec.fileName = path;
    return spec;
}

void Probed(const InputSpec& spec) {
    std::string error;
    ASSERT_TRUE(ProbeSource(spec, error)) << error;
}

struct TakeCase {
    const char* name;
    std::function<void(const std::string& path)> between;  // what happens after the check
    const char* runOptions;
    bool adopted;
};

class ProbedSourceTake : public testing::TestWithParam<TakeCase> {};

TEST_P(ProbedSourceTake, TheRunAdoptsOnlyAnOpeningOfTheUnchangedFileWithItsOptions) {
    const TakeCase& c = GetParam();
    const std::string path = OwnCopy(std::string("probed_take_") + c.name);
    Probed(SpecFor(path));
    c.between(path);
    KeptOpening kept = ProbedSource::Take(SpecFor(path, c.runOptions));
    EXPECT_EQ(kept.context != nullptr, c.adopted);
    EXPECT_EQ(kept.relay != nullptr, c.adopted);
    // One opening serves one run at most, and a stale one is gone.
    EXPECT_EQ(ProbedSource::Take(SpecFor(path, c.runOptions)).context, nullptr);
}

void Nothing(const std::string&) {}
void Appended(const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "more"; }
void Touched(const std::string& path) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
void Replaced(const std::string& path) {
    const std::string other = path + ".new";
    fs::copy_file(path, other);
    fs::rename(other, path);
}
void ProbedAnother(const std::string&) { Probed(SpecFor(Clip(160))); }

INSTANTIATE_TEST_SUITE_P(Cases, ProbedSourceTake,
                         testing::Values(TakeCase{"unchanged", Nothing, "", true},
                                         TakeCase{"other_options", Nothing, "-ss 0.5", false},
                                         TakeCase{"grown", Appended, "", false},
                                         TakeCase{"touched", Touched, "", false},
                                         TakeCase{"replaced", Replaced, "", false},
                                         TakeCase{"another_checked_since", ProbedAnother, "", false}),
                         [](const testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

TEST(ProbedSource, AFifoIsNeverKept) {
    const std::string path = test::FreshTempFolder("probed-fifo") + "/source.mp4";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The check reads the FIFO like any file: a writer feeds it the clip.
    std::thread writer([&] { std::ofstream(path, std::ios::binary) << test::ReadWholeFile(Clip(320)); });
    std::string error;
    const bool opened = ProbeSource(SpecFor(path), error);
    writer.join();
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(ProbedSource::Take(SpecFor(path)).context, nullptr);
}

TEST(ProbedSource, AnAdoptedOpeningAnswersTheRunsStop) {
    const std::string path = OwnCopy("probed-stop");
    Probed(SpecFor(path));
    std::atomic<bool> stop{false};
    InputDemuxer demuxer;
    std::string error;
    ASSERT_TRUE(demuxer.Open(SpecFor(path), error, &stop)) << error;
    // Adopted: nothing is left for another run.
    EXPECT_EQ(ProbedSource::Take(SpecFor(path)).context, nullptr);
    AVPacket* packet = av_packet_alloc();
    ASSERT_GE(demuxer.ReadPacket(packet), 0);
    av_packet_unref(packet);
    stop = true;
    // The file's own reads ask the stop: once the buffered bytes are used up, a read gives up.
    int ret = 0;
    while ((ret = demuxer.ReadPacket(packet)) >= 0) av_packet_unref(packet);
    av_packet_free(&packet);
    EXPECT_EQ(ret, AVERROR_EXIT);
}

// The fault the checks above guard against, end to end: a source replaced by
// another clip between queuing and running is converted as it is now.
TEST(ProbedSource, ARunConvertsTheSourceAsItIsWhenItRuns) {
    const std::string path = OwnCopy("probed-run");
    const std::string target = fs::path(path).parent_path() / "out.avi";
    Probed(SpecFor(path));
    const std::string other = path + ".new";
    fs::copy_file(Clip(160), other);
    fs::rename(other, path);
    const test::TranscodeRun run = test::RunTranscode(path, "", "-c:v mpeg4 -an", target);
    ASSERT_TRUE(run.result.completed) << run.result.error;
    EXPECT_EQ(Probe(target).Stream("video", "width"), "160");
}

}  // namespace
}  // namespace orbisk
