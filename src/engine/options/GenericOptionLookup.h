// Option words that are not the ffmpeg tool's own options: names of FFmpeg's
// AVOption tables, found and routed as the tool routes them (its opt_default).
#pragma once

#include <string>
#include <vector>

#include "engine/options/AvOptionLookup.h"
#include "engine/options/OptionSet.h"

namespace orbisk {

struct GenericMatch {
    std::string name;       // the AVOption name: "strict" for "-astrict"
    std::string specifier;  // "v" for "-crf:v"; "a" for "-astrict"
    unsigned targets = 0;   // OptionTarget bits
    std::vector<OptionDefinition> definitions;
    std::string refusal;  // set when the name is known but may not be given
};

// Looks written ("crf:v", "astrict", "movflags") up in the codec context and the
// codecs' private classes, then, for a word without a stream specifier, in the
// format context with the (de)muxers and protocols, and only when neither knows
// it in swscale, then swresample. A codec-context name with a leading a, v or s
// ("astrict") means that option for streams of that type. True when found.
bool LookUpGenericOption(const std::string& written, GenericMatch& match);

// Checks the stream specifier and the value against the definitions, then stores
// the option; a later option of the same name and specifier replaces an earlier
// one, as later words win in the tool. written names the option in error texts.
bool AddGenericOption(const GenericMatch& match, const std::string& name, const std::string& specifier,
                      const std::string& written, const std::string& value, std::vector<GenericOption>& options,
                      std::string& error);

}  // namespace orbisk
