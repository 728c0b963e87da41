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
constexpr int64_t kHeaderReach = 8;

constexpr int kPrivateStream1 = 0xBD;
constexpr int kPaddingStream = 0xBE;
constexpr int kPrivateStream2 = 0xBF;

bool IsMpegAudio(AVCodecID id) { return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3; }

}  // namespace

bool ProgramStreamGuard::Applies(const AVOutputFormat* format) {
    if (!format) return false;
    const std::string_view name = format->name;
    return name == "mpeg" || name == "vob" || name == "dvd" || name == "svcd" || name == "vcd";
}

void ProgramStreamGuard::Setup(const AVFormatContext* context) {
    // The muxer numbers audio streams by kind, in stream order: AC-3 from 0x80
    // and DTS from 0x88 and LPCM from 0xA0 inside private stream 1, MPEG audio
    // as streams 0xC0 on.
    int ac3 = 0x80, dts = 0x88, lpcm = 0xA0, mpeg = 0xC0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters* par = context->streams[i]->codecpar;
        if (par->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        const int index = static_cast<int>(i);
        if (par->codec_id == AV_CODEC_ID_AC3) {
            m_streamByPackId[0x100 + ac3++] = index;
            m_audio[index];
        } else if (par->codec_id == AV_CODEC_ID_DTS) {
            ++dts;
        } else if (par->codec_id == AV_CODEC_ID_PCM_S16BE || par->codec_id == AV_CODEC_ID_PCM_DVD) {
            ++lpcm;
        } else {
            if (IsMpegAudio(par->codec_id)) {
                m_streamByPackId[mpeg] = index;
                m_audio[index];
            }
            ++mpeg;
        }
    }
}

void ProgramStreamGuard::NoteFrame(int index, int size) {
    auto found = m_audio.find(index);
    if (found == m_audio.end() || size <= 0) return;
    found->second.starts.push_back(found->second.noted);
    found->second.noted += size;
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

ProgramStreamGuard::Audio* ProgramStreamGuard::AudioFor(int startCode, const uint8_t* payload, size_t payloadSize,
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
    return &m_audio[stream->second];
}

void ProgramStreamGuard::Inspect(uint8_t* unit, size_t size) {
    const int code = unit[3];
    if (code < kPrivateStream1 || code == kPaddingStream || code == kPrivateStream2 || size < 7) return;

    size_t payload = 0;
    size_t stamp = 0;  // where the time stamp is, 0 when there is none that can be taken off
    bool mpeg2 = false;
    if ((unit[6] & 0xC0) == 0x80) {
        if (size < 9) return;
        mpeg2 = true;
        payload = 9 + unit[8];
        // Only a time stamp with no field after it: stuffing may follow the
        // header's fields, never come between them.
        if (unit[7] == 0x80 && unit[8] >= 5) stamp = 9;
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
            // Stuffing must come before the buffer field, and MPEG-1 allows 16 bytes of it.
            if (!bufferField && stuffing + 4 <= 16) stamp = j;
            payload = j + 5;
        } else if ((unit[j] & 0xF0) == 0x30) {
            payload = j + 10;
        } else if (unit[j] == 0x0F) {
            payload = j + 1;
        } else {
            return;
        }
    }
    if (payload > size) return;

    size_t extraHeader = 0;
    Audio* audio = AudioFor(code, unit + payload, size - payload, extraHeader);
    if (!audio) return;
    const int64_t begin = audio->position;
    const int64_t end = begin + static_cast<int64_t>(size - payload - extraHeader);

    if (audio->dropNextStamp && stamp != 0) {
        if (mpeg2) {
            unit[7] = 0x00;
            std::memset(unit + stamp, 0xFF, 5);
        } else {
            // Four more stuffing bytes, then the mark of a packet without a time stamp.
            std::memset(unit + stamp, 0xFF, 4);
            unit[stamp + 4] = 0x0F;
        }
        ++m_removed;
    }

    int64_t lastStart = -1;
    while (!audio->starts.empty() && audio->starts.front() < end) {
        lastStart = audio->starts.front();
        audio->starts.pop_front();
    }
    audio->dropNextStamp = lastStart >= begin && end - lastStart < kHeaderReach;
    audio->position = end;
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
