#include "app/AnalysisOptionFiles.h"

#include "logging/Logger.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace Quorvel {

namespace {

using boost::property_tree::ptree;

bool IsWholeNumber(const std::string& text) {
    std::int32_t number = 0;
    return boost::conversion::try_lexical_convert(text, number);
}

// The keys of the section that the object holds as numbers must read as whole numbers: a value the analysis would
// silently skip means the file is not what the user wrote through the settings pages.
void CheckNumbers(const ptree& tree, const std::string& section, const std::function<bool(const std::string&)>& holds) {
    const auto keys = tree.get_child_optional(ptree::path_type(section, '\0'));
    if (!keys)
        return;
    for (const auto& [key, node] : *keys)
        if (holds(key) && !IsWholeNumber(node.data()))
            throw std::runtime_error("the value of " + section + "." + key + " is not a whole number");
}

// The file's text, or nothing when there is no such file. Raises the reason when the file is there but cannot be
// read or is not INI text.
std::optional<std::string> ReadIniText(const std::string& path, ptree& tree) {
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("Cannot open input file");
    std::ostringstream content;
    content << file.rdbuf();
    if (file.bad())
        throw std::runtime_error("Cannot read input file");
    try {
        std::istringstream stream(content.str());
        boost::property_tree::ini_parser::read_ini(stream, tree);
    } catch (const boost::property_tree::ini_parser_error& e) {
        throw std::runtime_error("line " + std::to_string(e.line()) + ": " + e.message());
    }
    return content.str();
}

// Loads one file under its own guard; the message when it could not be taken.
std::optional<std::string> LoadOne(const std::string& path,
                                   const std::function<void(const ptree&, const std::string&)>& apply) {
    try {
        ptree tree;
        const std::optional<std::string> text = ReadIniText(path, tree);
        if (text)
            apply(tree, *text);
        return std::nullopt;
    } catch (const std::exception& e) {
        return "Cannot load analysis options file " + path + ": " + e.what();
    }
}

} // namespace

std::string AnalysisOptionFilePath(const std::string& configurationPath, const std::string& fileName) {
    std::string folder = configurationPath;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder.empty() ? fileName : folder + "/" + fileName;
}

std::vector<std::string> LoadAnalysisOptionFiles(const std::string& configurationPath,
                                                 Velt::Sordel::CVeltBeatDetectorOptions& beatDetector,
                                                 Velt::Sordel::CVELTRhythmAnalysisOptions& rhythmAnalysis,
                                                 Velt::Sordel::CQTAnalysisOptions& qtAnalysis,
                                                 Velt::Logging::CLogger* logger) {
    std::vector<std::string> messages;
    auto load = [&](const char* fileName, const std::function<void(const ptree&, const std::string&)>& apply) {
        if (auto message = LoadOne(AnalysisOptionFilePath(configurationPath, fileName), apply))
            messages.push_back(std::move(*message));
    };

    // Each object is checked against a fresh copy first and taken over whole, so a bad file never leaves a mix
    // of the user's values and the defaults.
    load(kBeatDetectorOptionsFile, [&](const ptree& tree, const std::string& text) {
        Velt::Sordel::CVeltBeatDetectorOptions read;
        CheckNumbers(tree, read.GetSectionName(), [&](const std::string& key) { return read.HasOption(key); });
        read.LoadFromIniText(text);
        // The noise-detector set-up is never written to the file; the object keeps its own.
        static_cast<Velt::Sordel::CBaseOptions&>(beatDetector) = read;
    });
    load(kRhythmAnalysisOptionsFile, [&](const ptree& tree, const std::string& text) {
        Velt::Sordel::CVELTRhythmAnalysisOptions read;
        CheckNumbers(tree, read.GetSectionName(), [&](const std::string& key) { return read.HasOption(key); });
        read.LoadFromIniText(text);
        rhythmAnalysis = read;
    });
    load(kQTAnalysisOptionsFile, [&](const ptree& tree, const std::string& text) {
        Velt::Sordel::CQTAnalysisOptions read;
        CheckNumbers(tree, read.GetSectionName(), [&](const std::string& key) {
            return read.HasProperty(key.c_str()) && IsWholeNumber(read.GetPropertyText(key.c_str()));
        });
        Velt::Sordel::QTAnalysisOptionsFromText(text, read);
        qtAnalysis = read;
    });

    if (logger)
        for (const std::string& message : messages)
            logger->Log(Velt::Logging::WARNING, __FILE__, __LINE__, message);
    return messages;
}

} // namespace Quorvel
