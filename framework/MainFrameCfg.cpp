#include "framework/MainFrameCfg.h"

#include <algorithm>

namespace Velt::Framework {

namespace {
// The strip with the mask colour made transparent.
QImage Masked(const QImage& image, COLORREF maskColour) {
    if (image.isNull())
        return image;
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = qRgb(static_cast<int>(maskColour & 0xFF), static_cast<int>((maskColour >> 8) & 0xFF),
                           static_cast<int>((maskColour >> 16) & 0xFF));
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (mask & 0x00FFFFFF))
                line[x] = 0;
    }
    return result;
}
} // namespace

CMainFrameCfg::~CMainFrameCfg() = default;

void CMainFrameCfg::SetMenu(std::vector<CMenuSpec> menu) {
    m_Menu = std::move(menu);
    m_bHasMenu = true;
}

void CMainFrameCfg::InitToolbarImages(const QImage& toolbar, const QImage& disabled, QSize buttonSize,
                                      COLORREF maskColour) {
    m_iButtonWidth = buttonSize.width();
    m_iButtonHeight = buttonSize.height();
    m_MaskColour = maskColour;
    m_bmpToolbar = Masked(toolbar, maskColour);
    m_bmpToolbarDisabled = Masked(disabled, maskColour);
    m_bToolbarImagesLoaded = true;
    m_ButtonIds.clear();
    m_ButtonTooltips.clear();
    m_bToolbarButtonsAdded = false;
}

void CMainFrameCfg::AddToolbarButton(unsigned int id, const char* tooltip) {
    m_ButtonIds.push_back(id);
    if (id != 0)
        m_ButtonTooltips.emplace(id, tooltip ? tooltip : "");
    m_bToolbarButtonsAdded = true;
}

void CMainFrameCfg::AddUnique(std::vector<std::string>& list, const char* library) {
    const std::string name = library ? library : "";
    if (std::find(list.begin(), list.end(), name) == list.end())
        list.push_back(name);
}

} // namespace Velt::Framework
