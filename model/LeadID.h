#pragma once
// The lead an annotation or channel belongs to: a standard lead code, or a custom lead known by its label.

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>
#include <string>

namespace Velt {

namespace LeadSpecification {

enum LEAD_SPECIFICATION : std::int16_t {
    LEAD_NOT_PRESENT = -9,
    LEAD_UNKNOWN = 0,
    LEAD_GENERIC_BIPOLAR = 1,
    LEAD_X_BIPOLAR = 2,
    LEAD_Y_BIPOLAR = 3,
    LEAD_Z_BIPOLAR = 4,
    LEAD_I = 5,
    LEAD_II = 6,
    LEAD_III = 7,
    LEAD_AVR = 8,
    LEAD_AVL = 9,
    LEAD_AVF = 10,
    LEAD_V1 = 11,
    LEAD_V2 = 12,
    LEAD_V3 = 13,
    LEAD_V4 = 14,
    LEAD_V5 = 15,
    LEAD_V6 = 16,
    LEAD_V7 = 17,
    LEAD_V8 = 18,
    LEAD_V9 = 19,
    LEAD_ES = 20,
    LEAD_AS = 21,
    LEAD_AI = 22,
    LEAD_V = 23,
    LEAD_SPO2 = 24,
    LEAD_RESP = 25,
    LEAD_CL = 26,
    LEAD_CR = 27,
    LEAD_CF = 28,
    LEAD_VECTOR_MAGNITUDE = 29,
    LEAD_V2R = 30,
    LEAD_V3R = 31,
    LEAD_V4R = 32,
    LEAD_V5R = 33,
    LEAD_V6R = 34,
    LEAD_V7R = 35,
    LEAD_V8R = 36,
    LEAD_V9R = 37,
    LEAD_CUSTOM = 38,
};

} // namespace LeadSpecification

// The standard name of a lead code: "Lead not present" for -9, "Undefined" outside -9 and 0 to 38.
const char* GetLeadName(int code);

class CLeadID {
public:
    CLeadID();
    // Code 38 needs a label ("Custom channel Label cannot be empty string"); other codes keep a non-empty label.
    CLeadID(LeadSpecification::LEAD_SPECIFICATION code, const std::string& label);
    // A custom lead (code 38) with the label; "Channel Label cannot be empty string" for an empty one.
    explicit CLeadID(const std::string& label);
    CLeadID(const CLeadID& other) = default;
    CLeadID& operator=(const CLeadID& other) = default;

    LeadSpecification::LEAD_SPECIFICATION GetSpec() const { return m_Spec; }
    // The label when there is one, else the standard name of the code.
    std::string GetLabel() const;
    bool HasOwnLabel() const { return m_nLabel != 0; }

    // Standard leads compare by code; custom leads by label ignoring case.
    bool operator==(const CLeadID& other) const;
    bool operator!=(const CLeadID& other) const { return !(*this == other); }
    // Codes in numeric order; custom leads (38) by label ignoring case, between 37 and 39.
    bool operator<(const CLeadID& other) const;

    template <class Archive> void save(Archive& ar, const unsigned int) const {
        std::int16_t spec = m_Spec;
        std::string label = OwnLabel();
        ar << boost::serialization::make_nvp("m_Spec", spec);
        ar << boost::serialization::make_nvp("m_Label", label);
    }
    template <class Archive> void load(Archive& ar, const unsigned int) {
        std::int16_t spec = 0;
        std::string label;
        ar >> boost::serialization::make_nvp("m_Spec", spec);
        ar >> boost::serialization::make_nvp("m_Label", label);
        m_Spec = LeadSpecification::LEAD_SPECIFICATION(spec);
        SetOwnLabel(label);
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    // The own label; empty when there is none.
    const std::string& OwnLabel() const;
    void SetOwnLabel(const std::string& label);

    // An annotation names its lead, so a lead is kept small: its own label (rare: custom leads and channels named
    // apart from their code) is kept once for the process in a table of labels, and the lead holds its number
    // there (0 for none).
    LeadSpecification::LEAD_SPECIFICATION m_Spec;
    std::uint32_t m_nLabel = 0;
};

// A lead read back from its label: a standard name (exact, codes 0 to 37), "Lead not present", else a custom lead.
CLeadID MakeLeadIDFromLabel(const std::string& label);

} // namespace Velt
