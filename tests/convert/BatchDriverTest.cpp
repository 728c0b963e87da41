/*
 * Runs the batch driver against the real engine on short generated clips. The tests check what it
 * queues, how it asks before converting, what each row and the progress window show, and how
 * failures are counted and reported. They also cover how output names are chosen and how stopping
 * cleans up. The fixture loads the engine, gives each test its own output folder, and routes the
 * encoder's progress and termination events through a pump to the driver's OnProgress and
 * OnTerminate. Events arrive only while the test pumps, so the driver's state changes on the
 * test's thread in delivery order.
 */
#include "convert/BatchDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "convert/BatchFixtures.h"
#include "engine/EncoderEventPump.h"

namespace orbisk {
namespace {

using namespace std::chrono_literals;
using test::ListRow;
using test::ListStub;
using test::ViewRecorder;

constexpr int kMp4 = 5;
constexpr int kAvi = 1;
constexpr int kMp3 = 16;

// The real engine with tiny sources; events are pumped on the test's thread as
// the window's event loop would run them.
class BatchDriverTest : public ::testing::Test {
protected:
    // Output goes to a folder named after the running test, so Outputs() lists only this test's
    // files. The handlers are set on m_encoder so that every event the pump delivers reaches the
    // driver with m_view as its view.
    void SetUp() override {
        ASSERT_TRUE(test::LoadEngine(m_prober)) << m_prober.LastError();
        m_output = test::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::create_directories(m_output);
        m_pump.Attach(m_encoder);
        m_encoder.SetOnProgress([this](const ProgressInfo& info) { m_driver.OnProgress(info, m_view, {}); });
        m_encoder.SetOnTerminate([this](const TerminateInfo& info) { m_driver.OnTerminate(info, m_view); });
    }

    // A clip of the given length with a 160x120, 25 fps test picture and a 440 Hz tone, cut to the
    // shorter of the two streams.
    std::string Source(const std::string& name, double seconds = 1) {
        return test::MakeMedia(name, "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + std::to_string(seconds) +
                                         " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                                         std::to_string(seconds) + " -shortest -pix_fmt yuv420p");
    }
    // The row is probed through m_prober, so its Valid flag and source facts come from the file
    // itself. Passing false makes an unchecked row.
    ListRow Row(const std::string& source, int format = kMp4, bool checked = true) {
        return {checked, test::StoredTask(m_prober, source, format, m_output)};
    }
    BatchDriver::QueueResult Queue() { return m_driver.QueueTasks(m_list, {}, {}); }
    // Pumps events until the driver reports the batch over; false means the timeout passed first.
    bool RunToEnd(std::chrono::milliseconds timeout = 60s) {
        return m_pump.PumpUntil([this] { return !m_driver.Active(); }, timeout);
    }
    // Sorted so that expectations can list names alphabetically, whatever order the folder yields.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_output))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Loads the engine and probes sources; m_encoder is the one that runs the batch.
    EngineEncoder m_prober;
    EngineEncoder m_encoder;
    BatchDriver m_driver{m_encoder};
    ListStub m_list;
    ViewRecorder m_view;
    test::EncoderEventPump m_pump;
    std::string m_output;
};

// CheckBeforeQueue answers NoFile when there are no rows or no checked row. Otherwise it asks,
// counting every checked row whether usable or not. Of the five rows here four are checked, so 1%
// becomes 4, and 2% becomes the list of the first two, a gap line and the last.
TEST_F(BatchDriverTest, ConvertAsksAboutEveryCheckedRowAndRefusesWithoutOne) {
    const std::string source = Source("ask.mp4");
    EXPECT_EQ(m_driver.CheckBeforeQueue(m_list, "1%:2%").Check, BatchDriver::Verdict::NoFile);
    m_list.rows = {Row(source, kMp4, false)};
    EXPECT_EQ(m_driver.CheckBeforeQueue(m_list, "1%:2%").Check, BatchDriver::Verdict::NoFile);

    // Unusable rows count in the question like any checked row.
    ListRow a = Row(source), b = Row(source), c = Row(source), d = Row(source);
    a.task.SourceFile = "/v/a.mp4";
    b.task.SourceFile = "/v/b.mp4";
    c.task.SourceFile = "/v/c.mp4";
    c.task.Valid = false;
    d.task.SourceFile = "/v/d.mp4";
    m_list.rows = {a, b, Row(source, kMp4, false), c, d};
    const auto check = m_driver.CheckBeforeQueue(m_list, "1% conversion tasks are about to start:2%Are you sure?");
    EXPECT_EQ(check.Check, BatchDriver::Verdict::Ask);
    EXPECT_EQ(check.Question,
              "4 conversion tasks are about to start:\r\n1 - a.mp4\r\n2 - b.mp4\r\n......\r\n4 - d.mp4\r\nAre you "
              "sure?");
}

// Only rows that are checked, usable and stored are queued, in list order. Here that is rows 1 and
// 4, so TaskRows is {1, 4} and each starts at progress 0. Each output name is the source's base
// name plus _new001 and the format's extension.
TEST_F(BatchDriverTest, QueuesUsableStoredCheckedRowsInListOrderWithTheirRows) {
    const std::string source = Source("order.mp4");
    ListRow unusable = Row(source);
    unusable.task.Valid = false;
    ListRow neverStored = Row(source);
    neverStored.task.Stored = false;
    m_list.rows = {Row(source, kMp4, false), Row(source, kAvi), unusable, neverStored, Row(source, kMp3)};

    const auto result = Queue();
    EXPECT_EQ(result.Outcome, BatchDriver::QueueOutcome::Queued);
    EXPECT_EQ(result.Errors, "");
    EXPECT_EQ(m_driver.TaskRows(), (std::vector<int>{1, 4}));
    EXPECT_EQ(m_driver.TaskProgress(), (std::vector<int64_t>{0, 0}));
    TaskOutput first, second;
    ASSERT_TRUE(m_encoder.GetOutputOptions(0, 0, first));
    ASSERT_TRUE(m_encoder.GetOutputOptions(1, 0, second));
    EXPECT_EQ(first.FileName, m_output + "order_new001.avi");
    EXPECT_EQ(second.FileName, m_output + "order_new001.mp3");

    // Queueing again starts from an empty queue.
    EXPECT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    EXPECT_EQ(m_encoder.TaskCount(), 2);
}

// A source faster than the engine takes a rate (1200 fps) queues on Auto with
// the rest and comes out at the row's largest offered rate, as a 187 fps
// source does on a device row; on a plain row the 187 fps stay.
TEST_F(BatchDriverTest, FastSourcesQueueAndConvertInsideTheRatesOnAuto) {
    // Each call writes a half-second 96x64 clip at the given rate, named after that rate. The map
    // below expects 30/1 for fast187 _new001 and _new002 and 187/1 for _new003, which fits the two
    // device rows coming before the plain one.
    const auto fast = [](int rate) {
        return test::MakeMedia(
            "fast" + std::to_string(rate) + ".mp4",
            "-f lavfi -i testsrc=size=96x64:rate=" + std::to_string(rate) + ":duration=0.5 -c:v mpeg4 -qscale:v 10");
    };
    constexpr int kIphone = 6;
    constexpr int kPsp = 10;
    m_list.rows = {Row(Source("normal.mp4")), Row(fast(1200)),      Row(fast(1200), kAvi),
                   Row(fast(187), kIphone),   Row(fast(187), kPsp), Row(fast(187))};
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued) << "one fast source stops no batch";
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_driver.ErrorCount(), 0);
    // The 1200 fps sources come out at 30 in both formats, and so do the 187 fps device rows. Only
    // the plain 187 fps row keeps its rate.
    const std::map<std::string, std::string> rates = {{"normal_new001.mp4", "25/1"},   {"fast1200_new001.mp4", "30/1"},
                                                      {"fast1200_new001.avi", "30/1"}, {"fast187_new001.mp4", "30/1"},
                                                      {"fast187_new002.mp4", "30/1"},  {"fast187_new003.mp4", "187/1"}};
    ASSERT_EQ(Outputs().size(), rates.size());
    for (const auto& [name, rate] : rates)
        EXPECT_EQ(test::Probe(m_output + name).Stream("video", "r_frame_rate"), rate) << name;
}

// A lone checked but unusable row is still counted in the question, where "1%" becomes "1". It
// queues nothing, though, so the outcome is NoTasks and the encoder stays empty.
TEST_F(BatchDriverTest, OnlyUnusableCheckedRowsLeaveNothingToConvert) {
    ListRow unusable = Row(Source("unusable.mp4"));
    unusable.task.Valid = false;
    m_list.rows = {unusable};
    EXPECT_EQ(m_driver.CheckBeforeQueue(m_list, "1%").Question, "1");
    const auto result = Queue();
    EXPECT_EQ(result.Outcome, BatchDriver::QueueOutcome::NoTasks);
    EXPECT_EQ(m_encoder.TaskCount(), 0);
}

// A task that cannot be queued (its source gone since it was probed, a
// watermark that cannot be prepared) fails alone: its row and the completion
// say why, the others convert. Only when none could be queued nothing starts.
TEST_F(BatchDriverTest, ATaskThatCannotBeQueuedFailsAloneWithItsReason) {
    // The context carries a scratch-file error, and the watermark row's expected reason says it
    // cannot be prepared. The vanished source fails at opening. Each case lists its rows, the rows
    // expected to fail, the reason's opening words and a fragment the reason must contain.
    const std::string source = Source("three.mp4");
    const std::string picture = test::MakeMedia("mark.png", "-f lavfi -i color=c=red:size=16x16 -frames:v 1");
    ListRow gone = Row(source);
    gone.task.SourceFile = m_output + "vanished.mp4";  // removed after it was probed
    ListRow marked = Row(source);
    marked.task.Watermark.Active = true;
    marked.task.Watermark.File = picture;
    BuildContext noScratch;
    noScratch.TmpError = "no room for scratch files";
    struct Case {
        std::vector<ListRow> rows;
        std::vector<int> failedRows;
        std::string reasonStart;
        std::string reasonHas;
    };
    const Case cases[] = {
        {{Row(source), gone, Row(source)}, {1}, "File open error: ", "vanished.mp4"},
        {{marked, Row(source, kAvi)}, {0}, "Cannot do convert, error: ", "cannot be prepared"},
    };
    for (const Case& c : cases) {
        m_list.rows = c.rows;
        // The recorder is reset so that the cells and the completion belong to this case alone.
        m_view = {};
        const auto result = m_driver.QueueTasks(m_list, noScratch, {});
        ASSERT_EQ(result.Outcome, BatchDriver::QueueOutcome::Queued) << c.reasonHas << ": " << result.Errors;
        // Refused tasks never reach the encoder: it holds only the rows that queued.
        EXPECT_EQ(m_encoder.TaskCount(), static_cast<int>(c.rows.size() - c.failedRows.size()));
        std::string error;
        ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
        ASSERT_TRUE(RunToEnd());

        // Tasks refused at queueing count as errors in the completion even though they never ran.
        EXPECT_EQ(m_view.completedErrors, static_cast<int>(c.failedRows.size())) << c.reasonHas;
        ASSERT_EQ(m_view.completedFailures.size(), c.failedRows.size()) << c.reasonHas;
        // Each case has exactly one failing row, so the first failure is the one to check.
        const BatchFailure& failure = m_view.completedFailures[0];
        EXPECT_EQ(failure.Reason.rfind(c.reasonStart, 0), 0u) << failure.Reason;
        EXPECT_NE(failure.Reason.find(c.reasonHas), std::string::npos) << failure.Reason;
        for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
            const bool failed = std::count(c.failedRows.begin(), c.failedRows.end(), row) > 0;
            EXPECT_EQ(m_view.cells[row], failed ? "Error: " + failure.Reason : "100%") << c.reasonHas << " row " << row;
            EXPECT_EQ(m_view.tips[row], failed ? failure.Reason : "") << c.reasonHas << " row " << row;
        }
    }
    // Checked against the last case's failure, the watermark row, which has no output to be named
    // by.
    EXPECT_EQ(m_view.completedFailures[0].File, "three.mp4") << "named by its source: it has no output";
    // Files from both cases: the first case's two MP4 rows made _new001 and _new002, and the
    // second case's AVI row made _new001.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"three_new001.avi", "three_new001.mp4", "three_new002.mp4"}));
}

// Expects the outcome Failed, nothing queued and an idle encoder in two cases. One is when no task
// could be queued. The other is when a row has an active watermark whose image file does not
// exist, even if the other rows are fine. The errors then hold a single line ending in "\r\n".
TEST_F(BatchDriverTest, NothingStartsWhenNoTaskCanBeQueuedOrOneIsRefusedAtConvert) {
    const std::string source = Source("refused.mp4");
    ListRow gone = Row(source);
    gone.task.SourceFile = m_output + "vanished.mp4";
    ListRow noImage = Row(source);
    noImage.task.Watermark.Active = true;
    noImage.task.Watermark.File = m_output + "no-such-picture.png";
    struct Case {
        std::vector<ListRow> rows;
        std::string errorStart;
        std::string errorHas;
    };
    const Case cases[] = {
        {{gone}, "File open error: ", "vanished.mp4"},
        // The user must settle a watermark without its image first, whatever else is fine.
        {{Row(source), noImage, Row(source)}, "Cannot do convert, error: ", "no image is chosen"},
    };
    for (const Case& c : cases) {
        m_list.rows = c.rows;
        const auto result = Queue();
        EXPECT_EQ(result.Outcome, BatchDriver::QueueOutcome::Failed) << c.errorHas;
        EXPECT_EQ(result.Errors.rfind(c.errorStart, 0), 0u) << result.Errors;
        EXPECT_NE(result.Errors.find(c.errorHas), std::string::npos) << result.Errors;
        EXPECT_EQ(result.Errors.find("\r\n"), result.Errors.size() - 2) << "one line per refused task";
        EXPECT_EQ(m_encoder.TaskCount(), 0) << c.errorHas;
        EXPECT_FALSE(m_encoder.Working());
    }
    // Pumping for a while gives any stray engine event time to arrive; still no file may appear.
    m_pump.PumpFor(200ms);
    EXPECT_TRUE(Outputs().empty());
}

// Rows 1 and 3 write into folders that do not exist, so they fail when run, while rows 0, 2 and 4
// convert. Row 4 also checks that its frame size and audio encoder reach the output.
TEST_F(BatchDriverTest, FailedTasksAreCountedAndTheBatchGoesOn) {
    const std::string source = Source("five.mp4");
    m_list.rows = {Row(source), Row(source), Row(source), Row(source), Row(source)};
    // Output folders that vanish after queueing: those tasks fail when they run.
    m_list.rows[1].task.OutputDir = m_output + "gone1/";
    m_list.rows[3].task.OutputDir = m_output + "gone3/";
    m_list.rows[4].task.FrameSize = "96x72";
    m_list.rows[4].task.AudioEncoder = "AAC";
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(RunToEnd());

    // Both failures are counted, and the progress bar still ends at 100.
    EXPECT_EQ(m_driver.ErrorCount(), 2);
    EXPECT_EQ(m_view.completedErrors, 2);
    EXPECT_EQ(m_view.lastPercent, 100);
    // A failed row shows its reason, whole in its tip; the completion lists each.
    const std::string vanished = "The file or folder does not exist";
    for (int row : {1, 3}) {
        EXPECT_EQ(m_view.cells[row].rfind("Error: " + vanished, 0), 0u) << m_view.cells[row];
        EXPECT_EQ(m_view.tips[row].rfind(vanished, 0), 0u) << m_view.tips[row];
    }
    for (int row : {0, 2, 4}) EXPECT_EQ(m_view.cells[row], "100%");
    ASSERT_EQ(m_view.completedFailures.size(), 2u);
    // The first failure is row 1's. It is listed under its planned name five_new001.mp4, with the
    // same reason as its tip.
    EXPECT_EQ(m_view.completedFailures[0], (BatchFailure{"five_new001.mp4", m_view.tips[1]}));
    EXPECT_FALSE(m_encoder.Working()) << "the last event empties the queue";
    EXPECT_EQ(m_encoder.TaskCount(), 0);
    // The three successful rows take _new001 to _new003 in the shared folder; the failed rows
    // leave nothing there.
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"five_new001.mp4", "five_new002.mp4", "five_new003.mp4"}));
    for (const std::string& name : Outputs()) {
        const auto probe = test::Probe(m_output + name);
        // Only row 4 asked for 96x72 and AAC. The other rows keep the 160-pixel width and MP3
        // audio, and every file has H.264 video.
        const bool resized = name == "five_new003.mp4";
        EXPECT_EQ(probe.Stream("video", "codec_name"), "h264") << name;
        EXPECT_EQ(probe.Stream("video", "width"), resized ? "96" : "160") << name;
        EXPECT_EQ(probe.Stream("audio", "codec_name"), resized ? "aac" : "mp3") << name;
    }
}

// Two rows share a two-second source. Progress for the MP4 task names its output and shows a speed
// ending in FPS. The MP3 task's progress shows Locating... with no speed. Some audio update must
// reach 50%, so audio progress is reported and not only its end.
TEST_F(BatchDriverTest, ProgressShowsTheOutputAndSpeedOrLocatingForAudio) {
    const std::string source = Source("speed.mp4", 2);
    m_list.rows = {Row(source, kMp4), Row(source, kMp3)};
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(RunToEnd());

    ASSERT_FALSE(m_view.updates.empty());
    bool videoNamed = false;
    bool audioLocating = false;
    for (const auto& update : m_view.updates) {
        if (update.output == "speed_new001.mp4") {
            videoNamed = true;
            EXPECT_EQ(update.speed.substr(update.speed.size() - 3), "FPS");
            EXPECT_GE(std::stoi(update.speed), 0);
        } else {
            EXPECT_EQ(update.output, "Locating...");
            EXPECT_EQ(update.speed, "");
            audioLocating = audioLocating || update.percent >= 50;
        }
        EXPECT_GE(update.percent, 0);
    }
    EXPECT_TRUE(videoNamed);
    EXPECT_TRUE(audioLocating) << "the audio task's progress shows under Locating...";
    EXPECT_EQ(m_view.cells, (std::map<int, std::string>{{0, "100%"}, {1, "100%"}}));
    EXPECT_EQ(test::Probe(m_output + "speed_new001.mp3").Stream("audio", "codec_name"), "mp3");
}

// Both planned names are created by another writer after queueing. The tasks then write _new003
// and _new004 instead, the output line shows those real names, and the existing files keep their
// contents.
TEST_F(BatchDriverTest, NamesTakenAfterQueueingMoveOnAndTheOutputLineNamesTheFilesWritten) {
    const std::string source = Source("taken.mp4");
    m_list.rows = {Row(source), Row(source)};
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    // Another run creates both planned names between queueing and the start.
    for (const char* name : {"taken_new001.mp4", "taken_new002.mp4"}) std::ofstream(m_output + name) << "theirs";
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(RunToEnd());

    EXPECT_EQ(m_view.cells, (std::map<int, std::string>{{0, "100%"}, {1, "100%"}}));
    EXPECT_EQ(Outputs(), (std::vector<std::string>{"taken_new001.mp4", "taken_new002.mp4", "taken_new003.mp4",
                                                   "taken_new004.mp4"}));
    std::set<std::string> shown;
    for (const auto& update : m_view.updates)
        if (update.output != "Locating...") shown.insert(update.output);
    EXPECT_EQ(shown, (std::set<std::string>{"taken_new003.mp4", "taken_new004.mp4"}));
    for (const char* name : {"taken_new003.mp4", "taken_new004.mp4"})
        EXPECT_EQ(test::Probe(m_output + name).Stream("video", "codec_name"), "h264") << name;
    std::ifstream theirs(m_output + "taken_new001.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
}

// Stopping mid-run keeps the encoder working until the batch's last event arrives, and meanwhile
// CheckBeforeQueue answers Wait. Once that event has been pumped, the batch ends without errors,
// the partial file is gone, and a new check asks again.
TEST_F(BatchDriverTest, StopEndsTheBatchAndRemovesThePartialOutput) {
    const std::string source = Source("stop.mp4", 3);
    m_list.rows = {Row(source), Row(source)};
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(m_pump.PumpUntil([this] { return !m_view.updates.empty(); }, 30s));
    m_driver.Pause();
    m_driver.Stop();
    EXPECT_TRUE(m_encoder.Working()) << "a stopping batch keeps the encoder busy until its last event";
    EXPECT_EQ(m_driver.CheckBeforeQueue(m_list, "1%").Check, BatchDriver::Verdict::Wait);
    ASSERT_TRUE(RunToEnd());
    EXPECT_FALSE(m_encoder.Working());
    EXPECT_EQ(m_view.completedErrors, 0);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(m_driver.CheckBeforeQueue(m_list, "1%").Check, BatchDriver::Verdict::Ask);
}

// StopAndWait is called without pumping any event, yet the test expects the partly written file to
// be gone when it returns.
TEST_F(BatchDriverTest, StopAndWaitLeavesNoPartialFile) {
    const std::string source = Source("close.mp4", 3);
    m_list.rows = {Row(source)};
    ASSERT_EQ(Queue().Outcome, BatchDriver::QueueOutcome::Queued);
    std::string error;
    ASSERT_TRUE(m_driver.Start(m_view, error)) << error;
    ASSERT_TRUE(m_pump.PumpUntil([this] { return !m_view.updates.empty(); }, 30s));
    ASSERT_EQ(Outputs().size(), 1u) << "the output is being written";
    m_driver.StopAndWait();
    EXPECT_TRUE(Outputs().empty());
}

}  // namespace
}  // namespace orbisk
