#pragma once
// CaseKeeper's start-up: the command line (the configuration folder alone; other words are ignored), the
// configuration folder, the options loaded from it, the main window run modally and the options saved when it ends.

#include "casekeeper/core/Options.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Velt::CaseKeeper {

class CPatientsListDlg;

// The value of "--configFolder" on the command line; nothing when it is not given or the line cannot be read.
std::optional<std::string> ParseConfigFolder(const std::vector<std::string>& words);
// The configuration folder of a run: the given folder (backslashes made "/", a "/" appended, made when missing),
// else "Velt/Qenda/" under the user's configuration directory, made with its parents. std::runtime_error when the
// default folder cannot be made.
std::string SettleConfigFolder(const std::optional<std::string>& given);

class CPatientsListApp {
public:
    explicit CPatientsListApp(std::vector<std::string> words);

    // Runs the program: settles the folder, loads the options, runs the window, saves the options. Before the window
    // runs, prepare (when set) may adjust it (tests point it at a stand-in main program).
    int Run(const std::function<void(CPatientsListDlg&)>& prepare = {});

    const std::string& GetConfigFolder() const { return m_ConfigFolder; }
    const COptions& GetOptions() const { return m_Options; }

private:
    std::vector<std::string> m_Words;
    std::string m_ConfigFolder;
    COptions m_Options;
};

} // namespace Velt::CaseKeeper
