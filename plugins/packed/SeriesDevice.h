#pragma once
// The device text of a series of the aECG document (the model name of the device that made the series), which the
// compressed format keeps as one of its properties.

#include <string>

namespace Velt::Aecg {
class CAnnotatedECG;
}

namespace Velt::PluginSystem {

std::string GetSeriesDeviceText(Aecg::CAnnotatedECG& document, int series, const std::string& fallback = "");
void SetSeriesDeviceText(Aecg::CAnnotatedECG& document, const std::string& text, int series);

} // namespace Velt::PluginSystem
