// Wall time and peak memory of `orbisk-convert --raw` against the ffmpeg tool,
// both given the program's option texts for the MP4 and AVI all-Auto defaults,
// on a 720p H.264 source of 20 s. Runs alternate so that both see the same
// machine state; the medians are compared.
//
// Goal: orbisk/ffmpeg wall time at most 1.05, peak memory no higher.
// Usage: bench_EncoderBench [runs per side, default 3] [source seconds, default 20]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "support/MediaFixtures.h"

extern char** environ;

namespace {

using orbisk::bench::Median;

namespace fs = std::filesystem;

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system: steadier than wall time on a busy machine
    long peakKiB = 0;
    int status = -1;
};

// Runs argv as a child with its output discarded; its own peak resident size
// comes from wait4, so the measuring process does not count.
Measure RunChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    Measure m;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakKiB = usage.ru_maxrss;
    m.cpuSeconds =
        usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return m;
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows when piped
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());

    std::string source = orbisk::test::MakeMedia(
        "bench-720p-" + std::to_string(seconds) + "s.mp4",
        "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=" + std::to_string(seconds) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) +
            " -c:v libx264 -preset veryfast -b:v 4000k -pix_fmt yuv420p -c:a aac -b:a 160k -shortest");
    const std::string tool = std::string(ORBISK_APP_DIR) + "/orbisk-convert";
    fs::path outDir = fs::temp_directory_path() / ("orbisk-bench-" + std::to_string(getpid()));
    fs::create_directories(outDir);

    struct Case {
        const char* name;
        const char* extension;
        std::string options;
    };
    const Case cases[] = {
        {"MP4", ".mp4",
         " -b:a 128k -b:v 3000k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -threads " + std::to_string(threads) +
             " -pix_fmt yuv420p -sn"},
        {"AVI", ".avi", " -b:a 128k -b:v 3000k -ar 44100 -r 25 -c:a libmp3lame -c:v libxvid -sn"},
    };

    std::printf("source: %s (%d s 1280x720 H.264), %d runs each, %u threads\n", source.c_str(), seconds, runs, threads);
    bool allMet = true;
    for (const auto& c : cases) {
        std::vector<double> oursTime, ffTime, oursCpu, ffCpu;
        std::vector<long> oursMem, ffMem;
        fs::path ours = outDir / (std::string("orbisk") + c.extension);
        fs::path theirs = outDir / (std::string("ffmpeg") + c.extension);
        for (int run = 0; run < runs; ++run) {
            // Alternate which side goes first, so neither always meets a warm cache.
            for (int side = 0; side < 2; ++side) {
                bool oursTurn = (side == 0) == (run % 2 == 0);
                Measure m;
                if (oursTurn) {
                    fs::remove(ours);
                    m = RunChild({tool, "--raw", source, "", ours.string(), c.options});
                    oursTime.push_back(m.seconds);
                    oursCpu.push_back(m.cpuSeconds);
                    oursMem.push_back(m.peakKiB);
                } else {
                    fs::remove(theirs);
                    std::vector<std::string> args = {"/usr/bin/ffmpeg", "-nostdin", "-y",  "-loglevel",
                                                     "error",           "-i",       source};
                    for (auto& w : Words(c.options)) args.push_back(w);
                    args.push_back(theirs.string());
                    m = RunChild(args);
                    ffTime.push_back(m.seconds);
                    ffCpu.push_back(m.cpuSeconds);
                    ffMem.push_back(m.peakKiB);
                }
                std::printf("  %s %-7s run %d: %7.2f s wall  %7.2f s cpu  %8ld KiB  exit %d\n", c.name,
                            oursTurn ? "orbisk" : "ffmpeg", run + 1, m.seconds, m.cpuSeconds, m.peakKiB, m.status);
                if (m.status != 0) allMet = false;
            }
        }
        double timeRatio = Median(oursTime) / Median(ffTime);
        double memRatio = static_cast<double>(Median(oursMem)) / static_cast<double>(Median(ffMem));
        std::printf(
            "%s: orbisk %.2f s %ld KiB, ffmpeg %.2f s %ld KiB -> wall ratio %.3f (goal <= 1.05), "
            "memory ratio %.3f (goal <= 1.00)\n",
            c.name, Median(oursTime), Median(oursMem), Median(ffTime), Median(ffMem), timeRatio, memRatio);
        std::printf("%s: cpu orbisk %.2f s, ffmpeg %.2f s -> cpu ratio %.3f\n", c.name, Median(oursCpu), Median(ffCpu),
                    Median(oursCpu) / Median(ffCpu));
        // The two sides of one run ran back to back, under the same load: the
        // median of their ratios shrugs off load that changes between runs,
        // which the ratio of the two medians does not.
        std::vector<double> pairedTime, pairedCpu;
        for (size_t run = 0; run < oursTime.size(); ++run) {
            pairedTime.push_back(oursTime[run] / ffTime[run]);
            pairedCpu.push_back(oursCpu[run] / ffCpu[run]);
        }
        std::printf("%s: per-run ratios, median: wall %.3f, cpu %.3f\n", c.name, Median(pairedTime), Median(pairedCpu));
        if (timeRatio > 1.05 || memRatio > 1.0) allMet = false;
    }
    fs::remove_all(outDir);
    std::printf("%s\n", allMet ? "goals met" : "goals missed");
    return allMet ? 0 : 1;
}
