#include "tests/support/SessionSummary.h"

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "tests/support/Ec57Scoring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace Velt::TestSupport {

namespace {

using namespace Velt::AnnotationSpecification;

std::string Line(const std::string& what, const std::string& truth, const std::string& found) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-28s truth %-22s found %s\n", what.c_str(), truth.c_str(), found.c_str());
    return text;
}

std::string Count(std::size_t n) {
    return std::to_string(n);
}

// Sensitivity and positive predictivity, in percent.
std::string ScoreLine(const std::string& what, double se, double ppv) {
    char text[160];
    std::snprintf(text, sizeof text, "  %-28s Se %6.2f %%%13s +P %6.2f %%\n", what.c_str(), 100.0 * se, "",
                  100.0 * ppv);
    return text;
}

std::string Regions(std::size_t count, double samples, int rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu, %.1f min", count, rate > 0 ? samples / rate / 60.0 : 0.0);
    return text;
}

bool IsArtefact(EEpisodeKind kind) {
    return kind == EEpisodeKind::MuscleNoise || kind == EEpisodeKind::BaselineWander || kind == EEpisodeKind::LeadOff ||
           kind == EEpisodeKind::Saturation;
}

} // namespace

std::string SummariseSessionAgainstTruth(const Velt::Session::SessionRecord& session, const SHolterTruth& truth) {
    std::map<int, std::size_t> beats;
    for (const auto* section : {&session.m_Beats, &session.m_BeatsInNoise})
        for (const auto& item : section->items)
            ++beats[Velt::Session::BeatCodeToType(item.code)];
    const auto found = [&beats](std::initializer_list<ANNOTATION_TYPE> types) {
        std::size_t n = 0;
        for (ANNOTATION_TYPE type : types)
            n += beats.count(type) ? beats.at(type) : 0;
        return n;
    };
    std::size_t allFound = 0;
    for (const auto& [type, n] : beats)
        allFound += n;
    const std::size_t normal = found({AT_BEAT_NORMAL, AT_BEAT_BBB});
    const std::size_t supraventricular = found({AT_BEAT_SPRVNT});
    const std::size_t ventricular = found({AT_BEAT_PVC, AT_BEAT_VESC, AT_BEAT_FUSION});
    const std::size_t paced = found({AT_BEAT_PACE});

    // A session may keep its beats as their RR values only (one per beat, without the beat's type).
    const bool typed = allFound > 0 || session.m_RR.items.empty();
    const auto typedCount = [typed](std::size_t n) { return typed ? Count(n) : std::string("- (no types saved)"); };
    std::ostringstream out;
    out << Line("beats", Count(truth.beats.size()), Count(typed ? allFound : session.m_RR.items.size()));
    out << Line("normal (with AF-conducted)",
                Count(truth.CountBeats(EBeatType::Normal) + truth.CountBeats(EBeatType::AfConducted)),
                typedCount(normal));
    out << Line("supraventricular", Count(truth.CountBeats(EBeatType::Supraventricular)), typedCount(supraventricular));
    out << Line("ventricular", Count(truth.CountBeats(EBeatType::Ventricular)), typedCount(ventricular));
    out << Line("paced", Count(truth.CountBeats(EBeatType::Paced)), typedCount(paced));
    out << Line("other (unknown, artefact)", "0",
                typedCount(allFound - normal - supraventricular - ventricular - paced));

    // Episodes by kind: the truth's names, then the analysis's rhythm labels.
    std::map<std::string, std::size_t> truthEpisodes;
    std::size_t truthNoise = 0;
    double truthNoiseSamples = 0;
    for (const SEpisode& episode : truth.episodes) {
        if (IsArtefact(episode.kind)) {
            ++truthNoise;
            truthNoiseSamples += double(episode.end - episode.start + 1);
        } else {
            ++truthEpisodes[std::string(EpisodeKindName(episode.kind))];
        }
    }
    std::map<std::string, std::size_t> foundEpisodes;
    std::map<ANNOTATION_TYPE, std::size_t> foundTypes;
    for (const auto& item : session.m_Rhythms.items) {
        const ANNOTATION_TYPE type = Velt::Session::RhythmCodeToType(item.code);
        ++foundTypes[type];
        ++foundEpisodes[type == AT_CUSTOM ? std::string("other") : std::string(GetAnnotationTypeLabel(type))];
    }
    // The truth's kinds of episode beside the rhythm types the analysis writes for them (a run fast enough is a
    // tachycardia).
    const struct {
        const char* what;
        EEpisodeKind kind;
        std::initializer_list<ANNOTATION_TYPE> types;
    } kinds[] = {
        {"couplets", EEpisodeKind::Couplet, {AT_V_COUPLED}},
        {"ventricular runs", EEpisodeKind::VentricularRun, {AT_V_RUN, AT_VENT_TACHY}},
        {"supraventricular runs", EEpisodeKind::SupraventricularRun, {AT_SV_RUN, AT_SPRVNT_TACHY}},
        {"bigeminy", EEpisodeKind::Bigeminy, {AT_V_BIGEMINY}},
        {"atrial fibrillation", EEpisodeKind::AtrialFibrillation, {AT_AFIB}},
        {"pauses", EEpisodeKind::Pause, {AT_PAUSE}},
    };
    for (const auto& k : kinds) {
        std::size_t n = 0;
        for (ANNOTATION_TYPE type : k.types)
            n += foundTypes.count(type) ? foundTypes.at(type) : 0;
        const std::string name(EpisodeKindName(k.kind));
        out << Line(k.what, Count(truthEpisodes.count(name) ? truthEpisodes.at(name) : 0), Count(n));
    }
    const auto list = [](const std::map<std::string, std::size_t>& counts) {
        std::string text;
        for (const auto& [name, n] : counts)
            text += (text.empty() ? "" : ", ") + name + " " + std::to_string(n);
        return text.empty() ? std::string("none") : text;
    };
    out << "  episodes in the truth         " << list(truthEpisodes) << "\n";
    out << "  episodes found                " << list(foundEpisodes) << "\n";

    // Beat by beat with the EC57 rules (150 ms, the nearest pairs first), when the session keeps its beats' types.
    if (allFound > 0) {
        std::vector<SEc57Beat> detected;
        detected.reserve(allFound);
        for (const auto* section : {&session.m_Beats, &session.m_BeatsInNoise})
            for (const auto& item : section->items)
                detected.push_back({std::int64_t(std::llround(item.position)),
                                    Ec57ClassOfAnnotation(Velt::Session::BeatCodeToType(item.code))});
        std::sort(detected.begin(), detected.end(),
                  [](const SEc57Beat& a, const SEc57Beat& b) { return a.sample < b.sample; });
        const SEc57Result r = Ec57Compare(Ec57Reference(truth), detected, truth.samplingRate);
        out << ScoreLine("EC57 beats", r.QrsSe(), r.QrsPPV());
        const struct {
            const char* what;
            EEc57Class cls;
        } classes[] = {{"EC57 normal", EEc57Class::N},
                       {"EC57 supraventricular", EEc57Class::S},
                       {"EC57 ventricular", EEc57Class::V},
                       {"EC57 paced (Q)", EEc57Class::Q}};
        for (const auto& c : classes)
            out << ScoreLine(c.what, r.Se(c.cls), r.PPV(c.cls));
    }
    double foundNoiseSamples = 0;
    for (const auto& item : session.m_Noise.items)
        foundNoiseSamples += item.end - item.start;
    out << Line("noise (regions, length)", Regions(truthNoise, truthNoiseSamples, truth.samplingRate),
                Regions(session.m_Noise.items.size(), foundNoiseSamples, truth.samplingRate));
    return out.str();
}

} // namespace Velt::TestSupport
