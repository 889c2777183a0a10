#pragma once
// Demographic items of a recording's aECG document by their keys ("SUBJECTFIRSTNAME", "SUBJECTWEIGHT",
// "SUBJECTDATEOFBIRTH%d/%m/%Y", ...), as the parameter file of the input plug-ins names them. A key may carry a
// date format after its first "%"; "$" signs around a key are ignored when reading.
//
// Only the subject and recording items are known here. Keys of measured values ("AT_...", "R_AT_...") need a result
// ECG, which the plug-ins never have, and other keys are not stored by the plug-ins.

#include <string>

namespace Velt::Aecg {
class CAnnotatedECG;
}

namespace Velt::PluginSystem {

// Stores one item; an empty unit takes the item's default unit ("a", "cm", "Kg", "mmHg"). True when the key is a
// demographic item and the value was handed to the document; false for any other key.
bool SetDemographicItem(Aecg::CAnnotatedECG* document, const std::string& key, const std::string& value,
                        const std::string& unit);

// Reads one item as text, fallback when the document holds no value. Raises std::runtime_error for an empty key
// ("Cannot retrieve null string (check $ sequnce)"), a null document ("Cannot retrieve information from a null
// AnnotatedECG"), a measured-value key ("Cannot retrieve annotations from a null CECG") and any other unknown key
// ("Cannot get %s").
std::string GetDemographicItem(const std::string& key, Aecg::CAnnotatedECG* document, const std::string& fallback);

} // namespace Velt::PluginSystem
