#include "app/ArchiveItemUpdate.h"

#include "app/SessionStore.h"
#include "logging/Logger.h"
#include "model/Holter.h"
#include "model/editing/ArchiveItem.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"

#include <filesystem>

namespace Quorvel {

namespace {

bool Fail(Velt::Logging::CLogger* logger, const std::string& folder, const std::string& reason) {
    if (logger)
        logger->Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                    "The archive item in " + folder + " was not updated: " + reason);
    return false;
}

} // namespace

bool UpdateArchiveItem(Velt::CHolter& recording, const Velt::Editing::CHolterStatus& status, ISessionStore& sessions,
                       Velt::Logging::CLogger* logger) {
    Velt::Platform::CWaitCursorScope wait;
    const std::string recordingPath = recording.GetFilePath();
    const std::string folder = std::filesystem::path(recordingPath).parent_path().string();
    std::string statusLine = status.ToString();
    if (status.m_bModified) {
        const std::string sessionPath = SessionPathOf(recordingPath);
        try {
            if (!sessions.LoadSessionFile(sessionPath, recording, statusLine))
                return Fail(logger, folder, "there is no saved session " + sessionPath);
        } catch (const std::exception& e) {
            return Fail(logger, folder, "the saved session cannot be read again: " + std::string(e.what()));
        } catch (...) {
            return Fail(logger, folder, "the saved session cannot be read again");
        }
    }
    try {
        Velt::Editing::CQuorvelDBItem item(folder);
        if (!item.m_bValid)
            return Fail(logger, folder, "its item file cannot be read");
        if (!item.UpdateFromRecording(recording, statusLine))
            return Fail(logger, folder, "the item file or its reload marker cannot be written");
    } catch (const std::exception& e) {
        return Fail(logger, folder, e.what());
    }
    return true;
}

} // namespace Quorvel
