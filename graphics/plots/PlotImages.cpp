/*
 * Turns the id of a plot image into the path of its PNG among the Qt resources by looking it up in
 * a fixed table.
 */
#include "graphics/plots/PlotImages.h"

#include <map>

namespace Velt::Graphics {

std::string PlotImagePath(int id) {
    // Built on the first call and kept for later ones.
    static const std::map<int, const char*> names{
        {kPlotArrowUp, "arrow-up"},
        {kPlotArrowRight, "arrow-right"},
        {kPlotAxisX, "axis-x"},
        {kPlotAxisY, "axis-y"},
        {kPlotRedUp, "red-up"},
        {kPlotRedDown, "red-down"},
        {kPlotRedRight, "red-right"},
        {kPlotBlueUp, "blue-up"},
        {kPlotBlueRight, "blue-right"},
        {kPlotRedLeft, "red-left"},
        {kPlotBlueLeft, "blue-left"},
        {kPlotBlueDown, "blue-down"},
        {kPlotStepForward, "step-forward"},
        {kPlotStepForwardHot, "step-forward-hot"},
        {kPlotStepBack, "step-back"},
        {kPlotStepBackHot, "step-back-hot"},
    };
    const auto found = names.find(id);
    // For example, kPlotAxisX gives ":/plots/axis-x.png".
    return found == names.end() ? std::string() : std::string(":/plots/") + found->second + ".png";
}

} // namespace Velt::Graphics
