/*
 * Sorts incoming events into two open rings and packs each minute that closes into a block of
 * gaps. Record picks the ring by minute; an event two or more minutes past the open one makes
 * CloseOldest pack the first ring and move the second into its place. Gaps run on across block
 * borders, so ForEach recovers positions by summing from the first block.
 */
#include "analysis/detector/EventStore.h"

#include <algorithm>

namespace Velt::Sordel {

void CEventStore::Reset(int minuteCount, InternalSamples samplesPerMinute) {
    // At least 1, because Record divides by it.
    m_nSamplesPerMinute = samplesPerMinute > 0 ? samplesPerMinute : 1;
    m_Blocks.assign(std::size_t(std::max(minuteCount, 2)), {});
    m_nLastClosedPosition = 0;
    m_nOpenMinute = 0;
    for (auto& ring : m_Rings) {
        ring.clear();
        ring.reserve(240);
    }
}

void CEventStore::Record(InternalTime position, std::uint16_t code) {
    if (position < 0)
        position = 0;
    std::int64_t minute = position / m_nSamplesPerMinute;
    // An event beyond the next open minute closes the minutes before it.
    while (minute > m_nOpenMinute + 1)
        CloseOldest();
    // The event's minute is already packed: it goes into the first ring, no earlier than the last
    // packed event, so that no gap turns negative.
    if (minute < m_nOpenMinute) {
        minute = m_nOpenMinute;
        position = std::max(position, m_nLastClosedPosition);
    }
    auto& ring = m_Rings[minute - m_nOpenMinute];
    if (ring.size() == ring.capacity())
        ring.reserve(ring.size() + 32);
    const SEvent event{position, code};
    if (ring.empty() || ring.back().position <= position) {
        ring.push_back(event);
        return;
    }
    // The upper bound puts an event after those at the same position, which keeps their order of
    // arrival.
    auto at = std::upper_bound(ring.begin(), ring.end(), position,
                               [](std::int64_t p, const SEvent& e) { return p < e.position; });
    ring.insert(at, event);
}

void CEventStore::CloseOldest() {
    if (std::size_t(m_nOpenMinute) >= m_Blocks.size())
        m_Blocks.resize(std::size_t(m_nOpenMinute) + 1);
    auto& ring = m_Rings[0];
    std::size_t needed = ring.size();
    std::int64_t last = m_nLastClosedPosition;
    for (const SEvent& e : ring) {
        // Room for the fillers; a gap of exactly 65535 reserves one word too many, as it needs no
        // filler.
        needed += std::size_t((e.position - last) / 65535);
        last = e.position;
    }
    std::vector<std::uint32_t> block;
    block.reserve(needed);
    last = m_nLastClosedPosition;
    for (const SEvent& e : ring) {
        std::int64_t gap = e.position - last;
        // A gap too long for 16 bits is split: 70000 becomes a filler of 65535 and the event's own
        // word with 4465.
        while (gap > 65535) {
            block.push_back((std::uint32_t(kFiller) << 16) | 65535u);
            gap -= 65535;
        }
        block.push_back((std::uint32_t(e.code) << 16) | std::uint32_t(gap));
        last = e.position;
    }
    // A closed minute without events still carries the running position forward in the next one.
    m_Blocks[std::size_t(m_nOpenMinute)] = std::move(block);
    m_nLastClosedPosition = last;
    // The swap hands the packed ring's memory on to the new second ring.
    std::swap(m_Rings[0], m_Rings[1]);
    m_Rings[1].clear();
    ++m_nOpenMinute;
}

void CEventStore::CloseAll() {
    // An empty first ring is still closed while the second holds events, since only the first can
    // be packed.
    while (!m_Rings[0].empty() || !m_Rings[1].empty())
        CloseOldest();
}

void CEventStore::RemapBeats(const std::vector<std::uint16_t>& map) {
    auto remap = [&map](std::uint16_t code) -> std::uint16_t {
        // Code 0 and the codes from 0x8000 up stay as they are, so fillers and markers survive the
        // map.
        if (code >= 1 && code < 0x8000 && code < map.size())
            return map[code];
        return code;
    };
    for (auto& block : m_Blocks)
        for (auto& word : block)
            word = (std::uint32_t(remap(std::uint16_t(word >> 16))) << 16) | (word & 0xFFFF);
    for (auto& ring : m_Rings)
        for (auto& e : ring)
            e.code = remap(e.code);
}

void CEventStore::ForEach(const std::function<void(const SEvent&)>& visit) const {
    std::int64_t position = 0;
    for (std::size_t m = 0; m < m_Blocks.size() && m < std::size_t(m_nOpenMinute); ++m) {
        for (std::uint32_t word : m_Blocks[m]) {
            const std::uint16_t code = std::uint16_t(word >> 16);
            position += word & 0xFFFF;
            // A filler only moves the position on.
            if (code == kFiller)
                continue;
            visit(SEvent{position, code});
        }
    }
    for (const auto& ring : m_Rings)
        for (const SEvent& e : ring)
            visit(e);
}

std::vector<CEventStore::SEvent> CEventStore::Events() const {
    std::vector<SEvent> out;
    ForEach([&out](const SEvent& e) { out.push_back(e); });
    return out;
}

} // namespace Velt::Sordel
