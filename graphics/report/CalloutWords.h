#pragma once
// The lines of a callout that names something in words (a lead's name beside its trace on report pages).

#include <string>
#include <vector>

namespace Velt::Graphics {

// A word a line; the whole text when it holds no word.
std::vector<std::string> CalloutWords(const std::string& text);

} // namespace Velt::Graphics
