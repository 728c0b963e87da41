// The main window's three figures:
//   start:   from spawning the program's window (a fresh process) to its first
//            paint, targets <= 300 ms;
//   select:  selecting a row whose source is a 720p H.264 file until its first
//            frame is on show (the previous task stored, the source probed and
//            its first frame copied), target <= 100 ms;
//   select 1080p: selecting a stored row whose source is 1920x1080 H.264 with
//            250-frame groups and whose last position lies late in a group
//            (frames 200-245 of one), until that frame is on show (the source
//            probed, the exact walk to the frame), target <= 300 ms;
//   drop:    one drop of 100 files until every row is added and probed and the
//            first dropped one is selected, target <= 3 s.
// Minimum and median over the runs. The start runs on the offscreen platform, so what a
// display server adds to the first paint is not counted.
// Usage: bench_MainWindowBench [runs, default 5]
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "app/widgets/MainWindow.h"
#include "preview/widgets/SourcePreview.h"
#include "support/MediaFixtures.h"
#include "tasks/widgets/TaskListView.h"

extern char** environ;

namespace {

using orbisk::bench::AppDir;
using orbisk::bench::Median;
using orbisk::bench::Min;

namespace fs = std::filesystem;
using namespace orbisk;

int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// Ends the event loop at the window's first paint.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }
    bool painted = false;
};

// The child of the start figure: prints the milliseconds since the parent's
// spawn (given in ns) to the first paint of the window.
int RunStartChild(int argc, char** argv, int64_t spawnedNs) {
    const int64_t entered = NowNs();
    QApplication app(argc, argv);
    const int64_t appMade = NowNs();
    MainWindow window(QString::fromStdString(AppDir()));
    const int64_t windowMade = NowNs();
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();
    app.exec();
    const int64_t painted = NowNs();
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", (painted - spawnedNs) / 1e6, (entered - spawnedNs) / 1e6,
                (appMade - entered) / 1e6, (windowMade - appMade) / 1e6, (painted - windowMade) / 1e6);
    return paint.painted ? 0 : 1;
}

// Total, then its parts: to main, the application object, the window, to the first paint.
struct StartFigures {
    double total = -1, toMain = 0, application = 0, window = 0, paint = 0;
};

StartFigures MeasureStart(const char* self) {
    const std::string spawned = std::to_string(NowNs());
    std::vector<std::string> words{self, "--start-child", spawned};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed) return {};
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    StartFigures figures;
    if (std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf", &figures.total, &figures.toMain, &figures.application,
                    &figures.window, &figures.paint) != 5)
        figures.total = -1;
    return figures;
}

void Drop(TaskListView& list, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) urls << QUrl::fromLocalFile(file);
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--start-child") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return RunStartChild(argc, argv, std::atoll(argv[2]));
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");

    std::vector<double> starts, toMain, application, windows, paints;
    const std::string self = fs::canonical("/proc/self/exe").string();
    for (int i = 0; i < runs; ++i) {
        const StartFigures figures = MeasureStart(self.c_str());
        starts.push_back(figures.total);
        toMain.push_back(figures.toMain);
        application.push_back(figures.application);
        windows.push_back(figures.window);
        paints.push_back(figures.paint);
    }
    std::printf("start to first paint:        min %8.1f  median %8.1f ms  (target <= 300 ms)\n", Min(starts),
                Median(starts));
    std::printf("  process to main %.1f, application %.1f, window %.1f, first paint %.1f ms\n", Median(toMain),
                Median(application), Median(windows), Median(paints));

    QApplication app(argc, argv);
    const QString hd = QString::fromStdString(
        test::MakeMedia("hd.mp4",
                        "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 -f lavfi -i sine=duration=10 "
                        "-c:v libx264 -preset veryfast -g 250 -pix_fmt yuv420p -c:a aac -shortest"));
    const QString small = QString::fromStdString(
        test::MakeMedia("small.mp4",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v libx264 -preset veryfast "
                        "-pix_fmt yuv420p"));

    {
        MainWindow window(QString::fromStdString(AppDir()));
        window.show();
        if (!window.EnsureLibraries()) {
            std::fprintf(stderr, "the engine module did not load from %s/LibAV\n", AppDir().c_str());
            return 1;
        }
        TaskListView& list = *window.TaskList();
        std::vector<double> firstSelections;
        std::vector<double> reselections;
        window.AddFiles({small});
        for (int i = 0; i < runs; ++i) {
            // A new row: appended, selected, the row before it stored, the source probed and shown.
            QElapsedTimer timer;
            timer.start();
            window.AddTaskRow(hd, "MP4 - MPEG-4 Video", QString(), QString());
            window.repaint();
            firstSelections.push_back(timer.nsecsElapsed() / 1e6);
            TaskItem* hdRow = list.Row(list.RowCount() - 1);
            // A stored row selected again: its task loaded and its position restored exactly.
            list.setCurrentItem(list.Row(0));
            timer.restart();
            list.setCurrentItem(hdRow);
            window.repaint();
            reselections.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        std::printf("select 720p H.264, new row:  min %8.1f  median %8.1f ms  (target <= 100 ms)\n",
                    Min(firstSelections), Median(firstSelections));
        std::printf("select 720p H.264, again:    min %8.1f  median %8.1f ms  (target <= 100 ms)\n", Min(reselections),
                    Median(reselections));
    }

    {
        // Two 1080p sources, so each selection opens its source afresh; each row
        // stored at a frame late in a group, as a user leaves a row after stepping
        // through it (the stored position set directly: a slider jump lands on a key frame).
        const std::string options =
            ":rate=25:duration=30 -c:v libx264 -preset veryfast -g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt "
            "yuv420p";
        const QString fullHd[] = {QString::fromStdString(test::MakeMedia(
                                      "bench-select-a.mp4", "-f lavfi -i testsrc2=size=1920x1080" + options)),
                                  QString::fromStdString(test::MakeMedia(
                                      "bench-select-b.mp4", "-f lavfi -i smptehdbars=size=1920x1080" + options))};
        MainWindow window(QString::fromStdString(AppDir()));
        window.show();
        if (!window.EnsureLibraries()) return 1;
        TaskListView& list = *window.TaskList();
        std::vector<double> selections;
        std::vector<TaskItem*> rows;
        for (const QString& file : fullHd) rows.push_back(window.AddTaskRow(file, "MP4 - MPEG-4 Video", {}, {}));
        list.setCurrentItem(rows[0]);  // stores the second row: both are stored tasks now
        for (int i = 0; i < runs * 2; ++i) {
            TaskItem* row = rows[static_cast<size_t>(i) % 2];
            list.setCurrentItem(rows[static_cast<size_t>(i + 1) % 2]);
            QCoreApplication::processEvents();
            // Late in the first, second or third group, a different frame each time.
            const int late = 250 * (i % 3) + 200 + (i * 7) % 46;
            const int64_t time = int64_t{late} * 40000;
            row->Record().PreviewPos = time;
            row->Record().Slider.Pos = late;
            QElapsedTimer timer;
            timer.start();
            list.setCurrentItem(row);
            window.repaint();
            selections.push_back(timer.nsecsElapsed() / 1e6);
            if (window.Preview()->State().PreviewPosition != time) {
                std::fprintf(stderr, "the row came back at %lld us, stored at %lld\n",
                             static_cast<long long>(window.Preview()->State().PreviewPosition),
                             static_cast<long long>(time));
                return 1;
            }
            QCoreApplication::processEvents();
        }
        std::printf("select 1080p, late in group: min %8.1f  median %8.1f ms  (target <= 300 ms)\n", Min(selections),
                    Median(selections));
    }

    const fs::path folder = fs::path(test::TempDir()) / "drop";
    fs::create_directories(folder);
    QStringList files;
    for (int i = 0; i < 100; ++i) {
        const fs::path link = folder / ("clip" + std::to_string(i) + ".mp4");
        fs::create_symlink(small.toStdString(), link);
        files << QString::fromStdString(link.string());
    }
    std::vector<double> drops;
    for (int i = 0; i < runs; ++i) {
        MainWindow window(QString::fromStdString(AppDir()));
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        Drop(*window.TaskList(), files);
        window.repaint();
        drops.push_back(timer.nsecsElapsed() / 1e6);
        if (window.TaskList()->RowCount() != 100) {
            std::fprintf(stderr, "the drop added %d rows\n", window.TaskList()->RowCount());
            return 1;
        }
    }
    std::printf("drop 100 files:              min %8.1f  median %8.1f ms  (target <= 3000 ms)\n", Min(drops),
                Median(drops));
    return 0;
}
