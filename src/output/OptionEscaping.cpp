#include "output/OptionEscaping.h"

#include <cstring>

namespace orbisk {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Both passes trim unescaped blanks at the ends of a token, so those get a
// backslash too; blanks inside are kept as they are.
std::string BackslashEscape(const std::string& text, const char* specials) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) --last;

    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool atEnd = i < first || i >= last;
        if ((c != '\0' && std::strchr(specials, c)) || (atEnd && IsBlank(c))) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::string EscapeFilterOptionValue(const std::string& value) { return BackslashEscape(value, "\\':"); }

std::string EscapeFilterArguments(const std::string& arguments) { return BackslashEscape(arguments, "\\'[],;"); }

std::string QuoteOptionValue(const std::string& value) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // 2n backslashes give n; one more makes the quote literal.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Backslashes before the closing quote would otherwise escape it.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

}  // namespace orbisk
