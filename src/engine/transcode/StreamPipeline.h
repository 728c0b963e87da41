// One converted stream from packet to muxed packet:
//   StreamDecoder -> VideoFilterStage / AudioResampleStage -> (VideoFrameSync)
//   -> StreamEncoder -> OutputMuxer
//
// The filter graph and the encoder are set up when the first picture or
// samples arrive, from what the decoder really delivers rather than from what
// the container header claims; a later change of picture size or audio format
// rebuilds the graph and keeps the encoder as it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/transcode/AudioOverlapCut.h"
#include "engine/transcode/AudioResampleStage.h"
#include "engine/transcode/EncoderThreads.h"
#include "engine/transcode/FilterThread.h"
#include "engine/transcode/InputDemuxer.h"
#include "engine/transcode/OutputMuxer.h"
#include "engine/transcode/StreamDecoder.h"
#include "engine/transcode/StreamEncoder.h"
#include "engine/transcode/VideoFilterStage.h"
#include "engine/transcode/VideoFrameSync.h"

namespace orbisk {

class StreamPipeline {
public:
    StreamPipeline() = default;
    StreamPipeline(const StreamPipeline&) = delete;
    StreamPipeline& operator=(const StreamPipeline&) = delete;
    // Joins the encoder's thread before the encoder it uses goes.
    ~StreamPipeline();

    // Opens the decoder, finds the encoder and adds the output stream.
    bool Init(InputDemuxer& demuxer, int inputIndex, OutputMuxer& muxer, const InputSpec& input,
              const OutputSpec& output, const RoutedOptions& outputOptions, std::string& error);

    // A sound track of silence for an output whose muxer wants one that the
    // source lacks (PSP): no decoder, the samples come from FillSilenceTo.
    bool InitSilence(OutputMuxer& muxer, const OutputSpec& output, const RoutedOptions& outputOptions,
                     std::string& error);
    // Encodes silence up to end microseconds of output.
    bool FillSilenceTo(int64_t end, std::string& error);

    // Asked before every frame is encoded; false stops the pipeline there (a
    // packet may expand into thousands of frames). The failure then has no text.
    void SetFrameCheck(std::function<bool()> check) { m_frameCheck = std::move(check); }

    // Encodes on a thread of its own from the first frame on, its packets
    // muxed in the order the task's PacketOrder keeps (shared by every stream
    // of the task, which outlives the pipeline's use of it). stop is the
    // task's stop flag. Without this call the stream encodes on the calling
    // thread, as the serial engine does.
    void EncodeOnThread(PacketOrder* order, const std::atomic<bool>* stop) {
        m_order = order;
        m_stop = stop;
    }
    // After EncodeOnThread: filters on a thread of its own too, which starts
    // with the first frame. Each frame taken (and the flush) is then a job for
    // that thread with a ticket in the order; the frame check runs there.
    // Finished tells what the muxed accounts have said so far.
    void FilterOnThread() { m_filterOnThread = true; }

    // Decodes a packet of this stream and carries everything it yields through
    // to the muxer. Damaged packets are skipped.
    bool Feed(const AVPacket* packet, std::string& error);

    // End of input: drains decoder, filters and encoder. decoderDrained: the
    // decoder's last frames have already come through TakeDecoded.
    bool Flush(std::string& error, bool decoderDrained = false);

    // The decoder, for a thread that decodes ahead (DecodeThread): it then
    // sends the packets and the frames come back through TakeDecoded.
    StreamDecoder& Decoder() { return m_decoder; }
    // A frame the decoder gave, carried through to the muxer (the frame is
    // left empty). Once Finished, frames are dropped, as Feed leaves them.
    bool TakeDecoded(AVFrame* frame, std::string& error);

    bool IsVideo() const { return m_type == AVMEDIA_TYPE_VIDEO; }
    // The input stream it converts; -1 for silence.
    int InputIndex() const { return m_inputStream ? m_inputStream->index : -1; }
    // No more output will come (a trim or -t ended it); its packets can be skipped.
    bool Finished() const { return m_filterOnThread ? m_filterLane.finished : m_finished; }
    int64_t FramesEncoded() const { return m_framesEncoded.load(std::memory_order_relaxed); }
    // Any picture or samples went to the encoder.
    bool EncodedAny() const { return m_encodedAny.load(std::memory_order_relaxed); }
    // The failure of a stream that got nothing from the source (none of its
    // packets decoded, or none inside the part converted): the output would
    // lack the picture or the sound it was meant to have.
    static std::string NothingReachedText(bool video);
    // Packets the encoder handed to the muxer: a stream without any would
    // leave the output without that picture or sound.
    int64_t PacketsMuxed() const { return m_packetsMuxed; }
    // End of the latest picture encoded, microseconds of output.
    int64_t VideoEnd() const { return m_videoEnd.load(std::memory_order_relaxed); }

private:
    // The encoder, the output stream and the settings they share, for a
    // stream made from source (null for silence).
    bool SetUpOutput(const AVStream* source, OutputMuxer& muxer, const OutputSpec& output,
                     const RoutedOptions& outputOptions, std::string& error);
    FilterGraphStage& Stage();
    bool HandleDecoded(AVFrame* frame, std::string& error);
    // What Flush does once the decoder is drained: the filters' and the encoder's ends.
    bool FlushFilters(std::string& error);
    // A job for the filter thread (started with the first one), with its ticket.
    bool Dispatch(FilterJob job, std::string& error);
    // One job, on the filter thread: its account ends with Done.
    void RunJob(FilterJob& job);
    // The muxer learns the open encoder's facts: on the calling thread, or,
    // from the filter thread, on the task's thread in ticket order.
    bool AnnounceStream(AVRational frameRate, std::string& error);
    bool Configure(const AVFrame* frame, std::string& error);
    bool DrainFilter(std::string& error);
    bool EncodeAudio(AVFrame* frame, std::string& error);
    int Encode(AVFrame* frame);
    // Encode's threaded way: hands a reference to the frame to the encoder's
    // thread and muxes what is ready.
    int EncodeOnThread(AVFrame* frame);
    // The filter thread's way: hands the frame to the encoder's thread once
    // it has room and tells the account.
    int EncodeFromFilterThread(AVFrame* frame);
    // A reference to the frame for the encoder's thread (null for the flush),
    // the thread started with the first.
    FramePtr ForEncoderThread(AVFrame* frame);
    // What the run learns from a frame handed to the encoder.
    void NoteEncoded(const AVFrame* frame);
    // "Error while encoding with <encoder>: <FFmpeg's reason>".
    std::string EncodeFailure(int code) const;
    bool MuxPacket(AVPacket* packet, std::string& error);
    bool Finish(std::string& error);

    AVMediaType m_type = AVMEDIA_TYPE_UNKNOWN;
    int m_outputIndex = -1;
    AVStream* m_inputStream = nullptr;
    OutputMuxer* m_muxer = nullptr;

    StreamDecoder m_decoder;
    StreamEncoder m_encoder;
    VideoFilterStage m_video;
    AudioResampleStage m_audio;
    AudioOverlapCut m_overlapCut;  // sound of a restarted clock that lies in time already taken
    VideoFrameSync m_sync;

    FilterGraphSettings m_filterSettings;
    EncoderSettings m_encoderSettings;
    std::string m_formatArgs;  // format / aformat arguments for the encoder
    VideoSyncMode m_syncMode = VideoSyncMode::VariableRate;
    int64_t m_outputStart = 0;     // output -ss, microseconds
    int64_t m_outputDuration = 0;  // output -t, microseconds

    FramePtr m_decoded = MakeFrame();
    FramePtr m_filtered = MakeFrame();
    PacketPtr m_packet = MakePacket();
    int64_t m_audioNextPts = 0;  // next audio pts on the encoder clock
    // Counted on the filter thread where there is one, read by the task's.
    std::atomic<int64_t> m_framesEncoded{0};
    int64_t m_packetsMuxed = 0;
    bool m_finished = false;  // also once the filter graph has ended
    std::atomic<bool> m_encodedAny{false};
    std::atomic<int64_t> m_videoEnd{0};
    std::function<bool()> m_frameCheck;
    FramePtr m_silence;         // the format of the silence; no samples
    int64_t m_silenceNext = 0;  // next sample of silence
    std::string m_encodeError;  // set by Encode, which runs inside the frame sync

    PacketOrder* m_order = nullptr;  // null: encoding on the calling thread
    const std::atomic<bool>* m_stop = nullptr;
    AVRational m_encoderBase{0, 1};  // the open encoder's time base, read off its context once
    EncodeLane m_lane;               // its thread starts with the first frame
    bool m_filterOnThread = false;
    FilterLane m_filterLane;
    // After the lane: joined before the encoder's thread. The filter thread
    // reaches itself through m_filterLane.thread, which stays set while the
    // destructor joins it.
    std::unique_ptr<FilterThread> m_filterThread;
};

}  // namespace orbisk
