// How a run ends on sources and settings that users really hand over: a start
// past the end, a source that cannot be read to its end, a frame rate that
// turns one packet into thousands of frames, and the texts a failure shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "TranscodeRun.h"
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

// ---------------------------------------------------------------------------
// A file that fails to read past a given byte with EIO, as a failing disk or a
// network share that went away does. FFmpeg's file protocol calls read(); the
// definition below stands in for the C library's in this test program.

std::atomic<dev_t> g_failingDevice{0};
std::atomic<ino_t> g_failingInode{0};
std::atomic<off_t> g_failFrom{0};
std::atomic<int> g_failWith{EIO};

// From byte `from` on, reads of the file fail with `code`: EIO as a failing
// disk, EAGAIN as a source that has nothing more to give yet (a stalled share).
void FailReadsOf(const std::string& path, off_t from, int code = EIO) {
    g_failWith = code;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    g_failingDevice = info.st_dev;
    g_failingInode = info.st_ino;
    g_failFrom = from;
}

}  // namespace
}  // namespace orbisk

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    using namespace orbisk;
    struct stat info {};
    if (g_failingInode != 0 && ::fstat(fd, &info) == 0 && info.st_ino == g_failingInode &&
        info.st_dev == g_failingDevice) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= g_failFrom) {
            errno = g_failWith;
            return -1;
        }
        count = std::min<size_t>(count, static_cast<size_t>(g_failFrom - at));
    }
    return ::syscall(SYS_read, fd, buffer, count);
}

namespace orbisk {
namespace {

std::string Source() {
    return MakeMedia("endings-av.mp4",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart");
}

std::string OutputPath(const std::string& name) { return (fs::path(TempDir()) / name).string(); }

const char* const kMp4Text = " -b:a 64k -b:v 200k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -pix_fmt yuv420p -sn";

// A task whose output would receive nothing at all fails with a reason
// instead of leaving an empty file that claims success.
TEST(TranscoderEndings, NothingReachingTheOutputFails) {
    const struct {
        const char* name;
        const char* input;
        const char* output;
    } cases[] = {
        {"OutputStartPastTheEnd", "", " -ss 30 -t 5"},
        {"InputStartPastTheEnd", " -ss 30", " -t 5"},
        {"AudioOnlyStartPastTheEnd", " -vn", " -ss 30 -vn -c:a libmp3lame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = OutputPath(std::string("empty-") + c.name + ".mp4");
        TaskControl control;
        TranscodeRun outcome = RunTranscode(Source(), c.input, std::string(kMp4Text) + c.output, target, &control);
        EXPECT_FALSE(outcome.result.completed);
        EXPECT_NE(outcome.result.error.find("nothing to convert"), std::string::npos) << outcome.result.error;
        EXPECT_FALSE(fs::exists(target));
    }
    // A start inside the source still converts.
    const std::string target = OutputPath("start-inside.mp4");
    TaskControl control;
    TranscodeRun outcome = RunTranscode(Source(), "", std::string(kMp4Text) + " -ss 1.5", target, &control);
    EXPECT_TRUE(outcome.result.completed) << outcome.result.error;
}

// An input/output error in the middle of the source is a failure with its
// reason, not the end of the source.
TEST(TranscoderEndings, ReadErrorInTheMiddleFailsWithItsReason) {
    const std::string source = OutputPath("failing-disk.mp4");
    fs::copy_file(Source(), source, fs::copy_options::overwrite_existing);
    FailReadsOf(source, static_cast<off_t>(fs::file_size(source) / 2));
    const std::string target = OutputPath("from-failing-disk.mkv");
    TaskControl control;
    TranscodeRun outcome = RunTranscode(source, "", " -c:v mpeg4 -c:a mp2", target, &control);
    g_failingInode = 0;
    EXPECT_FALSE(outcome.result.completed);
    EXPECT_NE(outcome.result.error.find("Input/output error"), std::string::npos) << outcome.result.error;
    EXPECT_FALSE(fs::exists(target));
}

// A source that stops delivering data leaves FFmpeg retrying; the stop flag is
// its interrupt callback, so the first stop ends the wait and the task.
TEST(TranscoderEndings, AStopEndsAWaitForDataThatNeverComes) {
    const std::string source = OutputPath("stalled.mp4");
    fs::copy_file(Source(), source, fs::copy_options::overwrite_existing);
    FailReadsOf(source, static_cast<off_t>(fs::file_size(source) / 2), EAGAIN);
    const std::string target = OutputPath("from-stalled.mkv");
    TaskControl control;
    TranscodeRun outcome;
    std::atomic<bool> ended{false};
    std::thread run([&] {
        outcome = RunTranscode(source, "", " -c:v mpeg4 -c:a mp2", target, &control);
        ended = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(ended) << "the run waits for the data";
    const auto stop = std::chrono::steady_clock::now();
    control.RequestStop();
    run.join();
    g_failingInode = 0;
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
    EXPECT_TRUE(outcome.result.stopped) << outcome.result.error;
    EXPECT_FALSE(outcome.result.completed) << "what was read is no whole file";
    EXPECT_FALSE(fs::exists(target));
}

// A FIFO as source: converted whole while a writer feeds it, and left at the
// first stop while nobody writes (opening it waits for no writer).
TEST(TranscoderEndings, AFifoSourceConvertsAndAStopEndsItsWait) {
    const std::string fed = OutputPath("fed.fifo");
    const std::string silent = OutputPath("silent.fifo");
    for (const std::string& fifo : {fed, silent}) {
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    }
    const std::string source = MakeMedia("endings-fifo.mkv",
                                         "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                         "-f lavfi -i sine=sample_rate=44100:duration=2 -c:v mpeg4 -c:a mp2 -shortest");
    // The writer lets go of the command's output first: opening the FIFO waits for the reader.
    test::RunCommand("(cat " + test::ShellQuote(source) + " > " + test::ShellQuote(fed) + ") >/dev/null 2>&1 &");
    const std::string whole = OutputPath("from-fifo.mkv");
    fs::remove(whole);
    TranscodeRun outcome = RunTranscode(fed, "", " -c:v mpeg4 -c:a mp2", whole);
    EXPECT_TRUE(outcome.result.completed) << outcome.result.error;
    EXPECT_EQ(Probe(whole).StreamCount("video"), 1);
    EXPECT_EQ(Probe(whole).StreamCount("audio"), 1);

    const std::string target = OutputPath("from-silent-fifo.mkv");
    TaskControl control;
    std::thread run([&] { outcome = RunTranscode(silent, "", " -c:v mpeg4 -c:a mp2", target, &control); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stop = std::chrono::steady_clock::now();
    control.RequestStop();
    run.join();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(2));
    EXPECT_FALSE(outcome.result.completed);
    EXPECT_TRUE(outcome.result.stopped) << outcome.result.error;
    EXPECT_FALSE(fs::exists(target));
}

// One packet of a two-frame source becomes thousands of frames at a high
// output rate: a stop takes effect at the next frame, not after all of them.
TEST(TranscoderEndings, StopTakesEffectWithinOnePacketsFrames) {
    const std::string sparse =
        MakeMedia("endings-sparse.mkv", "-f lavfi -i testsrc=size=64x48:rate=1:duration=4 -c:v mpeg4 -q:v 5");
    const std::string target = OutputPath("stopped-in-packet.mp4");  // MP4 keeps a constant rate
    TaskControl control;
    TranscodeRun outcome =
        RunTranscode(sparse, "", " -r 1000 -c:v mpeg4 -an", target, &control, [&](const TranscodeProgress& r) {
            if (r.videoFrames >= 10) control.RequestStop();
        });
    EXPECT_TRUE(outcome.result.stopped) << outcome.result.error;
    ASSERT_FALSE(outcome.reports.empty());
    EXPECT_LT(outcome.reports.back().videoFrames, 20) << "frames went on being made after the stop";
    EXPECT_FALSE(fs::exists(target));
}

// An output -t (how a clip within the first minute reaches the engine) ends
// the read once every stream has passed it: the source's 20 s are not read
// and decoded to give 1 s. Each stream's own end counts, picture or sound
// alone too; serial and threaded engines stop at the same packet and write
// the same file.
TEST(TranscoderEndings, AnOutputLengthEndsTheRead) {
    const std::string longSource =
        MakeMedia("endings-long.mkv",
                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=20 "
                  "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                  "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a libmp3lame -b:a 32k -shortest");
    const struct {
        const char* name;
        const char* output;
        const char* kept;  // the stream whose length is judged
    } cases[] = {
        {"both.mp4", " -c:v libx264 -preset ultrafast -c:a aac", "video"},
        {"picture.mp4", " -c:v libx264 -preset ultrafast -an", "video"},
        {"sound.m4a", " -vn -c:a aac", "audio"},
    };
    const auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole source, read to its end, for the count of the packets of
        // the streams converted (the others' are skipped unread).
        const TranscodeRun whole = RunTranscode(longSource, "", c.output, OutputPath(std::string("whole-") + c.name));
        ASSERT_TRUE(whole.result.completed) << whole.result.error;
        const int64_t allPackets = whole.reports.back().packetsRead;
        ASSERT_GE(allPackets, 400);  // 500 pictures, some 380 sound packets

        const std::string serial = OutputPath(std::string("serial-1s-") + c.name);
        const std::string threaded = OutputPath(std::string("threaded-1s-") + c.name);
        setenv("ORBISK_ENCODER_THREADS", "0", 1);
        const TranscodeRun one = RunTranscode(longSource, "", std::string(" -t 1") + c.output, serial);
        unsetenv("ORBISK_ENCODER_THREADS");
        const TranscodeRun two = RunTranscode(longSource, "", std::string(" -t 1") + c.output, threaded);
        ASSERT_TRUE(one.result.completed) << one.result.error;
        ASSERT_TRUE(two.result.completed) << two.result.error;

        // A second is a twentieth of the source; what a decoder holds back
        // before its first picture adds a few packets, never another second.
        const int64_t read = one.reports.back().packetsRead;
        EXPECT_GE(read, allPackets / 25);
        EXPECT_LT(read, allPackets / 10) << "the read went on past the output's end";
        EXPECT_EQ(two.reports.back().packetsRead, read);

        EXPECT_NEAR(std::stod(Probe(serial).Stream(c.kept, "duration")), 1.0, 0.1);
        const std::string bytes = readAll(serial);
        ASSERT_GT(bytes.size(), 1000u);
        EXPECT_TRUE(readAll(threaded) == bytes) << threaded << " differs from " << serial;
    }
}

TEST(TranscoderEndings, RatesAndThreadCountsBeyondUseAreRefused) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {" -r 1000", true},     {" -r 1001", false},   {" -r 100000", false},       {" -r 30000/1001", true},
        {" -threads 64", true}, {" -threads 0", true}, {" -threads 100000", false}, {" -threads:v 5000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OutputSpec output;
        std::string error;
        EXPECT_EQ(ParseOutputOptions(c.text, output, error), c.accepted) << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("at most"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace orbisk
