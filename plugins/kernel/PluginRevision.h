#pragma once
// Interface revisions of the kernel's registries. A registry keeps a revision mark of the form "$Revision: 1.4 $";
// its revision text ("1.4") is what a plug-in compares with the revision it was built for before it registers.

#include <string>

namespace Velt::PluginSystem {

// The revision text of a mark: the mark without its first 11 and last 2 characters; empty for a shorter mark.
inline std::string RevisionFromMark(const std::string& mark) {
    constexpr std::size_t kHead = 11; // "$Revision: "
    constexpr std::size_t kTail = 2;  // " $"
    if (mark.size() < kHead + kTail)
        return {};
    return mark.substr(kHead, mark.size() - kHead - kTail);
}

} // namespace Velt::PluginSystem
