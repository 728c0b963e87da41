// Frame navigation against a scripted source: 30 frames 100 ms apart, key frames at
// 0, 1 s and 2 s, so every seek and decode has one right answer.
#include "preview/FrameNavigator.h"

#include <gtest/gtest.h>

#include "preview/FakeDecoder.h"
#include "source/SourceProbe.h"

namespace orbisk {
namespace {

using test::FrameModel;
using test::MockDecoder;
using ::testing::NiceMock;
using ::testing::Return;

using Log = std::vector<std::string>;

// Times are in microseconds: 1350 * kMs is 1.35 s and appears in the decoder log as 1350000.
constexpr int64_t kMs = 1000;

// Seek refusals the cases can combine.
enum Refuse : int { RefuseNone = 0, RefuseForward = 1, RefuseBackward = 2, RefuseAny = 4 };

// Each case starts from 30 frames 100 ms apart with a key frame every tenth frame. Cases then
// change the same model through refusal hooks, ShowFrame or a new frame list, and expect the mock
// to follow those changes.
class NavigatorFixture {
protected:
    // The frames are filled before Play, so the mock starts on this frame list; later edits to the
    // model happen after this call.
    NavigatorFixture() {
        model.frames = test::EvenFrames(30, 100 * kMs, 10);
        decoder.Play(model);
    }

    // Turns a mask of Refuse bits into a per-seek verdict. For example, RefuseAny | RefuseForward
    // (6) fails any-seeks and forward seeks but lets backward seeks pass. The mask is captured by
    // value, so the hook stays valid after this call returns.
    void RefuseSeeks(int refused) {
        // SeekAny is tested first, so a call that carries both SeekAny and SeekBackward is judged
        // by the Any bit alone; a call with neither counts as forward.
        model.refuseSeek = [refused](int64_t, int flags) {
            if (flags & SeekAny) return (refused & RefuseAny) != 0;
            if (flags & SeekBackward) return (refused & RefuseBackward) != 0;
            return (refused & RefuseForward) != 0;
        };
    }

    // kNoTime leaves the decode hook as it was, so cases without an undecodable frame keep the
    // model's normal decoding. Otherwise only a frame whose time equals pts fails to decode.
    void RefuseDecodeOf(int64_t pts) {
        if (pts != kNoTime) model.refuseDecode = [pts](int64_t at) { return at == pts; };
    }

    // Shared by the fixture and the mock: cases change it and then read the shown frame back
    // through FramePTS.
    FrameModel model;
    // NiceMock keeps calls that no case expects from producing gmock warnings.
    NiceMock<MockDecoder> decoder;
    // Declared after decoder because members are built in declaration order, and the navigator is
    // built holding decoder.
    FrameNavigator navigator{decoder};
};

// ---------------------------------------------------------------- exact positioning

struct ExactCase {
    // Used as the generated test name.
    const char* name;
    int64_t target;
    // Mask of Refuse bits handed to RefuseSeeks.
    int refused;
    int64_t undecodable;  // a frame whose decode fails; kNoTime for none
    // Expected return value of PositionAt.
    bool reached;
    // Frame on show after the call; kNoTime when nothing was decoded.
    int64_t endPts;
    // Expected decoder log: "seek*" is an any-seek, "seek>" forward, "seek<" backward, and " fail"
    // marks a refused seek.
    Log log;
};

class ExactPositionTest : public NavigatorFixture, public ::testing::TestWithParam<ExactCase> {};

// Arguments are exact, showError, backward, target. An exact position tries an any-seek, then
// forward, then backward. It drops a landing that is past the target, then decodes frame by frame
// up to the first frame at or after the target.
TEST_P(ExactPositionTest, TriesAnyForwardBackwardThenWalks) {
    const ExactCase& c = GetParam();
    RefuseSeeks(c.refused);
    RefuseDecodeOf(c.undecodable);
    // showError is false here, so no failure notice is involved; notices are covered by
    // PositionNoticeTest.
    EXPECT_EQ(navigator.PositionAt(true, false, false, c.target), c.reached);
    EXPECT_EQ(model.FramePTS(), c.endPts);
    EXPECT_EQ(decoder.log, c.log);
}

// Example trace: target 1.35 s with any-seeks refused. The forward seek lands on the key frame at
// 2 s, which is past the target, so a backward seek lands at 1 s and the walk decodes 1.0 to 1.4.
// At -50 ms every landing, frame 0, is past the target, so the call returns false with frame 0 on
// show. Past 2.9 s the walk's next decode fails, so the call also returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactPositionTest,
    ::testing::Values(
        ExactCase{
            "KeyFrameAtTarget", 1000 * kMs, RefuseNone, kNoTime, true, 1000 * kMs, {"seek* 1000000", "decode 1000000"}},
        ExactCase{"BetweenFramesWalksFromTheOneOnShow",
                  1350 * kMs,
                  RefuseNone,
                  kNoTime,
                  true,
                  1400 * kMs,
                  {"seek* 1350000", "decode 1300000", "decode 1400000"}},
        ExactCase{"StopsOnAFrameExactlyAtTarget",
                  1300 * kMs,
                  RefuseNone,
                  kNoTime,
                  true,
                  1300 * kMs,
                  {"seek* 1300000", "decode 1300000"}},
        ExactCase{"FailedDecodeAfterASeekTriesTheNextStart",
                  1150 * kMs,
                  RefuseAny,
                  2000 * kMs,
                  true,
                  1200 * kMs,
                  {"seek* 1150000 fail", "seek> 1150000", "decode fail", "seek< 1150000", "decode 1000000",
                   "decode 1100000", "decode 1200000"}},
        ExactCase{"ForwardThenBackwardWhenAnyIsRefused",
                  1350 * kMs,
                  RefuseAny,
                  kNoTime,
                  true,
                  1400 * kMs,
                  {"seek* 1350000 fail", "seek> 1350000", "decode 2000000", "seek< 1350000", "decode 1000000",
                   "decode 1100000", "decode 1200000", "decode 1300000", "decode 1400000"}},
        ExactCase{"BackwardWhenAnyAndForwardAreRefused",
                  1300 * kMs,
                  RefuseAny | RefuseForward,
                  kNoTime,
                  true,
                  1300 * kMs,
                  {"seek* 1300000 fail", "seek> 1300000 fail", "seek< 1300000", "decode 1000000", "decode 1100000",
                   "decode 1200000", "decode 1300000"}},
        ExactCase{"NoFrameAtOrBeforeTheTarget",
                  -50 * kMs,
                  RefuseNone,
                  kNoTime,
                  false,
                  0,
                  {"seek* -50000", "decode 0", "seek> -50000", "decode 0", "seek< -50000", "decode 0"}},
        ExactCase{"PastTheLastFrameEndsOnIt",
                  3500 * kMs,
                  RefuseNone,
                  kNoTime,
                  false,
                  2900 * kMs,
                  {"seek* 3500000", "decode 2900000", "decode fail"}},
        ExactCase{"DecodeErrorStopsTheWalk",
                  1350 * kMs,
                  RefuseAny,
                  1200 * kMs,
                  false,
                  1100 * kMs,
                  {"seek* 1350000 fail", "seek> 1350000", "decode 2000000", "seek< 1350000", "decode 1000000",
                   "decode 1100000", "decode fail"}},
        ExactCase{"EverySeekRefused",
                  1350 * kMs,
                  RefuseForward | RefuseBackward | RefuseAny,
                  kNoTime,
                  false,
                  kNoTime,
                  {"seek* 1350000 fail", "seek> 1350000 fail", "seek< 1350000 fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- key-frame positioning

struct JumpCase {
    // Used as the generated test name.
    const char* name;
    int64_t target;
    // Direction of the jump; it picks which seek is tried first.
    bool backward;
    int refused;
    // A frame whose decode fails; kNoTime for none.
    int64_t undecodable;
    bool reached;
    int64_t endPts;
    // Expected decoder log, in the same notation as ExactCase.
    Log log;
};

class JumpPositionTest : public NavigatorFixture, public ::testing::TestWithParam<JumpCase> {};

// A key-frame jump tries the seek in the asked direction, then the other direction, then an
// any-seek. After the first seek that succeeds it decodes exactly one frame, and a failed decode
// there ends the call without trying another seek.
TEST_P(JumpPositionTest, FirstSeekThatWorksThenOneDecode) {
    const JumpCase& c = GetParam();
    RefuseSeeks(c.refused);
    RefuseDecodeOf(c.undecodable);
    // exact is false, so target only chooses where the seek lands; no walk towards it follows.
    EXPECT_EQ(navigator.PositionAt(false, false, c.backward, c.target), c.reached);
    EXPECT_EQ(model.FramePTS(), c.endPts);
    EXPECT_EQ(decoder.log, c.log);
}

// Example trace: forward to 1.35 s lands on the key frame at 2 s. Forward to 2.5 s finds no later
// key frame, so it also lands on 2 s. With both directions refused, the any-seek lands on 1.3 s,
// the frame before the target in this model, and the call still counts as reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, JumpPositionTest,
    ::testing::Values(JumpCase{"BackwardLandsOnKeyFrameBefore",
                               1350 * kMs,
                               true,
                               RefuseNone,
                               kNoTime,
                               true,
                               1000 * kMs,
                               {"seek< 1350000", "decode 1000000"}},
                      JumpCase{"ForwardLandsOnKeyFrameAfter",
                               1350 * kMs,
                               false,
                               RefuseNone,
                               kNoTime,
                               true,
                               2000 * kMs,
                               {"seek> 1350000", "decode 2000000"}},
                      JumpCase{"ForwardPastLastKeyFrameLandsOnIt",
                               2500 * kMs,
                               false,
                               RefuseNone,
                               kNoTime,
                               true,
                               2000 * kMs,
                               {"seek> 2500000", "decode 2000000"}},
                      JumpCase{"BackwardRefusedFallsForward",
                               1350 * kMs,
                               true,
                               RefuseBackward,
                               kNoTime,
                               true,
                               2000 * kMs,
                               {"seek< 1350000 fail", "seek> 1350000", "decode 2000000"}},
                      JumpCase{"AnyIsTheLastResort",
                               1350 * kMs,
                               true,
                               RefuseForward | RefuseBackward,
                               kNoTime,
                               true,
                               1300 * kMs,
                               {"seek< 1350000 fail", "seek> 1350000 fail", "seek* 1350000", "decode 1300000"}},
                      JumpCase{"OneDecodeDecidesNoFurtherSeek",
                               1350 * kMs,
                               false,
                               RefuseNone,
                               2000 * kMs,
                               false,
                               kNoTime,
                               {"seek> 1350000", "decode fail"}},
                      JumpCase{"EverySeekRefused",
                               1350 * kMs,
                               false,
                               RefuseForward | RefuseBackward | RefuseAny,
                               kNoTime,
                               false,
                               kNoTime,
                               {"seek> 1350000 fail", "seek< 1350000 fail", "seek* 1350000 fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- failure notice

struct NoticeCase {
    // Passed to PositionAt as its first argument.
    bool exact;
    // Passed to PositionAt as its second argument.
    bool showError;
    // When false, every seek kind is refused, so the position cannot be reached.
    bool reachable;
    // Number of times the handler is expected to fire.
    int notices;
};

class PositionNoticeTest : public NavigatorFixture, public ::testing::TestWithParam<NoticeCase> {};

// Only the first case (exact, showError true, unreachable) expects a notice. A reached target, a
// silent call or a key-frame jump each expect none.
TEST_P(PositionNoticeTest, OnlyAFailedExactPositioningThatAsksReports) {
    const NoticeCase& c = GetParam();
    if (!c.reachable) RefuseSeeks(RefuseForward | RefuseBackward | RefuseAny);
    int notices = 0;
    // The handler counts calls through a reference to the local counter, which the assertion below
    // reads.
    navigator.SetPositionFailedHandler([&notices] { ++notices; });
    EXPECT_EQ(navigator.PositionAt(c.exact, c.showError, false, 1350 * kMs), c.reachable);
    EXPECT_EQ(notices, c.notices);
}

// The four cases set exact, showError and reachability, as named by the generator below.
INSTANTIATE_TEST_SUITE_P(Cases, PositionNoticeTest,
                         ::testing::Values(NoticeCase{true, true, false, 1}, NoticeCase{true, true, true, 0},
                                           NoticeCase{true, false, false, 0}, NoticeCase{false, true, false, 0}),
                         [](const auto& info) {
                             // Builds names such as ExactAskingUnreachable from the three flags,
                             // so each case gets a unique name.
                             const NoticeCase& c = info.param;
                             return std::string(c.exact ? "Exact" : "KeyFrame") + (c.showError ? "Asking" : "Silent") +
                                    (c.reachable ? "Reached" : "Unreachable");
                         });

// ---------------------------------------------------------------- previous key frame

struct PreviousKeyCase {
    // Used as the generated test name.
    const char* name;
    // Time of the frame on show before the call.
    int64_t shown;              // kNoTime: nothing decoded yet
    int64_t refusedBackwardAt;  // a backward seek to this time fails; kNoTime for none
    int64_t undecodable;
    // Applied through model.retarget, which moves only the 1 s landing and returns every other
    // time unchanged.
    bool lateBackwardSeek;  // a backward seek to 1 s lands on the key frame at 2 s
    // Key-frame interval in frames for the 60-frame list built by the test.
    int gop;
    // Expected return of PreviousKeyFrame.
    bool moved;
    // Checked only when moved is true; cases that do not move leave it 0.
    int64_t endPts;
    // Expected decoder log; "prev-key" is the decoder's own search for the key frame before a
    // time.
    Log log;
};

class PreviousKeyFrameTest : public NavigatorFixture, public ::testing::TestWithParam<PreviousKeyCase> {};

// Replaces the fixture's 30 frames with 60, 6 s long, so key frames can lie further apart than one
// second.
TEST_P(PreviousKeyFrameTest, ReachesTheKeyFrameBeforeTheFrameOnShow) {
    const PreviousKeyCase& c = GetParam();
    model.frames = test::EvenFrames(60, 100 * kMs, c.gop);
    if (c.shown != kNoTime) model.ShowFrame(c.shown);
    if (c.refusedBackwardAt != kNoTime) {
        const int64_t at = c.refusedBackwardAt;
        // Only a backward seek to exactly this time fails; seeks to other times or in other
        // directions still succeed.
        model.refuseSeek = [at](int64_t time, int flags) { return (flags & SeekBackward) && time == at; };
    }
    RefuseDecodeOf(c.undecodable);
    if (c.lateBackwardSeek) model.retarget = [](int64_t time, int) { return time == 1000 * kMs ? 2000 * kMs : time; };

    // Both the return value and the log are checked, including an empty log for cases that must
    // not touch the decoder.
    EXPECT_EQ(navigator.PreviousKeyFrame(), c.moved);
    if (c.moved) {
        EXPECT_EQ(model.FramePTS(), c.endPts);
    }
    EXPECT_EQ(decoder.log, c.log);
}

// Example trace: from the key frame at 2 s, the backward seek lands on 2 s itself, so it seeks one
// second back and lands on the key frame at 1 s. With keys 3 s apart the look-back seek to 2 s
// lands on 0. When the look-back lands on 2 s again, or the first backward seek is refused, the
// decoder's prev-key search supplies 1 s. A refused look-back seek ends with false and no search.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviousKeyFrameTest,
    ::testing::Values(
        PreviousKeyCase{"AtTimeZeroNothing", 0, kNoTime, kNoTime, false, 10, false, 0, {}},
        PreviousKeyCase{"NoFrameYetNothing", kNoTime, kNoTime, kNoTime, false, 10, false, 0, {}},
        PreviousKeyCase{"InsideAGroup",
                        1300 * kMs,
                        kNoTime,
                        kNoTime,
                        false,
                        10,
                        true,
                        1000 * kMs,
                        {"seek< 1300000", "decode 1000000"}},
        PreviousKeyCase{"OnAKeyFrameGoesToTheOneBefore",
                        2000 * kMs,
                        kNoTime,
                        kNoTime,
                        false,
                        10,
                        true,
                        1000 * kMs,
                        {"seek< 2000000", "decode 2000000", "seek< 1000000", "decode 1000000"}},
        PreviousKeyCase{"KeyFramesFurtherApartThanTheLookBack",
                        3000 * kMs,
                        kNoTime,
                        kNoTime,
                        false,
                        30,
                        true,
                        0,
                        {"seek< 3000000", "decode 3000000", "seek< 2000000", "decode 0"}},
        PreviousKeyCase{"LookBackLandsLateDecoderStepsBack",
                        2000 * kMs,
                        kNoTime,
                        kNoTime,
                        true,
                        10,
                        true,
                        1000 * kMs,
                        {"seek< 2000000", "decode 2000000", "seek< 1000000", "decode 2000000", "prev-key 1000000"}},
        PreviousKeyCase{"BackwardSeekRefusedDecoderSearches",
                        1300 * kMs,
                        1300 * kMs,
                        kNoTime,
                        false,
                        10,
                        true,
                        1000 * kMs,
                        {"seek< 1300000 fail", "prev-key 1000000"}},
        PreviousKeyCase{
            "DecodeFailsStops", 1300 * kMs, kNoTime, 1000 * kMs, false, 10, false, 0, {"seek< 1300000", "decode fail"}},
        PreviousKeyCase{"LookBackSeekFailsStops",
                        2000 * kMs,
                        1000 * kMs,
                        kNoTime,
                        false,
                        10,
                        false,
                        0,
                        {"seek< 2000000", "decode 2000000", "seek< 1000000 fail"}},
        PreviousKeyCase{"LookBackDecodeFailsStops",
                        2000 * kMs,
                        kNoTime,
                        1000 * kMs,
                        false,
                        10,
                        false,
                        0,
                        {"seek< 2000000", "decode 2000000", "seek< 1000000", "decode fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses the fixture's 30-frame model with key frames at 0, 1 s and 2 s.
class StepTest : public NavigatorFixture, public ::testing::Test {};

// NextFrame is a single decode, from 1.3 s to 1.4 s. NextKeyFrame is one decoder call that finds
// the key frame at 2 s from the frame then on show.
TEST_F(StepTest, NextFrameIsOneDecodeAndNextKeyFrameAsksTheDecoder) {
    model.ShowFrame(1300 * kMs);
    EXPECT_TRUE(navigator.NextFrame());
    EXPECT_TRUE(navigator.NextKeyFrame());
    EXPECT_EQ(decoder.log, (Log{"decode 1400000", "next-key 2000000"}));

    // At the last frame, 2.9 s, neither step has a frame to go to, so both return false.
    model.ShowFrame(2900 * kMs);
    EXPECT_FALSE(navigator.NextFrame());
    EXPECT_FALSE(navigator.NextKeyFrame());
}

// Covers three starting points: on the last key frame, inside its group, and on the last frame.
TEST_F(StepTest, NextKeyFramePastTheLastOneKeepsTheFrameOnShow) {
    // From the last key frame, from a frame after it and from the last frame,
    // again and again: never back to an earlier key frame.
    for (int64_t shown : {2000 * kMs, 2300 * kMs, 2900 * kMs}) {
        // Puts the decoder on this frame before each group of presses.
        model.ShowFrame(shown);
        for (int press = 0; press < 3; ++press) {
            // The first argument is printed on failure, so each start is identified; the press
            // loop checks that repeating the step changes nothing.
            EXPECT_FALSE(navigator.NextKeyFrame()) << shown;
            EXPECT_EQ(decoder.FramePTS(), shown) << "press " << press;
        }
    }
}

// ---------------------------------------------------------------- slider

struct SliderCase {
    // Used as the generated test name.
    const char* name;
    // New slider position; a difference of one from lastPosition is a single step, and a larger
    // difference is a jump.
    int32_t position;
    int32_t lastPosition;
    // Time of the new slider position.
    int64_t time;
    // Time of the source's last key frame; a jump beyond it becomes exact.
    int64_t lastKeyTime;
    int refused;
    // Expected return of FollowSlider.
    bool show;
    int64_t endPts;
    Log log;
};

class SliderTest : public NavigatorFixture, public ::testing::TestWithParam<SliderCase> {};

// Each case starts on the key frame at 1 s.
TEST_P(SliderTest, StepsDecodeJumpsSeek) {
    const SliderCase& c = GetParam();
    model.ShowFrame(1000 * kMs);
    RefuseSeeks(c.refused);
    // Refusals apply only to jumps; single steps in these cases never seek.
    EXPECT_EQ(navigator.FollowSlider(c.position, c.lastPosition, c.time, c.lastKeyTime), c.show);
    EXPECT_EQ(model.FramePTS(), c.endPts);
    EXPECT_EQ(decoder.log, c.log);
}

// Example trace: a jump to 1.35 s seeks in the slider's direction, giving 2 s forward or 1 s back.
// A jump to 2.15 s is beyond the last key frame, 2 s, so it walks exactly: an any-seek to 2.1 s,
// then a decode to 2.2 s. At exactly 2 s it is not beyond, so it seeks. A jump whose seeks all
// fail still returns true.
INSTANTIATE_TEST_SUITE_P(
    Cases, SliderTest,
    ::testing::Values(
        SliderCase{"SamePositionNothing", 50, 50, 1350 * kMs, 2000 * kMs, RefuseNone, false, 1000 * kMs, {}},
        // One step covering many frames still moves exactly one frame.
        SliderCase{
            "OneStepForwardOneFrame", 51, 50, 2500 * kMs, 2000 * kMs, RefuseNone, true, 1100 * kMs, {"decode 1100000"}},
        SliderCase{
            "OneStepBackOneFrame", 49, 50, 100 * kMs, 2000 * kMs, RefuseNone, true, 900 * kMs, {"prev-frame 900000"}},
        SliderCase{"JumpForwardToKeyFrameAfter",
                   80,
                   50,
                   1350 * kMs,
                   2000 * kMs,
                   RefuseNone,
                   true,
                   2000 * kMs,
                   {"seek> 1350000", "decode 2000000"}},
        SliderCase{"JumpBackToKeyFrameBefore",
                   20,
                   50,
                   1350 * kMs,
                   2000 * kMs,
                   RefuseNone,
                   true,
                   1000 * kMs,
                   {"seek< 1350000", "decode 1000000"}},
        SliderCase{"JumpPastLastKeyFrameWalks",
                   95,
                   50,
                   2150 * kMs,
                   2000 * kMs,
                   RefuseNone,
                   true,
                   2200 * kMs,
                   {"seek* 2150000", "decode 2100000", "decode 2200000"}},
        SliderCase{"JumpOntoLastKeyFrameStillSeeks",
                   90,
                   50,
                   2000 * kMs,
                   2000 * kMs,
                   RefuseNone,
                   true,
                   2000 * kMs,
                   {"seek> 2000000", "decode 2000000"}},
        SliderCase{"FailedJumpStillShows",
                   80,
                   50,
                   1350 * kMs,
                   2000 * kMs,
                   RefuseForward | RefuseBackward | RefuseAny,
                   true,
                   kNoTime,
                   {"seek> 1350000 fail", "seek< 1350000 fail", "seek* 1350000 fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every numeric case fits a strict comparison: Exact when time is greater than lastKeyTime. So 5
// ms after 0 walks, 0 after 0 does not, and -10 ms against -1 does not.
TEST(PlanSliderMoveTest, ExactOnlyBeyondTheLastKeyFrame) {
    struct Case {
        int64_t time;
        int64_t lastKeyTime;
        bool exact;
    };
    // Each case moves the slider from 40 to 10, a backward jump of 30 positions, so only Exact
    // varies.
    const Case cases[] = {
        {5 * kMs, 0, true},
        {0, 0, false},
        {0, -1, true},           // the search for the last key frame failed: always walk
        {0, kNoTime, true},      // it reached no frame: likewise
        {-10 * kMs, -1, false},  // a time before the source start still seeks
        {4000 * kMs, 4000 * kMs, false},
    };
    for (const Case& c : cases) {
        // Only the time and the last key time change between cases; the positions stay 10 and 40.
        const SliderMove move = PlanSliderMove(10, 40, c.time, c.lastKeyTime);
        EXPECT_EQ(move.Kind, SliderMove::Jump);
        EXPECT_EQ(move.Exact, c.exact) << c.time << " after " << c.lastKeyTime;
        EXPECT_TRUE(move.Backward);
    }
    // A move of two positions forward is still a jump, not a step, and is not backward.
    EXPECT_FALSE(PlanSliderMove(42, 40, 0, 0).Backward);
    // A difference of one at the top of the 16-bit range is still a forward step.
    EXPECT_EQ(PlanSliderMove(32767, 32766, 0, 0).Kind, SliderMove::StepForward);
    EXPECT_EQ(PlanSliderMove(0, 1, 0, 0).Kind, SliderMove::StepBack);
}

// ---------------------------------------------------------------- clip start

class ClipSeekStartTest : public NavigatorFixture, public ::testing::Test {};

// The start is already a key frame, so it is returned and the decoder is not called.
TEST_F(ClipSeekStartTest, OnAKeyFrameNoSearch) {
    model.ShowFrame(1000 * kMs);
    EXPECT_EQ(navigator.FindClipSeekStart(1000 * kMs), 1000 * kMs);
    EXPECT_TRUE(decoder.log.empty());
}

// A backward seek to the start lands on the key frame at 1 s, which is the answer. The decoder is
// then brought back to the 1.3 s frame, so the preview shows the start again.
TEST_F(ClipSeekStartTest, InsideAGroupFindsKeyFrameAndReturnsToStart) {
    model.ShowFrame(1300 * kMs);
    EXPECT_EQ(navigator.FindClipSeekStart(1300 * kMs), 1000 * kMs);
    EXPECT_EQ(model.FramePTS(), 1300 * kMs);
    // Guards the indexing below; only the first two entries are fixed, since how the decoder
    // returns to 1.3 s is not checked.
    ASSERT_GE(decoder.log.size(), 2u);
    EXPECT_EQ(decoder.log[0], "seek< 1300000");
    EXPECT_EQ(decoder.log[1], "decode 1000000");
}

// A refused backward seek returns the start itself, with no fallback seek in another direction.
TEST_F(ClipSeekStartTest, RefusedSeekKeepsTheStart) {
    model.ShowFrame(1300 * kMs);
    RefuseSeeks(RefuseBackward);
    EXPECT_EQ(navigator.FindClipSeekStart(1300 * kMs), 1300 * kMs);
    EXPECT_EQ(decoder.log, (Log{"seek< 1300000 fail"}));
}

// ---------------------------------------------------------------- clip from times

class ResolveClipTest : public NavigatorFixture, public ::testing::Test {};

// The start and end become the first frames at or after them: 1250 ms gives 1.3 s and 2550 ms
// gives 2.6 s. The seek start is the key frame before the start, 1 s. A first frame at -200 ms
// moves the adjusted start to 1.5 s.
TEST_F(ResolveClipTest, EndsAreFramesStartGetsItsKeyFrame) {
    struct Case {
        int64_t start, end, firstFrame;
        // Expected values for the resolved clip's four times.
        int64_t clipStart, seekStart, clipEnd, adjusted;
    };
    const Case cases[] = {
        {1250 * kMs, 2550 * kMs, 0, 1300 * kMs, 1000 * kMs, 2600 * kMs, 1300 * kMs},
        {1250 * kMs, 2550 * kMs, kUnknownFirstFrame, 1300 * kMs, 1000 * kMs, 2600 * kMs, 1300 * kMs},
        {1250 * kMs, 2550 * kMs, -200 * kMs, 1300 * kMs, 1000 * kMs, 2600 * kMs, 1500 * kMs},
        {2000 * kMs, 2500 * kMs, 0, 2000 * kMs, 2000 * kMs, 2500 * kMs, 2000 * kMs},
        {0, 9000 * kMs, 0, 0, 0, 2900 * kMs, 0},  // an end past the last frame takes the last frame
    };
    // All cases share one decoder, so each case starts where the previous one left it.
    for (const Case& c : cases) {
        const ResolvedClip clip = ResolveClip(decoder, c.start, c.end, c.firstFrame);
        ASSERT_TRUE(clip.Ok) << clip.Error;
        EXPECT_EQ(clip.ClipStart, c.clipStart);
        EXPECT_EQ(clip.ClipSeekStart, c.seekStart);
        EXPECT_EQ(clip.ClipEnd, c.clipEnd);
        EXPECT_EQ(clip.ClipStartAdjusted, c.adjusted);
        // After resolving, the decoder must be back on the clip's start frame.
        EXPECT_EQ(model.FramePTS(), c.clipStart) << "the decoder stays on the start frame";
    }
}

// A clip fails when the end does not reach a frame after the start frame. This covers equal ends,
// reversed ends, ends that both resolve to the last frame at 2.9 s, and ends that both resolve to
// 1.3 s.
TEST_F(ResolveClipTest, RangesWithoutAFrameAfterTheStartFail) {
    EXPECT_FALSE(ResolveClip(decoder, 2000 * kMs, 2000 * kMs, 0).Ok);
    EXPECT_FALSE(ResolveClip(decoder, 2000 * kMs, 1000 * kMs, 0).Ok);
    // Both ends beyond the last frame reach the same frame.
    EXPECT_FALSE(ResolveClip(decoder, 3100 * kMs, 3500 * kMs, 0).Ok);
    // Both ends between the same two frames.
    EXPECT_FALSE(ResolveClip(decoder, 1210 * kMs, 1290 * kMs, 0).Ok);
}

// With every seek refused, the error must include the clip's 2 s end as 00:00:02.000 and the
// decoder's own LastError text.
TEST_F(ResolveClipTest, UnseekableSourceNamesTheDecodersReason) {
    RefuseSeeks(RefuseForward | RefuseBackward | RefuseAny);
    // WillRepeatedly allows any number of LastError calls, each returning the same text.
    EXPECT_CALL(decoder, LastError()).WillRepeatedly(Return("Seek() failed"));
    const ResolvedClip clip = ResolveClip(decoder, 1000 * kMs, 2000 * kMs, 0);
    EXPECT_FALSE(clip.Ok);
    EXPECT_NE(clip.Error.find("00:00:02.000"), std::string::npos) << clip.Error;
    EXPECT_NE(clip.Error.find("Seek() failed"), std::string::npos) << clip.Error;
}

// Only a known negative first frame moves the start, by its size: 1000 ms minus -200 ms gives 1200
// ms. A first frame at zero, a positive one or an unknown one leaves the start unchanged.
TEST(AdjustedClipStartTest, OnlyANegativeKnownFirstFrameShifts) {
    EXPECT_EQ(AdjustedClipStart(1000 * kMs, kUnknownFirstFrame), 1000 * kMs);
    EXPECT_EQ(AdjustedClipStart(1000 * kMs, 0), 1000 * kMs);
    EXPECT_EQ(AdjustedClipStart(1000 * kMs, 300 * kMs), 1000 * kMs);
    EXPECT_EQ(AdjustedClipStart(1000 * kMs, -200 * kMs), 1200 * kMs);
}

}  // namespace
}  // namespace orbisk
