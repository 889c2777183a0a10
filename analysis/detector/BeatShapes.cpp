#include "analysis/detector/BeatShapes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace Velt::Sordel {

int ClassByVotes(const std::array<std::uint32_t, 16>& votes) {
    int best = kClassVentricular;
    for (int c = 15; c >= 1; --c)
        if (c != kClassVentricular && votes[std::size_t(c)] > votes[std::size_t(best)])
            best = c;
    return best;
}

int WaveCount(std::uint16_t rising, std::uint16_t falling) {
    int c = 0;
    for (int bit = 15; bit >= 0; --bit) {
        const bool r = rising & (1u << bit), f = falling & (1u << bit);
        if (r) {
            if (c == 0)
                c = 3;
            else if (c < 0)
                c = 1 - c;
        } else if (f) {
            if (c == 0)
                c = -3;
            else if (c > 0)
                c = -c - 1;
        }
    }
    return std::min(std::abs(c), 6);
}

int SlopePatternDistance(std::uint16_t u, std::uint16_t w, std::uint16_t shapeU, std::uint16_t shapeW, int tolerance) {
    const unsigned x = unsigned(u ^ shapeU), y = unsigned(w ^ shapeW);
    if ((x & (x >> 1)) || (y & (y >> 1)))
        return -1;
    const int d = std::popcount(x) + std::popcount(y);
    const int shared = std::popcount(unsigned(u & shapeU)) + std::popcount(unsigned(w & shapeW));
    if (d > tolerance || d > shared)
        return -1;
    return d;
}

void WindowPatterns(const std::array<std::int16_t, kShapeWindow>& wave, int upper, int lower, std::uint16_t& rising,
                    std::uint16_t& falling) {
    rising = falling = 0;
    // Differences w(k) - w(k - 4) for k = 50 .. 65; the newest (k = 65) lands in bit 0, as in the slope registers.
    for (int k = 50; k <= 65; ++k) {
        const int d = wave[std::size_t(k)] - wave[std::size_t(k - 4)];
        rising = std::uint16_t(rising << 1);
        falling = std::uint16_t(falling << 1);
        if (d > upper)
            rising |= 1;
        else if (d < lower)
            falling |= 1;
    }
}

void CTidTable::Init(int leads, int rate, int corrTemplateCnt, int targetTemplateCnt, bool treatSasN, int capacity) {
    m_nLeads = leads;
    m_nRate = rate;
    m_nCorr = corrTemplateCnt;
    m_nTarget = targetTemplateCnt;
    m_bTreatSasN = treatSasN;
    if (capacity <= 0)
        capacity = 1500;
    m_nCapacity = std::min(std::max(capacity, 2 * corrTemplateCnt), 32766);
    m_Records.assign(std::size_t(m_nCapacity) + 1, STidRecord{});
    m_nCount = 0;
}

std::uint16_t CTidTable::NewTid() {
    if (m_nCount == kNoTid)
        return kNoTid;
    if (m_nCount >= m_nCapacity) {
        // The table cannot grow beyond its hard limit: from here on shapes have no tid.
        if (m_nCapacity >= 32766) {
            m_nCount = kNoTid;
            return kNoTid;
        }
        m_nCapacity = std::min(m_nCapacity + 2 * m_nCorr, 32766);
        m_Records.resize(std::size_t(m_nCapacity) + 1);
    }
    ++m_nCount;
    m_Records[std::size_t(m_nCount)] = STidRecord{};
    return std::uint16_t(m_nCount);
}

void CTidTable::Save(const CBeatShape& shape, bool active, int leads) {
    if (shape.tid == 0 || shape.tid == kNoTid || shape.tid >= m_Records.size())
        return;
    STidRecord& r = m_Records[shape.tid];
    r.cls = std::int16_t(shape.cls);
    r.beatCount = std::uint32_t(shape.beatCount);
    r.invalidLeads = shape.invalidLeads;
    r.width = std::int16_t(shape.width);
    r.votes = shape.votes;
    for (int l = 0; l < leads; ++l)
        r.wave[std::size_t(l)] = shape.wave[std::size_t(l)];
    r.active = active ? 1 : 0;
}

int CTidTable::Root(int tid) const {
    int guard = 0;
    while (m_Records[std::size_t(tid)].parent != 0 && m_Records[std::size_t(tid)].parent != tid && guard++ < 40000)
        tid = m_Records[std::size_t(tid)].parent;
    return tid;
}

void CTidTable::JoinClassPass0(int cls, const std::array<int, kMaxDetectorLeads>& upper,
                               const std::array<int, kMaxDetectorLeads>& lower) {
    struct SSignature {
        int tid;
        std::array<std::uint16_t, kMaxDetectorLeads> rising, falling;
        std::array<int, kMaxDetectorLeads> waves;
    };
    std::vector<SSignature> representatives;
    int members = 0;
    for (int t = 1; t <= m_nCount; ++t)
        if (m_Records[std::size_t(t)].cls == cls && m_Records[std::size_t(t)].parent == 0)
            ++members;
    if (members < 2)
        return;
    for (int t = 1; t <= m_nCount; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls != cls || r.parent != 0)
            continue;
        SSignature s{t, {}, {}, {}};
        for (int l = 0; l < m_nLeads; ++l) {
            WindowPatterns(r.wave[std::size_t(l)], upper[std::size_t(l)], lower[std::size_t(l)],
                           s.rising[std::size_t(l)], s.falling[std::size_t(l)]);
            s.waves[std::size_t(l)] = WaveCount(s.rising[std::size_t(l)], s.falling[std::size_t(l)]);
        }
        int bestScore = -1, bestTid = 0;
        std::uint32_t bestBeats = 0;
        for (const SSignature& rep : representatives) {
            const STidRecord& q = m_Records[std::size_t(rep.tid)];
            int score = 0;
            bool comparable = true, any = false;
            for (int l = 0; l < m_nLeads && comparable; ++l) {
                if ((r.invalidLeads | q.invalidLeads) & (1u << l))
                    continue;
                const int d = SlopePatternDistance(s.rising[std::size_t(l)], s.falling[std::size_t(l)],
                                                   rep.rising[std::size_t(l)], rep.falling[std::size_t(l)],
                                                   rep.waves[std::size_t(l)]);
                if (d < 0)
                    comparable = false;
                else {
                    score += 16 - d;
                    any = true;
                }
            }
            if (!comparable || !any)
                continue;
            if (bestTid != 0 && q.beatCount > bestBeats)
                score += 2;
            if (score > bestScore) {
                bestScore = score;
                bestTid = rep.tid;
                bestBeats = q.beatCount;
            }
        }
        if (bestTid != 0)
            r.parent = std::int16_t(bestTid);
        else
            representatives.push_back(s);
    }
}

std::vector<std::uint16_t> CTidTable::Join(bool final, int dominantTid, const std::array<int, kMaxDetectorLeads>& upper,
                                           const std::array<int, kMaxDetectorLeads>& lower, int& joiningRuns) {
    ++joiningRuns;
    const int n = m_nCount;
    for (int t = 1; t <= n; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        r.parent = 0;
        if (r.cls == kClassArtefact) {
            const auto& v = r.votes;
            if (v[kClassArtefact] >= 2 * (v[kClassVentricular] + v[kClassSupraventricular] + v[kClassNormal]))
                continue;
        }
        if (r.cls != kClassBigNoise)
            r.cls = kClassToDecide;
    }
    if (final || n > m_nTarget)
        for (int c = 1; c <= 15; ++c)
            JoinClassPass0(c, upper, lower);
    for (int t = 1; t <= n; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls == kClassToDecide) {
            r.cls = std::int16_t(ClassByVotes(r.votes));
            if (m_bTreatSasN && r.cls == kClassSupraventricular)
                r.cls = kClassNormal;
        }
    }
    // Every member points at its group's root; the root becomes the group's best member.
    std::vector<int> root(std::size_t(n) + 1, 0);
    for (int t = 1; t <= n; ++t)
        root[std::size_t(t)] = Root(t);
    std::vector<int> best(std::size_t(n) + 1, 0);
    auto better = [&](int a, int b) { // is a a better root than b?
        if (b == 0)
            return true;
        if (a == dominantTid)
            return true;
        if (b == dominantTid)
            return false;
        const STidRecord &ra = m_Records[std::size_t(a)], &rb = m_Records[std::size_t(b)];
        if (ra.active != rb.active)
            return ra.active > rb.active;
        return ra.beatCount > rb.beatCount;
    };
    for (int t = 1; t <= n; ++t) {
        int& b = best[std::size_t(root[std::size_t(t)])];
        if (better(t, b))
            b = t;
    }
    // Compaction: the best members are renumbered in their old order; members add their beats and votes.
    std::vector<std::uint16_t> map(std::size_t(n) + 1, 0);
    std::vector<STidRecord> records;
    records.reserve(std::size_t(n) + 1);
    records.push_back(STidRecord{});
    std::vector<std::uint16_t> number(std::size_t(n) + 1, 0);
    for (int t = 1; t <= n; ++t)
        if (best[std::size_t(root[std::size_t(t)])] == t) {
            number[std::size_t(t)] = std::uint16_t(records.size());
            STidRecord r = m_Records[std::size_t(t)];
            r.parent = 0;
            r.beatCount = 0;
            r.votes.fill(0);
            records.push_back(r);
        }
    for (int t = 1; t <= n; ++t) {
        const int keeper = best[std::size_t(root[std::size_t(t)])];
        const std::uint16_t to = number[std::size_t(keeper)];
        map[std::size_t(t)] = to;
        STidRecord& r = records[to];
        r.beatCount += m_Records[std::size_t(t)].beatCount;
        for (std::size_t c = 0; c < 16; ++c)
            r.votes[c] += m_Records[std::size_t(t)].votes[c];
        if (m_Records[std::size_t(t)].active)
            r.active = 1;
    }
    const int roots = int(records.size()) - 1;
    int capacity = final ? roots : std::min(std::max(roots + 2 * m_nCorr, m_nCapacity), 32766);
    capacity = std::max(capacity, roots);
    records.resize(std::size_t(capacity) + 1);
    m_Records = std::move(records);
    m_nCapacity = capacity;
    m_nCount = roots;
    for (int t = 1; t <= m_nCount; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls != kClassBigNoise)
            r.cls = std::int16_t(ClassByVotes(r.votes));
        if (m_bTreatSasN && r.cls == kClassSupraventricular)
            r.cls = kClassNormal;
    }
    return map;
}

} // namespace Velt::Sordel
