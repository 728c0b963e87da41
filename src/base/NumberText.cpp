#include "base/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace orbisk {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with at most one point and an optional exponent: what a user or a
// list item writes. Rejects what strtod would also take (hex, "inf", "nan").
bool LooksDecimal(const std::string& text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == text.size();
}

// snprintf follows LC_NUMERIC: a program locale with a decimal comma would
// otherwise leak into option texts, which ffmpeg reads with a point.
std::string Printf(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string text = buffer;
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

}  // namespace

int64_t ParseWholeNumber(const std::string& text, int64_t fallback) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == text.size()) return fallback;
    for (size_t j = i; j < text.size(); ++j)
        if (!IsDigit(text[j])) return fallback;
    errno = 0;
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return fallback;
    return value;
}

int ParseInteger(const std::string& text, int fallback) {
    int64_t value = ParseWholeNumber(text, fallback);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return fallback;
    return static_cast<int>(value);
}

double ParseNumber(const std::string& text, double fallback) {
    if (!LooksDecimal(text)) return fallback;
    // strtod follows LC_NUMERIC; the texts always use a point, so read them
    // in the C locale whatever the program's locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

std::string GeneralDecimal(double value) { return Printf("%.15g", value); }

std::string Secs(int64_t microseconds) {
    double seconds = static_cast<double>(microseconds) / 1000000.0;
    std::string text = GeneralDecimal(seconds);
    if (text.find_first_of("eE") == std::string::npos) return text;
    // Only tiny (below 0.0001 s) or huge times get here. Microseconds never
    // need more than six decimals, so the fixed form loses nothing.
    text = Printf("%.6f", seconds);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

int64_t SaturatingDifference(int64_t a, int64_t b) {
    int64_t result;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace orbisk
