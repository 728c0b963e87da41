/*
 * Locates the program's folders from the running executable's path and derives the engine folder
 * and the scratch candidates from them.
 */
#include "ToolPaths.h"

#include <QFile>

#include <unistd.h>

#include <climits>

namespace orbisk {

std::string ExecutableFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the returned length bounds the string. A length of -1,
    // meaning failure, gives "".
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string full(path, static_cast<size_t>(length));
    auto slash = full.rfind('/');
    // "/opt/x/bin/orbisk-convert" gives "/opt/x/bin".
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

ProgramFolders ToolFolders() {
    return ProgramFolders::Resolve(QFile::decodeName(QByteArray::fromStdString(ExecutableFolder())));
}

std::string LibAvFolder() { return QFile::encodeName(ToolFolders().EngineFolder).toStdString(); }

std::vector<std::string> TmpFolders() { return ToolFolders().ScratchCandidates(); }

}  // namespace orbisk
