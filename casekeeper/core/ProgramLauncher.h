#pragma once
// How CaseKeeper starts the main program: on a recording for review (an independent process, with the list of the
// recordings that follow it), or as a child process that analyses one recording without a window and whose exit
// code 1 means success. Paths and options always travel as an argument vector, one argument per option with its
// value ("--input=<path>"), never through a shell, so no name can split an argument or add an option.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Velt::CaseKeeper {

// Recordings longer than this (four days) are analysed with the long analysis.
inline constexpr long long kLongAnalysisSeconds = 345600;
inline constexpr const char* kNextFilesListName = "NextFilesList.txt";

struct SLaunchResult {
    bool bStarted = false;
    std::optional<int> exitCode; // when waited for and ended normally
    std::optional<int> signal;   // when waited for and killed
    std::string error;
    // What the program wrote to its standard error when waited for, its lines joined by spaces: why it failed, the
    // failure's consequence after it. Lines about the run itself (Qt's notes, a missing display, where the log is)
    // are left out; a long text keeps its last lines.
    std::string errorText;
};

// How a program that was waited for ended, for a message: "Qenda ended with 254: <its error text>" or "Qenda was
// killed by signal 9".
std::string DescribeEnd(const SLaunchResult& result);

class CProgramLauncher {
public:
    // The main program's file and the configuration folder handed on to it (may be empty).
    CProgramLauncher(std::filesystem::path program, std::string configFolder);
    // The main program installed beside the running program.
    static CProgramLauncher Installed(const std::string& configFolder);

    // The program and the flag "patList".
    std::vector<std::string> GetExecutableCommand() const;
    // Review: "input", "configFolder" when set, and "nextFilesPatList" naming the list file when following
    // recordings are given. Writes the list file (one path and CR LF per line), replacing it; raises
    // std::runtime_error when it cannot be written, so the main program never browses an older list.
    std::vector<std::string> GetOpenCommandLine(const std::string& recordPath,
                                                const std::vector<std::string>& following) const;
    // Analysis: "input", "hide", "analyzeBeat", "analyzeRhythm", "saveSession", "configFolder" when set.
    std::vector<std::string> GetAnalysisCommandLine(const std::string& recordPath) const;
    // Long analysis: "analyzeBeatLong" in place of the two analysis flags.
    std::vector<std::string> GetLongAnalysisCommandLine(const std::string& recordPath) const;
    // The list file of following recordings: the configuration folder joined with "NextFilesList.txt".
    std::string GetNextFilesListPath() const;

    // Starts the command and returns at once (review) or after the program ended (analysis); the analysis' standard
    // error is kept aside for its last line, and its console text goes nowhere.
    SLaunchResult Start(const std::vector<std::string>& command) const;
    SLaunchResult Run(const std::vector<std::string>& command) const;

    const std::filesystem::path& GetProgram() const { return m_Program; }
    const std::string& GetConfigFolder() const { return m_ConfigFolder; }

private:
    std::vector<std::string> WithInput(const std::string& recordPath) const;
    void AddConfigFolder(std::vector<std::string>& command) const;

    std::filesystem::path m_Program;
    std::string m_ConfigFolder;
};

// "--name=value", or the flag "--name" when the value is empty.
std::string FormatOption(const std::string& name, const std::string& value);
std::string FormatFlag(const std::string& name);

} // namespace Velt::CaseKeeper
