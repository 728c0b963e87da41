/*
 * Builds the texts of the Convert confirmation: a path's file name, a repeated pattern
 * replacement, the checked-row count, and a shortened numbered list of checked files that fills
 * the question's template.
 */
#include "convert/BatchText.h"

namespace orbisk {

namespace {

constexpr const char* LineBreak = "\r\n";

}  // namespace

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    // A replacement containing the pattern returns the text unchanged.
    if (replacement.find(pattern) != std::string::npos) return text;
    std::string result = text;
    // Text before the occurrence just replaced held no occurrence, so a new one can
    // only start within pattern.size() - 1 characters before the replacement.
    size_t from = 0;
    for (size_t at = result.find(pattern); at != std::string::npos; at = result.find(pattern, from)) {
        result.replace(at, pattern.size(), replacement);
        // Example: pattern "ab" with replacement "b" turns "aab" into "ab"; resuming one character
        // back then turns it into "b".
        from = at >= pattern.size() - 1 ? at - (pattern.size() - 1) : 0;
    }
    return result;
}

int CountChecked(const std::vector<TaskListRow>& rows) {
    int count = 0;
    for (const TaskListRow& row : rows) count += row.checked ? 1 : 0;
    return count;
}

std::string BuildTaskListText(const std::vector<TaskListRow>& rows) {
    const int total = CountChecked(rows);
    std::string text = LineBreak;
    int number = 0;
    bool gapWritten = false;
    for (const TaskListRow& row : rows) {
        if (!row.checked) continue;
        ++number;
        // Five checked files list as 1, 2, one "......" line, then 5; three or fewer list in full.
        if (number <= 2 || number == total) {
            text += std::to_string(number) + " - " + FileNameOf(row.sourceFile) + LineBreak;
        } else if (!gapWritten) {
            text += std::string("......") + LineBreak;
            gapWritten = true;
        }
    }
    return text;
}

std::string BuildConfirmQuestion(const std::string& messageTemplate, const std::vector<TaskListRow>& rows) {
    // The count fills "1%" before the list fills "2%", so a "1%" inside a file name is left as it
    // is.
    const std::string withCount = ReplaceAll(messageTemplate, "1%", std::to_string(CountChecked(rows)));
    return ReplaceAll(withCount, "2%", BuildTaskListText(rows));
}

}  // namespace orbisk
