#pragma once
// A two-way table between up to 255 words and one-byte indices (1 upward; 0 is never an index), so that a value can
// store a frequently repeated word such as its unit in one byte.

#include <cstdint>
#include <map>
#include <string>

namespace Velt::Model {

class CStringPredefineds {
public:
    // The next index; "Too Words in the CStringPredefineds structure." past 255 words. A word already present
    // keeps its index.
    std::uint8_t AddWord(const std::string& word);
    // The index of the word, compared exactly; "<word> is not available in CStringPredefineds" otherwise.
    std::uint8_t GetIndex(const std::string& word) const;
    // The word of an index; the empty word for an index without one. Reading never changes the table, so the
    // process-wide table may be read from several threads.
    std::string GetText(std::uint8_t index) const;
    void Clear();
    std::size_t GetCount() const { return m_Words.size(); }

private:
    std::map<std::string, std::uint8_t> m_Words;
    std::map<std::uint8_t, std::string> m_Texts;
};

// The unit words of annotation values: 1 "", 2 "ms", 3 "s", 4 "uV", 5 "mV", 6 "V", 7 "bpm". Filled on first use and
// never extended.
const CStringPredefineds& ValueUnits();

} // namespace Velt::Model
