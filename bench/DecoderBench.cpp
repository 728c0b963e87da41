// Navigation speed of the preview decoder on a 720p H.264 source with
// 250-frame groups of pictures (30 s at 25 fps, key frames at 0, 10 and 20 s).
//
// Goals: a next frame and the key-frame steps take a few milliseconds; a
// previous frame costs on average no more than five next frames; an exact seek
// (seek back, decode to the target) costs no more than decoding one group.
//
// Usage: bench_DecoderBench [threads...]   each argument "count:type" with type
// frame, slice or default, e.g. "1:default 0:frame 0:slice", or "default" for the
// decoder's own choice; without arguments a set runs.
//        bench_DecoderBench 1080 [runs]   only the preview's figures at 1080p (40 s,
// 250-frame groups, the decoder's own settings), each printed as min and median:
// next frame (goal <= 8 ms median), the first step back at a key frame (<= 200 ms
// median, 400 worst), the largest single step of a backward walk through a group
// (<= 200 ms), exact seek as the preview does it (<= 250 ms median); and the first
// step back at a key frame after the user paused there for 1.5 s, with the decoder's
// read-ahead and without it, in alternating pairs; and the copies of one frame,
// alternating on the same frames: the accurate RGB24 one, the screen's whole one
// and the screen's at the preview's size (436x245);
// the first step back and the exact seek in a decoder that showed a source of the same
// size before (its picture memory kept, as for the next row), the step back also after
// closing first (memory let go). ORBISK_BENCH_FRAME_POOL=0 runs it all without the
// decoder's frame pool.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchFigures.h"
#include "engine/decoder/MediaDecoder.h"
#include "source/ClipResolution.h"
#include "support/MediaFixtures.h"

using namespace orbisk;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    std::vector<double> samples;
    void Add(double ms) { samples.push_back(ms); }
    double Mean() const {
        double sum = 0;
        for (double s : samples) sum += s;
        return samples.empty() ? 0 : sum / samples.size();
    }
    double Max() const { return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()); }
};

template <typename F>
double Time(F f) {
    const auto start = Clock::now();
    f();
    return Ms(Clock::now() - start);
}

void Check(bool ok, IDecoder& decoder, const char* what) {
    if (!ok) std::fprintf(stderr, "  %s failed: %s\n", what, decoder.LastError().c_str());
}

void Run(const std::string& path, const ReaderThreads& threads, const char* label) {
    DecoderSettings settings;
    settings.Threads = threads;
    std::mt19937 random(42);
    const int64_t second = 1000000;

    // One whole group decoded in a row: the yardstick of the exact seek.
    MediaDecoder gop(settings);
    gop.LoadFile(path);
    const double gopMs = Time([&] {
        for (int i = 0; i < 250; ++i) Check(gop.Decode(), gop, "gop decode");
    });

    // Next frame, inside a group.
    MediaDecoder decoder(settings);
    decoder.LoadFile(path);
    Check(decoder.Seek(10 * second, SeekBackward), decoder, "seek");
    Check(decoder.Decode(), decoder, "decode");
    Figures next;
    for (int i = 0; i < 100; ++i) next.Add(Time([&] { Check(decoder.Decode(), decoder, "next"); }));

    // 50 previous frames in a row, from deep inside a group, after a seek there.
    Figures previous;
    Figures firstPrevious;
    for (int64_t at : {18 * second, 8 * second + 400000, 29 * second, 15 * second}) {
        MediaDecoder fresh(settings);
        fresh.LoadFile(path);
        Check(fresh.Seek(at, SeekAny), fresh, "seek any");
        Check(fresh.Decode(), fresh, "decode");
        for (int i = 0; i < 50; ++i) {
            const double ms = Time([&] { Check(fresh.DecodePreviousFrame(), fresh, "previous"); });
            (i == 0 ? firstPrevious : previous).Add(ms);
        }
    }

    // 50 previous frames in a row from a key frame: the first step decodes the group before.
    // Then on through that whole group, more than the cache holds at 720p.
    Figures crossing;
    Figures wholeGroup;
    for (int64_t at : {20 * second, 10 * second}) {
        MediaDecoder fresh(settings);
        fresh.LoadFile(path);
        Check(fresh.Seek(at, SeekBackward) && fresh.Decode(), fresh, "seek key");
        for (int i = 0; i < 250; ++i) {
            const double ms = Time([&] { Check(fresh.DecodePreviousFrame(), fresh, "previous"); });
            if (i < 50) crossing.Add(ms);
            wholeGroup.Add(ms);
        }
    }

    // Key-frame steps from random places.
    Figures nextKey;
    Figures previousKey;
    std::uniform_int_distribution<int64_t> inFile(0, 29 * second);
    for (int i = 0; i < 12; ++i) {
        const int64_t at = inFile(random);
        Check(decoder.Seek(at, SeekAny) && decoder.Decode(), decoder, "position");
        if (decoder.FramePTS() < 20 * second)
            nextKey.Add(Time([&] { Check(decoder.SeekNextKeyFrame(), decoder, "next key"); }));
        Check(decoder.Seek(inFile(random), SeekAny) && decoder.Decode(), decoder, "position");
        if (decoder.FramePTS() >= 10 * second)
            previousKey.Add(Time([&] { Check(decoder.SeekPreviousKeyFrame(), decoder, "previous key"); }));
    }

    // Exact seeks as the preview does them: seek back to the key frame, decode up to the target.
    Figures exact;
    Figures exactFresh;
    for (int i = 0; i < 12; ++i) {
        const int64_t target = inFile(random);
        auto walk = [&](IDecoder& d) {
            bool ok = d.Seek(target, SeekBackward) && d.Decode();
            while (ok && d.FramePTS() < target) ok = d.Decode();
            Check(ok, d, "exact");
        };
        exact.Add(Time([&] { walk(decoder); }));
        MediaDecoder fresh(settings);
        fresh.LoadFile(path);
        exactFresh.Add(Time([&] { walk(fresh); }));
    }

    std::printf(
        "%-14s\n  group %7.1f ms | next %5.2f (max %5.1f) | previous after an exact seek %5.2f (max %6.1f, "
        "first %6.1f) = %4.1f next\n  previous from a key %5.2f (max %6.1f) = %4.1f next, 250 in a row %5.2f "
        "= %4.1f next\n  next key %5.1f (max %5.1f) | previous key %5.1f (max %5.1f) \n  exact %6.1f "
        "(max %6.1f), cold %6.1f (max %6.1f)\n",
        label, gopMs, next.Mean(), next.Max(), (previous.Mean() * 49 + firstPrevious.Mean()) / 50,
        std::max(previous.Max(), firstPrevious.Max()), firstPrevious.Mean(),
        (previous.Mean() * 49 + firstPrevious.Mean()) / 50 / std::max(next.Mean(), 1e-6), crossing.Mean(),
        crossing.Max(), crossing.Mean() / std::max(next.Mean(), 1e-6), wholeGroup.Mean(),
        wholeGroup.Mean() / std::max(next.Mean(), 1e-6), nextKey.Mean(), nextKey.Max(), previousKey.Mean(),
        previousKey.Max(), exact.Mean(), exact.Max(), exactFresh.Mean(), exactFresh.Max());
}

void PrintGoal(const char* name, const std::vector<double>& ms, const char* goal) {
    std::printf("  %-28s min %7.1f  median %7.1f  max %7.1f ms  (%zu)  %s\n", name, bench::Min(ms), bench::Median(ms),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size(), goal);
}

// The decoder's own settings; ORBISK_BENCH_FRAME_POOL=0 leaves the pictures to FFmpeg's
// allocator, for comparisons (alternate runs with and without it).
DecoderSettings BenchSettings() {
    DecoderSettings settings;
    const char* pool = std::getenv("ORBISK_BENCH_FRAME_POOL");
    if (pool && std::string(pool) == "0") settings.FramePool = false;
    return settings;
}

// The preview's figures at 1080p with the decoder's own settings.
void Goals(int runs) {
    const std::string path =
        test::MakeMedia("bench-1080p-gop250.mp4",
                        "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=40 -c:v libx264 -preset veryfast -g 250 "
                        "-keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p");
    const int64_t second = 1000000;
    std::vector<double> next, firstBackCold, firstBack, walkWorst, exact, exactNextRow, pausedOn, pausedOff,
        firstBackReopened, firstBackClosed;
    std::vector<double> copyRgb, copyWhole, copyShown;
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> inFile(0, 39 * second);
    for (int run = 0; run < runs; ++run) {
        {
            MediaDecoder decoder(BenchSettings());
            decoder.LoadFile(path);
            Check(decoder.Seek(10 * second, SeekBackward) && decoder.Decode(), decoder, "seek");
            for (int i = 0; i < 50; ++i) next.push_back(Time([&] { Check(decoder.Decode(), decoder, "next"); }));
            Bitmap rgb, whole, shown;
            for (int i = 0; i < 20; ++i) {
                Check(decoder.Decode(), decoder, "next");
                copyRgb.push_back(Time([&] { Check(decoder.CopyFrameToBitmap(rgb), decoder, "copy"); }));
                copyWhole.push_back(Time([&] { Check(decoder.CopyFrameToScreen(whole), decoder, "copy"); }));
                copyShown.push_back(Time([&] { Check(decoder.CopyFrameToScreen(shown, 436, 245), decoder, "copy"); }));
            }
        }
        // From a key frame back through the whole group before it, as the slider steps:
        // first in a decoder just opened (its memory still new), then in one that walked before.
        MediaDecoder walker(BenchSettings());
        walker.LoadFile(path);
        for (int64_t at : {30 * second, 20 * second, 10 * second}) {
            Check(walker.Seek(at, SeekBackward) && walker.Decode(), walker, "seek key");
            double worst = 0;
            for (int i = 0; i < 250; ++i) {
                const double ms = Time([&] { Check(walker.DecodePreviousFrame(), walker, "previous"); });
                if (i == 0)
                    (at == 30 * second ? firstBackCold : firstBack).push_back(ms);
                else
                    worst = std::max(worst, ms);
            }
            walkWorst.push_back(worst);
        }
        // The same source opened again in that decoder, as when the next row is selected:
        // straight away (its picture memory kept), and after closing (the memory let go).
        for (bool closeFirst : {run % 2 == 1, run % 2 == 0}) {
            if (closeFirst) walker.CloseFile();
            walker.LoadFile(path);
            Check(walker.Seek(30 * second, SeekBackward) && walker.Decode(), walker, "seek key");
            (closeFirst ? firstBackClosed : firstBackReopened).push_back(Time([&] {
                Check(walker.DecodePreviousFrame(), walker, "previous");
            }));
        }
        // A pause at a key frame before the first step back: the read-ahead's case.
        DecoderSettings without = BenchSettings();
        without.ReadAheadIdleMs = -1;
        MediaDecoder on(BenchSettings());
        MediaDecoder off(without);
        on.LoadFile(path);
        off.LoadFile(path);
        for (int64_t at : {30 * second, 20 * second, 10 * second}) {
            for (MediaDecoder* decoder : {&off, &on}) {
                Check(decoder->Seek(at, SeekBackward) && decoder->Decode(), *decoder, "seek key");
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                const double ms = Time([&] { Check(decoder->DecodePreviousFrame(), *decoder, "previous"); });
                (decoder == &on ? pausedOn : pausedOff).push_back(ms);
            }
        }
        // Exact seeks from a cold decoder, as the preview walks to a frame; and in the same
        // decoder after it opened a source of the same size again, as for the next row.
        MediaDecoder rows(BenchSettings());
        rows.LoadFile(path);
        Check(WalkToFrame(rows, 25 * second), rows, "exact, first row");
        for (int i = 0; i < 4; ++i) {
            const int64_t target = inFile(random);
            MediaDecoder decoder(BenchSettings());
            decoder.LoadFile(path);
            exact.push_back(Time([&] { Check(WalkToFrame(decoder, target), decoder, "exact"); }));
            rows.LoadFile(path);
            exactNextRow.push_back(Time([&] { Check(WalkToFrame(rows, target), rows, "exact, next row"); }));
        }
    }
    std::printf("Times in milliseconds, 1920x1080 H.264, 250-frame groups, the decoder's own settings%s.\n",
                BenchSettings().FramePool ? "" : ", without the frame pool");
    PrintGoal("next frame", next, "goal <= 8 median");
    PrintGoal("first step back at a key", firstBack, "goal <= 200 median, 400 worst");
    PrintGoal("  the same, decoder just opened", firstBackCold, "");
    PrintGoal("  the same, a source reopened", firstBackReopened, "");
    PrintGoal("  the same, closed and reopened", firstBackClosed, "");
    PrintGoal("worst later step of a walk", walkWorst, "goal <= 200");
    PrintGoal("first step back, 1.5 s paused", pausedOn, "goal <= 200 median, 400 worst");
    PrintGoal("  the same without read-ahead", pausedOff, "");
    PrintGoal("exact seek (cold)", exact, "goal <= 250 median");
    PrintGoal("  the same, a source reopened", exactNextRow, "");
    PrintGoal("copy: accurate RGB24", copyRgb, "");
    PrintGoal("copy: screen, whole", copyWhole, "");
    PrintGoal("copy: screen, 436x245", copyShown, "");
}

ReaderThreads Parse(const std::string& text) {
    if (text == "default") return DefaultDecoderThreads();
    ReaderThreads threads;
    const auto colon = text.find(':');
    threads.Count = std::stoi(text.substr(0, colon));
    const std::string type = colon == std::string::npos ? "default" : text.substr(colon + 1);
    threads.Type = type == "frame" ? FF_THREAD_FRAME : type == "slice" ? FF_THREAD_SLICE : 0;
    return threads;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "1080") {
        Goals(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
        return 0;
    }
    const std::string path =
        test::MakeMedia("bench-720p-gop250.mp4",
                        "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=30 -c:v libx264 -preset veryfast -g 250 "
                        "-keyint_min 250 -sc_threshold 0 -bf 2 -pix_fmt yuv420p");
    std::vector<std::string> configs;
    for (int i = 1; i < argc; ++i) configs.push_back(argv[i]);
    if (configs.empty()) configs = {"default", "1:default", "4:frame", "0:slice"};
    std::printf("Times in milliseconds, 1280x720 H.264, 250-frame groups, B-frames.\n");
    for (const auto& config : configs) Run(path, Parse(config), ("MP4, threads " + config).c_str());
    // The same pictures in a transport stream, whose demuxer seeks by bisection.
    const std::string transport =
        test::MakeMedia("bench-720p-gop250.ts", "-i " + test::ShellQuote(path) + " -c copy -f mpegts");
    Run(transport, Parse(configs.front()), ("MPEG-TS, threads " + configs.front()).c_str());
    return 0;
}
