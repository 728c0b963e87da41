// Values of the ffmpeg tool's own options, read with the FFmpeg calls the tool
// uses for them, so that a word means the same number here as there.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/EngineTypes.h"

namespace orbisk {

// -ss, -t: seconds with a fraction or [-][HH:]MM:SS[.m...] (av_parse_time, duration form).
bool ReadToolTime(const std::string& text, int64_t& micros);

// -ar, -ac: a number as the tool's integer options read it (av_strtod, so "44.1k"
// is 44100); it must be whole and lie within min..max.
bool ReadToolInteger(const std::string& text, int64_t min, int64_t max, int64_t& value);

// A codec-context option holding a number ("b", "threads"), read by av_opt_set
// on a codec context: SI suffixes, expressions, named constants ("auto").
// Returns 0 or the AVERROR of the refusal.
int ReadCodecInteger(const char* name, const std::string& text, int64_t& value);

// -r: a rate, fraction, decimal or abbreviation such as "ntsc" (av_parse_video_rate).
bool ReadFrameRate(const std::string& text, Rational& rate);

// -aspect: "16:9" or a decimal, reduced to terms up to 255 (av_parse_ratio).
bool ReadAspect(const std::string& text, Rational& aspect);

// 0 when specifier is a stream specifier FFmpeg understands, else its AVERROR.
int CheckStreamSpecifier(const std::string& specifier);

// True when specifier picks the streams of one type in a one-stream-per-type
// output: "" (every stream), "v" or "v:0" for type 'v', likewise for 'a'.
bool SpecifierSelectsType(const std::string& specifier, char type);

}  // namespace orbisk
