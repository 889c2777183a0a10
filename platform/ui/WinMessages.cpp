#include "platform/ui/WinMessages.h"

#include <cctype>
#include <map>
#include <mutex>

namespace Velt::Platform {

UINT RegisterWindowMessage(const std::string& name) {
    if (name.empty())
        return 0;
    std::string key = name;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static std::mutex mutex;
    static std::map<std::string, UINT> registered;
    const std::lock_guard lock(mutex);
    if (const auto it = registered.find(key); it != registered.end())
        return it->second;
    const UINT next = kFirstRegisteredMessage + static_cast<UINT>(registered.size());
    if (next > kLastRegisteredMessage)
        return 0;
    registered.emplace(std::move(key), next);
    return next;
}

} // namespace Velt::Platform
