// The window's conversion driver against orbisk-convert on the same three tasks
// (three 640x360 sources, MP4 with every setting Auto), and how long the UI
// thread is kept from its event loop while a batch runs.
//
// The driver runs as the window runs it: events posted into the Qt event loop,
// the progress window shown (offscreen). Its time runs from "Convert" (queueing)
// to the batch's last event; the tool's is its whole process. Runs alternate so
// both sides see the same machine state; medians are compared.
//
// Goals: driver/tool wall time at most 1.02; the longest event-loop stall during
// a batch at most 50 ms.
// Usage: bench_BatchDriverBench [runs per side, default 3] [source seconds, default 8]
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "BenchRows.h"
#include "convert/BatchDriver.h"
#include "convert/widgets/ProgressWindow.h"
#include "engine/api/EngineEncoder.h"
#include "source/SourceProbe.h"
#include "support/MediaFixtures.h"

extern char** environ;

namespace {

using orbisk::bench::Median;

namespace fs = std::filesystem;
using namespace orbisk;

// Measures the longest gap between two ticks of a 5 ms timer, less the 5 ms,
// while the event loop runs.
class StallMeter {
public:
    StallMeter() {
        m_ticker.setInterval(5);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            longestMs = std::max(longestMs, m_sinceTick.nsecsElapsed() / 1e6 - 5);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_ticker.start();
    }
    double longestMs = 0;

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
};

// The tool's whole run, with the UI thread's event loop running meanwhile, so
// its stalls show what the machine alone does to it.
double RunTool(const std::vector<std::string>& argv, double& stallMs) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    StallMeter meter;
    while (waitpid(pid, &status, WNOHANG) == 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stallMs = meter.longestMs;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

using Rows = orbisk::bench::AllCheckedRows;

// The progress window as the window's view; cells go nowhere.
class PressView : public IBatchView {
public:
    void SetProgressCell(int, const std::string&, const std::string&) override {}
    void UpdateProgress(int percent, const std::string& output, const std::string& speed,
                        const std::string& remaining) override {
        ProgressWindow::UpdateProgress(percent, QString::fromStdString(output), QString::fromStdString(speed),
                                       QString::fromStdString(remaining));
    }
    void SetProgressPercent(int percent) override { ProgressWindow::SetProgressPercent(percent); }
    void ShowCompleted(int errors, const std::vector<BatchFailure>&) override { ProgressWindow::ShowCompleted(errors); }
};

struct DriverRun {
    double seconds = -1;
    double longestStallMs = 0;
    double longestHandlerMs = 0;  // longest single event handler
    double startMs = 0;           // StartTask on the UI thread
    double finalMs = 0;           // the -1 event (ClearTasks joins the finished workers)
};

DriverRun RunDriver(EngineEncoder& encoder, const Rows& rows, QWidget& mainWindow) {
    DriverRun run;
    BatchDriver driver(encoder);
    PressView view;
    QObject context;
    encoder.SetPoster([&context, &run](std::function<void()> call) {
        QMetaObject::invokeMethod(
            &context,
            [call = std::move(call), &run] {
                QElapsedTimer handler;
                handler.start();
                call();
                run.longestHandlerMs = std::max(run.longestHandlerMs, handler.nsecsElapsed() / 1e6);
            },
            Qt::QueuedConnection);
    });
    encoder.SetOnProgress([&](const ProgressInfo& info) { driver.OnProgress(info, view, {}); });
    encoder.SetOnTerminate([&](const TerminateInfo& info) {
        QElapsedTimer handler;
        handler.start();
        driver.OnTerminate(info, view);
        if (info.TaskIndex == -1) run.finalMs = handler.nsecsElapsed() / 1e6;
    });

    const auto start = std::chrono::steady_clock::now();
    if (driver.QueueTasks(rows, {}, {}).Outcome != BatchDriver::QueueOutcome::Queued) return run;
    ProgressWindow::ShowProgress(&mainWindow, mainWindow.x(), mainWindow.y(), {});
    std::string error;
    QElapsedTimer starting;
    starting.start();
    if (!driver.Start(view, error)) {
        std::fprintf(stderr, "StartTask refused: %s\n", error.c_str());
        return run;
    }
    run.startMs = starting.nsecsElapsed() / 1e6;

    {
        StallMeter meter;
        while (driver.Active()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.longestStallMs = meter.longestMs;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ProgressWindow::CloseProgress();
    QApplication::processEvents();
    encoder.SetOnProgress({});
    encoder.SetOnTerminate({});
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    const std::string appDir = ORBISK_APP_DIR;
    EngineEncoder prober, encoder;
    if (!prober.LoadLibraries(appDir + "/LibAV")) {
        std::fprintf(stderr, "%s\n", prober.LastError().c_str());
        return 1;
    }
    const fs::path outDir = fs::temp_directory_path() / ("orbisk-batch-bench-" + std::to_string(getpid()));
    const fs::path driverDir = outDir / "driver", toolDir = outDir / "tool";
    Rows rows;
    std::vector<std::string> sources;
    for (const char* name : {"one", "two", "three"}) {
        const std::string source = test::MakeMedia(
            std::string("batch-bench-") + name + "-" + std::to_string(seconds) + "s.mp4",
            "-f lavfi -i testsrc2=size=640x360:rate=25:duration=" + std::to_string(seconds) +
                " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
                " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest");
        sources.push_back(source);
        TaskSettings task = NewTaskSettings(source);
        if (ProbeSource(*prober.Decoder(), source).Outcome != ProbeVideo) return 1;
        ReadSourceFacts(*prober.Decoder(), task);
        prober.Decoder()->CloseFile();
        task.Stored = true;
        task.FormatIndex = 5;
        task.OutputDir = driverDir.string() + "/";
        rows.tasks.push_back(task);
    }

    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 842, 544);
    mainWindow.show();

    std::vector<double> driverTimes, toolTimes;
    double stall = 0, handler = 0, starting = 0, final = 0, idleStall = 0;
    for (int run = 0; run < runs; ++run) {
        for (int side = 0; side < 2; ++side) {
            const bool driverTurn = (side == 0) == (run % 2 == 0);
            if (driverTurn) {
                fs::remove_all(driverDir);
                fs::create_directories(driverDir);
                const DriverRun measured = RunDriver(encoder, rows, mainWindow);
                if (measured.seconds < 0) return 1;
                driverTimes.push_back(measured.seconds);
                stall = std::max(stall, measured.longestStallMs);
                handler = std::max(handler, measured.longestHandlerMs);
                starting = std::max(starting, measured.startMs);
                final = std::max(final, measured.finalMs);
            } else {
                fs::remove_all(toolDir);
                fs::create_directories(toolDir);
                std::vector<std::string> args = {appDir + "/orbisk-convert", "-q", "--output-dir", toolDir.string()};
                args.insert(args.end(), sources.begin(), sources.end());
                double toolStall = 0;
                const double measured = RunTool(args, toolStall);
                if (measured < 0) return 1;
                idleStall = std::max(idleStall, toolStall);
                toolTimes.push_back(measured);
            }
        }
    }
    fs::remove_all(outDir);

    const double ratio = Median(driverTimes) / Median(toolTimes);
    std::printf("three %d s 640x360 sources to MP4 (Auto), %d runs each\n", seconds, runs);
    std::printf("window driver: median %.2f s   orbisk-convert: median %.2f s   ratio %.3f (goal <= 1.02)\n",
                Median(driverTimes), Median(toolTimes), ratio);
    std::printf("longest event-loop stall during a batch: %.1f ms (goal <= 50); while the tool converts: %.1f ms\n",
                stall, idleStall);
    std::printf("longest event handler %.1f ms, of which the last event %.1f ms; StartTask %.1f ms\n", handler, final,
                starting);
    return ratio <= 1.02 && stall <= 50 ? 0 : 2;
}
