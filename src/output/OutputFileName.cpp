#include "output/OutputFileName.h"

#include <QString>

#include "tasks/FilePath.h"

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
    if (PathTaken(candidate)) return true;
    const QString trimmed = PathToQString(candidate).trimmed();
    for (const QString& name : queued)
        if (name.compare(trimmed, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

std::string MakeOutputFileName(const std::string& outputDir, const std::string& sourceFile, const std::string& ext,
                               const std::vector<std::string>& queuedNames) {
    std::string base = outputDir;
    if (!base.empty() && base.back() != '/') base += '/';
    base += BaseName(sourceFile);

    std::vector<QString> queued;
    queued.reserve(queuedNames.size());
    for (const std::string& name : queuedNames) queued.push_back(PathToQString(name).trimmed());

    for (long long n = 1;; ++n) {
        char number[24];
        std::snprintf(number, sizeof number, "%03lld", n);
        std::string candidate = base + "_new" + number + ext;
        if (!Taken(candidate, queued)) return candidate;
    }
}

}  // namespace orbisk
