#include "base/FilePath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace orbisk {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

}  // namespace

QString PathToQString(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string QStringToPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool PathTaken(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

std::optional<QByteArray> ReadWholeFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer, beyond
    // the reach of any stop; only regular files are read, which ignore it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
}

NewFile WriteNewFile(const std::string& path, const QByteArray& bytes) {
    // O_EXCL with O_NOFOLLOW never writes through a link planted under the name.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.Get() < 0) return errno == EEXIST ? NewFile::Taken : NewFile::Failed;
    const char* data = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    bool written = true;
    while (left > 0) {
        const ssize_t put = ::write(file.Get(), data, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            written = false;
            break;
        }
        data += put;
        left -= static_cast<size_t>(put);
    }
    if (!file.Close()) written = false;
    if (!written) {
        // The reason (a full disk) stays in errno for the caller to tell.
        const int reason = errno;
        ::unlink(path.c_str());
        errno = reason;
        return NewFile::Failed;
    }
    return NewFile::Written;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace orbisk
