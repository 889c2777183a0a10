/*
 * Deletes the session file that sits beside a recording once the user has answered Yes to two
 * questions in a row; the file's path is derived from the recording's path alone.
 */
#include "model/editing/ResetEditing.h"

#include "model/FileSearch.h"
#include "platform/os/UserPrompt.h"

namespace Velt::Editing {

const char* const kResetFirstQuestion =
    "You are attempting to reset all performed editing.\r\nThe current editing will be lost and cannot be "
    "restored.\r\nAre you sure you want to proceed?";
const char* const kResetSecondQuestion = "Do you confirm to delete all editing performed on the current record?";

std::string SessionFilePath(const std::string& recordingPath) {
    const auto lastSeparator = recordingPath.find_last_of("/\\");
    const auto componentStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    // A dot counts only in the last path component: "/a.b/rec" has its dot at 2, before the
    // component start at 5, so it gives "/a.b/rec.ovra", while "rec.v2.dat" loses just ".dat".
    const auto dot = recordingPath.find_last_of('.');
    std::string stem = recordingPath;
    if (dot != std::string::npos && dot >= componentStart)
        stem = recordingPath.substr(0, dot);
    return stem + ".ovra";
}

bool DeleteSessionFile(const std::string& recordingPath) {
    const std::string session = SessionFilePath(recordingPath);
    // A path turned down here returns false without a removal being tried.
    if (!IsValidFilePath(session, false))
        return false;
    return RemoveFileNoThrow(session);
}

bool ConfirmAndResetEditing(const std::string& recordingPath) {
    using namespace Platform;
    // The editing cannot be restored once deleted, so anything but a clear Yes (No, a dismissed box, a box that
    // could not be shown) keeps it.
    if (MessageBox(kResetFirstQuestion, {}, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    if (MessageBox(kResetSecondQuestion, {}, MB_YESNO | MB_ICONWARNING) != IDYES)
        return false;
    // False can therefore mean a declined question or a deletion that did not happen; callers
    // cannot tell which.
    return DeleteSessionFile(recordingPath);
}

} // namespace Velt::Editing
