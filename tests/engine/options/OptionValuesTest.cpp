// The tool's integer option values (-ar, -ac) as av_strtod reads them.
#include <gtest/gtest.h>

#include <climits>

#include "engine/options/OptionValues.h"

namespace orbisk {
namespace {

TEST(ReadToolInteger, WholeNumbersWithinTheRangeOnly) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    };
    const Case cases[] = {
        {"44100", true, 44100},
        {"44.1k", true, 44100},
        {"2", true, 2},
        {"1", true, 1},
        {"0", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"12x", false, 0},
        // Not numbers at all: strtod reads them, the range check must refuse them.
        {"nan", false, 0},
        {"-nan", false, 0},
        {"inf", false, 0},
        {"1e300", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int64_t value = -7;
        EXPECT_EQ(ReadToolInteger(c.text, 1, INT_MAX, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -7);  // a refusal leaves the value alone
    }
}

}  // namespace
}  // namespace orbisk
