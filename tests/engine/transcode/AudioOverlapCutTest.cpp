// Sound on its way into the filter graph keeps moving forward: a clock that
// restarts drops what lies in time already taken, jitter passes untouched.
#include "engine/transcode/AudioOverlapCut.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {
namespace {

constexpr int kRate = 48000;

// A mono frame of 16-bit samples numbered by their place in the source, so
// what survives a cut shows which samples they were.
FramePtr Samples(int64_t pts, int count, int firstNumber) {
    FramePtr frame = MakeFrame();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = kRate;
    frame->nb_samples = count;
    av_channel_layout_default(&frame->ch_layout, 1);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < count; ++i) data[i] = static_cast<int16_t>(firstNumber + i);
    frame->pts = pts;
    return frame;
}

struct Step {
    int64_t pts;
    int count;
    AudioOverlapCut::Outcome outcome;
    int64_t ptsAfter;  // the frame's time when kept
    int countAfter;
};

TEST(AudioOverlapCut, StepsBackShorterThanTheEncodersFramePassAndLongerOnesAreCut) {
    using O = AudioOverlapCut::Outcome;
    const struct {
        const char* name;
        int64_t encoderFrame;  // 0: not known yet
        std::vector<Step> steps;
    } cases[] = {
        // Millisecond stamps of 1024-sample frames: 21 and 22 ms apart.
        {"jitter", 1536, {{0, 1024, O::Keep, 0, 1024}, {1008, 1024, O::Keep, 1008, 1024},
                          {2064, 1024, O::Keep, 2064, 1024}, {3072, 1024, O::Keep, 3072, 1024}}},
        // Uneven sample counts stamped 18.8 ms back: still less than a frame of 1536.
        {"uneven", 1536, {{0, 1024, O::Keep, 0, 1024}, {120, 1024, O::Keep, 120, 1024}}},
        // The clock restarts: frames wholly in the past go, one that reaches
        // past the end of what was taken loses its head, and once the overlap
        // is shorter than a frame the stamps pass as they come again.
        {"restart", 1536, {{0, 1024, O::Keep, 0, 1024}, {1024, 1024, O::Keep, 1024, 1024},
                           {2048, 1024, O::Keep, 2048, 1024}, {0, 1024, O::Drop, 0, 0},
                           {1024, 1024, O::Drop, 0, 0}, {1500, 2048, O::Keep, 3072, 2048 - 1572},
                           {3000, 1024, O::Keep, 3000, 1024}}},
        // Exactly one encoder frame back is a repeated time: cut.
        {"one frame back", 1024, {{0, 1024, O::Keep, 0, 1024}, {0, 2048, O::Keep, 1024, 1024}}},
        // Without a fixed encoder frame everything passes as it comes.
        {"frames of any size", 0, {{0, 960, O::Keep, 0, 960}, {2000, 960, O::Keep, 2000, 960},
                                   {0, 1500, O::Keep, 0, 1500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioOverlapCut cut;
        cut.SetEncoderFrame(c.encoderFrame);
        int number = 0;
        for (const Step& step : c.steps) {
            FramePtr frame = Samples(step.pts, step.count, number);
            number += step.count;
            const int firstNumber = number - step.count;
            const O outcome = cut.Admit(frame.get());
            ASSERT_EQ(outcome, step.outcome) << "frame at " << step.pts;
            if (outcome != O::Keep) continue;
            EXPECT_EQ(frame->pts, step.ptsAfter);
            ASSERT_EQ(frame->nb_samples, step.countAfter);
            // The samples kept are the frame's last ones, in order.
            const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
            const int skipped = step.count - step.countAfter;
            EXPECT_EQ(data[0], firstNumber + skipped);
            EXPECT_EQ(data[frame->nb_samples - 1], firstNumber + step.count - 1);
        }
    }
}

TEST(AudioOverlapCut, ANewSampleRateStartsAfresh) {
    AudioOverlapCut cut;
    cut.SetEncoderFrame(1152);
    FramePtr first = Samples(48000, 1152, 0);
    ASSERT_EQ(cut.Admit(first.get()), AudioOverlapCut::Outcome::Keep);
    // The same instant counted at 44.1 kHz is a smaller number, not a step back.
    FramePtr other = Samples(44100, 1152, 0);
    other->sample_rate = 44100;
    EXPECT_EQ(cut.Admit(other.get()), AudioOverlapCut::Outcome::Keep);
    EXPECT_EQ(other->pts, 44100);
    EXPECT_EQ(other->nb_samples, 1152);
}

}  // namespace
}  // namespace orbisk
