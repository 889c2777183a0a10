#pragma once
// Texts by language and numeric id: one text map per language (Windows primary language identifiers: 9 English,
// 6 Danish, 11 Finnish, 12 French, 16 Italian, 20 Norwegian, 29 Swedish), one of them the default. A text missing in
// a language is taken from the default language; an id that the default language lacks too is an error.
// CLanguageTable adds a selected language, so that callers ask by id only.

#include <map>
#include <span>
#include <string>

namespace Velt::Core {

// One text in the three languages the reports are printed in: English (9), Italian (16) and French (12).
struct SReportText {
    unsigned id;
    const char* english;
    const char* italian;
    const char* french;
};

class CTranslationTable {
public:
    using TextMap = std::map<unsigned, std::string>;

    explicit CTranslationTable(unsigned short defaultLanguage = 9) : m_DefaultLanguage(defaultLanguage) {}
    CTranslationTable(const CTranslationTable&) = default;
    CTranslationTable& operator=(const CTranslationTable&) = default;
    virtual ~CTranslationTable() = default;

    unsigned short GetDefaultLanguage() const { return m_DefaultLanguage; }
    bool HasLanguage(unsigned short language) const { return m_Languages.count(language) != 0; }

    // Stores one text (the language's map is made when absent).
    void SetString(unsigned short language, unsigned id, const std::string& text) { Language(language)[id] = text; }
    // Stores each text in English, Italian and French.
    void SetReportTexts(std::span<const SReportText> texts) {
        for (const SReportText& text : texts) {
            SetString(9, text.id, text.english);
            SetString(16, text.id, text.italian);
            SetString(12, text.id, text.french);
        }
    }
    // The text of id in language, else in the default language; throws std::out_of_range when neither has it.
    const std::string& GetString(unsigned short language, unsigned id) const;

protected:
    // The text map of language, which becomes the default language.
    TextMap& DefaultLanguage(unsigned short language);
    // The text map of language, made empty when absent.
    TextMap& Language(unsigned short language) { return m_Languages[language]; }

private:
    unsigned short m_DefaultLanguage;
    std::map<unsigned short, TextMap> m_Languages;
};

class CLanguageTable : public CTranslationTable {
public:
    explicit CLanguageTable(unsigned short defaultLanguage = 9)
        : CTranslationTable(defaultLanguage), m_Language(defaultLanguage) {}

    void SetLanguage(unsigned short language) { m_Language = language; }
    unsigned short GetLanguage() const { return m_Language; }
    // The text of id in the selected language (see CTranslationTable::GetString).
    const std::string& GetString(unsigned id) const { return CTranslationTable::GetString(m_Language, id); }
    using CTranslationTable::GetString;

private:
    unsigned short m_Language;
};

} // namespace Velt::Core
