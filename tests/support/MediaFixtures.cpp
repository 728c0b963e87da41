/*
 * Builds test media and measures it with the ffmpeg and ffprobe command-line tools. MakeMedia runs
 * ffmpeg with given arguments and caches the output under ORBISK_FIXTURE_DIR, in a folder named by
 * a hash of those arguments. The clip builders (phone clips with rotation tags, files whose first
 * streams mislead, HDR clips) all go through it, and one builder sometimes feeds another's output
 * back in. Probe and ProbeVideoFrames parse ffprobe output into key/value maps and frame lists.
 * FirstPicture and ComparablePicture decode one frame to RGB bytes for the colour checks at the
 * end, with external tools run through RunCommand and paths for the shell wrapped by ShellQuote.
 */
#include "support/MediaFixtures.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>

namespace fs = std::filesystem;

namespace orbisk::test {

// Wraps text in single quotes for the shell. An embedded quote closes the quoting, adds an escaped
// quote and reopens it, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Returns the command's exit status, or -1 when popen fails or the command did not exit normally.
// Standard output is read to its end even when out is null, before pclose waits for the command.
// Standard error is only captured when the command redirects it.
int RunCommand(const std::string& command, std::string* out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        if (out) out->append(buffer.data(), n);
    }
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// FNV-1a: the same arguments give the same folder in every run and build.
std::string ArgumentsKey(const std::string& ffmpegArgs) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : ffmpegArgs) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen hex digits plus the terminator; %016llx pads with zeros so every key has the same
    // length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace

// Returns the path of name built by ffmpeg from ffmpegArgs. The arguments are spliced into the
// shell command unquoted, so they may hold several options and quoted filter graphs. An existing
// file is returned without running ffmpeg, and a failing run throws with the command and ffmpeg's
// messages.
std::string MakeMedia(const std::string& name, const std::string& ffmpegArgs) {
    // The cache is keyed by the arguments as well as the name: two tests that
    // pick one name for different media, or a test whose arguments changed since
    // the last run, never get a file made for other arguments.
    fs::path dir = fs::path(ORBISK_FIXTURE_DIR) / ArgumentsKey(ffmpegArgs);
    fs::create_directories(dir);
    fs::path target = dir / name;
    // A file under its final name is complete, since it only gets there through the rename below.
    if (fs::exists(target)) return target.string();

    // Write under a private name, then rename: concurrent test processes never
    // see a half-written fixture.
    fs::path partial = dir / (".partial-" + std::to_string(getpid()) + "-" + name);
    // -y lets a leftover partial file from an earlier process with the same pid be overwritten,
    // and -nostdin keeps ffmpeg from reading input. 2>&1 routes ffmpeg's error messages into
    // output for the exception.
    std::string command =
        "ffmpeg -y -hide_banner -loglevel error -nostdin " + ffmpegArgs + " " + ShellQuote(partial.string()) + " 2>&1";
    std::string output;
    // An exit status of 0 alone is not taken as success; the file must exist too. Any partial file
    // is deleted before throwing.
    if (RunCommand(command, &output) != 0 || !fs::exists(partial)) {
        fs::remove(partial);
        throw std::runtime_error("fixture " + name + " failed: " + command + "\n" + output);
    }
    fs::rename(partial, target);
    return target.string();
}

namespace {
// Owns one per-process folder under the system temp directory. mkdtemp replaces the XXXXXX in the
// buffer itself, hence pattern.data(). The destructor removes the whole tree and discards errors
// through the error_code overload.
struct TempRoot {
    fs::path path;
    TempRoot() {
        std::string pattern = (fs::temp_directory_path() / "orbisk-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempRoot() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};
}  // namespace

std::string TempDir() {
    // As a function-local static, the folder is made on the first call, shared by all later calls
    // in the process, and removed at normal exit.
    static TempRoot root;
    return root.path.string();
}

// Deletes whatever an earlier call left under name, so each call hands back an empty folder.
std::string FreshTempFolder(const std::string& name) {
    const fs::path folder = fs::path(TempDir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

// Reads the bytes unchanged in binary mode; a file that cannot be opened yields an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing key and a key with an empty value both give an empty string.
std::string ProbeResult::Get(const std::string& key) const {
    auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// ffprobe's flat format names stream fields streams.stream.N.<field>. Streams are visited from N =
// 0 until an index has no codec_type, and the field of the first stream of the type is returned,
// or an empty string when no such stream exists.
std::string ProbeResult::Stream(const std::string& type, const std::string& field) const {
    for (int i = 0;; ++i) {
        std::string prefix = "streams.stream." + std::to_string(i) + ".";
        auto it = values.find(prefix + "codec_type");
        if (it == values.end()) return {};
        if (it->second == type) return Get(prefix + field);
    }
}

// Counts with the same walk as Stream, stopping at the first index without a codec_type.
int ProbeResult::StreamCount(const std::string& type) const {
    int count = 0;
    for (int i = 0;; ++i) {
        auto it = values.find("streams.stream." + std::to_string(i) + ".codec_type");
        if (it == values.end()) return count;
        if (it->second == type) ++count;
    }
}

// ok stays false when ffprobe exits non-zero, leaving values empty. Each key=value line is split
// at its first '=', and surrounding double quotes are removed, so a quoted "video" is stored as
// video.
ProbeResult Probe(const std::string& path) {
    ProbeResult result;
    std::string out;
    int rc = RunCommand("ffprobe -v error -show_format -show_streams -of flat " + ShellQuote(path), &out);
    if (rc != 0) return result;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        result.values[line.substr(0, eq)] = value;
    }
    result.ok = true;
    return result;
}

// Each output line is read as the key-frame flag (1 for a key frame) before the comma and the
// best-effort time in seconds after it. The command's exit status is ignored, so a failure simply
// yields no lines.
std::vector<FrameEntry> ProbeVideoFrames(const std::string& path) {
    std::vector<FrameEntry> frames;
    std::string out;
    RunCommand(
        "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time,key_frame "
        "-of csv=p=0 " +
            ShellQuote(path),
        &out);
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        FrameEntry entry;
        entry.key = line.substr(0, comma) == "1";
        // Lines whose time is not a number, such as N/A, are dropped, because std::stod throws for
        // them.
        try {
            entry.time = std::stod(line.substr(comma + 1));
        } catch (...) {
            continue;
        }
        frames.push_back(entry);
    }
    // Sorted so callers get frames in ascending time, whatever order the lines came in.
    std::sort(frames.begin(), frames.end(), [](const FrameEntry& a, const FrameEntry& b) { return a.time < b.time; });
    return frames;
}

// Four 90x160 tiles stacked two by two give a 180x320 upright picture: red top left, lime top
// right, blue bottom left, yellow bottom right. A rotation other than 90, 180 or 270 leaves it
// unturned through the null filter. The coded clip and its tagged copy are cached as two separate
// fixtures.
std::string PhoneClip(int rotation) {
    // The stream's rotation is undone by turning the other way, so the coded
    // picture is the upright one turned by the tag's own reading.
    std::string turn = "null";
    if (rotation == 90) turn = "transpose=clock";
    if (rotation == 180) turn = "hflip,vflip";
    if (rotation == 270) turn = "transpose=cclock";
    const std::string coded =
        MakeMedia("phone-coded-" + std::to_string(rotation) + ".mp4",
                  "-f lavfi -i \"color=c=red:s=90x160:d=1[a];color=c=lime:s=90x160:d=1[b];color=c=blue:s=90x160:d=1[c];"
                  "color=c=yellow:s=90x160:d=1[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack," +
                      turn +
                      "\" "
                      "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 -pix_fmt yuv420p -c:a "
                      "aac -shortest");
    // -c copy keeps the coded pictures, so only the rotate tag on the first video stream differs
    // from the coded clip.
    return MakeMedia("phone-" + std::to_string(rotation) + ".mp4",
                     "-i " + ShellQuote(coded) + " -c copy -metadata:s:v:0 rotate=" + std::to_string(rotation));
}

namespace {

// Reads the four bytes starting at at as a big-endian unsigned size. data.at throws
// std::out_of_range when fewer than four bytes remain.
uint32_t BoxSize(const std::string& data, size_t at) {
    uint32_t size = 0;
    for (size_t i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(data.at(at + i));
    return size;
}

// (type, offset, size) of the boxes from `begin` to `end`; plain 32-bit sizes only,
// which is all a fixture of a few kilobytes has.
std::vector<std::tuple<std::string, size_t, size_t>> Boxes(const std::string& data, size_t begin, size_t end) {
    std::vector<std::tuple<std::string, size_t, size_t>> boxes;
    // A box needs at least its 8-byte header (size and type) to be read.
    while (begin + 8 <= end) {
        const size_t size = BoxSize(data, begin);
        // Sizes 0 and 1, which MP4 uses for to-the-end and 64-bit boxes, are rejected here, along
        // with boxes that overrun end.
        if (size < 8 || begin + size > end) throw std::runtime_error("fixture: unexpected MP4 box layout");
        boxes.emplace_back(data.substr(begin + 4, 4), begin, size);
        begin += size;
    }
    return boxes;
}

// The muxer writes the cover art (moov/udta/meta/ilst/covr) after the tracks, and
// the demuxer lists streams in the order it meets them: moving the udta box up to
// just after mvhd makes the cover the first stream. Chunk offsets point into mdat,
// which stays where it is, so nothing else changes.
std::string MoveCoverFirst(const std::string& data) {
    // Only the first moov box is rewritten. Its children are reordered as mvhd, udta, then the
    // rest in their old order.
    for (const auto& [type, offset, size] : Boxes(data, 0, data.size())) {
        if (type != "moov") continue;
        const auto children = Boxes(data, offset + 8, offset + size);
        std::string mvhd, udta, rest;
        for (const auto& [childType, childOffset, childSize] : children) {
            const std::string bytes = data.substr(childOffset, childSize);
            if (childType == "mvhd")
                mvhd = bytes;
            else if (childType == "udta")
                udta = bytes;
            else
                rest += bytes;
        }
        if (mvhd.empty() || udta.empty()) throw std::runtime_error("fixture: no cover art to move");
        std::string moved = data;
        // The new children are exactly the bytes of the old ones, so the replaced span keeps its
        // length of size - 8. The moov header and every offset after it stay valid.
        moved.replace(offset + 8, size - 8, mvhd + udta + rest);
        return moved;
    }
    throw std::runtime_error("fixture: no moov box");
}

}  // namespace

// Input 0 is a one-frame 64x64 red picture and input 2 is mono 22050 Hz audio, so the first video
// and first audio streams are the misleading ones. The blue 160x120 25 fps video and the stereo
// 44100 Hz audio come second. Any extension other than mkv gives the MP4 form.
std::string FirstStreamsMislead(const std::string& extension) {
    const std::string inputs =
        "-f lavfi -i color=c=red:s=64x64:d=0.04 -f lavfi -i color=c=blue:s=160x120:rate=25:d=1 "
        "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 "
        "-f lavfi -i sine=frequency=660:sample_rate=44100:duration=1 "
        "-map 0:v -map 1:v -map 2:a -map 3:a -c:v:0 png -c:v:1 mpeg4 -ac:a:0 1 -ac:a:1 2 ";
    // In Matroska every stream's disposition is cleared, and default_mode passthrough adds no
    // default flags of its own, so no stream is marked as the one to pick.
    if (extension == "mkv")
        return MakeMedia("mislead.mkv", inputs +
                                            "-c:a pcm_s16le -disposition:v:0 0 -disposition:v:1 0 "
                                            "-disposition:a:0 0 -disposition:a:1 0 -default_mode passthrough");
    // In MP4 the picture is an attached_pic and the second streams carry the default flag. The
    // cover still sits after the tracks, which MoveCoverFirst then changes.
    const std::string written =
        MakeMedia("mislead-cover-last.mp4", inputs +
                                                "-c:a aac -disposition:v:0 attached_pic -disposition:v:1 default "
                                                "-disposition:a:0 0 -disposition:a:1 default");
    const fs::path target = fs::path(written).parent_path() / "mislead-cover-first.mp4";
    // Cached under its own name beside the written file, which already sits in the folder keyed by
    // the shared arguments.
    if (fs::exists(target)) return target.string();
    std::ifstream in(written, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Written under a private name, then renamed, as MakeMedia does.
    const fs::path partial = target.parent_path() / (".partial-" + std::to_string(getpid()) + "-cover-first.mp4");
    // The temporary ofstream is flushed and closed at the end of this statement, before the
    // rename.
    std::ofstream(partial, std::ios::binary) << MoveCoverFirst(bytes.str());
    fs::rename(partial, target);
    return target.string();
}

// Classifies each channel of the RGB triple at x, y as 0 (below 40), 255 (above 215) or ? (in
// between), so a pixel of 250,12,8 reads 255,0,0. Coordinates off the picture give outside.
std::string RgbPicture::ColourAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return "outside";
    std::string text;
    for (int c = 0; c < 3; ++c) {
        const int value = pixels[(static_cast<size_t>(y) * width + x) * 3 + c];
        if (!text.empty()) text += ",";
        text += value < 40 ? "0" : value > 215 ? "255" : "?";
    }
    return text;
}

// Runs ffmpeg twice: the first run greps the s:WxH size from showinfo's log, and the second writes
// the first frame as rgb24 bytes. A missing size, or a byte count other than width × height × 3,
// yields an empty picture.
RgbPicture FirstPicture(const std::string& path) {
    RgbPicture picture;
    // showinfo sees the picture after the tool's own turning, so its size is the shown one.
    std::string size;
    RunCommand("ffmpeg -nostdin -hide_banner -i " + ShellQuote(path) +
                   " -frames:v 1 -vf showinfo -f null - 2>&1 | grep -o ' s:[0-9]*x[0-9]*' | head -1",
               &size);
    if (std::sscanf(size.c_str(), " s:%dx%d", &picture.width, &picture.height) != 2) return {};
    std::string data;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -", &data);
    picture.pixels.assign(data.begin(), data.end());
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 3) return {};
    return picture;
}

}  // namespace orbisk::test

namespace orbisk::test {

// True for the two PQ kinds; the other two are HLG.
bool IsPq(HdrKind kind) { return kind == HdrKind::PqMp4Mastering || kind == HdrKind::PqMp4Turned270; }

// Gives the kind's enumerator name, used in fixture file names; '?' covers values outside the
// enum.
const char* HdrKindName(HdrKind kind) {
    switch (kind) {
        case HdrKind::PqMp4Mastering: return "PqMp4Mastering";
        case HdrKind::HlgMp4: return "HlgMp4";
        case HdrKind::HlgMovTurned90: return "HlgMovTurned90";
        case HdrKind::PqMp4Turned270: return "PqMp4Turned270";
    }
    return "?";
}

// Each kind gets its own file. PQ kinds use the smpte2084 transfer and a 192x108 picture, HLG
// kinds arib-std-b67 and 128x72. zscale converts the BT.709 test pattern into BT.2020 with that
// transfer at 10 bits, and the colour tags are written both in the x265 parameters and on the
// output stream. Only PqMp4Mastering carries mastering display and content light data; the turned
// kinds get a rotate tag, and HlgMovTurned90 alone is a .mov.
std::string HdrClip(HdrKind kind) {
    const bool pq = IsPq(kind);
    const bool big = kind == HdrKind::PqMp4Mastering || kind == HdrKind::PqMp4Turned270;
    const std::string transfer = pq ? "smpte2084" : "arib-std-b67";
    std::string x265 = "log-level=error:colorprim=bt2020:transfer=" + transfer + ":colormatrix=bt2020nc";
    if (kind == HdrKind::PqMp4Mastering)
        x265 +=
            ":master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)"
            ":max-cll=1000,400";
    std::string args = std::string("-f lavfi -i testsrc2=size=") + (big ? "192x108" : "128x72") +
                       ":rate=10:duration=1 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                       "-vf zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=" +
                       transfer +
                       ":p=bt2020:m=bt2020nc:r=tv:npl=100,format=yuv420p10le "
                       "-c:v libx265 -x265-params " +
                       ShellQuote(x265) + " -color_primaries bt2020 -color_trc " + transfer +
                       " -colorspace bt2020nc -color_range tv -tag:v hvc1 -c:a aac -shortest";
    if (kind == HdrKind::HlgMovTurned90) args += " -metadata:s:v:0 rotate=90";
    if (kind == HdrKind::PqMp4Turned270) args += " -metadata:s:v:0 rotate=270";
    return MakeMedia(std::string("hdr-") + HdrKindName(kind) + (kind == HdrKind::HlgMovTurned90 ? ".mov" : ".mp4"),
                     args);
}

// Stream-copies the PqMp4Mastering clip and has the hevc_metadata filter rewrite only the
// colour_primaries and matrix_coefficients fields of the HEVC bitstream.
std::string UntaggedPqClip() {
    return MakeMedia("hdr-untagged.mp4", "-i " + ShellQuote(HdrClip(HdrKind::PqMp4Mastering)) +
                                             " -c copy -bsf:v hevc_metadata=colour_primaries=2:matrix_coefficients=2");
}

// Decodes one frame, applies filters if given, then scales it to width × height, reading the
// source as BT.709 limited range, and returns its rgb24 bytes. For example, 64x36 must give 6912
// bytes; any other count returns an unset picture.
RgbPicture ComparablePicture(const std::string& path, const std::string& filters, int width, int height) {
    const std::string graph = (filters.empty() ? "" : filters + ",") + "scale=" + std::to_string(width) + ":" +
                              std::to_string(height) + ":in_color_matrix=bt709:in_range=tv,format=rgb24";
    std::string data;
    RunCommand(
        "ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -vf " + ShellQuote(graph) + " -frames:v 1 -f rawvideo -",
        &data);
    RgbPicture picture;
    if (data.size() != static_cast<size_t>(width) * height * 3) return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(data.begin(), data.end());
    return picture;
}

// Gives the mean absolute difference per channel in R, G, B order, so pixels (10,20,30) against
// (13,20,25) give 3, 0 and 5. Pictures of different size, or empty ones, give 255 in each channel,
// the largest possible difference.
std::vector<double> MeanAbsoluteDifference(const RgbPicture& a, const RgbPicture& b) {
    std::vector<double> sums(3, 0.0);
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return {255, 255, 255};
    for (size_t i = 0; i < a.pixels.size(); ++i) sums[i % 3] += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    for (double& sum : sums) sum /= static_cast<double>(a.pixels.size() / 3);
    return sums;
}

// Averages (max − min) / max over all pixels, so 200,100,100 counts 0.5 and grey counts 0. Black
// pixels add nothing but still count in the divisor.
double MeanSaturation(const RgbPicture& picture) {
    if (picture.pixels.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
        const int high = std::max({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]});
        const int low = std::min({picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]});
        if (high > 0) sum += static_cast<double>(high - low) / high;
    }
    return sum / static_cast<double>(picture.pixels.size() / 3);
}

}  // namespace orbisk::test
