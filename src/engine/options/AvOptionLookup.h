// Option names as FFmpeg's AVOption tables know them: where a name is defined
// (a context class or one of the classes below it, such as an encoder's private
// options) and whether a value text is one that definition accepts.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

namespace orbisk {

struct OptionDefinition {
    const AVClass* owner = nullptr;  // the class whose table holds the option
    const AVOption* option = nullptr;
};

// Every definition of name in cls and, with children, in every class below it
// (all codecs' private classes under the codec context, all (de)muxers and
// protocols under the format context). Named constants are not options, and
// entries without flags are skipped as the ffmpeg tool skips them.
std::vector<OptionDefinition> FindOptionDefinitions(const AVClass* cls, const std::string& name, bool withChildren);

// Sets value on a scratch object built from one definition, so the text is read
// by av_opt_set itself: numbers with SI suffixes, expressions, named constants,
// flag lists (+a-b), ranges. Returns 0 or the AVERROR of the refusal.
int CheckOptionValue(const OptionDefinition& definition, const std::string& value);

// 0 when at least one definition accepts value, else the first refusal's AVERROR.
// A name defined differently by several classes (the context's "profile" is a
// number, libx264's a word) is accepted when any of them reads the value.
int CheckOptionValue(const std::vector<OptionDefinition>& definitions, const std::string& value);

}  // namespace orbisk
