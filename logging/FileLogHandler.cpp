/*
 * Writes accepted records as text to a log file and keeps that file near a byte limit. Both
 * constructors add the missing properties and then open the file, so a constructed handler has an
 * open stream with the header already written. Publish checks the stream position before each
 * write; past MaxLength it closes the stream and runs Open again, which trims the single file or
 * looks for a numbered one with room. The stream and the current name are replaced during that
 * step, so the publish mutex is held throughout.
 */
#include "logging/FileLogHandler.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Velt::Logging {

// The leading newline puts the header on a line of its own when it is appended after text that has
// no final line break. A new file therefore starts with an empty line.
const char* const CFileLogHandler::kHeader = "\nLOGGER NAME | LEVEL | TIME | SEQUENCE NUMBER | SOURCE FILE | "
                                             "SOURCE FILE LINE | THREAD ID | PROCESS ID | MESSAGE";

namespace {

// Call this straight after the failing operation, since a later library call may overwrite errno.
std::string ErrnoText() {
    return std::strerror(errno);
}

// Splits a path into folder, stem (the file name before its last dot) and extension (from the last dot on).
bool SplitLogPath(const std::string& path, std::string& folder, std::string& stem, std::string& extension) {
    try {
        const fs::path p(path);
        folder = p.parent_path().string();
        const std::string name = p.filename().string();
        // "logs/app.log.txt" gives folder "logs", stem "app.log" and extension ".txt". A name
        // without a dot has an empty extension.
        const auto dot = name.rfind('.');
        stem = dot == std::string::npos ? name : name.substr(0, dot);
        extension = dot == std::string::npos ? std::string() : name.substr(dot);
        // A path that ends in a separator has no file name and is refused.
        return !name.empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool NextLogFileName(std::string& path, long long limit, int firstNumber) {
    std::string folder, stem, extension;
    if (!SplitLogPath(path, folder, stem, extension)) {
        return false;
    }
    // With limit 1000, an app.0.txt of exactly 1000 bytes counts as full and the search goes on to
    // app.1.txt. A limit of 0 accepts no existing file whose size can be read, so the first unused
    // number wins.
    for (int number = firstNumber;; ++number) {
        // A name without a folder stays beside the working folder rather than moving to the file-system root.
        std::string candidate =
            (folder.empty() ? std::string() : folder + "/") + stem + "." + std::to_string(number) + extension;
        std::error_code error;
        if (!fs::exists(candidate, error)) {
            path = candidate;
            return true;
        }
        const auto size = fs::file_size(candidate, error);
        // A size that cannot be read also ends the search; whether the file is usable then shows
        // when the caller opens it.
        if (error || static_cast<long long>(size) < limit) {
            path = candidate;
            return true;
        }
    }
}

CFileLogHandler::CFileLogHandler(const LogLevel& level, const std::string& fileName)
    : CLogHandler(level), m_FileName(fileName) {
    SetDefaultProperties();
    Open();
}

CFileLogHandler::CFileLogHandler(const LogLevel& level, const std::string& fileName, const CPropertyMap& properties)
    : CLogHandler(level, properties), m_FileName(fileName) {
    SetDefaultProperties();
    Open();
}

CFileLogHandler::~CFileLogHandler() = default;

// Has to run before Open, because GetProperty throws for a missing name. Values passed to the
// constructor win, as AddDefault leaves names that are present alone.
void CFileLogHandler::SetDefaultProperties() {
    AddDefault("UseSingleFile", true);
    AddDefault("Flush", true);
    AddDefault("MaxLength", kDefaultMaxLength);
}

std::string CFileLogHandler::GetCurrentFileName() const {
    return m_CurrentFileName;
}

void CFileLogHandler::Open() {
    fs::path path;
    if (m_FileName.empty() || m_FileName.find('\0') != std::string::npos) {
        throw LogCreationError("Cannot understand path '" + m_FileName + "' \t\t\t\t\t\t\t\t\t\t\t\t\t(" +
                               std::make_error_code(std::errc::invalid_argument).message() + ")");
    }
    path = fs::path(m_FileName);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw LogCreationError(m_FileName + " is a directory");
    }
    bool useSingleFile = true;
    int maxLength = kDefaultMaxLength;
    GetProperty("UseSingleFile", useSingleFile);
    GetProperty("MaxLength", maxLength);
    m_File.clear();

    if (useSingleFile) {
        OpenSingleFile(maxLength);
        return;
    }
    // The search starts from the configured name and not from the numbered one in use; otherwise
    // moving on from app.0.txt would give app.0.1.txt.
    std::string numbered = m_FileName;
    NextLogFileName(numbered, maxLength, 0);
    // Append mode matters here: the chosen file may already hold records and still be below the
    // limit.
    m_File.open(numbered, std::ios::out | std::ios::app);
    if (!m_File.is_open()) {
        throw LogCreationError(ErrnoText());
    }
    m_CurrentFileName = numbered;
    m_File << kHeader;
    m_File.flush();
}

void CFileLogHandler::OpenSingleFile(int maxLength) {
    m_CurrentFileName = m_FileName;
    std::ifstream in(m_FileName, std::ios::in | std::ios::binary);
    long long size = 0;
    if (in.is_open()) {
        in.seekg(0, std::ios::end);
        size = static_cast<long long>(in.tellg());
    }
    // A missing file counts as size 0 and takes the append path below, as does a file exactly at
    // the limit.
    if (size > maxLength) {
        // Keep the newer half of the old file, starting at a whole line.
        in.seekg(size / 2, std::ios::beg);
        // For a size of 1501 and a limit of 1000, reading starts at byte 750 and takes 751 bytes.
        // That is still more than half the limit, so the second cut below brings the text down to
        // at most 500.
        std::string kept(static_cast<std::size_t>(size - size / 2), '\0');
        in.read(kept.data(), static_cast<std::streamsize>(kept.size()));
        kept.resize(static_cast<std::size_t>(in.gcount()));
        in.close();
        // The read most likely began inside a line, so everything up to the first line break goes.
        // Without a line break nothing is kept.
        const auto firstBreak = kept.find('\n');
        kept.erase(0, firstBreak == std::string::npos ? kept.size() : firstBreak + 1);
        const std::size_t halfLimit = static_cast<std::size_t>(maxLength / 2);
        if (kept.size() > halfLimit) {
            // Cutting to the size may land inside a line; the kept text then starts at the next whole line.
            const std::size_t cut = kept.size() - halfLimit;
            std::size_t start = cut;
            // The cut is at least 1 here, so the index is valid. A line break just before the cut
            // means it already falls on a line start, and no further line is lost.
            if (kept[cut - 1] != '\n') {
                const auto nextBreak = kept.find('\n', cut);
                start = nextBreak == std::string::npos ? kept.size() : nextBreak + 1;
            }
            kept.erase(0, start);
        }
        // Truncation removes the old content, so the part to keep must be in memory and the reader
        // closed by now.
        m_File.open(m_FileName, std::ios::out | std::ios::trunc);
        if (!m_File.is_open()) {
            throw LogCreationError(ErrnoText());
        }
        m_File << kHeader << '\n' << kept;
        m_File.flush();
        return;
    }
    in.close();
    m_File.open(m_FileName, std::ios::out | std::ios::app);
    if (!m_File.is_open()) {
        throw LogCreationError(ErrnoText());
    }
    m_File << kHeader;
    m_File.flush();
}

void CFileLogHandler::Publish(CLogRecord& record) {
    std::lock_guard lock(m_PublishMutex);
    // The same test as in Accept, made earlier so that a refused record returns quietly even when
    // the file is not open. Accept below therefore cannot refuse, and its result needs no check.
    if (GetLevel() == OFF || record.GetLevel() < GetLevel()) {
        return;
    }
    if (!m_File.is_open()) {
        throw LogPublishError("Log file " + m_FileName + " is not open.");
    }
    Accept(record);
    int maxLength = kDefaultMaxLength;
    GetProperty("MaxLength", maxLength);
    // The test comes before the write, so a file can pass the limit by one record: at 990 of 1000
    // bytes a 50-byte record still goes in, and the next record triggers the reopening.
    if (static_cast<long long>(m_File.tellp()) > maxLength) {
        m_File.close();
        Open();
    }
    m_File << record.ToString();
    bool flush = true;
    // With "Flush" off, text may stay in the stream's buffer, and a write error can then surface
    // at a later record.
    GetProperty("Flush", flush);
    if (flush) {
        m_File.flush();
    }
    if (!m_File.good()) {
        // Records that cannot be written are reported, not dropped in silence; the next record tries again.
        const std::string reason = ErrnoText();
        // The failure flags would make the stream refuse all later output, so they are cleared
        // before the throw; the reason is read first, while errno still belongs to the failure.
        m_File.clear();
        throw LogPublishError("cannot write to log file " + m_CurrentFileName + ": " + reason);
    }
}

} // namespace Velt::Logging
