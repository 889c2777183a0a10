#pragma once
// A command module that runs one analysis of the open recording by the beat detector (a CAnalysisRun): from its menu
// item as the job of the progress dialog with its Stop button, or from the command line on the calling thread. The
// settings are those of "ScanEngineOptions.ini" in the configuration folder, or of the file "BeatSettingLong" names.
// The run's change record goes to every module (data id 5) under the module's name, also after a stop, which has
// put the recording back as it was; a failure says why and sends nothing. In the window the record is sent, and the
// outcome told, on the user-interface thread once the progress window has closed. The day-by-day analysis and the
// analysis of the whole recording in one pass are both such commands; they differ in the recordings they take and their
// texts.

#include "modules/scanengine/AnalysisRun.h"

#include "framework/CommandModule.h"
#include "model/editing/HolterStatus.h"

#include <boost/program_options/variables_map.hpp>

#include <iosfwd>
#include <string>

namespace Velt::ScanEngine {

// The texts of one analysis command.
struct SAnalysisTexts {
    const char* runOption;   // the command-line switch that runs it
    const char* dialogTitle; // the progress dialog's title
    const char* question;    // asked before a recording's annotations are replaced
    const char* refused;     // on the command line, for a recording the command cannot analyse
    const char* notTaken;    // added to it when the command does not take the recording (its length)
    const char* running;     // on the command line, before the run
    const char* done;        // on the command line, after a run that finished
    const char* notFinished; // the error of a run that did not finish
};

class CAnalysisCommand : public Velt::Framework::CCommandModule {
public:
    CAnalysisCommand(const char* name, CAnalysisRun& run, const SAnalysisTexts& texts);
    ~CAnalysisCommand() override;

    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    // The analysis job; batch mode writes its texts to out (and a failure also to standard error). True when the
    // analysis ran to its end.
    bool RunAnalysis(bool interactive, std::ostream& out);
    bool IsRecordConfirmed();
    CHolter* Recording() const { return m_pRecording; }

protected:
    // Whether the command analyses this recording (its length).
    virtual bool Takes(const CHolter& recording) const = 0;
    // The parsed command line: the settings file, then the run when its switch is given.
    virtual void OnCommandLine(const boost::program_options::variables_map& map);
    // Called after a run that finished, before its change record is sent.
    virtual void OnFinished() {}
    // A copy of the recording's status from the status module (that of a new recording without one).
    Velt::Editing::CHolterStatus AskStatus();

private:
    // Before a run: the pages drop what they show; the recording's status text, for the run's change record.
    std::string BeginRun();
    // After a run (on the calling thread, the user-interface thread in the window): says how it ended, and sends its
    // change record unless it failed. True when it finished.
    bool EndRun(ERunResult result, Velt::Editing::CChangedDataDetails& changes, bool interactive, std::ostream& out);

    CAnalysisRun& m_Run;
    SAnalysisTexts m_Texts;
    CHolter* m_pRecording = nullptr;
};

} // namespace Velt::ScanEngine
