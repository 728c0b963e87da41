// The outputs the engine is writing right now, as its progress events tell
// them, so that a second Ctrl-C, which ends the process without waiting for
// the engine to clean up, can still remove the partial files. Events give the
// final name; what is removed is its partial file (PartialFile.h), which the
// engine names only once it has created it itself (its first event comes right
// then): a finished file, or one that was there before, is never touched.
#pragma once

#include <unistd.h>

#include "engine/api/PartialFile.h"

#include <mutex>
#include <set>
#include <string>

namespace orbisk {

class OutputsInProgress {
public:
    // A progress event named this file: its partial file exists and is being written.
    void Writing(const std::string& file) {
        std::lock_guard lock(m_mutex);
        if (!file.empty()) m_files.insert(file);
    }
    // Its task ended: the engine finished the file or removed it.
    void Ended(const std::string& file) {
        std::lock_guard lock(m_mutex);
        m_files.erase(file);
    }
    // Removes every file still being written. Safe from any thread.
    void RemoveAll() {
        std::lock_guard lock(m_mutex);
        for (const std::string& file : m_files) ::unlink(PartialFileName(file).c_str());
        m_files.clear();
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_files;
};

}  // namespace orbisk
