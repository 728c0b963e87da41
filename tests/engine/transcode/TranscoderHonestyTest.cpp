// A run succeeds only when its output is whole: every stream it was meant to
// have holds something, and the source was read as far as the part converted
// reaches. Sources cut short or stripped of a stream fail with a plain reason
// and leave no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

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

constexpr const char* kPicture = "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 ";
constexpr const char* kSound = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 ";

// A copy of the file cut to `fraction` of its bytes, as a download or a
// recording that stopped, or a file shortened while it was read.
std::string CutCopy(const std::string& source, const std::string& name, double fraction) {
    const std::string copy = TempDir() + "/" + name;
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    fs::resize_file(copy, static_cast<uintmax_t>(static_cast<double>(fs::file_size(source)) * fraction));
    return copy;
}

struct HonestyCase {
    const char* name;
    std::string (*source)();
    const char* input;   // input option text
    const char* output;  // output option text
    const char* ext;     // of the output
    const char* error;   // a pattern the whole failure text matches; "" for a run that completes
};

// The index at the front, so that a cut file still opens and states its full length.
std::string CutFastStartMp4() {
    return CutCopy(MakeMedia("honest-faststart.mp4",
                             std::string(kPicture) + kSound + "-c:v mpeg4 -c:a aac -shortest -movflags +faststart"),
                   "cut-faststart.mp4", 0.5);
}
std::string CutMatroska() {
    return CutCopy(MakeMedia("honest.mkv", std::string(kPicture) + kSound + "-c:v mpeg4 -c:a mp2 -shortest"), "cut.mkv",
                   0.4);
}
// The header announces a stream that never got a packet.
std::string AviWithoutPictures() {
    return MakeMedia("honest-nopictures.avi",
                     std::string(kPicture) + kSound + "-c:v mpeg4 -bsf:v noise=dropamount=1 -c:a mp2 -shortest");
}
std::string MkvWithoutSound() {
    return MakeMedia("honest-nosound.mkv",
                     std::string(kPicture) + kSound + "-c:v mpeg4 -c:a mp2 -bsf:a noise=dropamount=1 -shortest");
}
// One second of picture, three of sound.
std::string ShortPicture() {
    return MakeMedia("honest-shortpicture.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 " +
                                                    std::string(kSound) + "-c:v mpeg4 -c:a mp2");
}
std::string WholeMp4() {
    return MakeMedia("honest-faststart.mp4",
                     std::string(kPicture) + kSound + "-c:v mpeg4 -c:a aac -shortest -movflags +faststart");
}

const std::string kEarlyEnd = R"(The source ended at 1(\.[0-9])? s of 3 s; it may be damaged or still being written\.)";
const std::string kNoPicture =
    R"(No picture reached the output, so it would have no video; the source may be damaged, or its picture ends )"
    R"(before the part converted\.)";
const std::string kNoSound =
    R"(No sound reached the output, so it would have no sound track; the source may be damaged, or its sound ends )"
    R"(before the part converted\.)";

const HonestyCase kCases[] = {
    {"CutMp4", CutFastStartMp4, "", "-c:v mpeg4 -c:a aac", "mp4", kEarlyEnd.c_str()},
    {"CutMp4IntoAvi", CutFastStartMp4, "", "-c:v mpeg4 -c:a mp2", "avi", kEarlyEnd.c_str()},
    {"CutMatroska", CutMatroska, "", "-c:v mpeg4 -c:a mp2", "mkv", R"(The source ended at [01](\.[0-9])? s of 3 s;.*)"},
    // The part converted lies inside what is left: nothing is missing from it.
    {"CutMp4ClipBeforeTheCut", CutFastStartMp4, "-t 0.8", "-c:v mpeg4 -c:a aac", "mp4", ""},
    {"CutMp4OutputLimitBeforeTheCut", CutFastStartMp4, "", "-t 0.8 -c:v mpeg4 -c:a aac", "mp4", ""},
    // Cut after a second and a half of three: more than a second short even of a clip that ends at 2.8 s.
    {"CutMp4ClipPastTheCut", CutFastStartMp4, "-ss 0.5 -t 2.3", "-c:v mpeg4 -c:a aac", "mp4", kEarlyEnd.c_str()},
    {"AviWithoutPictures", AviWithoutPictures, "", "-c:v mpeg4 -c:a aac", "mp4", kNoPicture.c_str()},
    {"AviWithoutPicturesIntoAvi", AviWithoutPictures, "", "-c:v mpeg4 -c:a mp2", "avi", kNoPicture.c_str()},
    {"MkvWithoutSound", MkvWithoutSound, "", "-c:v mpeg4 -c:a aac", "mp4", kNoSound.c_str()},
    // Left out on purpose, the missing stream is not missed.
    {"MkvWithoutSoundAsked", MkvWithoutSound, "", "-an -c:v mpeg4", "mp4", ""},
    {"ClipPastTheEndOfThePicture", ShortPicture, "-ss 2", "-c:v mpeg4 -c:a aac", "mp4", kNoPicture.c_str()},
    {"ClipPastTheEndOfThePictureWithoutIt", ShortPicture, "-ss 2", "-vn -c:a aac", "m4a", ""},
    {"WholeMp4", WholeMp4, "", "-c:v mpeg4 -c:a aac", "mp4", ""},
};

class HonestyTest : public ::testing::TestWithParam<HonestyCase> {};

TEST_P(HonestyTest, IncompleteOutputsFailWithAPlainReason) {
    const HonestyCase& c = GetParam();
    const std::string source = c.source();
    const std::string target = TempDir() + "/" + c.name + "." + c.ext;
    const test::TranscodeRun run = RunTranscode(source, c.input, c.output, target);
    if (std::string(c.error).empty()) {
        ASSERT_TRUE(run.result.completed) << run.result.error;
        const auto probe = Probe(target);
        EXPECT_EQ(probe.StreamCount("video"), std::string(c.output).find("-vn") == std::string::npos ? 1 : 0);
        EXPECT_GT(std::stod(probe.Get("format.duration")), 0.5);
        return;
    }
    EXPECT_FALSE(run.result.completed);
    EXPECT_FALSE(run.result.stopped);
    // FFmpeg's own complaints on the way may follow the reason, in parentheses.
    EXPECT_TRUE(std::regex_match(run.result.error, std::regex(std::string(c.error) + R"(( \(.*\))?)")))
        << run.result.error;
    EXPECT_FALSE(fs::exists(target)) << "no incomplete file stays";
}

INSTANTIATE_TEST_SUITE_P(Sources, HonestyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk
