// A later start with 10 files, "orbisk f0.mp4 ... f9.mp4", while a copy runs:
//   rows:  from starting the later process (the real build/app/orbisk) until
//          the running copy shows the 10 rows, each probed as a drop probes it
//          and the first file selected, target <= 500 ms;
//   gone:  from the same start until the later process has ended (it must be
//          gone by the time the rows show).
// The running copy is this process: its window and listener wired as the
// program wires them, the engine loaded before the first run. Minimum and
// median over the runs, on the offscreen platform.
// Usage: bench_HandoffBench [runs, default 10]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "app/HandoffChannel.h"
#include "app/SingleInstance.h"
#include "app/widgets/MainWindow.h"
#include "support/ChildProcess.h"
#include "support/MediaFixtures.h"
#include "tasks/widgets/TaskListView.h"

namespace {

using orbisk::bench::AppDir;
using orbisk::bench::Median;
using orbisk::bench::Min;

namespace fs = std::filesystem;
using namespace orbisk;

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Starts the program with these words and this runtime folder, its output silenced.
pid_t StartProgram(const std::vector<std::string>& words, const std::string& runtime) {
    return orbisk::test::StartQuietProgram(AppDir() + "/orbisk", words,
                                           {"XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen"});
}

struct RunFigures {
    double rows = -1;  // ms until the rows show
    double gone = -1;  // ms until the later process ended
    bool goneFirst = false;
    int status = -1;
};

RunFigures MeasureRun(MainWindow& window, const std::vector<std::string>& files, const std::string& runtime) {
    TaskListView& list = *window.TaskList();
    const int expected = static_cast<int>(files.size());
    RunFigures figures;
    const int64_t started = NowNs();
    const pid_t pid = StartProgram(files, runtime);
    // The end of the later process is taken on a thread of its own, so a drop
    // that keeps this thread busy does not blur it.
    std::atomic<int64_t> goneAt{0};
    std::thread waiter([&] {
        waitpid(pid, &figures.status, 0);
        goneAt = NowNs();
    });
    int64_t rowsAt = 0;
    while (!rowsAt && NowNs() - started < int64_t{30} * 1000000000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The whole hand-over is added in one go, each row probed as it is added.
        if (list.RowCount() == expected) {
            window.repaint();
            rowsAt = NowNs();
        }
    }
    if (!rowsAt && goneAt == 0) kill(pid, SIGKILL);
    waiter.join();
    if (rowsAt) figures.rows = (rowsAt - started) / 1e6;
    figures.gone = (goneAt - started) / 1e6;
    figures.goneFirst = goneAt != 0 && goneAt <= rowsAt;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::string clip =
        test::MakeMedia("handoff.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i sine=duration=2 "
                        "-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest");
    const fs::path folder = fs::path(test::TempDir()) / "files";
    fs::create_directories(folder);
    std::vector<std::string> files;
    for (int i = 0; i < 10; ++i) {
        const fs::path copy = folder / ("f" + std::to_string(i) + ".mp4");
        fs::copy_file(clip, copy);
        files.push_back(copy.string());
    }
    const std::string runtime = test::TempDir() + "/run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);

    SingleInstance instance(QString::fromStdString(runtime));
    HandoffListener listener;
    if (TakeLockOrHandOff(instance, listener, {}) != StartRole::First || !listener.Listening()) {
        std::fprintf(stderr, "the channel could not be set up: %s\n", qPrintable(listener.ErrorText()));
        return 1;
    }
    MainWindow window(QString::fromStdString(AppDir()));
    window.Boxes().SetAnswerer([](MessageBoxes::Kind, const QString&, const QString&) { return true; });
    window.TakeFilesFrom(listener);
    window.show();
    if (!window.EnsureLibraries()) {
        std::fprintf(stderr, "the engine module did not load from %s/LibAV\n", AppDir().c_str());
        return 1;
    }

    std::vector<double> rows, gone;
    int goneFirst = 0;
    for (int i = -1; i < runs; ++i) {  // run -1 warms the disk cache and the program's libraries
        window.RemoveAllClicked();
        QCoreApplication::processEvents();
        const RunFigures figures = MeasureRun(window, files, runtime);
        if (figures.rows < 0 || !WIFEXITED(figures.status) || WEXITSTATUS(figures.status) != 0) {
            std::fprintf(stderr, "run %d failed: %d rows, status %d\n", i, window.TaskList()->RowCount(),
                         figures.status);
            return 1;
        }
        if (i < 0) continue;
        rows.push_back(figures.rows);
        gone.push_back(figures.gone);
        if (figures.goneFirst) ++goneFirst;
    }
    std::printf("later start, 10 files, rows shown:  min %7.1f  median %7.1f ms  (target <= 500 ms)\n", Min(rows),
                Median(rows));
    std::printf("later start ended:                  min %7.1f  median %7.1f ms  (before the rows in %d of %d runs)\n",
                Min(gone), Median(gone), goneFirst, runs);
    return 0;
}
