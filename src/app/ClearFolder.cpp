#include "app/ClearFolder.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbisk {

namespace {

// Every entry is opened relative to its parent's descriptor with O_NOFOLLOW, so
// a link swapped in for a folder while clearing runs cannot lead outside.
bool ClearOpenFolder(int folderFd) {
    DIR* dir = fdopendir(folderFd);  // takes over folderFd
    if (!dir) {
        close(folderFd);
        return false;
    }
    bool cleared = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        const int childFd = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (childFd >= 0) {
            cleared = ClearOpenFolder(childFd) && cleared;
            if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0) cleared = false;
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            // Not a folder (a file, a link, anything else), or a folder that
            // cannot be opened: either way it stays.
            cleared = false;
        }
    }
    closedir(dir);
    return cleared;
}

}  // namespace

bool ClearFolder(const QString& folder) {
    // A trailing '/' would make the system follow a link in the last name.
    QString name = folder;
    while (name.size() > 1 && name.endsWith(u'/')) name.chop(1);
    const QByteArray path = QFile::encodeName(name);
    const int fd = open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    return ClearOpenFolder(fd);
}

}  // namespace orbisk
