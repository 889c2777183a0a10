/*
 * Stores the default rhythm settings, registers the keys that are always written, and checks
 * stored values against fixed ranges. The constructor resets to the defaults before it registers
 * the keys, and the text function compares the given options with a freshly constructed object.
 */
#include "analysis/VELTRhythmAnalysisOptions.h"

namespace Velt::Sordel {

CVELTRhythmAnalysisOptions::CVELTRhythmAnalysisOptions() : CBaseOptions("RhythmAnalysis") {
    ResetDefaults();
    // AFNSRThreshold, AFThreshold, AFFilterLength, FindAfibs and AfibDuration have defaults but
    // are left out of this list.
    for (const char* key :
         {"RRpWindowSize", "BradyThreshold", "BradyDuration", "VentricularTachyThreshold",
          "SupraVentricularTachyThreshold", "TachyMinDurationType", "TachyDuration", "TachyDurationBeats",
          "PauseThreshold", "PrematureIndex", "ProlongedRRInterval", "DetectSBeats", "FindRhythms"})
        AddAlwaysWrittenKey(key);
}

void CVELTRhythmAnalysisOptions::SetDefaults() {
    Store("AFNSRThreshold", -30);
    Store("AFThreshold", 20);
    Store("AFFilterLength", 32);
    Store("RRpWindowSize", 8);
    Store("BradyThreshold", 45);
    Store("BradyDuration", 10000);
    Store("VentricularTachyThreshold", 150);
    Store("SupraVentricularTachyThreshold", 150);
    Store("TachyMinDurationType", 0);
    Store("TachyDuration", 5000);
    Store("TachyDurationBeats", 5);
    Store("PauseThreshold", 2500);
    Store("PrematureIndex", 75);
    Store("ProlongedRRInterval", 200);
    Store("DetectSBeats", 1);
    Store("FindRhythms", 1);
    Store("FindAfibs", 1);
    Store("AfibDuration", 0);
}

// The last argument of each Clamp repeats the value from SetDefaults, so a changed default has to
// be changed in both places.
void CVELTRhythmAnalysisOptions::Validate() {
    Clamp("BradyThreshold", 1, 90, 45);
    Clamp("PauseThreshold", 1000, 20000, 2500);
    Clamp("VentricularTachyThreshold", 1, 500, 150);
    Clamp("SupraVentricularTachyThreshold", 1, 500, 150);
    Clamp("TachyDuration", 1000, 50000, 5000);
    Clamp("BradyDuration", 1000, 50000, 10000);
    Clamp("PrematureIndex", 10, 90, 75);
    Clamp("ProlongedRRInterval", 10, 10000, 200);
    Clamp("AfibDuration", 0, 3600, 0);
    // The window is a choice of four sizes, not a range: 10 lies between two allowed sizes and
    // still becomes 8.
    const std::int32_t window = GetOption("RRpWindowSize");
    if (window != 4 && window != 8 && window != 12 && window != 16)
        Store("RRpWindowSize", 8);
}

void RhythmAnalysisOptionsToIniText(const CVELTRhythmAnalysisOptions& options, std::string& out) {
    options.ToIniText(out, CVELTRhythmAnalysisOptions());
}

} // namespace Velt::Sordel
