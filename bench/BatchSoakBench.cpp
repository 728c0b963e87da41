// Soak: the window's conversion driver over the real engine, on many tiny
// sources of several kinds (a tenth of them damaged), with pause, resume and
// cancel at random times and the window closed in the middle of a batch.
//
// Each "window" is a driver over an encoder of its own, as the main window
// owns them; cancelling ends its batch and the next one queues what is left,
// closing stops and waits as the window's close does, then both go. The run
// ends when every row has ended once (completed or failed).
//
// Figures: tasks completed and failed (failures without a reason), hangs (no
// event for 60 s), files with a final name that ffprobe cannot read, partial or
// scratch files left, and the resident memory at the end against after the
// first 100 tasks. Goals: no hang, every failure with a reason, every final
// file whole, nothing left over, memory within 10 %.
// Usage: bench_BatchSoakBench [rows, default 1000] [random seed, default 1]
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRows.h"
#include "convert/BatchDriver.h"
#include "engine/api/EngineEncoder.h"
#include "source/SourceProbe.h"
#include "support/MediaFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace orbisk;

long ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The sources: one of each kind, and damaged copies of some.
std::vector<std::string> MakeSources(const fs::path& folder) {
    const std::string picture = "-f lavfi -i testsrc=size=96x64:rate=25:duration=1 ";
    const std::string sound = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 ";
    std::vector<std::string> good = {
        test::MakeMedia("soak.mp4", picture + sound + "-c:v libx264 -preset ultrafast -c:a aac -shortest"),
        test::MakeMedia("soak.avi", picture + sound + "-c:v mpeg4 -c:a mp3 -shortest"),
        test::MakeMedia("soak.mkv", picture + sound + "-c:v mpeg4 -c:a mp2 -shortest"),
        test::MakeMedia("soak.ts", picture + sound + "-c:v mpeg2video -c:a mp2 -shortest"),
        test::MakeMedia("soak.flv", picture + sound + "-c:v flv1 -c:a mp3 -ar 44100 -shortest"),
        test::MakeMedia("soak-silent.mp4", picture + "-c:v libx264 -preset ultrafast"),
    };
    std::vector<std::string> damaged;
    // Cut to a third, its index still saying the whole length (three seconds:
    // a second short is within what a stated length may be off).
    const std::string whole = test::MakeMedia("soak-faststart.mp4",
                                              "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 "
                                              "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 "
                                              "-c:v libx264 -preset ultrafast -c:a aac -shortest -movflags +faststart");
    const fs::path cut = folder / "soak-cut.mp4";
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(cut) / 3);
    damaged.push_back(cut.string());
    // Noise in the middle of a transport stream.
    const fs::path noisy = folder / "soak-noisy.ts";
    fs::copy_file(good[3], noisy, fs::copy_options::overwrite_existing);
    {
        std::fstream file(noisy, std::ios::in | std::ios::out | std::ios::binary);
        std::mt19937 random(3);
        file.seekp(static_cast<std::streamoff>(fs::file_size(noisy) / 3));
        for (int i = 0; i < 3000; ++i) file.put(static_cast<char>(random()));
    }
    damaged.push_back(noisy.string());
    // A picture stream announced, none of its packets there.
    damaged.push_back(test::MakeMedia("soak-nopictures.avi",
                                      picture + sound + "-c:v mpeg4 -bsf:v noise=dropamount=1 -c:a mp2 -shortest"));
    good.insert(good.end(), damaged.begin(), damaged.end());
    return good;  // the last three are the damaged ones
}

class Rows : public bench::AllCheckedRows {
public:
    std::vector<int> global;  // the soak's row of each
};

// How each row ended, as its progress cell says.
class CellView : public IBatchView {
public:
    explicit CellView(std::vector<std::string>& cells, std::vector<std::string>& tips, const std::vector<int>& global)
        : m_cells(cells), m_tips(tips), m_global(global) {}
    void SetProgressCell(int row, const std::string& text, const std::string& tip) override {
        m_cells[static_cast<size_t>(m_global[static_cast<size_t>(row)])] = text;
        m_tips[static_cast<size_t>(m_global[static_cast<size_t>(row)])] = tip;
        lastEvent.restart();
    }
    void UpdateProgress(int, const std::string&, const std::string&, const std::string&) override {
        lastEvent.restart();
    }
    void SetProgressPercent(int) override {}
    void ShowCompleted(int, const std::vector<BatchFailure>&) override {}
    QElapsedTimer lastEvent;

private:
    std::vector<std::string>& m_cells;
    std::vector<std::string>& m_tips;
    const std::vector<int>& m_global;
};

// Entries in the program folder's scratch folder (other runs may have left some).
int TmpEntries(const std::string& appDir) {
    int count = 0;
    const fs::path tmp = fs::path(appDir) / "Tmp";
    std::error_code ignored;
    if (fs::exists(tmp, ignored))
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp, ignored)) ++count;
    return count;
}

bool Ended(const std::string& cell) { return cell == "100%" || cell.rfind("Error", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rowCount = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::mt19937 random(seed);

    const std::string appDir = ORBISK_APP_DIR;
    const fs::path work = fs::temp_directory_path() / ("orbisk-soak-" + std::to_string(getpid()));
    const fs::path out = work / "out";
    fs::create_directories(out);
    const std::vector<std::string> sources = MakeSources(work);
    const size_t goodKinds = sources.size() - 3;

    EngineEncoder prober;
    if (!prober.LoadLibraries(appDir + "/LibAV")) {
        std::fprintf(stderr, "%s\n", prober.LastError().c_str());
        return 1;
    }
    // Every tenth row a damaged source; formats MP4, AVI and MKV in turn.
    std::vector<TaskSettings> all;
    int unusable = 0;
    for (int row = 0; row < rowCount; ++row) {
        const std::string& source = row % 10 == 9 ? sources[goodKinds + static_cast<size_t>(row / 10) % 3]
                                                  : sources[static_cast<size_t>(row) % goodKinds];
        TaskSettings task = NewTaskSettings(source);
        const auto probe = ProbeSource(*prober.Decoder(), source);
        if (probe.Outcome != ProbeVideo) {
            ++unusable;  // the window would show it unusable and never queue it
            continue;
        }
        ReadSourceFacts(*prober.Decoder(), task);
        prober.Decoder()->CloseFile();
        task.Stored = true;
        task.FormatIndex = std::array<int, 3>{5, 1, 3}[static_cast<size_t>(row) % 3];
        task.OutputDir = out.string() + "/";
        all.push_back(task);
    }

    const int scratchBefore = TmpEntries(appDir);
    std::vector<std::string> cells(all.size()), tips(all.size());
    long memoryAt100 = 0;
    int pauses = 0, cancels = 0, closes = 0, hangs = 0, windows = 0;
    std::uniform_int_distribution<int> wait(20, 400);
    QElapsedTimer total;
    total.start();
    while (std::any_of(cells.begin(), cells.end(), [](const std::string& cell) { return !Ended(cell); })) {
        Rows rows;
        for (size_t i = 0; i < all.size(); ++i)
            if (!Ended(cells[i])) {
                rows.tasks.push_back(all[i]);
                rows.global.push_back(static_cast<int>(i));
            }
        ++windows;
        auto encoder = std::make_unique<EngineEncoder>();
        encoder->LoadLibraries(appDir + "/LibAV");
        auto driver = std::make_unique<BatchDriver>(*encoder);
        CellView view(cells, tips, rows.global);
        auto context = std::make_unique<QObject>();
        encoder->SetPoster([ctx = context.get()](std::function<void()> call) {
            QMetaObject::invokeMethod(ctx, std::move(call), Qt::QueuedConnection);
        });
        encoder->SetOnProgress([&](const ProgressInfo& info) { driver->OnProgress(info, view, {}); });
        encoder->SetOnTerminate([&](const TerminateInfo& info) { driver->OnTerminate(info, view); });
        if (driver->QueueTasks(rows, {}, {}).Outcome != BatchDriver::QueueOutcome::Queued) {
            std::fprintf(stderr, "queueing failed\n");
            return 1;
        }
        std::string error;
        if (!driver->Start(view, error)) {
            std::fprintf(stderr, "start refused: %s\n", error.c_str());
            return 1;
        }
        view.lastEvent.start();
        QElapsedTimer step;
        step.start();
        int next = wait(random);
        while (driver->Active()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (view.lastEvent.elapsed() > 60000) {
                ++hangs;
                break;
            }
            if (memoryAt100 == 0 && std::count_if(cells.begin(), cells.end(), Ended) >= 100)
                memoryAt100 = ResidentKiB();
            if (step.elapsed() < next) continue;
            step.restart();
            next = wait(random);
            const int action = std::uniform_int_distribution<int>(0, 99)(random);
            if (action < 8 && pauses < 100) {
                ++pauses;
                driver->Pause();
                const int held = wait(random);
                QElapsedTimer paused;
                paused.start();
                while (paused.elapsed() < held) QApplication::processEvents(QEventLoop::AllEvents, 20);
                driver->Resume();
            } else if (action < 10 && cancels < 100) {
                ++cancels;
                driver->Stop();
            } else if (action < 11 && closes < 10) {
                ++closes;
                break;
            }
        }
        // The window's close: stop and wait, then the window and its encoder go;
        // events still posted die with the context.
        driver->StopAndWait();
        context.reset();
        driver.reset();
        encoder.reset();
        QApplication::processEvents();
        if (hangs > 0) break;
    }
    const double seconds = total.elapsed() / 1000.0;
    const long memoryAtEnd = ResidentKiB();

    int completed = 0, failed = 0, withoutReason = 0;
    std::map<std::string, std::pair<int, int>> bySource;  // completed, failed
    std::map<std::string, std::string> aReason;
    for (size_t i = 0; i < cells.size(); ++i) {
        const std::string kind = fs::path(all[i].SourceFile).filename().string();
        if (cells[i] == "100%") {
            ++completed;
            ++bySource[kind].first;
        }
        if (cells[i].rfind("Error", 0) == 0) {
            ++failed;
            ++bySource[kind].second;
            if (tips[i].empty()) ++withoutReason;
            aReason[kind] = tips[i].substr(0, 100);
        }
    }
    int finals = 0, broken = 0, partial = 0;
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.' || (name.size() > 5 && name.substr(name.size() - 5) == ".part")) {
            ++partial;
            continue;
        }
        ++finals;
        const test::ProbeResult probe = test::Probe(entry.path().string());
        if (!probe.ok || probe.StreamCount("video") != 1 || probe.Get("format.duration").empty()) ++broken;
    }
    const int scratch = TmpEntries(appDir) - scratchBefore;
    fs::remove_all(work);

    const double growth = memoryAt100 > 0 ? static_cast<double>(memoryAtEnd) / static_cast<double>(memoryAt100) : 0;
    std::printf("%d rows (%zu queued, %d unusable sources never queued), %d windows, %.1f s\n", rowCount, all.size(),
                unusable, windows, seconds);
    std::printf("interruptions: %d pauses, %d cancels, %d windows closed mid-batch\n", pauses, cancels, closes);
    std::printf("tasks: %d completed, %d failed (%d without a reason; goal 0), hangs %d (goal 0)\n", completed, failed,
                withoutReason, hangs);
    for (const auto& [kind, counts] : bySource)
        std::printf("  %-20s %4d completed %4d failed  %s\n", kind.c_str(), counts.first, counts.second,
                    aReason[kind].c_str());
    std::printf(
        "final files: %d, of them unreadable or without a picture %d (goal 0); partial files %d, "
        "new entries in Tmp/ %d (goal 0)\n",
        finals, broken, partial, scratch);
    std::printf("resident memory: %ld KiB after 100 tasks, %ld KiB at the end, ratio %.3f (goal <= 1.10)\n",
                memoryAt100, memoryAtEnd, growth);
    const bool ok = hangs == 0 && withoutReason == 0 && broken == 0 && partial == 0 && scratch == 0 &&
                    (memoryAt100 == 0 || growth <= 1.10);
    return ok ? 0 : 2;
}
