#include "tests/modules/reportmaker/PdfTools.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace Velt::Testing {

std::string CommandOutput(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    const int result = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

bool HaveTool(const std::string& name) {
    int status = -1;
    CommandOutput("command -v " + name, &status);
    return status == 0;
}

namespace {

// The value of a "Name:   value" line of pdfinfo, up to " pts"; empty when there is none.
std::string InfoValue(const std::string& path, const std::string& name) {
    const std::string info = CommandOutput("pdfinfo '" + path + "'");
    const std::size_t at = info.find(name + ":");
    if (at == std::string::npos)
        return {};
    std::size_t from = info.find_first_not_of(' ', at + name.size() + 1);
    const std::size_t end = info.find_first_of("\n", from);
    std::string value = info.substr(from, end - from);
    const std::size_t unit = value.find(" pts");
    return unit == std::string::npos ? value : value.substr(0, unit);
}

} // namespace

int PdfPageCount(const std::string& path) {
    const std::string value = InfoValue(path, "Pages");
    return value.empty() ? -1 : std::stoi(value);
}

std::string PdfPageSize(const std::string& path) {
    return InfoValue(path, "Page size");
}

std::string PdfText(const std::string& path) {
    return CommandOutput("pdftotext -layout '" + path + "' -");
}

int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace Velt::Testing
