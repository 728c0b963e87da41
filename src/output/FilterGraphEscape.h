// Escaping for texts placed inside an ffmpeg filter graph. A graph is read in
// two passes: the graph parser takes each filter's argument text up to an
// unescaped "[", "]", "," or ";", then the filter splits that text into
// key=value options at unescaped ":". Each pass drops one level of backslash
// escaping (and of single quotes), so a value must be escaped for both, inner
// pass first.
#pragma once

#include <string>

namespace orbisk {

// Escapes an option value for the filter's own option parser: "\", "'" and ":"
// and blanks at either end.
std::string EscapeFilterOptionValue(const std::string& value);

// Escapes a filter's whole argument text for the graph parser: "\", "'", "[",
// "]", ",", ";" and blanks at either end.
std::string EscapeFilterArguments(const std::string& arguments);

}  // namespace orbisk
