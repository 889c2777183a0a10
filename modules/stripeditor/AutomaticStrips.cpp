#include "modules/stripeditor/AutomaticStrips.h"

#include "modules/stripeditor/StripCaptions.h"
#include "modules/stripeditor/StripsForPrinting.h"

#include "model/HolterBase.h"
#include "model/TemplateECG.h"
#include "vcore/Serializer.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>

namespace Velt::StripEditor {

using namespace Velt::AnnotationSpecification;

namespace {

constexpr std::size_t kVentricularTemplates = 6;
const unsigned short kTitleLanguages[] = {kStripEnglish, kStripFrench, kStripItalian};

// The archive's layout of the options: the map, then the templates flag.
struct SOptionsArchive {
    CAutomaticStripsOptions& options;
    template <class Archive> void serialize(Archive& ar, unsigned) {
        ar& boost::serialization::make_nvp("ShythmsToPrint", options.m_RhythmsToPrint);
        ar& boost::serialization::make_nvp("PrintVTemplatesbeats", options.m_bPrintVTemplates);
    }
};

// The number of the first annotation below the episode's node (pre-order) whose label is the label of the type. The
// node comes from the walk that found the episode: a lookup by pointee for each of a long recording's episodes would
// make the set's index of every node, some 80 bytes a beat.
std::optional<double> LabelledValue(const CECGAnnotationSet::Node* episode, ANNOTATION_TYPE type) {
    const std::string label = GetAnnotationTypeLabel(type);
    auto* node = const_cast<CECGAnnotationSet::Node*>(episode);
    const CECGAnnotationSet::iterator stop = CECGAnnotationSet::tree_type::next_after_subtree(node);
    CECGAnnotationSet::iterator it(node);
    for (++it; it != stop; ++it)
        if (const CECGAnnotationPtr& child = *it; child && child->GetAnnotationID().GetLabel() == label)
            return child->GetValue().GetNumber();
    return std::nullopt;
}

ANNOTATION_TYPE MeasureType(EStripMeasure measure) {
    switch (measure) {
    case EStripMeasure::AverageHeartRate:
        return AT_HRe_AVR;
    case EStripMeasure::FirstRR:
        return AT_FIRST_RR;
    default:
        return AT_NR_OF_BEATS;
    }
}

std::string Caption(const Velt::Core::CTranslationTable& captions, unsigned short language, unsigned id) {
    try {
        return captions.GetString(language, id);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

const std::vector<ANNOTATION_TYPE>& PrintableRhythmTypes() {
    static const std::vector<ANNOTATION_TYPE> types = {AT_AFIB,
                                                       AT_BRADY,
                                                       AT_SPRVNT_TACHY,
                                                       AT_VENT_TACHY,
                                                       AT_PAUSE,
                                                       AT_PROLONGED_RR_INT,
                                                       AT_SINGLE_SVPB,
                                                       AT_SV_COUPLED,
                                                       AT_SV_RUN,
                                                       AT_SV_BIGEMINY,
                                                       AT_SV_TRIGEMINY,
                                                       AT_SINGLE_V,
                                                       AT_V_COUPLED,
                                                       AT_V_RUN,
                                                       AT_V_BIGEMINY,
                                                       AT_V_TRIGEMINY,
                                                       AT_ATRIAL_FLUTTER,
                                                       AT_ATRIAL_TACHYCARDIA,
                                                       AT_VENTRICULAR_FIBRILLATION,
                                                       AT_VENTRICULAR_FLUTTER,
                                                       AT_TORSADE_DE_POINTES};
    return types;
}

void CAutomaticStripsOptions::SetDefaults() {
    m_RhythmsToPrint.clear();
    for (ANNOTATION_TYPE type : PrintableRhythmTypes())
        m_RhythmsToPrint[type] = true;
    m_bPrintVTemplates = true;
}

std::vector<ANNOTATION_TYPE> CAutomaticStripsOptions::SelectedRhythms() const {
    std::vector<ANNOTATION_TYPE> types;
    for (const auto& [type, print] : m_RhythmsToPrint)
        if (print)
            types.push_back(type);
    return types;
}

std::string AutomaticStripsPath(const std::string& configurationFolder) {
    if (configurationFolder.empty())
        return {};
    return (std::filesystem::path(configurationFolder) / kAutomaticStripsFile).string();
}

CAutomaticStripsOptions ReadAutomaticStripsOptions(const std::string& path) {
    CAutomaticStripsOptions options;
    if (path.empty())
        return options;
    try {
        Velt::Core::CDeserializer<0> reader(path);
        options.m_RhythmsToPrint.clear();
        SOptionsArchive archive{options};
        reader.Deserialize(archive, "AutoStripOptions");
    } catch (const std::exception&) {
        // A damaged file may claim huge counts: bad_alloc lands here as well.
        options.SetDefaults();
    }
    return options;
}

bool WriteAutomaticStripsOptions(const std::string& path, const CAutomaticStripsOptions& options) {
    if (path.empty())
        return false;
    try {
        Velt::Core::CSerializer<0> writer(path);
        CAutomaticStripsOptions copy = options;
        const SOptionsArchive archive{copy};
        writer.Serialize(archive, "AutoStripOptions");
        writer.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

SRhythmCategory RhythmCategory(ANNOTATION_TYPE type) {
    switch (type) {
    case AT_BRADY:
        return {EStripMeasure::AverageHeartRate, false, kCaptionSlowest};
    case AT_SPRVNT_TACHY:
    case AT_VENT_TACHY:
        return {EStripMeasure::AverageHeartRate, true, kCaptionFastest};
    case AT_SINGLE_SVPB:
    case AT_SINGLE_V:
        return {EStripMeasure::FirstRR, false, kCaptionShortest};
    case AT_SV_COUPLED:
    case AT_V_COUPLED:
        return {EStripMeasure::Duration, false, kCaptionShortest};
    case AT_SV_RUN:
    case AT_V_RUN:
        return {EStripMeasure::NumberOfBeats, true, kCaptionLongest};
    default:
        return {EStripMeasure::Duration, true, kCaptionLongest};
    }
}

bool SameCandidates(const std::vector<SStripCandidate>& a, const std::vector<SStripCandidate>& b) {
    const auto samePosition = [](double x, double y) { return (std::isnan(x) && std::isnan(y)) || x == y; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const SStripCandidate& x, const SStripCandidate& y) {
        return x.annotation.GetAnnotationID() == y.annotation.GetAnnotationID() &&
               samePosition(x.annotation.GetStart(), y.annotation.GetStart()) &&
               samePosition(x.annotation.GetEnd(), y.annotation.GetEnd()) && x.titles == y.titles;
    });
}

std::vector<SStripCandidate> BuildAutomaticStripCandidates(CHolterBase& recording,
                                                           const CAutomaticStripsOptions& options,
                                                           const Velt::Core::CTranslationTable& captions,
                                                           const TypeNameFunction& typeName) {
    std::vector<SStripCandidate> candidates;
    const int rate = int(recording.GetSampleRate());
    if (rate <= 0)
        return candidates;
    // One walk over the annotations gathers the episodes of every selected type, each type's in tree order.
    const std::vector<ANNOTATION_TYPE> selected = options.SelectedRhythms();
    std::vector<std::vector<const CECGAnnotationSet::Node*>> episodesOfType(selected.size());
    // RR values are no episodes, so those a long analysis left packed stay so.
    const CECGAnnotationSet& set = recording.GetAnnotationSet();
    const bool rrSelected = std::find(selected.begin(), selected.end(), AT_RR_VALUE) != selected.end();
    // Nor do the beats' packed values, unless RR values or heart rates are asked for.
    std::optional<CECGAnnotationSet::CPackedBeatValuesReader> packed;
    if (!rrSelected && std::find(selected.begin(), selected.end(), AT_HR) == selected.end())
        packed.emplace(set);
    const CECGAnnotationSet::tree_type& tree = rrSelected ? set.GetTree() : set.TreeBesidePackedRRValues();
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if (const auto at = std::find(selected.begin(), selected.end(), (*it)->GetType()); at != selected.end())
            episodesOfType[std::size_t(at - selected.begin())].push_back(it.node);
    for (std::size_t t = 0; t < selected.size(); ++t) {
        const ANNOTATION_TYPE type = selected[t];
        SRhythmCategory category = RhythmCategory(type);
        const CECGAnnotation* best = nullptr;
        double bestMeasure = -1;
        for (const CECGAnnotationSet::Node* node : episodesOfType[t]) {
            const CECGAnnotationPtr& episode = node->data;
            // An episode without both ends cannot be measured nor printed.
            if (!episode || std::isnan(episode->GetStart()) || std::isnan(episode->GetEnd()))
                continue;
            double measure = -1;
            if (category.measure == EStripMeasure::Duration) {
                measure = episode->GetDurationMs(rate);
            } else if (const auto value = LabelledValue(node, MeasureType(category.measure))) {
                measure = *value;
            } else if (category.measure == EStripMeasure::FirstRR) {
                break;
            } else {
                category = {EStripMeasure::Duration, true, kCaptionLongest};
                measure = episode->GetDurationMs(rate);
            }
            if (!best || (category.largest ? measure > bestMeasure : measure < bestMeasure)) {
                best = episode.get();
                bestMeasure = measure;
            }
        }
        if (!best)
            continue;
        SStripCandidate candidate{*best, {}};
        for (unsigned short language : kTitleLanguages)
            candidate.titles[language] =
                typeName(type, language) + " (" + Caption(captions, language, category.caption) + ")";
        candidates.push_back(std::move(candidate));
    }
    if (!options.m_bPrintVTemplates)
        return candidates;
    const std::vector<CTemplateECG*> templates = recording.GetTemplates().GetTemplatesOfGroup(AT_BEAT_PVC);
    for (std::size_t t = 0; t < templates.size() && t < kVentricularTemplates; ++t) {
        const CTemplateECG* shape = templates[t];
        if (!shape || shape->m_vBeats.empty())
            continue;
        const CECGAnnotationPtr& beat = *shape->GetAnnotation(0);
        if (!beat)
            continue;
        SStripCandidate candidate{*beat, {}};
        for (unsigned short language : kTitleLanguages) {
            char number[24];
            // The template pages and the beat labels number templates by rank within their type.
            std::snprintf(number, sizeof number, " template V%d", shape->m_nRank);
            candidate.titles[language] = Caption(captions, language, kCaptionVentricularBeatOf) + number;
        }
        candidates.push_back(std::move(candidate));
    }
    return candidates;
}

} // namespace Velt::StripEditor
