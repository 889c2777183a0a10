#pragma once
// The level file with which the programs that keep logs choose the level of their handlers: "LoggingConfig.txt" in
// the configuration folder, holding one decimal number on its first line.

#include "logging/LogLevel.h"

#include <filesystem>
#include <string>

namespace Velt::Logging {

class CLogHandler;

inline constexpr const char* kLevelFileName = "LoggingConfig.txt";

// The level a level-file text gives: its first line read as a decimal integer by atoi rules (leading blanks
// skipped, reading stops at the first non-digit, no digits give 0); 9 and above give OFF, negative values ALL.
LogLevel ParseLevelText(const std::string& text);

// Reads the level file; a missing file is created holding the current level (a new file holds "0": every record
// is logged). A file that can be neither read nor created leaves the current level.
LogLevel ReadLevelFile(const std::filesystem::path& file, LogLevel current = ALL);

// What CaseKeeper and the log page do at start: read the level file of the configuration folder, then make a
// "File" handler at that level for the log file in that folder, trimmed in place at 10,485,760 bytes. Null when
// the handler cannot be made (the program goes on without it); the reason goes to error when given.
CLogHandler* CreateProgramFileHandler(const std::filesystem::path& configFolder, const std::string& logFileName,
                                      LogLevel* level = nullptr, std::string* error = nullptr);

} // namespace Velt::Logging
