#include "ScratchFolder.h"

#include <QFile>

#include "app/ProgramFolders.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace orbisk {

TScratchFolder::TScratchFolder(const std::string& tmpDir) {
    MakePrivateFolder(QFile::decodeName(QByteArray::fromStdString(tmpDir)));
    std::string pattern = tmpDir;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += "convert-" + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks a name no one else holds and makes it in one step.
    if (!mkdtemp(name.data())) {
        m_error = tmpDir + ": " + std::strerror(errno);
        return;
    }
    m_path = std::string(name.data()) + "/";
}

TScratchFolder::~TScratchFolder() { Remove(); }

void TScratchFolder::Remove() {
    std::lock_guard lock(m_mutex);
    if (m_path.empty() || m_removed) return;
    m_removed = true;
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

}  // namespace orbisk
