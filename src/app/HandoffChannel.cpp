#include "app/HandoffChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/HandoffMessage.h"
#include "app/SingleInstance.h"

namespace orbisk {

namespace {

// At most this many senders are heard at once; more are turned away, so the
// memory held for unfinished messages stays bounded.
constexpr size_t kMaxConnections = 8;

QString SystemError(const QString& what, int error) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(error)));
}

std::string SocketPath(const QString& folder) {
    const QByteArray bytes = QFile::encodeName(folder + u'/' + QLatin1String(HandoffListener::kSocketName));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The socket address of path. An address holds about a hundred bytes, less
// than a runtime folder's path may take, so a longer path is reached through
// this process's descriptor of its folder, held as long as the address is.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        if (Fill(path)) return;
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return;
        m_folderFd = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd >= 0) Fill("/proc/self/fd/" + std::to_string(m_folderFd) + path.substr(slash));
    }
    ~SocketAddress() {
        if (m_folderFd >= 0) close(m_folderFd);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    bool Valid() const { return m_valid; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t Size() const { return sizeof m_address; }

private:
    bool Fill(const std::string& path) {
        if (path.empty() || path.size() >= sizeof m_address.sun_path) return false;
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.data(), path.size());
        return m_valid = true;
    }

    sockaddr_un m_address{};
    int m_folderFd = -1;
    bool m_valid = false;
};

bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && size == sizeof credentials &&
           credentials.uid == geteuid();
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int result = poll(&entry, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (result > 0) return true;
        if (result == 0 || errno != EINTR) return false;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

// One sender being heard: its descriptor, what it sent so far and the
// notifier that reports more.
struct HandoffListener::Connection {
    unsigned long long id = 0;
    int fd = -1;
    std::string received;
    QSocketNotifier* notifier = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        delete notifier;
        if (fd >= 0) close(fd);
    }
};

HandoffListener::HandoffListener() = default;

HandoffListener::~HandoffListener() {
    m_connections.clear();
    m_notifier.reset();
    if (m_fd < 0) return;
    close(m_fd);
    // Removed only while it is still the file this copy made.
    struct stat info {};
    if (lstat(m_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == m_inode) unlink(m_path.c_str());
}

bool HandoffListener::Listen(const QString& folder) {
    if (m_fd >= 0) return true;
    m_path = SocketPath(folder);
    const QString shownPath = QFile::decodeName(QByteArray::fromStdString(m_path));
    const SocketAddress address(m_path);
    if (!address.Valid()) {
        m_error = QStringLiteral("%1: no socket can have this name").arg(shownPath);
        return false;
    }
    struct stat info {};
    if (lstat(m_path.c_str(), &info) == 0) {
        // Left by a copy that ended without removing it: this copy holds the lock,
        // so no live copy listens there. Anything else at the name is not ours.
        if (!S_ISSOCK(info.st_mode)) {
            m_error = QStringLiteral("%1 is in the way of the program's socket").arg(shownPath);
            return false;
        }
        if (unlink(m_path.c_str()) != 0 && errno != ENOENT) {
            m_error = SystemError(shownPath, errno);
            return false;
        }
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = SystemError(shownPath, errno);
        return false;
    }
    // The folder is this user's only; the mode keeps the socket so even where
    // the folder is not, and the peer check below holds in any case.
    if (bind(fd, address.Get(), address.Size()) != 0 || chmod(m_path.c_str(), 0600) != 0 || listen(fd, 16) != 0 ||
        lstat(m_path.c_str(), &info) != 0) {
        m_error = SystemError(shownPath, errno);
        close(fd);
        return false;
    }
    m_fd = fd;
    m_inode = static_cast<unsigned long>(info.st_ino);
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { AcceptPending(); });
    return true;
}

void HandoffListener::SetReceiver(Receiver receiver) {
    m_receiver = std::move(receiver);
    if (!m_receiver) return;
    auto waiting = std::move(m_undelivered);
    m_undelivered.clear();
    for (auto& files : waiting) m_receiver(files);
}

void HandoffListener::AcceptPending() {
    for (;;) {
        const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none left (or a passing shortage of descriptors: the next report retries)
        }
        if (!PeerIsThisUser(fd) || m_connections.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        Connection& connection = m_connections.emplace_back();
        connection.id = ++m_nextId;
        connection.fd = fd;
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(connection.notifier, &QSocketNotifier::activated,
                         [this, &connection] { ReadFrom(connection); });
        // A sender that neither finishes nor goes is let go.
        QTimer::singleShot(m_timeoutMs, connection.notifier, [this, id = connection.id] { Drop(id); });
    }
}

void HandoffListener::ReadFrom(Connection& connection) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(connection.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more later
        if (got < 0) return Drop(connection.id);
        if (got == 0) break;  // the sender has said everything
        if (connection.received.size() + static_cast<size_t>(got) > kHandoffMaxBytes) return Drop(connection.id);
        connection.received.append(buffer, static_cast<size_t>(got));
    }
    std::optional<std::vector<std::string>> files = DecodeHandoff(connection.received);
    if (files) {
        // The answer first, so the sender can end while the files are being added.
        (void)send(connection.fd, kHandoffReply.data(), kHandoffReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    Drop(connection.id);
    if (files) Deliver(std::move(*files));
}

void HandoffListener::Drop(unsigned long long id) {
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->id != id) continue;
        // Called while its notifier reports: the notifier goes once that is over.
        it->notifier->setEnabled(false);
        it->notifier->deleteLater();
        it->notifier = nullptr;
        m_connections.erase(it);
        return;
    }
}

void HandoffListener::Deliver(std::vector<std::string> files) {
    if (m_receiver)
        m_receiver(files);
    else
        m_undelivered.push_back(std::move(files));
}

HandoffResult SendFilesToRunningCopy(const QString& folder, const std::vector<std::string>& files, int replyTimeoutMs) {
    const std::optional<std::string> message = EncodeHandoff(files);
    const SocketAddress address(SocketPath(folder));
    if (!message || !address.Valid()) return HandoffResult::Refused;
    Descriptor socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socketFd.Get() < 0) return HandoffResult::Refused;
    const int fd = socketFd.Get();
    int connected;
    do {
        connected = connect(fd, address.Get(), address.Size());
    } while (connected != 0 && errno == EINTR);
    // No socket yet, one left by a copy that ended, or a listener whose queue is full.
    if (connected != 0) return HandoffResult::NoListener;
    // File names go to no one but this user.
    if (!PeerIsThisUser(fd)) return HandoffResult::Refused;

    const QDeadlineTimer deadline(replyTimeoutMs);
    size_t sent = 0;
    while (sent < message->size()) {
        const ssize_t n = send(fd, message->data() + sent, message->size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return HandoffResult::Refused;
        } else {
            // The listener closed: it is going away.
            return HandoffResult::NoListener;
        }
    }
    shutdown(fd, SHUT_WR);

    std::string reply;
    char buffer[16];
    while (reply.size() < kHandoffReply.size()) {
        if (!WaitFor(fd, POLLIN, deadline)) return HandoffResult::Refused;
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            reply.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // Reset: the listener ended before it read the message.
            return errno == ECONNRESET ? HandoffResult::NoListener : HandoffResult::Refused;
        }
    }
    return reply == kHandoffReply ? HandoffResult::Delivered : HandoffResult::Refused;
}

StartRole TakeLockOrHandOff(SingleInstance& instance, HandoffListener& listener, const std::vector<std::string>& files,
                            int waitMs) {
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const SingleInstance::Outcome outcome = instance.Acquire();
        if (outcome == SingleInstance::Outcome::Unavailable) return StartRole::First;
        if (outcome == SingleInstance::Outcome::First) {
            if (!listener.Listen(instance.Folder()))
                std::fprintf(stderr, "orbisk: files cannot be handed to this copy: %s\n",
                             qPrintable(listener.ErrorText()));
            return StartRole::First;
        }
        if (files.empty()) return StartRole::AlreadyRunning;
        if (!EncodeHandoff(files)) {
            std::fprintf(stderr, "orbisk: the running copy takes at most %zu files (%zu bytes of names) at once\n",
                         kHandoffMaxFiles, kHandoffMaxBytes);
            return StartRole::AlreadyRunning;
        }
        switch (SendFilesToRunningCopy(instance.Folder(), files)) {
            case HandoffResult::Delivered: return StartRole::HandedOver;
            case HandoffResult::Refused: return StartRole::AlreadyRunning;
            case HandoffResult::NoListener: break;
        }
        if (deadline.hasExpired()) return StartRole::AlreadyRunning;
        QThread::msleep(20);
    }
}

}  // namespace orbisk
