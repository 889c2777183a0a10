#pragma once
// A folder of its own under the temporary folder for a test's files, removed with everything in it (also files a
// test made read-only) at the end of the scope.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Velt::TestSupport {

class CTempFolder {
public:
    explicit CTempFolder(const std::string& prefix = "velt-test");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    // The path of a file in the folder.
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    std::string Key(const std::string& name) const { return (m_Path / name).generic_string(); }
    // Writes bytes into the folder (sub-folders of the name are made); returns the path. Throws when it cannot.
    std::string AddFile(const std::string& name, const std::string& bytes) const;
    std::string Write(const std::string& name, const std::string& bytes) const { return AddFile(name, bytes); }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

private:
    std::filesystem::path m_Path;
};

// A disk that fills up, for the scope: files the process writes cannot grow past the size (writes past it fail
// instead of raising SIGXFSZ). The previous limit and signal handling come back at the end of the scope.
class CScopedFileSizeLimit {
public:
    explicit CScopedFileSizeLimit(std::uint64_t bytes);
    ~CScopedFileSizeLimit();
    CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
    CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;
    bool Active() const { return m_bActive; }

private:
    std::uint64_t m_Previous = 0;
    void (*m_PreviousHandler)(int) = nullptr;
    bool m_bActive = false;
};

} // namespace Velt::TestSupport
