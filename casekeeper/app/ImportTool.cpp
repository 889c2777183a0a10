// CaseKeeperImport: imports recordings into an archive without a window, for scripts (the demo makes its archive
// with it). Usage: CaseKeeperImport [options] <archive folder> [<recording>...]
//   --analyze               runs the main program's analysis on each imported recording
//   --mainProgram=<path>    the program that analyses (default: Quorvel beside this program)
//   --configFolder=<folder> the configuration folder handed to that program
//   --help                  prints the usage on the standard output and ends with 0
// The archive is created when the folder does not exist yet or is empty (also when another run creates it at the
// same moment). Recordings are copied, not moved; each is read through the reader plug-ins installed beside the
// program. Each run has an identity of its own and holds the archive lock while it has job files, so runs at the
// same time never take each other's jobs, and a later run (or CaseKeeper) finishes the jobs of a run that was
// killed. Without recordings, only the pending jobs run. Prints one line per item of the archive afterwards
// (number, subject, start, length, type, status, and a problem when it has one) and ends with 0 when every
// recording was imported and every job succeeded, 1 otherwise; the failures go to the standard error, each naming
// the recording and the reason.

#include "casekeeper/core/ItemCells.h"
#include "casekeeper/core/ProgramLauncher.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "platform/os/Paths.h"
#include "plugins/kernel/Kernel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace Velt::CaseKeeper;

namespace {

constexpr const char* kUsage = "Usage: CaseKeeperImport [--analyze] [--mainProgram=<path>] [--configFolder=<folder>] "
                               "<archive folder> [<recording>...]";
constexpr const char* kOptions =
    "  --analyze               runs the main program's analysis on each imported recording\n"
    "  --mainProgram=<path>    the program that analyses (default: Quorvel beside this program)\n"
    "  --configFolder=<folder> the configuration folder handed to that program\n"
    "  --help                  prints this text\n"
    "Ends with 0 when every recording was imported and every job succeeded, 1 otherwise, 2 when the line or the\n"
    "archive cannot be used.";

std::optional<std::string> OptionValue(const std::string& word, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    if (word.rfind(prefix, 0) != 0)
        return std::nullopt;
    return word.substr(prefix.size());
}

} // namespace

int main(int argc, char** argv) {
    bool analyze = false;
    std::optional<std::string> program;
    std::string configFolder;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A request for the usage is answered on the standard output and is no failure.
        if (word == "--help" || word == "-h") {
            std::cout << kUsage << "\n" << kOptions << std::endl;
            return 0;
        }
        if (word == "--analyze")
            analyze = true;
        else if (const auto value = OptionValue(word, "mainProgram"))
            program = *value;
        else if (const auto folder = OptionValue(word, "configFolder"))
            configFolder = *folder;
        else if (word.rfind("--", 0) == 0) {
            std::cerr << word << ": unknown option\n" << kUsage << std::endl;
            return 2;
        } else
            operands.push_back(word);
    }
    if (operands.empty()) {
        std::cerr << kUsage << std::endl;
        return 2;
    }
    const std::string archive = operands.front();
    Velt::PluginSystem::GetPluginKernel()->LoadPluginsFromFolder(
        (Velt::Platform::ExecutableFolder() / "Plugins").string(), nullptr, false);
    try {
        CQuorvelDatabase::EnsureDB(archive);
        const CProgramLauncher launcher =
            program ? CProgramLauncher(*program, configFolder) : CProgramLauncher::Installed(configFolder);
        CQuorvelDatabase database(CQuorvelDatabase::NewRunInstanceId(), false);
        database.SetLauncher(&launcher);
        database.SetLockWaiter([&archive](const std::function<bool()>& tryTake) {
            std::cerr << archive << ": another CaseKeeper is working on this archive; waiting until it is done"
                      << std::endl;
            while (!tryTake())
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return true;
        });
        std::vector<std::string> paths;
        for (std::size_t i = 1; i < operands.size(); ++i)
            paths.push_back(fs::absolute(operands[i]).string());
        if (!database.Open(archive, paths.empty())) {
            std::cerr << archive << ": not an archive" << std::endl;
            return 2;
        }
        bool failed = false;
        if (!paths.empty()) {
            const std::vector<std::uint32_t> items = database.ImportFiles(paths, false, false, analyze);
            for (std::size_t i = 0; i < paths.size(); ++i)
                if (items[i] == 0) {
                    failed = true;
                    std::cerr << paths[i] << ": not imported" << std::endl;
                }
        }
        for (const CJobResult& result : database.GetJobResults().Entries)
            if (result.Status == CJobResults::kError) {
                failed = true;
                std::cerr << "  " << result.Detail << std::endl;
            }
        for (const CQuorvelDBItem& item : database.GetItems()) {
            if (!item.m_bValid)
                continue;
            std::cout << GetItemDataText(item, kItemNumber, false);
            for (const std::int32_t id :
                 {kItemSubjectId, kItemSubjectName, kItemDateTime, kItemLength, kItemType, kItemStatus})
                std::cout << '\t' << GetItemDataText(item, id, false);
            if (const std::string problem = database.GetItemProblem(std::uint32_t(item.m_DBItemIndex));
                !problem.empty())
                std::cout << '\t' << problem;
            std::cout << '\n';
        }
        for (const CQuorvelDBItem& damaged : database.GetDamagedItems())
            std::cout << damaged.m_DBItemIndex << '\t' << database.GetItemProblem(std::uint32_t(damaged.m_DBItemIndex))
                      << '\n';
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << archive << ": " << e.what() << std::endl;
        return 2;
    }
}
