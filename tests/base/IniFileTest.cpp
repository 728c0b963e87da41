// The INI rules shared by Options.ini and the language files.
#include "base/IniFile.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

using orbisk::IniFile;

namespace {

// Each case is one file text and one lookup, named for the rule it exercises.
struct ReadCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the key is not found
};

class IniFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, FindsTheValueAsTheRulesSay) {
    const ReadCase& c = GetParam();
    const IniFile ini(QString::fromUtf8(c.text));
    const auto value = ini.Value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
    if (!c.expected) {
        // gtest builds the streamed message only when the expectation fails, which here means the
        // value exists, so the dereference runs only then.
        EXPECT_FALSE(value.has_value()) << value->toStdString();
        // A missing key makes the three-argument form return the caller's fallback.
        EXPECT_EQ(ini.Value(c.section, c.key, "fallback"), "fallback");
    } else {
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->toStdString(), c.expected);
    }
}

// The read rules are shown case by case. Section and key names ignore case, surrounding blanks are
// dropped, only a matched pair of quotes is removed, and the first "=" splits key from value. CR,
// LF and CRLF all end lines. The first of two equal keys wins, and lines starting with ";" or "#"
// are comments. Keys before any section belong to none, and another section's keys are not
// searched.
const ReadCase kReadCases[] = {
    {"Plain", "[OPTIONS]\nOutPath=/home/u/Videos\n", "OPTIONS", "OutPath", "/home/u/Videos"},
    {"SectionCaseIgnored", "[options]\nOutPath=/a\n", "OPTIONS", "OutPath", "/a"},
    {"KeyCaseIgnored", "[OPTIONS]\nOUTPATH=/a\n", "Options", "outpath", "/a"},
    {"BlanksDropped", "  [ OPTIONS ]  \n  OutPath  =   /a b   \n", "OPTIONS", "OutPath", "/a b"},
    {"QuotesDropped", "[S]\nK=\"  spaced  \"\n", "S", "K", "  spaced  "},
    {"OneQuoteKept", "[S]\nK=\"open\n", "S", "K", "\"open"},
    {"EqualsInValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"EmptyValue", "[S]\nK=\n", "S", "K", ""},
    {"CrLfLines", "[S]\r\nA=1\r\nK=2\r\n", "S", "K", "2"},
    {"CrLines", "[S]\rA=1\rK=2\r", "S", "K", "2"},
    {"FirstOfTwoKeys", "[S]\nK=first\nK=second\n", "S", "K", "first"},
    {"OtherSectionNotSearched", "[A]\nK=1\n[B]\nJ=2\n", "B", "K", nullptr},
    {"CommentIsNoKey", "[S]\n;K=1\n#K=2\n", "S", "K", nullptr},
    {"KeyBeforeAnySection", "K=1\n[S]\n", "S", "K", nullptr},
    {"MissingSection", "[A]\nK=1\n", "S", "K", nullptr},
    {"NonAscii", "[Messages]\nMS_Ready=就绪\n", "messages", "ms_ready", "就绪"},
};

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, IniFileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IniFileWrite, ReplacesInPlaceAndKeepsEveryOtherLine) {
    IniFile ini(QStringLiteral("; settings\n[LANGUAGE]\ndefault = Chinese ; old\n\n[Other]\nX=1\n"));
    ASSERT_TRUE(ini.SetValue("language", "Default", "English"));
    // Only the matched line is rewritten, as Key=Value with the caller's spelling of the key. The
    // comment, blank line and other section keep their text.
    EXPECT_EQ(ini.Text(), "; settings\n[LANGUAGE]\nDefault=English\n\n[Other]\nX=1\n");
}

TEST(IniFileWrite, NewKeyFollowsTheLastEntryOfItsSection) {
    IniFile ini(QStringLiteral("[OPTIONS]\nA=1\n\n[THISAPP]\nVersion=2\n"));
    ASSERT_TRUE(ini.SetValue("OPTIONS", "OutPath", "/v"));
    // The new key goes after the section's last entry, A=1, ahead of the blank line that separates
    // it from the next section.
    EXPECT_EQ(ini.Text(), "[OPTIONS]\nA=1\nOutPath=/v\n\n[THISAPP]\nVersion=2\n");
}

TEST(IniFileWrite, NewSectionGoesAtTheEnd) {
    IniFile ini(QStringLiteral("[THISAPP]\nVersion=2"));
    ASSERT_TRUE(ini.SetValue("OPTIONS", "OutPath", "/v"));
    // A final line without a line end gets one before the blank line and the new section. An empty
    // document starts directly with the header.
    EXPECT_EQ(ini.Text(), "[THISAPP]\nVersion=2\n\n[OPTIONS]\nOutPath=/v\n");
    IniFile empty;
    ASSERT_TRUE(empty.SetValue("S", "K", "v"));
    EXPECT_EQ(empty.Text(), "[S]\nK=v\n");
}

TEST(IniFileWrite, EveryValueReadsBackUnchanged) {
    // These values test the read rules, which trim blanks, strip a quote pair and treat ";" as a
    // comment. Whatever SetValue writes must still read back as the exact value.
    const QString values[] = {
        "/plain/path", " leading blank", "trailing blank ", "\"quoted\"", "\"", "a=b;c", "", "中文 folder", "\t"};
    for (const QString& value : values) {
        IniFile ini;
        ASSERT_TRUE(ini.SetValue("S", "K", value));
        EXPECT_EQ(IniFile(ini.Text()).Value("S", "K"), value) << ini.Text().toStdString();
    }
}

// A refused SetValue returns false and leaves the text untouched. Refusals cover line breaks in a
// value or key, "]" in a section, "=" in a key, an empty section and a blank key.
TEST(IniFileWrite, RefusesWhatWouldBecomeLinesOfItsOwn) {
    IniFile ini(QStringLiteral("[S]\nK=old\n"));
    EXPECT_FALSE(ini.SetValue("S", "K", "/a\n[S]\nK=evil"));
    EXPECT_FALSE(ini.SetValue("S", "K\rX", "v"));
    EXPECT_FALSE(ini.SetValue("S]x", "K", "v"));
    EXPECT_FALSE(ini.SetValue("S", "K=x", "v"));
    EXPECT_FALSE(ini.SetValue("", "K", "v"));
    EXPECT_FALSE(ini.SetValue("S", " ", "v"));
    EXPECT_EQ(ini.Text(), "[S]\nK=old\n");
}

TEST(IniFileSection, ListsEntryLinesInFileOrderWithoutComments) {
    const IniFile ini(
        QStringLiteral("[FrmPress]\nA.Caption=x\n[FrmDUruzazivu]\n ; note\n"
                       "  LabelA.Caption = a=b  \n\nCaption=Title\n[Messages]\nMS_Auto=Auto\n"));
    // Section lookup ignores case. Entry lines come back trimmed, while comment and blank lines
    // are left out, and a value holding "=" stays whole.
    EXPECT_EQ(ini.SectionLines("frmduruzazivu"), QStringList({"LabelA.Caption = a=b", "Caption=Title"}));
    EXPECT_TRUE(ini.SectionLines("Missing").isEmpty());
}

TEST(IniFileSave, WritesTheFileAndLoadReadsItBack) {
    const QString path = QString::fromStdString(orbisk::test::TempDir()) + "/save.ini";
    IniFile ini;
    ini.SetValue("S", "K", "值");
    QString error;
    ASSERT_TRUE(ini.Save(path, &error)) << error.toStdString();
    EXPECT_EQ(IniFile::Load(path).Value("S", "K"), "值");
    // Loading a file that does not exist gives an empty document rather than an error.
    EXPECT_TRUE(IniFile::Load(path + ".missing").Text().isEmpty());
}

TEST(IniFileLoad, ReadsAGbkFile) {
    const QString path = QString::fromStdString(orbisk::test::TempDir()) + "/gbk.ini";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // "[Messages]\nMS_Ready=就绪\n" in GBK
    file.write("[Messages]\nMS_Ready=\xbe\xcd\xd0\xf7\n");
    file.close();
    // The file has no marker of its encoding, so Load must recognise GBK from the bytes alone.
    EXPECT_EQ(IniFile::Load(path).Value("Messages", "MS_Ready"), QString::fromUtf8("就绪"));
}

struct Assignment {
    const char* section;
    const char* key;
    const char* value;
};

struct BytesCase {
    const char* name;
    QByteArray before;
    std::vector<Assignment> sets;
    QByteArray after;
};

class IniFileBytes : public ::testing::TestWithParam<BytesCase> {};

// Only the lines set are written anew; every other line keeps its bytes and its
// line end, and new lines take the document's own line end and encoding.
TEST_P(IniFileBytes, LinesNotSetKeepTheirBytes) {
    const BytesCase& c = GetParam();
    IniFile ini = IniFile::FromBytes(c.before);
    for (const Assignment& set : c.sets) ASSERT_TRUE(ini.SetValue(set.section, set.key, QString::fromUtf8(set.value)));
    EXPECT_EQ(ini.Bytes(), c.after);
    const IniFile again = IniFile::FromBytes(ini.Bytes());
    // Reading the written bytes back must give each value that was set.
    for (const Assignment& set : c.sets) EXPECT_EQ(again.Value(set.section, set.key), QString::fromUtf8(set.value));
}

// In the mixed case, the new key follows X=2, the last entry of section A, and ends with that
// line's CR. A set value outside GBK's range turns the whole document into UTF-8.
const BytesCase kBytesCases[] = {
    {"CrLf",
     "; mine\r\n[LANGUAGE]\r\nDefault=Chinese\r\n[Other]\r\nX=1\r\n",
     {{"LANGUAGE", "Default", "English"}, {"OPTIONS", "OutPath", "/v"}},
     "; mine\r\n[LANGUAGE]\r\nDefault=English\r\n[Other]\r\nX=1\r\n\r\n[OPTIONS]\r\nOutPath=/v\r\n"},
    {"LineEndsOfTheirOwn", "[A]\rK=1\n\r\nX=2\r", {{"A", "K", "2"}, {"A", "New", "3"}}, "[A]\rK=2\n\r\nX=2\rNew=3\r"},
    {"LastLineWithoutLineEndStaysSo", "[A]\nK=1\n[B]\nX=2", {{"A", "K", "2"}}, "[A]\nK=2\n[B]\nX=2"},
    {"LastLineGetsALineEndBeforeANewOne", "[A]\nX=2", {{"B", "K", "v"}}, "[A]\nX=2\n\n[B]\nK=v\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[A]\nK=1\n", {{"A", "K", "2"}}, "\xEF\xBB\xBF[A]\nK=2\n"},
    // 就绪 in GBK: a file in GBK gets what it is set in GBK.
    {"GbkStaysGbk",
     "; \xd7\xa2\xca\xcd\n[A]\nName=\xbe\xcd\xd0\xf7\nK=1\n",
     {{"A", "K", "就绪"}},
     "; \xd7\xa2\xca\xcd\n[A]\nName=\xbe\xcd\xd0\xf7\nK=\xbe\xcd\xd0\xf7\n"},
    // A value GBK cannot hold: the whole file becomes UTF-8 and reads as before.
    {"GbkCannotHoldTheValue",
     "; \xd7\xa2\xca\xcd\n[A]\nName=\xbe\xcd\xd0\xf7\nK=1\n",
     {{"A", "K", "🎬"}},
     "; 注释\n[A]\nName=就绪\nK=🎬\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniFileBytes, ::testing::ValuesIn(kBytesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unchanged input must come back byte for byte, mixed line ends and GBK bytes included.
TEST(IniFileBytes, ReadingWhatWasWrittenGivesTheSameBytes) {
    const QByteArray text = "[A]\r\nK=1\r\n[B]\nJ=\xbe\xcd\n";
    EXPECT_EQ(IniFile::FromBytes(text).Bytes(), text);
    // A leading byte order mark must not become part of the first section's name.
    EXPECT_EQ(IniFile::FromBytes("\xEF\xBB\xBF[A]\nK=1\n").Value("a", "k"), "1") << "the mark is no part of the header";
}

}  // namespace
