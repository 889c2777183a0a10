#pragma once
// The images of the plots, kept as files compiled into the library (graphics/plots/images, drawn by the script
// there): the axis arrows and lines, the step buttons of the context view and the axis buttons of the scatter plot.

#include <string>

namespace Velt::Graphics {

enum EPlotImage {
    kPlotArrowUp = 620,    // 12 x 9, the Y axis's arrow head
    kPlotArrowRight = 621, // 9 x 12, the X axis's arrow head
    kPlotAxisX = 622,      // 1 x 4, stretched along the X axis
    kPlotAxisY = 623,      // 12 x 1, stretched along the Y axis
    kPlotRedUp = 624,      // 20 x 20 curved arrows of the axis buttons
    kPlotRedDown = 625,
    kPlotRedRight = 626,
    kPlotBlueUp = 627,
    kPlotBlueRight = 628,
    kPlotRedLeft = 629,
    kPlotBlueLeft = 630,
    kPlotBlueDown = 631,
    kPlotStepForward = 632, // 32 x 32 skins of the step buttons
    kPlotStepForwardHot = 633,
    kPlotStepBack = 634,
    kPlotStepBackHot = 635,
};

// The resource path of an image (":/plots/<name>.png"); empty for an id that is not one of the plots' images.
std::string PlotImagePath(int id);

} // namespace Velt::Graphics
