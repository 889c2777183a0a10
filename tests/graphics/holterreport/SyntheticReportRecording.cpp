/*
 * Makes report test data in two steps: a plan of beats and episodes computed by fixed arithmetic,
 * then a recording that carries the plan as annotations. The same beat count gives the same plan
 * on each call. A test may alter the plan between the steps, for instance its RR values or
 * episodes, as long as positions stay in samples at the plan's rate.
 */
#include "tests/graphics/holterreport/SyntheticReportRecording.h"

#include <algorithm>
#include <string>

namespace Velt::Testing {

using namespace Velt::AnnotationSpecification;

SReportPlan MakeReportPlan(int beatCount) {
    SReportPlan plan;
    double position = 200; // the first beat one second in
    for (int i = 0; i < beatCount; ++i) {
        // 53 and 400 have no common factor, so the remainders repeat only after 400 beats. Beat 1
        // gets 753 ms, beat 8 gets 724.
        const int rr = 700 + (i * 53) % 400;
        // The RR of a beat is the interval that ends at it, so the position moves before the beat
        // is stored. At 200 samples per second 753 ms is 150.6 samples, which puts beat 1 at
        // 350.6.
        if (i > 0)
            position += rr * plan.rate / 1000.0;
        ANNOTATION_TYPE type = AT_BEAT_NORMAL;
        // The first match wins: beat 210 fits both the artefact and the PVC rule and becomes an
        // artefact.
        if (i == 5)
            type = AT_BEAT_CALIB;
        else if (i % 60 == 30)
            type = AT_BEAT_ARTEFACT;
        else if (i % 25 == 10)
            type = AT_BEAT_PVC;
        else if (i % 40 == 17)
            type = AT_BEAT_SPRVNT;
        // The integer division cuts the rate down, so 753 ms gives 79. The first beat has no
        // predecessor and gets zeros.
        plan.beats.push_back({type, position, i == 0 ? 0 : rr, i == 0 ? 0 : 60000 / rr});
    }
    plan.seconds = position / plan.rate + 2;
    const double r = plan.rate;
    plan.episodes = {
        {AT_CUSTOM, 10 * r, 14 * r, 0},   {AT_CUSTOM, 100 * r, 103.5 * r, 0},     {AT_AFIB, 20 * r, 50 * r, 0},
        {AT_AFIB, 150 * r, 170.5 * r, 0}, {AT_ATRIAL_FLUTTER, 60 * r, 72 * r, 0}, {AT_VENT_TACHY, 80 * r, 84 * r, 0},
        {AT_V_RUN, 90 * r, 95 * r, 12},   {AT_SV_RUN, 120 * r, 122 * r, 0},       {AT_AVB_1, 130 * r, 131 * r, 0},
        {AT_AVB_1, 180 * r, 181 * r, 0},  {AT_AVB2_TYPE2, 200 * r, 202 * r, 0},   {AT_PAUSE, 210 * r, 213 * r, 0},
    };
    return plan;
}

std::unique_ptr<CBeatsOnlyRecording> MakeReportRecording(const SReportPlan& plan) {
    auto recording = std::make_unique<CBeatsOnlyRecording>(plan.rate);
    recording->SetSamplesPerLead(static_cast<int>(plan.seconds * plan.rate));
    recording->SetStartTime(plan.start);
    recording->SetEndTime(plan.start + boost::posix_time::milliseconds(static_cast<long>(plan.seconds * 1000)));
    CECGAnnotationSet& set = recording->GetAnnotationSet();

    struct SItem {
        double start;
        const SPlannedBeat* beat;
        const SPlannedEpisode* episode;
    };
    // The entries point into the plan's own vectors, which must stay unchanged until the loop
    // below has finished.
    std::vector<SItem> items;
    for (const SPlannedBeat& beat : plan.beats)
        items.push_back({beat.position, &beat, nullptr});
    for (const SPlannedEpisode& episode : plan.episodes)
        items.push_back({episode.start, nullptr, &episode});
    // Stability keeps a beat ahead of an episode with the same start, as the beats were added
    // first.
    std::stable_sort(items.begin(), items.end(), [](const SItem& a, const SItem& b) { return a.start < b.start; });

    for (const SItem& item : items) {
        if (item.beat) {
            CECGAnnotationPtr beat = set.AddAnnotationOfType(item.beat->type);
            beat->SetStart(item.beat->position);
            // Value children stand where their beat stands.
            if (item.beat->rr > 0) {
                CECGAnnotationPtr rr = set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat);
                rr->SetStart(item.beat->position);
                rr->SetValue(std::to_string(item.beat->rr));
            }
            if (item.beat->hr > 0) {
                CECGAnnotationPtr hr = set.AddAnnotationOfTypeUnder(AT_HR, beat);
                hr->SetStart(item.beat->position);
                hr->SetValue(std::to_string(item.beat->hr));
            }
            continue;
        }
        const SPlannedEpisode& planned = *item.episode;
        CECGAnnotationPtr episode = planned.type == AT_CUSTOM ? set.AddAnnotation(NoiseRegionAnnotationID())
                                                              : set.AddAnnotationOfType(planned.type);
        episode->SetStart(planned.start);
        episode->SetEnd(planned.end);
        if (planned.beats > 0)
            set.AddAnnotationOfTypeUnder(AT_NR_OF_BEATS, episode)->SetValue(std::to_string(planned.beats));
    }
    return recording;
}

} // namespace Velt::Testing
