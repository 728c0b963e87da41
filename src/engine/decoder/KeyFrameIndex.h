// Key frames seen while decoding one source, by media time, and what is known
// about the gaps between them. Seeks use it to go straight to the right key
// frame instead of trusting the demuxer's own index, which for some containers
// is only approximate and for others counts decoding rather than presentation
// time stamps.
//
// The index only learns from frames the decoder really produced: a key frame
// followed, without a seek in between, by another key frame tells that no key
// frame lies between the two ("next known"). A run that reaches the end of the
// stream tells which key frame is the last one, and the first run from the
// start of the file tells which one is the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace orbisk {

class KeyFrameIndex {
public:
    void Clear();
    size_t Count() const { return m_keys.size(); }

    // A key frame decoded at `time` from the packet at byte `position` (-1 unknown).
    // previousKey is the key frame decoded before it with no seek in between (kNoTime
    // when there was none).
    void Add(int64_t time, int64_t previousKey, int64_t position = -1);
    // Byte position of the packet of the key frame at `time`; -1 when unknown.
    int64_t PositionOf(int64_t time) const;
    // The run that started at the beginning of the file showed `time` as its first key frame.
    void MarkFirst(int64_t time);
    // The run from key frame `time` reached the end of the stream without another key frame.
    void MarkLast(int64_t time);

    // Greatest known key frame at or before `time`, known or not to be the nearest; false when none.
    bool NearestAtOrBefore(int64_t time, int64_t& key) const;
    // The key frame at or before `time` (the greatest one of the stream), when the index is sure of it.
    bool SureAtOrBefore(int64_t time, int64_t& key) const;
    // The key frame at or after `time` (the smallest one of the stream), when the index is sure of it.
    bool SureAtOrAfter(int64_t time, int64_t& key) const;

    // True when the stream's last key frame is known and lies before `time`.
    bool PastLastKey(int64_t time) const;

private:
    struct Entry {
        bool NextKnown = false;  // the next entry is the stream's next key frame
        bool Last = false;       // no key frame follows in the stream
        int64_t Position = -1;
    };
    std::map<int64_t, Entry> m_keys;
    bool m_hasFirst = false;
    int64_t m_first = 0;
};

}  // namespace orbisk
