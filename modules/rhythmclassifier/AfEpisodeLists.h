#pragma once
// The library-wide bookkeeping of the rhythm commands: the atrial-fibrillation episodes the user added and deleted
// by hand (so that a new analysis keeps the first and never re-creates the second), the permanent-AF mark, and the
// checks every rhythm command makes on a recording. No Qt: tests run it in process.

#include "model/ECGAnnotation.h"
#include "model/editing/ChangedDataDetails.h"

#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::RhythmClassifier {

// Recordings longer than this many whole seconds are not analysed.
inline constexpr long long kMaximumAnalysisSeconds = 345600;

// The recording's length in whole seconds (microseconds of its period / 1,000,000, truncated).
long long RecordingSeconds(const CHolter& recording);
bool IsTooLongForRhythmAnalysis(const CHolter& recording);
bool HasBeats(CHolter& recording);
// Whether the recording holds the RR values of a multi-day analysis: beats without types.
bool HasRRValues(CHolter& recording);
bool HasRhythms(CHolter& recording);
// The last sample of a whole-recording episode: rate / 1000 x the length in whole milliseconds.
double WholeRecordingEnd(const CHolter& recording);
// Exactly one AF episode, from sample 0 to the end of the recording (within one sample).
bool IsPermanentAf(CHolter& recording);

class CAfEpisodeLists {
public:
    std::vector<CECGAnnotation> manual;     // AF episodes that editing added
    std::vector<CECGAnnotation> suppressed; // AF episodes that editing deleted
    bool permanentAf = false;

    void Clear() {
        manual.clear();
        suppressed.clear();
    }
    // Follows one change record sent by sender while recording is open; errors leave what was done so far.
    void OnChange(const std::string& sender, const Editing::CChangedDataDetails& details, CHolter& recording);

    void TrackAdded(const std::vector<Editing::CChangesObject>& added);
    void TrackDeleted(const std::vector<Editing::CChangesObject>& deleted);
    // After an undo: brings the lists back in line with the AF episodes the recording now holds.
    void ReconcileAfterUndo(CHolter& recording);
};

} // namespace Velt::RhythmClassifier
