/*
 * Holds the lookup tables that turn the version text and numeric codes of a session file into
 * values and names, and the one format version that reading shares. Each table is built on the
 * first call of its function and handed out by const reference, so callers share one map that
 * lives until the program ends. The version texts feed both the lookup of a file's opening text
 * and the starting value of the current version. That version is the only state here that can
 * change, and it is reached through a plain reference without a lock.
 */
#include "session/SessionTables.h"

namespace Velt::Session {

const std::map<std::string, float>& FormatVersionTable() {
    // The values are float literals like those of kVersion11 to kVersion13, so comparing with
    // these constants is exact. A double literal is not the same number: 1.3f is about 1.29999995,
    // so a test such as version >= 1.3 would be false for an "OVRA 1.3" file.
    static const std::map<std::string, float> table{
        {"OVRA 1.0", 1.0f}, {"OVRA 1.1", 1.1f}, {"OVRA 1.2", 1.2f}, {"OVRA 1.3", 1.3f}};
    return table;
}

const std::map<int, std::string>& SectionNameTable() {
    // The keys repeat the numbers of the SectionId enum by hand, so a new section needs an entry
    // in both places.
    static const std::map<int, std::string> table{{10, "Undef"},
                                                  {11, "Beats"},
                                                  {12, "Rhythm annotations"},
                                                  {13, "Noise annotations"},
                                                  {14, "Templates"},
                                                  {15, "Beats in noise annotations"},
                                                  {16, "Record information"},
                                                  {17, "Time Points information"},
                                                  {18, "Protocol Events information"},
                                                  {19, "Demographics information"},
                                                  {20, "Families"},
                                                  {21, "Event Strips"},
                                                  {22, "RR"},
                                                  {23, "Alarms"},
                                                  {24, "HREvents"},
                                                  {25, "Alarms2"}};
    return table;
}

const std::map<int, std::string>& LabelNameTable() {
    // Label codes share numbers with section ids: 20 is "Undef" here but "Families" among the
    // sections. A code therefore has a meaning only together with the table it belongs to.
    static const std::map<int, std::string> table{{20, "Undef"},
                                                  {21, "TemplateId"},
                                                  {22, "RR"},
                                                  {23, "RRp"},
                                                  {24, "Lead"},
                                                  {25, "Sampling Rate"},
                                                  {26, "Amplitude Resolution [count/mV]"},
                                                  {27, "Date/Time of recording"},
                                                  {28, "Samples Per Lead"},
                                                  {29, "Leads"},
                                                  {30, "PatientId"},
                                                  {31, "SoftwareName"},
                                                  {32, "SoftwareManufacturer"},
                                                  {33, "SoftwareConfiguration"},
                                                  {34, "HL7 aECG Demographics"},
                                                  {35, "HR"}};
    return table;
}

const std::map<int, std::string>& BeatCodeTable() {
    // Beat codes start at 100, clear of the section, label, rhythm and noise numbers.
    static const std::map<int, std::string> table{{100, "U"}, {101, "N"}, {102, "V"}, {103, "S"}, {104, "C"},
                                                  {105, "B"}, {106, "P"}, {107, "E"}, {108, "F"}, {109, "X"}};
    return table;
}

const std::map<int, std::string>& RhythmNameTable() {
    // The codes are not contiguous: 229 is followed by 330 and 331. A range check from 200 to 331
    // would also let through the noise codes 300 and 301, so test a code by looking it up.
    static const std::map<int, std::string> table{{200, "Atrial Fibrillation"},
                                                  {201, "Bradycardia"},
                                                  {202, "Pause"},
                                                  {203, "Prolonged RR Interval"},
                                                  {204, "Supraventricular Tachycardia"},
                                                  {205, "Isolated Supraventricular Beat"},
                                                  {206, "Supraventricular Couplet"},
                                                  {207, "Supraventricular Run"},
                                                  {208, "Supraventricular Bigeminy"},
                                                  {209, "Supraventricular Trigeminy"},
                                                  {210, "Atrial Flutter"},
                                                  {211, "Ventricular Tachycardia"},
                                                  {212, "Isolated Ventricular Beat"},
                                                  {213, "Ventricular Couplet"},
                                                  {214, "Ventricular Run"},
                                                  {215, "Ventricular Bigeminy"},
                                                  {216, "Ventricular Trigeminy"},
                                                  {217, "ST Depression"},
                                                  {218, "ST Elevation"},
                                                  {219, "Atrial Tachycardia"},
                                                  {220, "AVB 1"},
                                                  {221, "AVB 2 Type 1"},
                                                  {222, "AVB 2 Type 2"},
                                                  {223, "AVB 3"},
                                                  {224, "RR Min"},
                                                  {225, "RR Max"},
                                                  {226, "HR Min"},
                                                  {227, "HR Max"},
                                                  {228, "Unknown"},
                                                  {229, "Ventricular Fibrillation"},
                                                  {330, "Ventricular Flutter"},
                                                  {331, "Torsade de Pointes"}};
    return table;
}

const std::map<int, std::string>& NoiseNameTable() {
    // The session writer gives its noise items the literal code 301, so that key has to stay in
    // step with it.
    static const std::map<int, std::string> table{{300, "U"}, {301, "Noise region"}};
    return table;
}

std::optional<float> LookUpFormatVersion(const std::string& text) {
    const auto& table = FormatVersionTable();
    // The whole text must match, including case and spaces: "OVRA 1.2" gives 1.2f, while "OVRA
    // 1.20" or an empty text gives nothing.
    auto it = table.find(text);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

float& CurrentFormatVersion() {
    // Runs on the first call only, and fetches the table through its function, so the table exists
    // by then whatever the order of calls. kWrittenVersionText must stay a key of it, since at
    // throws out_of_range for a missing one.
    static float version = FormatVersionTable().at(kWrittenVersionText);
    // A value assigned through this reference stays for all later callers until another is
    // assigned.
    return version;
}

} // namespace Velt::Session
