/*
 * Builds a report block, a time span in seconds with its leads and a width in seconds, either from
 * given values or from an XML element. The XML path gathers all child elements first, then checks
 * them, and fills the members only once every check has passed, so children may come in any order.
 */
#include "graphics/ecgreport/ReportBlock.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace Velt::Graphics {

namespace {

// The width never falls below the span: for 2 to 5 s, a dimension of 10 gives 10, while 1 or 0
// gives 3.
float ChooseDimension(float start, float end, float dimension) {
    return dimension != 0.0f && dimension >= end - start ? dimension : end - start;
}

bool UsableSeconds(const std::optional<float>& value) {
    return value && std::isfinite(*value) && *value >= 0.0f && *value <= kLongestReportSeconds;
}

} // namespace

CReportBlock::CReportBlock(float start, float end, LeadList leads, float dimension)
    : m_SecStart(start), m_SecEnd(end), m_SecBlockDimension(ChooseDimension(start, end, dimension)),
      m_Leads(std::move(leads)) {}

CReportBlock::CReportBlock(const CXmlElement& element) {
    std::vector<std::string> names;
    // An empty optional stands for both a missing and an unreadable number. When an element is
    // repeated the last one counts, even if it is unreadable.
    std::optional<float> start, end, dimension;
    bool dimensionGiven = false;
    auto readNumber = [](const CXmlElement& child) -> std::optional<float> {
        float value = 0.0f;
        if (ReadLeadingFloat(ElementText(child), value))
            return value;
        return std::nullopt;
    };
    for (const CXmlElement* child = element.first_node(); child; child = child->next_sibling()) {
        if (HasName(*child, "Name")) {
            if (names.size() == kMostLeadsPerBlock)
                throw std::runtime_error("Too many Name elements in a Lead (at most " +
                                         std::to_string(kMostLeadsPerBlock) + ")");
            // Only the first word is kept, which drops surrounding white space and line breaks.
            std::istringstream words(ElementText(*child));
            std::string word;
            words >> word;
            names.push_back(word);
        } else if (HasName(*child, "StartSec")) {
            start = readNumber(*child);
        } else if (HasName(*child, "EndSec")) {
            end = readNumber(*child);
        } else if (HasName(*child, "DimensionSec")) {
            dimensionGiven = true;
            dimension = readNumber(*child);
        }
    }
    if (names.empty())
        throw std::runtime_error("Name not found");
    if (!UsableSeconds(start))
        throw std::runtime_error("StartSec not valid or not found");
    if (!UsableSeconds(end))
        throw std::runtime_error("EndSec not valid or not found");
    // A cell wider than any paper would only push the rest of its row off the page.
    if (dimensionGiven && dimension && (!std::isfinite(*dimension) || std::fabs(*dimension) > kLongestReportSeconds))
        throw std::runtime_error("DimensionSec not valid");
    m_SecStart = *start;
    m_SecEnd = *end;
    // An unreadable DimensionSec is treated like a missing one: 0 selects the span itself.
    m_SecBlockDimension = ChooseDimension(m_SecStart, m_SecEnd, dimension.value_or(0.0f));
    // Leads keep the order of the Name elements, repeats included; a name matching no code is
    // skipped without an error.
    for (const std::string& name : names)
        for (int code = 0; code <= LeadSpecification::LEAD_CUSTOM; ++code)
            if (name == GetLeadName(code)) {
                m_Leads.push_back(static_cast<LeadSpecification::LEAD_SPECIFICATION>(code));
                break;
            }
}

} // namespace Velt::Graphics
