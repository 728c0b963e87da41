// Each catalogue row's conversion through `orbisk-convert --raw` against the
// ffmpeg tool given the same option texts: the row's Auto options as
// `orbisk-convert --plan` prints them for a 720p25 H.264+AAC source. Runs
// alternate in pairs, so that both sides see the same machine state.
//
// Beside each row stands its floor: the slowest of the row's stages run alone
// with the tool (decoding the source; the row's video filter; encoding each
// output stream from raw frames decoded beforehand). A pipeline that overlaps
// its stages can come close to that floor; one that runs them in turn on one
// thread cannot.
//
// Goals: wall time (median against median) at most 0.85 of the tool's on rows
// 1 and 6-11, 0.92 on row 13, 1.02 on every other; CPU time at most 1.05 of
// the tool's; a video row's wall time at most 1.10 of its floor.
//
// Usage: bench_EncoderBench [runs per side, default 3] [source seconds, default 20]
//                           [--rows 1,6-11,13 (default every row)]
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
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "output/FormatCatalogue.h"
#include "support/MediaFixtures.h"

extern char** environ;

namespace {

using orbisk::bench::Median;
using orbisk::bench::Min;

namespace fs = std::filesystem;

struct Measure {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system: steadier than wall time on a busy machine
    long peakKiB = 0;
    int status = -1;
};

// Runs argv as a child with stdout discarded and stderr into errorFile (kept
// to show why a run failed); its own CPU time and peak resident size come from
// wait4, so the measuring process does not count.
Measure RunChild(const std::vector<std::string>& argv, const fs::path& errorFile) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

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

// The words of an option text as the tool's command line gets them: the
// planner quotes a filter chain ("-vf \"scale=320:240\""), a shell would
// strip the quotes, and so does this.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The value of an option in option words ("" when none); rest gets the words
// without it.
std::string TakeOption(const std::vector<std::string>& words, const std::string& option,
                       std::vector<std::string>& rest) {
    std::string value;
    rest.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == option && i + 1 < words.size()) {
            value = words[++i];
        } else {
            rest.push_back(words[i]);
        }
    }
    return value;
}

// "1,6-11,13" -> {1, 6, 7, 8, 9, 10, 11, 13}; empty when a part is not a row.
std::vector<int> ParseRows(const std::string& text) {
    std::set<int> rows;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        int first = -1, last = -1;
        char dash = 0;
        std::istringstream range(part);
        if (!(range >> first)) return {};
        if (range >> dash) {
            if (dash != '-' || !(range >> last)) return {};
        } else {
            last = first;
        }
        if (first < 0 || last >= orbisk::kFormatCount || first > last) return {};
        for (int row = first; row <= last; ++row) rows.insert(row);
    }
    return {rows.begin(), rows.end()};
}

// A row's conversion as the program plans it for the source.
struct RowPlan {
    int row = 0;
    std::string name;
    bool audioOnly = false;
    std::string input;   // input option text
    std::string output;  // output option text
    std::string extension;
};

bool Plan(const std::string& tool, const std::string& source, const fs::path& scratch, RowPlan& plan) {
    using orbisk::test::ShellQuote;
    std::string out;
    const int status =
        orbisk::test::RunCommand(ShellQuote(tool) + " --plan --format " + std::to_string(plan.row) + " --output-dir " +
                                     ShellQuote(scratch.string()) + " " + ShellQuote(source) + " 2>&1",
                                 &out);
    std::istringstream lines(out);
    std::string line;
    bool haveInput = false, haveOutput = false;
    while (std::getline(lines, line)) {
        if (line.rfind("input:", 0) == 0) {
            plan.input = line.substr(6);
            haveInput = true;
        } else if (line.rfind("output:", 0) == 0) {
            plan.output = line.substr(7);
            haveOutput = true;
        } else if (line.rfind("file: ", 0) == 0) {
            plan.extension = fs::path(line.substr(6)).extension().string();
        }
    }
    if (status != 0 || !haveInput || !haveOutput || plan.extension.empty()) {
        std::printf("row %d: --plan failed (exit %d):\n%s\n", plan.row, status, out.c_str());
        return false;
    }
    return true;
}

// The last lines a failed child wrote, to say why.
void ShowErrors(const fs::path& errorFile) {
    std::ifstream in(errorFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const size_t from = lines.size() > 5 ? lines.size() - 5 : 0;
    for (size_t i = from; i < lines.size(); ++i) std::printf("      | %s\n", lines[i].c_str());
}

// Every run of one side or one stage of a row.
struct Series {
    std::vector<double> wall, cpu;
    std::vector<long> peakKiB;
    bool failed = false;
    void Add(const Measure& m) {
        wall.push_back(m.seconds);
        cpu.push_back(m.cpuSeconds);
        peakKiB.push_back(m.peakKiB);
        if (m.status != 0) failed = true;
    }
};

// A stage run alone with the tool, to find the row's floor.
struct Stage {
    const char* name;
    std::vector<std::string> args;
    Series runs;
};

double WallRatioGoal(int row) {
    if (row == 1 || (row >= 6 && row <= 11)) return 0.85;
    if (row == 13) return 0.92;
    return 1.02;
}
constexpr double kCpuRatioGoal = 1.05;
constexpr double kFloorRatioGoal = 1.10;

struct RowResult {
    RowPlan plan;
    Series ours, theirs;
    std::string floorStage;
    double floorSeconds = 0;
};

std::vector<std::string> ToolArgs(const std::string& inputOptions, const std::string& input,
                                  const std::vector<std::string>& outputOptions, const std::string& output) {
    std::vector<std::string> args = {"/usr/bin/ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    for (auto& w : Words(inputOptions)) args.push_back(w);
    args.push_back("-i");
    args.push_back(input);
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    args.push_back(output);
    return args;
}

std::vector<std::string> Join(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

RowResult MeasureRow(const RowPlan& plan, int runs, const std::string& tool, const std::string& source,
                     const fs::path& scratch, const std::string& rawVideo, const std::string& rawAudio) {
    RowResult result;
    result.plan = plan;
    const fs::path ours = scratch / ("orbisk" + plan.extension);
    const fs::path theirs = scratch / ("ffmpeg" + plan.extension);
    const fs::path errors = scratch / "stderr.txt";
    const std::vector<std::string> options = Words(plan.output);

    // Stages alone: the decode with the row's input options, into the null
    // muxer; the row's video filter (the scaler) on the raw frames, likewise;
    // each encode from raw frames (the video ones already filtered) with the
    // row's options, the other stream left out, into the row's container (the
    // null muxer would keep every frame where the row's frame rate drops
    // some, and measure another encode).
    // A muxer the row names is left to the extension: the PSP one refuses a
    // file of one stream, and muxing costs next to nothing beside an encode.
    const fs::path stageOutput = scratch / ("stage" + plan.extension);
    std::vector<std::string> stageOptions;
    TakeOption(options, "-f", stageOptions);
    std::vector<Stage> stages;
    stages.push_back({"decode", ToolArgs(plan.input, source, {"-f", "null"}, "-"), {}});
    if (!plan.audioOnly) {
        std::vector<std::string> encodeOptions;
        const std::string filter = TakeOption(stageOptions, "-vf", encodeOptions);
        std::string encodeFrom = rawVideo;
        if (!filter.empty()) {
            stages.push_back({"video filter", ToolArgs("", rawVideo, {"-an", "-vf", filter, "-f", "null"}, "-"), {}});
            encodeFrom = (scratch / "raw-video-filtered.y4m").string();
            const Measure made = RunChild(ToolArgs("", rawVideo, {"-an", "-vf", filter}, encodeFrom), errors);
            if (made.status != 0) {
                std::printf("  row %2d: could not filter the raw frames\n", plan.row);
                ShowErrors(errors);
                result.ours.failed = true;
            }
        }
        stages.push_back(
            {"video encode", ToolArgs("", encodeFrom, Join(encodeOptions, {"-an"}), stageOutput.string()), {}});
    }
    stages.push_back({"audio encode", ToolArgs("", rawAudio, Join(stageOptions, {"-vn"}), stageOutput.string()), {}});

    for (int run = 0; run < runs; ++run) {
        // Alternate which side goes first, so neither always meets a warm cache.
        for (int side = 0; side < 2; ++side) {
            const bool oursTurn = (side == 0) == (run % 2 == 0);
            Measure m;
            if (oursTurn) {
                fs::remove(ours);
                m = RunChild({tool, "--raw", "-q", source, plan.input, ours.string(), plan.output}, errors);
                result.ours.Add(m);
            } else {
                m = RunChild(ToolArgs(plan.input, source, options, theirs.string()), errors);
                result.theirs.Add(m);
            }
            std::printf("  row %2d %-12s run %d: %6.2f s wall %6.2f s cpu %7ld KiB  exit %d\n", plan.row,
                        oursTurn ? "orbisk" : "ffmpeg", run + 1, m.seconds, m.cpuSeconds, m.peakKiB, m.status);
            if (m.status != 0) ShowErrors(errors);
        }
        for (Stage& stage : stages) {
            Measure m = RunChild(stage.args, errors);
            stage.runs.Add(m);
            std::printf("  row %2d %-12s run %d: %6.2f s wall %6.2f s cpu %7ld KiB  exit %d\n", plan.row, stage.name,
                        run + 1, m.seconds, m.cpuSeconds, m.peakKiB, m.status);
            if (m.status != 0) ShowErrors(errors);
        }
    }
    // The two sides of one pair ran back to back, under the same load: the
    // median of their ratios shrugs off load that changes between pairs,
    // which the ratio of the two medians in the table does not.
    std::vector<double> pairedWall, pairedCpu;
    for (size_t run = 0; run < result.ours.wall.size() && run < result.theirs.wall.size(); ++run) {
        pairedWall.push_back(result.ours.wall[run] / result.theirs.wall[run]);
        pairedCpu.push_back(result.ours.cpu[run] / result.theirs.cpu[run]);
    }
    std::printf("  row %2d ours/ffmpeg per pair, median: wall %.3f, cpu %.3f\n", plan.row, Median(pairedWall),
                Median(pairedCpu));
    std::printf("  row %2d stages alone, median:", plan.row);
    for (const Stage& stage : stages) {
        const double seconds = Median(stage.runs.wall);
        std::printf(" %s %.2f s;", stage.name, seconds);
        if (stage.runs.failed) result.ours.failed = true;  // a floor not measured fails the row
        if (seconds > result.floorSeconds) {
            result.floorSeconds = seconds;
            result.floorStage = stage.name;
        }
    }
    std::printf("\n");
    return result;
}

void PrintTable(const std::vector<RowResult>& results, bool& allMet) {
    const char* columns = "%3s %-40s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %-12s %6s  %s\n";
    std::printf("\n");
    std::printf(columns, "", "", "ours", "ours", "ffmpeg", "ffmpeg", "wall", "ours", "ffmpeg", "cpu", "ours", "ffmpeg",
                "floor", "floor", "wall/", "");
    std::printf(columns, "row", "format", "min s", "med s", "min s", "med s", "ratio", "cpu s", "cpu s", "ratio", "MiB",
                "MiB", "s", "stage", "floor", "goals");
    for (const RowResult& r : results) {
        const double wallRatio = Median(r.ours.wall) / Median(r.theirs.wall);
        const double cpuRatio = Median(r.ours.cpu) / Median(r.theirs.cpu);
        const double floorRatio = r.floorSeconds > 0 ? Median(r.ours.wall) / r.floorSeconds : 0;
        std::string missed;
        if (r.ours.failed || r.theirs.failed) missed += " FAILED";
        if (wallRatio > WallRatioGoal(r.plan.row)) missed += " wall";
        if (cpuRatio > kCpuRatioGoal) missed += " cpu";
        // An audio row's floor is printed for reference; the goal is the video rows'.
        if (!r.plan.audioOnly && floorRatio > kFloorRatioGoal) missed += " floor";
        if (!missed.empty()) allMet = false;
        std::string name = r.plan.name + (r.plan.audioOnly ? " (audio only)" : "");
        if (name.size() > 40) name.resize(40);
        std::printf("%3d %-40s %6.2f %6.2f %6.2f %6.2f %6.3f %6.2f %6.2f %6.3f %6.0f %6.0f %6.2f %-12s %6.3f  %s\n",
                    r.plan.row, name.c_str(), Min(r.ours.wall), Median(r.ours.wall), Min(r.theirs.wall),
                    Median(r.theirs.wall), wallRatio, Median(r.ours.cpu), Median(r.theirs.cpu), cpuRatio,
                    Median(r.ours.peakKiB) / 1024.0, Median(r.theirs.peakKiB) / 1024.0, r.floorSeconds,
                    r.floorStage.c_str(), floorRatio, missed.empty() ? "met" : ("missed:" + missed).c_str());
    }
    std::printf(
        "goals: wall ours/ffmpeg <= 0.85 on rows 1 and 6-11, <= 0.92 on row 13, <= 1.02 elsewhere; "
        "cpu ours/ffmpeg <= %.2f; video rows wall/floor <= %.2f\n",
        kCpuRatioGoal, kFloorRatioGoal);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_EncoderBench [runs per side, default 3] [source seconds, default 20] "
                 "[--rows LIST, e.g. 1,6-11,13]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows when piped
    int runs = 3, seconds = 20, positional = 0;
    std::vector<int> rows;
    for (int row = 0; row < orbisk::kFormatCount; ++row) rows.push_back(row);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows" || arg.rfind("--rows=", 0) == 0) {
            if (arg == "--rows" && i + 1 >= argc) return Usage();
            rows = ParseRows(arg == "--rows" ? argv[++i] : arg.substr(7));
            if (rows.empty()) return Usage();
        } else if (positional == 0 && std::atoi(arg.c_str()) > 0) {
            runs = std::atoi(arg.c_str());
            ++positional;
        } else if (positional == 1 && std::atoi(arg.c_str()) > 0) {
            seconds = std::atoi(arg.c_str());
            ++positional;
        } else {
            return Usage();
        }
    }

    const std::string length = std::to_string(seconds);
    const std::string source = orbisk::test::MakeMedia(
        "bench-720p-" + length + "s.mp4",
        "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=" + length +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + length +
            " -c:v libx264 -preset veryfast -b:v 4000k -pix_fmt yuv420p -c:a aac -b:a 160k -shortest");
    const std::string tool = orbisk::bench::AppDir() + "/orbisk-convert";
    const fs::path scratch = fs::temp_directory_path() / ("orbisk-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);

    std::vector<RowPlan> plans;
    bool anyVideo = false;
    for (int row : rows) {
        RowPlan plan;
        plan.row = row;
        plan.name = orbisk::GetFormatInfo(row, orbisk::kFormatDescription);
        plan.audioOnly = orbisk::IsAudioOnly(orbisk::GetFormatInfo(row, orbisk::kFormatKey));
        if (!Plan(tool, source, scratch, plan)) {
            fs::remove_all(scratch);
            return 1;
        }
        anyVideo = anyVideo || !plan.audioOnly;
        plans.push_back(plan);
    }

    // The source decoded once into raw frames, which the encoders read alone.
    const std::string rawVideo = (scratch / "raw-video.y4m").string();
    const std::string rawAudio = (scratch / "raw-audio.wav").string();
    const std::string decodeTo = "/usr/bin/ffmpeg -nostdin -y -loglevel error -i " + orbisk::test::ShellQuote(source);
    if ((anyVideo && orbisk::test::RunCommand(decodeTo + " -an " + orbisk::test::ShellQuote(rawVideo)) != 0) ||
        orbisk::test::RunCommand(decodeTo + " -vn -c:a pcm_f32le " + orbisk::test::ShellQuote(rawAudio)) != 0) {
        std::printf("could not decode %s into %s\n", source.c_str(), scratch.c_str());
        fs::remove_all(scratch);
        return 1;
    }

    std::printf("source: %s (%d s 1280x720 25 fps H.264, AAC 48 kHz), %d runs a side, %zu rows, %u cores\n",
                source.c_str(), seconds, runs, plans.size(), std::thread::hardware_concurrency());
    std::vector<RowResult> results;
    for (const RowPlan& plan : plans) {
        std::printf("row %d %s:%s -> %s\n", plan.row, plan.name.c_str(), plan.input.c_str(), plan.output.c_str());
        results.push_back(MeasureRow(plan, runs, tool, source, scratch, rawVideo, rawAudio));
    }
    fs::remove_all(scratch);

    bool allMet = true;
    PrintTable(results, allMet);
    std::printf("%s\n", allMet ? "goals met" : "goals missed");
    return allMet ? 0 : 1;
}
