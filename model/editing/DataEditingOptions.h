#pragma once
// The data-editing options: what deleting a rhythm episode or an extreme-value annotation does, and the V-beat
// exclusion of the heart rate (in effect, and the one the recording's annotations were computed with).

#include <cstdint>
#include <string>

namespace Velt::Editing {

struct CDataEditingOptions {
    CDataEditingOptions() { SetDefaults(); }
    void SetDefaults() {
        m_iRhythmErasing = 1;
        m_iHREventErasing = 1;
        m_bExcludeVBeats = 0;
        m_bAnnotationsExcludeVBeats = 0;
        bExcludeVBeatsFromHRComputationFromSettings = 0;
    }

    std::int32_t m_iRhythmErasing;
    std::int32_t m_iHREventErasing;
    std::int32_t m_bExcludeVBeats;
    std::int32_t m_bAnnotationsExcludeVBeats;
    std::int32_t bExcludeVBeatsFromHRComputationFromSettings;
};

// Takes over "useVbeatsForHR" of the section "OPTIONS" of the stored text; any fault leaves the options as they are.
void ApplyHRComputationOption(CDataEditingOptions& options, const std::string& text);

} // namespace Velt::Editing
