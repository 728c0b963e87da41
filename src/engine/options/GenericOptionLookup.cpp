#include "engine/options/GenericOptionLookup.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/ffmpeg/AvError.h"
#include "engine/options/OptionValues.h"

namespace orbisk {

namespace {

void Append(std::vector<OptionDefinition>& to, const std::vector<OptionDefinition>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// The scaler's picture sizes and formats come from the filter graph; the tool
// refuses them as options for the same reason.
bool IsScalerGeometry(const std::string& name) {
    return name == "srcw" || name == "srch" || name == "dstw" || name == "dsth" || name == "src_format" ||
           name == "dst_format";
}

}  // namespace

bool LookUpGenericOption(const std::string& written, GenericMatch& match) {
    match = GenericMatch{};
    const size_t colon = written.find(':');
    const std::string stripped = written.substr(0, colon);
    const bool hasSpecifier = colon != std::string::npos;
    match.name = stripped;
    if (hasSpecifier) match.specifier = written.substr(colon + 1);

    auto codecDefinitions = FindOptionDefinitions(avcodec_get_class(), stripped, true);
    if (codecDefinitions.empty() && !hasSpecifier && stripped.size() > 1 &&
        (stripped[0] == 'a' || stripped[0] == 'v' || stripped[0] == 's')) {
        // The tool looks the prefixed form up in the codec context alone, and
        // with the whole word, so "-astrict:0" is no such option.
        if (!FindOptionDefinitions(avcodec_get_class(), stripped.substr(1), false).empty()) {
            match.name = stripped.substr(1);
            match.specifier = std::string(1, stripped[0]);
            // The value reaches the encoder under the plain name, where an
            // encoder's private option of that name wins (libx264's word
            // "profile" over the context's number), so check it against all.
            codecDefinitions = FindOptionDefinitions(avcodec_get_class(), match.name, true);
        }
    }
    if (!codecDefinitions.empty()) {
        match.targets |= kCodecOption;
        Append(match.definitions, codecDefinitions);
    }
    if (hasSpecifier) return match.targets != 0;

    const auto formatDefinitions = FindOptionDefinitions(avformat_get_class(), stripped, true);
    if (!formatDefinitions.empty()) {
        match.targets |= kFormatOption;
        Append(match.definitions, formatDefinitions);
    }
    if (match.targets) return true;

    const auto scaleDefinitions = FindOptionDefinitions(sws_get_class(), stripped, true);
    if (!scaleDefinitions.empty()) {
        if (IsScalerGeometry(stripped))
            match.refusal = "Option '" + written +
                            "' cannot be given: the picture size and pixel format of the "
                            "scaler follow from the filters, -vf and -pix_fmt.";
        match.targets = kScaleOption;
        match.definitions = scaleDefinitions;
        return true;
    }
    const auto resampleDefinitions = FindOptionDefinitions(swr_get_class(), stripped, true);
    if (!resampleDefinitions.empty()) {
        match.targets = kResampleOption;
        match.definitions = resampleDefinitions;
        return true;
    }
    return false;
}

bool AddGenericOption(const GenericMatch& match, const std::string& name, const std::string& specifier,
                      const std::string& written, const std::string& value, std::vector<GenericOption>& options,
                      std::string& error) {
    if (int result = CheckStreamSpecifier(specifier); result < 0) {
        error =
            "Invalid stream specifier '" + specifier + "' in option '" + written + "': " + AvErrorText(result) + ".";
        return false;
    }
    if (int result = CheckOptionValue(match.definitions, value); result < 0) {
        error = "Invalid value '" + value + "' for option '" + written + "': " + AvErrorText(result) + ".";
        return false;
    }
    for (GenericOption& option : options) {
        if (option.name == name && option.specifier == specifier) {
            option.value = value;
            option.targets = match.targets;
            return true;
        }
    }
    options.push_back({name, specifier, value, match.targets});
    return true;
}

}  // namespace orbisk
