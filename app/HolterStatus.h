#pragma once
// The review status of the open recording: NEW, UNCONFIRMED or CONFIRMED, sixteen processing flags and ten texts.
// The status module holds the one in force; every other module works on copies (snapshots).

#include <array>
#include <cstdint>
#include <string>

namespace Quorvel::Options {
class CDataEditingOptions;
}

namespace Quorvel {

class CHolterStatus {
public:
    enum EState : int { NEW = 0, UNCONFIRMED = 1, CONFIRMED = 2 };
    // Flag positions.
    enum EFlag : std::size_t {
        kEditedSinceSaving = 0,
        kOriginalAnnotations = 1,
        kMultidayAnalysis = 2,
        kRecordingEdited = 3,
        kFlagCount = 16
    };
    // Text positions.
    enum EText : std::size_t { kOptionsText = 0, kLastChangeBy = 1, kVersionText = 2, kTextCount = 10 };

    void Reset() { *this = CHolterStatus(); }

    int GetState() const { return m_iState; }
    void SetState(int state) { m_iState = state; }
    bool IsConfirmed() const { return m_iState == CONFIRMED; }

    bool GetFlag(EFlag flag) const { return m_Flags[flag] != 0; }
    void SetFlag(EFlag flag, bool on) { m_Flags[flag] = on ? 1 : 0; }
    bool IsModified() const { return GetFlag(kEditedSinceSaving); }
    bool IsMultidayAnalysisDone() const { return GetFlag(kMultidayAnalysis); }

    const std::string& GetText(EText text) const { return m_Texts[text]; }
    void SetText(EText text, std::string value) { m_Texts[text] = std::move(value); }

    // The modified flag is cleared unless the recording is confirmed (a confirmed status is never touched).
    void ClearModified();
    // "[OPTIONS]\nuseVbeatsForHR=%d\n" with the HR setting in effect.
    void SetDataEditingOptionsText(const Options::CDataEditingOptions& options);
    // Reads "useVbeatsForHR" of the options text into the session value (and the value in effect when it matches
    // the user's setting). A missing or unreadable text leaves the options as they are.
    void ApplyDataEditingOptions(Options::CDataEditingOptions& options) const;
    // An edit or analysis step made by sender: ignored for a confirmed recording; otherwise the recording counts as
    // edited since the last save.
    void RecordChange(const std::string& sender, const std::string& versionText);

    // One line of text that FromString reads back; texts are escaped so any byte survives.
    std::string ToString() const;
    bool FromString(const std::string& text);
    // A status of an older session, which stored only the analysis options text: unconfirmed, with that text.
    bool FromOptionsText(const std::string& optionsText, const std::string& analysisSoftware);

    bool operator==(const CHolterStatus&) const = default;

private:
    int m_iState = NEW;
    std::array<std::uint8_t, kFlagCount> m_Flags{};
    std::array<std::string, kTextCount> m_Texts{};
};

} // namespace Quorvel
