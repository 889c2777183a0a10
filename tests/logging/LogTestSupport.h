#pragma once
// Helpers shared by the logging tests: a fixed clock and time zone, temporary folders, and a handler that records
// what it receives.

#include "logging/LogHandler.h"
#include "logging/LogRecord.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Velt::Logging::Test {

// Runs the test in UTC so that local-time texts are known.
class CUtcScope {
public:
    CUtcScope() {
        const char* old = std::getenv("TZ");
        m_bHadOld = old != nullptr;
        if (m_bHadOld) {
            m_Old = old;
        }
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~CUtcScope() {
        if (m_bHadOld) {
            ::setenv("TZ", m_Old.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool m_bHadOld = false;
    std::string m_Old;
};

// 14 March 2011 10:22:33 UTC.
constexpr std::int64_t kMarch14th2011 = 1300098153;

inline SLogTime FixedTime(std::uint16_t milliseconds, std::int64_t seconds = kMarch14th2011) {
    SLogTime time;
    time.seconds = seconds;
    time.milliseconds = milliseconds;
    return time;
}

// A folder below the system's temporary folder, removed with the object.
class CTempFolder {
public:
    CTempFolder() {
        std::random_device device;
        m_Path = std::filesystem::temp_directory_path() / ("velt-logging-" + std::to_string(device()));
        std::filesystem::create_directories(m_Path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::string& name) const { return m_Path / name; }

private:
    std::filesystem::path m_Path;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Keeps the sequence number each accepted record carried, and optionally fails.
class CRecordingHandler : public CLogHandler {
public:
    explicit CRecordingHandler(LogLevel level, bool fail = false) : CLogHandler(level), m_bFail(fail) {}
    void Publish(CLogRecord& record) override {
        if (!Accept(record)) {
            return;
        }
        if (m_bFail) {
            throw LogPublishError("disk full");
        }
        numbers.push_back(record.GetSequenceNumber());
        messages.push_back(record.GetMessage());
    }
    std::vector<std::uint32_t> numbers;
    std::vector<std::string> messages;

private:
    bool m_bFail;
};

} // namespace Velt::Logging::Test
