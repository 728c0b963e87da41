// Owning handles for the engine's FFmpeg objects, the transcoder's and the
// preview decoder's alike.
//
// Every stage keeps its FFmpeg objects in these, so that an early return on any
// error path (and there are many: each libav call can fail) releases everything
// in the right order without hand-written cleanup blocks.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "engine/ffmpeg/StreamSource.h"

namespace orbisk {

struct InputContextDeleter {
    void operator()(AVFormatContext* context) const {
        // A context of our own (StreamSource) is the caller's to free.
        AVIOContext* own = context && (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
        avformat_close_input(&context);
        FreeStreamSource(own);
    }
};
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct FilterGraphDeleter {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;

struct FilterInOutDeleter {
    void operator()(AVFilterInOut* list) const { avfilter_inout_free(&list); }
};
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;

struct ScalerDeleter {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;

inline FramePtr MakeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr MakePacket() { return PacketPtr(av_packet_alloc()); }

// An AVDictionary owned by value. libav functions take AVDictionary** and may
// replace or consume the dictionary, so the raw slot is exposed through Slot().
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(const Dictionary& other) { av_dict_copy(&m_dict, other.m_dict, 0); }
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            av_dict_free(&m_dict);
            av_dict_copy(&m_dict, other.m_dict, 0);
        }
        return *this;
    }
    Dictionary(Dictionary&& other) noexcept : m_dict(other.m_dict) { other.m_dict = nullptr; }
    Dictionary& operator=(Dictionary&& other) noexcept {
        std::swap(m_dict, other.m_dict);
        return *this;
    }
    ~Dictionary() { av_dict_free(&m_dict); }

    void Set(const std::string& key, const std::string& value) { av_dict_set(&m_dict, key.c_str(), value.c_str(), 0); }
    bool Has(const std::string& key) const { return av_dict_get(m_dict, key.c_str(), nullptr, 0) != nullptr; }
    std::string Get(const std::string& key) const {
        const AVDictionaryEntry* entry = av_dict_get(m_dict, key.c_str(), nullptr, 0);
        return entry ? entry->value : "";
    }
    AVDictionary** Slot() { return &m_dict; }
    const AVDictionary* Get() const { return m_dict; }

private:
    AVDictionary* m_dict = nullptr;
};

}  // namespace orbisk
