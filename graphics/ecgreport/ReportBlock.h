#pragma once
// One block of a report strip row: a time window of one or more leads (several are drawn superimposed) and the
// width of its cell on paper, in seconds at the matrix's paper speed.

#include "graphics/ecgreport/TemplateXml.h"
#include "model/LeadID.h"

#include <vector>

namespace Velt::Graphics {

// Seconds beyond this are refused in templates: a day's recording is far shorter, and sample positions computed
// from such windows still fit an int at any sampling rate we read.
inline constexpr float kLongestReportSeconds = 1.0e6f;
// More leads superimposed in one block than this only repeat names (each standard lead once is 39).
inline constexpr std::size_t kMostLeadsPerBlock = 64;

class CReportBlock {
public:
    using LeadList = std::vector<LeadSpecification::LEAD_SPECIFICATION>;

    // The dimension stays when it is non-zero and not smaller than end - start; otherwise it is end - start.
    CReportBlock(float start, float end, LeadList leads, float dimension);
    // Reads a Lead element of a template. Errors: "Name not found", "StartSec not valid or not found",
    // "EndSec not valid or not found", "DimensionSec not valid", "Too many Name elements in a Lead (at most 64)".
    explicit CReportBlock(const CXmlElement& element);
    CReportBlock(const CReportBlock&) = default;
    CReportBlock& operator=(const CReportBlock&) = default;
    virtual ~CReportBlock() = default;

    float SecStart() const { return m_SecStart; }
    float SecEnd() const { return m_SecEnd; }
    float SecBlockDimension() const { return m_SecBlockDimension; }
    LeadList Leads() const { return m_Leads; }
    const LeadList& LeadsRef() const { return m_Leads; }

private:
    float m_SecStart = 0.0f;
    float m_SecEnd = 0.0f;
    float m_SecBlockDimension = 0.0f;
    LeadList m_Leads;
};

} // namespace Velt::Graphics
