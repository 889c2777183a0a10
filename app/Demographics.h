#pragma once
// Demographics of a recording's aECG document by key, and the demographics file (INI, sections "FIXED-INPUT" and
// "SWITCH-INPUT") that the command line can name.

#include <string>

namespace Velt::Aecg {
class CAnnotatedECG;
}

namespace Quorvel {

// Stores one item: a demographics key through the document's accessors, any other key (field key or tag path)
// through the document's path access. Result-annotation keys need an ECG, which the main program never has: false.
bool SetDemographicItem(Velt::Aecg::CAnnotatedECG* document, const std::string& key, const std::string& value,
                        const std::string& unit);
// Reads one item as text (fallback when the document has no value); std::runtime_error for keys that cannot be read.
std::string GetDemographicItem(const std::string& key, Velt::Aecg::CAnnotatedECG* document,
                               const std::string& fallback);
// Applies the file; raises std::runtime_error with the reader's text or the failing entry's. Entries stored before
// an error stay.
void ApplyDemographicsFile(const std::string& path, Velt::Aecg::CAnnotatedECG* document);

} // namespace Quorvel
