#pragma once
// The recording status: how far a recording has come (new, unconfirmed, confirmed), which analysis steps have run,
// whether their results were edited, stopped or made obsolete by a later edit, the engine and program versions and
// the option texts of the analyses. It is saved as one line in the session file, summarised in the archive item and
// shown as marks in the main window's title.

#include <string>
#include <vector>

namespace Velt::Editing {

class CChangedDataDetails;
struct CDataEditingOptions;

enum HOLTER_STATUS_CODES : int { NEW = 0, UNCONFIRMED = 1, CONFIRMED = 2 };

// Converts the option texts of the analysis engine between their stored and their loaded form. The model cannot
// load the engine's option classes itself, so the program (or the analysis library) installs one; without it the
// texts are kept as they stand.
class IAnalysisOptionsText {
public:
    virtual ~IAnalysisOptionsText() = default;
    // The text the options object writes after loading the given text (defaults for keys the text lacks).
    virtual std::string NormaliseBeatDetectorText(const std::string& text) const = 0;
    virtual std::string NormaliseRhythmAnalysisText(const std::string& text) const = 0;
    virtual std::string NormaliseQTAnalysisText(const std::string& text) const = 0;
};

class CHolterStatus {
public:
    // Indexes of the ten texts.
    enum TextIndex : int {
        BeatDetectionVersion = 0,
        TemplatesVersion = 1,
        RhythmAnalysisVersion = 2,
        BeatToBeatVersion = 3,
        MultidayVersion = 4,
        ProgramVersion = 5,
        BeatDetectorOptions = 6,
        RhythmAnalysisOptions = 7,
        QTAnalysisOptions = 8,
        DataEditingOptions = 9,
        TextCount = 10
    };

    static constexpr const char* kMerloEngine = "MERLO v1.5.0";
    static constexpr const char* kVoskaEngine = "VOSKA v4.7.0";

    CHolterStatus();
    CHolterStatus(const CHolterStatus&) = default;
    CHolterStatus& operator=(const CHolterStatus&) = default;
    virtual ~CHolterStatus() = default;

    void Reset();

    std::string GetStatusName() const;
    static std::string GetStatusName(int status);
    std::string GetProcessingCode() const { return Processing(false); }
    std::string GetProcessingText() const { return Processing(true); }
    std::string GetTitleSuffix() const;

    void SetBeatDetection(std::string engine, std::string program);
    void SetBeatDetectionPortion(std::string engine, std::string program);
    void SetTemplatesGenerated(std::string engine, std::string program);
    void SetRhythmAnalysis(std::string engine, std::string program);
    void SetBeatToBeat(std::string engine, std::string program);
    void SetMultidayAnalysis(std::string engine, std::string program);
    void SetOriginalAnnotations() { m_bOriginalAnnotations = true; }
    void MarkSaved();

    // One data-changed message. The option texts are those of the shared option objects, already written as text
    // (null when the object is absent).
    void OnDataChanged(const std::string& sender, const CChangedDataDetails& changes, const std::string& program,
                       const std::string* beatDetectorOptions, const std::string* rhythmAnalysisOptions,
                       const std::string* qtAnalysisOptions);

    // The session file's status line. Separator characters inside the texts are escaped, so every text reads
    // back as written; lines of the older form (no escapes) read as before.
    std::string ToString() const;
    // False for a malformed line, which leaves the status reset (never a mix of old and new parts).
    bool FromString(const std::string& text);
    // A status kept as an options text only, with the analysis description naming the engine.
    bool RestoreFromOptionsText(const std::string& optionsText, const std::string& description,
                                const IAnalysisOptionsText* normaliser = nullptr);

    void SetDataEditingOptions(const CDataEditingOptions& options);
    void RestoreDataEditingOptions(CDataEditingOptions& options) const;

    // Confirm command of the main program: a status that is not confirmed becomes confirmed only while it is not
    // modified; a confirmed one goes back to unconfirmed. Returns whether anything changed.
    bool ToggleConfirmed();

    const std::string& GetText(int index) const { return m_sTexts[index]; }
    void SetText(int index, std::string text) { m_sTexts[index] = std::move(text); }

    HOLTER_STATUS_CODES m_eStatus = NEW;
    bool m_bModified = false;
    bool m_bRhythmAnalysisObsolete = false;
    bool m_bBeatToBeatObsolete = false;
    bool m_bOriginalAnnotations = false;
    bool m_bBeatDetection = false;
    bool m_bBeatDetectionEdited = false;
    bool m_bBeatDetectionStopped = false;
    bool m_bTemplatesGenerated = false;
    bool m_bTemplatesStopped = false;
    bool m_bRhythmAnalysis = false;
    bool m_bRhythmAnalysisEdited = false;
    bool m_bRhythmAnalysisStopped = false;
    bool m_bBeatToBeat = false;
    bool m_bBeatToBeatEdited = false;
    bool m_bBeatToBeatStopped = false;
    bool m_bMultidayAnalysis = false;

private:
    std::string Processing(bool longForm) const;
    bool ParseInto(const std::string& text);

    std::string m_sTexts[TextCount];
};

// Cuts the text at every occurrence of the separator (compared literally), keeping empty pieces, a last empty one
// after a final separator included.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

// The status-line escapes of a text and their reverse. Unknown escapes read back as they stand.
std::string EscapeStatusText(const std::string& text);
std::string UnescapeStatusText(const std::string& text);

} // namespace Velt::Editing
