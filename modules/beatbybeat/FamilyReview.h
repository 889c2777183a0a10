#pragma once
// What the review commands choose before the families reviewer opens: the leads and periods offered, the measure
// types whose absence makes a family unmeasured, and the families of a group that lack one of them on a lead.

#include "analysis/QTAnalysisOptions.h"
#include "model/LeadID.h"

#include <map>
#include <string>
#include <vector>

namespace Velt {
class CBeatsFamily;
class CFamiliesGroup;
class CHolter;
} // namespace Velt

namespace Velt::BeatByBeat {

// The recording's channels among the first twelve whose bit is set in the mask, in channel order, then the
// vector-magnitude lead ("VM") when the recording has at least two channels. None when it cannot be read.
std::vector<CLeadID> ReviewLeads(CHolter& recording, int channelMask);
// The names of the recording's families groups when at least one analysis period of the options is valid;
// otherwise none (the only group is the whole recording's).
std::vector<std::string> ReviewPeriods(const CHolter& recording, const Sordel::CQTAnalysisOptions& options);
// The criteria of "Review Unmeasured Families", all ticked: both fiducial points of every interval measure, and the
// isoelectric level, each type once in ascending order.
std::map<int, bool> UnmeasuredCriteria();
// The families of the group, in bin order, in which some ticked criterion type has no fiducial point on the lead.
std::vector<CBeatsFamily*> UnmeasuredFamilies(const CFamiliesGroup& group, const CLeadID& lead,
                                              const std::map<int, bool>& criteria);
// Every family of the group in bin order.
std::vector<CBeatsFamily*> AllFamilies(const CFamiliesGroup& group);

} // namespace Velt::BeatByBeat
