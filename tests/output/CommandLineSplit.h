// An independent reading of option texts by the C run-time rules, as the
// engine splits them: what a value really turns into once it reaches ffmpeg.
#pragma once

#include <string>
#include <vector>

namespace orbisk::test {

inline std::vector<std::string> SplitLikeCRuntime(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            size_t n = 0;
            while (i + n < text.size() && text[i + n] == '\\') ++n;
            inWord = true;
            if (i + n < text.size() && text[i + n] == '"') {
                word.append(n / 2, '\\');
                if (n % 2 == 1) {
                    word += '"';
                    i += n;  // past the literal quote
                } else {
                    i += n - 1;  // the quote is read next
                }
            } else {
                word.append(n, '\\');
                i += n - 1;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                word += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
            continue;
        }
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    if (inWord) words.push_back(word);
    return words;
}

// The word after `option`, "" when the option is absent.
inline std::string OptionValue(const std::string& text, const std::string& option) {
    std::vector<std::string> words = SplitLikeCRuntime(text);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == option) return words[i + 1];
    return {};
}

}  // namespace orbisk::test
