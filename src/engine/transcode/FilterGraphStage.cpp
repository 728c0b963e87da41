#include "engine/transcode/FilterGraphStage.h"

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/transcode/GraphFileSources.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace orbisk {

int FilterGraphStage::Push(AVFrame* frame) {
    // PUSH runs the graph right away, so filtered frames are waiting in the sink
    // when Pull asks, and nothing piles up inside the graph.
    // The end gets the time where the input stopped: filters that hold samples
    // back (the resampler) stamp and release their tail by it.
    if (!frame) {
        m_closed = true;
        return av_buffersrc_close(m_source, m_endPts, AV_BUFFERSRC_FLAG_PUSH);
    }
    if (frame->pts != AV_NOPTS_VALUE)
        m_endPts = frame->pts + (frame->nb_samples > 0 ? frame->nb_samples : frame->pkt_duration);
    return av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_PUSH);
}

int FilterGraphStage::Pull(AVFrame* frame) {
    // While input flows, take only what the pushes produced. After the end,
    // ask for more: filters that keep a tail (the resampler's delay, a partial
    // encoder frame) release it only when a frame is requested from them.
    int ret = av_buffersink_get_frame_flags(m_sink, frame, m_closed ? 0 : AV_BUFFERSINK_FLAG_NO_REQUEST);
    // An output -t ends the stream inside the graph: its trim drops what comes
    // after and tells only a filter that asks. Asking, once nothing more is
    // waiting, brings that end to the sink as soon as it happens, so the rest
    // of the source need not be read. The trim sits right before the sink, so
    // the frames and their order are those the end of the input would give.
    if (ret == AVERROR(EAGAIN) && m_askForEnd && !m_closed) ret = av_buffersink_get_frame_flags(m_sink, frame, 0);
    return ret;
}

AVRational FilterGraphStage::SinkTimeBase() const { return av_buffersink_get_time_base(m_sink); }

bool FilterGraphStage::BeginGraph(const FilterGraphSettings& settings, std::string& error) {
    m_graph.reset(avfilter_graph_alloc());
    m_source = m_sink = m_last = nullptr;
    m_closed = false;
    // An input -t trims first, where the user's filters may read when their
    // input ended: its end is left to come with the end of the input.
    m_askForEnd = settings.outputDuration != kNoTime && settings.inputDuration == kNoTime;
    m_lastPad = 0;
    if (!m_graph) {
        error = AvFailure("Filter graph", AVERROR(ENOMEM));
        return false;
    }
    m_graph->nb_threads = settings.threads;
    if (!settings.scaleOptions.empty()) m_graph->scale_sws_opts = av_strdup(settings.scaleOptions.c_str());
    if (!settings.resampleOptions.empty())
        av_opt_set(m_graph.get(), "aresample_swr_opts", settings.resampleOptions.c_str(), 0);
    return true;
}

bool FilterGraphStage::CreateSource(const char* name, const std::string& args, std::string& error) {
    int ret = avfilter_graph_create_filter(&m_source, avfilter_get_by_name(name), "source", args.c_str(), nullptr,
                                           m_graph.get());
    if (ret < 0) {
        error = AvFailure(std::string("Cannot create ") + name + " (" + args + ")", ret);
        return false;
    }
    m_last = m_source;
    m_lastPad = 0;
    return true;
}

bool FilterGraphStage::Append(const char* name, const std::string& args, std::string& error) {
    const AVFilter* filter = avfilter_get_by_name(name);
    if (!filter) {
        error = std::string("No such filter: '") + name + "'";
        return false;
    }
    AVFilterContext* context = nullptr;
    int ret = avfilter_graph_create_filter(&context, filter, InstanceName(name).c_str(),
                                           args.empty() ? nullptr : args.c_str(), nullptr, m_graph.get());
    if (ret >= 0) ret = Link(context);
    if (ret < 0) {
        error = AvFailure(std::string("Error inserting filter ") + name + "=" + args, ret);
        return false;
    }
    return true;
}

std::string FilterGraphStage::InstanceName(const char* name) {
    return std::string(name) + "_" + std::to_string(m_count++);
}

int FilterGraphStage::Link(AVFilterContext* context) {
    const int ret = avfilter_link(m_last, m_lastPad, context, 0);
    if (ret >= 0) {
        m_last = context;
        m_lastPad = 0;
    }
    return ret;
}

bool FilterGraphStage::AppendUserGraph(const std::string& description, bool video, std::string& error) {
    const std::string text = description.empty() ? (video ? "null" : "anull") : description;
    AVFilterInOut* rawInputs = nullptr;
    AVFilterInOut* rawOutputs = nullptr;
    FfmpegLogCapture reason;  // e.g. the movie source saying which file it could not open
    const std::string withFiles = WithFileSources(text);
    int ret = avfilter_graph_parse2(m_graph.get(), withFiles.c_str(), &rawInputs, &rawOutputs);
    FilterInOutPtr inputs(rawInputs);
    FilterInOutPtr outputs(rawOutputs);
    if (ret < 0) {
        error = AvFailure("Error parsing filter graph '" + text + "'", ret) + reason.Detail();
        return false;
    }
    // A -vf graph is a simple graph: exactly one way in and one way out. A
    // watermark graph has more filters ("movie" is a source of its own) but
    // still only the [in] and [out] ends open.
    if (!inputs || inputs->next || !outputs || outputs->next) {
        error = "Simple filtergraph '" + text +
                "' was expected to have exactly 1 input and 1 output. However, it had more or none.";
        return false;
    }
    ret = avfilter_link(m_last, m_lastPad, inputs->filter_ctx, inputs->pad_idx);
    if (ret < 0) {
        error = AvFailure("Cannot link the filter graph '" + text + "'", ret);
        return false;
    }
    m_last = outputs->filter_ctx;
    m_lastPad = outputs->pad_idx;
    return true;
}

bool FilterGraphStage::AppendTrim(bool video, int64_t start, int64_t duration, std::string& error) {
    if (start == kNoTime && duration == kNoTime) return true;
    const char* name = video ? "trim" : "atrim";
    AVFilterContext* context =
        avfilter_graph_alloc_filter(m_graph.get(), avfilter_get_by_name(name), InstanceName(name).c_str());
    if (!context) {
        error = AvFailure(std::string("Cannot create ") + name, AVERROR(ENOMEM));
        return false;
    }
    int ret = 0;
    if (duration != kNoTime) ret = av_opt_set_int(context, "durationi", duration, AV_OPT_SEARCH_CHILDREN);
    if (ret >= 0 && start != kNoTime) ret = av_opt_set_int(context, "starti", start, AV_OPT_SEARCH_CHILDREN);
    if (ret >= 0) ret = avfilter_init_str(context, nullptr);
    if (ret >= 0) ret = Link(context);
    if (ret < 0) {
        error = AvFailure(std::string("Cannot set up ") + name, ret);
        return false;
    }
    return true;
}

bool FilterGraphStage::FinishGraph(bool video, std::string& error) {
    FfmpegLogCapture reason;
    int ret = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name(video ? "buffersink" : "abuffersink"), "sink",
                                           nullptr, nullptr, m_graph.get());
    if (ret >= 0) ret = avfilter_link(m_last, m_lastPad, m_sink, 0);
    if (ret >= 0) ret = avfilter_graph_config(m_graph.get(), nullptr);
    if (ret < 0) {
        error = AvFailure("Error configuring the filter graph", ret) + reason.Detail();
        m_graph.reset();
        return false;
    }
    return true;
}

}  // namespace orbisk
