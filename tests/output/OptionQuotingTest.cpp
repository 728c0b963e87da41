/*
 * Checks that QuoteOptionValue wraps a value so that test::SplitLikeCRuntime, which splits an
 * option text by the C run-time rules, gives the value back as exactly one word. The values cover
 * empty text, spaces, embedded quotes, runs of backslashes before a quote or at the end, and a
 * tab.
 */
#include "output/OptionQuoting.h"

#include <gtest/gtest.h>

#include "output/CommandLineSplit.h"

namespace orbisk {
namespace {

TEST(QuoteOptionValue, PlainValuesAreJustEnclosed) {
    EXPECT_EQ(QuoteOptionValue("scale=176:144"), "\"scale=176:144\"");
    // Backslashes that precede no double quote pass through unchanged.
    EXPECT_EQ(QuoteOptionValue("movie=C\\\\:/Conv/Tmp/1.png [watermark]"),
              "\"movie=C\\\\:/Conv/Tmp/1.png [watermark]\"");
}

TEST(QuoteOptionValue, EverySplitGivesBackTheValueAsOneWord) {
    const std::string values[] = {
        "", "a b", "say \"hi\"", "ends in \\", "ends in \\\\", "\\\"", "a\\\\\"b", "\"\"", "tab\there",
        "movie=filename=/x\\\\\\:y/\\'q\\' [watermark]; [in] [watermark] overlay=0:0 [out]",
    };
    for (const std::string& value : values) {
        // Words on both sides show that the quoted value neither spills into the next option nor
        // breaks apart: the split must be exactly -vf, the value and -sn.
        std::string text = " -vf " + QuoteOptionValue(value) + " -sn";
        std::vector<std::string> words = test::SplitLikeCRuntime(text);
        ASSERT_EQ(words.size(), 3u) << text;
        EXPECT_EQ(words[1], value) << text;
        EXPECT_EQ(words[2], "-sn");
    }
}

}  // namespace
}  // namespace orbisk
