/*
 * Tracks how far a recording has been processed and turns that state into display marks and a text
 * line for storage. OnDataChanged is the entry for change messages: it picks a branch by the
 * sender's name, where an analysis run goes through one of the Set methods and other senders count
 * as edits. Processing and GetTitleSuffix only read the flags. ToString and ParseInto mirror each
 * other through the flag positions, kTextOrder and the escapes, so a change to one needs the same
 * change in the other, and lines already saved depend on both.
 */
#include "model/editing/HolterStatus.h"

#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditingOptions.h"

namespace Velt::Editing {

namespace {

// Texts are written in this order: the multiday engine text and the data-editing text come last.
constexpr int kTextOrder[CHolterStatus::TextCount] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9};
// ToString writes 21 flags. ParseInto accepts 18 or more, but takes the multiday flag at position
// 18 only from a line with at least 21, so with 18 to 20 flags it stays false.
constexpr int kFlagsLength = 21;
constexpr int kMinimumFlagsLength = 18;

} // namespace

// A text with n separators gives n + 1 pieces: "a$b$" cut at "$" gives "a", "b" and "". ParseInto
// relies on that last empty piece to see that a line is complete. An empty separator is handled
// first, because find would match it at the same position again and again and the loop would not
// end.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type from = 0;
    for (;;) {
        const auto found = text.find(separator, from);
        if (found == std::string::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, found - from));
        from = found + separator.size();
    }
}

// Escapes use a backslash: "\\" for a backslash, "\d" for "$" and "\p" for "|". Lines written before escaping
// existed hold no such pairs in practice and read back unchanged.
std::string EscapeStatusText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // With "$" and "|" replaced, ToString can use them as separators. The backslash needs its
        // own escape, or a text that already holds "\d" would read back as "$".
        if (c == '\\')
            out += "\\\\";
        else if (c == '$')
            out += "\\d";
        else if (c == '|')
            out += "\\p";
        else
            out += c;
    }
    return out;
}

std::string UnescapeStatusText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        // Both characters of a pair are taken at once, so "\\d" gives a backslash and a "d", not a
        // backslash and "$". A backslash at the end, or before some other character, is copied as
        // it stands.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[i + 1];
            if (next == '\\' || next == 'd' || next == 'p') {
                out += next == '\\' ? '\\' : next == 'd' ? '$' : '|';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

CHolterStatus::CHolterStatus() {
    Reset();
}

// FromString counts on this to clear every member: one left out here would carry its value from
// the former recording into a line that does not mention it.
void CHolterStatus::Reset() {
    m_eStatus = NEW;
    m_bModified = m_bRhythmAnalysisObsolete = m_bBeatToBeatObsolete = m_bOriginalAnnotations = false;
    m_bBeatDetection = m_bBeatDetectionEdited = m_bBeatDetectionStopped = false;
    m_bTemplatesGenerated = m_bTemplatesStopped = false;
    m_bRhythmAnalysis = m_bRhythmAnalysisEdited = m_bRhythmAnalysisStopped = false;
    m_bBeatToBeat = m_bBeatToBeatEdited = m_bBeatToBeatStopped = false;
    m_bMultidayAnalysis = false;
    for (std::string& text : m_sTexts)
        text.clear();
}

std::string CHolterStatus::GetStatusName(int status) {
    switch (status) {
    case NEW:
        return "NEW";
    case UNCONFIRMED:
        return "UNCONFIRMED";
    case CONFIRMED:
        return "CONFIRMED";
    default:
        return "[Unknown HOLTER_STATUS_CODES]";
    }
}

std::string CHolterStatus::GetStatusName() const {
    return GetStatusName(int(m_eStatus));
}

std::string CHolterStatus::Processing(bool longForm) const {
    const char* original = longForm ? "Original Annotations" : "O";
    const char* detection = longForm ? "Beat Detection" : "BD";
    const char* multiday = longForm ? "Multiday Analysis" : "MD";
    const char* templates = longForm ? "/Templates Generated" : "T";
    const char* edited = longForm ? " edited" : "e";
    const char* stopped = longForm ? " stopped" : "s";
    const char* rhythm = longForm ? "Rhythm Analysis" : "RA";
    const char* beatToBeat = longForm ? "Beat to Beat" : "B2B";
    const char* obsolete = longForm ? "(obsolete)" : "(obs)";

    std::string first;
    // Later assignments replace earlier ones: multiday wins over beat detection, and beat
    // detection over original annotations. The templates mark is appended to whichever is set, or
    // stands alone.
    if (m_bOriginalAnnotations)
        first = original;
    if (m_bBeatDetection)
        first = detection;
    if (m_bMultidayAnalysis)
        first = multiday;
    if (m_bTemplatesGenerated)
        first += templates;
    // SetMultidayAnalysis clears m_bRhythmAnalysis, which drops the rhythm piece below until a
    // rhythm analysis runs again. The rhythm step's edits and stops are therefore merged into this
    // piece, with one mark even when both steps have it.
    if (m_bMultidayAnalysis) {
        if (m_bRhythmAnalysisEdited || m_bBeatDetectionEdited)
            first += edited;
        if (m_bRhythmAnalysisStopped || m_bBeatDetectionStopped)
            first += stopped;
    } else {
        if (m_bBeatDetectionEdited)
            first += edited;
        if (m_bBeatDetectionStopped || m_bTemplatesStopped)
            first += stopped;
    }

    std::string second;
    if (m_bRhythmAnalysis) {
        second = rhythm;
        if (m_bRhythmAnalysisEdited)
            second += edited;
        if (m_bRhythmAnalysisStopped)
            second += stopped;
        if (m_bRhythmAnalysisObsolete)
            second += obsolete;
    }

    std::string third;
    if (m_bBeatToBeat)
        third = beatToBeat;
    // These marks do not depend on m_bBeatToBeat: a change of families before a beat-to-beat run
    // gives a bare "e" in the short form.
    if (m_bBeatToBeatEdited)
        third += edited;
    if (m_bBeatToBeatStopped)
        third += stopped;
    if (m_bBeatToBeatObsolete)
        third += obsolete;

    // An empty piece adds a single blank and no separator.
    std::string result;
    // Edited beat detection with templates, no rhythm analysis and a beat-to-beat run gives "BDTe
    // |B2B"; a new recording gives three blanks. After an empty first piece the result already
    // holds a blank, so the next piece still gets its separator: " |RA".
    for (const std::string* piece : {&first, &second, &third}) {
        if (piece->empty())
            result += " ";
        else if (result.empty())
            result = *piece;
        else
            result += "|" + *piece;
    }
    return result;
}

std::string CHolterStatus::GetTitleSuffix() const {
    std::string suffix;
    if (m_bModified)
        suffix += "(*)";
    if (m_bRhythmAnalysisObsolete)
        suffix += "-(RA Obsolete)";
    if (m_bBeatToBeatObsolete)
        suffix += "-(B2B Obsolete)";
    if (m_eStatus == CONFIRMED)
        suffix += " *** CONFIRMED RECORD ***";
    return suffix;
}

// A full detection replaces the beats the later results rest on, so those results are dropped
// rather than marked obsolete. The version and option texts of the dropped analyses stay, and
// m_bModified is left to the caller.
void CHolterStatus::SetBeatDetection(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bBeatDetection = true;
    m_bBeatDetectionEdited = m_bBeatDetectionStopped = m_bTemplatesGenerated = m_bTemplatesStopped = false;
    m_bRhythmAnalysis = m_bRhythmAnalysisEdited = m_bRhythmAnalysisStopped = false;
    m_bRhythmAnalysisObsolete = m_bBeatToBeatObsolete = false;
    m_bBeatToBeat = m_bBeatToBeatEdited = m_bBeatToBeatStopped = false;
    m_bOriginalAnnotations = m_bMultidayAnalysis = false;
    m_sTexts[BeatDetectionVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

// Only part of the beats is new here, so later results are kept and marked obsolete, each only if
// that analysis has run. The edited and templates flags stay as they were.
void CHolterStatus::SetBeatDetectionPortion(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bBeatDetection = true;
    m_bBeatDetectionStopped = m_bOriginalAnnotations = false;
    if (m_bRhythmAnalysis)
        m_bRhythmAnalysisObsolete = true;
    if (m_bBeatToBeat)
        m_bBeatToBeatObsolete = true;
    m_sTexts[BeatDetectionVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

void CHolterStatus::SetTemplatesGenerated(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bTemplatesGenerated = true;
    m_bTemplatesStopped = false;
    m_sTexts[TemplatesVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

// A new run clears its own stopped and obsolete flags. The edited flag is kept, and so is the
// state of the beat-to-beat step.
void CHolterStatus::SetRhythmAnalysis(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bRhythmAnalysis = true;
    m_bRhythmAnalysisStopped = m_bRhythmAnalysisObsolete = false;
    m_sTexts[RhythmAnalysisVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

void CHolterStatus::SetBeatToBeat(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bBeatToBeat = true;
    m_bBeatToBeatStopped = m_bBeatToBeatObsolete = false;
    m_sTexts[BeatToBeatVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

// The multiday flag stands in for the separate steps, so their flags are all cleared. Later edits
// set the beat detection and rhythm edited flags again, and Processing shows them beside the
// multiday mark.
void CHolterStatus::SetMultidayAnalysis(std::string engine, std::string program) {
    m_eStatus = UNCONFIRMED;
    m_bBeatDetection = m_bBeatDetectionEdited = m_bBeatDetectionStopped = false;
    m_bTemplatesGenerated = m_bTemplatesStopped = false;
    m_bRhythmAnalysis = m_bRhythmAnalysisEdited = m_bRhythmAnalysisStopped = false;
    m_bRhythmAnalysisObsolete = m_bBeatToBeatObsolete = false;
    m_bBeatToBeat = m_bBeatToBeatEdited = m_bBeatToBeatStopped = false;
    m_bOriginalAnnotations = false;
    m_bMultidayAnalysis = true;
    m_sTexts[MultidayVersion] = std::move(engine);
    m_sTexts[ProgramVersion] = std::move(program);
}

// A confirmed status is left untouched, its modified flag included.
void CHolterStatus::MarkSaved() {
    if (m_eStatus != CONFIRMED)
        m_bModified = false;
}

// Changes must be saved first: MarkSaved clears m_bModified, and only then can the status become
// confirmed. From there OnDataChanged ignores messages until a second toggle.
bool CHolterStatus::ToggleConfirmed() {
    if (m_eStatus == CONFIRMED) {
        m_eStatus = UNCONFIRMED;
        return true;
    }
    if (m_bModified)
        return false;
    m_eStatus = CONFIRMED;
    return true;
}

void CHolterStatus::OnDataChanged(const std::string& sender, const CChangedDataDetails& changes,
                                  const std::string& program, const std::string* beatDetectorOptions,
                                  const std::string* rhythmAnalysisOptions, const std::string* qtAnalysisOptions) {
    // A confirmed recording keeps its state whatever the message says, and restored data is not
    // counted as a change, so neither sets m_bModified.
    if (m_eStatus == CONFIRMED || changes.m_bRestored)
        return;
    m_bModified = true;
    const bool stopped = changes.m_bStopped;
    if (sender == "06A_QuickScan") {
        SetBeatDetection(kMerloEngine, program);
        if (beatDetectorOptions)
            m_sTexts[BeatDetectorOptions] = *beatDetectorOptions;
        // The stopped flag has to be set after the Set method, which clears it; the other analysis
        // branches keep the same order. A null options pointer leaves the former text in place.
        if (stopped)
            m_bBeatDetectionStopped = true;
    } else if (sender == "06B_QuickScanPortion") {
        SetBeatDetectionPortion(kMerloEngine, program);
        if (stopped)
            m_bBeatDetectionStopped = true;
    } else if (sender == "07A_RhythmClassifier" || sender == "07B_ArrhythmiaAnalysisOnlySDetectionModule" ||
               sender == "07C_ArrhythmiaAnalysisOnlyRhythmModule") {
        SetRhythmAnalysis(kMerloEngine, program);
        if (rhythmAnalysisOptions)
            m_sTexts[RhythmAnalysisOptions] = *rhythmAnalysisOptions;
        if (stopped)
            m_bRhythmAnalysisStopped = true;
    } else if (sender == "06F_ScanEngine") {
        SetMultidayAnalysis(kMerloEngine, program);
        if (rhythmAnalysisOptions)
            m_sTexts[RhythmAnalysisOptions] = *rhythmAnalysisOptions;
        if (beatDetectorOptions)
            m_sTexts[BeatDetectorOptions] = *beatDetectorOptions;
        // A multiday run covers both steps, so both are marked stopped; Processing still writes a
        // single mark, "MDs".
        if (stopped)
            m_bBeatDetectionStopped = m_bRhythmAnalysisStopped = true;
    } else if (sender == "09_TemplateBuilder") {
        SetTemplatesGenerated(kMerloEngine, program);
        if (beatDetectorOptions)
            m_sTexts[BeatDetectorOptions] = *beatDetectorOptions;
        if (stopped)
            m_bTemplatesStopped = true;
    } else if (sender == "10_BeatByBeat") {
        SetBeatToBeat(kVoskaEngine, program);
        if (qtAnalysisOptions)
            m_sTexts[QTAnalysisOptions] = *qtAnalysisOptions;
        if (stopped)
            m_bBeatToBeatStopped = true;
    } else {
        // Deleting the measures withdraws the beat-to-beat step before the checks below. With
        // m_bBeatToBeat false, the last check cannot mark it obsolete, though changed families can
        // still set its edited flag.
        if (sender == "10C_BeatToBeatDeleteMeasuresModule")
            m_bBeatToBeat = m_bBeatToBeatEdited = m_bBeatToBeatObsolete = false;
        // The checks are independent, since one message can carry several kinds of change. An edit
        // also moves a new recording to unconfirmed, and it clears the stopped flag of the step it
        // touches.
        if (changes.TouchesBeatsOrNoise()) {
            m_eStatus = UNCONFIRMED;
            m_bBeatDetectionEdited = true;
            m_bBeatDetectionStopped = false;
        }
        if (changes.AddsOrDeletesRhythms()) {
            m_eStatus = UNCONFIRMED;
            m_bRhythmAnalysisEdited = true;
            m_bRhythmAnalysisStopped = false;
        }
        if (!changes.m_vFamilies.empty()) {
            m_eStatus = UNCONFIRMED;
            m_bBeatToBeatEdited = true;
            m_bBeatToBeatStopped = false;
        }
        // Only a result that exists can become obsolete, so the run flag is tested as well.
        if (changes.MakesRhythmAnalysisObsolete() && m_bRhythmAnalysis)
            m_bRhythmAnalysisObsolete = true;
        if (changes.MakesBeatToBeatObsolete() && m_bBeatToBeat)
            m_bBeatToBeatObsolete = true;
    }
}

std::string CHolterStatus::ToString() const {
    // Positions without a put stay '0' and are not read back, so a flag without a position, such
    // as the stopped ones, is false after loading.
    std::string flags(kFlagsLength, '0');
    auto put = [&flags](int position, bool flag) { flags[std::size_t(position)] = flag ? '1' : '0'; };
    put(0, m_bModified);
    put(1, m_bRhythmAnalysisObsolete);
    put(4, m_bOriginalAnnotations);
    put(5, m_bBeatDetection);
    put(6, m_bBeatDetectionEdited);
    put(7, m_bTemplatesGenerated);
    put(10, m_bRhythmAnalysis);
    put(11, m_bRhythmAnalysisEdited);
    put(14, m_bBeatToBeat);
    put(15, m_bBeatToBeatEdited);
    put(18, m_bMultidayAnalysis);

    std::string texts;
    for (int index : kTextOrder)
        texts += EscapeStatusText(m_sTexts[index]) + "$";
    // A new status gives "NEW||", 21 zeros, "||", ten "$" and "||". Cut at "||" this makes four
    // pieces with an empty last one, the shape ParseInto demands.
    return GetStatusName() + "||" + flags + "||" + texts + "||";
}

// The first reset gives defaults to whatever the line does not hold. The second undoes a partial
// parse: "CONFIRMED||01||||" sets the status before its flags prove too short.
bool CHolterStatus::FromString(const std::string& text) {
    Reset();
    if (ParseInto(text))
        return true;
    Reset();
    return false;
}

bool CHolterStatus::ParseInto(const std::string& text) {
    const std::vector<std::string> pieces = SplitText(text, "||");
    if (pieces.size() != 4 || !pieces[3].empty())
        return false;

    if (pieces[0] == "NEW")
        m_eStatus = NEW;
    else if (pieces[0] == "UNCONFIRMED")
        m_eStatus = UNCONFIRMED;
    else if (pieces[0] == "CONFIRMED")
        m_eStatus = CONFIRMED;
    else
        return false;

    const std::string& flags = pieces[1];
    if (flags.size() < std::size_t(kMinimumFlagsLength))
        return false;
    for (char c : flags)
        if (c != '0' && c != '1')
            return false;
    auto get = [&flags](int position) { return flags[std::size_t(position)] == '1'; };
    m_bModified = get(0);
    m_bRhythmAnalysisObsolete = get(1);
    m_bOriginalAnnotations = get(4);
    m_bBeatDetection = get(5);
    m_bBeatDetectionEdited = get(6);
    m_bTemplatesGenerated = get(7);
    m_bRhythmAnalysis = get(10);
    m_bRhythmAnalysisEdited = get(11);
    m_bBeatToBeat = get(14);
    m_bBeatToBeatEdited = get(15);
    if (flags.size() >= std::size_t(kFlagsLength))
        m_bMultidayAnalysis = get(18);

    // The texts are cut before they are unescaped, otherwise a "$" inside one would split it. Each
    // text ends with "$", so eight texts give 9 pieces, nine give 10 and ten give 11; the sizes
    // tested below tell which of the last two texts are present.
    const std::vector<std::string> texts = SplitText(pieces[2], "$");
    if (texts.size() < 9 || !texts.back().empty())
        return false;
    for (std::size_t i = 0; i < 8; ++i)
        m_sTexts[kTextOrder[i]] = UnescapeStatusText(texts[i]);
    if (texts.size() > 9)
        m_sTexts[MultidayVersion] = UnescapeStatusText(texts[8]);
    if (texts.size() > 10)
        m_sTexts[DataEditingOptions] = UnescapeStatusText(texts[9]);
    return true;
}

bool CHolterStatus::RestoreFromOptionsText(const std::string& optionsText, const std::string& description,
                                           const IAnalysisOptionsText* normaliser) {
    if (optionsText.empty())
        return false;
    bool any = false;
    // The order matters when the description names several analyses: SetBeatDetection clears the
    // rhythm and beat-to-beat flags, so it has to run first. The description itself becomes the
    // program version, and the engine version is left empty. Without a match the status is
    // unchanged.
    if (description.find("MERLO") != std::string::npos) {
        if (description.find("BeatDetector") != std::string::npos) {
            m_sTexts[BeatDetectorOptions] =
                normaliser ? normaliser->NormaliseBeatDetectorText(optionsText) : optionsText;
            SetBeatDetection("", description);
            any = true;
        }
        if (description.find("RhythmAnalysis") != std::string::npos) {
            m_sTexts[RhythmAnalysisOptions] =
                normaliser ? normaliser->NormaliseRhythmAnalysisText(optionsText) : optionsText;
            SetRhythmAnalysis("", description);
            any = true;
        }
    }
    if (description.find("VOSKA") != std::string::npos) {
        m_sTexts[QTAnalysisOptions] = normaliser ? normaliser->NormaliseQTAnalysisText(optionsText) : optionsText;
        SetBeatToBeat("", description);
        any = true;
    }
    return any;
}

// Replaces the whole stored text; the status and m_bModified stay as they are.
void CHolterStatus::SetDataEditingOptions(const CDataEditingOptions& options) {
    m_sTexts[DataEditingOptions] =
        std::string("[OPTIONS]\nuseVbeatsForHR=") + (options.m_bAnnotationsExcludeVBeats ? "1" : "0") + "\n";
}

void CHolterStatus::RestoreDataEditingOptions(CDataEditingOptions& options) const {
    ApplyHRComputationOption(options, m_sTexts[DataEditingOptions]);
}

} // namespace Velt::Editing
