// Texts that must reach ffmpeg intact: values inside a filter graph, and the
// graph itself inside an option text.
//
// A graph is read in two passes: the graph parser takes each filter's argument
// text up to an unescaped "[", "]", "," or ";", then the filter splits that
// text into key=value options at unescaped ":". Each pass drops one level of
// backslash escaping (and of single quotes), so a value is escaped for both,
// inner pass first. The option text around the graph is then split into words
// by the C run-time command-line rules before ffmpeg reads it.
#pragma once

#include <string>

namespace orbisk {

// Escapes an option value for the filter's own option parser: "\", "'" and ":"
// and blanks at either end.
std::string EscapeFilterOptionValue(const std::string& value);

// Escapes a filter's whole argument text for the graph parser: "\", "'", "[",
// "]", ",", ";" and blanks at either end.
std::string EscapeFilterArguments(const std::string& arguments);

// value in double quotes such that the C run-time rules give back exactly
// value as one word: a double quote inside becomes \" and backslashes are
// doubled only where they stand before a double quote (inside, or the closing
// one). Backslashes elsewhere pass through unchanged, so a value without
// double quotes and trailing backslashes is just enclosed.
std::string QuoteOptionValue(const std::string& value);

}  // namespace orbisk
