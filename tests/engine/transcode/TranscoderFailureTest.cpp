// How a run ends when it cannot or must not finish, how it treats files, and
// how it answers pause and stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/options/OptionParser.h"
#include "engine/transcode/OutputMuxer.h"
#include "engine/transcode/Transcoder.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::Probe;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::string Source() {
    return MakeMedia("failure-av.mp4",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
}

// Only joins TempDir and the name into a path; nothing is created, so tests can check afterwards
// whether a run left a file there.
std::string OutputPath(const std::string& name) { return (fs::path(TempDir()) / name).string(); }

// Reads the whole file as raw bytes; if it cannot be opened the stream yields nothing and the
// result is empty, which never equals the "keep me" the file tests look for.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bundles the two specs that Transcoder::Run takes, so one parsed task can be handed around and
// changed field by field before the run.
struct Task {
    InputSpec input;
    OutputSpec output;
};

// Parse failure is a non-fatal EXPECT, so the test still goes on with whatever the parser filled
// in.
Task MakeTask(const std::string& source, const std::string& outputText, const std::string& target) {
    Task task;
    std::string error;
    EXPECT_TRUE(ParseOutputOptions(outputText, task.output, error)) << error;
    // The file names are set after parsing, so they replace anything the option text may have put
    // in those fields.
    task.input.fileName = source;
    task.output.fileName = target;
    return task;
}

// Tests that do not watch progress get a default-constructed sink.
TranscodeResult RunTask(const Task& task, TaskControl& control, const ProgressSink& sink = {}) {
    return Transcoder::Run(task.input, task.output, control, sink);
}

// Starts with a space because it is appended straight after a source path, both for the parser and
// in the ffmpeg command lines built below.
const char* const kMp4Text = " -b:a 64k -b:v 200k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -pix_fmt yuv420p -sn";

// ---------------------------------------------------------------------------
// Refusals: each fails with a text that says what is wrong and leaves no file.

struct RefusalCase {
    // Gives both the test's suffix in the suite and the stem of the target file, so each case
    // writes to its own path.
    const char* name;
    // When true, the source is a name in the temp folder that no fixture makes, instead of the
    // real clip.
    bool missingSource;
    // Settings the option parser would already refuse are made by hand, to
    // show the run refuses them too when it is handed them some other way.
    void (*tweak)(OutputSpec&);
    const char* expectedText;  // must appear in the error
};

// An empty fixture; each case's data comes in through GetParam.
class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, FailsWithReasonAndLeavesNoFile) {
    const RefusalCase& c = GetParam();
    const std::string source = c.missingSource ? OutputPath("no-such-source.mp4") : Source();
    const std::string target = OutputPath(std::string(c.name) + ".mp4");
    Task task = MakeTask(source, kMp4Text, target);
    // Runs after MakeTask, so a hand-made setting overrides the parsed one; for example,
    // UnknownEncoder turns the parsed libx264 into "nosuchencoder".
    c.tweak(task.output);
    TaskControl control;
    TranscodeResult result = RunTask(task, control);
    // A refusal has to be told apart from a stop as well as from success, so both flags must be
    // false.
    EXPECT_FALSE(result.completed);
    EXPECT_FALSE(result.stopped);
    // Only a substring is checked, so the run may add its own wording around the expected text.
    EXPECT_NE(result.error.find(c.expectedText), std::string::npos) << result.error;
    // Refused runs must not leave a partly written target behind.
    EXPECT_FALSE(fs::exists(target));
}

// Each row is {name, missingSource, tweak, expected text}; the lambdas have no captures, so they
// convert to the plain function pointer the struct holds.
const RefusalCase kRefusals[] = {
    {"MissingSource", true, [](OutputSpec&) {}, "no-such-source.mp4: No such file or directory"},
    {"UnknownOption", false,
     [](OutputSpec& o) {
         // Appended as a raw entry, past the parser that would already reject the name.
         o.options.push_back({"nosuchoption", "", "1", 0});
     },
     "nosuchoption"},
    {"UnknownEncoder", false, [](OutputSpec& o) { o.videoCodec = "nosuchencoder"; }, "Unknown encoder 'nosuchencoder'"},
    {"AudioEncoderForVideo", false, [](OutputSpec& o) { o.videoCodec = "aac"; }, "Invalid encoder type 'aac'"},
    {"UnknownMuxer", false, [](OutputSpec& o) { o.format = "nosuchmuxer"; }, "nosuchmuxer"},
    {"UnknownPixelFormat", false, [](OutputSpec& o) { o.pixelFormat = "nosuchformat"; }, "nosuchformat"},
    {"BadFilterGraph", false, [](OutputSpec& o) { o.videoFilter = "nosuchfilter=1"; }, "nosuchfilter"},
    {"EncoderRefusesSize", false,
     [](OutputSpec& o) {
         // The scale filter below makes 100x100 pictures, a size the expected text says H.263
         // refuses.
         o.videoCodec = "h263";
         // The pixel format parsed from kMp4Text is cleared, leaving the picture size as the
         // setting under test.
         o.pixelFormat.clear();
         o.videoFilter = "scale=100:100";
     },
     // FFmpeg's own reason, which it only logs, travels with the failure.
     "not valid for the H.263 codec"},
    {"MissingWatermarkImage", false,
     [](OutputSpec& o) { o.videoFilter = "movie=/nonexistent/wm.png [wm]; [in] [wm] overlay=0:0 [out]"; },
     "/nonexistent/wm.png"},
    {"MuxerRefusesCodec", false,
     [](OutputSpec& o) {
         // FLV with AC-3 audio is expected to fail only when the header is written, after the
         // streams are set up.
         o.format = "flv";
         o.audioCodec = "ac3";
     },
     "Could not write header"},
};

// gtest requires test names made of letters, digits and underscores, so each case's name must keep
// to those.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ProbeInput opens a source without running a transcode and reports failure through the error
// string.
TEST(TranscoderProbe, OpensGoodSourceAndNamesMissingOne) {
    std::string error;
    InputSpec input;
    input.fileName = Source();
    EXPECT_TRUE(Transcoder::ProbeInput(input, error)) << error;

    input.fileName = OutputPath("absent.avi");
    EXPECT_FALSE(Transcoder::ProbeInput(input, error));
    // Here the whole text is fixed: the path, a colon and the system's reason.
    EXPECT_EQ(error, input.fileName + ": No such file or directory");

    // A forced demuxer that does not fit the file is refused too.
    input.fileName = Source();
    // Forces the WAV demuxer onto the MP4 clip.
    input.format = "wav";
    EXPECT_FALSE(Transcoder::ProbeInput(input, error));
    // rfind with position 0 is the starts-with idiom: the error must begin with the path and ": ",
    // while the rest of the text is not checked.
    EXPECT_EQ(error.rfind(input.fileName + ": ", 0), 0u) << error;
}

// Checks both a normal muxer target and a picture target; each must be refused with its own
// reason, and the existing bytes must stay as they were.
TEST(TranscoderFiles, NeverWritesOverAnExistingFile) {
    // The picture muxer would open its files itself, past the exclusive
    // creation every other muxer's file goes through: it is refused.
    const struct {
        const char* name;
        const char* text;
        const char* reason;
    } cases[] = {{"existing.mp4", kMp4Text, "already exists"},
                 {"existing.jpg", " -c:v mjpeg -an", "cannot be written"}};
    // SCOPED_TRACE labels any failure with the case's file name, since both cases share one loop
    // body.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string target = OutputPath(each.name);
        { std::ofstream(target) << "keep me"; }
        // The target already holds "keep me", written and closed in the block above, before the
        // run starts.
        Task task = MakeTask(Source(), each.text, target);
        TaskControl control;
        TranscodeResult result = RunTask(task, control);
        EXPECT_FALSE(result.completed);
        // The error has to name the file as well as the reason.
        EXPECT_NE(result.error.find(target), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(each.reason), std::string::npos) << result.error;
        // Checking the content, not only existence, shows the run did not truncate or rewrite the
        // file before refusing.
        EXPECT_EQ(ReadAll(target), "keep me");
    }
}

// A target with the _newNNN suffix may move on to a free number when takeNextFreeNumber is set.
TEST(TranscoderFiles, ATakenNameOfTheNumberedSeriesMovesOnToTheNextFreeNumber) {
    const fs::path folder = fs::path(TempDir()) / "numbered";
    fs::create_directories(folder);
    // Number 001 is taken by an ordinary file.
    const std::string taken = (folder / "clip_new001.mp4").string();
    { std::ofstream(taken) << "keep me"; }
    // A dangling link is taken too: writing there would write through it.
    fs::create_symlink(folder / "nowhere", folder / "clip_new002.mp4");

    // The task deliberately targets the taken name, with permission to move on.
    Task task = MakeTask(Source(), kMp4Text, taken);
    task.output.takeNextFreeNumber = true;
    TaskControl control;
    std::vector<TranscodeProgress> reports;
    TranscodeResult result = RunTask(task, control, [&](const TranscodeProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(result.completed) << result.error;
    // 001 is a regular file and 002 is a dangling link, so the first free number is 003.
    const std::string written = (folder / "clip_new003.mp4").string();
    ASSERT_FALSE(reports.empty());
    // The first report comes as soon as the file exists, before anything is encoded.
    EXPECT_EQ(reports.front().outputFile, written);
    // Zero frames with a positive total time means the source's length is known before encoding
    // begins.
    EXPECT_EQ(reports.front().videoFrames, 0);
    EXPECT_GT(reports.front().totalTime, 0);
    EXPECT_EQ(reports.back().outputFile, written);
    EXPECT_EQ(ReadAll(taken), "keep me");
    // The link's target was never created, so the run did not write through the link.
    EXPECT_FALSE(fs::exists(folder / "nowhere"));
    // The written file must also be a playable media file, not just present.
    EXPECT_TRUE(Probe(written).ok);

    // Names outside the series, or without the permission, still fail.
    const std::string plain = (folder / "plain.mp4").string();
    { std::ofstream(plain) << "keep me"; }
    // plain.mp4 has no _newNNN suffix, so permission to move on cannot help and it still fails as
    // existing.
    Task other = MakeTask(Source(), kMp4Text, plain);
    other.output.takeNextFreeNumber = true;
    TranscodeResult refused = RunTask(other, control);
    EXPECT_NE(refused.error.find("already exists"), std::string::npos) << refused.error;
    // The numbered name without takeNextFreeNumber is refused just like any existing file.
    Task unasked = MakeTask(Source(), kMp4Text, taken);
    refused = RunTask(unasked, control);
    EXPECT_NE(refused.error.find("already exists"), std::string::npos) << refused.error;
    // 003 now exists, so 004 would be the next free slot; its absence shows neither refused run
    // wrote anywhere.
    EXPECT_FALSE(fs::exists(folder / "clip_new004.mp4"));
}

TEST(TranscoderFiles, ARunThatMakesNoFileNamesNone) {
    // The owner may remove the files events name; the null format writes none,
    // so a file of its name that was there before must never be named.
    const std::string existing = OutputPath("null-target_new001.mp4");
    { std::ofstream(existing) << "keep me"; }
    // The null muxer with raw video and PCM audio produces no file at all.
    Task task = MakeTask(Source(), " -f null -c:v rawvideo -c:a pcm_s16le", existing);
    // Permission to move on is given, yet no report may name the existing file or any renumbered
    // one.
    task.output.takeNextFreeNumber = true;
    TaskControl control;
    std::vector<TranscodeProgress> reports;
    TranscodeResult result = RunTask(task, control, [&](const TranscodeProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(result.completed) << result.error;
    ASSERT_FALSE(reports.empty());
    // Every report, not only the first, must carry an empty file name.
    for (const TranscodeProgress& p : reports) EXPECT_EQ(p.outputFile, "");
    EXPECT_EQ(ReadAll(existing), "keep me");
}

// An empty expected value means the name is not part of a series. The suffix must be _new and at
// least three digits placed right before the extension, or at the end when there is none, and only
// in the last path component. 999 grows to 1000, and a dot in a folder name does not count as an
// extension.
TEST(TranscoderFiles, NextNumberedNameContinuesTheSeriesAndNothingElse) {
    const struct {
        const char* name;
        const char* next;
    } cases[] = {
        {"/out/clip_new001.mp4", "/out/clip_new002.mp4"},
        {"/out/clip_new009.mp4", "/out/clip_new010.mp4"},
        {"/out/clip_new999.mp4", "/out/clip_new1000.mp4"},
        {"/out/a.b_new041.3gp", "/out/a.b_new042.3gp"},
        {"/o.d/clip_new001", "/o.d/clip_new002"},
        {"clip_new007.mkv", "clip_new008.mkv"},
        {"/out/clip_new01.mp4", ""},  // fewer than three digits
        {"/out/clip.mp4", ""},
        {"/out/clip_old001.mp4", ""},
        {"/out/_new001x.mp4", ""},
        {"/out_new001/clip.mp4", ""},
    };
    // Each failure prints the input name, since all cases share one line.
    for (const auto& c : cases) EXPECT_EQ(NextNumberedName(c.name), c.next) << c.name;
}

// ---------------------------------------------------------------------------
// Control from another thread.

TEST(TranscoderControl, StopMidwayLeavesNoFile) {
    // Stopping must remove whatever part of the target was already written.
    const std::string target = OutputPath("stopped.mp4");
    Task task = MakeTask(Source(), kMp4Text, target);
    TaskControl control;
    int reports = 0;
    // The sink is called by Run itself, so the stop is asked from inside the run during its fifth
    // report.
    TranscodeResult result = RunTask(task, control, [&](const TranscodeProgress&) {
        if (++reports == 5) control.RequestStop();
    });
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.completed);
    // A stop is not an error, so the error text stays empty.
    EXPECT_TRUE(result.error.empty()) << result.error;
    // Exactly five reports show the run made no further report once the stop was asked for.
    EXPECT_EQ(reports, 5) << "no work after the stop";
    EXPECT_FALSE(fs::exists(target));
}

TEST(TranscoderControl, PauseHoldsTheRunAndStopEndsItWhilePaused) {
    const std::string target = OutputPath("paused.mp4");
    Task task = MakeTask(Source(), kMp4Text, target);
    TaskControl control;
    // Paused before the worker starts, so the run is held from its very first step.
    control.Pause();
    std::mutex mutex;
    std::vector<TranscodeProgress> reports;
    TranscodeResult result;
    // The worker writes result and reports by reference; result is read only after join, and
    // reports only under the mutex.
    std::thread worker([&] {
        result = RunTask(task, control, [&](const TranscodeProgress& p) {
            // The lock pairs with the one taken on the main thread while it inspects the vector.
            std::lock_guard lock(mutex);
            reports.push_back(p);
        });
    });
    // Gives the paused run time to do any work it wrongly does; the check below can only bound
    // what happened in that window.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        // At most the report naming the file just created: a paused task encodes nothing.
        std::lock_guard lock(mutex);
        // The report vector must hold no more than one entry.
        EXPECT_LE(reports.size(), 1u);
        for (const TranscodeProgress& p : reports) {
            EXPECT_EQ(p.outputFile, target);
            EXPECT_EQ(p.videoFrames, 0);
            EXPECT_EQ(p.outputTime, 0);
        }
    }
    // join below returns only once the paused run has taken notice of the stop.
    control.RequestStop();
    worker.join();
    EXPECT_TRUE(result.stopped);
    // The file that the paused run created must still be removed when it ends by stop.
    EXPECT_FALSE(fs::exists(target));
}

// A run paused before it starts and resumed later still completes in full.
TEST(TranscoderControl, ResumedRunCompletes) {
    const std::string target = OutputPath("resumed.mp4");
    Task task = MakeTask(Source(), kMp4Text, target);
    TaskControl control;
    control.Pause();
    TranscodeResult result;
    std::thread worker([&] { result = RunTask(task, control); });
    // Keeps the run paused for a while before letting it go.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    control.Resume();
    worker.join();
    EXPECT_TRUE(result.completed) << result.error;
    // The source lasts 2 s, so a duration within 0.1 s of that shows the pause dropped nothing.
    EXPECT_NEAR(std::stod(Probe(target).Get("format.duration")), 2.0, 0.1);
}

// ---------------------------------------------------------------------------
// Damaged sources.

// Overwrites a run of bytes in the middle of a copy of the file.
std::string DamagedCopy(const std::string& source, const std::string& name, size_t length) {
    // overwrite_existing keeps copy_file from throwing when a copy from an earlier run is still
    // there.
    const std::string copy = OutputPath(name);
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    // Opened for both reading and writing, so the existing bytes are kept; opening for output
    // alone would truncate the file.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = static_cast<size_t>(fs::file_size(copy));
    // A fixed seed damages the same bytes in the same way on every run.
    std::mt19937 random(7);
    // The damage starts halfway through the file, past the headers at its start.
    file.seekp(static_cast<std::streamoff>(size / 2));
    // Each 32-bit value from the generator is cast to char, which keeps only its low byte.
    for (size_t i = 0; i < length; ++i) file.put(static_cast<char>(random()));
    return copy;
}

TEST(TranscoderDamage, CorruptBytesInsideTheSourceAreSkipped) {
    // A transport stream of MPEG-2 video and MP2 audio, a format that can be read on past damage.
    const std::string transport = MakeMedia("failure-av.ts",
                                            "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                            "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                                            "-c:v mpeg2video -c:a mp2 -shortest");
    // 6000 bytes from the middle of the file are overwritten.
    const std::string damaged = DamagedCopy(transport, "damaged.ts", 6000);
    const std::string target = OutputPath("from-damaged.mp4");
    Task task = MakeTask(damaged, kMp4Text, target);
    TaskControl control;
    TranscodeResult result = RunTask(task, control);
    ASSERT_TRUE(result.completed) << result.error;
    auto probe = Probe(target);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    EXPECT_EQ(probe.StreamCount("audio"), 1);
    // More than 1.5 of the 2 seconds must survive the damage.
    EXPECT_GT(std::stod(probe.Get("format.duration")), 1.5);

    // The tool also gets through, with about as many pictures.
    const std::string theirs = OutputPath("from-damaged-tool.mp4");
    // The paths are shell-quoted, but kMp4Text is not, so the shell splits it into separate
    // arguments.
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(damaged) + " " + kMp4Text + " " +
                         ShellQuote(theirs)),
              0);
    // The two frame counts may differ by at most 3.
    EXPECT_NEAR(static_cast<double>(test::ProbeVideoFrames(target).size()),
                static_cast<double>(test::ProbeVideoFrames(theirs).size()), 3.0);
}

TEST(TranscoderDamage, TruncatedSourceWithoutIndexFailsCleanly) {
    // MP4 keeps its index at the end unless told otherwise: cut it off.
    const std::string source = Source();
    const std::string cut = OutputPath("truncated.mp4");
    fs::copy_file(source, cut, fs::copy_options::overwrite_existing);
    // Keeps the first half of the clip, which cuts off the index kept at the end.
    fs::resize_file(cut, fs::file_size(source) / 2);
    const std::string target = OutputPath("from-truncated.mkv");
    // The MKV target makes sure any refusal comes from the source, not from the output.
    Task task = MakeTask(cut, " -c:v mpeg4 -c:a mp2", target);
    TaskControl control;
    TranscodeResult result = RunTask(task, control);
    EXPECT_FALSE(result.completed);
    // The cause in plain words first; FFmpeg's text, and the reason it only logged, after it.
    EXPECT_EQ(result.error, "The source is damaged or is not a media file (" + cut +
                                ": Invalid data found when processing input (moov atom not found))");
    // No target file may be left behind when the source cannot be opened.
    EXPECT_FALSE(fs::exists(target));
}

// ---------------------------------------------------------------------------
// Stream choice and option routing, compared with the tool.

TEST(TranscoderStreams, PicksLargestPictureAndMostChannelsLikeTheTool) {
    // Two video streams, 96x64 and 176x144, and two tones; -ac:2 1 makes stream 2 mono at 44100 Hz
    // and -ac:3 2 makes stream 3 stereo at 22050 Hz, and -disposition 0 clears the default marks,
    // so no stream wins by its mark.
    const std::string source = MakeMedia(
        "failure-multi-nodefault.mkv",
        "-f lavfi -i testsrc=size=96x64:rate=25:duration=1 -f lavfi -i testsrc2=size=176x144:rate=25:duration=1 "
        "-f lavfi -i sine=sample_rate=44100:duration=1 -f lavfi -i sine=sample_rate=22050:duration=1 "
        "-map 0 -map 1 -map 2 -map 3 -ac:2 1 -ac:3 2 -c:v mpeg4 -c:a mp2 -disposition 0");
    const std::string target = OutputPath("multi.mkv");
    const std::string text = " -c:v mpeg4 -c:a mp2";
    TaskControl control;
    TranscodeResult result = RunTask(MakeTask(source, text, target), control);
    ASSERT_TRUE(result.completed) << result.error;
    const std::string theirs = OutputPath("multi-tool.mkv");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(source) + text + " " + ShellQuote(theirs)),
              0);
    auto mine = Probe(target);
    auto expected = Probe(theirs);
    // 176 is the width of the larger picture, as the tool chooses it.
    EXPECT_EQ(mine.Stream("video", "width"), "176");
    EXPECT_EQ(mine.Stream("video", "width"), expected.Stream("video", "width"));
    // Two channels means the stereo stream was chosen over the mono one, despite its lower rate;
    // its rate must match the tool's.
    EXPECT_EQ(mine.Stream("audio", "channels"), "2");
    EXPECT_EQ(mine.Stream("audio", "sample_rate"), expected.Stream("audio", "sample_rate"));
    // Only one stream of each kind is carried over, not all four.
    EXPECT_EQ(mine.StreamCount("video") + mine.StreamCount("audio"), 2);
}

TEST(TranscoderStreams, CoverPictureDoesNotWinOverTheVideo) {
    // The cover has more pixels than the video's size and default mark are
    // worth together, so only its attached-picture mark keeps it from being chosen.
    const std::string cover =
        MakeMedia("failure-cover-large.png", "-f lavfi -i color=c=blue:size=2600x2000 -frames:v 1");
    const std::string source = MakeMedia("failure-with-large-cover.mp4",
                                         "-i " + ShellQuote(Source()) + " -i " + ShellQuote(cover) +
                                             " -map 0 -map 1 -c copy -c:v:1 png -disposition:v:1 attached_pic");
    // Confirms the source really holds both video streams before the choice is tested.
    ASSERT_EQ(Probe(source).StreamCount("video"), 2);
    const std::string target = OutputPath("from-cover-source.mkv");
    TaskControl control;
    TranscodeResult result = RunTask(MakeTask(source, " -c:v mpeg4 -c:a mp2", target), control);
    ASSERT_TRUE(result.completed) << result.error;
    auto probe = Probe(target);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    // Width 160 is the clip's, so the cover was passed over.
    EXPECT_EQ(probe.Stream("video", "width"), "160");
    // 50 frames is the clip's 2 s at 25 fps, with no cover frame added.
    EXPECT_EQ(test::ProbeVideoFrames(target).size(), 50u);
}

TEST(TranscoderStreams, StreamThatAppearsOnlyWhileReadingIsLeftOut) {
    // Joined transport streams where the sound starts in the second part. With
    // the opening reading next to nothing, the demuxer announces that stream
    // while packets are already flowing; it was never chosen, so it is skipped.
    const char* const picture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v mpeg2video";
    // The first part holds only pictures.
    const std::string first = MakeMedia("failure-late-1.ts", picture);
    const std::string second =
        MakeMedia("failure-late-2.ts",
                  std::string(picture) + " -f lavfi -i sine=duration=1 -c:a mp2 -shortest -output_ts_offset 1");
    const std::string source = OutputPath("late-stream.ts");
    // cat joins the two files byte for byte, which transport streams allow.
    ASSERT_EQ(RunCommand("cat " + ShellQuote(first) + " " + ShellQuote(second) + " > " + ShellQuote(source)), 0);
    Task task = MakeTask(source, " -c:v mpeg4 -c:a mp2", OutputPath("from-late-stream.mkv"));
    std::string error;
    // With a probe size of 32 bytes and no analysis time, the opening finds the video stream only.
    ASSERT_TRUE(
        ParseInputOptions("-probesize 32 -analyzeduration 0 -skip_estimate_duration_from_pts 1", task.input, error))
        << error;
    // Set after the input options are parsed, so the parse cannot replace it.
    task.input.fileName = source;
    TaskControl control;
    TranscodeResult result = RunTask(task, control);
    ASSERT_TRUE(result.completed) << result.error;
    auto probe = Probe(task.output.fileName);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    // The audio stream announced while reading must not reach the output.
    EXPECT_EQ(probe.StreamCount("audio"), 0);
    // Two 1-second parts at 25 fps give 50 frames, so no picture is lost by skipping the late
    // stream.
    EXPECT_EQ(test::ProbeVideoFrames(task.output.fileName).size(), 50u);
}

TEST(TranscoderOptions, CodecOptionsReachOnlyTheStreamsTheirSpecifierNames) {
    // -g:v sets the key frame distance of the video encoder only; the audio
    // stream would refuse a "g" it does not have if it were handed over.
    const std::string target = OutputPath("gop.mkv");
    // -g:v 5 asks for a key frame every five frames.
    Task task = MakeTask(Source(), " -c:v mpeg4 -g:v 5 -c:a aac -astrict experimental -b:a 48k", target);
    TaskControl control;
    TranscodeResult result = RunTask(task, control);
    ASSERT_TRUE(result.completed) << result.error;
    auto frames = test::ProbeVideoFrames(target);
    ASSERT_EQ(frames.size(), 50u);
    // Frames 0, 5, 10 and so on up to 45 must be key frames, 10 of the 50, and every other frame
    // must not be.
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].key, i % 5 == 0) << "frame " << i;
}

TEST(TranscoderOptions, AudioFilterAndRemixMatchTheToolSampleForSample) {
    // Drops the video, halves the volume and resamples to 22050 Hz mono, as 16-bit PCM in WAV.
    const std::string text = " -vn -af \"volume=0.5\" -ar 22050 -ac 1 -c:a pcm_s16le";
    const std::string target = OutputPath("remix.wav");
    TaskControl control;
    TranscodeResult result = RunTask(MakeTask(Source(), text, target), control);
    ASSERT_TRUE(result.completed) << result.error;
    const std::string theirs = OutputPath("remix-tool.wav");
    ASSERT_EQ(
        RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(Source()) + text + " " + ShellQuote(theirs)), 0);
    std::string mineHash, theirHash;
    // The md5 muxer hashes the decoded samples, so two files match only if their audio is equal
    // sample for sample.
    RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(target) + " -map 0:a -f md5 -", &mineHash);
    RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(theirs) + " -map 0:a -f md5 -", &theirHash);
    // Makes sure a hash was produced, so two failed commands cannot pass by giving equal empty
    // strings.
    EXPECT_FALSE(mineHash.empty());
    EXPECT_EQ(mineHash, theirHash);
    EXPECT_EQ(Probe(target).Stream("audio", "channels"), "1");
}

// Surround sound at an odd rate, resampled and cut into encoder frames: the
// resampler's tail and the last short frame must reach the file, as with the tool.
struct AudioEndCase {
    // Each output text starts with a space, since it is appended straight after a quoted source
    // path.
    const char* name;
    const char* outputText;
    const char* extension;
};

class AudioEndTest : public ::testing::TestWithParam<AudioEndCase> {};

// The frame count, length and an MD5 of the decoded samples must all match the tool's output for
// the same options.
TEST_P(AudioEndTest, LastSamplesArriveLikeWithTheTool) {
    // The pan filter copies the tone's single channel into all six channels of a 5.1 layout at
    // 32000 Hz, stored as AC-3 next to an MPEG-4 video.
    const std::string source =
        MakeMedia("failure-surround.mkv",
                  "-f lavfi -i testsrc2=size=160x120:rate=24:duration=2 -f lavfi -i sine=duration=2:sample_rate=32000 "
                  "-filter_complex \"[1]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]\" -map 0:v -map \"[a]\" "
                  "-c:v mpeg4 -c:a ac3");
    const AudioEndCase& c = GetParam();
    const std::string target = OutputPath(std::string(c.name) + c.extension);
    TaskControl control;
    TranscodeResult result = RunTask(MakeTask(source, c.outputText, target), control);
    ASSERT_TRUE(result.completed) << result.error;
    const std::string theirs = OutputPath(std::string(c.name) + "-tool" + c.extension);
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(source) + c.outputText + " " +
                         ShellQuote(theirs)),
              0);
    auto mine = Probe(target);
    auto expected = Probe(theirs);
    // nb_frames and duration_ts catch a dropped last short frame or a lost resampler tail, which
    // sample_rate and channels alone would not.
    for (const char* field : {"sample_rate", "channels", "nb_frames", "duration_ts"})
        EXPECT_EQ(mine.Stream("audio", field), expected.Stream("audio", field)) << field;
    std::string mineSamples, theirSamples;
    RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(target) + " -map 0:a -f md5 -", &mineSamples);
    RunCommand("ffmpeg -nostdin -loglevel quiet -i " + ShellQuote(theirs) + " -map 0:a -f md5 -", &theirSamples);
    EXPECT_EQ(mineSamples, theirSamples);
}

// WMA encoders take at most stereo but do not list their layouts, so the tool
// fails on surround sound without -ac; we remix to stereo instead.
TEST(TranscoderOptions, SurroundIntoStereoOnlyEncoderIsRemixed) {
    // The same surround source as in AudioEndTest, built under the same name.
    const std::string source =
        MakeMedia("failure-surround.mkv",
                  "-f lavfi -i testsrc2=size=160x120:rate=24:duration=2 -f lavfi -i sine=duration=2:sample_rate=32000 "
                  "-filter_complex \"[1]pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0[a]\" -map 0:v -map \"[a]\" "
                  "-c:v mpeg4 -c:a ac3");
    const std::string target = OutputPath("surround.wma");
    TaskControl control;
    // No -ac is given, so the drop to two channels must come from the run itself.
    TranscodeResult result = RunTask(MakeTask(source, " -b:a 64k -vn -ar 32000 -c:a wmav2 -sn", target), control);
    ASSERT_TRUE(result.completed) << result.error;
    EXPECT_EQ(Probe(target).Stream("audio", "channels"), "2");
    // A duration within 0.15 s of 2 s shows the remix did not cut the audio short.
    EXPECT_NEAR(std::stod(Probe(target).Get("format.duration")), 2.0, 0.15);
}

// AAC mono at 8 kHz into 3GP, MP3 stereo at 44.1 kHz, and AC-3 that keeps all six channels at 48
// kHz.
const AudioEndCase kAudioEnds[] = {
    {"AacMono8k", " -vn -b:a 12.2k -ac 1 -ar 8000 -c:a aac", ".3gp"},
    {"Mp3Stereo44k", " -vn -b:a 96k -ar 44100 -c:a libmp3lame", ".mp3"},
    {"Ac3Keeps51", " -vn -b:a 192k -ar 48000 -c:a ac3", ".ac3"},
};

// As with the refusals, each case's name becomes its test name, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(Surround, AudioEndTest, ::testing::ValuesIn(kAudioEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk
