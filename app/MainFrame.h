#pragma once
// The program's main window: the framework's main frame, and at once the module "QuorvelMainFrame", which follows the
// open recording in the window title and the status bar (recording period, selected time, status, processing
// history, leads, and the states of the display modifiers).

#include "framework/MainFrameWnd.h"
#include "framework/Module.h"
#include "model/editing/HolterStatus.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <map>
#include <string>

class QLabel;

namespace Velt {
class CHolter;
}

namespace Quorvel {

class CQuorvelApp;

// The status bar's panes by indicator; the message pane (0) takes the width the others leave.
enum EStatusPane : unsigned {
    kPaneMessage = 0,
    kPaneRecording = 1001,
    kPaneSelection = 1002,
    kPaneLeads = 1003,
    kPaneVerticalShift = 1004,
    kPaneLowPass = 1005,
    kPaneLeadInversion = 1006,
    kPaneStatus = 1007,
    kPaneProcessing = 1008,
};

struct SPaneText {
    std::string text;
    std::string tip;
};

// "Recording: <start> [<length>]" with the tip "Recording Start: <start> / <end> Length <length>".
SPaneText RecordingPaneText(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end);
// A display modifier's pane from its menu label ("Low Pass Filter (LPF)"): the short name when active, the long
// name with its state in the tip.
SPaneText ModifierPaneText(const std::string& label, bool active);

class CMainFrame : public Velt::Framework::CMainFrameWnd, public Velt::Framework::CModule {
public:
    CMainFrame(CQuorvelApp& app, const std::string& configFolder, const Velt::Framework::CMainFrameCfg& cfg);
    ~CMainFrame() override;

    void OnRegister() override {}
    void OnUnregister() override {}
    // Follows the recording (0 and 2 drop it, 3 brings it), the selection (9) and page requests (11); after every
    // message the title and the status bar are built again.
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    void UpdateTitle();
    void UpdateStatusBar();
    // What a pane shows, for the program's tests.
    std::string PaneText(unsigned indicator) const;
    std::string PaneTip(unsigned indicator) const;

protected:
    void OnHostCommand(unsigned int id) override;
    void OnUpdateHostCommand(Velt::Framework::CCmdUI* pCmdUI) override;
    // The program may refuse (unsaved edits, Cancel); once the frame closes, the program ends, also when a dialog
    // is still open above it.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateStatusPanes();
    void SetPane(unsigned indicator, const std::string& text, const std::string& tip);
    Velt::Editing::CHolterStatus AskStatus();
    SPaneText LeadsPaneText(const Velt::Editing::CHolterStatus& status);
    bool AskModifierState(const char* module);

    CQuorvelApp& m_App;
    std::string m_RecordingName;
    Velt::CHolter* m_pHolter = nullptr;
    double m_SelectedSample = 0;
    std::string m_StatusMessage;
    std::map<unsigned, QLabel*> m_Panes;
    QObject* m_pKeyPreTranslator = nullptr;
};

} // namespace Quorvel
