// Decoding ahead, filtering and encoding each stream on threads of their own
// must not change a single byte: every catalogue row converted with the
// decoders, the filters and the encoders on their threads, with the filters
// on the task's thread (ORBISK_FILTER_THREAD=0) and with every stage there
// (ORBISK_ENCODER_THREADS=0) gives the same file. Matroska writes random identifiers into every file unless told to be
// bit-exact, so its row runs the row's planned option texts through --raw
// with "-fflags +bitexact" added.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

enum class Source { Plain, OddSize, Silent, HiResAudio };

// Two seconds, so the queues fill and the muxing runs behind the encoders.
std::string MakeSource(Source source) {
    switch (source) {
        case Source::Plain:
            return MakeMedia("threads-plain.mkv",
                             "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                             "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                             "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest");
        case Source::OddSize:
            return MakeMedia("threads-odd-321x241.mkv",
                             "-f lavfi -i testsrc=size=321x241:rate=30:duration=2 "
                             "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
                             "-c:v ffv1 -c:a aac -ac 2 -shortest");
        case Source::Silent:
            // PSP outputs get a silent sound track of their own.
            return MakeMedia("threads-silent.mkv",
                             "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v mpeg4 -q:v 5");
        case Source::HiResAudio:
            return MakeMedia("threads-96k-51.mkv",
                             "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                             "-f lavfi -i sine=frequency=440:sample_rate=96000:duration=2 "
                             "-c:v mpeg4 -q:v 5 -c:a aac -ac 6 -shortest");
    }
    return {};
}

struct RowCase {
    int row;
    Source source;
};

const RowCase kRows[] = {
    {0, Source::OddSize},     {1, Source::OddSize},     {2, Source::OddSize},     {3, Source::Plain},
    {4, Source::Plain},       {5, Source::OddSize},     {6, Source::Plain},       {7, Source::OddSize},
    {8, Source::Plain},       {9, Source::Plain},       {10, Source::Silent},     {11, Source::Silent},
    {10, Source::OddSize},    {12, Source::OddSize},    {13, Source::OddSize},    {14, Source::HiResAudio},
    {15, Source::HiResAudio}, {16, Source::HiResAudio}, {17, Source::HiResAudio}, {18, Source::HiResAudio},
};

std::string CaseName(const RowCase& c) {
    static const char* const sources[] = {"Plain", "OddSize", "Silent", "HiResAudio"};
    return "Row" + std::to_string(c.row) + "_" + sources[static_cast<int>(c.source)];
}

void PrintTo(const RowCase& c, std::ostream* os) { *os << CaseName(c); }

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WritesRandomIdentifiers(const RowCase& c) { return c.row == 3; }

// The text after "label: " on the plan's line of that label.
std::string PlanLine(const std::string& plan, const std::string& label) {
    for (const std::string& line : Lines(plan))
        if (line.rfind(label + ":", 0) == 0) return line.size() > label.size() + 2 ? line.substr(label.size() + 2) : "";
    ADD_FAILURE() << "no " << label << " line in " << plan;
    return {};
}

// Which stages leave the task's thread.
enum class Threads { None, AllButFilters, All };

// Converts source into a folder of its own; the one file made there.
fs::path Convert(const RowCase& c, const std::string& source, const std::string& way, Threads threads) {
    const fs::path outDir = fs::path(TempDir()) / ("threads-" + CaseName(c) + "-" + way);
    fs::remove_all(outDir);
    fs::create_directories(outDir);
    std::vector<std::string> args = {"-q", "--format", std::to_string(c.row), "--output-dir", outDir.string(), source};
    if (WritesRandomIdentifiers(c)) {
        args.insert(args.begin(), "--plan");
        const ToolResult plan = RunConvert(args);
        EXPECT_EQ(plan.exitCode, 0) << plan.err;
        const std::string target = PlanLine(plan.out, "file");
        args = {"--raw", source, PlanLine(plan.out, "input"), target,
                PlanLine(plan.out, "output") + " -fflags +bitexact"};
    }
    if (threads == Threads::None) setenv("ORBISK_ENCODER_THREADS", "0", 1);
    if (threads == Threads::AllButFilters) setenv("ORBISK_FILTER_THREAD", "0", 1);
    ToolResult result = RunConvert(args);
    unsetenv("ORBISK_ENCODER_THREADS");
    unsetenv("ORBISK_FILTER_THREAD");
    EXPECT_EQ(result.exitCode, 0) << way << ": " << result.err;
    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(outDir)) outputs.push_back(entry.path());
    EXPECT_EQ(outputs.size(), 1u) << way;
    return outputs.empty() ? fs::path() : outputs[0];
}

class EncoderThreadsEveryRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(EncoderThreadsEveryRow, TheFileIsByteForByteTheSerialOne) {
    const RowCase& c = GetParam();
    const std::string source = MakeSource(c.source);
    const fs::path serial = Convert(c, source, "serial", Threads::None);
    const fs::path threaded = Convert(c, source, "threaded", Threads::All);
    ASSERT_FALSE(serial.empty());
    ASSERT_FALSE(threaded.empty());
    EXPECT_EQ(serial.filename(), threaded.filename());
    const std::string expected = Contents(serial);
    ASSERT_GT(expected.size(), 1000u);
    const std::string actual = Contents(threaded);
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << threaded << " differs from " << serial;
    // And again: the threads' timing never shows in the file.
    const fs::path again = Convert(c, source, "threaded-again", Threads::All);
    EXPECT_TRUE(Contents(again) == expected) << again << " differs from " << serial;
    const fs::path filteredHere = Convert(c, source, "filters-on-task-thread", Threads::AllButFilters);
    EXPECT_TRUE(Contents(filteredHere) == expected) << filteredHere << " differs from " << serial;
}

INSTANTIATE_TEST_SUITE_P(EncoderThreads, EncoderThreadsEveryRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return CaseName(info.param); });

}  // namespace
}  // namespace orbisk::test
