#include "output/OutputFileName.h"

#include <QString>

#include "base/FilePath.h"
#include "engine/api/PartialFile.h"

#include <cstdio>

namespace orbisk {
namespace {

// The file name part without its last extension; a name whose only dot
// leads (".profile") is all name.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool Taken(const std::string& candidate, const std::vector<QString>& queued) {
    // A run writing that name holds it by its partial file.
    if (OutputNameTaken(candidate)) return true;
    const QString trimmed = PathToQString(candidate).trimmed();
    for (const QString& name : queued)
        if (name.compare(trimmed, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

std::string MakeOutputFileName(const std::string& outputDir, const std::string& sourceFile, const std::string& ext,
                               const std::vector<std::string>& queuedNames) {
    std::string folder = outputDir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string name = BaseName(sourceFile);

    std::vector<QString> queued;
    queued.reserve(queuedNames.size());
    for (const std::string& name : queuedNames) queued.push_back(PathToQString(name).trimmed());

    for (long long n = 1;; ++n) {
        char number[24];
        std::snprintf(number, sizeof number, "%03lld", n);
        // A name the file system cannot hold (or whose partial file it
        // cannot) keeps what makes it this task's: a start of the source's
        // name, whole characters only, then the number and the extension.
        const std::string tail = std::string("_new") + number + ext;
        const size_t room = kMaxPlainPartialBase > tail.size() ? kMaxPlainPartialBase - tail.size() : 0;
        std::string candidate = folder + CutAtCharacter(name, room) + tail;
        if (!Taken(candidate, queued)) return candidate;
    }
}

}  // namespace orbisk
