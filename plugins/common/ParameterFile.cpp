#include "plugins/common/ParameterFile.h"

#include "plugins/common/DemographicItems.h"

#include "aecg/AnnotatedECG.h"
#include "model/FileSearch.h"
#include "model/IniFile.h"
#include "platform/os/SharedLibrary.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace Velt::PluginSystem {

namespace {

constexpr const char* kHolterSection = "HOLTER-PARAMETRS";

template <typename T>
void GetIniNumber(const boost::property_tree::ptree& tree, const std::string& section, const std::string& key,
                  T& value) {
    const std::string text = boost::algorithm::trim_copy(GetIniString(key, tree, section));
    if (text.empty())
        return;
    T parsed{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A sign of "+" is written by hand often enough; from_chars takes none.
    if (*first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error == std::errc() && end == last)
        value = parsed;
}

// A value of the recording that arrives unsigned is kept only when it fits the recording's signed field; a rate or a
// resolution of 0 would make the signal unreadable, so it is refused as well.
void TakeUnsigned(const boost::property_tree::ptree& tree, const char* key, std::int32_t& field, bool allowZero) {
    std::uint32_t value = static_cast<std::uint32_t>(field);
    const std::uint32_t before = value;
    GetIniUnsigned(tree, kHolterSection, key, value);
    if (value == before)
        return;
    if (value > std::uint32_t(std::numeric_limits<std::int32_t>::max()) || (!allowZero && value == 0))
        return;
    field = static_cast<std::int32_t>(value);
}

} // namespace

void GetIniUnsigned(const boost::property_tree::ptree& tree, const std::string& section, const std::string& key,
                    std::uint32_t& value) {
    GetIniNumber(tree, section, key, value);
}

void GetIniInt(const boost::property_tree::ptree& tree, const std::string& section, const std::string& key,
               std::int32_t& value) {
    GetIniNumber(tree, section, key, value);
}

std::string GetLibraryPathOf(const void* address) {
    return Platform::CSharedLibrary::PathOfAddress(address).string();
}

std::string ParameterFilePath(const std::string& libraryPath) {
    fs::path library(libraryPath);
    std::string folder = library.parent_path().string();
    if (folder.empty())
        GetExecutableFolder(libraryPath.c_str(), folder);
    std::string name = library.filename().string();
    for (const char* suffix : {".so", ".dll"}) {
        const std::size_t at = name.rfind(suffix);
        if (at != std::string::npos && (std::string(suffix) == ".dll" || at + 3 == name.size())) {
            name.replace(at, std::char_traits<char>::length(suffix), ".ini");
            break;
        }
    }
    return (fs::path(folder) / name).string();
}

namespace {

void ApplyDemographicSections(const CIniFile& ini, Aecg::CAnnotatedECG& document) {
    std::string key, value;
    for (const std::string& line : ini.GetSectionLines("FIXED-INPUT")) {
        if (SplitAtSeparator(line, "=", true, key, value))
            SetDemographicItem(&document, key, value, "");
    }
    for (const std::string& line : ini.GetSectionLines("SWITCH-INPUT")) {
        std::string source;
        if (!SplitAtSeparator(line, "=", true, key, source))
            continue;
        SetDemographicItem(&document, key, GetDemographicItem(source, &document, "---"), "");
    }
}

} // namespace

void ApplyDemographicsInput(const std::string& parameterFilePath, Aecg::CAnnotatedECG& document) {
    ApplyDemographicSections(CIniFile(parameterFilePath), document);
}

bool ApplyParameterFile(const std::string& libraryPath, Aecg::CAnnotatedECG& document, CRecordingParameters& values) {
    std::string path;
    try {
        path = ParameterFilePath(libraryPath);
    } catch (...) {
        return false;
    }
    return ApplyParameterFileAt(path, document, values);
}

bool ApplyParameterFileAt(const std::string& path, Aecg::CAnnotatedECG& document, CRecordingParameters& values) {
    try {
        boost::posix_time::ptime start = Aecg::GetSeriesStartTime(document, 0);
        const CIniFile ini(path);
        ApplyDemographicSections(ini, document);

        const auto& tree = ini.GetTree();
        TakeUnsigned(tree, "SAMPLE_RATE", values.samplingRate, false);
        TakeUnsigned(tree, "RESOLUTION", values.resolution, false);
        TakeUnsigned(tree, "LEADS_NUMBER", values.leadCount, true);
        TakeUnsigned(tree, "SAMPLES_PER_LEAD", values.samplesPerLead, true);
        GetIniInt(tree, kHolterSection, "BASELINE_ADJUST", values.baselineOffset);
        GetIniUnsigned(tree, kHolterSection, "SKIP", values.skip);
        GetIniInt(tree, kHolterSection, "INTERLEAVED", values.interleaved);

        const std::string date = boost::algorithm::trim_copy(GetIniString("DATE_OF_RECORDING", tree, kHolterSection));
        if (!date.empty()) {
            Aecg::CFdaDateTime decoded;
            decoded.DecodeDate(date.c_str());
            start = decoded.GetTime();
            // Stored from the decoded time, so that a date without a time of day starts at midnight, the same
            // instant the end is counted from.
            Aecg::SetSeriesStartTime(document, decoded, 0);
        }

        if (!start.is_special() && values.samplingRate > 0) {
            const double seconds = double(std::uint32_t(values.samplesPerLead)) / double(values.samplingRate);
            const auto micros = static_cast<std::int64_t>(std::trunc(seconds * 1e6));
            Aecg::SetSeriesEndTime(document, Aecg::CFdaDateTime(start + boost::posix_time::microseconds(micros)), 0);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace Velt::PluginSystem
