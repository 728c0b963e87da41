/*
 * Checks SplitCommandLine, which splits an option text into words by the C run time's command-line
 * rules. Blanks and tabs separate words, and double quotes keep blanks inside a word and join with
 * the text around them. A doubled quote inside quotes yields a literal quote, backslashes matter
 * only before a quote, single quotes are ordinary characters, and an unclosed quote runs to the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/options/OptionParser.h"

namespace orbisk {
namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> words;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsLikeTheCRunTime) {
    EXPECT_EQ(SplitCommandLine(GetParam().text), GetParam().words) << "text: " << GetParam().text;
}

const SplitCase kCases[] = {
    {"Empty", "", {}},
    {"OnlyBlanks", " \t  ", {}},
    {"LeadingSpaceOfBuilderText", " -b:a 128k -b:v 1136k -ar 44100", {"-b:a", "128k", "-b:v", "1136k", "-ar", "44100"}},
    {"TabsAndRunsOfBlanks", "-vn\t\t-an   -sn", {"-vn", "-an", "-sn"}},
    {"QuotedBlanksStayInWord", "-vf \"scale=320:240, hflip\"", {"-vf", "scale=320:240, hflip"}},
    {"QuoteInsideWordJoins", "a\"b c\"d", {"ab cd"}},
    {"EmptyQuotesGiveEmptyWord", "-metadata \"\" x", {"-metadata", "", "x"}},
    {"EmptyQuotesGlued", "title=\"\"", {"title="}},
    {"DoubledQuoteInsideQuotes", "\"say \"\"hi\"\" now\"", {"say \"hi\" now"}},
    {"BackslashesBeforeNoQuoteAreLiteral", "C:\\Conv\\Tmp\\1.png", {"C:\\Conv\\Tmp\\1.png"}},
    {"EscapedQuote", "a\\\"b", {"a\"b"}},
    {"EvenBackslashesThenQuoteToggles", "\"a\\\\\" b", {"a\\", "b"}},
    {"OddBackslashesThenQuoteLiteral", "\"a\\\\\\\" b\"", {"a\\\" b"}},
    {"TrailingBackslashes", "x\\\\", {"x\\\\"}},
    {"UnclosedQuoteRunsToEnd", "-vf \"scale=1:2 ", {"-vf", "scale=1:2 "}},
    {"SingleQuotesAreOrdinary", "'a b'", {"'a", "b'"}},
    {"WatermarkGraph",
     " -c:v h263 -vf \"movie=a\\\\:/b.png [watermark]; [in] [watermark] overlay=20:20, scale=320:240 [out]\" -sn",
     {"-c:v", "h263", "-vf", "movie=a\\\\:/b.png [watermark]; [in] [watermark] overlay=20:20, scale=320:240 [out]",
      "-sn"}},
};

// Each case's name becomes the test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLineTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orbisk
