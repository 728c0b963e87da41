/*
 * Checks how AddConversionTask turns a task record into one encoder task: it adds the input, sets
 * its output, and removes the task again if the output fails. It returns an empty string on
 * success, or a prefix from ConversionMessages followed by the encoder's reason. FakeEncoder
 * stands in for the encoder: it keeps each added task and its options in a plain vector, and a
 * test can switch on open or output failures. The Task helper gives every test the same stored MP3
 * record with a fixed output folder and fixed source rates, so the expected names and option
 * strings follow from it.
 */
#include "output/ConversionTask.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace orbisk {
namespace {

// Records what the conversion asks of the encoder; failures are switched on per test.
class FakeEncoder : public IEncoder {
public:
    // One queued job as the encoder received it; output and outputOptions stay empty until
    // SetOutput fills them.
    struct Task {
        std::string input;
        TaskInput inputOptions;
        std::string output;
        TaskOutput outputOptions;
    };

    void SetPoster(Poster) override {}
    void SetOnProgress(ProgressHandler) override {}
    void SetOnTerminate(TerminateHandler) override {}

    // Returns the new task's position in tasks as its index. When failOpen is set it returns -1
    // and leaves a reason in LastError, which the open-failure message is expected to carry.
    int AddTask(const std::string& fileName, const TaskInput& options) override {
        if (failOpen) {
            m_lastError = "No such file or directory";
            return -1;
        }
        tasks.push_back({fileName, options, {}, {}});
        return static_cast<int>(tasks.size()) - 1;
    }
    // Fails with -2 and a reason when failOutput is set; otherwise at() throws on a bad index
    // rather than writing past the vector.
    int SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) override {
        if (failOutput) {
            m_lastError = "Unknown encoder 'libfoo'";
            return -2;
        }
        tasks.at(static_cast<size_t>(taskIndex)).output = fileName;
        tasks.at(static_cast<size_t>(taskIndex)).outputOptions = options;
        return 0;
    }
    // Overwrites LastError so a test can tell whether the output failure's reason was read before
    // the task was removed: the expected message holds the SetOutput reason, not this text.
    bool RemoveTask(int taskIndex) override {
        ++removed;
        m_lastError = "changed by RemoveTask";
        tasks.erase(tasks.begin() + taskIndex);
        return true;
    }
    int TaskCount() const override { return static_cast<int>(tasks.size()); }
    // Each task has only output 0; any other output index, or a task index out of range, returns
    // false and leaves options untouched.
    bool GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const override {
        if (taskIndex < 0 || taskIndex >= TaskCount() || outputIndex != 0) return false;
        options = tasks[static_cast<size_t>(taskIndex)].outputOptions;
        return true;
    }
    bool ClearTasks() override { return true; }
    bool StartTask(int) override { return true; }
    int CurrentBatch() const override { return 0; }
    void Pause() override {}
    void Resume() override {}
    bool Paused() const override { return false; }
    void Stop(bool) override {}
    bool Working() const override { return false; }
    std::string LastError() const override { return m_lastError; }
    void SetThreadPriority(ThreadPriority) override {}

    // Switches and counters that tests set or read directly; removed counts RemoveTask calls.
    bool failOpen = false;
    bool failOutput = false;
    int removed = 0;
    std::vector<Task> tasks;

private:
    std::string m_lastError;
};

// A stored MP3 record whose source rates of 192000 b/s and 48000 Hz come out as -b:a 192k and -ar
// 48000 in the expected options.
TaskSettings Task(const std::string& source) {
    TaskSettings record = NewTaskSettings(source);
    record.Stored = true;
    record.FormatIndex = 16;  // MP3
    record.OutputDir = "/nonexistent-output/";
    record.SrcAudioBitRate = 192000;
    record.SrcSampleRate = 48000;
    return record;
}

// A single MP3 task: the input gets -vn, the output name gains _new001, and the output options
// repeat the output file name.
TEST(AddConversionTask, QueuesInputAndOutput) {
    FakeEncoder encoder;
    EXPECT_EQ(AddConversionTask(Task("/videos/talk.mp4"), encoder, {}), "");
    ASSERT_EQ(encoder.tasks.size(), 1u);
    EXPECT_EQ(encoder.tasks[0].input, "/videos/talk.mp4");
    EXPECT_EQ(encoder.tasks[0].inputOptions.Options, " -vn");
    EXPECT_EQ(encoder.tasks[0].output, "/nonexistent-output/talk_new001.mp3");
    EXPECT_EQ(encoder.tasks[0].outputOptions.FileName, encoder.tasks[0].output);
    EXPECT_EQ(encoder.tasks[0].outputOptions.Options, " -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn");
}

// The numbers keep rising across a.avi, A.AVI and a.avi from different folders, so each call sees
// the outputs already queued in the encoder rather than the stale name set here.
TEST(AddConversionTask, QueuedOutputsAreNotReused) {
    FakeEncoder encoder;
    BuildContext context;
    context.QueuedNames = {"/stale/name"};  // replaced by what the encoder holds
    EXPECT_EQ(AddConversionTask(Task("/one/a.avi"), encoder, context), "");
    EXPECT_EQ(AddConversionTask(Task("/two/A.AVI"), encoder, context), "");
    EXPECT_EQ(AddConversionTask(Task("/three/a.avi"), encoder, context), "");
    ASSERT_EQ(encoder.tasks.size(), 3u);
    EXPECT_EQ(encoder.tasks[0].output, "/nonexistent-output/a_new001.mp3");
    EXPECT_EQ(encoder.tasks[1].output, "/nonexistent-output/A_new002.mp3");
    EXPECT_EQ(encoder.tasks[2].output, "/nonexistent-output/a_new003.mp3");
    EXPECT_EQ(QueuedOutputNames(encoder).size(), 3u);
}

// When the input cannot be added, nothing is queued and so nothing is removed; the message joins
// the default prefix and the encoder's reason with a space.
TEST(AddConversionTask, OpenFailureNamesTheEncodersReason) {
    FakeEncoder encoder;
    encoder.failOpen = true;
    EXPECT_EQ(AddConversionTask(Task("/videos/gone.mp4"), encoder, {}), "File open error: No such file or directory");
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_EQ(encoder.removed, 0);
}

// A failed output removes only the task just added; the earlier task stays at index 0.
TEST(AddConversionTask, OutputFailureRemovesTheTaskAgain) {
    FakeEncoder encoder;
    ASSERT_EQ(AddConversionTask(Task("/videos/first.mp4"), encoder, {}), "");
    encoder.failOutput = true;
    EXPECT_EQ(AddConversionTask(Task("/videos/second.mp4"), encoder, {}),
              "Cannot do convert, error: Unknown encoder 'libfoo'");
    EXPECT_EQ(encoder.removed, 1);
    ASSERT_EQ(encoder.TaskCount(), 1);
    EXPECT_EQ(encoder.tasks[0].input, "/videos/first.mp4");
}

// The two prefixes are used in order: the first for an open failure, the second for a conversion
// failure.
TEST(AddConversionTask, MessagesComeFromTheLanguage) {
    FakeEncoder encoder;
    ConversionMessages messages{"Fehler beim Öffnen:", "Umwandlung nicht möglich:"};
    encoder.failOpen = true;
    EXPECT_EQ(AddConversionTask(Task("/v/a.mp4"), encoder, {}, messages),
              "Fehler beim Öffnen: No such file or directory");
    encoder.failOpen = false;
    encoder.failOutput = true;
    EXPECT_EQ(AddConversionTask(Task("/v/a.mp4"), encoder, {}, messages),
              "Umwandlung nicht möglich: Unknown encoder 'libfoo'");
}

// For a video format, an active watermark with an empty or nonexistent file is refused before
// AddTask, so the count stays 0 on each pass; the MP3 record below has no picture, and the same
// flag is ignored.
TEST(AddConversionTask, AWatermarkOnWithoutAnImageIsRefusedBeforeAnythingIsQueued) {
    FakeEncoder encoder;
    for (const char* image : {"", "/no/such/logo.png"}) {
        TaskSettings record = Task("/videos/talk.mp4");
        record.FormatIndex = 1;  // AVI: a picture the watermark would go on
        record.Watermark.Active = true;
        record.Watermark.File = image;
        EXPECT_EQ(AddConversionTask(record, encoder, {}),
                  "Cannot do convert, error: /videos/talk.mp4: the watermark is on, but no image is chosen for it.")
            << image;
        EXPECT_EQ(encoder.TaskCount(), 0);
    }
    // Sound alone has no picture to lay it on.
    TaskSettings sound = Task("/videos/talk.mp4");
    sound.Watermark.Active = true;
    EXPECT_EQ(AddConversionTask(sound, encoder, {}), "");
}

// A task whose watermark cannot be prepared is never queued without it.
TEST(AddConversionTask, AWatermarkThatCannotBePreparedQueuesNothingAndSaysWhy) {
    FakeEncoder encoder;
    // A real 8x8 image is written so the watermark file exists and the failure can come only from
    // the missing scratch folder.
    const std::filesystem::path image = std::filesystem::path(::testing::TempDir()) / "conversion-task-logo.png";
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(image.string())));
    TaskSettings record = Task("/v/a.mp4");
    record.FormatIndex = 1;  // AVI: a picture to lay the watermark on
    record.Watermark.Active = true;
    record.Watermark.File = image.string();
    record.Watermark.Scale = 1;
    BuildContext context;  // no scratch folder, and why
    // TmpError appears in parentheses after the watermark message, as the expected text shows.
    context.TmpError = "cannot make the folder /opt/app/Tmp: Permission denied";
    EXPECT_EQ(AddConversionTask(record, encoder, context),
              "Cannot do convert, error: The watermark " + image.string() +
                  " cannot be prepared: there is no scratch folder to prepare it in. (cannot make the folder "
                  "/opt/app/Tmp: Permission denied)");
    EXPECT_EQ(encoder.TaskCount(), 0);
}

}  // namespace
}  // namespace orbisk
