// Numbers as the option texts read and write them. Settings arrive as panel
// texts and leave as ffmpeg option values; every unreadable text has a fallback.
#pragma once

#include <cstdint>
#include <string>

namespace orbisk {

// A whole decimal number with an optional sign and nothing else; fallback for
// anything else (empty, blanks, "12.5", out of range).
int64_t ParseWholeNumber(const std::string& text, int64_t fallback = 0);

// The same within 32 bits, the range of every count a setting holds.
int ParseInteger(const std::string& text, int fallback = 0);

// A decimal number ("12.2", "128", "-3", "1e3"); fallback when the text is not one.
double ParseNumber(const std::string& text, double fallback = 0);

// General decimal form with at most 15 significant digits and no trailing
// zeros: 12.2, 128, 1136.02.
std::string GeneralDecimal(double value);

// Microseconds written as seconds for -ss and -t: 83.5, 12.04, 60. Never in
// exponent form, which ffmpeg's time syntax does not read (5e-05 is 0.00005).
std::string Secs(int64_t microseconds);

// a - b, held at the int64 limits instead of overflowing.
int64_t SaturatingDifference(int64_t a, int64_t b);

}  // namespace orbisk
