#pragma once
// The report's own analysis results: the statistics lines that follow the analysis box's lines (ectopic beats,
// runs, bigeminy and trigeminy, tachycardias, bradycardia, pauses), the rhythm episode lists and their division
// into episode pages. Everything is computed from the recording's annotations when asked.

#include "model/AnnotationTypes.h"
#include "model/ECGAnnotation.h"

#include <map>
#include <string>
#include <vector>

namespace Velt {
class CECGAnnotationSet;
class CHolterBase;
} // namespace Velt

namespace Velt::ReportMaker {

class CReportMakerOptions;

// One page of episode lists: the lines of each annotation type on it, in ascending type order.
using EpisodePage = std::map<int, std::vector<std::string>>;

// The heart-rate variability lines ("HRV", then "PNN50: ...", "SDNN: ...", "RMSSD: ..." for those the recording
// holds); none without any of the three measures.
std::vector<std::string> BuildHrvLines(Velt::CECGAnnotationSet& set);

// The heart-rate variability lines (not in multiday mode) and then the ST table (the leads of stChannelMask) follow
// the other lines, each after an empty line.
std::vector<std::string> BuildAnalysisLines(Velt::CHolterBase& recording, unsigned short language, bool multiday,
                                            int stChannelMask = 0);

// Sort key of an episode (larger first): length for fibrillation and pauses, mean heart rate for tachycardias, beat
// count for runs.
double EpisodeSortKey(Velt::CHolterBase& recording, const Velt::CECGAnnotation& episode);
// One line per episode of the type, most important first.
std::vector<std::string> GetEpisodeLines(Velt::CHolterBase& recording,
                                         Velt::AnnotationSpecification::ANNOTATION_TYPE type);
// The episode pages of the lists the options ask for (at most 59 line units a page; 2 per section, 1 per line).
std::vector<EpisodePage> BuildEpisodePages(Velt::CHolterBase& recording, const CReportMakerOptions& options);

} // namespace Velt::ReportMaker
