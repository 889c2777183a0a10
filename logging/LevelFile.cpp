/*
 * Reads a log level from a small text file and builds a program's file handler with it.
 * CreateProgramFileHandler asks ReadLevelFile for the level, which parses the first line through
 * ParseLevelText or creates the missing file, and then has the factory make the handler.
 * Exceptions while making or configuring it become a null result.
 */
#include "logging/LevelFile.h"

#include "logging/LogHandlerFactory.h"

#include <cctype>
#include <fstream>

namespace Velt::Logging {

LogLevel ParseLevelText(const std::string& text) {
    const std::string firstLine = text.substr(0, text.find('\n'));
    std::size_t i = 0;
    while (i < firstLine.size() && std::isspace(static_cast<unsigned char>(firstLine[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < firstLine.size() && (firstLine[i] == '+' || firstLine[i] == '-')) {
        negative = firstLine[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < firstLine.size() && std::isdigit(static_cast<unsigned char>(firstLine[i])); ++i) {
        value = value * 10 + (firstLine[i] - '0');
        // Checked after every digit: "12" passes as 1 and stops at 12. Text without digits leaves
        // the value at 0.
        if (value > OFF) {
            // Larger numbers all mean OFF; stop before the number can overflow.
            return negative ? ALL : OFF;
        }
    }
    // Any minus sign leads to ALL, even "-0".
    if (negative) {
        return ALL;
    }
    return static_cast<LogLevel>(value);
}

LogLevel ReadLevelFile(const std::filesystem::path& file, LogLevel current) {
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        std::ifstream in(file);
        if (!in) {
            return current;
        }
        std::string line;
        // An existing but empty file yields an empty line and so level 0, not the current level.
        std::getline(in, line);
        return ParseLevelText(line);
    }
    std::ofstream out(file);
    out << static_cast<int>(current);
    return current;
}

CLogHandler* CreateProgramFileHandler(const std::filesystem::path& configFolder, const std::string& logFileName,
                                      LogLevel* level, std::string* error) {
    const LogLevel fileLevel = ReadLevelFile(configFolder / kLevelFileName, ALL);
    // Set before the handler is made, so the caller learns the level even when null is returned.
    if (level != nullptr) {
        *level = fileLevel;
    }
    try {
        CLogHandler* handler =
            CLogHandlerFactory::CreateLogHandler("File", fileLevel, (configFolder / logFileName).string(), {});
        handler->SetProperty("UseSingleFile", true);
        handler->SetProperty("MaxLength", 10485760);
        return handler;
    } catch (const std::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();
        }
        return nullptr;
    }
}

} // namespace Velt::Logging
