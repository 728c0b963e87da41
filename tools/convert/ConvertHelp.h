// The catalogue mode's --help text, and how it and the error messages spell values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbisk {

std::string Quoted(const std::string& text);

// "Auto, 10, 12, \"Windows Media Video 7\"": items with blanks in quotes, so that
// each can be copied as one word.
std::string ValueList(const std::vector<std::string>& values, bool withAuto);

// Every option, the format table, and the value lists of the format at formatIndex.
std::string ConvertHelpText(int32_t formatIndex);

}  // namespace orbisk
