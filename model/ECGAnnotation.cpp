/*
 * Implements copying, timing, shifting and comparing of one annotation, whose start may be
 * undefined (NaN). Writes to the start of an existing annotation go together with a call to
 * NotePositionChange. Durations refuse undefined ends by throwing, while shifting and ordering
 * accept them.
 */
#include "model/ECGAnnotation.h"

#include "model/Rounding.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace Velt {

using namespace AnnotationSpecification;

// Held by a shared pointer made together with it, an annotation and its counts then take 72 bytes, one heap block
// of 80.
static_assert(sizeof(void*) != 8 || sizeof(CECGAnnotation) <= 56);

// Beats start with template number -1, meaning none yet; other modes get 1. SetAnnotationID does
// not adjust the number when it changes the mode.
CECGAnnotation::CECGAnnotation(const CAnnotationID& id)
    : m_dStart(std::numeric_limits<double>::quiet_NaN()), m_ID(id),
      m_nTemplate(id.GetMode() == AM_BEAT || id.GetMode() == AM_UNCONFIRMED_BEAT ? -1 : 1) {}

CECGAnnotation& CECGAnnotation::operator=(const CECGAnnotation& other) {
    if (this == &other)
        return *this;
    m_LeadID = other.m_LeadID;
    m_ID = other.m_ID;
    m_dStart = other.m_dStart;
    m_Extent = other.m_Extent;
    m_Value = other.m_Value;
    m_nTemplate = other.m_nTemplate;
    NotePositionChange();
    return *this;
}

void CECGAnnotation::SetAnnotationID(const CAnnotationID& id) {
    if (&id != &m_ID)
        m_ID = id;
}

void CECGAnnotation::SetLeadID(const CLeadID& lead) {
    if (&lead != &m_LeadID)
        m_LeadID = lead;
}

bool CECGAnnotation::HasTemplate() const {
    return (GetMode() == AM_BEAT || GetMode() == AM_UNCONFIRMED_BEAT) && m_nTemplate != -1;
}

// Start 100 and end 150 at 500 Hz give 50 / 500 * 1000 = 100 ms; an end before the start gives a
// negative length.
double CECGAnnotation::GetDurationMs(int samplingRate) const {
    const double end = m_Extent.GetEnd();
    if (std::isnan(m_dStart) || std::isnan(end))
        throw std::runtime_error("Start/End undefined");
    return (end - m_dStart) / samplingRate * 1000.0;
}

double CECGAnnotation::GetSecondDurationMs(int samplingRate) const {
    const double start = m_Extent.GetSecondStart(), end = m_Extent.GetSecondEnd();
    if (std::isnan(start) || std::isnan(end))
        throw std::runtime_error("Start/End undefined");
    return (end - start) / samplingRate * 1000.0;
}

void CECGAnnotation::Shift(double offset) {
    NotePositionChange();
    if (!std::isnan(m_dStart))
        m_dStart += offset;
    const double end = m_Extent.GetEnd();
    if (!std::isnan(end))
        m_Extent.SetEnd(end + offset);
}

// The half-sample tolerance makes equality non-transitive: starts 10.0 and 10.4 match, 10.4 and
// 10.8 match, 10.0 and 10.8 do not.
bool CECGAnnotation::operator==(const CECGAnnotation& other) const {
    return m_Extent == other.m_Extent && AreNearlyEqual(m_dStart, other.m_dStart, 0.5) &&
           m_nTemplate == other.m_nTemplate && m_Value == other.m_Value && m_LeadID == other.m_LeadID &&
           m_ID == other.m_ID;
}

bool AnnotationStartLess(const CECGAnnotationPtr& a, const CECGAnnotationPtr& b) {
    const double sa = a->GetStart(), sb = b->GetStart();
    // Starts 5, NaN, 3 sort as 3, 5, NaN. A bare < would make NaN equivalent to both 3 and 5,
    // which breaks the strict weak ordering std::sort needs.
    if (std::isnan(sa))
        return false;
    if (std::isnan(sb))
        return true;
    return sa < sb;
}

bool operator<(const CECGAnnotationPtr& a, const CECGAnnotationPtr& b) {
    return AnnotationStartLess(a, b);
}

} // namespace Velt
