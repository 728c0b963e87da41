// Option texts are split into words by the C run-time command-line rules
// before ffmpeg reads them; a value with blanks travels inside double quotes.
#pragma once

#include <string>

namespace orbisk {

// value in double quotes such that the C run-time rules give back exactly
// value as one word: a double quote inside becomes \" and backslashes are
// doubled only where they stand before a double quote (inside, or the closing
// one). Backslashes elsewhere pass through unchanged, so a value without
// double quotes and trailing backslashes is just enclosed.
std::string QuoteOptionValue(const std::string& value);

}  // namespace orbisk
