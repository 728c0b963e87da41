// MPEG programme-stream outputs: the muxer is set up as the ffmpeg tool sets it
// up for the same option texts, and every audio frame reads back with a time
// stamp of its own, also where a frame's header is cut between two packs.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "TranscodeRun.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::RunCommand;
using test::ShellQuote;

// A DVD's kind of file: MPEG-2 video and AC-3 sound in a programme stream.
std::string DvdLikeSource() {
    return MakeMedia("dvd.vob",
                     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                     "-c:v mpeg2video -b:v 3M -c:a ac3 -b:a 448k -f dvd");
}

std::string Target(const std::string& name) { return (fs::path(test::TempDir()) / name).string(); }

// What reading the file back through the ffmpeg tool complains of: one line
// per audio frame that repeats the time stamp of the frame before.
int RepeatedStamps(const std::string& path) {
    std::string log;
    RunCommand("ffmpeg -hide_banner -v error -i " + ShellQuote(path) + " -f null - 2>&1", &log);
    int count = 0;
    for (size_t at = log.find("non monotonically"); at != std::string::npos; at = log.find("non monotonically", at + 1))
        ++count;
    return count;
}

// Audio packet times (90 kHz ticks) in file order.
std::vector<long long> AudioTimes(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 " + ShellQuote(path), &out);
    std::vector<long long> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A") times.push_back(std::stoll(line));
    return times;
}

TEST(ProgramStreamOutput, TheToolsOwnOutputShowsTheFault) {
    // The fixture is one where the programme-stream muxer cuts an AC-3 frame
    // header between two packs: the tool's output of the same texts repeats a
    // time stamp. Without this the test below would prove nothing.
    const std::string tool = Target("tool.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v quiet -y -i " + ShellQuote(DvdLikeSource()) +
                         " -c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 96k " + ShellQuote(tool)),
              0);
    EXPECT_GT(RepeatedStamps(tool), 0);
}

TEST(ProgramStreamOutput, EveryAudioFrameReadsBackWithItsOwnStamp) {
    const struct {
        const char* name;
        const char* options;
        long long frameTicks;  // one audio frame at 48 kHz, in 90 kHz ticks
    } cases[] = {
        {"ac3-96k.mpg", "-c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 96k", 2880},
        {"ac3-448k.mpg", "-c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 448k", 2880},
        {"mp2-96k.mpg", "-c:v mpeg1video -b:v 2000k -c:a mp2 -b:a 96k", 2160},
        {"vob-ac3-96k.vob", "-f vob -c:v mpeg2video -b:v 2000k -c:a ac3 -b:a 96k", 2880},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Target(c.name);
        const TranscodeResult result = test::RunTranscode(DvdLikeSource(), "", c.options, target).result;
        ASSERT_TRUE(result.completed) << result.error;
        EXPECT_EQ(RepeatedStamps(target), 0);
        // Frames read back one frame apart: a stamp taken off is filled in
        // from the frame before, exactly.
        const std::vector<long long> times = AudioTimes(target);
        ASSERT_GT(times.size(), 50u);
        for (size_t i = 1; i < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], c.frameTicks) << "frame " << i;
    }
}

TEST(ProgramStreamOutput, MuxDelayAndPreloadAreSetUpAsTheToolDoes) {
    // Same texts, same file: the tool's pack headers, mux rate and start.
    const std::string options = "-c:v mpeg1video -b:v 2000k -c:a mp2 -b:a 192k -muxdelay 0.2 -muxpreload 0.3";
    const std::string ours = Target("timing.mpg");
    const std::string tool = Target("timing-tool.mpg");
    const TranscodeResult result = test::RunTranscode(DvdLikeSource(), "", options, ours).result;
    ASSERT_TRUE(result.completed) << result.error;
    ASSERT_EQ(
        RunCommand("ffmpeg -v quiet -y -i " + ShellQuote(DvdLikeSource()) + " " + options + " " + ShellQuote(tool)), 0);
    EXPECT_EQ(fs::file_size(ours), fs::file_size(tool));
    EXPECT_EQ(test::Probe(ours).Get("format.start_time"), test::Probe(tool).Get("format.start_time"));
}

// An EBML variable-length number at data[at]: its value and its length.
std::pair<uint64_t, size_t> ReadVint(const std::vector<unsigned char>& data, size_t at) {
    size_t length = 1;
    unsigned mark = 0x80;
    while (length < 8 && !(data[at] & mark)) {
        mark >>= 1;
        ++length;
    }
    uint64_t value = data[at] & (mark - 1);
    for (size_t i = 1; i < length; ++i) value = value << 8 | data[at + i];
    return {value, length};
}

// A copy of a Matroska file whose clock restarts part way: every cluster from
// `afterMs` on is stamped `backMs` earlier, as a file joined from two pieces
// that kept their own stamps, and the stated duration ends where the stamps
// now end. The pieces' sound is stamped in whole milliseconds.
std::string WithRestartedClock(const std::string& source, const std::string& target, uint64_t afterMs,
                               uint64_t backMs) {
    std::ifstream in(source, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string cluster = "\x1F\x43\xB6\x75";
    const std::string bytes(d.begin(), d.end());
    for (size_t at = bytes.find(cluster); at != std::string::npos; at = bytes.find(cluster, at + 4)) {
        const size_t child = at + 4 + ReadVint(d, at + 4).second;
        if (d[child] != 0xE7) continue;  // the cluster's time comes first (no checksum written)
        const auto [size, sizeLength] = ReadVint(d, child + 1);
        const size_t value = child + 1 + sizeLength;
        uint64_t time = 0;
        for (size_t i = 0; i < size; ++i) time = time << 8 | d[value + i];
        if (time < afterMs) continue;
        time -= backMs;
        for (size_t i = size; i-- > 0; time >>= 8) d[value + i] = static_cast<unsigned char>(time & 0xFF);
    }
    // The segment's duration, a double in milliseconds.
    const size_t duration = bytes.find("\x44\x89\x88");
    if (duration != std::string::npos) {
        uint64_t bits = 0;
        for (size_t i = 0; i < 8; ++i) bits = bits << 8 | d[duration + 3 + i];
        double ms = 0;
        std::memcpy(&ms, &bits, sizeof ms);
        ms -= static_cast<double>(backMs);
        std::memcpy(&bits, &ms, sizeof ms);
        for (size_t i = 8; i-- > 0; bits >>= 8) d[duration + 3 + i] = static_cast<unsigned char>(bits & 0xFF);
    }
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
    return target;
}

// Sources on which the tool's own MPG output, from the option texts the MPG
// row's Auto gives them, reads back with a time repeated or going backwards.
struct TrippingSource {
    const char* name;
    std::string source;
    const char* options;  // the MPG row's Auto texts for it
};

std::vector<TrippingSource> TrippingSources() {
    // Two pieces joined with their own stamps: the clock goes back 0.7 s.
    const std::string joined = MakeMedia("joined.mkv",
                                         "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                                         "-c:v mpeg4 -c:a aac -cluster_time_limit 500 -write_crc32 0");
    return {
        {"restarted clock", WithRestartedClock(joined, Target("restarted.mkv"), 1000, 700),
         "-b:a 64k -b:v 91k -ar 48000 -r 25 -c:a ac3 -c:v mpeg1video -sn"},
    };
}

double StreamSeconds(const std::string& path, const char* type) {
    const std::string text = test::Probe(path).Stream(type, "duration");
    return text.empty() ? 0 : std::stod(text);
}

int Pictures(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 " +
                   ShellQuote(path),
               &out);
    return out.empty() ? -1 : std::stoi(out);
}

TEST(ProgramStreamOutput, SourcesThatTripTheReaderReadBackInOrder) {
    for (const TrippingSource& c : TrippingSources()) {
        SCOPED_TRACE(c.name);
        // The fixture still shows the fault: the tool's output of the same texts has it.
        const std::string tool = Target(std::string("tool-") + c.name + ".mpg");
        ASSERT_EQ(RunCommand("ffmpeg -v quiet -y -i " + ShellQuote(c.source) + " " + c.options + " " + ShellQuote(tool)),
                  0);
        ASSERT_GT(RepeatedStamps(tool), 0);

        const std::string target = Target(std::string(c.name) + ".mpg");
        const TranscodeResult result = test::RunTranscode(c.source, "", c.options, target).result;
        ASSERT_TRUE(result.completed) << result.error;
        EXPECT_EQ(RepeatedStamps(target), 0);
        // Every picture is still there, and the sound keeps step with them.
        EXPECT_EQ(Pictures(target), Pictures(tool));
        const double picture = StreamSeconds(target, "video");
        EXPECT_GT(picture, 1.5);
        if (test::Probe(c.source).StreamCount("audio") > 0) {
            EXPECT_NEAR(StreamSeconds(target, "audio"), picture, 0.1);
        }
    }
}

// A copy of an MPEG-1 programme stream with the time stamps taken out of every
// video packet (stuffing and the mark of a packet without one in their place),
// as some recorders write them.
std::string WithoutStamps(const std::string& source, const std::string& target) {
    std::ifstream in(source, std::ios::binary);
    std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t i = 0;
    while (i + 6 <= d.size()) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1) {
            ++i;
            continue;
        }
        const int code = d[i + 3];
        if (code == 0xBA) {
            i += 12;
            continue;
        }
        if (code < 0xBB) {
            i += 4;
            continue;
        }
        const size_t length = 6 + ((d[i + 4] << 8) | d[i + 5]);
        if (code >= 0xE0 && code <= 0xEF) {
            size_t j = i + 6;
            while (d[j] == 0xFF) ++j;
            if ((d[j] & 0xC0) == 0x40) j += 2;
            const size_t stamps = (d[j] & 0xF0) == 0x30 ? 10 : (d[j] & 0xF0) == 0x20 ? 5 : 0;
            if (stamps) {
                std::fill(d.begin() + j, d.begin() + j + stamps - 1, 0xFF);
                d[j + stamps - 1] = 0x0F;
            }
        }
        i += length;
    }
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(d.data()), d.size());
    return target;
}

// Pictures without time stamps are placed at the stream's rate, so a lower
// output rate drops pictures as it does for stamped ones.
TEST(ProgramStreamInput, PicturesWithoutStampsFollowTheStreamRate) {
    const std::string stamped = MakeMedia("30fps.mpg",
                                          "-f lavfi -i testsrc=size=160x120:rate=30 -frames:v 24 "
                                          "-c:v mpeg1video -f mpeg");
    const std::string source = WithoutStamps(stamped, Target("nostamps.mpg"));
    std::string packets;
    RunCommand("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 " + ShellQuote(source),
               &packets);
    ASSERT_EQ(packets.find_first_of("0123456789"), std::string::npos) << "the fixture still has stamps";

    for (const char* name : {"15fps.mp4", "15fps.3gp"}) {
        SCOPED_TRACE(name);
        const std::string target = Target(name);
        const TranscodeResult result = test::RunTranscode(source, "", "-c:v mpeg4 -r 15 -an", target).result;
        ASSERT_TRUE(result.completed) << result.error;
        std::string out;
        RunCommand(
            "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames,duration "
            "-of csv=p=0 " +
                ShellQuote(target),
            &out);
        // 24 pictures at 30 fps last 0.8 s: at 15 fps about 12 pictures, not all 24 over twice the time.
        const double seconds = std::stod(out.substr(0, out.find(',')));
        const int frames = std::stoi(out.substr(out.find(',') + 1));
        EXPECT_NEAR(seconds, 0.8, 0.15);
        EXPECT_LE(frames, 14);
        EXPECT_GE(frames, 12);
    }
}

}  // namespace
}  // namespace orbisk
