// Picture memory for the preview decoder's video decoders: buffers handed out to
// FFmpeg (AVCodecContext::get_buffer2) from large blocks that are kept and reused,
// instead of memory asked from the system for every picture and given back to it.
//
// Why: a 1080p picture takes about 3 MB, and a whole group of pictures (which a step
// back at a key frame decodes) about 780 MB. glibc serves blocks that large with mmap
// and unmaps them when freed, so every picture would be fresh pages, faulted in 4 KiB
// at a time: at 1080p that costs more than decoding the picture. Here the blocks are
// mapped once, 2 MiB aligned and advised MADV_HUGEPAGE (so a first touch faults a huge
// page at a time where the kernel has them), and a picture freed goes back to the
// pool's free list for the next one.
//
// Layout: every buffer is one slot of the same size (the largest picture asked for),
// holding all planes of one picture, each plane aligned to 64 bytes and followed by
// AV_INPUT_BUFFER_PADDING_SIZE bytes, with the dimensions and line sizes the codec
// asks for (avcodec_align_dimensions2). Pictures the pool does not serve go to
// FFmpeg's own allocator: codecs that cannot take outside buffers (no
// AV_CODEC_CAP_DR1), palette and hardware formats, a picture larger than the slots
// while slots of the old size are still in use, and any picture that would take the
// pool past its byte limit. So the limit bounds only what the pool keeps; decoding
// never fails for want of a slot.
//
// Threads: frame threads call get_buffer2 and the frames' owners (the decoder, its
// read-ahead worker) free buffers on theirs; one mutex guards the free list.
//
// Lifetime: the pool is reference-counted. Each buffer out holds a reference, so a
// frame kept by anyone stays valid after the pool's owner (and its codecs) are gone;
// the blocks are unmapped when the owner has let go and the last buffer came back.
// A decoder that opens its next source keeps its pool when that source's pictures have
// the size and format the slots were made for (MediaDecoder::LoadFile): the next row
// selected, often of the same size, finds its memory faulted in already (at 1080p the
// first step back at a key frame of a source opened again took a median 378 ms against
// 523 ms after closing first, on the decoder bench). Closing the source (CloseFile) lets
// it go. So at most one pool, within its limit, outlives a source, and only in a decoder
// that opens another.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orbisk {

class FramePool {
public:
    // `limitBytes`: at most this much picture memory is kept (0: no limit).
    explicit FramePool(size_t limitBytes = 0);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // Makes `context` take its pictures from this pool; before avcodec_open2. The pool
    // must outlive the context (its frame threads call back into it); the frames need not.
    void Attach(AVCodecContext* context);

    void SetLimit(size_t limitBytes);

    struct Figures {
        size_t KeptBytes = 0;  // blocks mapped
        size_t SlotBytes = 0;  // the size of one slot
        int Width = 0;         // the picture the slots were sized for, as its stream states it
        int Height = 0;
        int Format = -1;         // its AVPixelFormat
        size_t BuffersOut = 0;   // slots handed out and not yet back
        long long Served = 0;    // pictures served from slots since the pool was made
        long long PassedOn = 0;  // pictures left to FFmpeg's allocator
    };
    Figures Count() const;

    struct State;  // shared with the buffers out

private:
    State* m_state;
};

}  // namespace orbisk
