// One contract, two decoders: the scripted decoder the navigation tests use and the
// engine's decoder on a real file must answer every moving call the same way, so
// that what the navigation tests prove with the one holds with the other.
//
// Both hold the same source: 30 frames 100 ms apart, key frames at 0, 1 s and 2 s.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/decoder/MediaDecoder.h"
#include "preview/FakeDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

// Decoder times are in microseconds, so frames 100 ms apart are 100000 units apart.
constexpr int64_t kMs = 1000;

// The decoder under test with whatever keeps it alive.
struct Subject {
    // owned keeps the decoder alive; model is held here because the mock's default actions refer
    // to it; decoder is the interface each test drives.
    std::unique_ptr<IDecoder> owned;
    std::unique_ptr<test::FrameModel> model;
    IDecoder* decoder = nullptr;
};

Subject ScriptedDecoder() {
    Subject subject;
    subject.model = std::make_unique<test::FrameModel>();
    // 30 frames every 100 ms with every tenth frame a key frame: key frames at 0, 1 s and 2 s.
    subject.model->frames = test::EvenFrames(30, 100 * kMs, 10);
    subject.model->frameDuration = 100 * kMs;
    // NiceMock keeps calls that have no expectation from producing warnings.
    auto mock = std::make_unique<::testing::NiceMock<test::MockDecoder>>();
    mock->Play(*subject.model);
    // The raw pointer is taken before ownership moves into owned; moving a unique_ptr does not
    // move the object, so the pointer stays valid.
    subject.decoder = mock.get();
    subject.owned = std::move(mock);
    return subject;
}

Subject EngineDecoder() {
    // B-frames, so that decoding order differs from the order frames are shown in.
    const std::string path = test::MakeMedia(
        "contract-10fps.mp4",
        "-f lavfi -i testsrc=size=64x48:rate=10:duration=3 -c:v libx264 -g 10 -keyint_min 10 -sc_threshold 0 "
        "-bf 2 -pix_fmt yuv420p");
    Subject subject;
    subject.owned = CreateFfmpegDecoder();
    subject.decoder = subject.owned.get();
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value; a
    // failed load still reports the decoder's error.
    EXPECT_TRUE(subject.decoder->LoadFile(path, "")) << subject.decoder->LastError();
    return subject;
}

// One value per moving call; SeekThenDecode pairs a seek with the Decode that shows where it
// landed.
enum class Move { SeekThenDecode, SeekNextKeyFrame, DecodePreviousFrame, SeekPreviousKeyFrame, Decode };

struct ContractCase {
    const char* name;
    int64_t shown;     // frame on show before the move (reached by an "any" seek); kNoTime: none
    int64_t seekOnly;  // then a seek forward without decoding; kNoTime: none
    Move move;
    int flags;     // for SeekThenDecode
    int64_t time;  // for SeekThenDecode
    bool ok;
    int64_t pts;  // frame on show afterwards when ok
};

// Makes gtest print a case by its name instead of its raw bytes.
void PrintTo(const ContractCase& c, std::ostream* out) { *out << c.name; }

// Worked examples: backward to 1.35 s lands on the key frame at 1 s; any-seek to 1.35 s lands on
// 1.3 s, the last frame at or before it; forward to 2.5 s finds no key frame after it and falls
// back to 2 s.
const ContractCase kCases[] = {
    {"BackwardInsideAGroup", kNoTime, kNoTime, Move::SeekThenDecode, SeekBackward, 1350 * kMs, true, 1000 * kMs},
    {"BackwardOnAKeyFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekBackward, 2000 * kMs, true, 2000 * kMs},
    {"BackwardBeforeTheFirstFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekBackward, -50 * kMs, true, 0},
    {"BackwardPastTheEnd", kNoTime, kNoTime, Move::SeekThenDecode, SeekBackward, 9000 * kMs, true, 2000 * kMs},
    {"ForwardInsideAGroup", kNoTime, kNoTime, Move::SeekThenDecode, SeekForward, 1350 * kMs, true, 2000 * kMs},
    {"ForwardOnAKeyFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekForward, 1000 * kMs, true, 1000 * kMs},
    {"ForwardPastTheLastKeyFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekForward, 2500 * kMs, true, 2000 * kMs},
    {"ForwardPastTheEnd", kNoTime, kNoTime, Move::SeekThenDecode, SeekForward, 9000 * kMs, true, 2000 * kMs},
    {"AnyBetweenFrames", kNoTime, kNoTime, Move::SeekThenDecode, SeekAny, 1350 * kMs, true, 1300 * kMs},
    {"AnyOnAFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekAny, 1300 * kMs, true, 1300 * kMs},
    {"AnyBeforeTheFirstFrame", kNoTime, kNoTime, Move::SeekThenDecode, SeekAny, -50 * kMs, true, 0},
    {"AnyPastTheEnd", kNoTime, kNoTime, Move::SeekThenDecode, SeekAny, 9000 * kMs, true, 2900 * kMs},
    {"NextFrame", 1300 * kMs, kNoTime, Move::Decode, 0, 0, true, 1400 * kMs},
    {"NoFrameAfterTheLast", 2900 * kMs, kNoTime, Move::Decode, 0, 0, false, 0},
    {"NextKeyFrame", 1000 * kMs, kNoTime, Move::SeekNextKeyFrame, 0, 0, true, 2000 * kMs},
    {"NoNextKeyFrameAfterTheLast", 2300 * kMs, kNoTime, Move::SeekNextKeyFrame, 0, 0, false, 0},
    {"PreviousFrame", 1300 * kMs, kNoTime, Move::DecodePreviousFrame, 0, 0, true, 1200 * kMs},
    {"PreviousFrameAcrossAKeyFrame", 1000 * kMs, kNoTime, Move::DecodePreviousFrame, 0, 0, true, 900 * kMs},
    {"NoFrameBeforeTheFirst", 0, kNoTime, Move::DecodePreviousFrame, 0, 0, false, 0},
    {"PreviousFrameAfterASeekStartsFromTheFrameShownLast", 1300 * kMs, 2000 * kMs, Move::DecodePreviousFrame, 0, 0,
     true, 1200 * kMs},
    {"PreviousKeyFrame", 1300 * kMs, kNoTime, Move::SeekPreviousKeyFrame, 0, 0, true, 1000 * kMs},
    {"PreviousKeyFrameFromAKeyFrame", 1000 * kMs, kNoTime, Move::SeekPreviousKeyFrame, 0, 0, true, 0},
    {"NoKeyFrameBeforeTheFirst", 0, kNoTime, Move::SeekPreviousKeyFrame, 0, 0, false, 0},
};

struct Implementation {
    const char* name;
    std::function<Subject()> make;
};

class DecoderContractTest : public ::testing::TestWithParam<std::tuple<Implementation, ContractCase>> {};

TEST_P(DecoderContractTest, MovesLandWhereTheContractSays) {
    const auto& [implementation, c] = GetParam();
    // Each run builds a fresh decoder, so no position carries over from an earlier case.
    Subject subject = implementation.make();
    IDecoder& decoder = *subject.decoder;
    // The starting frame must be reached exactly, otherwise the case itself is wrong and the move
    // is not tried.
    if (c.shown != kNoTime) {
        ASSERT_TRUE(decoder.Seek(c.shown, SeekAny));
        ASSERT_TRUE(decoder.Decode(-1));
        ASSERT_EQ(decoder.FramePTS(), c.shown);
    }
    if (c.seekOnly != kNoTime) {
        // Seeking without decoding clears the frame, yet the previous-frame case still expects to
        // count from the frame shown before the seek.
        ASSERT_TRUE(decoder.Seek(c.seekOnly, SeekForward));
        EXPECT_EQ(decoder.FramePTS(), kNoTime) << "a seek clears the current frame";
    }
    bool ok = false;
    switch (c.move) {
        case Move::SeekThenDecode:
            ok = decoder.Seek(c.time, c.flags);
            EXPECT_EQ(decoder.FramePTS(), kNoTime) << "a seek clears the current frame";
            // The seek's own result is kept, so a failed seek fails the move even if Decode
            // succeeds.
            ok = ok && decoder.Decode(-1);
            break;
        case Move::SeekNextKeyFrame: ok = decoder.SeekNextKeyFrame(-1); break;
        case Move::DecodePreviousFrame: ok = decoder.DecodePreviousFrame(-1); break;
        case Move::SeekPreviousKeyFrame: ok = decoder.SeekPreviousKeyFrame(-1); break;
        case Move::Decode: ok = decoder.Decode(-1); break;
    }
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
        EXPECT_EQ(decoder.FramePTS(), c.pts);
        // Key frames fall on whole seconds, so for example 2000 ms % 1000 ms == 0 expects a key
        // frame, and 1200 ms does not.
        EXPECT_EQ(decoder.FrameIsKey(), c.pts % (1000 * kMs) == 0);
    }
}

const Implementation kImplementations[] = {{"Scripted", ScriptedDecoder}, {"Engine", EngineDecoder}};

// Every case runs against both decoders, with names such as Engine_NextKeyFrame built from the
// implementation and case names.
INSTANTIATE_TEST_SUITE_P(BothDecoders, DecoderContractTest,
                         ::testing::Combine(::testing::ValuesIn(kImplementations), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace orbisk
