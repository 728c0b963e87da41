// Reading built option texts back the way the engine will read them.
#pragma once

#include <string>
#include <vector>

#include "engine/options/OptionParser.h"

namespace orbisk::test {

// The word after `option`, "" when the option is absent.
inline std::string OptionValue(const std::string& text, const std::string& option) {
    std::vector<std::string> words = SplitCommandLine(text);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == option) return words[i + 1];
    return {};
}

}  // namespace orbisk::test
