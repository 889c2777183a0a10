/*
 * Stores and reads single items of an aECG document and applies a demographics file to it. Apart
 * from result keys, which storing refuses, an item goes first to the plug-in system's demographics
 * functions; a key these do not take goes to the document's own path access, after its list
 * indexes have been checked. Applying a file uses the same two functions, with fixed values first
 * and copies from one key to another second.
 */
#include "app/Demographics.h"

#include "aecg/AnnotatedECG.h"
#include "model/IniFile.h"
#include "plugins/common/DemographicItems.h"

#include <filesystem>
#include <stdexcept>

namespace Quorvel {

namespace {

// Writing through a path grows lists up to the index it names; a file from outside must not make it allocate without
// bound, so indexes are limited to what a real document holds.
constexpr unsigned long kMaxPathIndex = 1000;

// rfind with position 0 tests for a prefix only: AT_x matches, xAT_ does not.
bool IsResultKey(const std::string& key) {
    return key.rfind("AT_", 0) == 0 || key.rfind("R_A", 0) == 0;
}

// Throws on a numeric index above the limit: a[1000].b passes, a[1001].b does not. Brackets
// holding anything but digits are passed over, and an unclosed one ends the scan.
void CheckPathIndexes(const std::string& key) {
    for (std::size_t open = key.find('['); open != std::string::npos; open = key.find('[', open + 1)) {
        const std::size_t close = key.find(']', open);
        if (close == std::string::npos)
            break;
        const std::string digits = key.substr(open + 1, close - open - 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The length test comes first so that std::stoul gets at most six digits and cannot
        // overflow; it also refuses 0000001.
        if (digits.size() > 6 || std::stoul(digits) > kMaxPathIndex)
            throw std::runtime_error("Index out of range in " + key);
    }
}

} // namespace

bool SetDemographicItem(Velt::Aecg::CAnnotatedECG* document, const std::string& key, const std::string& value,
                        const std::string& unit) {
    if (IsResultKey(key) || !document)
        return false;
    if (Velt::PluginSystem::SetDemographicItem(document, key, value, unit))
        return true;
    CheckPathIndexes(key);
    return document->SetValueByPath(key.c_str(), value.c_str());
}

std::string GetDemographicItem(const std::string& key, Velt::Aecg::CAnnotatedECG* document,
                               const std::string& fallback) {
    try {
        return Velt::PluginSystem::GetDemographicItem(key, document, fallback);
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        // Only the start of the message tells a failed lookup from other errors; with another
        // wording there, the path access below would not be reached.
        if (text.rfind("Cannot get ", 0) != 0 || !document)
            throw;
    }
    std::string stripped = key;
    std::erase(stripped, '$');
    CheckPathIndexes(stripped);
    std::string value;
    if (!document->GetValueByPath(stripped.c_str(), value, fallback.c_str()))
        throw std::runtime_error("Cannot get " + stripped);
    return value;
}

void ApplyDemographicsFile(const std::string& path, Velt::Aecg::CAnnotatedECG* document) {
    // A pipe or a device named by mistake would hold the open until a writer came.
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw std::runtime_error("The demographics file " + path + " is not a regular file");
    const Velt::CIniFile ini(path);
    std::vector<std::pair<std::string, std::string>> entries;
    if (ini.HasSection("FIXED-INPUT")) {
        ini.GetSection("FIXED-INPUT", entries);
        for (const auto& [key, value] : entries)
            SetDemographicItem(document, key, value, "");
    }
    if (ini.HasSection("SWITCH-INPUT")) {
        entries.clear();
        ini.GetSection("SWITCH-INPUT", entries);
        // Sources are read when their turn comes, so they see the fixed values and the copies made
        // before them.
        for (const auto& [target, source] : entries)
            SetDemographicItem(document, target, GetDemographicItem(source, document, "---"), "");
    }
}

} // namespace Quorvel
