#include "engine/transcode/ProgramStreamGuard.h"

#include <cstring>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orbisk {

namespace {

// A frame whose first bytes are this close to the end of a pack has its header
// cut in two: the AC-3 reader needs 7 header bytes, MPEG audio 4. One byte of
// margin more costs nothing: a pack without a stamp is always read right.
constexpr int64_t kAudioHeaderReach = 8;
// The MPEG video reader times a picture by the pack that holds the first byte
// of its picture start code (00 00 01 00), not by the one where the frame
// begins: a frame whose sequence or group header starts in one pack and whose
// picture start code starts in the next gets the next pack's stamp, which is
// the next frame's. A start code cut after its first byte is read right (the
// picture then goes without a stamp), so such packs keep theirs.
constexpr int64_t kVideoHeaderReach = 1;

// Where the picture start code is in an MPEG video frame (after the sequence,
// extension and group headers that may lead it), or 0 when it has none.
int64_t PictureStart(const uint8_t* data, int size) {
    for (int i = 0; i + 3 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0) return i;
    return 0;
}

constexpr int kPrivateStream1 = 0xBD;
constexpr int kPaddingStream = 0xBE;
constexpr int kPrivateStream2 = 0xBF;

bool IsMpegAudio(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }
bool IsMpegVideo(AVCodecID id) { return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO; }

}  // namespace

bool ProgramStreamGuard::Applies(const AVOutputFormat* format) {
    if (!format) return false;
    const std::string_view name = format->name;
    return name == "mpeg" || name == "vob" || name == "dvd" || name == "svcd" || name == "vcd";
}

void ProgramStreamGuard::Setup(const AVFormatContext* context) {
    // The muxer numbers streams by kind, in stream order: AC-3 from 0x80 and
    // DTS from 0x88 and LPCM from 0xA0 inside private stream 1, MPEG audio as
    // streams 0xC0 on, H.264 as 0xE2 on and other video as 0xE0 on.
    int ac3 = 0x80, dts = 0x88, lpcm = 0xA0, mpeg = 0xC0, h264 = 0xE2, video = 0xE0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* par = context->streams[i]->codecpar;
        const int index = static_cast<int>(i);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (par->codec_id == AV_CODEC_ID_H264) {
                ++h264;
            } else {
                if (IsMpegVideo(par->codec_id)) Track(video, index, true, kVideoHeaderReach);
                ++video;
            }
            continue;
        }
        if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        if (par->codec_id == AV_CODEC_ID_AC3) {
            Track(0x100 + ac3++, index, false, kAudioHeaderReach);
        } else if (par->codec_id == AV_CODEC_ID_DTS) {
            ++dts;
        } else if (par->codec_id == AV_CODEC_ID_PCM_S16BE || par->codec_id == AV_CODEC_ID_PCM_DVD) {
            ++lpcm;
        } else {
            if (IsMpegAudio(par->codec_id)) Track(mpeg, index, false, kAudioHeaderReach);
            ++mpeg;
        }
    }
}

void ProgramStreamGuard::Track(int packId, int index, bool pictures, int64_t headerReach) {
    m_streamByPackId[packId] = index;
    m_tracked[index].pictures = pictures;
    m_tracked[index].headerReach = headerReach;
}

void ProgramStreamGuard::NoteFrame(int index, const uint8_t* data, int size) {
    auto found = m_tracked.find(index);
    if (found == m_tracked.end() || size <= 0) return;
    Tracked& tracked = found->second;
    const int64_t timedAt = tracked.noted + (tracked.pictures ? PictureStart(data, size) : 0);
    tracked.starts.push_back(Frame{tracked.noted, timedAt});
    tracked.noted += size;
}

int64_t ProgramStreamGuard::UnitLength(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    if (data[0] != 0 || data[1] != 0 || data[2] != 1) return -1;
    const int code = data[3];
    if (code == 0xB9) return 4;  // end of the stream
    if (code == 0xBA) {
        if (size < 5) return 0;
        if ((data[4] & 0xC0) == 0x40) return size < 14 ? 0 : 14 + (data[13] & 7);  // MPEG-2 pack header
        if ((data[4] >> 4) == 2) return 12;                                        // MPEG-1 pack header
        return -1;
    }
    if (code < 0xBB) return -1;
    if (size < 6) return 0;
    return 6 + ((data[4] << 8) | data[5]);
}

ProgramStreamGuard::Tracked* ProgramStreamGuard::TrackedFor(int startCode, const uint8_t* payload, size_t payloadSize,
                                                        size_t& extraHeader) {
    int packId = startCode;
    extraHeader = 0;
    if (startCode == kPrivateStream1) {
        if (payloadSize < 1) return nullptr;
        packId = 0x100 + payload[0];
        // AC-3 there: its id, the number of frames and where the first starts.
        extraHeader = 4;
    }
    auto stream = m_streamByPackId.find(packId);
    if (stream == m_streamByPackId.end() || payloadSize < extraHeader) return nullptr;
    return &m_tracked[stream->second];
}

void ProgramStreamGuard::Inspect(uint8_t* unit, size_t size) {
    const int code = unit[3];
    if (code < kPrivateStream1 || code == kPaddingStream || code == kPrivateStream2 || size < 7) return;

    size_t payload = 0;
    size_t stamp = 0;       // where the time stamps are, 0 when there are none that can be taken off
    size_t stampBytes = 0;  // 5 for a presentation time, 10 with a decoding time after it
    bool mpeg2 = false;
    if ((unit[6] & 0xC0) == 0x80) {
        if (size < 9) return;
        mpeg2 = true;
        payload = 9 + unit[8];
        // Only time stamps with no field after them: stuffing may follow the
        // header's fields, never come between them.
        if (unit[7] == 0x80 && unit[8] >= 5) stampBytes = 5;
        if (unit[7] == 0xC0 && unit[8] >= 10) stampBytes = 10;
        if (stampBytes) stamp = 9;
    } else {
        size_t j = 6;
        while (j < size && unit[j] == 0xFF) ++j;
        const size_t stuffing = j - 6;
        bool bufferField = false;
        if (j < size && (unit[j] & 0xC0) == 0x40) {
            bufferField = true;
            j += 2;
        }
        if (j >= size) return;
        if ((unit[j] & 0xF0) == 0x20) {
            stampBytes = 5;
            payload = j + 5;
        } else if ((unit[j] & 0xF0) == 0x30) {
            stampBytes = 10;
            payload = j + 10;
        } else if (unit[j] == 0x0F) {
            payload = j + 1;
        } else {
            return;
        }
        // Stuffing must come before the buffer field, and MPEG-1 allows 16 bytes of it.
        if (stampBytes && !bufferField && stuffing + stampBytes - 1 <= 16) stamp = j;
    }
    if (payload > size) return;

    size_t extraHeader = 0;
    Tracked* tracked = TrackedFor(code, unit + payload, size - payload, extraHeader);
    if (!tracked) return;
    const int64_t end = tracked->position + static_cast<int64_t>(size - payload - extraHeader);

    if (tracked->dropNextStamp && stamp != 0) {
        if (mpeg2) {
            unit[7] = 0x00;
            std::memset(unit + stamp, 0xFF, stampBytes);
        } else {
            // More stuffing bytes, then the mark of a packet without a time stamp.
            std::memset(unit + stamp, 0xFF, stampBytes - 1);
            unit[stamp + stampBytes - 1] = 0x0F;
        }
        ++m_removed;
    }

    while (!tracked->starts.empty() && tracked->starts.front().start < end) {
        tracked->current = tracked->starts.front();
        tracked->starts.pop_front();
    }
    // The next pack's stamp belongs to the first frame that starts in it; the
    // reader would give it to this one, whose timing bytes that pack completes.
    const Frame& current = tracked->current;
    tracked->dropNextStamp = current.start >= 0 && end < current.timedAt + tracked->headerReach;
    tracked->position = end;
}

std::vector<uint8_t> ProgramStreamGuard::Take(const uint8_t* data, int size) {
    if (m_lost) return std::vector<uint8_t>(data, data + size);
    m_pending.insert(m_pending.end(), data, data + size);
    size_t done = 0;
    while (done < m_pending.size()) {
        const int64_t length = UnitLength(m_pending.data() + done, m_pending.size() - done);
        if (length < 0) {
            // Not a programme stream as expected: hand everything on as it is.
            m_lost = true;
            done = m_pending.size();
            break;
        }
        if (length == 0 || static_cast<size_t>(length) > m_pending.size() - done) break;
        Inspect(m_pending.data() + done, static_cast<size_t>(length));
        done += static_cast<size_t>(length);
    }
    std::vector<uint8_t> ready(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(done));
    return ready;
}

std::vector<uint8_t> ProgramStreamGuard::Flush() {
    std::vector<uint8_t> rest;
    rest.swap(m_pending);
    return rest;
}

}  // namespace orbisk
