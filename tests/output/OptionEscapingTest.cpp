/*
 * Checks the two kinds of quoting used when options are assembled. QuoteOptionValue must survive a
 * round trip through the engine's SplitCommandLine. EscapeFilterOptionValue and
 * EscapeFilterArguments escape a filter option value and a filter's argument text, each for its
 * own level.
 */
#include "output/OptionEscaping.h"

#include <gtest/gtest.h>

#include "engine/options/OptionParser.h"

namespace orbisk {
namespace {

TEST(QuoteOptionValue, PlainValuesAreJustEnclosed) {
    EXPECT_EQ(QuoteOptionValue("scale=176:144"), "\"scale=176:144\"");
    // Backslashes that precede no double quote pass through unchanged.
    EXPECT_EQ(QuoteOptionValue("movie=C\\\\:/Conv/Tmp/1.png [watermark]"),
              "\"movie=C\\\\:/Conv/Tmp/1.png [watermark]\"");
}

// Each value sits between -vf and -sn. The split must give exactly three words with the value
// intact, covering empty text, embedded quotes, trailing backslashes and tabs.
TEST(QuoteOptionValue, EverySplitGivesBackTheValueAsOneWord) {
    const std::string values[] = {
        "",
        "a b",
        "say \"hi\"",
        "ends in \\",
        "ends in \\\\",
        "\\\"",
        "a\\\\\"b",
        "\"\"",
        "tab\there",
        "movie=filename=/x\\\\\\:y/\\'q\\' [watermark]; [in] [watermark] overlay=0:0 [out]",
    };
    for (const std::string& value : values) {
        std::string text = " -vf " + QuoteOptionValue(value) + " -sn";
        std::vector<std::string> words = SplitCommandLine(text);
        ASSERT_EQ(words.size(), 3u) << text;
        EXPECT_EQ(words[1], value) << text;
        EXPECT_EQ(words[2], "-sn");
    }
}

// Colons, backslashes, quotes and leading or trailing whitespace are escaped; commas, brackets and
// semicolons are not.
TEST(FilterGraphEscape, OptionValueLevel) {
    EXPECT_EQ(EscapeFilterOptionValue("/opt/app/Tmp/1.png"), "/opt/app/Tmp/1.png");
    EXPECT_EQ(EscapeFilterOptionValue("C:\\x 'y'"), "C\\:\\\\x \\'y\\'");
    // Commas and brackets mean nothing to the option parser.
    EXPECT_EQ(EscapeFilterOptionValue("a,b[c];d"), "a,b[c];d");
    EXPECT_EQ(EscapeFilterOptionValue(" lead and trail\t"), "\\ lead and trail\\\t");
}

// Commas, brackets, semicolons, quotes and backslashes are escaped; plain colons are not.
TEST(FilterGraphEscape, GraphLevel) {
    EXPECT_EQ(EscapeFilterArguments("filename=/opt/app/1.png"), "filename=/opt/app/1.png");
    EXPECT_EQ(EscapeFilterArguments("a,b[c];d:e"), "a\\,b\\[c\\]\\;d:e");
    EXPECT_EQ(EscapeFilterArguments("C\\:"), "C\\\\:");  // the Windows-era form of a colon
    EXPECT_EQ(EscapeFilterArguments("it's"), "it\\'s");
}

}  // namespace
}  // namespace orbisk
