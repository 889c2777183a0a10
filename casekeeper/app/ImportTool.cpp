// CaseKeeperImport: imports recordings into an archive without a window, for scripts (the demo makes its archive
// with it). Usage: CaseKeeperImport <archive folder> <recording>...
// The archive is created when the folder does not exist yet or is empty. Recordings are copied, not moved, and not
// analysed; each is read through the reader plug-ins installed beside the program. Prints one line per item of the
// archive afterwards (number, subject, start, length, type, status) and ends with 0 when every recording was
// imported, 1 otherwise.

#include "casekeeper/core/ItemCells.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "platform/os/Paths.h"
#include "plugins/kernel/Kernel.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;
using namespace Velt::CaseKeeper;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "Usage: CaseKeeperImport <archive folder> <recording>..." << std::endl;
        return 2;
    }
    const std::string archive = argv[1];
    Velt::PluginSystem::GetPluginKernel()->LoadPluginsFromFolder(
        (Velt::Platform::ExecutableFolder() / "Plugins").string(), nullptr, false);
    try {
        std::error_code error;
        if (!fs::exists(archive, error) || fs::is_empty(archive, error))
            CQuorvelDatabase::CreateDB(archive);
        CQuorvelDatabase database("CaseKeeperImport", false);
        if (!database.Open(archive, false)) {
            std::cerr << archive << ": not an archive" << std::endl;
            return 2;
        }
        int failed = 0;
        for (int i = 2; i < argc; ++i) {
            const std::string path = fs::absolute(argv[i]).string();
            const std::uint32_t item = database.ImportFile(path, false, false, false);
            if (item == 0) {
                ++failed;
                std::cerr << path << ": not imported" << std::endl;
                for (const CJobResult& result : database.GetJobResults().Entries)
                    if (result.Status == CJobResults::kError)
                        std::cerr << "  " << result.Detail << std::endl;
            }
        }
        for (const CQuorvelDBItem& item : database.GetItems()) {
            if (!item.m_bValid)
                continue;
            std::cout << GetItemDataText(item, kItemNumber, false);
            for (const std::int32_t id :
                 {kItemSubjectId, kItemSubjectName, kItemDateTime, kItemLength, kItemType, kItemStatus})
                std::cout << '\t' << GetItemDataText(item, id, false);
            std::cout << '\n';
        }
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    }
}
