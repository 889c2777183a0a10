#include "casekeeper/core/ProgramLauncher.h"

#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "vcore/VeltGuid.h"

#include <deque>
#include <fstream>
#include <stdexcept>

namespace Velt::CaseKeeper {

namespace {
// The main program's file: the product is shown as Qenda, its program file is Quorvel.
const char* const kMainProgramFile = "Quorvel";
} // namespace

std::string FormatOption(const std::string& name, const std::string& value) {
    return value.empty() ? FormatFlag(name) : "--" + name + "=" + value;
}

std::string FormatFlag(const std::string& name) {
    return "--" + name;
}

CProgramLauncher::CProgramLauncher(std::filesystem::path program, std::string configFolder)
    : m_Program(std::move(program)), m_ConfigFolder(std::move(configFolder)) {}

CProgramLauncher CProgramLauncher::Installed(const std::string& configFolder) {
    return CProgramLauncher(Platform::ExecutableFolder() / kMainProgramFile, configFolder);
}

std::vector<std::string> CProgramLauncher::GetExecutableCommand() const {
    return {m_Program.string(), FormatFlag("patList")};
}

std::vector<std::string> CProgramLauncher::WithInput(const std::string& recordPath) const {
    std::vector<std::string> command = GetExecutableCommand();
    command.push_back(FormatOption("input", recordPath));
    return command;
}

void CProgramLauncher::AddConfigFolder(std::vector<std::string>& command) const {
    if (!m_ConfigFolder.empty())
        command.push_back(FormatOption("configFolder", m_ConfigFolder));
}

std::string CProgramLauncher::GetNextFilesListPath() const {
    return (std::filesystem::path(m_ConfigFolder) / kNextFilesListName).string();
}

std::vector<std::string> CProgramLauncher::GetOpenCommandLine(const std::string& recordPath,
                                                              const std::vector<std::string>& following) const {
    std::vector<std::string> command = WithInput(recordPath);
    AddConfigFolder(command);
    if (!following.empty()) {
        const std::string listPath = GetNextFilesListPath();
        std::ofstream list(listPath, std::ios::binary | std::ios::trunc);
        for (const std::string& path : following)
            list << path << "\r\n";
        list.close();
        if (!list)
            throw std::runtime_error("Unable to write the list of following recordings " + listPath);
        command.push_back(FormatOption("nextFilesPatList", listPath));
    }
    return command;
}

std::vector<std::string> CProgramLauncher::GetAnalysisCommandLine(const std::string& recordPath) const {
    std::vector<std::string> command = WithInput(recordPath);
    for (const char* flag : {"hide", "analyzeBeat", "analyzeRhythm", "saveSession"})
        command.push_back(FormatFlag(flag));
    AddConfigFolder(command);
    return command;
}

std::vector<std::string> CProgramLauncher::GetLongAnalysisCommandLine(const std::string& recordPath) const {
    std::vector<std::string> command = WithInput(recordPath);
    for (const char* flag : {"hide", "analyzeBeatLong", "saveSession"})
        command.push_back(FormatFlag(flag));
    AddConfigFolder(command);
    return command;
}

namespace {

// The lines of standard error kept for a message: a failure and what followed from it take a few.
constexpr std::size_t kErrorLinesKept = 8;

// A line about the run itself rather than about the recording: Qt's own notes, the batch run's notes on its display
// and log.
bool IsNoteAboutTheRun(const std::string& line) {
    for (const char* start : {"QStandardPaths: ", "[Qt ", "No display available", "The log of this run is kept in"})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

} // namespace

std::string DescribeEnd(const SLaunchResult& result) {
    if (result.signal)
        return "Qenda was killed by signal " + std::to_string(*result.signal);
    if (!result.exitCode)
        return "Qenda did not end normally";
    std::string text = "Qenda ended with " + std::to_string(*result.exitCode);
    if (!result.errorText.empty())
        text += ": " + result.errorText;
    return text;
}

SLaunchResult CProgramLauncher::Start(const std::vector<std::string>& command) const {
    const Platform::CProcessResult process = Platform::StartProcess(command, false);
    return {process.bStarted, process.exitCode, process.signal, process.error, {}};
}

SLaunchResult CProgramLauncher::Run(const std::vector<std::string>& command) const {
    const std::filesystem::path errors =
        Platform::TempFolder() / ("casekeeper-" + Core::CVeltGuid().ToString(false) + ".err");
    // The main program's console text is not the caller's: a list printed one line per item stays so.
    // It ends with this process: an analysis left running would hold the recording and be done again by the next run.
    const Platform::CProcessResult process =
        Platform::StartProcess(command, true, {}, errors, "/dev/null", {Platform::EndWithParentEnvironment()});
    SLaunchResult result{process.bStarted, process.exitCode, process.signal, process.error, {}};
    std::ifstream in(errors, std::ios::binary);
    std::deque<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.empty() || IsNoteAboutTheRun(line))
            continue;
        lines.push_back(std::move(line));
        if (lines.size() > kErrorLinesKept)
            lines.pop_front();
    }
    in.close();
    for (const std::string& line : lines)
        result.errorText += (result.errorText.empty() ? "" : " ") + line;
    std::error_code ignored;
    std::filesystem::remove(errors, ignored);
    return result;
}

} // namespace Velt::CaseKeeper
