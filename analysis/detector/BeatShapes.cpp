/*
 * Keeps a table of beat templates, numbered from 1, and shrinks it by joining those that look
 * alike. After Init has sized the table, NewTid gives out numbers and Save copies a shape's class,
 * beats, votes and waveform into its record. Join runs up to three passes, first on slope
 * patterns, then on measured waves, linking records by their parent field while the tallies hold
 * each group's summed beats and votes. It then squeezes surplus artefact groups into one, compacts
 * the table and returns the map from old to new numbers, which has to be applied wherever old
 * numbers are held.
 */
#include "analysis/detector/BeatShapes.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace Velt::Sordel {

// Ventricular wins a tie it is part of and is also the answer when there are no votes; between two
// other classes with equal votes the higher number wins, as the scan runs downwards and only a
// strictly larger count replaces the best. Element 0 is not looked at. So 5 ventricular and 5
// normal votes give ventricular, 5 and 6 give normal.
int ClassByVotes(const std::array<std::uint32_t, 16>& votes) {
    int best = kClassVentricular;
    for (int c = 15; c >= 1; --c)
        if (c != kClassVentricular && votes[std::size_t(c)] > votes[std::size_t(best)])
            best = c;
    return best;
}

int TemplateClassByVotes(const std::array<std::uint32_t, 16>& votes) {
    // Normal and supraventricular votes split one kind of evidence, a beat of the atria's rhythm: a template of narrow
    // beats in fast atrial fibrillation with 40 ventricular votes, 31 normal and 19 supraventricular ones was written
    // ventricular whole.
    const int best = ClassByVotes(votes);
    // The sum is tested only when ventricular has beaten each class singly; another winner passes
    // unchanged. With 40 ventricular, 20 normal and 20 supraventricular votes the sum is not
    // greater, and ventricular stays. The answer is normal even where the supraventricular votes
    // are the larger part.
    if (best == kClassVentricular && votes[kClassNormal] + votes[kClassSupraventricular] > votes[kClassVentricular])
        return kClassNormal;
    return best;
}

// Reads the slopes from the oldest, bit 15, to the newest. The sign of c holds the direction of
// the last slope and its size the count: the first slope sets 3 and each change of direction adds
// one, while flat samples change nothing. Rise, fall, rise goes 3, -4, 5 and gives 5. Without a
// slope the result is 0.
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

void WindowPatterns(const std::array<std::int16_t, kShapeWindow>& wave, int upper, int lower, std::uint16_t& rising,
                    std::uint16_t& falling) {
    rising = falling = 0;
    // Differences w(k) - w(k - 4) for k = 50 .. 65; the newest (k = 65) lands in bit 0, as in the slope registers.
    for (int k = 50; k <= 65; ++k) {
        // Both thresholds are exclusive, and a sample sets a bit in at most one of the two
        // patterns, which is why WaveCount can test rising first.
        const int d = wave[std::size_t(k)] - wave[std::size_t(k - 4)];
        rising = std::uint16_t(rising << 1);
        falling = std::uint16_t(falling << 1);
        if (d > upper)
            rising |= 1;
        else if (d < lower)
            falling |= 1;
    }
}

// Reads 24 samples from x, cuts them into runs above and below two thresholds and places the waves
// in five slots, negative ones in even slots and positive ones in odd slots. Status 0 means
// measured, -1 no usable wave, 1 more waves than fit. The overflow flag is set only when the
// alternating slots run out, not when a sixth wave is met.
SWaveSignature MeasureWaves(const std::int16_t* x, bool& overflow) {
    SWaveSignature sig;
    overflow = false;
    int sum = 0, mx = x[0], mn = x[0];
    for (int i = 0; i < 24; ++i) {
        sum += x[i];
        mx = std::max<int>(mx, x[i]);
        mn = std::min<int>(mn, x[i]);
    }
    // Rounds towards minus infinity, where plain division rounds towards zero: -5 gives -2. With a
    // mean of 0, a maximum of 400 and a minimum of -101, the thresholds are 100 and -26.
    auto floorDiv4 = [](int v) { return v >= 0 ? v / 4 : -((-v + 3) / 4); };
    const int m = sum / 24, upper = m + floorDiv4(mx - m), lower = m + floorDiv4(mn - m);
    std::array<int, 24> level{};
    for (int i = 0; i < 24; ++i)
        level[std::size_t(i)] = x[i] > upper ? 1 : (x[i] < lower ? -1 : 0);
    struct SWave {
        int polarity, position;
    };
    std::array<SWave, 6> waves{};
    int count = 0;
    for (int i = 0; i < 24;) {
        int j = i;
        while (j + 1 < 24 && level[std::size_t(j + 1)] == level[std::size_t(i)])
            ++j;
        // A run that reaches the last sample is not counted, as its true extreme may lie beyond
        // the window.
        if (level[std::size_t(i)] != 0 && j < 23) {
            const int polarity = level[std::size_t(i)];
            int position = -1;
            for (int k = i; k <= j; ++k) {
                if (k == 0 && j > 0)
                    continue; // sample 0 counts only in a run of that one sample
                if (position < 0 || (polarity > 0 ? x[k] > x[position] : x[k] < x[position]))
                    position = k;
            }
            if (count == 5) {
                sig.status = 1;
                return sig;
            }
            waves[std::size_t(count++)] = {polarity, position};
        }
        i = j + 1;
    }
    // Position 0 can only come from a first run made of sample 0 alone; such a window is treated
    // like one without waves.
    if (count == 0 || waves[0].position == 0) {
        sig.status = -1;
        return sig;
    }
    std::array<int, 5> slotOf{};
    int slot = 0;
    for (int w = 0; w < count; ++w) {
        // Two neighbouring waves of one polarity leave the slot between them empty: negative,
        // positive, positive takes slots 0, 1 and 3. Five alternating waves that begin with a
        // positive one would need a sixth slot and overflow.
        while (slot <= 4 && ((slot % 2 == 0) ? -1 : 1) != waves[std::size_t(w)].polarity)
            ++slot;
        if (slot > 4) {
            overflow = true;
            sig.status = 1;
            sig.amplitude.fill(0);
            return sig;
        }
        slotOf[std::size_t(w)] = slot++;
    }
    sig.status = 0;
    std::array<int, 5> width{};
    for (int w = 0; w < count; ++w) {
        const int p = waves[std::size_t(w)].position, polarity = waves[std::size_t(w)].polarity;
        // A wave is measured only between the extremes of its neighbours, or the window's ends for
        // the outer ones, so that it cannot take in another wave's flank.
        const int left = w == 0 ? 0 : waves[std::size_t(w - 1)].position;
        const int right = w + 1 == count ? 23 : waves[std::size_t(w + 1)].position;
        const int extreme = x[p];
        int a = p, b = p;
        while (a - 1 >= 0 && x[a - 1] == extreme)
            --a;
        while (b + 1 < 24 && x[b + 1] == extreme)
            ++b;
        // The samples next to the flat top must lie strictly inside the bounds, otherwise the wave
        // keeps its slot but adds neither amplitude nor width. With a left bound of 0, a peak at
        // sample 1 is left out this way.
        if (!(a - 1 > left && b + 1 < right))
            continue;
        auto onSide = [polarity](int v) { return polarity > 0 ? v > 0 : v < 0; };
        // Walks outward from the top while the signal stays on the wave's side of zero, not of the
        // run thresholds, and returns the level where it ends. A single step of more than 10 back
        // towards the extreme also ends the walk; smaller ripple does not.
        auto base = [&](int from, int step, int bound) {
            int at = from;
            while (true) {
                const int next = at + step;
                if ((step < 0 ? next < bound : next > bound) || !onSide(x[next]))
                    break;
                const int back = polarity > 0 ? x[next] - x[at] : x[at] - x[next];
                at = next;
                if (back > 10)
                    break;
            }
            return x[at];
        };
        const int leftDepth = std::abs(extreme - base(a - 1, -1, left));
        const int rightDepth = std::abs(extreme - base(b + 1, 1, right));
        const int amplitude = std::max(leftDepth, rightDepth);
        // Finds the first sample that has dropped from the extreme by half of that side's depth,
        // or the place just past the bound if there is none. An extreme of 200 with a depth of 160
        // ends at the first sample at or below 120.
        auto halfway = [&](int step, int bound, int depth) {
            int at = p + step;
            while (at != bound + step && at >= 0 && at < 24 && std::abs(extreme - x[at]) < depth / 2)
                at += step;
            return at;
        };
        const int wLeft = halfway(-1, left, leftDepth), wRight = halfway(1, right, rightDepth);
        sig.amplitude[std::size_t(slotOf[std::size_t(w)])] = amplitude;
        width[std::size_t(slotOf[std::size_t(w)])] = wRight - wLeft;
    }
    // The width of each polarity is that of its largest wave, the earliest among equals; a
    // polarity without a measured wave gets 0.
    int bestEven = -1, bestOdd = -1;
    for (int k = 0; k < 5; ++k) {
        int& best = (k % 2 == 0) ? bestEven : bestOdd;
        if (best < 0 || sig.amplitude[std::size_t(k)] > sig.amplitude[std::size_t(best)])
            best = k;
    }
    sig.evenWidth = width[std::size_t(bestEven)];
    sig.oddWidth = width[std::size_t(bestOdd)];
    return sig;
}

// Returns a distance summed over the compared leads, smaller meaning more alike, or -1 when one
// lead rules the pair out or no lead could be compared.
int CompareWaveSignatures(const SWaveSignature* a, const SWaveSignature* b, int leads, int pass, int cls) {
    int score = 0;
    bool compared = false;
    for (int l = 0; l < leads; ++l) {
        const SWaveSignature &p = a[l], &q = b[l];
        // In pass 2 a lead with too many waves on either side is left out; in the earlier passes a
        // differing status rules the pair out.
        if (pass == 2 && (p.status == 1 || q.status == 1)) {
            if (p.status == 1 && q.status == 1 && cls == kClassArtefact)
                compared = true;
            continue;
        }
        if (p.status != q.status)
            return -1;
        if (p.status != 0)
            continue;
        // A slot matters when its wave reaches a quarter of the largest amplitude in its own
        // signature. Such waves may differ by up to a quarter of the larger one: 400 and 300 pass,
        // 400 and 299 do not. Smaller waves add to the distance but cannot rule the pair out.
        const int dp = *std::max_element(p.amplitude.begin(), p.amplitude.end()) / 4;
        const int dq = *std::max_element(q.amplitude.begin(), q.amplitude.end()) / 4;
        bool odd = false, even = false;
        for (int k = 0; k < 5; ++k) {
            const int x = p.amplitude[std::size_t(k)], y = q.amplitude[std::size_t(k)];
            const int diff = std::abs(x - y);
            score += (x == 0 && y == 0) ? 1 : diff;
            if ((x >= dp || y >= dq) && diff > std::max(x, y) / 4)
                return -1;
            if (x >= dp || y >= dq)
                (k % 2 ? odd : even) = true;
        }
        for (auto [use, wp, wq] :
             {std::tuple{odd, p.oddWidth, q.oddWidth}, std::tuple{even, p.evenWidth, q.evenWidth}}) {
            if (!use)
                continue;
            // Widths count only for a polarity that had a wave that mattered. One sample of
            // difference costs as much as 64 units of amplitude; two rule the pair out.
            if (std::abs(wp - wq) > 1)
                return -1;
            score += 64 * std::abs(wp - wq);
        }
        compared = true;
    }
    return compared ? score : -1;
}

// Entry 0 is not given out, because 0 means "none" for both tid and parent; hence the arrays hold
// one entry more than the capacity. The limit of 32766 keeps tids within the signed 16 bits they
// are cast to as parents.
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
    m_Waves.assign((std::size_t(m_nCapacity) + 1) * std::size_t(m_nLeads), {});
    m_nCount = 0;
}

// Hands out consecutive numbers, each with an empty record and zeroed windows. Growing resizes
// m_Records and m_Waves, so references into either must not be held across a call.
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
        m_Waves.resize((std::size_t(m_nCapacity) + 1) * std::size_t(m_nLeads));
    }
    ++m_nCount;
    m_Records[std::size_t(m_nCount)] = STidRecord{};
    std::fill_n(Waves(m_nCount), m_nLeads, std::array<std::int16_t, kShapeWindow>{});
    return std::uint16_t(m_nCount);
}

// Overwrites the record with the shape's present state, so that repeated calls replace beats and
// votes and do not add them up. The parent link is left alone, and a shape without a tid in the
// table is ignored silently.
void CTidTable::Save(const CBeatShape& shape, bool active, int leads) {
    if (shape.tid == 0 || shape.tid == kNoTid || shape.tid >= m_Records.size())
        return;
    STidRecord& r = m_Records[shape.tid];
    r.cls = std::int16_t(shape.cls);
    r.beatCount = std::uint32_t(shape.beatCount);
    r.invalidLeads = shape.invalidLeads;
    r.width = std::int16_t(shape.width);
    r.votes = shape.votes;
    std::copy_n(shape.wave.begin(), std::min(leads, m_nLeads), Waves(shape.tid));
    r.active = active ? 1 : 0;
}

// Chains of parents do occur, since the root of one pass can join another group in the next. The
// guard exceeds the largest possible number of entries, so it can only cut a cycle, not a valid
// chain.
int CTidTable::Root(int tid) const {
    int guard = 0;
    while (m_Records[std::size_t(tid)].parent != 0 && m_Records[std::size_t(tid)].parent != tid && guard++ < 40000)
        tid = m_Records[std::size_t(tid)].parent;
    return tid;
}

int CTidTable::ClassOfVotes(const std::array<std::uint32_t, 16>& votes) const {
    const int cls = ClassByVotes(votes);
    return m_bTreatSasN && cls == kClassSupraventricular ? kClassNormal : cls;
}

// Each template starts as a group of its own, so the parents must have been cleared before this
// runs. Afterwards only a root's tally is its group's sum; the tally of a template that has joined
// goes stale.
void CTidTable::StartTallies() {
    m_Tallies.assign(std::size_t(m_nCount) + 1, SGroupTally{});
    for (int t = 1; t <= m_nCount; ++t) {
        SGroupTally& g = m_Tallies[std::size_t(t)];
        g.beats = m_Records[std::size_t(t)].beatCount;
        g.votes = m_Records[std::size_t(t)].votes;
    }
}

// What joining the group rooted at root into the group rooted at into does to the latter's class (the class its
// summed votes give): it keeps it (also when either side has no votes to decide by); or the joining group, being at
// least as large, carries it to a class that more than half of the joined group's votes are for; or the join would
// retype it otherwise.
CTidTable::EJoinFit CTidTable::Fit(int root, int into) const {
    const SGroupTally &a = m_Tallies[std::size_t(root)], &g = m_Tallies[std::size_t(into)];
    std::uint64_t votesA = 0, votesG = 0;
    for (std::size_t c = 0; c < 16; ++c)
        votesA += a.votes[c], votesG += g.votes[c];
    if (votesA == 0 || votesG == 0)
        return EJoinFit::Keeps;
    std::array<std::uint32_t, 16> sum = g.votes;
    for (std::size_t c = 0; c < 16; ++c)
        sum[c] += a.votes[c];
    const int joined = ClassOfVotes(sum);
    if (joined == ClassOfVotes(g.votes))
        return EJoinFit::Keeps;
    std::uint64_t forJoined = sum[std::size_t(joined)];
    if (m_bTreatSasN && joined == kClassNormal)
        forJoined += sum[kClassSupraventricular];
    // Say the receiving group has 10 normal and 9 ventricular votes from 19 beats. A joining group
    // of 5 ventricular beats turns the sum to 14 against 10 but is the smaller one, so it retypes.
    // One of 30 ventricular beats brings 39 of 49 votes and carries.
    return a.beats >= g.beats && 2 * forJoined > votesA + votesG ? EJoinFit::Carries : EJoinFit::Retypes;
}

// Both arguments must be roots. Only the tallies are summed here, so that the next Fit weighs the
// whole group; the records keep their own beats and votes until Join compacts the table.
void CTidTable::JoinInto(int root, int into) {
    m_Records[std::size_t(root)].parent = std::int16_t(into);
    SGroupTally &a = m_Tallies[std::size_t(root)], &g = m_Tallies[std::size_t(into)];
    g.beats += a.beats;
    for (std::size_t c = 0; c < 16; ++c)
        g.votes[c] += a.votes[c];
}

// The group a template joins: the best of the comparable ones, or, when joining that one would retype it, the best
// of those it would not. Where there is none, the template stays a group of its own. (Every template of a class 'to
// decide' is compared with every other: without this, one template whose beats voted ventricular by a small margin
// could turn a group of clearly normal beats ventricular, depending on which similar group it happened to score
// best with.)
template <typename Best> int CTidTable::Choose(const std::vector<SJoinCandidate>& candidates, const Best& best) {
    // The callback admits fits up to the one named and returns 0 when none is left, so the order
    // of the enumerators, Keeps, Carries, Retypes, matters. The search below cannot miss, as the
    // tid came from the same candidates.
    const int first = best(EJoinFit::Retypes);
    if (first == 0 || std::find_if(candidates.begin(), candidates.end(), [first](const SJoinCandidate& c) {
                          return c.tid == first;
                      })->fit != EJoinFit::Retypes)
        return first;
    return best(EJoinFit::Carries);
}

// Goes through the class's roots in tid order: each joins a representative found so far or becomes
// one itself. Newcomers are compared with the representative's own waveform, not with a mean of
// its members, so the outcome depends on the order of the tids.
void CTidTable::JoinClassPass0(int cls, const std::array<int, kMaxDetectorLeads>& upper,
                               const std::array<int, kMaxDetectorLeads>& lower) {
    struct SSignature {
        int tid;
        std::array<std::uint16_t, kMaxDetectorLeads> rising, falling;
        std::array<int, kMaxDetectorLeads> waves;
    };
    std::vector<SSignature> representatives;
    std::vector<SJoinCandidate> candidates;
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
            WindowPatterns(Wave(t, l), upper[std::size_t(l)], lower[std::size_t(l)], s.rising[std::size_t(l)],
                           s.falling[std::size_t(l)]);
            s.waves[std::size_t(l)] = WaveCount(s.rising[std::size_t(l)], s.falling[std::size_t(l)]);
        }
        candidates.clear();
        for (const SSignature& rep : representatives) {
            const STidRecord& q = m_Records[std::size_t(rep.tid)];
            int score = 0;
            bool comparable = true, any = false;
            for (int l = 0; l < m_nLeads && comparable; ++l) {
                // A lead that is invalid in either template is skipped; a pair left without any
                // lead is no candidate.
                if ((r.invalidLeads | q.invalidLeads) & (1u << l))
                    continue;
                const int d = SlopePatternDistance(s.rising[std::size_t(l)], s.falling[std::size_t(l)],
                                                   rep.rising[std::size_t(l)], rep.falling[std::size_t(l)],
                                                   rep.waves[std::size_t(l)]);
                if (d < 0)
                    comparable = false;
                else {
                    // Likeness adds up over the leads: distances of 3 and 5 give 13 + 11 = 24. A
                    // negative distance on one lead rules the pair out whatever the others gave.
                    score += 16 - d;
                    any = true;
                }
            }
            if (comparable && any)
                candidates.push_back({rep.tid, score, Fit(t, rep.tid)});
        }
        // The best-scoring representative, a bonus of 2 going to one with more beats than the best so far.
        auto best = [&](EJoinFit worst) {
            int bestScore = -1, bestTid = 0;
            std::uint32_t bestBeats = 0;
            for (const SJoinCandidate& c : candidates) {
                if (c.fit > worst)
                    continue;
                const std::uint32_t beats = m_Records[std::size_t(c.tid)].beatCount;
                // The bonus stays in the best score: a best of 24 with 100 beats loses to 23 with
                // 300 beats, counted as 25, and the next has to exceed 25. The beats are the
                // representative's own, not its group's.
                const int score = c.score + (bestTid != 0 && beats > bestBeats ? 2 : 0);
                if (score > bestScore)
                    bestScore = score, bestTid = c.tid, bestBeats = beats;
            }
            return bestTid;
        };
        const int into = Choose(candidates, best);
        if (into != 0)
            JoinInto(t, into);
        else
            representatives.push_back(s);
    }
}

int CTidTable::CountRoots() const {
    int roots = 0;
    for (int t = 1; t <= m_nCount; ++t)
        roots += m_Records[std::size_t(t)].parent == 0;
    return roots;
}

// Works like pass 0, but on the groups that earlier passes left, each represented by its root's
// waveform, and with a distance, so the smallest score wins.
void CTidTable::JoinClassByWaves(int cls, int pass, const std::function<void(const std::string&)>& log) {
    std::vector<int> members;
    for (int t = 1; t <= m_nCount; ++t)
        if (m_Records[std::size_t(t)].cls == cls && m_Records[std::size_t(t)].parent == 0)
            members.push_back(t);
    if (members.size() < 2)
        return;
    struct SRep {
        int tid;
        std::array<SWaveSignature, kMaxDetectorLeads> sig;
    };
    std::vector<SRep> representatives;
    std::vector<SJoinCandidate> candidates;
    for (int t : members) {
        SRep me{t, {}};
        for (int l = 0; l < m_nLeads; ++l) {
            bool overflow = false;
            // The measured stretch is samples 42 to 65 of the window, ending at the same sample as
            // the slope patterns.
            me.sig[std::size_t(l)] = MeasureWaves(Wave(t, l).data() + 42, overflow);
            if (overflow && log)
                log("did not use all waves in tid " + std::to_string(t));
        }
        candidates.clear();
        for (const SRep& rep : representatives) {
            const int score = CompareWaveSignatures(me.sig.data(), rep.sig.data(), m_nLeads, pass, cls);
            if (score > 0)
                candidates.push_back({rep.tid, score, Fit(t, rep.tid)});
        }
        // The representative with the smallest distance (the first of equal ones).
        auto best = [&](EJoinFit worst) {
            int bestScore = -1, bestTid = 0;
            for (const SJoinCandidate& c : candidates)
                if (c.fit <= worst && (bestScore < 0 || c.score < bestScore))
                    bestScore = c.score, bestTid = c.tid;
            return bestTid;
        };
        const int into = Choose(candidates, best);
        if (into != 0)
            JoinInto(t, into);
        else
            representatives.push_back(me);
    }
}

// Acts only when the n groups are more than twice the target and over half of them have artefact
// roots: with a target of 100 and 250 groups, from 126 such roots on. Returns the root of the
// group that took the surplus, or 0 when nothing was moved.
int CTidTable::BigNoiseSqueeze(int n, const std::function<void(const std::string&)>& log) {
    // Groups (by root) that hold artefact tids, with the beats of their artefact members.
    std::vector<std::uint64_t> artefactBeats(std::size_t(m_nCount) + 1, 0);
    int artefactRoots = 0;
    std::uint64_t total = 0;
    for (int t = 1; t <= m_nCount; ++t) {
        const STidRecord& r = m_Records[std::size_t(t)];
        if (r.parent == 0 && r.cls == kClassArtefact)
            ++artefactRoots;
        if (r.cls == kClassArtefact) {
            // A group can mix classes, because its members may have joined while still to be
            // decided and were then classed one by one. The beats therefore go to the root even if
            // that is no artefact.
            artefactBeats[std::size_t(Root(t))] += r.beatCount;
            total += r.beatCount;
        }
    }
    if (!(n > 2 * m_nTarget && artefactRoots > n / 2))
        return 0;
    if (log)
        log("too many templates (" + std::to_string(artefactRoots) + " ARTF, " + std::to_string(n) +
            " total), performing big noise squeeze");
    std::vector<int> groups;
    for (int t = 1; t <= m_nCount; ++t)
        if (artefactBeats[std::size_t(t)] > 0)
            groups.push_back(t);
    std::stable_sort(groups.begin(), groups.end(),
                     [&](int a, int b) { return artefactBeats[std::size_t(a)] > artefactBeats[std::size_t(b)]; });
    if (groups.size() > 20)
        groups.resize(20);
    std::uint64_t accumulated = 0;
    std::size_t keep = groups.size();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        accumulated += artefactBeats[std::size_t(groups[i])];
        // Keeps the groups richest in artefact beats, at most 20, and stops from the 12th on once
        // they hold more than 1/1.4, about 71 percent, of those beats. Of 1400 beats, 1001 are
        // enough.
        if (i + 1 >= 12 && 1.4 * double(accumulated) > double(total)) {
            keep = i + 1;
            break;
        }
    }
    groups.resize(keep);
    auto kept = [&groups](int root) { return std::find(groups.begin(), groups.end(), root) != groups.end(); };
    std::vector<int> roots(std::size_t(m_nCount) + 1);
    // The roots must be taken before the parents are rewritten below; afterwards Root would
    // already lead into the squeeze group and the wrong root would be looked up among the kept
    // ones.
    for (int t = 1; t <= m_nCount; ++t)
        roots[std::size_t(t)] = Root(t);
    int squeezeRoot = 0;
    for (int t = 1; t <= m_nCount; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls != kClassArtefact || kept(roots[std::size_t(t)]))
            continue;
        if (squeezeRoot == 0) {
            // The first surplus template becomes the root, so its own parent link has to go; the
            // later ones hang directly from it.
            squeezeRoot = t;
            r.parent = 0;
        } else {
            r.parent = std::int16_t(squeezeRoot);
        }
    }
    // Members of the old groups whose root moved into the squeeze group follow it.
    for (int t = 1; t <= m_nCount; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls != kClassArtefact && roots[std::size_t(t)] != t &&
            m_Records[std::size_t(roots[std::size_t(t)])].cls == kClassArtefact && !kept(roots[std::size_t(t)]) &&
            squeezeRoot != 0)
            r.parent = std::int16_t(squeezeRoot);
    }
    int artefactTemplates = 0;
    for (int t = 1; t <= m_nCount; ++t)
        artefactTemplates += m_Records[std::size_t(t)].parent == 0 && m_Records[std::size_t(t)].cls == kClassArtefact;
    if (log)
        log("joining templates pass 3 complete, " + std::to_string(artefactTemplates) + " ARTF templates, total " +
            std::to_string(CountRoots()));
    return squeezeRoot;
}

// The result is indexed by old tid, with element 0 staying 0. The thresholds serve pass 0 only,
// one pair per lead.
std::vector<std::uint16_t> CTidTable::Join(bool final, int dominantTid, const std::array<int, kMaxDetectorLeads>& upper,
                                           const std::array<int, kMaxDetectorLeads>& lower, int& joiningRuns,
                                           const std::function<void(const std::string&)>& log) {
    ++joiningRuns;
    const int n = m_nCount;
    if (log)
        log("starting joining templates pass, " + std::to_string(m_nTarget) + " target count");
    if (m_nBigNoise > n)
        m_nBigNoise = 0;
    if (m_nBigNoise != 0)
        m_Records[std::size_t(m_nBigNoise)].cls = kClassBigNoise;
    for (int t = 1; t <= n; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        r.parent = 0;
        if (r.cls == kClassArtefact) {
            const auto& v = r.votes;
            // An artefact template keeps its class only with at least twice as many artefact votes
            // as the three other classes have together: 20 against 10 stays, 19 is decided anew.
            // One without votes stays too.
            if (v[kClassArtefact] >= 2 * (v[kClassVentricular] + v[kClassSupraventricular] + v[kClassNormal]))
                continue;
        }
        // Paced templates (their beats started by a pacemaker spike) are joined only with each other: joined with
        // the ventricular templates they resemble, their beats came out ventricular.
        if (r.cls == kClassPaced)
            continue;
        if (r.cls != kClassBigNoise)
            r.cls = kClassToDecide;
    }
    StartTallies();
    int groups = n;
    auto pass = [&](int number, int lastClass) {
        if (log)
            log("joining templates pass " + std::to_string(number) + ", template count = " + std::to_string(groups));
        for (int c = 1; c <= lastClass; ++c) {
            if (number == 0)
                JoinClassPass0(c, upper, lower);
            else
                JoinClassByWaves(c, number, log);
        }
        groups = CountRoots();
        if (log)
            log("joining templates pass " + std::to_string(number) +
                " complete, template count = " + std::to_string(groups));
    };
    // The final run does pass 0 even when the target is already met; the other passes run only
    // while there are more groups than the target.
    if (final || groups > m_nTarget)
        pass(0, 15);
    if (groups > m_nTarget)
        pass(1, 15);
    for (int t = 1; t <= n; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        if (r.cls == kClassToDecide) {
            // Each template is classed by its own votes, not its group's. Pass 2 and the squeeze
            // rely on this, since they pick templates by class.
            r.cls = std::int16_t(TemplateClassByVotes(r.votes));
            if (m_bTreatSasN && r.cls == kClassSupraventricular)
                r.cls = kClassNormal;
        }
    }
    // Normal templates are not joined in the last pass.
    if (groups > m_nTarget)
        pass(2, 14);
    const int squeeze = BigNoiseSqueeze(groups, log);
    if (squeeze != 0) {
        // An existing big-noise template remains the root, and the new squeeze group is hung under
        // it. Its parent is cleared first; if it pointed at the squeeze root, the last link would
        // close a cycle.
        if (m_nBigNoise != 0 && m_nBigNoise != squeeze) {
            STidRecord& bigNoise = m_Records[std::size_t(m_nBigNoise)];
            bigNoise.cls = kClassArtefact;
            bigNoise.parent = 0;
            for (int t = 1; t <= n; ++t)
                if (m_Records[std::size_t(t)].parent == squeeze)
                    m_Records[std::size_t(t)].parent = std::int16_t(m_nBigNoise);
            m_Records[std::size_t(squeeze)].parent = std::int16_t(m_nBigNoise);
        } else {
            m_nBigNoise = squeeze;
        }
    }
    // Every member points at its group's root; the root becomes the group's best member.
    std::vector<int> root(std::size_t(n) + 1, 0);
    for (int t = 1; t <= n; ++t)
        root[std::size_t(t)] = Root(t);
    std::vector<int> best(std::size_t(n) + 1, 0);
    // The dominant tid comes first, then an active template, then the one with more beats. Among
    // equals the lowest tid stays, as they are tried in rising order.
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
            // Renumbered tids only move down, so the windows move in place.
            if (int(records.size()) != t)
                std::copy_n(Waves(t), m_nLeads, Waves(int(records.size())));
            STidRecord r = m_Records[std::size_t(t)];
            r.parent = 0;
            // Beats and votes start from zero because the next loop adds those of each member, the
            // kept one included: 50 of its own and members with 20 and 5 make 75.
            r.beatCount = 0;
            r.votes.fill(0);
            records.push_back(r);
        }
    for (int t = 1; t <= n; ++t) {
        // The kept member's waveform, width and invalid leads stand for the group; beats, votes
        // and the active flag are gathered from all its members.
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
    // The final run trims the table to its groups. Otherwise room is left for twice m_nCorr more,
    // and the capacity does not shrink: 300 groups, an m_nCorr of 100 and a capacity of 400 give
    // 500.
    int capacity = final ? roots : std::min(std::max(roots + 2 * m_nCorr, m_nCapacity), 32766);
    capacity = std::max(capacity, roots);
    records.resize(std::size_t(capacity) + 1);
    m_Records = std::move(records);
    m_Waves.resize((std::size_t(capacity) + 1) * std::size_t(m_nLeads));
    // Moving windows down in place leaves old ones behind the last group; they are cleared so that
    // unused entries are empty.
    std::fill(m_Waves.begin() + std::ptrdiff_t((std::size_t(roots) + 1) * std::size_t(m_nLeads)), m_Waves.end(),
              std::array<std::int16_t, kShapeWindow>{});
    m_nCapacity = capacity;
    m_nCount = roots;
    for (int t = 1; t <= m_nCount; ++t) {
        STidRecord& r = m_Records[std::size_t(t)];
        // The summed votes can give another class than the kept member had, so the class is
        // decided once more for the whole group.
        r.cls = std::int16_t(TemplateClassByVotes(r.votes));
        if (m_bTreatSasN && r.cls == kClassSupraventricular)
            r.cls = kClassNormal;
    }
    // The big-noise template follows its group.
    m_nBigNoise = m_nBigNoise != 0 ? map[std::size_t(m_nBigNoise)] : 0;
    return map;
}

} // namespace Velt::Sordel
