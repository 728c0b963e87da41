/*
 * Keeps at most one source opening in a single process-wide slot guarded by its mutex. Keep
 * replaces the slot's contents with the spec, the file's identity and the time kept. Take moves
 * the opening out under the lock, then checks its age and the file outside it, so a stale opening
 * is closed as Take returns.
 */
#include "engine/transcode/ProbedSource.h"

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <optional>

namespace orbisk {

namespace {

// Longer than the owner takes from queuing a task to starting it when it
// converts one source at once; a task queued earlier opens its source again.
constexpr std::chrono::seconds kKeptFor{10};

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> RegularFile(const std::string& fileName) {
    struct stat info {};
    // A failed stat or a non-regular file, such as a FIFO, gives no identity, so it is never kept.
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The modification time is in nanoseconds: 5 s and 20 ns gives 5000000020.
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

struct Slot {
    std::mutex mutex;
    InputSpec spec;
    FileIdentity file;
    std::chrono::steady_clock::time_point keptAt;
    KeptOpening opening;
};

Slot& TheSlot() {
    static Slot slot;
    return slot;
}

}  // namespace

int StopRelay::Check(void* relay) {
    // Until PointAt is called the pointer is null, so reads are never interrupted.
    const std::atomic<bool>* stop = static_cast<StopRelay*>(relay)->m_stop.load();
    return stop && stop->load() ? 1 : 0;
}

void ProbedSource::Keep(const InputSpec& spec, KeptOpening opening) {
    const std::optional<FileIdentity> file = RegularFile(spec.fileName);
    KeptOpening previous;  // closed outside the lock
    Slot& slot = TheSlot();
    std::lock_guard lock(slot.mutex);
    // The slot is emptied before the checks, so an opening that cannot be kept still evicts the
    // old one.
    previous = std::move(slot.opening);
    if (!file || !opening.context || !opening.relay) return;
    slot.spec = spec;
    slot.file = *file;
    slot.keptAt = std::chrono::steady_clock::now();
    slot.opening = std::move(opening);
}

KeptOpening ProbedSource::Take(const InputSpec& spec) {
    KeptOpening kept;
    FileIdentity file;
    std::chrono::steady_clock::time_point keptAt;
    {
        Slot& slot = TheSlot();
        std::lock_guard lock(slot.mutex);
        if (!slot.opening.context || !(slot.spec == spec)) return {};
        kept = std::move(slot.opening);
        file = slot.file;
        keptAt = slot.keptAt;
    }
    // Compares device, inode, size and modification time now, so a file rewritten in place no
    // longer matches.
    if (std::chrono::steady_clock::now() - keptAt > kKeptFor || RegularFile(spec.fileName) != file) return {};
    return kept;
}

}  // namespace orbisk
