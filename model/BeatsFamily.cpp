#include "model/BeatsFamily.h"

#include "model/FiducialMeasures.h"
#include "model/HolterBase.h"
#include "model/LeadAnnotationMap.h"
#include "model/MedianECG.h"
#include "model/Rounding.h"
#include "model/TextFormat.h"
#include "model/VectorMagnitude.h"
#include "model/editing/RRAnnotations.h"

#include <charconv>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// The shortest text that reads back as the same float, in plain decimal notation: annotation values do not take
// exponents, and the text must not depend on the locale.
std::string PlainNumberText(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

} // namespace

namespace Velt {

using namespace AnnotationSpecification;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const CECGAnnotation* AnnotationAt(const CBeatPosition& position) {
    return position.node && position.node->data ? position.node->data.get() : nullptr;
}

// The beat's first RR value, read where it lies (packed in its node or a child); NaN without one.
double FirstRRValue(const CBeatPosition& beat) {
    if (!beat.node)
        return kNaN;
    const std::optional<Editing::SBeatValue> rr = Editing::FirstBeatRRValue(beat.node, Editing::EBeatValues::Children);
    return rr && rr->number ? *rr->number : kNaN;
}

// A lead of code 0 selects every lead; any other lead selects the entries equal to it.
bool SelectsLead(const CLeadID& selector, const CLeadID& lead) {
    return selector.GetSpec() == LeadSpecification::LEAD_UNKNOWN || lead == selector;
}

template <typename Map> void DeleteLead(Map& map, const CLeadID& lead) {
    if (lead.GetSpec() == LeadSpecification::LEAD_UNKNOWN) {
        map.clear();
        return;
    }
    const auto found = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.first == lead; });
    if (found != map.end())
        map.erase(found);
}

// Every interval and amplitude measure on every lead of a representative beat: what is asked depends on its leads
// alone, so the map of the last set of leads is kept for the thread.
const CLeadAnnotationMap& AllMeasuresOf(const CECG& ecg) {
    struct SKept {
        std::vector<CLeadID> leads;
        CLeadAnnotationMap map;
        bool made = false;
    };
    thread_local SKept kept;
    std::vector<CLeadID> leads;
    for (const CDataChannelPtr& channel : ecg)
        if (channel)
            leads.push_back(channel->GetLeadID());
    if (!kept.made || leads != kept.leads) {
        kept.made = false;
        kept.map = CLeadAnnotationMap(ecg);
        kept.map.Rebuild();
        kept.leads = std::move(leads);
        kept.made = true;
    }
    return kept.map;
}

} // namespace

double GetBeatValueForFamilyType(ECG_FAMILY_TYPE type, const CBeatPosition& beat) {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation || annotation->GetMode() != AM_BEAT || int(type) < 0)
        return kNaN;
    switch (type) {
    case ECGFT_TIME:
    case ECGFT_TIME_BEAT_TO_BEAT:
        return annotation->GetStart();
    case ECGFT_RR_RATE: {
        // Of several RR values the last one is the one the beat was edited to.
        double value = kNaN;
        Editing::ForEachBeatValue(beat.node, Editing::EBeatValues::Children, [&](const Editing::SBeatValue& v) {
            // An RR value that holds no number (one read from a damaged file) leaves the one before.
            if (v.type == AT_RR_VALUE && v.number)
                value = double(float(*v.number));
        });
        return value;
    }
    }
    return kNaN;
}

// ---- CFamilyMeasures

void CFamilyMeasures::Set(const CLeadID& lead, const CAnnotationID& id, float value,
                          const CFamilyGroupProperties* properties) {
    if (!properties)
        return;
    // Rounded before anything is stored, so that a value the table cannot hold changes nothing.
    switch (id.GetMode()) {
    case AM_MARKER: {
        const std::int16_t position = RoundToShort(value);
        m_FiducialPoints[lead][int(id.GetType())] = position;
        // Measured values derive from the fiducial points and are stale once one moves.
        m_MeasuredValues.clear();
        return;
    }
    case AM_NUMERIC:
        if (id.GetType() == AT_CUSTOM) {
            const std::string label = id.GetLabel();
            const std::size_t limit = std::min<std::size_t>(properties->m_vCustomMeasures.size(), 256);
            for (std::size_t index = 0; index < limit; ++index)
                if (properties->m_vCustomMeasures[index].first == label) {
                    m_CustomMeasures[lead][std::uint8_t(index)] = value;
                    return;
                }
            return;
        }
        [[fallthrough]];
    case AM_WAVE:
    case AM_AMPLITUDE: {
        const std::int16_t rounded = RoundToShort(value);
        m_MeasuredValues[lead][int(id.GetType())] = rounded;
        return;
    }
    default:
        return;
    }
}

// ---- CBeatsFamily

CBeatsFamily::CBeatsFamily(double key, const CFamilyGroupProperties* properties) {
    if (!properties)
        throw std::runtime_error("CFamilyGroupProperties:: m_pHolter cannot be null");
    properties->Validate();
    m_fKey = key;
    m_pProperties = properties;
}

CBeatsFamily::CBeatsFamily(const CBeatsFamily& other) {
    *this = other;
}

CBeatsFamily& CBeatsFamily::operator=(const CBeatsFamily& other) {
    if (this == &other)
        return *this;
    Clear();
    if (other.m_pProperties)
        m_pProperties = other.m_pProperties;
    m_fKey = other.m_fKey;
    m_vBeats = other.m_vBeats;
    m_Measures = other.m_Measures;
    m_nSavedBeatCount = other.m_nSavedBeatCount;
    if (other.m_pMedianECG)
        m_pMedianECG = std::make_unique<CMedianECG>(*other.m_pMedianECG);
    return *this;
}

CBeatsFamily::~CBeatsFamily() = default;

void CBeatsFamily::Clear() {
    m_fKey = 0;
    m_vBeats.clear();
    m_pMedianECG.reset();
    m_nSavedBeatCount = 0;
}

double CBeatsFamily::GetBinEnd() const {
    return m_fKey + (m_pProperties ? m_pProperties->m_fBinDimension : 0.0);
}

CBeatPosition CBeatsFamily::GetAnnotation(unsigned index) const {
    if (index >= m_vBeats.size())
        throw std::runtime_error("CBeatsFamily::GetAnnotation index out of boundary");
    return m_vBeats[index];
}

void CBeatsFamily::AddBeat(const CBeatPosition& beat) {
    const CECGAnnotation* annotation = AnnotationAt(beat);
    if (!annotation || annotation->GetMode() != AM_BEAT)
        throw std::runtime_error("Annotation is not a beat");
    const double start = annotation->GetStart();
    if (std::isnan(start))
        throw std::runtime_error("Beat annotation has an invalid start sample");
    const double value = GetBeatValueForFamilyType(m_pProperties->m_eFamilyType, beat);
    if (std::isnan(value))
        throw std::runtime_error("Beat has an invalid value for this family");
    if (value < m_fKey || value > GetBinEnd())
        throw std::runtime_error("Beat has an invalid value for this family because it is out of boundary");

    // The list is kept in start order, so the place is found by halving; of beats with equal starts the newest goes
    // first, and a beat already listed among them is not listed twice.
    const auto startOf = [](const CBeatPosition& listed) {
        const CECGAnnotation* other = AnnotationAt(listed);
        return other ? other->GetStart() : std::numeric_limits<double>::infinity();
    };
    const auto at = std::partition_point(m_vBeats.begin(), m_vBeats.end(),
                                         [&](const CBeatPosition& listed) { return startOf(listed) < start; });
    for (auto same = at; same != m_vBeats.end() && startOf(*same) == start; ++same)
        if (*same == beat)
            return;
    m_vBeats.insert(at, beat);
}

void CBeatsFamily::RemoveBeat(const CBeatPosition& beat) {
    const auto found = std::find(m_vBeats.begin(), m_vBeats.end(), beat);
    if (found != m_vBeats.end())
        m_vBeats.erase(found);
}

void CBeatsFamily::SetMedianECG(const CMedianECG& median) {
    m_pMedianECG = std::make_unique<CMedianECG>(median);
    // The representative beat's RR is kept in whole milliseconds, as a session holds it, so that the measures a
    // family gives (the RR itself, QTcB, QTcF) are the same after the session is saved and read again.
    if (std::isfinite(m_pMedianECG->m_fRR))
        m_pMedianECG->m_fRR = std::round(m_pMedianECG->m_fRR);
}

void CBeatsFamily::SetMedianECG(const CMedianECG* median) {
    m_pMedianECG.reset();
    if (median)
        SetMedianECG(*median);
}

void CBeatsFamily::ReleaseMedianECG() {
    m_pMedianECG.reset();
}

double CBeatsFamily::GetFirstBeatRR() const {
    return m_vBeats.empty() ? kNaN : FirstRRValue(m_vBeats.front());
}

bool CBeatsFamily::GetMedianECG(CMedianECG& out) const {
    if (m_pMedianECG) {
        out = *m_pMedianECG;
        return true;
    }
    if (!m_pProperties || m_pProperties->m_eFamilyType != ECGFT_TIME_BEAT_TO_BEAT || !m_pProperties->m_pHolter)
        return false;
    CHolterBase& holter = *m_pProperties->m_pHolter;
    const std::uint32_t rate = holter.GetSampleRate();
    // The beat with 0.4 s of signal before it and 0.8 s after it.
    const double start = std::trunc(m_fKey - RoundToInt(0.4 * rate));
    if (!(start >= 0))
        return false;
    const int length = RoundToInt(1.2 * rate);
    if (start + length >= double(std::uint32_t(holter.GetSamplesPerLead())))
        return false;
    const CHolterECGPtr chunk = holter.GetChunck(unsigned(start), unsigned(length));
    if (!chunk)
        return false;
    out = static_cast<const CECG&>(*chunk);

    if (m_vBeats.empty())
        return false;
    const double rr = GetFirstBeatRR();
    if (std::isnan(rr))
        return false;
    out.m_fRR = float(rr);

    std::vector<std::int16_t> magnitude;
    if (ComputeVectorMagnitude(out, magnitude, true)) {
        auto* channel =
            out.AddChannel(LeadSpecification::LEAD_VECTOR_MAGNITUDE, out.GetResolution(), out.GetSampleRate(), 5000);
        channel->insert(channel->end(), magnitude.begin(), magnitude.end());
    }
    return true;
}

void CBeatsFamily::AddMeasuresToAnnotationSet(CECGAnnotationSet* set, bool fiducialPoints, bool measuredValues,
                                              bool customMeasures, const CLeadID& lead) const {
    if (!set)
        return;
    set->Clear();
    if (fiducialPoints)
        for (const auto& [entryLead, points] : m_Measures.m_FiducialPoints) {
            if (!SelectsLead(lead, entryLead))
                continue;
            for (const auto& [type, position] : points) {
                CECGAnnotationPtr added = set->AddAnnotationOfTypeUnder(ANNOTATION_TYPE(type), nullptr);
                added->SetStart(position);
                added->SetLeadID(entryLead);
            }
        }
    if (measuredValues)
        for (const auto& [entryLead, values] : m_Measures.m_MeasuredValues) {
            if (!SelectsLead(lead, entryLead))
                continue;
            for (const auto& [type, value] : values) {
                CECGAnnotationPtr added =
                    set->AddCustomAnnotationUnder(AM_NUMERIC, GetAnnotationTypeLabel(type), nullptr);
                const char* unit = GetAnnotationMode(type) == AM_AMPLITUDE ? " uV" : " ms";
                added->SetValue(std::to_string(value) + unit);
                added->SetLeadID(entryLead);
            }
        }
    if (customMeasures && m_pProperties)
        for (const auto& [entryLead, values] : m_Measures.m_CustomMeasures) {
            if (!SelectsLead(lead, entryLead))
                continue;
            for (const auto& [index, value] : values) {
                if (index >= m_pProperties->m_vCustomMeasures.size())
                    continue;
                const auto& [name, unit] = m_pProperties->m_vCustomMeasures[index];
                CECGAnnotationPtr added = set->AddCustomAnnotationUnder(AM_NUMERIC, name, nullptr);
                added->SetValue(PlainNumberText(value) + " " + unit);
                added->SetLeadID(entryLead);
            }
        }
}

void CBeatsFamily::DeleteMeasures(bool fiducialPoints, bool measuredValues, bool customMeasures, const CLeadID& lead) {
    if (fiducialPoints)
        DeleteLead(m_Measures.m_FiducialPoints, lead);
    if (measuredValues)
        DeleteLead(m_Measures.m_MeasuredValues, lead);
    if (customMeasures)
        DeleteLead(m_Measures.m_CustomMeasures, lead);
}

void CBeatsFamily::CopyMeasures(const CBeatsFamily& other) {
    m_Measures = other.m_Measures;
}

void CBeatsFamily::StoreMeasure(const CECGAnnotation* annotation, bool recompute) {
    if (!annotation)
        return;
    try {
        const CHolterBase* holter = m_pProperties ? m_pProperties->m_pHolter : nullptr;
        bool known = true;
        double value = 0;
        switch (annotation->GetMode()) {
        case AM_WAVE:
            known = holter != nullptr;
            if (known)
                value = annotation->GetDurationMs(int(holter->GetSampleRate()));
            break;
        case AM_AMPLITUDE:
            known = holter != nullptr;
            if (known)
                value = annotation->GetSecondDurationMs(holter->GetResolution());
            break;
        case AM_MARKER:
            value = annotation->GetStart();
            break;
        case AM_NUMERIC:
            value = annotation->GetValue().GetNumber();
            break;
        default:
            known = false;
        }
        if (known)
            m_Measures.Set(annotation->GetLeadID(), annotation->GetAnnotationID(), float(value), m_pProperties);
    } catch (const std::exception&) {
        // A measure that cannot be read or held is not part of the table.
    }
    if (recompute)
        ComputeMeasures();
}

void CBeatsFamily::SetMeasures(const CECGAnnotationSet* set) {
    if (!set)
        return;
    for (auto it = set->begin(); it != set->end(); ++it)
        StoreMeasure(it->get(), false);
    ComputeMeasures();
}

void CBeatsFamily::ComputeMeasures() {
    // The former values are set aside (and put back should the computation fail).
    auto formerValues = std::move(m_Measures.m_MeasuredValues);
    m_Measures.m_MeasuredValues.clear();
    try {
        // The stored beat is read where it is; a beat-to-beat family's is cut from the recording.
        CMedianECG cut;
        const CMedianECG* stored = m_pMedianECG.get();
        if (!stored && !GetMedianECG(cut))
            return;
        const CMedianECG& median = stored ? *stored : cut;
        const CHolterBase* holter = m_pProperties->m_pHolter;
        const int rate = int(holter->GetSampleRate());
        const int resolution = holter->GetResolution();

        CECGAnnotationSet fiducials;
        AddMeasuresToAnnotationSet(&fiducials, true, false, false,
                                   CLeadID(LeadSpecification::LEAD_UNKNOWN, std::string()));
        CECGAnnotationSet measures;
        ComputeLeadMeasures(fiducials, AllMeasuresOf(median), measures, rate, resolution, false, false);

        for (const CECGAnnotationPtr& amplitude :
             CECGAnnotationSet::AnnotationList(measures.GetAnnotationsOfMode(AM_AMPLITUDE))) {
            const CLeadID& lead = amplitude->GetLeadID();
            const CShortDataChannel* channel = lead.GetSpec() == LeadSpecification::LEAD_NOT_PRESENT
                                                   ? median.FindLead(LeadSpecification::LEAD_VECTOR_MAGNITUDE)
                                                   : median.FindLead(lead);
            SetAmplitudeLevels(amplitude.get(), channel);
        }

        double rr = -9;
        if (m_pProperties->m_eFamilyType == ECGFT_TIME || m_pProperties->m_eFamilyType == ECGFT_RR_RATE)
            rr = median.m_fRR;
        else if (m_pProperties->m_eFamilyType == ECGFT_TIME_BEAT_TO_BEAT)
            rr = GetFirstBeatRR();
        const bool haveRR = rr > 0;
        if (haveRR) {
            CECGAnnotationPtr rrValue = measures.AddAnnotationOfType(AT_RR_VALUE);
            rrValue->SetValue(FormatString("%.0f ms", rr));
        }

        for (auto it = measures.begin(); it != measures.end(); ++it) {
            const CECGAnnotation* annotation = it->get();
            StoreMeasure(annotation, false);
            if (!haveRR || annotation->GetType() != AT_QT)
                continue;
            const double qt = annotation->GetDurationMs(rate);
            double corrected = 0;
            if (QTcFridericia(qt, rr, &corrected))
                m_Measures.Set(annotation->GetLeadID(), CAnnotationID(AT_QTcF), RoundToShort(corrected), m_pProperties);
            if (QTcBazett(qt, rr, &corrected))
                m_Measures.Set(annotation->GetLeadID(), CAnnotationID(AT_QTcB), RoundToShort(corrected), m_pProperties);
        }
    } catch (...) {
        // A failed computation keeps the values of the last successful one rather than leaving none.
        m_Measures.m_MeasuredValues = std::move(formerValues);
        throw;
    }
}

} // namespace Velt
