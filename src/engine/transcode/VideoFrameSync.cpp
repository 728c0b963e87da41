#include "engine/transcode/VideoFrameSync.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orbisk {

VideoSyncMode ChooseVideoSyncMode(const AVOutputFormat* format, unsigned inputStreamCount) {
    VideoSyncMode mode;
    if (std::string_view(format->name) == "avi")
        mode = VideoSyncMode::VariableRate;
    else if (format->flags & AVFMT_VARIABLE_FPS)
        mode = (format->flags & AVFMT_NOTIMESTAMPS) ? VideoSyncMode::Passthrough : VideoSyncMode::VariableRate;
    else
        mode = VideoSyncMode::ConstantRate;
    // A source with a single stream has nothing to stay in step with, so its
    // leading gap is not filled with copies of the first picture.
    if (mode == VideoSyncMode::ConstantRate && inputStreamCount == 1) mode = VideoSyncMode::ConstantRateKeepStart;
    return mode;
}

bool FillsGaps(VideoSyncMode mode, const AVOutputFormat* format) {
    return mode == VideoSyncMode::ConstantRate || mode == VideoSyncMode::ConstantRateKeepStart ||
           std::string_view(format->name) == "avi";
}

void VideoFrameSync::Init(VideoSyncMode mode, const Clock& clock) {
    m_mode = mode;
    m_clock = clock;
}

namespace {

int64_t MedianOf3(int64_t a, int64_t b, int64_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

int VideoFrameSync::Process(AVFrame* frame, AVRational sinkRate, const std::function<int(AVFrame*)>& encode) {
    if (m_finished) return 0;
    const AVRational tb = m_clock.encoderBase;
    double syncIpts = AV_NOPTS_VALUE;
    if (frame && frame->pts != AV_NOPTS_VALUE) {
        // The picture's time on the encoder clock, with extra precision so that
        // the drop/repeat decision does not suffer from rounding.
        AVRational fine = tb;
        int extraBits = std::clamp(29 - av_log2(fine.den), 0, 16);
        fine.den <<= extraBits;
        double floatPts = static_cast<double>(av_rescale_q(frame->pts, m_clock.filterBase, fine) -
                                              av_rescale_q(m_clock.outputStart, AV_TIME_BASE_Q, fine));
        floatPts /= 1 << extraBits;
        floatPts += (floatPts > 0 ? 1 : floatPts < 0 ? -1 : 0) * 1.0 / (1 << 17);
        // A gap longer than the limit loses its excess, for this picture and all after it.
        floatPts -= m_gapCut;
        const double ahead = floatPts - static_cast<double>(m_syncPts);
        if (m_clock.gapLimit > 0 && m_frameNumber > 0 && ahead > static_cast<double>(m_clock.gapLimit)) {
            m_gapCut += ahead - static_cast<double>(m_clock.gapLimit);
            floatPts = static_cast<double>(m_syncPts + m_clock.gapLimit);
        }
        syncIpts = floatPts;
        frame->pts = av_rescale_q(frame->pts, m_clock.filterBase, tb) -
                     av_rescale_q(m_clock.outputStart, AV_TIME_BASE_Q, tb) - std::llround(m_gapCut);
    }

    double duration = 0;
    if (sinkRate.num > 0 && sinkRate.den > 0) duration = 1 / (av_q2d(sinkRate) * av_q2d(tb));
    if (m_clock.outputRate.num > 0) duration = std::min(duration, 1 / (av_q2d(m_clock.outputRate) * av_q2d(tb)));
    if (!m_clock.userFilters && frame) {
        long fromPacket = std::lrint(frame->pkt_duration * av_q2d(m_clock.streamBase) / av_q2d(tb));
        if (fromPacket > 0) duration = static_cast<double>(fromPacket);
    }

    int64_t nbFrames = 1;
    int64_t nb0Frames = 0;
    if (!frame) {
        // At the end, repeat the last picture as often as recent pictures were
        // repeated, so the stream does not end short.
        nb0Frames = nbFrames = MedianOf3(m_lastNb0[0], m_lastNb0[1], m_lastNb0[2]);
    } else {
        if (syncIpts == AV_NOPTS_VALUE) syncIpts = static_cast<double>(m_syncPts);
        double delta0 = syncIpts - static_cast<double>(m_syncPts);
        double delta = delta0 + duration;
        if (delta0 < 0 && delta > 0 && m_mode != VideoSyncMode::Passthrough) {
            syncIpts = static_cast<double>(m_syncPts);
            duration += delta0;
            delta0 = 0;
        }
        switch (m_mode) {
            case VideoSyncMode::ConstantRateKeepStart:
                if (m_frameNumber == 0 && delta0 >= 0.5) {
                    delta = duration;
                    delta0 = 0;
                    m_syncPts = std::llrint(syncIpts);
                }
                [[fallthrough]];
            case VideoSyncMode::ConstantRate:
                if (delta < -1.1) {
                    nbFrames = 0;
                } else if (delta > 1.1) {
                    nbFrames = std::lrint(delta);
                    if (delta0 > 1.1) nb0Frames = std::llrint(delta0 - 0.6);
                }
                break;
            case VideoSyncMode::VariableRate:
                if (delta <= -0.6)
                    nbFrames = 0;
                else if (delta > 0.6)
                    m_syncPts = std::llrint(syncIpts);
                break;
            case VideoSyncMode::Passthrough: m_syncPts = std::llrint(syncIpts); break;
        }
    }
    nb0Frames = std::min(nb0Frames, nbFrames);
    m_lastNb0[2] = m_lastNb0[1];
    m_lastNb0[1] = m_lastNb0[0];
    m_lastNb0[0] = nb0Frames;

    for (int64_t i = 0; i < nbFrames; ++i) {
        AVFrame* picture = (i < nb0Frames && m_last->buf[0]) ? m_last.get() : frame;
        if (!picture) break;
        // Output -t reached on the encoder clock: nothing more for this stream.
        if (m_clock.outputDuration > 0 && av_compare_ts(m_syncPts, tb, m_clock.outputDuration, AV_TIME_BASE_Q) >= 0) {
            m_finished = true;
            break;
        }
        picture->pts = m_syncPts;
        // avcodec_send_frame takes its own reference, so a repeat needs no copy.
        int ret = encode(picture);
        if (ret < 0) return ret;
        ++m_syncPts;
        ++m_frameNumber;
    }

    av_frame_unref(m_last.get());
    if (frame) av_frame_move_ref(m_last.get(), frame);
    return 0;
}

}  // namespace orbisk
