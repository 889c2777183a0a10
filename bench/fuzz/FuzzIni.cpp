// Fuzz target of the INI readers: the input is an INI text, read by the analysis options (the settings files named
// on the command line) and by the plug-ins' INI files (parameter files, alarm settings, demographics files).

#include "bench/fuzz/FuzzFile.h"

#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "model/IniFile.h"

#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Velt::Sordel::CVeltBeatDetectorOptions detector;
    detector.LoadFromIniText(text);
    const std::string path = Velt::Fuzz::WriteInput(data, size, ".ini");
    Velt::Sordel::CVELTRhythmAnalysisOptions rhythm;
    rhythm.LoadFromIniFileReporting(path);
    try {
        const Velt::CIniFile ini(path);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const char* section : {"FIXED-INPUT", "SWITCH-INPUT", "HOLTER-PARAMETRS", "ALARM_MAPPING"})
            if (ini.HasSection(section))
                ini.GetSection(section, entries);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
