/*
 * These tests cover the number text helpers. Secs writes microsecond counts as plain decimal
 * seconds, and GeneralDecimal writes doubles with at most fifteen significant digits. The parsers
 * accept only whole, well-formed texts and return the given fallback otherwise. None of
 * ParseNumber, GeneralDecimal or Secs may follow a C numeric locale that uses a decimal comma, and
 * SaturatingDifference clamps instead of overflowing.
 */
#include "base/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

namespace orbisk {
namespace {

// The count is split into whole seconds and six fractional digits, and trailing zeros are dropped.
// For example, 83500000 becomes 83 and .500000, which gives 83.5, and 1 keeps all six places as
// 0.000001.
TEST(Secs, WritesSecondsWithoutTrailingZeros) {
    const struct {
        int64_t micros;
        const char* text;
    } cases[] = {
        {83500000, "83.5"},
        {12040000, "12.04"},
        {60000000, "60"},
        {0, "0"},
        {10000000, "10"},
        {299500000, "299.5"},
        {30500000, "30.5"},
        {1, "0.000001"},
        {50, "0.00005"},
        {99, "0.000099"},
        {100, "0.0001"},
        {-2500000, "-2.5"},
        {86399999999, "86399.999999"},
        {123456789012345, "123456789.012345"},
    };
    for (const auto& c : cases) EXPECT_EQ(Secs(c.micros), c.text) << c.micros;
}

TEST(Secs, NeverUsesExponentForm) {
    // ffmpeg's duration syntax rejects "5e-05"; every microsecond count must be readable.
    for (int64_t micros : {int64_t{1}, int64_t{7}, int64_t{10}, int64_t{99}, int64_t{1000000000000000},
                           std::numeric_limits<int64_t>::max()}) {
        std::string text = Secs(micros);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    }
}

TEST(GeneralDecimal, FifteenSignificantDigits) {
    EXPECT_EQ(GeneralDecimal(12.2), "12.2");
    EXPECT_EQ(GeneralDecimal(128), "128");
    // At fifteen significant digits this rounds to 1.57079632679490, and the trailing zero is
    // dropped.
    EXPECT_EQ(GeneralDecimal(1.5707963267948966), "1.5707963267949");
    EXPECT_EQ(GeneralDecimal(3.141592653589793), "3.14159265358979");
    EXPECT_EQ(GeneralDecimal(4.71238898038469), "4.71238898038469");
}

TEST(ParseNumbers, WholeNumbersOnlyWhereTheTextIsOne) {
    EXPECT_EQ(ParseWholeNumber("25"), 25);
    EXPECT_EQ(ParseWholeNumber("-7"), -7);
    EXPECT_EQ(ParseWholeNumber("+7"), 7);
    // The whole text must be a decimal integer within range. Blanks, a bare sign, a fraction, hex
    // and a twenty-digit number all give the fallback.
    for (const char* text : {"", "12.5", " 25", "25 ", "x", "-", "0x10", "99999999999999999999"})
        EXPECT_EQ(ParseWholeNumber(text, -1), -1) << text;
    // This value is beyond int32's maximum of 2147483647, and it gives 0 instead of a wrapped or
    // clamped value.
    EXPECT_EQ(ParseInteger("3000000000"), 0);
    EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
}

TEST(ParseNumbers, DecimalTexts) {
    EXPECT_DOUBLE_EQ(ParseNumber("12.2"), 12.2);
    EXPECT_DOUBLE_EQ(ParseNumber("4.75"), 4.75);
    EXPECT_DOUBLE_EQ(ParseNumber("128"), 128);
    EXPECT_DOUBLE_EQ(ParseNumber("1e3"), 1000);
    // Exponent form such as 1e3 is accepted, but infinities, NaN, hex floats, a comma and leading
    // blanks are not.
    for (const char* text : {"", "abc", "inf", "nan", "0x1p3", "1.2.3", "12,2", ".", " 12"})
        EXPECT_EQ(ParseNumber(text, -1), -1) << text;
}

TEST(ParseNumbers, DecimalCommaLocaleChangesNothing) {
    // Qt programs take the user's locale; a decimal comma must not change how
    // "12.2" from a list item is read nor how option values are written.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    // Locale names differ between systems, so several spellings are tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    double parsed = ParseNumber("12.2");
    std::string written = GeneralDecimal(12.2);
    std::string seconds = Secs(30500000);
    // The locale is restored before any check runs, so the rest of the run does not see a decimal
    // comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(parsed, 12.2);
    EXPECT_EQ(written, "12.2");
    EXPECT_EQ(seconds, "30.5");
}

TEST(SaturatingDifference, HoldsAtTheLimits) {
    EXPECT_EQ(SaturatingDifference(20, 10), 10);
    // max - (-1) would overflow, so the result holds at max. Likewise min - 1 holds at min.
    EXPECT_EQ(SaturatingDifference(std::numeric_limits<int64_t>::max(), -1), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(SaturatingDifference(std::numeric_limits<int64_t>::min(), 1), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace orbisk
