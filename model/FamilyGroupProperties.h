#pragma once
// What every family of a families group shares: the kind of binning, the bin width, the period whose beats are
// grouped, the recording, the group's name and the definitions of its custom measures.

#include <string>
#include <utility>
#include <vector>

namespace Velt {

class CHolterBase;

enum ECG_FAMILY_TYPE : int {
    ECGFT_TIME = 0,              // beats whose start falls into one bin of samples
    ECGFT_TIME_BEAT_TO_BEAT = 1, // one beat per family, keyed by its start
    ECGFT_RR_RATE = 2,           // beats whose RR value falls into one bin of milliseconds
};

class CFamilyGroupProperties {
public:
    CFamilyGroupProperties();
    CFamilyGroupProperties(const CFamilyGroupProperties& other);
    CFamilyGroupProperties& operator=(const CFamilyGroupProperties& other);
    ~CFamilyGroupProperties() = default;

    void Reset();
    // std::runtime_error on the first rule the properties break; families are only built from valid properties.
    void Validate() const;

    ECG_FAMILY_TYPE m_eFamilyType;
    double m_fBinDimension;
    double m_fStartPeriod;  // negative: undefined
    double m_fEndPeriod;    // negative: undefined
    CHolterBase* m_pHolter; // borrowed
    std::string m_strName;
    std::vector<std::pair<std::string, std::string>> m_vCustomMeasures; // (name, unit), index is the key
};

} // namespace Velt
