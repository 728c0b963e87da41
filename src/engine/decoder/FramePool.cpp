#include "engine/decoder/FramePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace orbisk {

namespace {

// Plane starts and line sizes: what the widest SIMD code FFmpeg may run expects.
constexpr size_t kAlign = 64;
// Decoders and converters read (never write) a little past a plane's last line.
constexpr size_t kPlanePadding = AV_INPUT_BUFFER_PADDING_SIZE + kAlign;
constexpr size_t kHugePage = size_t{2} << 20;
// Blocks of about this size: few mappings, little left unused at a block's end.
constexpr size_t kBlockTarget = size_t{64} << 20;

size_t RoundUp(size_t value, size_t step) { return (value + step - 1) / step * step; }

struct Block {
    uint8_t* base = nullptr;
    size_t bytes = 0;
};

// Maps `bytes` (a multiple of kHugePage) on a kHugePage boundary, so that the kernel
// can back it with huge pages; null when the system refuses.
uint8_t* MapBlock(size_t bytes) {
    const size_t span = bytes + kHugePage;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = RoundUp(raw, kHugePage);
    if (start > raw) munmap(mapped, start - raw);
    const uintptr_t end = start + bytes;
    if (raw + span > end) munmap(reinterpret_cast<void*>(end), raw + span - end);
    auto* base = reinterpret_cast<uint8_t*>(start);
    // Only advice: where huge pages are off, the block works with small ones.
    madvise(base, bytes, MADV_HUGEPAGE);
    return base;
}

// Where each plane of a picture lies in its slot.
struct Layout {
    int linesize[4] = {};
    size_t offset[4] = {};
    int planes = 0;
    size_t bytes = 0;
};

bool PlanLayout(AVCodecContext* context, const AVFrame* frame, Layout& layout) {
    const auto format = static_cast<AVPixelFormat>(frame->format);
    int width = frame->width;
    int height = frame->height;
    if (width <= 0 || height <= 0) return false;
    // The codec's own needs: whole macroblocks, and line sizes its SIMD code can step by.
    int lineAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &width, &height, lineAlign);
    // Widen the lines until every plane's line size suits both that code and ours; the
    // planes keep their ratio to one another (a chroma line stays half a luma line).
    bool aligned = false;
    for (int step = 1; step <= 4096 && !aligned; step *= 2) {
        const int lineWidth = (width + step - 1) / step * step;
        if (av_image_fill_linesizes(layout.linesize, format, lineWidth) < 0) return false;
        aligned = true;
        for (int i = 0; i < 4; ++i) {
            const int need = lineAlign[i] > 0 ? lineAlign[i] : 1;
            if (layout.linesize[i] % static_cast<int>(kAlign) != 0 || layout.linesize[i] % need != 0) aligned = false;
        }
    }
    if (!aligned) return false;
    size_t sizes[4] = {};
    const ptrdiff_t lines[4] = {layout.linesize[0], layout.linesize[1], layout.linesize[2], layout.linesize[3]};
    if (av_image_fill_plane_sizes(sizes, format, height, lines) < 0) return false;
    size_t offset = 0;
    layout.planes = 0;
    for (int i = 0; i < 4 && sizes[i] > 0; ++i) {
        layout.offset[i] = offset;
        offset += RoundUp(sizes[i] + kPlanePadding, kAlign);
        ++layout.planes;
    }
    layout.bytes = offset;
    return layout.planes > 0;
}

bool PoolableFormat(int format) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return desc && !(desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM));
}

}  // namespace

struct FramePool::State {
    struct Slot {
        State* state = nullptr;
        uint8_t* data = nullptr;
    };

    std::atomic<long> refs{1};  // the owner's, and one for each buffer out
    mutable std::mutex mutex;
    size_t limit = 0;
    size_t slotBytes = 0;
    int width = 0;  // the picture slotBytes was sized for
    int height = 0;
    int format = -1;
    size_t kept = 0;
    std::vector<Block> blocks;
    std::deque<Slot> slots;  // stable addresses: buffers out point at theirs
    std::vector<Slot*> free;
    size_t out = 0;
    long long served = 0;
    long long passedOn = 0;

    ~State() { DropBlocks(); }

    void DropBlocks() {
        for (const Block& block : blocks) munmap(block.base, block.bytes);
        blocks.clear();
        slots.clear();
        free.clear();
        kept = 0;
    }

    static void Unref(State* state) {
        if (state->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete state;
    }

    // A slot of at least `bytes`, or null: the caller then leaves the picture to FFmpeg.
    Slot* Take(size_t bytes, const AVCodecContext* context) {
        std::lock_guard<std::mutex> lock(mutex);
        if (bytes > slotBytes) {
            // Larger pictures than before (the first one, or a source whose size grew):
            // the old slots can go once none is out.
            if (out > 0) return PassOn();
            DropBlocks();
            slotBytes = RoundUp(bytes, kAlign);
            // As the stream states it (a picture may be asked for larger, coded sizes).
            width = context->width;
            height = context->height;
            format = context->pix_fmt;
        }
        if (free.empty() && !AddBlock()) return PassOn();
        Slot* slot = free.back();
        free.pop_back();
        ++out;
        ++served;
        refs.fetch_add(1, std::memory_order_relaxed);
        return slot;
    }

    Slot* PassOn() {
        ++passedOn;
        return nullptr;
    }

    bool AddBlock() {
        // Under a small limit, smaller blocks: a few of them fit it.
        const size_t target = limit > 0 ? std::min(kBlockTarget, limit / 8) : kBlockTarget;
        const size_t bytes = RoundUp(std::max(target, slotBytes), kHugePage);
        if (limit > 0 && kept + bytes > limit) return false;
        uint8_t* base = MapBlock(bytes);
        if (!base) return false;
        blocks.push_back({base, bytes});
        kept += bytes;
        const size_t count = bytes / slotBytes;
        const size_t firstNew = slots.size();
        for (size_t i = 0; i < count; ++i) slots.push_back({this, base + i * slotBytes});
        // Handed out from the block's start on, so a partly used block touches few pages.
        for (size_t i = count; i-- > 0;) free.push_back(&slots[firstNew + i]);
        return true;
    }

    static void Return(void* opaque, uint8_t*) {
        auto* slot = static_cast<Slot*>(opaque);
        State* state = slot->state;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->free.push_back(slot);
            --state->out;
        }
        Unref(state);
    }

    static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
        auto* state = static_cast<State*>(context->opaque);
        Layout layout;
        if (!state) return avcodec_default_get_buffer2(context, frame, flags);
        if (context->codec_type != AVMEDIA_TYPE_VIDEO || frame->format != context->pix_fmt ||
            !PoolableFormat(frame->format) || !PlanLayout(context, frame, layout)) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->PassOn();
            return avcodec_default_get_buffer2(context, frame, flags);
        }
        Slot* slot = state->Take(layout.bytes, context);
        if (!slot) return avcodec_default_get_buffer2(context, frame, flags);
        AVBufferRef* buffer = av_buffer_create(slot->data, static_cast<size_t>(layout.bytes), &State::Return, slot, 0);
        if (!buffer) {
            Return(slot, nullptr);
            return AVERROR(ENOMEM);
        }
        frame->buf[0] = buffer;
        for (int i = 0; i < layout.planes; ++i) {
            frame->data[i] = slot->data + layout.offset[i];
            frame->linesize[i] = layout.linesize[i];
        }
        frame->extended_data = frame->data;
        return 0;
    }
};

FramePool::FramePool(size_t limitBytes) : m_state(new State) { m_state->limit = limitBytes; }

FramePool::~FramePool() { State::Unref(m_state); }

void FramePool::Attach(AVCodecContext* context) {
    if (!context || !context->codec || !(context->codec->capabilities & AV_CODEC_CAP_DR1)) return;
    context->opaque = m_state;
    context->get_buffer2 = &State::GetBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
    // Still asked for by this FFmpeg before frame threads call get_buffer2 themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

void FramePool::SetLimit(size_t limitBytes) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->limit = limitBytes;
}

FramePool::Figures FramePool::Count() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    Figures figures;
    figures.KeptBytes = m_state->kept;
    figures.SlotBytes = m_state->slotBytes;
    figures.Width = m_state->width;
    figures.Height = m_state->height;
    figures.Format = m_state->format;
    figures.BuffersOut = m_state->out;
    figures.Served = m_state->served;
    figures.PassedOn = m_state->passedOn;
    return figures;
}

}  // namespace orbisk
