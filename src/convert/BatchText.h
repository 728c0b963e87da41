// Texts of the "Convert" confirmation: the placeholder replacement shared with
// the option builder, and the short list of the files about to be converted.
#pragma once

#include <string>
#include <vector>

namespace orbisk {

// Every occurrence of pattern replaced, repeatedly, so that occurrences formed by
// a replacement are replaced too. When the replacement contains the pattern (an
// empty pattern included) that would never end, and the text is returned unchanged.
std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);

struct TaskListRow {
    bool checked = false;
    std::string sourceFile;  // full path
};

// Checked rows, usable or not: the number the question announces.
int CountChecked(const std::vector<TaskListRow>& rows);

// The part of a path after its last '/'.
std::string FileNameOf(const std::string& path);

// A leading line break, then "n - name" lines of the checked rows: all of them
// up to three, else the first two, a line "......" and the last. CR LF breaks.
std::string BuildTaskListText(const std::vector<TaskListRow>& rows);

// The confirmation question from the language's template, whose "1%" takes the
// number of checked rows and "2%" the task list. A "2%" inside a file name
// leaves the list placeholder unreplaced.
std::string BuildConfirmQuestion(const std::string& messageTemplate, const std::vector<TaskListRow>& rows);

}  // namespace orbisk
