#include "vcore/TranslationTable.h"

#include <stdexcept>

namespace Velt::Core {

const std::string& CTranslationTable::GetString(unsigned short language, unsigned id) const {
    for (const unsigned short lookIn : {language, m_DefaultLanguage}) {
        const auto texts = m_Languages.find(lookIn);
        if (texts == m_Languages.end())
            continue;
        const auto text = texts->second.find(id);
        if (text != texts->second.end())
            return text->second;
    }
    throw std::out_of_range("No text " + std::to_string(id) + " in language " + std::to_string(language));
}

CTranslationTable::TextMap& CTranslationTable::DefaultLanguage(unsigned short language) {
    m_DefaultLanguage = language;
    return m_Languages[language];
}

} // namespace Velt::Core
