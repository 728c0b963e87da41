// Reading one line of a window's section: component, property, value.
#include "i18n/FormSection.h"

#include <gtest/gtest.h>

namespace {

using orbisk::FormProperty;
using orbisk::ParseFormLine;
using orbisk::ParseIntegerValue;

// One table row: a test-name suffix, the line read, and the expected component, property name as
// written, property kind and value.
struct LineCase {
    const char* name;
    const char* line;
    const char* component;
    const char* propertyName;
    FormProperty property;
    const char* value;
};

class FormLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(FormLineTable, Reads) {
    const LineCase& c = GetParam();
    const auto a = ParseFormLine(QString::fromUtf8(c.line));
    EXPECT_EQ(a.Component.toStdString(), c.component);
    EXPECT_EQ(a.PropertyName.toStdString(), c.propertyName);
    EXPECT_EQ(a.Property, c.property);
    EXPECT_EQ(a.Value.toStdString(), c.value);
}

// Rows show blanks trimmed around the dot and "=", only the first "=" splitting, quotes removed
// with inner blanks kept, the kind matched case-insensitively while the name keeps its case, an
// empty component for no dot or a leading dot, a further dot giving Other, and no "=" giving an
// empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormLineTable,
    ::testing::Values(
        LineCase{"Caption", "BtnAdd.Caption=Add", "BtnAdd", "Caption", FormProperty::Caption, "Add"},
        LineCase{"BlanksTrimmed", "  BtnAdd . Caption  =  Add files  ", "BtnAdd", "Caption", FormProperty::Caption,
                 "Add files"},
        LineCase{"ValueKeepsFurtherEquals", "LabelA.Hint=a=b", "LabelA", "Hint", FormProperty::Hint, "a=b"},
        LineCase{"QuotedValueKeepsBlanks", "LabelA.Caption=\" x \"", "LabelA", "Caption", FormProperty::Caption, " x "},
        LineCase{"PropertyCaseIgnored", "ComboBoxFlip.ITEMS=a||b", "ComboBoxFlip", "ITEMS", FormProperty::Items,
                 "a||b"},
        LineCase{"NoDotMeansTheWindow", "Caption=Orbisk", "", "Caption", FormProperty::Caption, "Orbisk"},
        LineCase{"EmptyComponentMeansTheWindow", ".Caption=Orbisk", "", "Caption", FormProperty::Caption, "Orbisk"},
        LineCase{"NestedPropertyIsOther", "LabelA.Font.Name=Arial", "LabelA", "Font.Name", FormProperty::Other,
                 "Arial"},
        LineCase{"UnsupportedProperty", "LabelA.Visible=False", "LabelA", "Visible", FormProperty::Other, "False"},
        LineCase{"NoEquals", "LabelA.Caption", "LabelA", "Caption", FormProperty::Caption, ""},
        LineCase{"Chinese", "BtnSave.Caption=转换", "BtnSave", "Caption", FormProperty::Caption, "转换"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number is set only for integer kinds and only when the value parses; "tag" in lower case still
// counts, while Caption=12 holds none.
TEST(FormLine, IntegerPropertiesCarryTheirNumberOrNone) {
    EXPECT_EQ(ParseFormLine("LabelA.Left=12").Number, 12);
    EXPECT_EQ(ParseFormLine("LabelA.tag=-3").Number, -3);
    EXPECT_EQ(ParseFormLine("ComboBoxFlip.ItemIndex=2").Number, 2);
    EXPECT_FALSE(ParseFormLine("LabelA.Width=wide").Number.has_value());
    EXPECT_FALSE(ParseFormLine("LabelA.Height=").Number.has_value());
    EXPECT_FALSE(ParseFormLine("LabelA.Caption=12").Number.has_value()) << "a text property holds no number";
}

// Pieces are cut at "||" only for list kinds; a trailing empty piece is dropped but a leading one
// kept, so "||None||Vertical" gives "", None, Vertical.
TEST(FormLine, ListsAreCutAtDoubleBars) {
    EXPECT_EQ(ParseFormLine("ListViewFiles.Columns=File||Format||").Pieces, QStringList({"File", "Format"}));
    EXPECT_EQ(ParseFormLine("ComboBoxFlip.Items=||None||Vertical").Pieces, QStringList({"", "None", "Vertical"}));
    EXPECT_TRUE(ParseFormLine("LabelA.Caption=a||b").Pieces.isEmpty());
}

// An optional sign, then decimal digits or "$" and hex digits; anything else, a leading blank,
// "0x", a lone sign or "$", or a value past 2147483647, gives no number.
TEST(IntegerValue, DecimalAndDollarHexOnly) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    } cases[] = {{"0", 0},
                 {"842", 842},
                 {"-1", -1},
                 {"+5", 5},
                 {"$FF", 255},
                 {"-$10", -16},
                 {"2147483647", 2147483647},
                 {"2147483648", {}},
                 {"", {}},
                 {"-", {}},
                 {"1.5", {}},
                 {"12px", {}},
                 {" 1", {}},
                 {"0x10", {}},
                 {"$", {}},
                 {"١٢", {}}};
    // The input text is streamed as the failure message so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(ParseIntegerValue(QString::fromUtf8(c.text)), c.expected) << c.text;
}

}  // namespace
