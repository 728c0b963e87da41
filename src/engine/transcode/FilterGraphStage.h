// What the video and audio filter stages share: one FFmpeg filter graph that
// runs from a buffer source fed with decoded frames, through the user's -vf or
// -af graph and the conversions the encoder needs, to a buffer sink.
//
// The graph also does the cutting: a trim on the input side for input -ss/-t
// and one on the output side for output -ss/-t, placed where the ffmpeg tool
// places them, so that cut points and lengths come out the same.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/EngineTypes.h"
#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

struct FilterGraphSettings {
    std::string description;      // -vf / -af text; empty passes frames through
    int threads = 0;              // filter threads; 0 lets FFmpeg decide
    std::string scaleOptions;     // "flags=bicubic" and other libswscale options
    std::string resampleOptions;  // libswresample options for automatic resampling
    // Cutting, microseconds; kNoTime when unset. The input side works on the
    // input's clock (already rebased to its start), the output side on the
    // output's clock before output -ss is taken away.
    bool inputSeek = false;            // an input -ss was given: drop what precedes 0
    int64_t inputDuration = kNoTime;   // input -t
    int64_t outputStart = kNoTime;     // output -ss
    int64_t outputDuration = kNoTime;  // output -t
};

class FilterGraphStage {
public:
    virtual ~FilterGraphStage() = default;

    // Hands a decoded frame to the graph (ownership of its data moves in);
    // nullptr marks the end of the input.
    int Push(AVFrame* frame);

    // A filtered frame when one is ready: 0, AVERROR(EAGAIN), or AVERROR_EOF once
    // everything (including a trim's end) has come out. The end of an output
    // -t comes as soon as its trim has dropped the first frame past it.
    int Pull(AVFrame* frame);

    bool Configured() const { return m_graph != nullptr; }
    AVFilterContext* Sink() const { return m_sink; }
    AVRational SinkTimeBase() const;

protected:
    // Starts a fresh graph with the shared settings applied.
    bool BeginGraph(const FilterGraphSettings& settings, std::string& error);
    // Creates filter `name` with `args` and links it after m_last.
    bool Append(const char* name, const std::string& args, std::string& error);
    // Links the user's graph text after m_last, the way -vf reads it: the one
    // open input (whatever its label, usually [in]) receives the source and the
    // one open output (usually [out]) continues the chain.
    bool AppendUserGraph(const std::string& description, bool video, std::string& error);
    // Input-side or output-side trim (bounds kNoTime when unset); nothing when
    // neither bound is set.
    bool AppendTrim(bool video, int64_t start, int64_t duration, std::string& error);
    // The chain starts at the buffer source and ends at the buffer sink, which
    // is only linked once everything else is in place.
    bool CreateSource(const char* name, const std::string& args, std::string& error);
    bool FinishGraph(bool video, std::string& error);

private:
    // "trim_3": names must be unique within one graph.
    std::string InstanceName(const char* name);
    // Links context after the chain's end, which it becomes. Returns FFmpeg's code.
    int Link(AVFilterContext* context);

    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    AVFilterContext* m_last = nullptr;
    int m_lastPad = 0;
    int m_count = 0;                    // numbers filter instance names
    int64_t m_endPts = AV_NOPTS_VALUE;  // end of the last frame pushed, source time base
    bool m_closed = false;              // the end of the input was pushed
    bool m_askForEnd = false;           // Pull asks whether the output-side trim has ended
};

}  // namespace orbisk
