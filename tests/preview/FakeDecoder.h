// A decoder over a scripted source, for the preview's rules: a list of frames with
// their key flags, sought and decoded the way the engine's decoder does it, and a
// log of every call so that tests can check what was asked in which order.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/api/Decoder.h"

namespace orbisk::test {

struct FakeFrame {
    int64_t pts = 0;
    bool key = false;
};

// Frames every `step` microseconds from `first`, a key frame every `gop` frames.
inline std::vector<FakeFrame> EvenFrames(int count, int64_t step, int gop, int64_t first = 0) {
    std::vector<FakeFrame> frames;
    for (int i = 0; i < count; ++i) frames.push_back({first + i * step, i % gop == 0});
    return frames;
}

// The source as the engine's decoder sees it (DecoderContractTest holds both to the
// same answers). Seeks clear the current frame; the next Decode returns the frame
// landed on:
//  - backward: the last key frame at or before the target, else the first frame;
//  - forward: the first key frame at or after the target, else the last key frame;
//  - any: the last frame at or before the target, else the first frame.
// A seek fails only when the source has no frame (or refuseSeek says so).
class FrameModel {
public:
    std::vector<FakeFrame> frames;
    int64_t frameDuration = 40000;
    // Make single calls fail the way a demuxer or codec might.
    std::function<bool(int64_t time, int flags)> refuseSeek;
    std::function<bool(int64_t pts)> refuseDecode;
    // Where a demuxer that seeks imprecisely really goes for a requested time.
    std::function<int64_t(int64_t time, int flags)> retarget;

    bool Seek(int64_t time, int flags) {
        if (current >= 0) lastCurrent = current;
        current = -1;
        if (refuseSeek && refuseSeek(time, flags)) return false;
        if (retarget) time = retarget(time, flags);
        const int target = Landing(time, flags, false);
        if (target < 0) return false;
        next = target;
        return true;
    }

    bool Decode() {
        if (next >= static_cast<int>(frames.size())) return false;
        if (refuseDecode && refuseDecode(frames[next].pts)) return false;
        current = next++;
        return true;
    }

    int64_t FramePTS() const { return current >= 0 ? frames[current].pts : kNoTime; }
    bool FrameIsKey() const { return current >= 0 && frames[current].key; }

    // Never moves back: after the last key frame it fails.
    bool SeekNextKeyFrame() {
        const int64_t shown = FramePTS();
        if (current >= 0) lastCurrent = current;
        current = -1;
        const int target = Landing((shown > 0 ? shown : 0) + frameDuration, SeekForward, true);
        if (target < 0) return false;
        next = target;
        return Decode();
    }

    // From the frame on show, or after a seek from the frame shown last.
    bool DecodePreviousFrame() {
        const int from = current >= 0 ? current : lastCurrent;
        if (from <= 0) return false;
        current = from - 1;
        next = current + 1;
        return true;
    }

    bool SeekPreviousKeyFrame() {
        const int from = current >= 0 ? current : lastCurrent;
        for (int i = from - 1; i >= 0; --i) {
            if (frames[i].key) {
                current = i;
                next = i + 1;
                return true;
            }
        }
        return false;
    }

    // Puts the decoder on the frame at `pts` as if it had been decoded there.
    void ShowFrame(int64_t pts) {
        for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
            if (frames[i].pts == pts) {
                current = i;
                next = i + 1;
                return;
            }
        }
        ADD_FAILURE() << "no frame at " << pts;
    }

private:
    // Index of the frame a seek lands on, -1 when none.
    int Landing(int64_t time, int flags, bool strictForward) const {
        const int n = static_cast<int>(frames.size());
        int found = -1;
        if (flags & SeekAny) {
            for (int i = 0; i < n && frames[i].pts <= time; ++i) found = i;
            return found >= 0 || n == 0 ? found : 0;
        }
        if (flags & SeekBackward) {
            for (int i = 0; i < n; ++i)
                if (frames[i].key && frames[i].pts <= time) found = i;
            return found >= 0 || n == 0 ? found : 0;
        }
        for (int i = 0; i < n; ++i) {
            if (!frames[i].key) continue;
            if (frames[i].pts >= time) return i;
            found = i;
        }
        return strictForward ? -1 : found;
    }

    int next = 0;
    int current = -1;
    int lastCurrent = -1;
};

class MockDecoder : public IDecoder {
public:
    MOCK_METHOD(bool, LoadFile, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, CloseFile, (), (override));
    MOCK_METHOD(void, SetInterrupt, (const std::atomic<bool>*), (override));
    MOCK_METHOD(std::string, FormatName, (), (const, override));
    MOCK_METHOD(std::string, ForcedFormatName, (), (const, override));
    MOCK_METHOD(int, VideoStreamCount, (), (const, override));
    MOCK_METHOD(int, AudioStreamCount, (), (const, override));
    MOCK_METHOD(int, FirstVideoStream, (), (const, override));
    MOCK_METHOD(int, FirstAudioStream, (), (const, override));
    MOCK_METHOD(FileStreamInfo, GetFileStreamInfo, (), (override));
    MOCK_METHOD(VideoStreamInfo, GetVideoStreamInfo, (int), (override));
    MOCK_METHOD(AudioStreamInfo, GetAudioStreamInfo, (int), (override));
    MOCK_METHOD(bool, Seek, (int64_t, int), (override));
    MOCK_METHOD(bool, Decode, (int), (override));
    MOCK_METHOD(int64_t, FramePTS, (), (const, override));
    MOCK_METHOD(bool, FrameIsKey, (), (const, override));
    MOCK_METHOD(bool, SeekNextKeyFrame, (int), (override));
    MOCK_METHOD(bool, DecodePreviousFrame, (int), (override));
    MOCK_METHOD(bool, SeekPreviousKeyFrame, (int), (override));
    MOCK_METHOD(bool, CopyFrameToBitmap, (Bitmap&), (override));
    MOCK_METHOD(std::string, LastError, (), (const, override));

    // Every moving call, in order: "seek> 1000000", "seek< 1000000 fail", "seek* ..",
    // "decode 1100000", "decode fail", "next-key 2000000", "prev-frame ..", "prev-key ..".
    std::vector<std::string> log;

    // Answers the frame calls from `model` and logs them.
    void Play(FrameModel& model) {
        using ::testing::_;
        ON_CALL(*this, Seek(_, _)).WillByDefault([this, &model](int64_t time, int flags) {
            const bool ok = model.Seek(time, flags);
            const char* kind = (flags & SeekAny) ? "seek* " : (flags & SeekBackward) ? "seek< " : "seek> ";
            log.push_back(kind + std::to_string(time) + (ok ? "" : " fail"));
            return ok;
        });
        ON_CALL(*this, Decode(_)).WillByDefault([this, &model](int) { return Moved("decode", model.Decode(), model); });
        ON_CALL(*this, SeekNextKeyFrame(_)).WillByDefault([this, &model](int) {
            return Moved("next-key", model.SeekNextKeyFrame(), model);
        });
        ON_CALL(*this, DecodePreviousFrame(_)).WillByDefault([this, &model](int) {
            return Moved("prev-frame", model.DecodePreviousFrame(), model);
        });
        ON_CALL(*this, SeekPreviousKeyFrame(_)).WillByDefault([this, &model](int) {
            return Moved("prev-key", model.SeekPreviousKeyFrame(), model);
        });
        ON_CALL(*this, FramePTS()).WillByDefault([&model] { return model.FramePTS(); });
        ON_CALL(*this, FrameIsKey()).WillByDefault([&model] { return model.FrameIsKey(); });
    }

private:
    bool Moved(const std::string& what, bool ok, const FrameModel& model) {
        log.push_back(what + (ok ? " " + std::to_string(model.FramePTS()) : " fail"));
        return ok;
    }
};

}  // namespace orbisk::test
