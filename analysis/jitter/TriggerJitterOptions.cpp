#include "analysis/jitter/TriggerJitterOptions.h"

namespace Velt::Jitter {

CTriggerJitterOptions::CTriggerJitterOptions() : CBaseOptions("TriggerJitterOptions") {
    ResetDefaults();
    AddAlwaysWrittenKey("ChnlMask");
    AddAlwaysWrittenKey("UseAllLeads");
}

void CTriggerJitterOptions::SetDefaults() {
    Store("ChnlMask", 0xFFFF);
    Store("UseAllLeads", 1);
}

bool CTriggerJitterOptions::SaveToIniFile(const std::string& path) const {
    return CBaseOptions::SaveToIniFile(path, CTriggerJitterOptions());
}

} // namespace Velt::Jitter
