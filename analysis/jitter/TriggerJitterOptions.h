#pragma once
// Settings of the trigger-jitter correction (INI section "TriggerJitterOptions"): the leads it uses.

#include "analysis/BaseOptions.h"
#include "analysis/OptionAccessors.h"

#include <string>

namespace Velt::Jitter {

class CTriggerJitterOptions : public Sordel::CBaseOptions {
public:
    CTriggerJitterOptions();
    CTriggerJitterOptions(const CTriggerJitterOptions&) = default;
    CTriggerJitterOptions& operator=(const CTriggerJitterOptions&) = default;
    virtual ~CTriggerJitterOptions() = default;

    VELT_SORDEL_OPTION(ChnlMask)    // bit i selects channel i (0 to 11)
    VELT_SORDEL_OPTION(UseAllLeads) // non-zero: channels 0 to 11 whatever the mask says

    // Writes both keys (and any that differ from the defaults) over the file; false when it could not be written,
    // which leaves the file as it was.
    using CBaseOptions::SaveToIniFile;
    bool SaveToIniFile(const std::string& path) const;

protected:
    void Validate() override {}
    void SetDefaults() override;
};

} // namespace Velt::Jitter
