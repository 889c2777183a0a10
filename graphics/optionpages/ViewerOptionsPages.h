#pragma once
// The pages of the viewer's "Settings Dialog" sheet over the sheet's working copies: display, annotation, signal and
// grid options, in this order. Loading the library installs them as the ECG container's options pages.

#include "graphics/viewer/ECGContainerWnd.h"

#include <memory>
#include <vector>

namespace Velt::Graphics {

std::vector<std::unique_ptr<Velt::Platform::CPropertyPage>> MakeDisplayOptionsPages(SDisplayOptionsCopies& copies);

} // namespace Velt::Graphics
