#include "model/FiducialMeasures.h"

#include "model/LeadAnnotationMap.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace Velt {

using namespace AnnotationSpecification;

const std::map<unsigned, std::pair<float, float>>& MeasurePlausibilityRanges() {
    static const std::map<unsigned, std::pair<float, float>> ranges = [] {
        constexpr float kMaxInt = 2147483647.0f;
        constexpr float kMinInt = -2147483648.0f;
        std::map<unsigned, std::pair<float, float>> r;
        for (unsigned t : {AT_PR, AT_PDUR})
            r[t] = {50.0f, 320.0f};
        r[AT_QRS] = {20.0f, 200.0f};
        for (unsigned t : {AT_QT, AT_JT})
            r[t] = {150.0f, 800.0f};
        for (unsigned t : {AT_RR, AT_PP})
            r[t] = {250.0f, 3000.0f};
        r[AT_ST] = {20.0f, 500.0f};
        for (unsigned t : {AT_QTPEAK, AT_TPEAKTEND, AT_QDUR, AT_RDUR, AT_SDUR, AT_TDUR})
            r[t] = {0.0f, kMaxInt};
        for (unsigned t : {AT_STAMP, AT_TAMP, AT_QAMP, AT_RAMP, AT_SAMP, AT_PAMP})
            r[t] = {kMinInt, kMaxInt};
        return r;
    }();
    return ranges;
}

bool BuildMeasureFromFiducialPoints(CECGAnnotation& measure, const CECGAnnotationSet::AnnotationList& points) {
    ANNOTATION_TYPE firstType{}, secondType{};
    if (!GetIntervalFiducialPoints(measure.GetType(), firstType, secondType))
        return false;
    const bool sameType = firstType == secondType;

    const CECGAnnotation* first = nullptr;
    const CECGAnnotation* second = nullptr;
    for (const CECGAnnotationPtr& point : points) {
        if (!point)
            continue;
        bool takenAsFirst = false;
        if (point->GetType() == firstType && (!first || (!sameType && point->GetStart() > first->GetStart()))) {
            first = point.get();
            takenAsFirst = true;
        }
        if (!takenAsFirst && point->GetType() == secondType && (!second || point->GetStart() > second->GetStart()))
            second = point.get();
    }
    if (!first || !second || !(first->GetLeadID() == second->GetLeadID()))
        return false;
    if (sameType) {
        if (second->GetStart() < first->GetStart())
            std::swap(first, second);
    } else if (first->GetTemplateNumber() != second->GetTemplateNumber()) {
        return false;
    }

    measure.SetStart(first->GetStart());
    measure.SetEnd(second->GetStart());
    measure.GetExtent().SetSecondStart(first->GetExtent().GetSecondStart());
    measure.GetExtent().SetSecondEnd(second->GetExtent().GetSecondStart());
    measure.SetLeadID(first->GetLeadID());
    measure.SetTemplateNumber(second->GetTemplateNumber());
    return true;
}

namespace {

int HighestTemplateNumber(CECGAnnotationSet& fiducials) {
    int highest = 0;
    for (const CECGAnnotationPtr& point : fiducials.GetAnnotationsOfMode(AM_MARKER))
        highest = std::max(highest, point->GetTemplateNumber());
    return highest;
}

// The fiducial points of each representative beat (template number 1 .. highest) on a lead.
std::vector<CECGAnnotationSet::AnnotationList> PointsOfEachBeat(CECGAnnotationSet& fiducials, int highest,
                                                                const CLeadID& lead) {
    std::vector<CECGAnnotationSet::AnnotationList> beats;
    for (int number = 1; number <= highest; ++number)
        // The set hands out its cached list, which the next query overwrites: a copy is kept.
        beats.push_back(fiducials.GetAnnotationsOfModeTemplateLead(AM_MARKER, number, lead));
    return beats;
}

void MeasuresOfEachBeat(ANNOTATION_TYPE type, const std::vector<CECGAnnotationSet::AnnotationList>& beats,
                        std::vector<CECGAnnotationPtr>& out) {
    for (const CECGAnnotationSet::AnnotationList& points : beats) {
        if (points.size() < 2)
            continue;
        auto measure = std::make_shared<CECGAnnotation>(CAnnotationID(type));
        if (BuildMeasureFromFiducialPoints(*measure, points))
            out.push_back(measure);
    }
}

} // namespace

bool ComputeMeasuresOfType(CECGAnnotationSet& fiducials, ANNOTATION_TYPE type, const CLeadID& lead,
                           std::vector<CECGAnnotationPtr>& out) {
    MeasuresOfEachBeat(type, PointsOfEachBeat(fiducials, HighestTemplateNumber(fiducials), lead), out);
    return true;
}

bool ComputeRequestedMeasures(CECGAnnotationSet& fiducials, const CLeadAnnotationMap& map, CECGAnnotationSet& target,
                              bool deleteFiducials) {
    const std::size_t before = target.Size();
    // The points of a lead are gathered once for all the measures asked of it (only measures are added, never points).
    const int highest = HighestTemplateNumber(fiducials);
    std::map<CLeadID, std::vector<CECGAnnotationSet::AnnotationList>> pointsOfLead;
    for (const auto& [id, leads] : map.GetRequested()) {
        for (const auto& [lead, count] : leads) {
            auto points = pointsOfLead.find(lead);
            if (points == pointsOfLead.end())
                points = pointsOfLead.emplace(lead, PointsOfEachBeat(fiducials, highest, lead)).first;
            std::vector<CECGAnnotationPtr> computed;
            MeasuresOfEachBeat(id.GetType(), points->second, computed);
            // A negative count asks for every computed measure.
            const std::size_t wanted = std::min<std::size_t>(static_cast<std::uint32_t>(count), computed.size());
            for (std::size_t i = 0; i < wanted; ++i) {
                CECGAnnotationPtr added = target.AddAnnotation(id);
                *added = *computed[i];
            }
        }
    }
    if (deleteFiducials)
        fiducials.DeleteAnnotationsOfMode(AM_MARKER);
    return target.Size() > before;
}

bool ComputeLeadMeasures(CECGAnnotationSet& fiducials, const CLeadAnnotationMap& map, CECGAnnotationSet& target,
                         int samplingRate, int amplitudeResolution, bool deleteFiducials, bool checkRanges) {
    const std::size_t before = target.Size();
    ComputeRequestedMeasures(fiducials, map, target, deleteFiducials);
    if (checkRanges)
        RemoveOutOfRangeMeasures(target, samplingRate, amplitudeResolution, true);
    return target.Size() > before;
}

std::optional<bool> JudgeMeasureRange(const CECGAnnotation& annotation, int samplingRate, int amplitudeResolution) {
    const auto& ranges = MeasurePlausibilityRanges();
    const auto range = ranges.find(annotation.GetType());
    if (range == ranges.end())
        return std::nullopt;
    const auto [lower, upper] = range->second;
    const CAnnotationExtent& extent = annotation.GetExtent();
    double value = 0;
    if (annotation.GetMode() == AM_WAVE) {
        if (std::isnan(annotation.GetStart()) || std::isnan(extent.GetEnd()))
            return std::nullopt;
        value = annotation.GetDurationMs(samplingRate);
    } else if (annotation.GetMode() == AM_AMPLITUDE) {
        if (std::isnan(extent.GetSecondStart()) || std::isnan(extent.GetSecondEnd()))
            return std::nullopt;
        value = annotation.GetSecondDurationMs(amplitudeResolution);
    } else {
        return false;
    }
    return double(lower) < value && value < double(upper);
}

bool IsMeasureInRange(const CECGAnnotation& annotation, int samplingRate, int amplitudeResolution) {
    if (MeasurePlausibilityRanges().count(annotation.GetType()) == 0)
        throw std::runtime_error("Invalid Measurement");
    const std::optional<bool> judged = JudgeMeasureRange(annotation, samplingRate, amplitudeResolution);
    if (!judged)
        throw std::runtime_error("Start/End undefined");
    return *judged;
}

bool RemoveOutOfRangeMeasures(CECGAnnotationSet& set, int samplingRate, int amplitudeResolution, bool erase) {
    bool result = true;
    std::vector<CECGAnnotationSet::iterator> outOfRange;
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (!*it)
            continue;
        // Annotations that are no measures, or measures whose positions are not set, are not judged.
        const std::optional<bool> judged = JudgeMeasureRange(**it, samplingRate, amplitudeResolution);
        if (judged && !*judged) {
            result = false;
            outOfRange.push_back(it);
        }
    }
    if (erase)
        for (auto it = outOfRange.rbegin(); it != outOfRange.rend(); ++it)
            set.Erase(*it);
    return result;
}

} // namespace Velt
