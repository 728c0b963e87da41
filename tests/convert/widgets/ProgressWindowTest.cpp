// The progress window alone, driven through its operations and buttons as the
// conversion driver and the user do.
#include "convert/widgets/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

// Returns the QApplication the widget tests run in. QT_QPA_PLATFORM is set to offscreen only when
// the environment leaves it empty, so windows can be created without a display while a platform
// the caller chose still wins.
std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

// Lets gtest print QString values as quoted text in failure messages instead of raw bytes; it is
// declared outside the test namespaces, next to QString's own namespace.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace orbisk {
namespace {

// A plain QWidget stands in for the main window, and every hook only records its name in calls.
// Tests therefore check both the order of the driver-facing calls and what the progress window
// shows.
class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        main.setGeometry(100, 80, 842, 544);
        main.show();
    }
    // The progress window is a single static instance, so it must be closed here; otherwise the
    // next test's ShowProgress would reuse it.
    void TearDown() override {
        ProgressWindow::CloseProgress();
        QApplication::processEvents();
    }
    // Ask records its text and caption and returns answerYes, which starts false. A cancel while
    // paused is therefore refused unless the test sets answerYes to true first.
    ProgressWindow::Hooks Hooks() {
        ProgressWindow::Hooks hooks;
        hooks.Pause = [this] { calls.push_back("Pause"); };
        hooks.Resume = [this] { calls.push_back("Resume"); };
        hooks.Stop = [this] { calls.push_back("Stop"); };
        hooks.UnlockMainWindow = [this] { calls.push_back("Unlock"); };
        hooks.Ask = [this](const QString& text, const QString& caption) {
            calls.push_back(("Ask " + text + " / " + caption).toStdString());
            return answerYes;
        };
        return hooks;
    }
    // Opens the window at the main window's current position through the static ShowProgress and
    // returns the singleton that call produced.
    ProgressWindow* Show(ProgressWindow::Hooks hooks) {
        ProgressWindow::ShowProgress(&main, main.x(), main.y(), std::move(hooks));
        return ProgressWindow::Instance();
    }
    // Looks up a child by object name in the current instance; a window must be open, because
    // Instance() is dereferenced without a check.
    template <typename T>
    T* Find(const char* name) {
        return ProgressWindow::Instance()->findChild<T*>(name);
    }
    QPushButton* Pause() { return Find<QPushButton>("BtnPause"); }
    QPushButton* Cancel() { return Find<QPushButton>("BtnCancel"); }
    QLabel* Label(const char* name) { return Find<QLabel>(name); }

    QWidget main;
    std::vector<std::string> calls;
    // Stays false by default, so every Ask is answered No until a test changes it.
    bool answerYes = false;
};

// The expected position centres the 312 by 112 window in the main window's frame. For a frame of
// 842 by 544 at (100, 80) that is (100 + 265, 80 + 216) = (365, 296).
TEST_F(ProgressWindowTest, OpensCentredOnTheMainWindowRunningWithTheDesignsControls) {
    ProgressWindow* window = Show(Hooks());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "FrmPress");
    EXPECT_EQ(window->size(), QSize(312, 112));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->parentWidget(), &main) << "kept above the main window";
    const QRect outer = main.frameGeometry();
    EXPECT_EQ(window->pos(), QPoint(outer.x() + (outer.width() - 312) / 2, outer.y() + (outer.height() - 112) / 2));
    EXPECT_EQ(Find<QProgressBar>("ProgressBarTotal")->geometry(), QRect(27, 24, 259, 6));
    EXPECT_EQ(Pause()->geometry(), QRect(82, 78, 100, 26));
    EXPECT_EQ(Cancel()->geometry(), QRect(187, 78, 100, 26));
    EXPECT_TRUE(Pause()->isEnabled());
    EXPECT_FALSE(Cancel()->isEnabled());
    EXPECT_EQ(Pause()->text(), "Pause");
    EXPECT_EQ(Label("LabelOutPutTitle")->text(), "Output:");
    EXPECT_EQ(Label("LabelSpeedTitle")->text(), "Speed:");
    EXPECT_EQ(Label("LabelRemain")->text(), "");
    EXPECT_FALSE(Label("LabelRemainTitle")->isVisible()) << "nothing to estimate yet";
    EXPECT_EQ(Pause()->font().family(), "Arial");
    EXPECT_TRUE(Pause()->font().bold());

    // A second ShowProgress keeps the one window.
    ProgressWindow::ShowProgress(&main, main.x(), main.y(), Hooks());
    // The second ShowProgress must return the same object, not open a second window.
    EXPECT_EQ(ProgressWindow::Instance(), window);
}

// Only the Language hook differs from the default hooks, yet it switches the buttons from bold
// Arial to a regular face.
TEST_F(ProgressWindowTest, ChineseTakesItsOwnRegularFonts) {
    ProgressWindow::Hooks hooks = Hooks();
    hooks.Language = "Chinese";
    Show(hooks);
    EXPECT_EQ(Pause()->font().family(), QString::fromUtf8("宋体"));
    EXPECT_FALSE(Pause()->font().bold());
    EXPECT_FALSE(Cancel()->font().bold());
}

// UpdateProgress takes percent, output name, speed and remaining time. The remaining-time title
// follows whether that last text is empty.
TEST_F(ProgressWindowTest, UpdateShowsTheFiguresAndTheRemainingTime) {
    Show(Hooks());
    ProgressWindow::UpdateProgress(42, "clip_new001.mp4", "25FPS", "00:01:10");
    EXPECT_EQ(Find<QProgressBar>("ProgressBarTotal")->value(), 42);
    EXPECT_EQ(Label("LabelOutPut")->text(), "clip_new001.mp4");
    EXPECT_EQ(Label("LabelOutPut")->pos(), QPoint(77, 41));
    EXPECT_EQ(Label("LabelSpeed")->text(), "25FPS");
    EXPECT_EQ(Label("LabelRemain")->text(), "00:01:10");
    EXPECT_TRUE(Label("LabelRemainTitle")->isVisible());
    // A task past its expected length fills the bar.
    ProgressWindow::UpdateProgress(130, "Locating...", "", "");
    EXPECT_EQ(Find<QProgressBar>("ProgressBarTotal")->value(), 100);
    EXPECT_EQ(Label("LabelSpeed")->text(), "");
    EXPECT_FALSE(Label("LabelRemainTitle")->isVisible());
}

// Cancel is enabled only while paused, and each click of the one button alternates between the
// Pause and Resume hooks.
TEST_F(ProgressWindowTest, PauseTwiceReturnsToRunning) {
    Show(Hooks());
    Pause()->click();
    EXPECT_EQ(Pause()->text(), "Resume");
    EXPECT_TRUE(ProgressWindow::Instance()->Paused());
    EXPECT_TRUE(Cancel()->isEnabled());
    Pause()->click();
    EXPECT_EQ(Pause()->text(), "Pause");
    EXPECT_FALSE(ProgressWindow::Instance()->Paused());
    EXPECT_FALSE(Cancel()->isEnabled());
    EXPECT_EQ(calls, (std::vector<std::string>{"Pause", "Resume"}));
}

TEST_F(ProgressWindowTest, CancelWhilePausedAsksAndNoKeepsThePausedWindow) {
    Show(Hooks());
    Cancel()->click();  // disabled while running: nothing
    EXPECT_TRUE(calls.empty());
    Pause()->click();
    Cancel()->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"Pause", "Ask Really want to cancel all the tasks? / Information"}));
    ASSERT_NE(ProgressWindow::Instance(), nullptr);
    EXPECT_EQ(Pause()->text(), "Resume");

    answerYes = true;
    // A QPointer goes null once the object is deleted, which lets the test see the window's
    // destruction later.
    QPointer<ProgressWindow> window = ProgressWindow::Instance();
    Cancel()->click();
    // Until the batch's end arrives (a task may sit inside one long encoder
    // call) the window says it stops, and the main window stays locked.
    EXPECT_EQ(calls.back(), "Stop");
    ASSERT_EQ(ProgressWindow::Instance(), window.data());
    EXPECT_EQ(Label("LabelOutPut")->text(), "Stopping...");
    EXPECT_FALSE(Label("LabelSpeed")->isVisible());
    EXPECT_FALSE(Label("LabelRemain")->isVisible());
    EXPECT_FALSE(Cancel()->isEnabled());
    EXPECT_FALSE(Pause()->isEnabled());
    ProgressWindow::UpdateProgress(60, "late.mp4", "3FPS", "00:00:09");
    EXPECT_EQ(Label("LabelOutPut")->text(), "Stopping...") << "a late figure changes nothing";
    EXPECT_FALSE(Label("LabelSpeed")->isVisible());
    // The stopped batch's own end arrives here. Only then is Unlock called, after Stop, and the
    // instance is cleared.
    ProgressWindow::SetProgressPercent(100);
    ProgressWindow::ShowCompleted(1, {"stopped"}, {"late.mp4: stopped"});
    EXPECT_EQ(calls.back(), "Unlock");
    EXPECT_EQ(calls[calls.size() - 2], "Stop");
    EXPECT_EQ(ProgressWindow::Instance(), nullptr);
    // The window is destroyed through deferred deletion, so the posted DeferredDelete events must
    // run before the QPointer can read null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "the window is destroyed";
    // Late events of the stopped batch find no window.
    ProgressWindow::UpdateProgress(50, "x", "1FPS");
    ProgressWindow::SetProgressPercent(100);
    ProgressWindow::ShowCompleted(0);
    // Every static entry point is called with no window open, and none of them may recreate one.
    ProgressWindow::FollowMainWindow(0, 0);
    EXPECT_EQ(ProgressWindow::Instance(), nullptr);
}

TEST_F(ProgressWindowTest, CompletionLineCountsFailuresAndOkCloses) {
    struct Case {
        int failed;
        const char* line;
    };
    // Zero failures give the bare line; any count n adds " (n Error)".
    for (const Case& c : {Case{0, "Completed all the tasks."}, Case{3, "Completed all the tasks. (3 Error)"}}) {
        calls.clear();
        Show(Hooks());
        ProgressWindow::UpdateProgress(60, "a_new001.mp4", "30FPS", "00:00:04");
        ProgressWindow::SetProgressPercent(100);
        ProgressWindow::ShowCompleted(c.failed);
        EXPECT_EQ(Label("LabelOutPut")->text(), c.line);
        // On completion the output line moves left to (30, 54) and its title hides, so the text
        // has the whole width; a later update puts it back at (77, 41).
        EXPECT_EQ(Label("LabelOutPut")->pos(), QPoint(30, 54));
        EXPECT_FALSE(Label("LabelOutPutTitle")->isVisible());
        EXPECT_FALSE(Label("LabelSpeed")->isVisible());
        EXPECT_FALSE(Label("LabelRemain")->isVisible());
        EXPECT_FALSE(Label("LabelRemainTitle")->isVisible());
        EXPECT_FALSE(Pause()->isVisible());
        EXPECT_EQ(Cancel()->text(), "Ok");
        EXPECT_TRUE(Cancel()->isEnabled());

        // A later update brings the lines back but not Pause.
        ProgressWindow::UpdateProgress(100, "b_new001.mp4", "1FPS", "");
        EXPECT_TRUE(Label("LabelOutPutTitle")->isVisible());
        EXPECT_TRUE(Label("LabelSpeed")->isVisible());
        EXPECT_EQ(Label("LabelOutPut")->pos(), QPoint(77, 41));
        EXPECT_FALSE(Pause()->isVisible());
        EXPECT_EQ(Cancel()->text(), "Ok");

        // Once Cancel reads Ok, it closes without asking and calls only the Unlock hook.
        Cancel()->click();
        EXPECT_EQ(calls, (std::vector<std::string>{"Unlock"})) << "Ok asks nothing";
        EXPECT_EQ(ProgressWindow::Instance(), nullptr);
    }
}

TEST_F(ProgressWindowTest, CompletionLineCarriesTheReasonAndItsTipEveryFailure) {
    Show(Hooks());
    // The visible line carries only the first reason, while the tooltip joins every "file: reason"
    // entry with newlines.
    ProgressWindow::ShowCompleted(1, {"The disk is full"}, {"a_new001.mp4: The disk is full"});
    // The line is narrow: the reason fills what the count leaves, the tip holds it whole.
    const QString one = Label("LabelOutPut")->text();
    EXPECT_TRUE(one.startsWith("Completed all the tasks. (1 Error: The ")) << one.toStdString();
    EXPECT_TRUE(one.endsWith(")")) << one.toStdString();
    EXPECT_EQ(Label("LabelOutPut")->toolTip(), "a_new001.mp4: The disk is full");

    const QString longReason =
        "No picture reached the output, so it would have no video; the source may be "
        "damaged, or its picture ends before the part converted.";
    ProgressWindow::ShowCompleted(2, {longReason, "The disk is full"},
                                  {"b_new001.mp4: " + longReason, "c_new001.mp4: The disk is full"});
    const QString shown = Label("LabelOutPut")->text();
    EXPECT_TRUE(shown.startsWith("Completed all the tasks. (2 Error: No"))
        << "the count always shows: " << shown.toStdString();
    // The count stays whole and only the reason is cut, ending in an ellipsis before the closing
    // bracket.
    EXPECT_TRUE(shown.endsWith("\u2026)")) << "the reason is cut at its end: " << shown.toStdString();
    // The label must fit inside the window's client width less the 30-pixel left margin it sits at
    // after completion.
    EXPECT_LE(Label("LabelOutPut")->width(), ProgressWindow::kClientWidth - 30) << "inside the window";
    EXPECT_EQ(Label("LabelOutPut")->toolTip(), "b_new001.mp4: " + longReason + "\nc_new001.mp4: The disk is full");
}

TEST_F(ProgressWindowTest, EachBatchGetsAFreshWindowAndTextsFromTheLanguage) {
    Show(Hooks());
    Pause()->click();
    answerYes = true;
    Cancel()->click();
    // This end closes the first window, so the next Show builds a new one instead of reusing the
    // paused, cancelled state.
    ProgressWindow::ShowCompleted(0);  // the stopped batch's end
    ProgressWindow::Hooks hooks = Hooks();
    // Texts come from the Message hook by key. Traced through ShowCompleted(1), the line becomes
    // "<MS_InfoComplet> (1 <MS_Error>)" and the Ok button reads "Fertig".
    hooks.Message = [](const QString& key) { return key == "MS_Close" ? QString("Fertig") : "<" + key + ">"; };
    Show(hooks);
    EXPECT_EQ(Pause()->text(), "Pause") << "the design's text, not the last batch's";
    EXPECT_FALSE(Cancel()->isEnabled());
    ProgressWindow::ShowCompleted(1);
    EXPECT_EQ(Label("LabelOutPut")->text(), "<MS_InfoComplet> (1 <MS_Error>)");
    EXPECT_EQ(Cancel()->text(), "Fertig");
}

TEST_F(ProgressWindowTest, FollowsTheMainWindowAndOnlyItsButtonsCloseIt) {
    ProgressWindow* window = Show(Hooks());
    const QPoint before = window->pos();
    // The window moves by the same offset as the main window, here (+40, -10), keeping its place
    // relative to it.
    ProgressWindow::FollowMainWindow(main.x() + 40, main.y() - 10);
    EXPECT_EQ(window->pos(), before + QPoint(40, -10));
    // A plain close request is ignored, so the window stays open and remains the instance; only
    // its Ok and Cancel paths remove it.
    window->close();
    EXPECT_EQ(ProgressWindow::Instance(), window);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace orbisk
