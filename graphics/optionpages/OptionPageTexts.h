#pragma once
// The translations of an option page, one row per control id (65534 the caption), registered with the page for
// Swedish (29), Norwegian (20), Finnish (11) and Danish (6); English stands as the page was built.

#include "vcore/ui/MultiLingualPropertyPage.h"

#include <span>

namespace Velt::Graphics {

struct SPageText {
    unsigned id;
    const char* swedish;
    const char* norwegian;
    const char* finnish;
    const char* danish;
};

void RegisterPageTexts(Velt::Core::CMultiLingualPropertyPage& page, std::span<const SPageText> texts);

} // namespace Velt::Graphics
