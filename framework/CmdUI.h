#pragma once
// Commands of modules are updated through the platform layer's CCmdUI: what the update handler sets is applied to
// the command's menu item and toolbar button.

#include "platform/ui/CmdUI.h"

namespace Velt::Framework {

using CCmdUI = Velt::Platform::CCmdUI;

} // namespace Velt::Framework
