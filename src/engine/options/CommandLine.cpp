// Word splitting of option texts. The texts are written for the Windows C run
// time's argv rules (the filter graph travels as one double-quoted word), so the
// same rules are applied here rather than POSIX shell rules: single quotes are
// ordinary characters and a backslash escapes nothing but a double quote.
#include "engine/options/OptionParser.h"

namespace orbisk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a quote alone starts a word, so "" yields an empty word
    bool quoted = false;
    size_t i = 0;
    const size_t n = text.size();

    while (i < n) {
        const char c = text[i];
        if (!quoted && IsBlank(c)) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
            continue;
        }
        inWord = true;

        if (c == '\\') {
            size_t run = 0;
            while (i < n && text[i] == '\\') {
                ++run;
                ++i;
            }
            if (i < n && text[i] == '"') {
                word.append(run / 2, '\\');
                if (run % 2 == 1) {
                    word += '"';  // escaped quote: literal, quoting unchanged
                    ++i;
                }
                // An even run leaves the quote to the quote rule below.
            } else {
                word.append(run, '\\');
            }
            continue;
        }

        if (c == '"') {
            if (quoted && i + 1 < n && text[i + 1] == '"') {
                word += '"';  // "" inside quotes: one literal quote, still quoted
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }

        word += c;
        ++i;
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace orbisk
