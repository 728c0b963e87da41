// Files handed to the program: the running copy here is this test's window
// with the listening side wired as the program wires it, and a later start is
// the real program (build/app/orbisk) started with file names. Its rows show
// what happened: the files added as a drop of them would be, kept back while a
// batch runs, junk on the channel ignored, names of any bytes kept.
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

#include "app/HandoffChannel.h"
#include "app/HandoffMessage.h"
#include "app/SingleInstance.h"
#include "base/ArgumentText.h"
#include "support/ChildProcess.h"
#include "support/WindowFixture.h"
#include "tasks/TaskFiles.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

// A started program: its id, and its exit status once it ended.
struct Started {
    pid_t pid = -1;
    int status = -1;
};

// Ends a program this test started and left running, however the test ends.
class StopAtEnd {
public:
    explicit StopAtEnd(Started& started) : m_started(started) {}
    ~StopAtEnd() {
        if (m_started.pid <= 0 || waitpid(m_started.pid, &m_started.status, WNOHANG) != 0) return;
        kill(m_started.pid, SIGTERM);
        waitpid(m_started.pid, &m_started.status, 0);
    }
    StopAtEnd(const StopAtEnd&) = delete;
    StopAtEnd& operator=(const StopAtEnd&) = delete;

private:
    Started& m_started;
};

class FileHandoff : public WindowTest {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_runtime = TempDir() + "/run-" + name;
        ASSERT_EQ(mkdir(m_runtime.c_str(), 0700), 0);
        m_media = TempDir() + "/media-" + name;
        fs::create_directories(m_media);
        fs::copy_file(VideoFile("a.mp4").toStdString(), m_media + "/a.mp4");
        fs::copy_file(VideoFile("b.mkv").toStdString(), m_media + "/b.mkv");
    }

    void TearDown() override {
        window.reset();
        m_listener.reset();
        m_instance.reset();
    }

    // The running copy, made as the program makes it: the lock, the listener,
    // the window that takes their files.
    void StartRunningCopy() {
        m_instance = std::make_unique<SingleInstance>(QString::fromStdString(m_runtime));
        m_listener = std::make_unique<HandoffListener>();
        ASSERT_EQ(TakeLockOrHandOff(*m_instance, *m_listener, {}), StartRole::First);
        ASSERT_TRUE(m_listener->Listening()) << m_listener->ErrorText().toStdString();
        OpenWindow();
        window->TakeFilesFrom(*m_listener);
        window->show();
    }

    // Starts the real program in the media folder with these words (bytes).
    Started Start(const std::vector<std::string>& words, const std::string& runtime = "") const {
        Started started;
        started.pid = StartQuietProgram(
            BuildAppDir() + "/orbisk", words,
            {"XDG_RUNTIME_DIR=" + (runtime.empty() ? m_runtime : runtime), "QT_QPA_PLATFORM=offscreen"}, m_media);
        return started;
    }

    // Runs the events of this process (the running copy) until the program ends;
    // a program still running after timeoutMs is stopped and fails the test.
    static void WaitForEnd(Started& started, int timeoutMs = 20000) {
        ASSERT_GT(started.pid, 0);
        QElapsedTimer timer;
        timer.start();
        while (waitpid(started.pid, &started.status, WNOHANG) == 0) {
            if (timer.elapsed() > timeoutMs) {
                kill(started.pid, SIGKILL);
                waitpid(started.pid, &started.status, 0);
                FAIL() << "the program did not end";
            }
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    // A later start with these words; it must end on its own with status 0.
    void LaterStart(const std::vector<std::string>& words) {
        Started started = Start(words);
        ASSERT_NO_FATAL_FAILURE(WaitForEnd(started));
        ASSERT_TRUE(WIFEXITED(started.status));
        EXPECT_EQ(WEXITSTATUS(started.status), 0);
    }

    static void RunEventsFor(int milliseconds) {
        PumpUntil([] { return false; }, milliseconds);
    }

    std::string SocketPath() const { return m_runtime + "/" + HandoffListener::kSocketName; }

    std::string m_runtime;
    std::string m_media;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<HandoffListener> m_listener;
};

TEST_F(FileHandoff, LaterStartHandsItsFilesToTheRunningWindow) {
    ASSERT_NO_FATAL_FAILURE(StartRunningCopy());
    window->showMinimized();
    ASSERT_NO_FATAL_FAILURE(LaterStart({"a.mp4", "./b.mkv"}));
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 2; }, 30000));
    RunEventsFor(100);  // nothing more comes

    // As a drop of a, b: b first, then a, which ends up selected.
    EXPECT_EQ(RowNames(), (QStringList{"b.mkv", "a.mp4"}));
    EXPECT_EQ(List().SelectedRow(), &Row(1));
    EXPECT_EQ(Row(0).Record().SourceFile, m_media + "/b.mkv");
    EXPECT_EQ(Row(1).Record().SourceFile, m_media + "/a.mp4");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Row(i).Record().Valid);
        EXPECT_EQ(Row(i).IconIndex(), IconVideo);
    }
    // The window came to the front; no box was shown.
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileHandoff, FilesWaitWhileABatchRunsAndComeAfterIt) {
    ASSERT_NO_FATAL_FAILURE(StartRunningCopy());
    window->LockMainWindow();
    ASSERT_NO_FATAL_FAILURE(LaterStart({"a.mp4"}));
    ASSERT_NO_FATAL_FAILURE(LaterStart({"b.mkv"}));
    RunEventsFor(300);
    EXPECT_EQ(List().RowCount(), 0);

    window->UnlockMainWindow();
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 2; }, 30000));
    // Each start is a drop of its own, in the order they came.
    EXPECT_EQ(RowNames(), (QStringList{"a.mp4", "b.mkv"}));
}

TEST_F(FileHandoff, FilesWaitWhileAMenuOrDialogWaitsForTheUser) {
    OpenWindow();
    window->show();
    ASSERT_TRUE(window->EnsureLibraries());
    const QString a = QString::fromStdString(m_media + "/a.mp4");

    // The Remove menu is open: adding now would change the list under it.
    window->ShowRemoveMenu();
    ASSERT_TRUE(PumpUntil([&] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    window->OpenFiles({a});
    RunEventsFor(500);
    EXPECT_EQ(List().RowCount(), 0);
    Find<QMenu>("PopupMenuRemove")->close();
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 1; }, 30000));

    // A dialog waits for an answer.
    QDialog dialog(window.get());
    dialog.setModal(true);
    dialog.show();
    window->OpenFiles({a});
    RunEventsFor(500);
    EXPECT_EQ(List().RowCount(), 1);
    dialog.close();
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 2; }, 30000));
}

TEST_F(FileHandoff, JunkOnTheChannelIsIgnoredAndFoldersAreLeftOut) {
    ASSERT_NO_FATAL_FAILURE(StartRunningCopy());
    for (const std::string& junk : {std::string("hello\n"), std::string("orbisk-files 1 1\na.mp4\0", 24)}) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, SocketPath().data(), SocketPath().size());
        ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(fd, junk.data(), junk.size(), MSG_NOSIGNAL), static_cast<ssize_t>(junk.size()));
        shutdown(fd, SHUT_WR);
        char reply[8];
        ssize_t got = -1;
        ASSERT_TRUE(PumpUntil(
            [&] {
                pollfd entry{fd, POLLIN, 0};
                if (poll(&entry, 1, 0) <= 0) return false;
                got = recv(fd, reply, sizeof reply, 0);
                return true;
            },
            10000));
        EXPECT_EQ(got, 0) << "the listener answered junk";
        close(fd);
    }
    RunEventsFor(200);
    EXPECT_EQ(List().RowCount(), 0);
    EXPECT_TRUE(window->isVisible());

    // The channel still works; a folder among the files is left out, as a drop leaves it.
    fs::create_directories(m_media + "/folder.mp4");
    ASSERT_NO_FATAL_FAILURE(LaterStart({"folder.mp4", "a.mp4", m_media}));
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() >= 1; }, 30000));
    RunEventsFor(100);
    EXPECT_EQ(RowNames(), QStringList{"a.mp4"});
}

TEST_F(FileHandoff, NamesThatAreNotUtf8SurviveADropAndAHandOver) {
    const std::string name = "\xE9t\xE9.mp4";  // Latin-1, not UTF-8
    fs::copy_file(m_media + "/a.mp4", m_media + "/" + name);
    ASSERT_NO_FATAL_FAILURE(StartRunningCopy());

    // A file manager sends the name's bytes percent-encoded.
    QMimeData mime;
    const QByteArray path = QByteArray::fromStdString(m_media + "/" + name);
    mime.setUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
    ASSERT_TRUE(window->EnsureLibraries());
    window->DropFiles(DroppedLocalFiles(&mime));
    ASSERT_NO_FATAL_FAILURE(LaterStart({name}));
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 2; }, 30000));

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i).Record().SourceFile, m_media + "/" + name) << i;
        // Opened by its very name: probed as a video with its duration.
        EXPECT_EQ(Row(i).IconIndex(), IconVideo) << i;
        EXPECT_TRUE(Row(i).text(ColTotalTime).startsWith("00:00:01.")) << i;
        // Shown readable, the undecodable bytes as replacement characters.
        EXPECT_EQ(Row(i).text(ColFile), QString::fromUtf8("\uFFFDt\uFFFD.mp4")) << i;
    }
    EXPECT_TRUE(Find<QLabel>("LabelFile")->text().endsWith(QString::fromUtf8("/\uFFFDt\uFFFD.mp4")));
}

TEST_F(FileHandoff, FirstStartWithFilesOpensWithThem) {
    // As the program starts with "orbisk a.mp4" in the media folder and no copy running.
    const std::vector<std::string> files = AbsoluteFileNames({"a.mp4"}, m_media);
    m_instance = std::make_unique<SingleInstance>(QString::fromStdString(m_runtime));
    m_listener = std::make_unique<HandoffListener>();
    ASSERT_EQ(TakeLockOrHandOff(*m_instance, *m_listener, files), StartRole::First);
    OpenWindow();
    window->TakeFilesFrom(*m_listener);
    window->show();
    window->OpenFiles(DecodeArguments(files));
    ASSERT_TRUE(PumpUntil([&] { return List().RowCount() == 1; }, 30000));
    EXPECT_EQ(Row(0).Record().SourceFile, m_media + "/a.mp4");
    EXPECT_EQ(List().SelectedRow(), &Row(0));
    EXPECT_EQ(Row(0).IconIndex(), IconVideo);
}

TEST_F(FileHandoff, RealProgramStartedWithAFileTakesTheFilesOfLaterStarts) {
    // Both copies are the real program, in a runtime folder of their own.
    const std::string runtime = m_runtime + "/real";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    Started first = Start({"a.mp4"}, runtime);
    StopAtEnd stopFirst(first);
    const std::string socketPath = runtime + "/" + HandoffListener::kSocketName;
    struct stat info {};
    const auto listeningOrEnded = [&] {
        return lstat(socketPath.c_str(), &info) == 0 || waitpid(first.pid, &first.status, WNOHANG) != 0;
    };
    ASSERT_TRUE(PumpUntil(listeningOrEnded, 30000));
    ASSERT_EQ(waitpid(first.pid, &first.status, WNOHANG), 0) << "the first copy ended";

    Started later = Start({"b.mkv"}, runtime);
    ASSERT_NO_FATAL_FAILURE(WaitForEnd(later));
    EXPECT_TRUE(WIFEXITED(later.status));
    EXPECT_EQ(WEXITSTATUS(later.status), 0);
    EXPECT_EQ(waitpid(first.pid, &first.status, WNOHANG), 0) << "the first copy ended";
}

}  // namespace
}  // namespace orbisk::test
