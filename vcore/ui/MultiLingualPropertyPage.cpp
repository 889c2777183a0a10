/*
 * Keeps texts by language and control id and copies those of the selected language into the tab
 * title and the controls. SetText only stores, so a caption registered after construction reaches
 * the title at the next SetCaption or SetLanguage call.
 */
#include "vcore/ui/MultiLingualPropertyPage.h"

namespace Velt::Core {

CMultiLingualPropertyPage::CMultiLingualPropertyPage(const char* templateName, const std::string& caption,
                                                     unsigned short defaultLanguage)
    : Velt::Platform::CPropertyPage(templateName), m_DefaultCaption(caption), m_Texts(defaultLanguage),
      m_Language(defaultLanguage) {
    SetCaption();
}

void CMultiLingualPropertyPage::SetLanguage(unsigned short language) {
    m_Language = language;
    SetCaption();
    // Before the window exists there are no controls to fill; OnInitDialog then applies the
    // language chosen here.
    if (IsWindow())
        ApplyTexts();
}

void CMultiLingualPropertyPage::SetText(unsigned short language, unsigned id, const std::string& text) {
    m_Texts.SetString(language, id, text);
    // One set serves all languages, so an id registered in two of them is visited once by
    // ApplyTexts.
    m_Ids.insert(id);
}

bool CMultiLingualPropertyPage::FindText(unsigned id, std::string& text) const {
    if (!m_Texts.HasLanguage(m_Language))
        return false;
    try {
        text = m_Texts.GetString(m_Language, id);
        return true;
    } catch (const std::out_of_range&) {
        return false;
    }
}

void CMultiLingualPropertyPage::SetCaption() {
    std::string caption;
    if (!FindText(kCaptionId, caption))
        caption = m_DefaultCaption;
    m_psp.dwFlags |= Velt::Platform::PSP_USETITLE;
    m_psp.pszTitle = caption;
}

bool CMultiLingualPropertyPage::OnInitDialog() {
    Velt::Platform::CPropertyPage::OnInitDialog();
    ApplyTexts();
    return true;
}

void CMultiLingualPropertyPage::ApplyTexts() {
    for (unsigned id : m_Ids) {
        std::string text;
        // The caption's id shares the set but belongs to the title, and ids without a control on
        // this page are skipped.
        if (id != kCaptionId && FindText(id, text) && GetDlgItem(static_cast<int>(id)))
            SetDlgItemText(static_cast<int>(id), text);
    }
}

} // namespace Velt::Core
