// Keeps the audio time stamps of MPEG programme streams (.mpg, .vob) readable.
//
// The programme-stream muxer cuts the audio into packs of a fixed size and
// stamps each pack with the time of the first audio frame that starts in it,
// as the standard says. When a frame starts in the last few bytes of a pack,
// its header is only complete in the next pack, and FFmpeg's reader (and the
// players built on it) then gives that frame the next pack's time stamp, which
// belongs to the frame after it: two frames read back with one time stamp
// ("non monotonically increasing dts"), whatever the mux rate or delay.
//
// The guard sits between the muxer and the file. It follows every audio pack
// written, knows where each frame starts (the muxer was handed whole frames),
// and takes the time stamp off the pack after such a split header. Frames
// there are then timed from the frame before, which is exact for audio, and
// the next pack carries a time stamp again. Nothing else changes: the packs
// keep their sizes and every other byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

struct AVFormatContext;
struct AVOutputFormat;

namespace orbisk {

class ProgramStreamGuard {
public:
    // Whether the muxer writes MPEG programme streams.
    static bool Applies(const AVOutputFormat* format);

    // Learns which pack id carries which stream, as the muxer numbers them
    // (its header is written with these streams).
    void Setup(const AVFormatContext* context);

    // A packet of `size` bytes handed to the muxer for stream `index`, in the
    // order handed: its first byte starts a frame.
    void NoteFrame(int index, int size);

    // Bytes on their way to the file, in order and in chunks of any size.
    // Returns the bytes ready to write (whole packs, patched where needed);
    // the rest waits for the next call or for Flush.
    std::vector<uint8_t> Take(const uint8_t* data, int size);
    // Whatever is still held back (a pack cut short at the end).
    std::vector<uint8_t> Flush();

    // How many time stamps were taken off so far.
    int Removed() const { return m_removed; }

private:
    struct Audio {
        int64_t position = 0;        // bytes of this stream written so far
        int64_t noted = 0;           // bytes handed to the muxer so far
        std::deque<int64_t> starts;  // frame starts not yet written
        bool dropNextStamp = false;  // the last pack ended inside a frame header
    };
    // Length of the whole unit (pack header, system header, packet) at the
    // start of data, 0 when more bytes are needed to know, -1 when the bytes
    // are no start code at all.
    static int64_t UnitLength(const uint8_t* data, std::size_t size);
    void Inspect(uint8_t* unit, std::size_t size);
    Audio* AudioFor(int startCode, const uint8_t* payload, std::size_t payloadSize, std::size_t& extraHeader);

    std::map<int, int> m_streamByPackId;  // pack id (0xC0.., or 0x100 + sub id) -> stream
    std::map<int, Audio> m_audio;         // by stream index
    std::vector<uint8_t> m_pending;
    bool m_lost = false;  // the bytes stopped looking like packs: pass them on untouched
    int m_removed = 0;
};

}  // namespace orbisk
