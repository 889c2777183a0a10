#pragma once
// The commands "Undo" (Ctrl+Z) and "Redo" (Ctrl+Y) of the menu "Edit". Undo keeps the last five editing steps that
// modules announce with data id 5, each as a copy of its change record, and undoes the newest on request, by loading
// back the recording's whole state the record kept or by applying the inverse of each change it lists. What an undo
// did is itself kept as a change record, so that Redo undoes the undo; a new edit ends what can be redone. After
// either, the page of the module that made the step comes to the front, every module hears that the recording
// changed, and the views go back to the position selected when the step was made.

#include "framework/CommandModule.h"
#include "model/editing/ChangedDataDetails.h"

#include <deque>
#include <string>

namespace Velt {
class CHolter;
}
namespace Velt::Core {
class CShortCutKeys;
}

namespace Velt::Undo {

// One stored editing step.
struct CUndoData {
    double position = 0;
    std::string module;
    Editing::CChangedDataDetails changes;
};

class CUndoModule : public Velt::Framework::CCommandModule {
public:
    static constexpr std::size_t kDepth = 5;
    static constexpr const char* kFeature = "UndoAction";

    CUndoModule();
    // Takes the program's key table and adds the shortcut Ctrl+Z ("UndoAction", group "Undo") to it.
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    // "Undo<tab><key>"; enabled with steps kept and the recording not confirmed.
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

    // Undoes one step on the recording; true when the recording changed; what it did goes into inverse. Runs on the
    // progress dialog's worker thread.
    bool Restore(const CUndoData& entry, Editing::CChangedDataDetails& inverse);
    std::size_t StepCount() const { return m_Steps.size(); }
    std::size_t RedoCount() const { return m_Redo.size(); }
    Velt::Core::CShortCutKeys* Keys() const { return m_pKeys; }
    bool IsConfirmed();
    // Undoes the newest step of from and keeps its inverse in to.
    void Run(std::deque<CUndoData>& from, std::deque<CUndoData>& to);
    void RunRedo() { Run(m_Redo, m_Steps); }

private:
    bool RestoreFullState(const CUndoData& entry, Editing::CChangedDataDetails& inverse);
    bool RestoreChanges(const CUndoData& entry, Editing::CChangedDataDetails& inverse);
    // Sends with the module's sending switched on for the call.
    template <class T> void Send(unsigned int id, const T& data, const std::string& receiver);

    Velt::CHolter* m_pRecording = nullptr;
    double m_dPosition = 0;
    Velt::Core::CShortCutKeys* m_pKeys = nullptr;
    std::deque<CUndoData> m_Steps;
    std::deque<CUndoData> m_Redo;
};

// "Redo": undoes the undo module's last undo.
class CRedoModule : public Velt::Framework::CCommandModule {
public:
    static constexpr const char* kFeature = "RedoAction";

    explicit CRedoModule(CUndoModule& undo);
    // Adds Ctrl+Y ("RedoAction", group "Redo") to the key table the undo module took (it registers first).
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;
    void Execute() override;

private:
    CUndoModule& m_Undo;
};

// The library's commands.
class CUndoCommands : public Velt::Framework::CMultiCommandModule {
public:
    CUndoCommands();
    ~CUndoCommands() override;

private:
    CUndoModule m_Undo;
    CRedoModule m_Redo{m_Undo};
};

} // namespace Velt::Undo
