#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Velt::Aecg {

// Joins pieces of text in one allocation (and without the chains of temporaries that literal + string builds).
inline std::string Join(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (auto part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (auto part : parts)
        text.append(part);
    return text;
}

} // namespace Velt::Aecg
