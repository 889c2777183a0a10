#pragma once
// Helpers of the annotation XML tests: golden files, xmllint and temporary folders.

#include "tests/support/TempFolder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Velt::XmlExportTest {

std::string ReadFileBytes(const std::filesystem::path& path);
std::filesystem::path GoldenPath(const std::string& name);
// Compares the text with the golden file byte for byte. With VELT_UPDATE_GOLDEN set in the environment the golden
// file is rewritten instead (review the difference before committing it).
void ExpectMatchesGolden(const std::string& text, const std::string& name);

// Runs "xmllint --noout" on the text; nothing when xmllint is not installed, else its verdict and messages.
struct LintResult {
    bool wellFormed = false;
    std::string messages;
};
std::optional<LintResult> LintXml(const std::string& text);

using TestSupport::CTempFolder;

} // namespace Velt::XmlExportTest
