#include "engine/transcode/GraphFileSources.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "engine/ffmpeg/FileUrl.h"

namespace orbisk {
namespace {

// The graph parser's and the option parser's own separators and blanks.
constexpr const char* kBlanks = " \n\t\r";

struct AvFree {
    void operator()(char* text) const { av_free(text); }
};
using AvText = std::unique_ptr<char, AvFree>;

// FFmpeg's tokenizer, as the graph parser reads names and arguments.
std::string Token(const char** cursor, const char* terminators) {
    AvText token(av_get_token(cursor, terminators));
    return token ? token.get() : std::string();
}

std::string Escaped(const std::string& text, const char* specials) {
    char* escaped = nullptr;
    if (av_escape(&escaped, text.c_str(), specials, AV_ESCAPE_MODE_BACKSLASH, AV_ESCAPE_FLAG_WHITESPACE) < 0)
        return text;
    AvText owner(escaped);
    return escaped;
}

bool OpensAFile(std::string name) {
    name = name.substr(0, name.find('@'));  // "movie@logo"
    return name == "movie" || name == "amovie";
}

// The arguments of a movie filter, read as the filter reads them (positional
// values take the options in their order until a key is named), written back
// with the file name as its URL. False when they cannot be read.
bool RewriteArguments(const std::string& name, const std::string& arguments, std::string& rewritten) {
    const AVFilter* filter = avfilter_get_by_name(name.substr(0, name.find('@')).c_str());
    if (!filter || !filter->priv_class) return false;
    const AVClass* priv = filter->priv_class;
    const void* fakeObject = &priv;

    std::vector<std::pair<std::string, std::string>> options;
    const AVOption* positional = nullptr;
    int lastOffset = -1;
    bool named = false;
    const char* cursor = arguments.c_str();
    while (*cursor) {
        const char* shorthand = nullptr;
        if (!named) {
            // The next option of its own field: aliases share the field's offset.
            while ((positional = av_opt_next(fakeObject, positional)) &&
                   (positional->type == AV_OPT_TYPE_CONST || positional->offset == lastOffset)) {
            }
            if (positional) {
                lastOffset = positional->offset;
                shorthand = positional->name;
            }
        }
        char* key = nullptr;
        char* value = nullptr;
        if (av_opt_get_key_value(&cursor, "=", ":", shorthand ? AV_OPT_FLAG_IMPLICIT_KEY : 0, &key, &value) < 0)
            return false;
        AvText keyOwner(key), valueOwner(value);
        if (key) named = true;
        if (!key && !shorthand) return false;
        options.emplace_back(key ? key : shorthand, value ? value : "");
        if (*cursor) ++cursor;
    }
    rewritten.clear();
    for (auto& [key, value] : options) {
        if (key == "filename") value = FileUrl(value);
        if (!rewritten.empty()) rewritten += ':';
        rewritten += key + "=" + Escaped(value, "\\':");
    }
    rewritten = Escaped(rewritten, "\\'[],;");
    return true;
}

}  // namespace

std::string WithFileSources(const std::string& graph) {
    std::string result;
    const char* cursor = graph.c_str();
    while (*cursor) {
        const char c = *cursor;
        if (std::strchr(kBlanks, c) || c == ',' || c == ';') {
            result += c;
            ++cursor;
            continue;
        }
        if (c == '[') {  // a link label, read up to its "]" without escapes
            const char* end = std::strchr(cursor, ']');
            if (!end) return graph;
            result.append(cursor, end + 1);
            cursor = end + 1;
            continue;
        }
        const char* start = cursor;
        const std::string name = Token(&cursor, "=,;[");
        if (cursor == start) return graph;  // nothing the parser would take either
        result.append(start, cursor);
        if (*cursor != '=') continue;
        ++cursor;
        result += '=';
        const char* argumentsStart = cursor;
        const std::string arguments = Token(&cursor, "[],;");
        std::string rewritten;
        if (OpensAFile(name) && RewriteArguments(name, arguments, rewritten))
            result += rewritten;
        else
            result.append(argumentsStart, cursor);
    }
    return result;
}

}  // namespace orbisk
