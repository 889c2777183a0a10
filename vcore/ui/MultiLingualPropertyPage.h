#pragma once
// A property page whose texts come in several languages: the page registers its texts per language (Windows primary
// language identifiers) under the ids of its controls, with kCaptionId for the page's caption, and selects one
// language. The texts the page was built with stand for a language that has no texts of its own (English, the
// default). The caption is the tab's title from the start; the controls take their texts when the page initialises,
// and again at once when the language changes later.

#include "platform/ui/PropertySheet.h"
#include "vcore/TranslationTable.h"

#include <set>
#include <string>

namespace Velt::Core {

class CMultiLingualPropertyPage : public Velt::Platform::CPropertyPage {
public:
    static constexpr unsigned kCaptionId = 65534;

    // The caption is the page's title in the default language.
    CMultiLingualPropertyPage(const char* templateName, const std::string& caption, unsigned short defaultLanguage = 9);

    // Selects the language whose texts the page shows; the controls change at once when they exist.
    void SetLanguage(unsigned short language);
    unsigned short GetLanguage() const { return m_Language; }
    // Stores the text of a control (or of the caption, kCaptionId) in a language.
    void SetText(unsigned short language, unsigned id, const std::string& text);
    // Puts the caption of the selected language on the page's tab title (the default caption without one).
    void SetCaption();
    bool OnInitDialog() override;

protected:
    // The text of id in the selected language; false when that language has none.
    bool FindText(unsigned id, std::string& text) const;

private:
    void ApplyTexts();

    std::string m_DefaultCaption;
    CTranslationTable m_Texts;
    std::set<unsigned> m_Ids;
    unsigned short m_Language;
};

} // namespace Velt::Core
