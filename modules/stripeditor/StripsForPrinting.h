#pragma once
// The ECG strips the report prints for the strip editor: the strip record, how a span of samples becomes a strip of
// 7-second rows (at most 42 seconds, miniatures above 14), a strip around a set of annotations, a new length for a
// strip, the strips kept in the recording, and the plan of report pages the strips fill. No windows: the page and
// its dialogs call these with the recording's figures.

#include "model/ECGAnnotation.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
class CHolterBase;
} // namespace Velt

namespace Velt::StripEditor {

// The report languages a strip carries a label for (Windows primary language identifiers).
inline constexpr unsigned short kStripEnglish = 9;
inline constexpr unsigned short kStripFrench = 12;
inline constexpr unsigned short kStripItalian = 16;

// Printing layouts of a strip.
enum EStripLayout : int { kLayoutThreeLeads = 0, kLayoutTwelveLeads = 1, kLayoutMiniature = 2 };

inline constexpr double kStripRowSeconds = 7.0;
inline constexpr double kStripBlockSeconds = 14.0;
inline constexpr double kStripMaximumSeconds = 42.0;

// One strip of ECG for the report.
class CStripToPrint {
public:
    CStripToPrint() { Reset(); }

    // Start and end undefined, no labels, no start time, length 0, layout, rows and blocks -1.
    void Reset();
    // The start sample, with the recording time of its sample as the start time text ("%d-%b-%Y %H:%M:%S").
    void SetStart(double sample, const CHolterBase& recording);
    // The same text for every report language.
    void SetLabel(const std::string& text);
    // The label of a language; a language without one gets an empty label.
    const std::string& GetLabel(unsigned short language);
    // The label of a language without adding one (empty when there is none).
    std::string LabelOf(unsigned short language) const;
    // The same strip: equal starts and equal ends, within half a sample (two undefined values are equal).
    bool IsSameStrip(const CStripToPrint& other) const;
    // Start and end are defined.
    bool IsDefined() const;

    std::map<unsigned short, std::string> m_Labels;
    int m_nLayout;
    int m_nRows;
    int m_nBlocks;
    std::string m_sStartTime;
    float m_fLength;
    double m_dStart;
    double m_dEnd;
};

using StripList = std::vector<CStripToPrint>;
// One report page: (strip index in its list, row index) from the top of the page down.
using StripReportPage = std::vector<std::pair<int, int>>;
using StripReportPlan = std::vector<StripReportPage>;

// What a strip computation needs of the recording and the page: the sampling rate, the number of samples per lead,
// whether the page shows several lines per lead (strips then print with three leads), the recording for start times,
// and the answer to the 42-second warning (null: a message box).
struct SStripFrame {
    const CHolterBase* recording = nullptr;
    double rate = 0;
    double samples = 0;
    bool multiline = false;
    std::function<void(const std::string&)> warn;
};

// A recording time as strips show it: "%d-%b-%Y %H:%M:%S" (empty for an undefined time).
std::string FormatStripTime(const boost::posix_time::ptime& time);

// The frame of a recording.
SStripFrame MakeStripFrame(const CHolterBase& recording, bool multiline);

// The message shown when a selection of seconds is cut to 42 seconds.
std::string TooLongStripMessage(double seconds);

// The strip for the samples [start, end] (a point when they are equal): rows of 7 seconds centred on the span, at
// most 42 seconds from its start (with the warning when warn is set), moved back to fit before the recording's end.
// False, with the strip unchanged, when the recording is shorter than the strip.
bool ComputeStripForSpan(double start, double end, CStripToPrint& strip, bool warn, const SStripFrame& frame);

// The strip around annotations (recording positions) and a central sample (0 for none): the span of the beats'
// positions and the other annotations' extents, kept to 42 seconds around the central sample; with one annotation
// the strip takes its label. False when no strip fits the recording.
bool ComputeStripForAnnotations(const std::vector<const CECGAnnotation*>& annotations, CStripToPrint& strip, bool warn,
                                double central, const SStripFrame& frame);

// A new length of whole seconds for the strip, keeping its centre inside the recording. False when the length is
// already that.
bool ChangeStripLength(int seconds, CStripToPrint& strip, const SStripFrame& frame);

// The strip's start and end made relative to a window start, as the view marks it.
CStripToPrint StripInWindow(const CStripToPrint& strip, double windowStart, const SStripFrame& frame);

// The selected strips kept in the recording, as strips of the frame.
StripList LoadStoredStrips(CHolter& recording, const SStripFrame& frame);
// Replaces the recording's stored strips by the strips (their English labels, starts and ends); strips without a
// defined span are left out.
void PublishStoredStrips(CHolter& recording, const StripList& strips);

// The report pages of a list of strips on a recording of leads channels: three-lead rows in twelfths of a page
// (a lead a twelfth), twelve-lead rows in thirty-sixths, miniatures in sixteenths (a line per 14 seconds and one
// for the RR tachogram).
StripReportPlan PlanStripReportPages(const StripList& strips, int leads);

} // namespace Velt::StripEditor
