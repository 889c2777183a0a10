#pragma once
// A small analysed recording for the Holter report tests: a plan of beats (type, RR, heart rate), noise regions and
// episodes is written into a recording's annotation set. The plan stays available, so that tests compute what the
// report should say from it, independently of the annotation queries the report uses.

#include "model/HolterBase.h"
#include "tests/support/BeatsOnlyRecording.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <memory>
#include <vector>

namespace Velt::Testing {

struct SPlannedBeat {
    AnnotationSpecification::ANNOTATION_TYPE type;
    double position; // samples
    int rr;          // ms; 0: no RR value child
    int hr;          // bpm; 0: no heart-rate child
};

struct SPlannedEpisode {
    AnnotationSpecification::ANNOTATION_TYPE type; // AT_CUSTOM: a noise region
    double start;                                  // samples
    double end;
    int beats; // AT_NR_OF_BEATS child when positive
};

struct SReportPlan {
    unsigned rate = 200;
    boost::posix_time::ptime start{boost::gregorian::date(2026, 3, 14), boost::posix_time::hours(22)};
    double seconds = 0; // recording length
    std::vector<SPlannedBeat> beats;
    std::vector<SPlannedEpisode> episodes;
};

// About 300 beats (RR 700 to 1099 ms, every value once), with V, SV, artefact and calibration beats, two noise
// regions, two AF episodes, atrial flutter, VT, a V run of 12 beats, an SV run, three AV blocks and a pause.
SReportPlan MakeReportPlan(int beatCount = 300);

// The recording of a plan (annotations in start order, children under their beats).
std::unique_ptr<CBeatsOnlyRecording> MakeReportRecording(const SReportPlan& plan);

} // namespace Velt::Testing
