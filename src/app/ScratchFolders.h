// Scratch folders owned by their process. Every process that prepares files
// for a conversion (the window, each orbisk-convert) works in a folder of its
// own inside Tmp/, named <kind>-<pid>-XXXXXX and held by a lock on the folder
// itself (flock on its descriptor). The kernel drops that lock when the
// process ends in any way, SIGKILL and crashes included, so "the lock can be
// taken" means "no live process owns this folder", whatever the process ids
// have become since.
//
// Clean-up removes only the caller's own folder and the folders whose owner
// is dead; a live process's folder is never touched, and nothing else in Tmp/
// (files of other programs, links) ever is.
#pragma once

#include <string>
#include <vector>

namespace orbisk {

class OwnedScratchFolder {
public:
    OwnedScratchFolder() = default;
    // Makes and locks a folder <kind>-<pid>-XXXXXX in the first of tmpDirs that
    // allows it (each made for this user only when missing). Path() is "" when
    // none does; Error() then says why for the first of them.
    OwnedScratchFolder(const std::vector<std::string>& tmpDirs, const std::string& kind);
    // Removes the folder with everything in it.
    ~OwnedScratchFolder();

    OwnedScratchFolder(OwnedScratchFolder&& other) noexcept;
    OwnedScratchFolder& operator=(OwnedScratchFolder&& other) noexcept;
    OwnedScratchFolder(const OwnedScratchFolder&) = delete;
    OwnedScratchFolder& operator=(const OwnedScratchFolder&) = delete;

    // The folder with a closing "/"; "" when there is none.
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

    // Removes the folder and what is in it (never following a link), then
    // lets the lock go. Not thread-safe: the owner serialises calls.
    void Remove();

private:
    std::string m_path;
    std::string m_error;
    int m_lock = -1;  // the folder's descriptor, holding its lock
};

// Removes every scratch folder in tmpDir whose owner has ended (its lock can be
// taken): folders left by a process that was killed, crashed or lost power.
// Returns how many it removed. Anything that is not such a folder stays.
int ReclaimAbandonedScratchFolders(const std::string& tmpDir);

// True for the names scratch folders are given (<kind>-<pid>-XXXXXX with kind
// "convert" or "window").
bool IsScratchFolderName(const std::string& name);

}  // namespace orbisk
