// Moving through a source in the main window: the slider, the step buttons
// and the arrow keys, the clip marks with their jumps, and Auto Cut. Every
// source is H.264 without B-frames at 25 frames per second with a key frame
// every second, so a frame's time is its index x 40 ms and key frames sit on
// whole seconds.
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include "preview/widgets/AutoCutDialog.h"
#include "preview/widgets/ClipBar.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "preview/widgets/TrackBar.h"
#include "support/FindControl.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

constexpr int64_t kSecond = 1000000;

QString GopSource(int seconds, const std::string& muxer = "mp4") {
    const std::string name = "nav-" + std::to_string(seconds) + "s." + (muxer == "mp4" ? "mp4" : "mkv");
    std::string args = "-f lavfi -i testsrc=size=64x48:rate=25:duration=" + std::to_string(seconds) +
                       " -c:v libx264 -g 25 -keyint_min 25 -sc_threshold 0 -bf 0 -pix_fmt yuv420p";
    // Written to a pipe, Matroska states no duration at all.
    if (muxer != "mp4") return QString::fromStdString(MakeMedia("nodur-" + name, args + " -f matroska - >"));
    return QString::fromStdString(MakeMedia(name, args));
}

class PreviewNavigation : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }

    void Open(const QString& file) { ASSERT_NO_FATAL_FAILURE(OpenVideo(file)); }

    SourcePreview& Preview() const { return *window->Preview(); }
    PreviewState& State() const { return Preview().State(); }
    TrackBar& Slider() const { return *Find<TrackBar>("TrackBarPlay"); }
    QString Shown() const { return Find<QLabel>("LabelPTS")->text(); }

    // The user moves the thumb; the window system then delivers what queued meanwhile.
    void MoveTo(int position) {
        Slider().setValue(position);
        Settle();
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&Slider(), &press);
    }
    void Tick() { Find<QCheckBox>("CheckBoxCut")->click(); }
};

TEST_F(PreviewNavigation, OneStepDecodesOneFrameWhereverTheThumbIs) {
    Open(GopSource(6));
    EXPECT_EQ(Slider().maximum(), 150);
    EXPECT_EQ(Shown(), "00:00:00.000");

    MoveTo(1);
    EXPECT_EQ(Shown(), "00:00:00.040");
    EXPECT_EQ(Slider().value(), 1);

    // A long source shares steps between frames (the slider has at most 32767):
    // 25 steps for 150 frames, six frames a step. One step is still one frame.
    State().StepCount = 25;
    Preview().SetupTrackScale();
    ASSERT_EQ(Slider().maximum(), 25);
    MoveTo(Slider().value() + 1);
    EXPECT_EQ(Shown(), "00:00:00.080") << "one decode, not the frame of the step's time";
    EXPECT_EQ(Slider().value(), 1) << "the thumb stays where it was put";
    MoveTo(0);
    EXPECT_EQ(Shown(), "00:00:00.040") << "one step back is the previous frame";
    EXPECT_EQ(Slider().value(), 0);
}

TEST_F(PreviewNavigation, JumpsLandOnKeyFramesInTheirDirectionExceptPastTheLastOne) {
    Open(GopSource(6));
    MoveTo(90);  // 3.6 s forward: the key frame after it
    EXPECT_EQ(Shown(), "00:00:04.000");
    EXPECT_EQ(Slider().value(), 90);
    MoveTo(60);  // 2.4 s backward: the key frame before it
    EXPECT_EQ(Shown(), "00:00:02.000");
    MoveTo(140);  // 5.6 s lies after the last key frame (5 s): the exact frame
    EXPECT_EQ(Shown(), "00:00:05.600");
}

TEST_F(PreviewNavigation, ADragFoldsThePositionsThatQueuedDuringADecode) {
    Open(GopSource(6));
    // The first position is handled at once; those that arrive before the event
    // queue drains are kept, and only the latest is handled after.
    Slider().setValue(30);
    EXPECT_EQ(Shown(), "00:00:02.000");
    Slider().setValue(60);
    Slider().setValue(90);
    EXPECT_EQ(Shown(), "00:00:02.000") << "nothing more while the first is on show";
    Settle();
    EXPECT_EQ(Shown(), "00:00:04.000");
    EXPECT_EQ(State().LastTrackPosition, 90);
    EXPECT_EQ(Slider().value(), 90);
}

TEST_F(PreviewNavigation, ArrowKeysAndStepButtons) {
    Open(GopSource(6));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Shown(), "00:00:00.040") << "Shift+Right: the next frame";
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Shown(), "00:00:00.040") << "Shift+Left does nothing";
    Key(Qt::Key_Right);
    EXPECT_EQ(Shown(), "00:00:01.000") << "Right: the next key frame";
    EXPECT_EQ(Slider().value(), 25) << "the slider follows a step";
    Key(Qt::Key_Right);
    EXPECT_EQ(Shown(), "00:00:02.000");
    Key(Qt::Key_Left);
    EXPECT_EQ(Shown(), "00:00:01.000") << "Left on a key frame: the key frame before it";

    Find<QToolButton>("BtnNextFrame")->click();
    EXPECT_EQ(Shown(), "00:00:01.040");
    Find<QToolButton>("BtnPrvKeyFrame")->click();
    EXPECT_EQ(Shown(), "00:00:01.000");
    Find<QToolButton>("BtnNextKeyFrame")->click();
    EXPECT_EQ(Shown(), "00:00:02.000");
    EXPECT_EQ(Find<QToolButton>("BtnNextKeyFrame")->toolTip(), "Next key frame (Right)");
    EXPECT_EQ(Find<QToolButton>("BtnNextFrame")->toolTip(), "Next frame (Shift+Right)");
    EXPECT_EQ(Find<QToolButton>("BtnPrvKeyFrame")->toolTip(), "Previous key frame (Left)");
}

// 12 s with key frames at 0 and 10 s only (frame 250), as a camera writes long groups.
QString LongGroupSource() {
    return QString::fromStdString(MakeMedia("nav-gop250-12s.mp4",
                                            "-f lavfi -i testsrc=size=64x48:rate=25:duration=12 -c:v libx264 -g 250 "
                                            "-keyint_min 250 -sc_threshold 0 -bf 0 -pix_fmt yuv420p"));
}

// What the user does: a key on the slider, or a click on a step button.
enum class Act { Down, Up, Home, End, Right, ShiftRight, NextFrame, NextKeyFrame, PrvKeyFrame, Twenty };

struct KeyTableCase {
    const char* name;
    std::vector<Act> acts;
    const char* shown;  // the frame on screen at the end ("" for the last frame)
};

TEST_F(PreviewNavigation, SliderKeysMoveFromTheFrameOnScreen) {
    Open(LongGroupSource());
    ASSERT_EQ(State().LastKeyTime, 10 * kSecond) << "the fixture's key frames";
    const QString last = [&] {
        Key(Qt::Key_End);
        Settle();
        return Shown();
    }();
    ASSERT_GT(last, "00:00:11.000");

    const KeyTableCase cases[] = {
        {"one step back after twenty steps", {Act::Twenty, Act::Down}, "00:00:00.760"},
        {"one step on after twenty steps", {Act::Twenty, Act::Up}, "00:00:00.840"},
        {"Home after steps moves the picture", {Act::Twenty, Act::Home}, "00:00:00.000"},
        {"End, Home, End", {Act::End, Act::Home, Act::End}, ""},
        {"End, back by a key to the start, End", {Act::End, Act::PrvKeyFrame, Act::PrvKeyFrame, Act::End}, ""},
        {"one step back from a key frame reached by a key", {Act::Right, Act::Down}, "00:00:09.960"},
        {"one step back from a key frame reached by its button", {Act::NextKeyFrame, Act::Down}, "00:00:09.960"},
        {"Right past the last key frame stays", {Act::Right, Act::Right, Act::Right}, "00:00:10.000"},
        {"Right stays after a step past it", {Act::Right, Act::ShiftRight, Act::Right, Act::Right}, "00:00:10.040"},
        {"Right on the last frame stays", {Act::End, Act::Right, Act::NextKeyFrame}, ""},
        {"a step back after Right on the last frame", {Act::End, Act::Right, Act::Down}, "00:00:11.920"},
    };
    for (const KeyTableCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on the first frame, the slider's thumb at 0.
        Key(Qt::Key_Home);
        Settle();
        ASSERT_EQ(Shown(), "00:00:00.000");
        for (Act act : c.acts) {
            switch (act) {
                case Act::Down: Key(Qt::Key_Down); break;
                case Act::Up: Key(Qt::Key_Up); break;
                case Act::Home: Key(Qt::Key_Home); break;
                case Act::End: Key(Qt::Key_End); break;
                case Act::Right: Key(Qt::Key_Right); break;
                case Act::ShiftRight: Key(Qt::Key_Right, Qt::ShiftModifier); break;
                case Act::NextFrame: Find<QToolButton>("BtnNextFrame")->click(); break;
                case Act::NextKeyFrame: Find<QToolButton>("BtnNextKeyFrame")->click(); break;
                case Act::PrvKeyFrame: Find<QToolButton>("BtnPrvKeyFrame")->click(); break;
                case Act::Twenty:
                    for (int i = 0; i < 20; ++i) Find<QToolButton>("BtnNextFrame")->click();
                    break;
            }
            Settle();
        }
        EXPECT_EQ(Shown(), *c.shown ? QString(c.shown) : last);
        EXPECT_EQ(State().LastTrackPosition, Slider().value()) << "the slider stands where the picture is";
    }
}

TEST_F(PreviewNavigation, FirstTickOfCutClipTakesTheWholeSource) {
    Open(GopSource(90));
    Tick();
    EXPECT_EQ(State().ClipFrom, 0);
    EXPECT_EQ(State().ClipTo, 90 * kSecond);
    EXPECT_EQ(Find<QLabel>("LabelStart")->text(), "00:00:00.000");
    EXPECT_EQ(Find<QLabel>("LabelEnd")->text(), "00:01:30.000");
    EXPECT_EQ(Slider().SelStart(), 0);
    EXPECT_EQ(Slider().SelEnd(), Slider().maximum());
    EXPECT_EQ(Row(0).text(ColClipTime), "00:01:30.000");
}

TEST_F(PreviewNavigation, MarksPushEachOtherOneSecondApart) {
    Open(GopSource(60));
    ASSERT_EQ(Slider().maximum(), 1500);
    Tick();
    MoveTo(250);
    Find<QPushButton>("BtnSetStart")->click();
    MoveTo(500);
    Find<QPushButton>("BtnSetEnd")->click();
    EXPECT_EQ(Row(0).text(ColClipTime), "00:00:10.000");

    // Set Start at step 600 (24 s) moves the end one second (S1 = 25 steps) after it.
    MoveTo(600);
    ASSERT_EQ(Shown(), "00:00:24.000");
    Find<QPushButton>("BtnSetStart")->click();
    EXPECT_EQ(Slider().SelStart(), 600);
    EXPECT_EQ(Slider().SelEnd(), 625);
    EXPECT_EQ(State().ClipTo, 25 * kSecond);
    EXPECT_EQ(Find<QLabel>("LabelEnd")->text(), "00:00:25.000");
    EXPECT_EQ(Row(0).text(ColClipTime), "00:00:01.000");

    // Set End at step 10 with the start at 250: the start goes to step 0, not below.
    MoveTo(250);
    Find<QPushButton>("BtnSetStart")->click();
    MoveTo(10);
    Find<QPushButton>("BtnSetEnd")->click();
    EXPECT_EQ(Slider().SelStart(), 0);
    EXPECT_EQ(Slider().SelEnd(), 10);
    EXPECT_EQ(State().ClipFrom, 0);
    EXPECT_LE(State().ClipFrom, State().ClipTo);
}

TEST_F(PreviewNavigation, SetStartSeeksFromTheKeyFrameBeforeAStartBetweenKeyFrames) {
    Open(GopSource(60));
    Tick();
    MoveTo(250);
    Find<QPushButton>("BtnSetStart")->click();
    EXPECT_EQ(State().ClipFrom, 10 * kSecond);
    EXPECT_EQ(State().ClipSeekFrom, 10 * kSecond) << "a key frame is its own seek start";

    for (int i = 0; i < 12; ++i) Find<QToolButton>("BtnNextFrame")->click();
    ASSERT_EQ(Shown(), "00:00:10.480");
    Find<QPushButton>("BtnSetStart")->click();
    EXPECT_EQ(State().ClipFrom, 10480000);
    EXPECT_EQ(State().ClipSeekFrom, 10 * kSecond);
    EXPECT_EQ(Shown(), "00:00:10.480") << "the start frame stays on show";
    Find<QToolButton>("BtnNextFrame")->click();
    EXPECT_EQ(Shown(), "00:00:10.520") << "and the decoder is back on it";
}

TEST_F(PreviewNavigation, JumpsToTheMarksAndTheirNoticeShownOnce) {
    Open(GopSource(6));
    Find<QPushButton>("BtnGotoStart")->click();
    Find<QPushButton>("BtnGotoEnd")->click();
    EXPECT_EQ(Shown(), "00:00:00.000") << "nothing while the labels read N/A";

    Tick();  // the end is the duration, 6 s: no frame lies there
    MoveTo(60);
    window->Boxes().SetAnswerer([this](MessageBoxes::Kind kind, const QString& text, const QString& caption) {
        boxes.push_back({kind, text, caption});
        // A click that reaches the button while the notice is up.
        Find<QPushButton>("BtnGotoEnd")->click();
        return true;
    });
    Find<QPushButton>("BtnGotoEnd")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Notice);
    EXPECT_EQ(boxes[0].text, "Can not be positioned correctly!");
    EXPECT_EQ(boxes[0].caption, "Information");
    EXPECT_EQ(Shown(), "00:00:05.960") << "the frame reached is shown";
    EXPECT_EQ(Slider().value(), 149) << "and the slider follows it";

    Find<QPushButton>("BtnGotoStart")->click();
    EXPECT_EQ(Shown(), "00:00:00.000");
    EXPECT_EQ(boxes.size(), 1u) << "a reached mark shows no notice";
}

// Matroska written to a pipe states no duration: the stream's own last time
// stamp gives it, and the clip's marks keep to it. (Marks with a duration
// still unknown are the clip rules' own tests.)
TEST_F(PreviewNavigation, ADurationMeasuredFromTheStreamKeepsTheClipInOrder) {
    Open(GopSource(3, "mkv"));
    ASSERT_EQ(State().SourceDuration, 3000000);
    Tick();
    EXPECT_TRUE(Find<QPushButton>("BtnSetStart")->isEnabled());
    EXPECT_LE(State().ClipFrom, State().ClipTo);

    for (int i = 0; i < 10; ++i) Find<QToolButton>("BtnNextFrame")->click();
    ASSERT_EQ(Shown(), "00:00:00.400");
    Find<QPushButton>("BtnSetStart")->click();
    EXPECT_EQ(State().ClipFrom, 400000);
    EXPECT_EQ(State().ClipTo, 3000000) << "the end stays at the measured duration";

    Find<QToolButton>("BtnPrvKeyFrame")->click();
    ASSERT_EQ(Shown(), "00:00:00.000");
    Find<QPushButton>("BtnSetEnd")->click();
    EXPECT_EQ(State().ClipFrom, 0);
    EXPECT_EQ(State().ClipTo, 0);
    EXPECT_EQ(Row(0).text(ColClipTime), "00:00:00.000");
}

TEST_F(PreviewNavigation, AutoCutCutsTheSelectedTaskAndShowsItAtOnce) {
    Open(GopSource(60));
    Tick();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<AutoCutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Auto Cut");
        Control<QSpinBox>(*dialog, "SpinEditHead")->setValue(10);
        Control<QSpinBox>(*dialog, "SpinEditEnd")->setValue(20);
        Control<QPushButton>(*dialog, "BtnOk")->click();
    });
    Find<QPushButton>("BtnAutoCut")->click();
    EXPECT_EQ(Row(0).Record().ClipStart, 10 * kSecond);
    EXPECT_EQ(Row(0).Record().ClipEnd, 40 * kSecond);
    EXPECT_EQ(Row(0).text(ColClipTime), "00:00:30.000");
    EXPECT_EQ(Find<QLabel>("LabelStart")->text(), "00:00:10.000");
    EXPECT_EQ(Find<QLabel>("LabelEnd")->text(), "00:00:40.000");
    EXPECT_EQ(Slider().SelStart(), 250);
    EXPECT_EQ(Slider().SelEnd(), 1000);
}

}  // namespace
}  // namespace orbisk::test
