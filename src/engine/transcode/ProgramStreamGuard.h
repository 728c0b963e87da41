// Keeps the time stamps of MPEG programme streams (.mpg, .vob) readable.
//
// The programme-stream muxer cuts each stream into packs of a fixed size and
// stamps each pack with the time of the first frame that starts in it, as the
// standard says. When a frame starts in the last few bytes of a pack, its
// header (an audio frame header; a picture's headers up to its picture start
// code) is only complete in the next pack, and FFmpeg's reader (and the players built on it) then gives
// that frame the next pack's time stamp, which belongs to the frame after it.
// The frames after it are timed from that one until the next stamp, so two
// frames read back with one time stamp ("non monotonically increasing dts"),
// whatever the mux rate or delay. Small pictures (a still scene at a low bit
// rate) put many frame starts in every pack, so sooner or later one is cut.
//
// The guard sits between the muxer and the file. It follows every pack of the
// audio and MPEG video streams, knows where each frame starts (the muxer was
// handed whole frames), and takes the time stamp off the pack after such a
// split header. Frames there are then timed from the frame before (exact for
// audio and for pictures at a steady rate), and the next pack carries a time
// stamp again. Nothing else changes: the packs keep their sizes and every
// other byte.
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

    // A packet handed to the muxer for stream `index`, in the order handed:
    // its first byte starts a frame.
    void NoteFrame(int index, const uint8_t* data, int size);

    // Bytes on their way to the file, in order and in chunks of any size.
    // Returns the bytes ready to write (whole packs, patched where needed);
    // the rest waits for the next call or for Flush.
    std::vector<uint8_t> Take(const uint8_t* data, int size);
    // Whatever is still held back (a pack cut short at the end).
    std::vector<uint8_t> Flush();

    // How many time stamps were taken off so far.
    int Removed() const { return m_removed; }

private:
    struct Frame {
        int64_t start = 0;   // the frame's first byte in its stream
        int64_t timedAt = 0;  // where the reader looks for the pack that gives its time
    };
    struct Tracked {
        bool pictures = false;       // MPEG video: frames are timed at their picture start code
        int64_t headerReach = 0;     // bytes from timedAt on that must be in one pack to be read there
        int64_t position = 0;        // bytes of this stream written so far
        int64_t noted = 0;           // bytes handed to the muxer so far
        std::deque<Frame> starts;    // frames not yet started in a written pack
        Frame current{-1, -1};       // the last frame that started in a written pack
        bool dropNextStamp = false;  // the last pack ended inside the bytes that time a frame
    };
    // Length of the whole unit (pack header, system header, packet) at the
    // start of data, 0 when more bytes are needed to know, -1 when the bytes
    // are no start code at all.
    static int64_t UnitLength(const uint8_t* data, std::size_t size);
    void Inspect(uint8_t* unit, std::size_t size);
    // Follows the stream `index`, carried in packs of `packId`.
    void Track(int packId, int index, bool pictures, int64_t headerReach);
    Tracked* TrackedFor(int startCode, const uint8_t* payload, std::size_t payloadSize, std::size_t& extraHeader);

    std::map<int, int> m_streamByPackId;  // pack id (0xC0.., 0xE0.., or 0x100 + sub id) -> stream
    std::map<int, Tracked> m_tracked;     // by stream index
    std::vector<uint8_t> m_pending;
    bool m_lost = false;  // the bytes stopped looking like packs: pass them on untouched
    int m_removed = 0;
};

}  // namespace orbisk
