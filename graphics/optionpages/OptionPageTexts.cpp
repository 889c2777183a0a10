/*
 * Hands each row of a page's translation table to the page, once for every language column, keyed
 * by the row's id.
 */
#include "graphics/optionpages/OptionPageTexts.h"

namespace Velt::Graphics {

void RegisterPageTexts(Velt::Core::CMultiLingualPropertyPage& page, std::span<const SPageText> texts) {
    for (const SPageText& row : texts) {
        page.SetText(29, row.id, row.swedish);
        page.SetText(20, row.id, row.norwegian);
        page.SetText(11, row.id, row.finnish);
        page.SetText(6, row.id, row.danish);
    }
}

} // namespace Velt::Graphics
