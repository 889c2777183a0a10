#pragma once
// The session of a recording in one call each way, for the main program's save, open, undo and revert commands.
// Every failure is a CSessionError whose message can be shown to the user as it stands.

#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"

#include <functional>
#include <stdexcept>
#include <string>

namespace Velt::Session {

class CSessionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDefaultCreator = "Qenda v3.2.0";

// The session file of a recording: its path with the extension replaced by "ovra".
std::string SessionPathFor(const std::string& recordingPath);

// Saves the recording's annotations, templates, protocol data, event strips and demographics, with the status
// text, to the path. The previous file is replaced only by a complete new one; on any failure it stays as it was
// and CSessionError says why ("Unable to save session file!" followed by the reason).
void SaveRecordingSession(CHolter& recording, const std::string& sessionPath, const std::string& statusText,
                          const std::string& creator = kDefaultCreator);

enum class ELoadResult {
    Loaded,         // the session was applied; the status text was filled
    NoSessionFile,  // there is no file at the path; nothing changed
    OtherRecording, // the file describes another signal (rate, resolution, leads, length); nothing changed
    MergedRecording // the file is the session of a recording merged from this one and the recordings after it;
                    // nothing changed (merging the same recordings again gives the recording it describes)
};

// Loads the session at the path into the recording (annotations, templates, protocol data, event strips,
// demographics), replacing what it held. A damaged file (checked from its frames before it is read whole), one that
// is not a regular file, or one whose contents the recording refuses, throws CSessionError and leaves the recording
// as it was. Temporary files that killed saves left beside the session are removed first.
// With `replaced`, for an analysis that follows at once and makes those annotations (and the templates and beat
// families) anew: the annotations it names are left unread, and the recording's templates and families are emptied,
// not read; every value of the file is checked all the same, and the rest is loaded as a whole load loads it.
ELoadResult LoadRecordingSession(CHolter& recording, const std::string& sessionPath, std::string* statusText,
                                 const std::function<bool(const CECGAnnotation&)>& replaced = {});

// The session as bytes in memory, and back: the undo command's snapshots. The load also takes an image as
// KeepSessionImage deflated it; a damaged one throws CSessionError and changes nothing.
std::string SaveSessionImage(CHolter& recording, const std::string& statusText);
ELoadResult LoadSessionImage(CHolter& recording, const std::string& image, std::string* statusText);
// The session image deflated as it is made (a third of its size for a week's analysis), for states kept in memory
// until an undo brings them back.
std::string KeepSessionImage(CHolter& recording, const std::string& statusText);

// Keeps the recording's whole state in a change record before a bulk change replaces it, so that undo can bring it
// back: the session image of the recording (annotations, templates, beat families, protocol data) with the status
// text, deflated (KeepSessionImage); LoadSessionImage brings it back. Throws CSessionError when the image cannot be
// made; the record is then left as it was.
void StoreFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText);
// StoreFullState for a bulk change that begins at once: the image is made now, its deflating finishes on other threads
// while the change runs, and whoever reads the state first waits for it (ChangeAllOrNothing does once the change is
// done). Throws CSessionError when the image cannot be made; a failure to deflate it reaches the reader.
void BeginStoringFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText);

// Runs a bulk change all or nothing: when change throws, the recording is put back as the full state in details
// (StoreFullState, above) holds it, and the exception goes on to the caller. Nobody sees the change half done.
void ChangeAllOrNothing(CHolter& recording, const Editing::CChangedDataDetails& details,
                        const std::function<void()>& change);

} // namespace Velt::Session
