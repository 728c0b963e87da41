// The folder this run prepares its watermark pictures in: a new folder of its
// own inside the program's Tmp folder (ToolPaths says where that is), so that it can remove exactly what it
// wrote, however many tools and windows use Tmp at the same time. (The window
// empties the whole Tmp folder when it closes.)
#pragma once

#include <mutex>
#include <string>

namespace orbisk {

class TScratchFolder {
public:
    // Makes the folder inside tmpDir, making tmpDir too when it is missing
    // (for this user only, as every folder the program makes for itself).
    explicit TScratchFolder(const std::string& tmpDir);
    // Removes the folder with everything in it.
    ~TScratchFolder();

    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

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
    std::string m_path;  // set once, in the constructor
    std::string m_error;
    bool m_removed = false;
};

}  // namespace orbisk
