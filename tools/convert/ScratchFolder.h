// The folder this run prepares its watermark pictures in: a folder of its own
// inside the program's Tmp folder (or the user's, when that one cannot be
// written; ToolPaths says where they are), owned by this process through a
// lock that ends with it (app/ScratchFolders). It removes exactly what it
// wrote, never another live process's files, and reclaims the folders of
// runs that ended without cleaning up (killed, crashed).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/ScratchFolders.h"

namespace orbisk {

class ScratchFolder {
public:
    // Reclaims abandoned folders, then makes this run's folder in the first of
    // tmpDirs that can hold it (making the Tmp folder too when it is missing,
    // for this user only, as every folder the program makes for itself).
    explicit ScratchFolder(const std::vector<std::string>& tmpDirs);
    // Removes the folder with everything in it, and what was abandoned meanwhile.
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with a closing "/"; "" when it could not be made (Error says why).
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

    // Runs build(), which may write into the folder, while Remove waits.
    template <typename Build>
    auto Preparing(Build build) {
        std::lock_guard lock(m_mutex);
        return build();
    }

    // Removes the folder and what is in it; safe from any thread, also while
    // the owner is preparing (it waits for that to end).
    void Remove();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_tmpDirs;
    OwnedScratchFolder m_folder;
    std::string m_path;  // set once, in the constructor
    std::string m_error;
};

}  // namespace orbisk
