#pragma once
// Tables shared with plug-ins that measure and validate ECGs: the plausible ranges of interval and amplitude
// measurements, and the validation levels of annotated-ECG documents.

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace Velt::PluginSystem {

// Lower and upper bound of a plausible measurement (intervals in milliseconds, amplitudes in microvolts).
using MeasureRange = std::pair<float, float>;

// Annotation type code to its plausible range, built on first use and constant afterwards. Types without an entry
// (the J to T-peak interval among them) have no range.
const std::map<unsigned, MeasureRange>& MeasurePlausibilityRanges();

// The range of a type, or nothing.
std::optional<MeasureRange> FindMeasurePlausibilityRange(unsigned annotationType);

// Both bounds are excluded: a QRS of exactly 20 ms is as implausible as one of 19 ms.
inline bool IsInsideRange(const MeasureRange& range, double value) {
    return value > range.first && value < range.second;
}

// Validation level name to level number: "XML and Schema validation" 100, "IG Level" 200, "Fda Warehouse" 300.
const std::map<std::string, int>& ValidationLevels();
// The level of a name, or nothing for a name that is not a level.
std::optional<int> GetValidationLevel(const std::string& name);

} // namespace Velt::PluginSystem
