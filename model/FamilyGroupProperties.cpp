#include "model/FamilyGroupProperties.h"

#include <cmath>
#include <stdexcept>

namespace Velt {

CFamilyGroupProperties::CFamilyGroupProperties() {
    Reset();
}

CFamilyGroupProperties::CFamilyGroupProperties(const CFamilyGroupProperties& other) {
    Reset();
    *this = other;
}

CFamilyGroupProperties& CFamilyGroupProperties::operator=(const CFamilyGroupProperties& other) {
    if (this == &other)
        return *this;
    Reset();
    m_eFamilyType = other.m_eFamilyType;
    m_fBinDimension = other.m_fBinDimension;
    m_fStartPeriod = other.m_fStartPeriod;
    m_fEndPeriod = other.m_fEndPeriod;
    m_pHolter = other.m_pHolter;
    m_strName = other.m_strName;
    m_vCustomMeasures = other.m_vCustomMeasures;
    return *this;
}

void CFamilyGroupProperties::Reset() {
    m_eFamilyType = ECGFT_TIME;
    m_fBinDimension = 0;
    m_fStartPeriod = -1.0;
    m_fEndPeriod = -1.0;
    m_pHolter = nullptr;
    m_strName.clear();
    m_vCustomMeasures.clear();
}

void CFamilyGroupProperties::Validate() const {
    if (!m_pHolter)
        throw std::runtime_error("CFamilyGroupProperties:: m_pHolter cannot be null");
    // NaN bounds count as undefined: the comparisons below are false for them.
    const bool startDefined = m_fStartPeriod >= 0;
    const bool endDefined = m_fEndPeriod >= 0;
    if (startDefined != endDefined)
        throw std::runtime_error(
            "CFamilyGroupProperties:: m_fStartPeriod and m_fEndPeriod must be both defined or undefined");
    if (startDefined && !(m_fStartPeriod < m_fEndPeriod))
        throw std::runtime_error("CFamilyGroupProperties:: m_fEndPeriod can not be previous of m_fStartPeriod");
    if (m_eFamilyType == ECGFT_TIME_BEAT_TO_BEAT && m_fBinDimension != 0)
        throw std::runtime_error(
            "CFamilyGroupProperties:: m_fBinDimension must be 0 with ECGFT_TIME_BEAT_TO_BEAT type");
    if ((m_eFamilyType == ECGFT_TIME || m_eFamilyType == ECGFT_RR_RATE) && !(m_fBinDimension > 0))
        throw std::runtime_error(
            "CFamilyGroupProperties:: m_fBinDimension can not be 0 (or less) with ECGFT_RR_RATE or ECGFT_TIME type");
}

} // namespace Velt
