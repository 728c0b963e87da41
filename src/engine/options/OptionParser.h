// Reads option texts as the ffmpeg tool reads its command line.
#pragma once

#include <string>
#include <vector>

#include "engine/options/OptionSet.h"

namespace orbisk {

// Splits a text into words by the C run-time rules: blanks and tabs outside
// double quotes separate words; a double quote toggles quoting and is dropped;
// inside quotes "" gives one literal quote; backslashes are literal unless they
// precede a double quote, where each pair gives one backslash and an odd one
// left over makes the quote literal.
std::vector<std::string> SplitCommandLine(const std::string& text);

// Fill spec from an option text. On an option that cannot be applied they
// return false and set error to a text that names the option.
bool ParseInputOptions(const std::string& text, InputSpec& spec, std::string& error);
bool ParseOutputOptions(const std::string& text, OutputSpec& spec, std::string& error);

}  // namespace orbisk
