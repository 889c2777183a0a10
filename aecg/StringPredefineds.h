#pragma once

#include "aecg/StringHolder.h"

#include <map>
#include <string>
#include <vector>

namespace Velt {

// A table of up to 255 distinct words, each known by a one-byte index from 1 upward (0 means no word). The aECG
// model names its elements and fixed codes by such indexes, so each object spends one byte on a name.
class CStringPredefineds {
public:
    static constexpr int kMaxWords = 255;

    // Gives the word the next index; fails with "Too Words in the CStringPredefineds structure." beyond 255 words.
    // A word already held keeps its index.
    unsigned char Add(const std::string& word);
    void Clear();
    // Fails with "<word> is not available in CStringPredefineds" for a word the table does not hold.
    unsigned char GetIndex(const std::string& word) const;
    // The index of the word, or 0 when the table does not hold it (never fails).
    unsigned char FindIndex(const std::string& word) const;
    // The word's shared holder. Index 0 and indexes never given are answered with an empty holder; the holder for
    // index 0 is emptied every time it is handed out, so nothing stored into it survives.
    CStringHolder& GetWord(unsigned char index);
    const std::string& GetText(unsigned char index) const;
    int GetCount() const { return static_cast<int>(m_Words.size()); }

private:
    std::map<std::string, unsigned char> m_Indexes;
    std::vector<CStringHolder> m_Words; // m_Words[i] holds the word of index i + 1
};

// The process-wide aECG word table, filled with every element, attribute and code word of the model on first use.
CStringPredefineds& GetAecgWordTable();

// Stores the word's index into the code and returns the word; a word the aECG table does not hold fails.
const char* SetWordCode(unsigned char& code, const char* word);

} // namespace Velt
