/*
 * Tracks the end of the sound already passed on, counted in samples at the current rate, and
 * compares each frame's start with it. A frame starting more than one encoder frame before that
 * end is dropped whole, or cut at its head when it reaches past that end. The shortened copy
 * replaces the caller's frame in place.
 */
#include "engine/transcode/AudioOverlapCut.h"

#include <algorithm>

extern "C" {
#include <libavutil/samplefmt.h>
}

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

AudioOverlapCut::Outcome AudioOverlapCut::Admit(AVFrame* frame) {
    if (frame->pts == AV_NOPTS_VALUE || frame->nb_samples <= 0) return Outcome::Keep;
    if (frame->sample_rate != m_sampleRate) {
        // Times count samples of the rate they come in: a new rate starts afresh.
        m_sampleRate = frame->sample_rate;
        m_end = AV_NOPTS_VALUE;
    }
    // With an encoder frame of 1024 and m_end 10000, a frame at 9000 lies within 8976..10000 and
    // is kept as it comes; one at 8000 counts as overlap.
    if (m_encoderFrame <= 0 || m_end == AV_NOPTS_VALUE || frame->pts > m_end - m_encoderFrame) {
        m_end = std::max(m_end == AV_NOPTS_VALUE ? frame->pts : m_end, frame->pts + frame->nb_samples);
        return Outcome::Keep;
    }
    const int64_t overlap = m_end - frame->pts;
    // At 8000 with m_end 10000, the overlap is 2000: a 1024-sample frame is dropped whole, while a
    // 4096-sample one loses its first 2000 and keeps 2096 from 10000.
    if (overlap >= frame->nb_samples) {
        m_dropped += frame->nb_samples;
        return Outcome::Drop;
    }

    const int cut = static_cast<int>(overlap);
    FramePtr rest = MakeFrame();
    if (!rest) return Outcome::Failed;
    rest->format = frame->format;
    rest->sample_rate = frame->sample_rate;
    rest->nb_samples = frame->nb_samples - cut;
    if (av_channel_layout_copy(&rest->ch_layout, &frame->ch_layout) < 0 || av_frame_get_buffer(rest.get(), 0) < 0 ||
        av_frame_copy_props(rest.get(), frame) < 0)
        return Outcome::Failed;
    av_samples_copy(rest->extended_data, frame->extended_data, 0, cut, rest->nb_samples,
                    frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
    rest->pts = frame->pts + cut;
    av_frame_unref(frame);
    av_frame_move_ref(frame, rest.get());
    m_dropped += cut;
    m_end = frame->pts + frame->nb_samples;
    return Outcome::Keep;
}

}  // namespace orbisk
