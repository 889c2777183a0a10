#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace Velt::XmlExportTest {

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path GoldenPath(const std::string& name) {
    return fs::path(VELT_XMLEXPORT_DATA) / name;
}

void ExpectMatchesGolden(const std::string& text, const std::string& name) {
    if (std::getenv("VELT_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(name), std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadFileBytes(GoldenPath(name))) << "golden file " << name;
}

std::optional<LintResult> LintXml(const std::string& text) {
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        return std::nullopt;
    CTempFolder folder("velt-xmlexport");
    const fs::path file = folder.Path() / "lint.xml";
    const fs::path messages = folder.Path() / "lint.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    const std::string command = "xmllint --noout '" + file.string() + "' >'" + messages.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    LintResult result;
    result.wellFormed = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.messages = ReadFileBytes(messages);
    return result;
}

} // namespace Velt::XmlExportTest
