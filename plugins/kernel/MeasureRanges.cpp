#include "plugins/kernel/MeasureRanges.h"

#include <climits>

namespace Velt::PluginSystem {

namespace {
// No limit: the extreme 32-bit integers as floats, as stored plug-ins expect them.
constexpr float kNoUpperLimit = static_cast<float>(INT_MAX);
constexpr float kNoLowerLimit = static_cast<float>(INT_MIN);
} // namespace

const std::map<unsigned, MeasureRange>& MeasurePlausibilityRanges() {
    static const std::map<unsigned, MeasureRange> ranges{
        {16, {50.0f, 320.0f}},                // PR
        {17, {20.0f, 200.0f}},                // QRS
        {18, {150.0f, 800.0f}},               // QT
        {19, {250.0f, 3000.0f}},              // RR
        {20, {250.0f, 3000.0f}},              // PP
        {21, {150.0f, 800.0f}},               // JT
        {22, {20.0f, 500.0f}},                // ST
        {23, {0.0f, kNoUpperLimit}},          // Q to T peak
        {24, {0.0f, kNoUpperLimit}},          // T peak to T end
        {26, {50.0f, 320.0f}},                // P duration
        {27, {0.0f, kNoUpperLimit}},          // Q duration
        {28, {0.0f, kNoUpperLimit}},          // R duration
        {29, {0.0f, kNoUpperLimit}},          // S duration
        {30, {0.0f, kNoUpperLimit}},          // T duration
        {31, {kNoLowerLimit, kNoUpperLimit}}, // ST amplitude
        {32, {kNoLowerLimit, kNoUpperLimit}}, // T amplitude
        {33, {kNoLowerLimit, kNoUpperLimit}}, // Q amplitude
        {34, {kNoLowerLimit, kNoUpperLimit}}, // R amplitude
        {35, {kNoLowerLimit, kNoUpperLimit}}, // S amplitude
        {36, {kNoLowerLimit, kNoUpperLimit}}, // P amplitude
    };
    return ranges;
}

std::optional<MeasureRange> FindMeasurePlausibilityRange(unsigned annotationType) {
    const auto& ranges = MeasurePlausibilityRanges();
    auto it = ranges.find(annotationType);
    if (it == ranges.end())
        return std::nullopt;
    return it->second;
}

const std::map<std::string, int>& ValidationLevels() {
    static const std::map<std::string, int> levels{
        {"XML and Schema validation", 100},
        {"IG Level", 200},
        {"Fda Warehouse", 300},
    };
    return levels;
}

std::optional<int> GetValidationLevel(const std::string& name) {
    const auto& levels = ValidationLevels();
    auto it = levels.find(name);
    if (it == levels.end())
        return std::nullopt;
    return it->second;
}

} // namespace Velt::PluginSystem
