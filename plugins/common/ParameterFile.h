#pragma once
// The parameter file of an input plug-in: an INI file beside the plug-in library ("IshneReader.so" reads
// "IshneReader.ini") that corrects what every recording file opened through that library says about itself:
//
//     [HOLTER-PARAMETRS]            acquisition values and start time (the section is spelled so)
//     SAMPLE_RATE=200               RESOLUTION, LEADS_NUMBER, SAMPLES_PER_LEAD, BASELINE_ADJUST, SKIP, INTERLEAVED
//     DATE_OF_RECORDING=20190430081500
//     [FIXED-INPUT]                 demographic items set to a value
//     SUBJECTLASTNAME=Anonymous
//     [SWITCH-INPUT]                demographic items set to another item's current value ("---" when it has none)
//     SUBJECTFIRSTNAME=SUBJECTLASTNAME
//
// A reader applies it last, after everything it took from the file, so what the file says wins. Without the file
// nothing changes.

#include <boost/property_tree/ptree_fwd.hpp>

#include <cstdint>
#include <string>

namespace Velt::Aecg {
class CAnnotatedECG;
}

namespace Velt::PluginSystem {

// The recording values a parameter file may change, filled by the reader before the call and taken back after it.
struct CRecordingParameters {
    std::int32_t samplingRate = 0; // samples per second per lead
    std::int32_t resolution = 0;   // counts per millivolt
    std::int32_t leadCount = 0;
    std::int32_t samplesPerLead = 0;
    std::int32_t baselineOffset = 0; // added by the reader to every valid sample
    std::uint32_t skip = 0;          // handed back; no reader uses it yet
    std::int32_t interleaved = 0;    // handed back; no reader uses it yet
};

// The parameter file of a plug-in library: the library's folder and file name with its last ".so" (or ".dll")
// replaced by ".ini". A library path without a folder names a library loaded in this process.
std::string ParameterFilePath(const std::string& libraryPath);

// The file of the loaded library that holds the address (for a plug-in, the address of one of its own functions);
// empty when it cannot be told.
std::string GetLibraryPathOf(const void* address);

// Applies the parameter file of the library to the recording's document and values (see above); then sets the end
// of series 0 to its start plus samplesPerLead / samplingRate seconds. True when the file was read to its end; false
// when it is missing or a step failed, keeping what was set before the failure. Never throws.
bool ApplyParameterFile(const std::string& libraryPath, Aecg::CAnnotatedECG& document, CRecordingParameters& values);
// The same with the parameter file's own path.
bool ApplyParameterFileAt(const std::string& parameterFilePath, Aecg::CAnnotatedECG& document,
                          CRecordingParameters& values);

// The sections "FIXED-INPUT" and "SWITCH-INPUT", entries in file order (a later entry sees what an earlier one set).
// A missing file, or a source item that cannot be read, raises std::runtime_error.
void ApplyDemographicsInput(const std::string& parameterFilePath, Aecg::CAnnotatedECG& document);

// Read section.key as a whole decimal number (blanks around it allowed) into value; a missing, empty or malformed
// text, or a number out of the value's range, leaves value as it was. Never throw.
void GetIniUnsigned(const boost::property_tree::ptree& tree, const std::string& section, const std::string& key,
                    std::uint32_t& value);
void GetIniInt(const boost::property_tree::ptree& tree, const std::string& section, const std::string& key,
               std::int32_t& value);

} // namespace Velt::PluginSystem
