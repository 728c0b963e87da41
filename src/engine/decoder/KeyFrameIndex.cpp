/*
 * Records key frames in a map ordered by media time. Each entry notes whether the map's next entry
 * is known to be the stream's next key frame, and whether no key frame follows it. Add links an
 * entry to the one before it when both were read without a seek in between. The Sure queries
 * answer only when those flags, or the marked first key frame, close the gap around the time
 * asked.
 */
#include "engine/decoder/KeyFrameIndex.h"

#include <iterator>

#include "engine/api/EngineTypes.h"

namespace orbisk {

void KeyFrameIndex::Clear() {
    m_keys.clear();
    m_hasFirst = false;
    m_first = 0;
}

void KeyFrameIndex::Add(int64_t time, int64_t previousKey, int64_t position) {
    // try_emplace keeps the flags of a key frame seen again.
    auto it = m_keys.try_emplace(time).first;
    if (position >= 0) it->second.Position = position;
    // Without a known earlier key frame there is nothing to link. An equal or later one cannot
    // precede this frame in one run.
    if (previousKey == kNoTime || previousKey >= time) return;
    auto previous = m_keys.find(previousKey);
    // Only neighbours in the index can be neighbours in the stream.
    if (previous != m_keys.end() && std::next(previous) == it) {
        previous->second.NextKnown = true;
        previous->second.Last = false;
    }
}

void KeyFrameIndex::MarkFirst(int64_t time) {
    m_keys.try_emplace(time);
    m_hasFirst = true;
    m_first = time;
}

void KeyFrameIndex::MarkLast(int64_t time) {
    auto it = m_keys.find(time);
    // Only the map's greatest entry can be the last one; an earlier entry already has a later key
    // frame after it.
    if (it != m_keys.end() && std::next(it) == m_keys.end()) it->second.Last = true;
}

bool KeyFrameIndex::NearestAtOrBefore(int64_t time, int64_t& key) const {
    auto it = m_keys.upper_bound(time);
    if (it == m_keys.begin()) return false;
    key = std::prev(it)->first;
    return true;
}

bool KeyFrameIndex::SureAtOrBefore(int64_t time, int64_t& key) const {
    auto it = m_keys.upper_bound(time);
    if (it == m_keys.begin()) return false;
    auto found = std::prev(it);
    // With keys {0 (next known), 40} and time 30, the search finds 40, so the answer is 0. With
    // time 50, the search finds 40 at the map's end; 40 is neither linked nor Last, so the answer
    // is false.
    const bool nextIsLater = found->second.NextKnown && it != m_keys.end();  // it->first > time
    if (!nextIsLater && !found->second.Last) return false;
    key = found->first;
    return true;
}

bool KeyFrameIndex::SureAtOrAfter(int64_t time, int64_t& key) const {
    auto it = m_keys.lower_bound(time);
    if (it == m_keys.end()) return false;
    if (it == m_keys.begin()) {
        // Nothing known before it: sure only when it is the stream's first key frame.
        if (!m_hasFirst || m_first != it->first) return false;
    } else if (!std::prev(it)->second.NextKnown) {
        return false;
    }
    key = it->first;
    return true;
}

int64_t KeyFrameIndex::PositionOf(int64_t time) const {
    auto it = m_keys.find(time);
    return it == m_keys.end() ? -1 : it->second.Position;
}

bool KeyFrameIndex::PastLastKey(int64_t time) const {
    return !m_keys.empty() && m_keys.rbegin()->second.Last && m_keys.rbegin()->first < time;
}

}  // namespace orbisk
