/*
 * Builds and checks the message a later start sends to the running copy, and turns command-line
 * words into the absolute names that message carries. EncodeHandoff and DecodeHandoff share one
 * name rule, TakenName, so a name the sender puts in a message passes the same test on the
 * receiving side. AbsoluteFileNames joins relative words to a given working folder, such as the
 * one WorkingFolder returns, before they are encoded.
 */
#include "app/HandoffMessage.h"

#include <unistd.h>
#include <cerrno>
#include <charconv>

namespace orbisk {

namespace {

constexpr std::string_view kMagic = "orbisk-files 1 ";

// A name must be absolute, non-empty, at most kHandoffMaxNameBytes long and free of NUL bytes,
// since a NUL inside would end the name early on the wire.
bool TakenName(std::string_view name) {
    return !name.empty() && name.front() == '/' && name.size() <= kHandoffMaxNameBytes &&
           name.find('\0') == std::string_view::npos;
}

// "a//b/./c/" becomes "a/b/c"; ".." stays.
std::string WithoutDotParts(const std::string& path) {
    // Keeps the leading slash of an absolute path, then joins each kept part with one '/'. For
    // example, "/" stays "/" because both of its parts are empty.
    std::string result(!path.empty() && path.front() == '/' ? 1 : 0, '/');
    size_t at = 0;
    // Runs up to at == size() so that a last part without a trailing slash is still taken; at then
    // becomes size()+1 and the loop ends.
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + at, end - at);
        if (!part.empty() && part != ".") {
            if (!result.empty() && result.back() != '/') result += '/';
            result.append(part);
        }
        at = end + 1;
    }
    return result;
}

}  // namespace

std::optional<std::string> EncodeHandoff(const std::vector<std::string>& files) {
    // An empty list is refused, which matches DecodeHandoff rejecting a count of 0.
    if (files.empty() || files.size() > kHandoffMaxFiles) return std::nullopt;
    std::string message(kMagic);
    message += std::to_string(files.size());
    message += '\n';
    for (const std::string& file : files) {
        if (!TakenName(file)) return std::nullopt;
        message += file;
        message += '\0';
        // Checked after each name, so an oversized list stops early instead of being built whole
        // first.
        if (message.size() > kHandoffMaxBytes) return std::nullopt;
    }
    return message;
}

std::optional<std::vector<std::string>> DecodeHandoff(std::string_view message) {
    // For example, "orbisk-files 1 2\n/a\0/b\0" decodes to {"/a", "/b"}.
    if (message.size() > kHandoffMaxBytes || message.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    message.remove_prefix(kMagic.size());
    const size_t lineEnd = message.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    const std::string_view countText = message.substr(0, lineEnd);
    // Plain decimal digits only: no sign, no blanks, no leading zero.
    if (countText.empty() || countText.size() > 5 || countText.front() == '0') return std::nullopt;
    size_t count = 0;
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (error != std::errc() || end != countText.data() + countText.size()) return std::nullopt;
    // Five digits allow up to 99999; this bound keeps the reserve below within kHandoffMaxFiles.
    if (count > kHandoffMaxFiles) return std::nullopt;
    message.remove_prefix(lineEnd + 1);

    std::vector<std::string> files;
    files.reserve(count);
    while (!message.empty()) {
        const size_t nul = message.find('\0');
        if (nul == std::string_view::npos) return std::nullopt;  // a name without its end
        const std::string_view name = message.substr(0, nul);
        // The files.size() == count test rejects names beyond the declared count; too few names
        // are caught after the loop.
        if (!TakenName(name) || files.size() == count) return std::nullopt;
        files.emplace_back(name);
        message.remove_prefix(nul + 1);
    }
    if (files.size() != count) return std::nullopt;
    return files;
}

std::vector<std::string> AbsoluteFileNames(const std::vector<std::string>& words, const std::string& workingFolder) {
    std::vector<std::string> files;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (word.front() == '/') {
            files.push_back(WithoutDotParts(word));
        } else if (!workingFolder.empty()) {
            files.push_back(WithoutDotParts(workingFolder + '/' + word));
        }
    }
    return files;
}

std::string WorkingFolder() {
    // Starts with 256 bytes and doubles on ERANGE, giving up once the buffer has grown past 1 MiB;
    // any other error gives an empty result.
    std::string folder(256, '\0');
    for (;;) {
        if (getcwd(folder.data(), folder.size())) {
            // getcwd ends the name with a NUL, so the string is cut there.
            folder.resize(folder.find('\0'));
            // A folder removed since is reported as "(unreachable)/..." by some systems.
            return folder.empty() || folder.front() != '/' ? std::string() : folder;
        }
        if (errno != ERANGE || folder.size() > (1u << 20)) return std::string();
        folder.resize(folder.size() * 2);
    }
}

}  // namespace orbisk
