// The preview's way of showing an HDR picture: the same tone-mapping chain a
// conversion puts first in its graph (kToneMapFilter), run on one decoded
// frame at a time, so the picture on screen has the colours the file gets.
#pragma once

#include <string>

#include "engine/ffmpeg/TranscodeHandles.h"

struct AVFilterContext;

namespace orbisk {

// True when the frame's transfer is PQ or HLG.
bool IsHdrFrame(const AVFrame* frame);

class DisplayToneMap {
public:
    DisplayToneMap() = default;
    DisplayToneMap(const DisplayToneMap&) = delete;
    DisplayToneMap& operator=(const DisplayToneMap&) = delete;

    // The tone-mapped copy of frame (8-bit 4:2:0, BT.709, limited range) in
    // out; the graph is kept while the frames' size, format and tagging stay
    // the same.
    bool Map(const AVFrame* frame, AVFrame* out, std::string& error);
    void Reset();

private:
    bool Build(const AVFrame* frame, std::string& error);

    FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    int m_tags = 0;  // which colour tags the chain was built for (see ToneMapFilterFor)
};

}  // namespace orbisk
