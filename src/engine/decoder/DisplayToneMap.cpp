#include "engine/decoder/DisplayToneMap.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include "engine/api/ToneMapping.h"
#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"

namespace orbisk {

namespace {

// Which of the tags the chain reads the frame has: 1 primaries, 2 matrix.
int TagsOf(const AVFrame* frame) {
    return (frame->color_primaries != AVCOL_PRI_UNSPECIFIED ? 1 : 0) |
           (frame->colorspace != AVCOL_SPC_UNSPECIFIED ? 2 : 0);
}

}  // namespace

bool IsHdrFrame(const AVFrame* frame) {
    return frame->color_trc == AVCOL_TRC_SMPTE2084 || frame->color_trc == AVCOL_TRC_ARIB_STD_B67;
}

void DisplayToneMap::Reset() {
    m_graph.reset();
    m_source = m_sink = nullptr;
    m_width = m_height = 0;
    m_format = -1;
    m_tags = 0;
}

bool DisplayToneMap::Build(const AVFrame* frame, std::string& error) {
    Reset();
    FilterGraphPtr graph(avfilter_graph_alloc());
    if (!graph) {
        error = AvFailure("tone mapping", AVERROR(ENOMEM));
        return false;
    }
    // One picture at a time on the UI thread: the filters' own threads would
    // only add their start-up to every frame shown.
    graph->nb_threads = 1;
    // The time base and aspect do not matter for a single picture; the colour
    // properties come with each frame.
    const std::string args = "video_size=" + std::to_string(frame->width) + "x" + std::to_string(frame->height) +
                             ":pix_fmt=" + std::to_string(frame->format) + ":time_base=1/25:pixel_aspect=1/1";
    FfmpegLogCapture reason;
    int ret = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "source", args.c_str(), nullptr,
                                           graph.get());
    if (ret >= 0)
        ret = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "sink", nullptr, nullptr,
                                           graph.get());
    if (ret < 0) {
        error = AvFailure("tone mapping", ret) + reason.Detail();
        return false;
    }
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    FilterInOutPtr outputsHolder(outputs), inputsHolder(inputs);
    if (!outputs || !inputs) {
        error = AvFailure("tone mapping", AVERROR(ENOMEM));
        return false;
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = m_source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = m_sink;
    AVFilterInOut* openInputs = inputsHolder.release();
    AVFilterInOut* openOutputs = outputsHolder.release();
    const int tags = TagsOf(frame);
    const std::string chain = ToneMapFilterFor(tags & 1, tags & 2);
    ret = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &openInputs, &openOutputs, nullptr);
    avfilter_inout_free(&openInputs);
    avfilter_inout_free(&openOutputs);
    if (ret >= 0) ret = avfilter_graph_config(graph.get(), nullptr);
    if (ret < 0) {
        m_source = m_sink = nullptr;
        error = AvFailure("cannot set up tone mapping for the HDR picture", ret) + reason.Detail();
        return false;
    }
    m_graph = std::move(graph);
    m_width = frame->width;
    m_height = frame->height;
    m_format = frame->format;
    m_tags = tags;
    return true;
}

bool DisplayToneMap::Map(const AVFrame* frame, AVFrame* out, std::string& error) {
    if (!m_graph || frame->width != m_width || frame->height != m_height || frame->format != m_format ||
        TagsOf(frame) != m_tags) {
        if (!Build(frame, error)) return false;
    }
    // The buffer source takes a reference of its own: the cached frame stays as it is.
    FfmpegLogCapture reason;
    int ret = av_buffersrc_write_frame(m_source, frame);
    if (ret >= 0) ret = av_buffersink_get_frame(m_sink, out);
    if (ret < 0) {
        // A graph that failed once is built again for the next picture.
        Reset();
        error = AvFailure("tone mapping failed", ret) + reason.Detail();
        return false;
    }
    return true;
}

}  // namespace orbisk
