#pragma once
// Writes the text form of records to a log file kept below a size limit: one file trimmed in place to its newer
// half ("UseSingleFile" true) or numbered files app.0.txt, app.1.txt, ... ("UseSingleFile" false). Every opening
// writes the column header. Keys: "UseSingleFile" (bool, default true), "Flush" (bool, default true: flush after
// every record), "MaxLength" (int, default 1048576 bytes).

#include "logging/LogHandler.h"
#include "logging/LogHandlerFactory.h"

#include <fstream>
#include <string>

namespace Velt::Logging {

class CFileLogHandler : public CLogHandler {
public:
    using Factory = CLogHandlerFactoryOf<CFileLogHandler>;

    static constexpr int kDefaultMaxLength = 1048576;
    // The column header written at every opening.
    static const char* const kHeader;

    CFileLogHandler(const LogLevel& level, const std::string& fileName);
    CFileLogHandler(const LogLevel& level, const std::string& fileName, const CPropertyMap& properties);
    ~CFileLogHandler() override;

    void Publish(CLogRecord& record) override;

    const std::string& GetFileName() const { return m_FileName; }
    // The file being written (the numbered file in use when "UseSingleFile" is false).
    std::string GetCurrentFileName() const;

private:
    void SetDefaultProperties();
    // Opens (and trims, or moves on to the next numbered file) the log file and writes the header.
    void Open();
    void OpenSingleFile(int maxLength);

    std::string m_FileName;
    std::string m_CurrentFileName;
    std::ofstream m_File;
};

// The numbered log file to use for a path: "<folder>/<stem>.<n><extension>", from the first number on, the first
// that does not exist or is smaller than the limit. False (path unchanged) when the path cannot be split.
bool NextLogFileName(std::string& path, long long limit, int firstNumber = 0);

} // namespace Velt::Logging
