#include "modules/recordingeditor/LeadOperations.h"

#include "model/ECG.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>

namespace Velt::RecordingEditor {

using namespace LeadSpecification;
using Channel = CDataChannel<std::int16_t>;

namespace {

// The fractions as the single-precision constants the computed leads are made with. 4/3 lies one unit in the last
// place below the nearest float, as the leads of earlier versions were computed with it.
constexpr float kThird = 0.333333343f;
constexpr float kTwoThirds = 0.666666687f;
constexpr float kFourThirds = 1.33333325f;
constexpr float kHalf = 0.5f;

constexpr std::array<LeadCode, 6> kLimbLeads{LEAD_I, LEAD_II, LEAD_III, LEAD_AVR, LEAD_AVL, LEAD_AVF};
constexpr int kNewChannelRoom = 5000;
constexpr int kFlatMilliseconds = 1000;

using Coefficients = std::pair<float, float>;
using LimbTable = std::map<std::pair<LeadCode, LeadCode>, std::map<LeadCode, Coefficients>>;

// Per pair of sources, the coefficients of every limb lead in the order I, II, III, aVR, aVL, aVF.
const LimbTable& LimbLeadCoefficientTable() {
    static const LimbTable table = [] {
        const auto row = [](std::array<Coefficients, 6> values) {
            std::map<LeadCode, Coefficients> targets;
            for (std::size_t i = 0; i < kLimbLeads.size(); ++i)
                targets[kLimbLeads[i]] = values[i];
            return targets;
        };
        LimbTable t;
        t[{LEAD_I, LEAD_II}] = row({{{1, 0}, {0, 1}, {-1, 1}, {-kHalf, -kHalf}, {1, -kHalf}, {-kHalf, 1}}});
        t[{LEAD_I, LEAD_III}] = row({{{1, 0}, {1, 1}, {0, 1}, {-1, -kHalf}, {kHalf, -kHalf}, {kHalf, 1}}});
        t[{LEAD_II, LEAD_III}] = row({{{1, -1}, {1, 0}, {0, 1}, {-1, kHalf}, {kHalf, -1}, {kHalf, kHalf}}});
        t[{LEAD_AVR, LEAD_AVL}] = row({{{-kTwoThirds, kTwoThirds},
                                        {-kFourThirds, -kTwoThirds},
                                        {-kTwoThirds, -kFourThirds},
                                        {1, 0},
                                        {0, 1},
                                        {-1, -1}}});
        t[{LEAD_AVR, LEAD_AVF}] = row({{{-kFourThirds, -kTwoThirds},
                                        {-kTwoThirds, kTwoThirds},
                                        {kTwoThirds, kFourThirds},
                                        {1, 0},
                                        {-1, -1},
                                        {0, 1}}});
        t[{LEAD_AVL, LEAD_AVF}] = row({{{kFourThirds, kTwoThirds},
                                        {kTwoThirds, kFourThirds},
                                        {-kTwoThirds, kTwoThirds},
                                        {-1, -1},
                                        {1, 0},
                                        {0, 1}}});
        return t;
    }();
    return table;
}

std::string Label(LeadCode code) {
    return GetLeadName(code);
}

[[noreturn]] void Fail(const std::string& text) {
    throw std::runtime_error(text);
}

bool InFlat(const std::vector<SFlatSegment>& segments, std::size_t& next, int index) {
    while (next < segments.size() && segments[next].last < index)
        ++next;
    return next < segments.size() && segments[next].first <= index;
}

// Puts a computed lead into the chunk: in place of the lead it replaces, or at the end.
Channel* Place(CECG& chunk, std::shared_ptr<Channel> computed, LeadCode target) {
    for (CDataChannelPtr& channel : chunk)
        if (channel && channel->GetLeadID() == CLeadID(target, "")) {
            channel = std::move(computed);
            return channel.get();
        }
    chunk.push_back(std::move(computed));
    return chunk.back().get();
}

std::shared_ptr<Channel> NewLead(LeadCode target, const Channel& model) {
    auto channel = std::make_shared<Channel>(CLeadID(target, ""), model.GetResolution(), model.GetSampleRate());
    channel->reserve(kNewChannelRoom);
    return channel;
}

} // namespace

void RemoveLeads(CECG& chunk, std::initializer_list<LeadCode> codes) {
    for (auto it = chunk.begin(); it != chunk.end();) {
        const bool listed = *it && std::find(codes.begin(), codes.end(), (*it)->GetLeadID().GetSpec()) != codes.end();
        it = listed ? chunk.erase(it) : it + 1;
    }
}

Coefficients GetLimbLeadCoefficients(LeadCode target, LeadCode a, LeadCode b) {
    const LimbTable& table = LimbLeadCoefficientTable();
    bool swapped = false;
    auto pair = table.find({a, b});
    if (pair == table.end()) {
        pair = table.find({b, a});
        swapped = true;
    }
    if (pair == table.end())
        Fail(FormatText("Cannot reconstruct lead %s from %s and %s", Label(target).c_str(), Label(a).c_str(),
                        Label(b).c_str()));
    const auto found = pair->second.find(target);
    if (found == pair->second.end())
        Fail(FormatText("Cannot reconstruct lead %s", Label(target).c_str()));
    return swapped ? Coefficients{found->second.second, found->second.first} : found->second;
}

Channel* ReconstructLimbLead(CECG& chunk, LeadCode target, bool overwrite, LeadCode a, LeadCode b) {
    if (std::find(kLimbLeads.begin(), kLimbLeads.end(), target) == kLimbLeads.end())
        Fail(FormatText("Impossibile to reconstruct lead %s ", Label(target).c_str()));
    if (Channel* present = chunk.FindLead(target); present && !overwrite)
        return present;
    const std::string noSource = FormatText("Unable to find a reconstructor lead for lead %s ", Label(target).c_str());
    const auto choose = [&](LeadCode other) {
        for (LeadCode code : kLimbLeads)
            if (code != target && code != other && chunk.FindLead(code))
                return code;
        Fail(noSource);
    };
    if (a == 0)
        a = choose(b);
    if (b == 0)
        b = choose(a);
    const Channel* sourceA = chunk.FindLead(a);
    const Channel* sourceB = chunk.FindLead(b);
    if (!sourceA || !sourceB)
        Fail(noSource);
    if (sourceA->GetSampleRate() != sourceB->GetSampleRate())
        Fail("Source leads have different sample rates");
    if (sourceA->GetResolution() != sourceB->GetResolution())
        Fail("Source leads have different resolution");
    const Coefficients weights = GetLimbLeadCoefficients(target, a, b);
    // Computed aside and placed only when complete: a failure leaves the chunk as it was.
    std::shared_ptr<Channel> computed = NewLead(target, *sourceA);
    int offset = 0;
    if (!CombineTwoLeads(*sourceA, *sourceB, *computed, sourceA->GetOffset(), sourceB->GetOffset(), offset,
                         chunk.GetSampleRate(), weights.first, weights.second))
        Fail("Source leads have not sincronized samples.");
    computed->SetOffset(offset);
    return Place(chunk, std::move(computed), target);
}

Channel* ReconstructCxLead(CECG& chunk, LeadCode target, bool overwrite, LeadCode chest) {
    static const std::map<LeadCode, std::array<float, 3>> weights{
        {LEAD_CL, {-kTwoThirds, kThird, 1}}, {LEAD_CR, {kThird, kThird, 1}}, {LEAD_CF, {kThird, -kTwoThirds, 1}}};
    const auto w = weights.find(target);
    const std::string name = Label(target);
    if (w == weights.end())
        Fail(FormatText("Impossible to reconstruct lead %s ", name.c_str()));
    if (Channel* present = chunk.FindLead(target); present && !overwrite)
        return present;
    const Channel* one = chunk.FindLead(LEAD_I);
    if (!one)
        Fail(FormatText("Impossible to reconstruct lead %s: missing lead I", name.c_str()));
    const Channel* two = chunk.FindLead(LEAD_II);
    if (!two)
        Fail(FormatText("Impossible to reconstruct lead %s: missing lead II", name.c_str()));
    if (chest == 0) {
        for (LeadCode code : {LEAD_V, LEAD_V1, LEAD_V2})
            if (chunk.FindLead(code)) {
                chest = code;
                break;
            }
        if (chest == 0)
            Fail(FormatText("Unable to find a reconstructor lead for lead %s ", name.c_str()));
    }
    const Channel* v = chunk.FindLead(chest);
    if (!v)
        Fail(FormatText("Impossible to reconstruct lead %s: missing lead V", name.c_str()));
    if (one->GetSampleRate() != two->GetSampleRate() || one->GetSampleRate() != v->GetSampleRate())
        Fail("Source leads have different sample rates");
    if (one->GetResolution() != two->GetResolution() || one->GetResolution() != v->GetResolution())
        Fail("Source leads have different resolution");
    std::shared_ptr<Channel> computed = NewLead(target, *one);
    int offset = 0;
    if (CombineLeads(*one, *two, *v, *computed, one->GetOffset(), two->GetOffset(), v->GetOffset(), offset,
                     one->GetSampleRate(), w->second[0], w->second[1], w->second[2]) != 0)
        Fail(FormatText("Impossible to reconstruct lead %s: Source leads have not sincronized samples.", name.c_str()));
    computed->SetOffset(offset);
    return Place(chunk, std::move(computed), target);
}

int CombineLeads(const Channel& s1, const Channel& s2, const Channel& s3, Channel& result, int o1, int o2, int o3,
                 int& outOffset, int sampleRate, float w1, float w2, float w3) {
    result.clear();
    if (s1.empty() || s2.empty() || s3.empty())
        return -1;
    const std::array<const Channel*, 3> sources{&s1, &s2, &s3};
    const std::array<int, 3> offsets{o1, o2, o3};
    std::array<std::vector<SFlatSegment>, 3> flats;
    bool anyFlat = false;
    for (std::size_t k = 0; k < 3; ++k)
        anyFlat = FindFlatSegments(*sources[k], sampleRate, kFlatMilliseconds, &flats[k]) || anyFlat;
    const int h = std::max({o1, o2, o3});
    std::array<long long, 3> first{};
    long long n = -1;
    for (std::size_t k = 0; k < 3; ++k) {
        first[k] = static_cast<long long>(h) - offsets[k];
        const long long left = static_cast<long long>(sources[k]->size()) - first[k];
        n = n < 0 ? left : std::min(n, left);
    }
    if (n <= 0)
        return -2;
    outOffset = h;
    result.reserve(result.size() + std::size_t(n));
    std::array<std::size_t, 3> next{};
    for (long long i = 0; i < n; ++i) {
        std::array<double, 3> x{};
        bool blank = false;
        for (std::size_t k = 0; k < 3; ++k) {
            const long long index = first[k] + i;
            x[k] = (*sources[k])[std::size_t(index)];
            if (anyFlat && InFlat(flats[k], next[k], int(index)))
                blank = true;
        }
        if (blank)
            x = {0, 0, 0};
        const float value = float(double(w1) * x[0] + double(w2) * x[1] + double(w3) * x[2]);
        result.push_back(RoundToShort(double(value)));
    }
    return 0;
}

bool CombineTwoLeads(const Channel& s1, const Channel& s2, Channel& result, int o1, int o2, int& outOffset,
                     int sampleRate, float w1, float w2) {
    // The longer source (the second on a tie) stands in as a third source of weight 0: it adds nothing.
    const bool firstLonger = s1.size() > s2.size();
    return CombineLeads(s1, s2, firstLonger ? s1 : s2, result, o1, o2, firstLonger ? o1 : o2, outOffset, sampleRate, w1,
                        w2, 0.0f) == 0;
}

bool FindFlatSegments(const Channel& channel, int sampleRate, int durationMs, std::vector<SFlatSegment>* out) {
    const int minimum = RoundFloatToIntChecked(float(durationMs) / 1000.0f * float(sampleRate));
    const int count = int(channel.size());
    bool found = false;
    const auto record = [&](int first, int last) {
        found = true;
        if (out)
            out->push_back({first, last});
    };
    int run = 1;
    for (int j = 1; j < count; ++j) {
        if (channel[std::size_t(j)] == channel[std::size_t(j - 1)]) {
            ++run;
            continue;
        }
        if (run >= minimum)
            record(j - run - 1, j);
        run = 1;
    }
    if (count > 0 && run >= minimum)
        record(count - run - 1, count);
    return found;
}

void RemoveFlatSegments(Channel& channel) {
    const std::size_t count = channel.size();
    if (count < 2)
        return;
    const std::size_t limit = 2 * std::size_t(std::max(channel.GetSampleRate(), 0));
    const std::int16_t invalid = channel.GetInvalidSample();
    std::size_t runStart = 0;
    for (std::size_t j = 1; j <= count; ++j) {
        if (j < count && channel[j] == channel[j - 1])
            continue;
        // The run runStart .. j - 1 ends here; all but its first sample are hidden when it is long enough.
        const std::size_t runEnd = j - 1;
        if (runEnd >= runStart + 1 && runEnd - (runStart + 1) >= limit)
            std::fill(channel.begin() + std::ptrdiff_t(runStart + 1), channel.begin() + std::ptrdiff_t(j), invalid);
        runStart = j;
    }
}

} // namespace Velt::RecordingEditor
