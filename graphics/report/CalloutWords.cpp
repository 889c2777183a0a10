/*
 * Splits the text at white space into one entry per word, so the result holds at least one entry.
 */
#include "graphics/report/CalloutWords.h"

#include <sstream>

namespace Velt::Graphics {

std::vector<std::string> CalloutWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        words.push_back(text);
    return words;
}

} // namespace Velt::Graphics
