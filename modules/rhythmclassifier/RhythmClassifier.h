#pragma once
// The RhythmClassifier module library: the rhythm-analysis commands of the "Analysis" menu (full analysis, S beats
// only, rhythms only, the permanent atrial-fibrillation mark, the deletion of every rhythm), the rhythm-analysis
// settings command (in the "Analysis" and the "Options" menus) and the command-line options "analyzeRhythm" and
// "RhythmSetting". The modules of one library share its settings file and its atrial-fibrillation bookkeeping.

#include "modules/rhythmclassifier/AfEpisodeLists.h"

#include "analysis/VELTRhythmAnalysis.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "framework/CommandModule.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"

#include <iosfwd>
#include <string>

namespace Velt::Core {
class CShortCutKeys;
}

namespace Velt::RhythmClassifier {

// State shared by every module of one loaded library.
struct SLibraryState {
    std::string settingsPath; // the settings file every run reads first
    CAfEpisodeLists af;
};

// The settings file in the configuration folder (which ends with a separator).
std::string SettingsPathIn(const std::string& configurationFolder);
// Writes the options' INI text (always-written keys and keys that differ from the defaults) over the file; false
// when the file could not be written, which leaves it as it was.
bool SaveRhythmOptions(const Sordel::CVELTRhythmAnalysisOptions& options, const std::string& path);

class CRhythmClassifierBase : public Velt::Framework::CCommandModule {
public:
    CRhythmClassifierBase(const char* name, SLibraryState& state);
    ~CRhythmClassifierBase() override;

    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    bool IsRecordConfirmed();
    CHolter* Recording() const { return m_pRecording; }
    Sordel::CVELTRhythmAnalysisOptions& Options() { return m_Options; }

    // The runs; interactive runs keep their messages for the user, the others write them to out. Each returns true
    // when it changed the recording and sent its change record.
    bool RunFullAnalysis(bool interactive, std::ostream& out);
    bool RunSBeatsOnly(bool interactive, std::ostream& out);
    bool RunRhythmsOnly(bool interactive, std::ostream& out);

protected:
    // The shortcut feature of the command, empty for none.
    virtual const char* Feature() const { return ""; }
    virtual const char* FeatureKeyLabel() const { return ""; }
    virtual char FeatureKey() const { return 0; }
    // Runs the command's job under the progress dialog (title, job name, work).
    void RunUnderProgress(const char* title, const char* job, bool (CRhythmClassifierBase::*run)(bool, std::ostream&));
    void HandleShortcut(const std::string& feature);
    void Report(bool interactive, std::ostream& out, const std::string& text);

    SLibraryState& m_State;
    Sordel::CVELTRhythmAnalysisOptions m_Options;
    Sordel::CVELTRhythmAnalysis m_Analysis;
    CHolter* m_pRecording = nullptr;
    Velt::Core::CShortCutKeys* m_pShortCuts = nullptr;

private:
    enum class ECheck { Go, Refused, Confirmed, Nothing };
    ECheck CheckRecording(bool interactive, std::ostream& out);
    // S-beat detection alone (sBeats) or rhythm detection alone.
    bool RunOneStep(bool interactive, std::ostream& out, bool sBeats);
    // The analysis over the whole recording, all or nothing (details holds the state before it).
    void RunAnalysisEngine(const Editing::CChangedDataDetails& details);
    void SendEmptyAnnotationList();
    void SendChange(Editing::CChangedDataDetails& details);
    void StoreState(Editing::CChangedDataDetails& details);
    Sordel::CVELTRhythmAnalysisOptions* SharedOptions();

    std::string m_sPendingMessage;
};

class CRhythmClassifier : public CRhythmClassifierBase {
public:
    explicit CRhythmClassifier(SLibraryState& state);
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void Execute() override;

protected:
    const char* Feature() const override { return "RunRhythmAnalysisFull"; }
    const char* FeatureKeyLabel() const override { return "Run Rhythm analysis Full"; }
    char FeatureKey() const override { return 'F'; }
};

class CArrhythmiaAnalysisOnlySDetectionModule : public CRhythmClassifierBase {
public:
    explicit CArrhythmiaAnalysisOnlySDetectionModule(SLibraryState& state);
    void Execute() override;

protected:
    const char* Feature() const override { return "RunRhythmAnalysisOnlyS"; }
    const char* FeatureKeyLabel() const override { return "Detect S beats only"; }
    char FeatureKey() const override { return 'G'; }
};

class CArrhythmiaAnalysisOnlyRhythmModule : public CRhythmClassifierBase {
public:
    explicit CArrhythmiaAnalysisOnlyRhythmModule(SLibraryState& state);
    void OnRegister() override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;
    void Execute() override;

protected:
    const char* Feature() const override { return "RunRhythmAnalysisOnlyR"; }
    const char* FeatureKeyLabel() const override { return "Find Rhythms only"; }
    char FeatureKey() const override { return 'R'; }
};

class CArrhythmiaPermanentAfibModule : public CRhythmClassifierBase {
public:
    explicit CArrhythmiaPermanentAfibModule(SLibraryState& state);
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;
};

class CDeleteAllRhythmsModule : public Velt::Framework::CCommandModule {
public:
    CDeleteAllRhythmsModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

private:
    bool IsRecordConfirmed();
    CHolter* m_pRecording = nullptr;
};

class CArrhythmiaAnalysisOptionsModule : public Velt::Framework::CCommandModule {
public:
    explicit CArrhythmiaAnalysisOptionsModule(const char* name);
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void Execute() override;

private:
    std::string m_sSettingsPath;
    CHolter* m_pRecording = nullptr;
};

class CArrayModules : public Velt::Framework::CMultiCommandModule {
public:
    CArrayModules();
    ~CArrayModules() override;

private:
    SLibraryState m_State;
    CRhythmClassifier m_Full;
    CArrhythmiaAnalysisOnlySDetectionModule m_SOnly;
    CArrhythmiaAnalysisOnlyRhythmModule m_RhythmsOnly;
    CArrhythmiaPermanentAfibModule m_PermanentAf;
    CDeleteAllRhythmsModule m_DeleteAll;
    CArrhythmiaAnalysisOptionsModule m_Options;
    CArrhythmiaAnalysisOptionsModule m_Options2;
};

} // namespace Velt::RhythmClassifier
