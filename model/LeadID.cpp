#include "model/LeadID.h"

#include <stdexcept>
#include <strings.h>

namespace Velt {

using namespace LeadSpecification;

namespace {
const char* const kLeadNames[] = {"Unknown",   "Generic Bipolar",
                                  "X Bipolar", "Y Bipolar",
                                  "Z Bipolar", "I",
                                  "II",        "III",
                                  "aVR",       "aVL",
                                  "aVF",       "V1",
                                  "V2",        "V3",
                                  "V4",        "V5",
                                  "V6",        "V7",
                                  "V8",        "V9",
                                  "ES",        "AS",
                                  "AI",        "V",
                                  "SPO2",      "Resp",
                                  "CL",        "CR",
                                  "CF",        "Vector Magnitude",
                                  "V2R",       "V3R",
                                  "V4R",       "V5R",
                                  "V6R",       "V7R",
                                  "V8R",       "V9R",
                                  "Custom"};
static_assert(sizeof(kLeadNames) / sizeof(kLeadNames[0]) == LEAD_CUSTOM + 1);
} // namespace

const char* GetLeadName(int code) {
    if (code == LEAD_NOT_PRESENT)
        return "Lead not present";
    if (code < 0 || code > LEAD_CUSTOM)
        return "Undefined";
    return kLeadNames[code];
}

CLeadID::CLeadID() : m_Spec(LEAD_NOT_PRESENT) {}

CLeadID::CLeadID(LEAD_SPECIFICATION code, const std::string& label) : m_Spec(code) {
    if (code == LEAD_CUSTOM && label.empty())
        throw std::runtime_error("Custom channel Label cannot be empty string");
    m_Label.SetString(label);
}

CLeadID::CLeadID(const std::string& label) : m_Spec(LEAD_CUSTOM) {
    if (label.empty())
        throw std::runtime_error("Channel Label cannot be empty string");
    m_Label.SetString(label);
}

CLeadID::CLeadID(const CLeadID& other) : m_Spec(other.m_Spec) {
    m_Label.SetString(other.m_Label.GetString());
}

CLeadID& CLeadID::operator=(const CLeadID& other) {
    if (this != &other) {
        m_Spec = other.m_Spec;
        m_Label.SetString(other.m_Label.GetString());
    }
    return *this;
}

std::string CLeadID::GetLabel() const {
    return m_Label.IsEmpty() ? std::string(GetLeadName(m_Spec)) : m_Label.GetString();
}

bool CLeadID::operator==(const CLeadID& other) const {
    if (other.m_Spec != LEAD_CUSTOM)
        return m_Spec == other.m_Spec;
    return m_Spec == LEAD_CUSTOM && strcasecmp(m_Label.CStr(), other.m_Label.CStr()) == 0;
}

bool CLeadID::operator<(const CLeadID& other) const {
    if (m_Spec != LEAD_CUSTOM)
        return m_Spec < other.m_Spec;
    if (other.m_Spec != LEAD_CUSTOM)
        return other.m_Spec > LEAD_CUSTOM;
    return strcasecmp(m_Label.CStr(), other.m_Label.CStr()) < 0;
}

CLeadID MakeLeadIDFromLabel(const std::string& label) {
    for (int code = 0; code < LEAD_CUSTOM; ++code)
        if (label == kLeadNames[code])
            return CLeadID(LEAD_SPECIFICATION(code), std::string());
    if (label == "Lead not present")
        return CLeadID();
    return CLeadID(label);
}

} // namespace Velt
