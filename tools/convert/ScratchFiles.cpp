/*
 * Records which files a build step adds to one folder by comparing listings taken before and after
 * it, and removes those files when destroyed.
 */
#include "ScratchFiles.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace orbisk {

TScratchFiles::TScratchFiles(std::string tmpDir) : m_tmpDir(std::move(tmpDir)) {}

TScratchFiles::~TScratchFiles() {
    std::error_code ec;
    // Errors are ignored, so a file already gone does not stop the others from being removed.
    for (const std::string& file : m_files) fs::remove(file, ec);
}

std::set<std::string> TScratchFiles::Entries() const {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(m_tmpDir, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().string());
    return names;
}

void TScratchFiles::Remember(const std::set<std::string>& before) {
    for (const std::string& name : Entries())
        if (!before.count(name)) m_files.push_back(name);
}

}  // namespace orbisk
