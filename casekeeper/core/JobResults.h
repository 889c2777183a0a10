#pragma once
// The outcome lines of one processing of archive jobs: filled by the archive while its jobs run, shown by the job
// results window.

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::CaseKeeper {

struct CJobResult {
    std::uint32_t ItemNumber = 0;
    std::int32_t Status = 0; // 0 success, 1 error; other values have no status text
    std::string Detail;
};

class CJobResults {
public:
    enum : std::int32_t { kSuccess = 0, kError = 1 };

    void Add(std::uint32_t item, std::int32_t status, std::string detail);
    void Clear() { *this = CJobResults(); }
    // Counts the entries and gathers their "[n]\tdetail\r\n" lines: status 1 as errors, every other as successes.
    // Built once; Add makes the next call build them again.
    void BuildTexts();

    // The texts of the entry at a position ("0" and empty texts past the end).
    std::string NumberText(std::size_t position) const;
    std::string StatusText(std::size_t position) const;
    std::string DetailText(std::size_t position) const;

    std::vector<CJobResult> Entries;
    bool TextsBuilt = false;
    std::int32_t ErrorCount = 0;
    std::string ErrorText;
    std::int32_t SuccessCount = 0;
    std::string SuccessText;
};

} // namespace Velt::CaseKeeper
