#include "model/LeadID.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <strings.h>
#include <unordered_map>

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

// The own labels of leads, each kept once for the process under its number (from 1 on). Labels come from channel
// names and custom leads, a handful per recording, so the table stays small; an entry never moves or goes, so a
// label read from it stays valid without the lock.
class CLeadLabels {
public:
    static CLeadLabels& Get() {
        // Never destroyed: leads in objects destroyed at exit may still read their labels.
        static CLeadLabels* const labels = new CLeadLabels;
        return *labels;
    }
    std::uint32_t Number(const std::string& label) {
        {
            std::shared_lock lock(m_Mutex);
            const auto found = m_Numbers.find(label);
            if (found != m_Numbers.end())
                return found->second;
        }
        std::unique_lock lock(m_Mutex);
        const auto found = m_Numbers.find(label);
        if (found != m_Numbers.end())
            return found->second;
        if (m_Labels.size() >= 0xFFFFFFFEu)
            throw std::runtime_error("Too many lead labels");
        m_Labels.push_back(label);
        const std::uint32_t number = std::uint32_t(m_Labels.size());
        m_Numbers.emplace(label, number);
        return number;
    }
    const std::string& Label(std::uint32_t number) {
        std::shared_lock lock(m_Mutex);
        return m_Labels[number - 1];
    }

private:
    std::shared_mutex m_Mutex;
    std::deque<std::string> m_Labels;
    std::unordered_map<std::string, std::uint32_t> m_Numbers;
};

const std::string kNoLabel;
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
    SetOwnLabel(label);
}

CLeadID::CLeadID(const std::string& label) : m_Spec(LEAD_CUSTOM) {
    if (label.empty())
        throw std::runtime_error("Channel Label cannot be empty string");
    SetOwnLabel(label);
}

const std::string& CLeadID::OwnLabel() const {
    return m_nLabel == 0 ? kNoLabel : CLeadLabels::Get().Label(m_nLabel);
}

void CLeadID::SetOwnLabel(const std::string& label) {
    m_nLabel = label.empty() ? 0 : CLeadLabels::Get().Number(label);
}

std::string CLeadID::GetLabel() const {
    return m_nLabel == 0 ? std::string(GetLeadName(m_Spec)) : OwnLabel();
}

bool CLeadID::operator==(const CLeadID& other) const {
    if (other.m_Spec != LEAD_CUSTOM)
        return m_Spec == other.m_Spec;
    return m_Spec == LEAD_CUSTOM &&
           (m_nLabel == other.m_nLabel || strcasecmp(OwnLabel().c_str(), other.OwnLabel().c_str()) == 0);
}

bool CLeadID::operator<(const CLeadID& other) const {
    if (m_Spec != LEAD_CUSTOM)
        return m_Spec < other.m_Spec;
    if (other.m_Spec != LEAD_CUSTOM)
        return other.m_Spec > LEAD_CUSTOM;
    return m_nLabel != other.m_nLabel && strcasecmp(OwnLabel().c_str(), other.OwnLabel().c_str()) < 0;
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
