#pragma once
// The ST table that ends the analysis box: one column per lead analysed for ST, rows for the total duration of ST
// episodes, the largest elevation and depression, the longest episode and the highest heart rate during one.

#include <string>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::ReportMaker {

// The ST leads: the recording's channels below 12 whose bit is set in the QT analysis channel mask.
// No lines when the recording has no ST episodes.
std::vector<std::string> BuildSTLines(Velt::CHolterBase& recording, unsigned short language, int channelMask);

} // namespace Velt::ReportMaker
