#include "app/SessionStore.h"

#include "session/SessionFile.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace Quorvel {

bool CLibrarySessionStore::LoadSessionFile(const std::string& path, Velt::CHolter& recording, std::string& statusText) {
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    if (!present && !error)
        return false;
    // CSessionError is a runtime_error and its message is shown as it stands.
    const Velt::Session::ELoadResult result = Velt::Session::LoadRecordingSession(recording, path, &statusText);
    switch (result) {
    case Velt::Session::ELoadResult::Loaded:
        return true;
    case Velt::Session::ELoadResult::NoSessionFile:
        // The file is there but could not be opened: treating it as absent would let the next save replace it.
        if (present)
            throw std::runtime_error("Unable to open the session file \"" + path + "\"");
        return false;
    case Velt::Session::ELoadResult::OtherRecording:
        throw std::runtime_error("The session file \"" + path + "\" belongs to another recording; it was left unread");
    case Velt::Session::ELoadResult::MergedRecording:
        throw CMergedSessionError("The session file \"" + path +
                                  "\" is that of a merged recording that begins with this one; it was left unread. "
                                  "Merge the same recordings again (Open&Merge Record, or --merge) to reopen it");
    }
    return false;
}

bool CLibrarySessionStore::SaveSessionFile(const std::string& path, const std::string& writerIdentity,
                                           Velt::CHolter& recording, const std::string& statusText) {
    m_LastError.clear();
    try {
        Velt::Session::SaveRecordingSession(recording, path, statusText, writerIdentity);
        return true;
    } catch (const std::exception& e) {
        // The caller puts "Unable to save session file!" in front of the reason itself.
        constexpr std::string_view kPrefix = "Unable to save session file! ";
        std::string reason = e.what();
        if (std::string_view(reason).substr(0, kPrefix.size()) == kPrefix)
            reason.erase(0, kPrefix.size());
        m_LastError = reason;
        return false;
    }
}

std::string SessionPathOf(const std::string& recordingPath) {
    return Velt::Session::SessionPathFor(recordingPath);
}

} // namespace Quorvel
