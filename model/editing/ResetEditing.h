#pragma once
// Resetting the editing of a recording: its session file (beside the recording, extension "ovra") is deleted after
// the user has agreed twice, so the recording opens again as its reader delivers it.

#include <string>

namespace Velt::Editing {

// The session file of a recording: the last path component's extension replaced by "ovra" (appended when none).
std::string SessionFilePath(const std::string& recordingPath);
// True when the session file existed and was removed.
bool DeleteSessionFile(const std::string& recordingPath);
// Asks twice; only an explicit Yes to both questions deletes the session file (a failed or dismissed box does not).
bool ConfirmAndResetEditing(const std::string& recordingPath);

extern const char* const kResetFirstQuestion;
extern const char* const kResetSecondQuestion;

} // namespace Velt::Editing
