// The channel between a later start and the running copy, over real sockets:
// the files of a whole message arrive in order, anything else is ignored, a
// socket file left by an ended copy is replaced, and a start decides between
// running, handing its files over and the notice.
#include "app/HandoffChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/HandoffMessage.h"
#include "app/SingleInstance.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

using namespace std::string_literals;
using Files = std::vector<std::string>;

sockaddr_un Address(const std::string& path) {
    // Zero-initialised, so a path shorter than sun_path ends with a NUL.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Sends bytes over a connection of its own and returns what came back before
// the listener closed it ("" when nothing did). finish false leaves the
// connection open, as a sender that never ends its message would.
std::string SendRaw(const std::string& path, const std::string& bytes, bool finish = true) {
    // SOCK_CLOEXEC keeps the descriptor from passing through an exec.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        // Distinct from "", so a refused connect can be told apart from a listener that closed
        // without replying.
        return "no connection";
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test process, which matters when the listener stops reading an endless
        // message.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the listener stopped reading
        sent += static_cast<size_t>(n);
    }
    // Closing only the write side marks the end of the message while the reply can still be read.
    if (finish) shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    pollfd entry{fd, POLLIN, 0};
    // Waits up to 20 s each time; the loop ends when the listener closes the connection or stays
    // silent that long.
    while (poll(&entry, 1, 20000) > 0) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return reply;
}

class HandoffChannel : public ::testing::Test {
protected:
    // Each test gets a fresh folder named after the test, and received collects every file list
    // the listener hands to its receiver.
    void SetUp() override {
        m_folder = QString::fromStdString(test::TempDir()) + "/" +
                   QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // mkdir, unlike mkpath, fails when the folder already exists, so a leftover from an
        // earlier run fails the test. Mode 0700 keeps the folder this user's only.
        ASSERT_EQ(mkdir(QFile::encodeName(m_folder).constData(), 0700), 0);
    }

    std::string SocketPath() const {
        return QFile::encodeName(m_folder + "/" + HandoffListener::kSocketName).toStdString();
    }

    void Listen(HandoffListener& listener) {
        ASSERT_TRUE(listener.Listen(m_folder)) << listener.ErrorText().toStdString();
        // The receiver is set after Listen has succeeded.
        listener.SetReceiver([this](const Files& files) { received.push_back(files); });
    }

    // Runs work on a thread of its own while this thread runs the event loop,
    // where the listener hears; returns what work returned.
    template <typename Work>
    static auto WhileListening(Work work) {
        // The listener is served by this thread's event loop, so a sender on this thread would
        // block with no one answering. The work therefore runs on another thread while this thread
        // pumps events until the future is ready.
        auto result = std::async(std::launch::async, work);
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return result.get();
    }

    // Pumps events for a fixed time, for cases where nothing signals that the work is done.
    static void RunEventsFor(int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QString m_folder;
    std::vector<Files> received;
};

TEST_F(HandoffChannel, FilesOfEachMessageArriveInOrder) {
    HandoffListener listener;
    ASSERT_NO_FATAL_FAILURE(Listen(listener));
    // The second name holds Latin-1 bytes that are not UTF-8, so the comparison checks that bytes
    // arrive unchanged.
    const Files first = {"/v/a.mp4", "/v/\xE9t\xE9.mkv"};
    const Files second = {"/v/c.avi"};
    EXPECT_EQ(WhileListening([&] { return SendFilesToRunningCopy(m_folder, first); }), HandoffResult::Delivered);
    EXPECT_EQ(WhileListening([&] { return SendFilesToRunningCopy(m_folder, second); }), HandoffResult::Delivered);
    // Two sends give two separate lists, in the order they were sent.
    EXPECT_EQ(received, (std::vector<Files>{first, second}));
}

TEST_F(HandoffChannel, RuntimeFolderWithALongPathCarriesItToo) {
    // Longer than a socket address holds.
    m_folder += "/" + QString(60, 'f') + "/" + QString(60, 'g');
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The test only means something if the full socket path is too long to fit in an address.
    ASSERT_GT(SocketPath().size(), sizeof(sockaddr_un::sun_path));
    HandoffListener listener;
    ASSERT_NO_FATAL_FAILURE(Listen(listener));
    struct stat info {};
    // The socket must sit at its path inside the folder.
    EXPECT_EQ(lstat(SocketPath().c_str(), &info), 0) << "the socket is not in its folder";
    EXPECT_EQ(WhileListening([&] { return SendFilesToRunningCopy(m_folder, {"/v/a.mp4"}); }), HandoffResult::Delivered);
    EXPECT_EQ(received, (std::vector<Files>{{"/v/a.mp4"}}));
}

TEST_F(HandoffChannel, MessagesBeforeAReceiverWaitForIt) {
    HandoffListener listener;
    ASSERT_TRUE(listener.Listen(m_folder));
    EXPECT_EQ(WhileListening([&] { return SendFilesToRunningCopy(m_folder, {"/v/a.mp4"}); }), HandoffResult::Delivered);
    // The message was delivered before any receiver existed; setting one must hand it over at
    // once, since no events run in between.
    listener.SetReceiver([this](const Files& files) { received.push_back(files); });
    EXPECT_EQ(received, (std::vector<Files>{{"/v/a.mp4"}}));
}

TEST_F(HandoffChannel, SocketIsThisUsersOnlyAndGoesWithTheListener) {
    {
        HandoffListener listener;
        ASSERT_NO_FATAL_FAILURE(Listen(listener));
        struct stat info {};
        ASSERT_EQ(lstat(SocketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        // Owner read and write only, owned by the effective user; the listener's destruction at
        // the closing brace must remove the file.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_uid, geteuid());
    }
    struct stat info {};
    EXPECT_NE(lstat(SocketPath().c_str(), &info), 0) << "the socket file stayed";
}

TEST_F(HandoffChannel, AnythingButAWholeMessageIsIgnored) {
    HandoffListener listener;
    // The 300 ms limit cuts off the "never finished" sender quickly instead of leaving it waiting.
    listener.SetConnectionTimeout(300);
    ASSERT_NO_FATAL_FAILURE(Listen(listener));
    const struct {
        const char* what;
        std::string bytes;
        bool finish;
    } cases[] = {
        {"junk", "hello there\n", true},
        {"binary junk", std::string("\0\xFF\x01orbisk-files 1 1\n/a\0"s), true},
        {"relative name", "orbisk-files 1 1\na.mp4\0"s, true},
        {"fewer names than counted", "orbisk-files 1 2\n/a.mp4\0"s, true},
        {"junk after the names", "orbisk-files 1 1\n/a.mp4\0junk"s, true},
        {"never finished", "orbisk-files 1 1\n/a.mp4\0"s, false},
        {"endless", "orbisk-files 1 1\n/" + std::string(kHandoffMaxBytes + (1 << 20), 'x'), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WhileListening([&] { return SendRaw(SocketPath(), c.bytes, c.finish); }), "") << c.what;
        EXPECT_TRUE(received.empty()) << c.what;
    }
    // The listener hears the next sender as before.
    EXPECT_EQ(WhileListening([&] { return SendRaw(SocketPath(), "orbisk-files 1 1\n/a.mp4\0"s); }), "ok\n");
    EXPECT_EQ(received, (std::vector<Files>{{"/a.mp4"}}));
}

TEST_F(HandoffChannel, SocketLeftByAnEndedCopyIsReplaced) {
    // A copy that crashed leaves its socket file with no one behind it.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(SocketPath());
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(stale);
    // Called without an event loop, since no one is listening.
    EXPECT_EQ(SendFilesToRunningCopy(m_folder, {"/v/a.mp4"}), HandoffResult::NoListener);

    HandoffListener listener;
    ASSERT_NO_FATAL_FAILURE(Listen(listener));
    EXPECT_EQ(WhileListening([&] { return SendFilesToRunningCopy(m_folder, {"/v/a.mp4"}); }), HandoffResult::Delivered);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandoffChannel, AFileThatIsNoSocketIsLeftAlone) {
    // An ordinary file at the socket path must make Listen fail with an error that names the
    // socket, and must keep its content.
    QFile other(QString::fromStdString(SocketPath()));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone's data");
    other.close();
    HandoffListener listener;
    EXPECT_FALSE(listener.Listen(m_folder));
    EXPECT_TRUE(listener.ErrorText().contains(HandoffListener::kSocketName)) << listener.ErrorText().toStdString();
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone's data");
}

TEST_F(HandoffChannel, ConnectionOfAnotherUserIsTurnedAway) {
    // Root is needed to switch to another user id. The folder at 0711 lets others pass through it,
    // and the socket at 0666 lets them connect, so the check of the peer is all that refuses them.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A folder and socket others can reach, so only the check of the peer stands
    // between another user and the listener.
    std::string open = "/tmp/orbisk-peer-XXXXXX";
    ASSERT_NE(mkdtemp(open.data()), nullptr);
    ASSERT_EQ(chmod(open.c_str(), 0711), 0);
    m_folder = QString::fromStdString(open);
    {
        HandoffListener listener;
        ASSERT_NO_FATAL_FAILURE(Listen(listener));
        ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);
        const std::string path = SocketPath();
        const std::string message = *EncodeHandoff({"/v/a.mp4"});
        const pid_t child = fork();
        if (child == 0) {
            // The group is changed first, because after setuid the process may no longer change
            // it. The exit codes are 0 for no reply, 1 for a reply, 2 for a failed connect and 3
            // for a failed switch.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            const std::string reply = SendRaw(path, message);
            _exit(reply == "no connection" ? 2 : reply.empty() ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: taken, 2: no connection, 3: could not become another user";
        // Another 100 ms of events catches any delivery still queued.
        RunEventsFor(100);
        EXPECT_TRUE(received.empty());
    }
    // The listener is gone by now and its socket with it, so the folder is empty and can be
    // removed.
    rmdir(open.c_str());
}

TEST_F(HandoffChannel, FirstStartRunsAndListens) {
    SingleInstance instance(m_folder);
    HandoffListener listener;
    // With the lock free, the start becomes First and opens its socket.
    EXPECT_EQ(TakeLockOrHandOff(instance, listener, {"/v/a.mp4"}), StartRole::First);
    EXPECT_TRUE(listener.Listening());
    struct stat info {};
    EXPECT_EQ(lstat(SocketPath().c_str(), &info), 0);
}

TEST_F(HandoffChannel, LaterStartHandsOverItsFilesOrHasNothingToSay) {
    SingleInstance running(m_folder);
    HandoffListener runningListener;
    // The running copy starts with no files and still becomes First.
    ASSERT_EQ(TakeLockOrHandOff(running, runningListener, {}), StartRole::First);
    runningListener.SetReceiver([this](const Files& files) { received.push_back(files); });

    SingleInstance later(m_folder);
    HandoffListener laterListener;
    const Files files = {"/v/b.mkv", "/v/a.mp4"};
    // The later start cannot take the lock, so it delivers its files and does not listen itself.
    EXPECT_EQ(WhileListening([&] { return TakeLockOrHandOff(later, laterListener, files); }), StartRole::HandedOver);
    EXPECT_EQ(received, std::vector<Files>{files});
    EXPECT_FALSE(laterListener.Listening());

    // Without files: the notice, at once.
    QElapsedTimer timer;
    timer.start();
    // With no files to hand over, AlreadyRunning must come well before the 5000 ms limit.
    EXPECT_EQ(TakeLockOrHandOff(later, laterListener, {}, 5000), StartRole::AlreadyRunning);
    EXPECT_LT(timer.elapsed(), 4000);
}

TEST_F(HandoffChannel, LaterStartWaitsForACopyNotListeningYet) {
    SingleInstance running(m_folder);
    // The lock is held but no one listens yet; the later start, on its own thread, must keep
    // trying until a listener appears 300 ms later.
    ASSERT_EQ(running.Acquire(), SingleInstance::Outcome::First);
    SingleInstance later(m_folder);
    HandoffListener laterListener;
    auto start = std::async(std::launch::async, [&] { return TakeLockOrHandOff(later, laterListener, {"/v/a.mp4"}); });
    RunEventsFor(300);
    HandoffListener runningListener;
    ASSERT_NO_FATAL_FAILURE(Listen(runningListener));
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(start.get(), StartRole::HandedOver);
    EXPECT_EQ(received, (std::vector<Files>{{"/v/a.mp4"}}));
}

TEST_F(HandoffChannel, LaterStartGivesUpOnACopyThatNeverListens) {
    SingleInstance running(m_folder);
    ASSERT_EQ(running.Acquire(), SingleInstance::Outcome::First);
    SingleInstance later(m_folder);
    HandoffListener laterListener;
    // With a 300 ms limit and no listener ever, the start gives up with AlreadyRunning and does
    // not listen.
    EXPECT_EQ(TakeLockOrHandOff(later, laterListener, {"/v/a.mp4"}, 300), StartRole::AlreadyRunning);
    EXPECT_FALSE(laterListener.Listening());
}

TEST_F(HandoffChannel, CopyEndingWhileALaterStartWaitsLeavesItTheLock) {
    auto running = std::make_unique<SingleInstance>(m_folder);
    ASSERT_EQ(running->Acquire(), SingleInstance::Outcome::First);
    // After 200 ms the running copy's SingleInstance is destroyed; the test expects the lock to be
    // freed then, so the waiting start takes it and becomes First.
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        running.reset();
    });
    SingleInstance later(m_folder);
    HandoffListener laterListener;
    EXPECT_EQ(TakeLockOrHandOff(later, laterListener, {"/v/a.mp4"}, 5000), StartRole::First);
    ending.join();
    EXPECT_TRUE(laterListener.Listening());
}

}  // namespace
}  // namespace orbisk
