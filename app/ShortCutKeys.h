#pragma once
// The program's shortcut table is the companion library's.

#include "vcore/ShortCutKeys.h"

namespace Quorvel {

using Velt::Core::CShortCutItem;
using Velt::Core::CShortCutKeys;
using Velt::Core::kAltFlag;
using Velt::Core::kCtrlFlag;
using Velt::Core::kShiftFlag;

} // namespace Quorvel
