#pragma once
// The data exchange the option pages need beyond what every dialog has: a group of radio buttons bound to the index
// of the checked one, the text of a drop-down list, and range checks of real numbers.

#include "platform/ui/Wnd.h"

#include <string>

namespace Velt::Sordel {

// The radio buttons with ids first, first + 1, ... first + count - 1 form the group; value is the index of the
// checked one (-1 when none is checked).
void DDX_Radio(Velt::Platform::CDataExchange* dx, int first, int count, int& value);
// The selected entry's text of a drop-down list; writing selects the first entry that starts with the text.
void DDX_CBString(Velt::Platform::CDataExchange* dx, int id, std::string& value);
// Refuses a value outside [minValue, maxValue] (and one that is not a number at all) when reading the controls.
void DDV_MinMaxDouble(Velt::Platform::CDataExchange* dx, double value, double minValue, double maxValue);

} // namespace Velt::Sordel
