#include "plugins/packed/SeriesDevice.h"

#include "aecg/AnnotatedECG.h"

namespace Velt::PluginSystem {

namespace {
Aecg::CCode& DeviceModelName(Aecg::CAnnotatedECG& document, int series) {
    return document.m_Component.GetAt(series)
        .m_Series.m_Author.m_SeriesAuthor.m_ManufacturedSeriesDevice.m_ManufacturerModelName;
}
} // namespace

std::string GetSeriesDeviceText(Aecg::CAnnotatedECG& document, int series, const std::string& fallback) {
    const std::string& text = DeviceModelName(document, series).m_Text;
    return text.empty() ? fallback : text;
}

void SetSeriesDeviceText(Aecg::CAnnotatedECG& document, const std::string& text, int series) {
    DeviceModelName(document, series).m_Text = text;
}

} // namespace Velt::PluginSystem
