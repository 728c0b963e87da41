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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/decoder/MediaDecoder.h"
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
