// SplitAtFirst and SplitList, the two cuts of language file values.
#include "i18n/TextSplitting.h"

#include <gtest/gtest.h>

namespace {

using orbisk::SplitAtFirst;
using orbisk::SplitList;

// One row of the SplitList table: name becomes the test's suffix through the generator lambda
// below, text is the UTF-8 input, and expected lists the pieces in order.
struct ListCase {
    const char* name;
    const char* text;
    QStringList expected;
};

class SplitListTable : public ::testing::TestWithParam<ListCase> {};

// fromUtf8 lets the Chinese row reach SplitList as characters rather than bytes; every row cuts at
// "||".
TEST_P(SplitListTable, Pieces) { EXPECT_EQ(SplitList(QString::fromUtf8(GetParam().text), "||"), GetParam().expected); }

// The rows fix the rules: a trailing "||" adds no piece, but a leading or doubled one yields an
// empty piece; empty text yields no pieces at all; a lone bar is ordinary text; and "a|||b" cuts
// at the first "||" found from the left, leaving "|b".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitListTable,
    ::testing::Values(ListCase{"TwoWords", "Stretch||Cut", {"Stretch", "Cut"}},
                      ListCase{"TrailingSeparatorAddsNothing", "Stretch||Cut||", {"Stretch", "Cut"}},
                      ListCase{"LeadingSeparatorGivesEmptyFirst", "||Cut", {"", "Cut"}},
                      ListCase{"DoubleSeparatorGivesEmptyBetween", "a||||b", {"a", "", "b"}},
                      ListCase{"OnlySeparator", "||", {""}}, ListCase{"Empty", "", {}},
                      ListCase{"NoSeparator", "one", {"one"}}, ListCase{"SingleBarIsText", "a|b||c", {"a|b", "c"}},
                      ListCase{"OddBarsCutLeftToRight", "a|||b", {"a", "|b"}},
                      ListCase{"Chinese", "拉伸||裁剪||适应", {"拉伸", "裁剪", "适应"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitAtFirst, CutsAtTheFirstSeparatorOnly) {
    // The pair comes back as (rest, before): second is the text before the first separator, and
    // first is everything after it, further separators included.
    EXPECT_EQ(SplitAtFirst("Key=a=b", "="), std::make_pair(QString("a=b"), QString("Key")));
    EXPECT_EQ(SplitAtFirst("Label.Font.Name", "."), std::make_pair(QString("Font.Name"), QString("Label")));
    // A separator at either end leaves that side empty.
    EXPECT_EQ(SplitAtFirst("=v", "="), std::make_pair(QString("v"), QString()));
    EXPECT_EQ(SplitAtFirst("k=", "="), std::make_pair(QString(), QString("k")));
}

TEST(SplitAtFirst, WithoutSeparatorTheWholeTextIsBefore) {
    EXPECT_EQ(SplitAtFirst("Caption", "."), std::make_pair(QString(), QString("Caption")));
    // Empty text gives two empty sides.
    EXPECT_EQ(SplitAtFirst("", "."), std::make_pair(QString(), QString()));
}

}  // namespace
