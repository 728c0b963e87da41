// MPEG video in a programme stream: every picture reads back with a time of
// its own, also where an I picture's sequence and group headers end one pack
// and its picture start code comes in the next.
//
// The reader times a picture by the pack that holds its picture start code, so
// such a picture would take the next pack's stamp, which is the next
// picture's. Where that happens depends on nothing but byte counts, so the
// test makes it happen: it pads the picture before an I picture with zero
// bytes (allowed before any start code) until a pack ends exactly where a case
// wants it, judged on FFmpeg's own muxer output, then writes the same pictures
// through the engine's OutputMuxer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/transcode/OutputMuxer.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orbisk {
namespace {

using test::RunCommand;
using test::ShellQuote;

constexpr AVRational kFrameBase{1, 25};

// A short MPEG-1 film cut into pictures as its encoder wrote them: each I
// picture begins with a sequence and a group header.
struct Film {
    AVCodecParameters* par = nullptr;
    std::vector<std::vector<uint8_t>> pictures;
    ~Film() { avcodec_parameters_free(&par); }
};

void ReadFilm(Film& film) {
    const std::string path = test::MakeMedia(
        "film.m1v", "-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 12 -c:v mpeg1video -g 6 -bf 0 -f mpeg1video");
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    film.par = avcodec_parameters_alloc();
    avcodec_parameters_copy(film.par, input->streams[0]->codecpar);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        film.pictures.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
}

// Picture n is stamped n frames in (on kFrameBase).
AVPacket* PacketOf(const std::vector<uint8_t>& picture, int n) {
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(picture.size()));
    std::memcpy(packet->data, picture.data(), picture.size());
    packet->pts = packet->dts = n;
    packet->duration = 1;
    return packet;
}

// The pictures as FFmpeg's programme-stream muxer writes them, untouched.
std::vector<uint8_t> MuxedByFfmpeg(const AVCodecParameters* par, const std::vector<std::vector<uint8_t>>& pictures) {
    AVFormatContext* context = nullptr;
    avformat_alloc_output_context2(&context, nullptr, "mpeg", nullptr);
    avio_open_dyn_buf(&context->pb);
    AVStream* stream = avformat_new_stream(context, nullptr);
    avcodec_parameters_copy(stream->codecpar, par);
    stream->avg_frame_rate = av_inv_q(kFrameBase);
    std::vector<uint8_t> bytes;
    if (avformat_write_header(context, nullptr) >= 0) {
        for (size_t n = 0; n < pictures.size(); ++n) {
            AVPacket* packet = PacketOf(pictures[n], static_cast<int>(n));
            av_packet_rescale_ts(packet, kFrameBase, stream->time_base);
            av_interleaved_write_frame(context, packet);
            av_packet_free(&packet);
        }
        av_write_trailer(context);
    }
    uint8_t* data = nullptr;
    const int size = avio_close_dyn_buf(context->pb, &data);
    bytes.assign(data, data + size);
    av_free(data);
    avformat_free_context(context);
    return bytes;
}

// The pictures written to `path` through the engine's muxer.
void MuxedByEngine(const AVCodecParameters* par, const std::vector<std::vector<uint8_t>>& pictures,
                   const std::string& path) {
    AVCodecContext* encoder = avcodec_alloc_context3(nullptr);
    avcodec_parameters_to_context(encoder, par);
    encoder->time_base = kFrameBase;
    encoder->flags |= AV_CODEC_FLAG_BITEXACT;  // no encoder is open to name
    OutputMuxer muxer;
    std::string error;
    ASSERT_TRUE(muxer.Create(path, "", false, error)) << error;
    ASSERT_NE(muxer.AddStream(AVMEDIA_TYPE_VIDEO, nullptr), nullptr);
    ASSERT_TRUE(muxer.StreamReady(0, encoder, av_inv_q(kFrameBase), error)) << error;
    for (size_t n = 0; n < pictures.size(); ++n) {
        AVPacket* packet = PacketOf(pictures[n], static_cast<int>(n));
        ASSERT_TRUE(muxer.Write(0, packet, kFrameBase, error)) << error;
        av_packet_free(&packet);
    }
    ASSERT_TRUE(muxer.Finish(error)) << error;
    avcodec_free_context(&encoder);
}

// Where each video packet's payload ends, counted in bytes of the video
// stream: the places where the stream passes from one pack to the next.
std::vector<int64_t> PackEnds(const std::vector<uint8_t>& d) {
    std::vector<int64_t> ends;
    int64_t position = 0;
    size_t i = 0;
    while (i + 6 <= d.size() && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
        const int code = d[i + 3];
        if (code == 0xB9) break;
        if (code == 0xBA) {  // an MPEG-1 pack header
            i += 12;
            continue;
        }
        const size_t length = 6 + ((d[i + 4] << 8) | d[i + 5]);
        if (code == 0xE0) {
            size_t j = i + 6;
            while (d[j] == 0xFF) ++j;
            if ((d[j] & 0xC0) == 0x40) j += 2;
            j += (d[j] & 0xF0) == 0x30 ? 10 : (d[j] & 0xF0) == 0x20 ? 5 : 1;
            position += static_cast<int64_t>(i + length - j);
            ends.push_back(position);
        }
        i += length;
    }
    return ends;
}

int64_t PictureStartCode(const std::vector<uint8_t>& picture) {
    for (size_t i = 0; i + 3 < picture.size(); ++i)
        if (picture[i] == 0 && picture[i + 1] == 0 && picture[i + 2] == 1 && picture[i + 3] == 0)
            return static_cast<int64_t>(i);
    return -1;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Video decoding times (90 kHz ticks) as ffprobe reads them, in file order.
std::vector<long long> ReadBackTimes(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -select_streams v -show_entries packet=dts -of csv=p=0 " + ShellQuote(path), &out);
    std::vector<long long> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        times.push_back(line.empty() || line == "N/A" ? -1 : std::stoll(line));
    return times;
}

// Whether the pictures read back one frame apart. The reader gives the second
// picture the first one's decoding time in every programme stream (it keeps a
// place for reordered pictures until it knows there are none), so the count
// starts there.
bool OneFrameApart(const std::vector<long long>& times) {
    for (size_t i = 2; i < times.size(); ++i)
        if (times[i] - times[i - 1] != 3600) return false;
    return true;
}

TEST(ProgramStreamPictures, EveryPictureReadsBackWithATimeOfItsOwn) {
    Film film;
    ReadFilm(film);
    ASSERT_EQ(film.pictures.size(), 12u);
    // The second I picture, and the bytes before its picture start code.
    constexpr size_t kPicture = 6;
    const int64_t headers = PictureStartCode(film.pictures[kPicture]);
    ASSERT_GT(headers, 8);
    const std::vector<uint8_t> group(film.pictures[kPicture].begin() + headers - 8,
                                     film.pictures[kPicture].begin() + headers - 4);
    ASSERT_EQ(group, (std::vector<uint8_t>{0, 0, 1, 0xB8})) << "the I picture should lead with a group header";

    const struct {
        const char* name;
        int64_t cut;         // where a pack ends, in bytes from the picture start code
        bool stampTakenOff;  // the engine's file differs from FFmpeg's muxer output
    } cases[] = {
        {"picture start code begins the next pack", 0, true},
        {"group header begins the next pack", -8, true},
        {"sequence header cut after two bytes", 2 - headers, true},
        {"picture begins the next pack", -headers, false},
        {"picture start code cut after its first byte", 1, false},
        {"picture start code whole before the pack ends", 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pad the picture before until a pack ends at the cut: each try moves
        // the cut on to the next pack end, and tries again where the padding
        // changed the packs' headers (a frame start more or less in a pack).
        std::vector<std::vector<uint8_t>> pictures = film.pictures;
        std::vector<uint8_t> reference;
        bool found = false;
        int tries = 0;
        for (int64_t padding = 0; tries < 100 && !found; ++tries) {
            pictures[kPicture - 1].resize(film.pictures[kPicture - 1].size() + padding, 0);
            reference = MuxedByFfmpeg(film.par, pictures);
            int64_t cutAt = headers + c.cut;
            for (size_t n = 0; n < kPicture; ++n) cutAt += static_cast<int64_t>(pictures[n].size());
            int64_t step = 1;
            for (int64_t end : PackEnds(reference))
                if (end >= cutAt) {
                    step = end - cutAt;
                    break;
                }
            found = step == 0;
            padding += step;
        }
        ASSERT_TRUE(found) << "no padding puts a pack end there";
        const std::string plain = test::TempDir() + "/plain.mpg";
        WriteFile(plain, reference);
        const std::string ours = test::TempDir() + "/ours.mpg";
        std::remove(ours.c_str());
        MuxedByEngine(film.par, pictures, ours);
        if (HasFatalFailure()) return;

        // The fixture shows the fault exactly where the engine takes a stamp
        // off, and the cases left alone read back right as FFmpeg wrote them.
        const std::vector<long long> plainTimes = ReadBackTimes(plain);
        ASSERT_EQ(plainTimes.size(), pictures.size());
        EXPECT_EQ(OneFrameApart(plainTimes), !c.stampTakenOff);

        const std::vector<uint8_t> written = ReadFile(ours);
        ASSERT_EQ(written.size(), reference.size()) << "the packs should be cut as FFmpeg cuts them";
        EXPECT_EQ(written != reference, c.stampTakenOff);

        // A picture whose pack lost its stamp is timed from the one before: exactly.
        const std::vector<long long> times = ReadBackTimes(ours);
        ASSERT_EQ(times.size(), pictures.size());
        EXPECT_TRUE(OneFrameApart(times)) << testing::PrintToString(times);
        std::string complaints;
        RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(ours) + " -f null - 2>&1", &complaints);
        EXPECT_EQ(complaints, "");
    }
}

}  // namespace
}  // namespace orbisk
