/*
 * Owns this run's "convert" scratch folder. Abandoned folders in every Tmp folder are reclaimed
 * first, and removal takes the mutex that Preparing holds.
 */
#include "ScratchFolder.h"

namespace orbisk {

ScratchFolder::ScratchFolder(const std::vector<std::string>& tmpDirs) : m_tmpDirs(tmpDirs) {
    for (const std::string& tmpDir : m_tmpDirs) ReclaimAbandonedScratchFolders(tmpDir);
    m_folder = OwnedScratchFolder(m_tmpDirs, "convert");
    m_path = m_folder.Path();
    m_error = m_folder.Error();
}

ScratchFolder::~ScratchFolder() {
    Remove();
    std::lock_guard lock(m_mutex);
    // Runs after Remove, so this run's own folder is already gone.
    for (const std::string& tmpDir : m_tmpDirs) ReclaimAbandonedScratchFolders(tmpDir);
}

void ScratchFolder::Remove() {
    std::lock_guard lock(m_mutex);
    m_folder.Remove();
}

}  // namespace orbisk
