#include "model/StringPredefineds.h"

#include <stdexcept>

namespace Velt::Model {

std::uint8_t CStringPredefineds::AddWord(const std::string& word) {
    const auto found = m_Words.find(word);
    if (found != m_Words.end())
        return found->second;
    if (m_Words.size() + 1 > 255)
        throw std::runtime_error("Too Words in the CStringPredefineds structure.");
    const auto index = static_cast<std::uint8_t>(m_Words.size() + 1);
    m_Words.emplace(word, index);
    m_Texts.emplace(index, word);
    return index;
}

std::uint8_t CStringPredefineds::GetIndex(const std::string& word) const {
    const auto found = m_Words.find(word);
    if (found == m_Words.end())
        throw std::runtime_error(word + " is not available in CStringPredefineds");
    return found->second;
}

std::string CStringPredefineds::GetText(std::uint8_t index) const {
    const auto found = m_Texts.find(index);
    return found == m_Texts.end() ? std::string() : found->second;
}

void CStringPredefineds::Clear() {
    m_Words.clear();
    m_Texts.clear();
}

const CStringPredefineds& ValueUnits() {
    static const CStringPredefineds units = [] {
        CStringPredefineds table;
        for (const char* word : {"", "ms", "s", "uV", "mV", "V", "bpm"})
            table.AddWord(word);
        return table;
    }();
    return units;
}

} // namespace Velt::Model
