// "Convert" in the main window with the real engine: the question, queueing
// and its failures, the progress window through a batch, pause, cancel, the
// completion, and closing the window in the middle of a batch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "convert/widgets/BatchConversion.h"
#include "convert/widgets/ProgressWindow.h"
#include "output/widgets/ButtonEdit.h"
#include "output/widgets/SettingsPanel.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

constexpr int kAvi = 1;
constexpr int kMp4 = 5;
constexpr int kMp3 = 16;

// A real encoder behind the interface; the fakes below change what they need.
class ForwardingEncoder : public IEncoder {
public:
    void SetPoster(Poster poster) override { m_real.SetPoster(std::move(poster)); }
    void SetOnProgress(ProgressHandler handler) override { m_real.SetOnProgress(std::move(handler)); }
    void SetOnTerminate(TerminateHandler handler) override { m_real.SetOnTerminate(std::move(handler)); }
    int AddTask(const std::string& file, const TaskInput& options) override { return m_real.AddTask(file, options); }
    int SetOutput(int task, const std::string& file, const TaskOutput& options) override {
        return m_real.SetOutput(task, file, options);
    }
    bool RemoveTask(int task) override { return m_real.RemoveTask(task); }
    int TaskCount() const override { return m_real.TaskCount(); }
    bool GetOutputOptions(int task, int output, TaskOutput& options) const override {
        return m_real.GetOutputOptions(task, output, options);
    }
    bool ClearTasks() override { return m_real.ClearTasks(); }
    bool StartTask(int count) override { return m_real.StartTask(count); }
    int CurrentBatch() const override { return m_real.CurrentBatch(); }
    void Pause() override { m_real.Pause(); }
    void Resume() override { m_real.Resume(); }
    bool Paused() const override { return m_real.Paused(); }
    void Stop(bool wait) override { m_real.Stop(wait); }
    bool Working() const override { return m_real.Working(); }
    std::string LastError() const override { return m_real.LastError(); }
    void SetThreadPriority(ThreadPriority priority) override { m_real.SetThreadPriority(priority); }

protected:
    EngineEncoder m_real;
};

// Queues in a real encoder and refuses to start, as when no worker thread can be made.
class RefusingEncoder : public ForwardingEncoder {
public:
    bool StartTask(int) override { return false; }
    void Pause() override {}
    void Resume() override {}
    bool Paused() const override { return false; }
    void Stop(bool) override {}
    bool Working() const override { return false; }
    std::string LastError() const override { return "Cannot start a worker thread: Resource temporarily unavailable"; }
};

// Another run creates every planned output just before the batch starts. The
// window's handlers are kept, so a test can hand it events of another batch,
// and afterProgress sees the window once each real progress event is handled.
class NameTakingEncoder : public ForwardingEncoder {
public:
    void SetOnProgress(ProgressHandler handler) override {
        progress = handler;
        m_real.SetOnProgress([this](const ProgressInfo& info) {
            progress(info);
            if (afterProgress) afterProgress(info);
        });
    }
    void SetOnTerminate(TerminateHandler handler) override {
        terminate = handler;
        m_real.SetOnTerminate(std::move(handler));
    }
    bool StartTask(int count) override {
        for (int task = 0; task < TaskCount(); ++task) {
            TaskOutput options;
            GetOutputOptions(task, 0, options);
            std::ofstream(options.FileName) << "theirs";
        }
        return m_real.StartTask(count);
    }

    ProgressHandler progress;
    TerminateHandler terminate;
    ProgressHandler afterProgress;
};

class Convert : public WindowTest {
protected:
    void SetUp() override {
        OpenWindow();
        m_output = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_output);
        SetFolder(m_output);
    }
    void TearDown() override {
        ProgressWindow::CloseProgress();
        WindowTest::TearDown();
    }

    void SetFolder(const std::string& folder) { window->Settings()->SetOutputFolder(QString::fromStdString(folder)); }
    // The selected row's format, as the user picks it.
    void SetFormat(int row) { Find<QComboBox>("ComboBoxFormat")->setCurrentIndex(row); }
    // As the Add button does after its dialog.
    void Add(const QStringList& files) {
        ASSERT_TRUE(window->EnsureLibraries());
        window->AddFiles(files);
    }
    void Press() { window->ConvertClicked(); }

    // Sources long enough to pause in the middle.
    static QString LongVideo(const std::string& name) {
        return QString::fromStdString(MakeMedia(
            name,
            "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i sine=sample_rate=44100:duration=4 "
            "-shortest -c:v mpeg4"));
    }

    ProgressWindow* Press_() const { return ProgressWindow::Instance(); }
    // The boxes shown so far, for a failure message.
    std::string Shown() const {
        std::string text;
        for (const ShownBox& box : boxes)
            text += "[" + box.caption.toStdString() + "] " + box.text.toStdString() + "\n";
        return text;
    }
    QPushButton* PressButton(const char* name) const { return Press_()->findChild<QPushButton*>(name); }
    QLabel* PressLabel(const char* name) const { return Press_()->findChild<QLabel*>(name); }
    bool Working() { return window->Batch()->Encoder().Working(); }
    bool Locked() const { return Find<QWidget>("PanelSource")->isHidden() && Find<QWidget>("PanelOutput")->isHidden(); }

    bool BatchEnded() {
        return PumpUntil([this] { return !window->Batch()->Driver().Active(); });
    }

    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_output)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string OutputPath(const std::string& name) const { return m_output + "/" + name; }
    // ffmpeg decodes the whole file without a complaint.
    static bool DecodesCleanly(const std::string& path) {
        std::string errors;
        const int status = RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote(path) + " -f null - 2>&1", &errors);
        return status == 0 && errors.empty();
    }

    // The main window's links for a conversion side driving `encoder`.
    BatchConversion::Links LinksWith(IEncoder& encoder) {
        BatchConversion::Links links;
        links.MainWindow = window.get();
        links.List = window->TaskList();
        links.Messages = &window->Messages();
        links.Boxes = &window->Boxes();
        links.LockMainWindow = [this] { window->LockMainWindow(); };
        links.UnlockMainWindow = [this] { window->UnlockMainWindow(); };
        links.MakeBuildContext = [] { return BuildContext{}; };
        links.Encoder = &encoder;
        return links;
    }

    std::string m_output;
};

TEST_F(Convert, QuestionListsTheFirstTwoAGapAndTheLastAndNoChangesNothing) {
    Add({VideoFile("a.avi"), VideoFile("b.avi"), VideoFile("c.avi"), VideoFile("d.avi")});
    answerYes = false;
    Press();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Question);
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(boxes[0].text,
              "4 conversion tasks are about to start:\n1 - a.avi\n2 - b.avi\n......\n4 - d.avi\nAre you sure?");
    EXPECT_FALSE(Working());
    EXPECT_EQ(Press_(), nullptr);
    EXPECT_FALSE(Locked());
}

TEST_F(Convert, WithoutCheckedRowsOrUsableTasksNothingStarts) {
    Press();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please add and select video files.");

    boxes.clear();
    Add({Mp3File("song.mp3")});  // probed unusable, still checked
    ASSERT_FALSE(Row(0).Record().Valid);
    Press();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].text.startsWith("1 conversion tasks are about to start:\n1 - song.mp3\n"));
    EXPECT_EQ(boxes[1].kind, MessageBoxes::Notice);
    EXPECT_EQ(boxes[1].text, "No conversion tasks!");
    EXPECT_FALSE(Working());
    EXPECT_FALSE(Locked());
}

// A source gone since it was added fails alone: its row and the completion
// say why, the other rows convert.
TEST_F(Convert, ATaskThatCannotBeQueuedFailsInItsRowAndTheOthersConvert) {
    const std::string gone = TempDir() + "/gone.avi";
    fs::copy_file(VideoFile("gone-source.avi").toStdString(), gone, fs::copy_options::overwrite_existing);
    Add({VideoFile("good1.avi"), QString::fromStdString(gone), VideoFile("good2.avi")});
    fs::remove(gone);
    Press();
    ASSERT_EQ(boxes.size(), 1u) << "the question only";
    ASSERT_TRUE(BatchEnded());
    EXPECT_TRUE(Row(1).text(ColProgress).startsWith("Error: File open error: "))
        << Row(1).text(ColProgress).toStdString();
    EXPECT_TRUE(Row(1).toolTip(ColProgress).contains("gone.avi")) << Row(1).toolTip(ColProgress).toStdString();
    EXPECT_EQ(Row(0).text(ColProgress), "100%");
    EXPECT_EQ(Row(2).text(ColProgress), "100%");
    EXPECT_TRUE(PressLabel("LabelOutPut")->text().startsWith("Completed all the tasks. (1 Error: File open"))
        << PressLabel("LabelOutPut")->text().toStdString();
    EXPECT_TRUE(PressLabel("LabelOutPut")->toolTip().startsWith("gone.avi: File open error: "))
        << PressLabel("LabelOutPut")->toolTip().toStdString();
    EXPECT_EQ(Outputs().size(), 2u);
}

TEST_F(Convert, AWatermarkTickedWithoutAnImageRefusesTheTaskAndNothingIsConverted) {
    SetFormat(kAvi);
    const QString marked = VideoFile("no-mark-image.avi");
    Add({marked});
    Find<QCheckBox>("CheckBoxWatermark")->click();
    ASSERT_TRUE(Find<QCheckBox>("CheckBoxWatermark")->isChecked());
    ASSERT_TRUE(Find<ButtonEdit>("EditPathWatermark")->text().isEmpty());
    // The row takes the panel's values when the next one added takes the selection.
    Add({VideoFile("good3.avi")});
    ASSERT_TRUE(Row(0).Record().Watermark.Active);
    // The new row starts from the panel as it was; this one is made without a watermark.
    Find<QCheckBox>("CheckBoxWatermark")->click();
    Press();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, MessageBoxes::Error);
    EXPECT_EQ(boxes[1].text,
              "Cannot do convert, error: " + marked + ": the watermark is on, but no image is chosen for it.\n");
    EXPECT_FALSE(Working());
    EXPECT_FALSE(Locked());
    EXPECT_EQ(Press_(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Convert, TwoFailuresOutOfFiveAreCountedAndTheOthersConvertAsSet) {
    // A row takes the panel's values when it loses the selection to the next row added.
    const std::string missing = m_output + "/missing";
    const QString source = VideoFile("five.avi");
    Add({source});
    Add({source});  // row 0 stored: MP4 into the test's folder
    SetFolder(missing);
    Add({source});  // row 1 stored: a folder that does not exist
    SetFolder(m_output);
    SetFormat(kAvi);
    Add({source});  // row 2 stored: AVI into the test's folder
    SetFolder(missing);
    SetFormat(kMp4);
    Add({source});  // row 3 stored: the missing folder again
    SetFolder(m_output);
    Press();  // row 4 stored now
    ASSERT_NE(Press_(), nullptr) << (boxes.empty() ? "" : boxes.back().text.toStdString());
    EXPECT_TRUE(Locked());
    EXPECT_FALSE(Find<QLabel>("ImageLock")->isHidden());
    EXPECT_FALSE(Find<QLabel>("LabelLanguage")->isEnabled());
    ASSERT_TRUE(BatchEnded());

    // The count, then the first reason as far as the line goes; every reason in the tip.
    const QString completed = PressLabel("LabelOutPut")->text();
    EXPECT_TRUE(completed.startsWith("Completed all the tasks. (2 Error: The ")) << completed.toStdString();
    const QString missingFolder = "The file or folder does not exist (";
    EXPECT_EQ(PressLabel("LabelOutPut")->toolTip().count(missingFolder), 2);
    EXPECT_EQ(PressButton("BtnCancel")->text(), "Ok");
    EXPECT_EQ(Press_()->findChild<QProgressBar*>("ProgressBarTotal")->value(), 100);
    const QStringList cells = {Row(0).text(ColProgress), Row(1).text(ColProgress), Row(2).text(ColProgress),
                               Row(3).text(ColProgress), Row(4).text(ColProgress)};
    for (int row : {0, 2, 4}) EXPECT_EQ(cells[row], "100%");
    for (int row : {1, 3}) {
        EXPECT_TRUE(cells[row].startsWith("Error: " + missingFolder)) << cells[row].toStdString();
        EXPECT_TRUE(Row(row).toolTip(ColProgress).startsWith(missingFolder)) << "the row's tip holds the reason";
    }
    EXPECT_TRUE(Locked()) << "locked until Ok";

    ASSERT_EQ(Outputs(), (std::vector<std::string>{"five_new001.avi", "five_new001.mp4", "five_new002.mp4"}));
    for (const std::string& name : Outputs()) {
        const ProbeResult probe = Probe(OutputPath(name));
        const bool avi = name.ends_with(".avi");
        EXPECT_EQ(probe.Get("format.format_name"), avi ? "avi" : "mov,mp4,m4a,3gp,3g2,mj2") << name;
        EXPECT_EQ(probe.Stream("video", "codec_name"), avi ? "mpeg4" : "h264") << name;
        EXPECT_EQ(probe.Stream("video", "width"), "160") << name;
        EXPECT_EQ(probe.StreamCount("audio"), 1) << name;
        EXPECT_TRUE(DecodesCleanly(OutputPath(name))) << name;
    }

    PressButton("BtnCancel")->click();
    EXPECT_EQ(Press_(), nullptr);
    EXPECT_FALSE(Locked());
    EXPECT_TRUE(Find<QLabel>("LabelLanguage")->isEnabled());
}

TEST_F(Convert, AnAudioFormatShowsLocatingAndNoSpeed) {
    Add({LongVideo("sound.avi")});
    SetFormat(kMp3);
    Press();
    ASSERT_NE(Press_(), nullptr) << Shown();
    int samples = 0;
    ASSERT_TRUE(PumpUntil([&] {
        if (!Press_() || PressButton("BtnPause")->isHidden()) return true;
        if (PressLabel("LabelOutPut")->text().isEmpty()) return false;
        ++samples;
        EXPECT_EQ(PressLabel("LabelOutPut")->text(), "Locating...");
        EXPECT_EQ(PressLabel("LabelSpeed")->text(), "");
        return false;
    }));
    EXPECT_GT(samples, 0);
    ASSERT_TRUE(BatchEnded());
    EXPECT_EQ(Row(0).text(ColProgress), "100%");
    EXPECT_EQ(Probe(OutputPath("sound_new001.mp3")).Stream("audio", "codec_name"), "mp3");
}

TEST_F(Convert, PauseTwiceRunsAgainAndTheBatchCompletes) {
    Add({LongVideo("pause.avi")});
    Press();
    ASSERT_NE(Press_(), nullptr) << Shown();
    PressButton("BtnPause")->click();
    EXPECT_TRUE(window->Batch()->Encoder().Paused());
    EXPECT_TRUE(PressButton("BtnCancel")->isEnabled());
    PressButton("BtnPause")->click();
    EXPECT_FALSE(window->Batch()->Encoder().Paused());
    EXPECT_EQ(PressButton("BtnPause")->text(), "Pause");
    EXPECT_FALSE(PressButton("BtnCancel")->isEnabled());
    ASSERT_TRUE(BatchEnded());
    EXPECT_EQ(PressLabel("LabelOutPut")->text(), "Completed all the tasks.");
    EXPECT_EQ(Row(0).text(ColProgress), "100%");
    EXPECT_TRUE(DecodesCleanly(OutputPath("pause_new001.mp4")));
}

TEST_F(Convert, CancelWhilePausedAsksAndYesSaysStoppingUntilTheBatchEnds) {
    Add({LongVideo("cancel1.avi"), LongVideo("cancel2.avi")});
    Press();
    ASSERT_NE(Press_(), nullptr) << Shown();
    ASSERT_TRUE(PumpUntil([this] { return !PressLabel("LabelOutPut")->text().isEmpty(); }));
    PressButton("BtnPause")->click();

    boxes.clear();
    answerYes = false;
    PressButton("BtnCancel")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Really want to cancel all the tasks?");
    ASSERT_NE(Press_(), nullptr) << Shown();
    EXPECT_TRUE(window->Batch()->Encoder().Paused());
    EXPECT_TRUE(Locked());

    answerYes = true;
    PressButton("BtnCancel")->click();
    ASSERT_NE(Press_(), nullptr) << "open until the batch has ended";
    EXPECT_EQ(PressLabel("LabelOutPut")->text(), "Stopping...");
    EXPECT_TRUE(Locked());
    ASSERT_TRUE(PumpUntil([this] { return Press_() == nullptr; }));
    EXPECT_FALSE(Locked()) << "unlocked by the batch's end";

    ASSERT_TRUE(PumpUntil([this] { return !Working(); }));
    EXPECT_TRUE(Outputs().empty()) << "the stopped task's file is removed";
    EXPECT_NE(Row(0).text(ColProgress), "100%");
}

TEST_F(Convert, EventsForRemovedRowsChangeNothing) {
    Add({LongVideo("removed1.avi"), LongVideo("removed2.avi")});
    Press();
    ASSERT_TRUE(PumpUntil([this] { return !PressLabel("LabelOutPut")->text().isEmpty(); }));
    PressButton("BtnPause")->click();
    PressButton("BtnCancel")->click();  // Yes
    // The first row goes before the stopped batch has reported its end (the
    // list is locked meanwhile; the driver must hold up whoever removes it).
    Row(0).SetChecked(true);
    Row(1).SetChecked(false);
    window->RemoveByCheckClicked(true);
    ASSERT_EQ(List().RowCount(), 1);
    const QString before = Row(0).text(ColProgress);
    ASSERT_TRUE(PumpUntil([this] { return !Working(); }));
    EXPECT_EQ(Row(0).text(ColProgress), before) << "the remaining row's cell is not written by the removed row's task";
}

TEST_F(Convert, ClosingTheWindowMidBatchLeavesNoPartialFile) {
    Add({LongVideo("closing.avi")});
    Press();
    ASSERT_TRUE(PumpUntil([this] { return !Outputs().empty() && !PressLabel("LabelOutPut")->text().isEmpty(); }));
    window->close();
    EXPECT_TRUE(Outputs().empty());
    window.reset();
    QApplication::processEvents();  // late events find nothing
    EXPECT_TRUE(Outputs().empty());
}

// A logout or `kill` ends the window as its close button does: the batch
// stops, its partial file goes and the settings are saved.
TEST_F(Convert, SigtermOrSighupMidBatchClosesTheWindowAsItsCloseButtonDoes) {
    for (int signal : {SIGTERM, SIGHUP}) {
        if (!window) OpenWindow();
        SetFolder(m_output);
        const std::string settings = AppDir() + "/Options.ini";
        fs::remove(settings);
        window->EndWithTheSession();
        Add({LongVideo("terminated.avi")});
        Press();
        ASSERT_TRUE(PumpUntil([this] { return !Outputs().empty() && !PressLabel("LabelOutPut")->text().isEmpty(); }));
        ASSERT_EQ(raise(signal), 0);
        // Saved at the close, which the signal brings from the event loop.
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(settings); }, 10000)) << "signal " << signal;
        EXPECT_TRUE(Outputs().empty()) << "signal " << signal << ": the partial file is removed";
        std::ifstream saved(settings);
        std::stringstream text;
        text << saved.rdbuf();
        EXPECT_NE(text.str().find("OutPath=" + m_output), std::string::npos) << "signal " << signal << text.str();
        ProgressWindow::CloseProgress();
        window.reset();  // gives the signals back
        QApplication::processEvents();
    }
}

// A FIFO nobody writes to holds the UI thread in its read: the signal's
// flag ends that read at once, so the event loop sees the signal and the
// window closes as its close button does.
TEST_F(Convert, SigtermWhileAFifoHoldsTheListClosesTheWindowAtOnce) {
    SetFolder(m_output);
    const std::string settings = AppDir() + "/Options.ini";
    fs::remove(settings);
    window->EndWithTheSession();
    const std::string fifo = m_output + "silent.ts";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // connected, never writes
    ASSERT_GE(writer, 0);
    const pid_t self = getpid();
    std::thread killer([self] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        kill(self, SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    Add({QString::fromStdString(fifo)});
    const auto blocked = std::chrono::steady_clock::now() - start;
    killer.join();
    // Well inside the decoder's own limit on waiting (3 s): the signal ended it.
    EXPECT_LT(blocked, std::chrono::milliseconds(1500));
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(settings); }, 2000)) << "closed and saved";
    close(writer);
    window.reset();  // gives the signals back
    QApplication::processEvents();
}

TEST_F(Convert, AStartTheEncoderRefusesShowsItsReasonAndUnlocks) {
    RefusingEncoder refusing;
    BatchConversion conversion(LinksWith(refusing));
    Add({VideoFile("refused.avi")});
    window->StoreTask(Row(0).Record());
    conversion.ConvertClicked();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, MessageBoxes::Error);
    EXPECT_EQ(boxes[1].text, "Cannot start a worker thread: Resource temporarily unavailable");
    EXPECT_EQ(Press_(), nullptr);
    EXPECT_FALSE(Locked());
}

TEST_F(Convert, TheWindowNamesTheFileWrittenAndIgnoresEventsOfAnotherBatch) {
    NameTakingEncoder encoder;
    BatchConversion conversion(LinksWith(encoder));
    std::vector<QString> outputLines;
    encoder.afterProgress = [&](const ProgressInfo& info) {
        if (info.FramesPerSecond >= 0) outputLines.push_back(PressLabel("LabelOutPut")->text());
    };
    Add({VideoFile("taken.avi")});
    window->StoreTask(Row(0).Record());
    conversion.ConvertClicked();
    ASSERT_NE(Press_(), nullptr) << Shown();

    // Late events of the batch before, handled before any of this one's.
    const QString cellBefore = Row(0).text(ColProgress);
    ProgressInfo stale;
    stale.TaskIndex = 0;
    stale.FramesPerSecond = 25;
    stale.ElapsedTime = 50;
    stale.TotalTime = 100;
    stale.Batch = encoder.CurrentBatch() - 1;
    stale.FileName = m_output + "/stale_new009.mp4";
    encoder.progress(stale);
    TerminateInfo staleEnd;
    staleEnd.TaskIndex = -1;
    staleEnd.Batch = stale.Batch;
    encoder.terminate(staleEnd);
    EXPECT_EQ(PressLabel("LabelOutPut")->text(), "");
    EXPECT_EQ(Row(0).text(ColProgress), cellBefore);
    EXPECT_TRUE(conversion.Driver().Active()) << "the batch before ending is not this one ending";
    EXPECT_FALSE(PressButton("BtnPause")->isHidden());

    ASSERT_TRUE(PumpUntil([&] { return !conversion.Driver().Active(); }));
    ASSERT_FALSE(outputLines.empty());
    for (const QString& line : outputLines) EXPECT_EQ(line, "taken_new002.mp4");
    EXPECT_EQ(PressLabel("LabelOutPut")->text(), "Completed all the tasks.");
    EXPECT_EQ(Row(0).text(ColProgress), "100%");
    ASSERT_EQ(Outputs(), (std::vector<std::string>{"taken_new001.mp4", "taken_new002.mp4"}));
    std::ifstream theirs(OutputPath("taken_new001.mp4"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(theirs), {}), "theirs");
    EXPECT_TRUE(DecodesCleanly(OutputPath("taken_new002.mp4")));
}

}  // namespace
}  // namespace orbisk::test
