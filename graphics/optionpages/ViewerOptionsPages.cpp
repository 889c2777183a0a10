/*
 * Builds the four option pages over one set of working copies and registers the builder with
 * CECGContainerWnd during static initialisation. The signal page keeps a reference to its copy, so
 * the copies must outlive the pages.
 */
#include "graphics/optionpages/ViewerOptionsPages.h"

#include "graphics/optionpages/AnnOptionsDlg.h"
#include "graphics/optionpages/DisplayOptionsDlg.h"
#include "graphics/optionpages/GridOptionsDlg.h"
#include "graphics/optionpages/SignalOptionsDlg.h"

namespace Velt::Graphics {

std::vector<std::unique_ptr<Velt::Platform::CPropertyPage>> MakeDisplayOptionsPages(SDisplayOptionsCopies& copies) {
    std::vector<std::unique_ptr<Velt::Platform::CPropertyPage>> pages;
    pages.push_back(std::make_unique<CDisplayOptionsDlg>(copies.view));
    pages.push_back(std::make_unique<CAnnOptionsDlg>(copies.annotations, copies.selectedColour));
    pages.push_back(std::make_unique<CSignalOptionsDlg>(copies.signal, false));
    // The grid page gets the same view copy as the display page, so both work on one object.
    pages.push_back(std::make_unique<CGridOptionsDlg>(copies.grid, copies.view, false));
    return pages;
}

namespace {
// Every ECG container of the process opens these pages.
[[maybe_unused]] const bool kInstalled = [] {
    CECGContainerWnd::SetOptionsPages(&MakeDisplayOptionsPages);
    return true;
}();
} // namespace

} // namespace Velt::Graphics
