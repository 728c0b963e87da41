/*
 * Checks the text helpers behind the confirmation question: repeated replacement, the numbered
 * list of checked files, the filled-in question and the count of checked rows. They take plain
 * rows of a checked flag and a path, so no list or engine is needed.
 */
#include <gtest/gtest.h>

#include "convert/BatchText.h"

namespace orbisk {
namespace {

// 1% stands for the task count and 2% for the file list.
const std::string EnglishTemplate = "1% conversion tasks are about to start:2%Are you sure?";

// ReplaceAll repeats until no occurrence is left, so "aab" becomes "ab" and then "b", and "%%%%"
// becomes "%%" and then "%". When the replacement contains the pattern, the text comes back
// unchanged. An empty pattern is contained in every replacement, so it changes nothing either.
TEST(BatchTextTest, ReplaceAll) {
    struct Case {
        const char* text;
        const char* pattern;
        const char* replacement;
        const char* result;
    };
    const Case cases[] = {
        {"1% tasks", "1%", "3", "3 tasks"},
        {"1%-1%-1%", "1%", "12", "12-12-12"},
        {"no placeholder", "1%", "3", "no placeholder"},
        {"", "1%", "3", ""},
        {"a--b--", "--", "", "ab"},
        {"x2%y", "2%", "a2%b", "x2%y"},  // replacement holds the pattern: unchanged
        {"x2%y", "2%", "2%", "x2%y"},
        {"abc", "", "x", "abc"},  // an empty pattern is in every replacement
        {"aab", "ab", "b", "b"},  // occurrences formed by a replacement go too
        {"aaab", "ab", "b", "b"},
        {"xxyy", "xy", "", ""},
        {"%%%%", "%%", "%", "%"},
        {"1%%", "%%", "%", "1%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.result)
            << '"' << c.text << "\" " << c.pattern << " -> " << c.replacement;
}

std::vector<TaskListRow> CheckedRows(std::initializer_list<const char*> names) {
    std::vector<TaskListRow> rows;
    for (const char* name : names) rows.push_back({true, std::string("/home/user/videos/") + name});
    return rows;
}

// The list starts with a line break and numbers checked rows only, showing file names without
// their folder. Up to three files are listed in full. From four on, the list shows the first two,
// a "......" line and the last, numbered by its place among the checked rows.
TEST(BatchTextTest, TaskListShowsFirstTwoAndLast) {
    struct Case {
        const char* name;
        std::vector<TaskListRow> rows;
        const char* text;
    };
    const Case cases[] = {
        {"none checked", {{false, "/v/a.mp4"}}, "\r\n"},
        {"one", CheckedRows({"a.mp4"}), "\r\n1 - a.mp4\r\n"},
        {"three", CheckedRows({"a.mp4", "b.avi", "c.mkv"}), "\r\n1 - a.mp4\r\n2 - b.avi\r\n3 - c.mkv\r\n"},
        {"four", CheckedRows({"a", "b", "c", "d"}), "\r\n1 - a\r\n2 - b\r\n......\r\n4 - d\r\n"},
        {"six: one gap line", CheckedRows({"a", "b", "c", "d", "e", "f"}), "\r\n1 - a\r\n2 - b\r\n......\r\n6 - f\r\n"},
        {"unchecked rows are not numbered",
         {{true, "/v/a"}, {false, "/v/x"}, {true, "/v/b"}, {false, "/v/y"}, {true, "/v/c"}},
         "\r\n1 - a\r\n2 - b\r\n3 - c\r\n"},
        {"name without folder", {{true, "clip.mp4"}}, "\r\n1 - clip.mp4\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildTaskListText(c.rows), c.text) << c.name;
}

// The count replaces 1% before the list goes in, so a 1% inside a file name stays. A file name
// holding 2% puts the pattern into the replacement, and ReplaceAll then leaves 2% as it was, so
// the list is left out. Every checked row counts, even a still picture, since these helpers see
// only paths.
TEST(BatchTextTest, ConfirmQuestion) {
    struct Case {
        const char* name;
        std::vector<TaskListRow> rows;
        const char* question;
    };
    const Case cases[] = {
        {"three tasks", CheckedRows({"a", "b", "c"}),
         "3 conversion tasks are about to start:\r\n1 - a\r\n2 - b\r\n3 - c\r\nAre you sure?"},
        {"unchecked and unusable rows: counted only when checked",
         {{true, "/v/a"}, {false, "/v/b"}, {true, "/v/still.png"}},
         "2 conversion tasks are about to start:\r\n1 - a\r\n2 - still.png\r\nAre you sure?"},
        {"\"2%\" in a file name leaves the list out", CheckedRows({"a", "up 2% brighter.mp4", "c"}),
         "3 conversion tasks are about to start:2%Are you sure?"},
        {"\"1%\" in a file name is kept", CheckedRows({"1%.mp4"}),
         "1 conversion tasks are about to start:\r\n1 - 1%.mp4\r\nAre you sure?"},
        {"twelve tasks", CheckedRows({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}),
         "12 conversion tasks are about to start:\r\n1 - a\r\n2 - b\r\n......\r\n12 - l\r\nAre you sure?"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildConfirmQuestion(EnglishTemplate, c.rows), c.question) << c.name;

    // A language may order the placeholders differently.
    EXPECT_EQ(BuildConfirmQuestion("Start 2%(1%)?", CheckedRows({"a"})), "Start \r\n1 - a\r\n(1)?");
    // Counts only checked rows: two of the three here.
    EXPECT_EQ(CountChecked({{true, "a"}, {false, "b"}, {true, "c"}}), 2);
}

}  // namespace
}  // namespace orbisk
