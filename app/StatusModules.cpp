#include "app/StatusModules.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "app/ProductInfo.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "platform/os/UserPrompt.h"

#include <boost/program_options/variables_map.hpp>

#include <optional>

namespace Quorvel {

using RecordingStatus = Velt::Editing::CHolterStatus;
using Velt::Framework::CastData;

namespace {

namespace Shared = Velt::Framework::SharedObjects;

// The text of a shared option object, or nothing when the object is not published (or is of another type).
template <class Options, class Writer>
std::optional<std::string> SharedOptionsText(Velt::Framework::CCommunicationManager* manager,
                                             const Velt::Framework::CSharedKey<Options*>& key, Writer write) {
    if (!manager)
        return std::nullopt;
    const std::optional<Options*> options = manager->FindSharedObject(key);
    if (!options || !*options)
        return std::nullopt;
    std::string text;
    write(**options, text);
    return text;
}

} // namespace

CHolterStatusModule::CHolterStatusModule() : CModule(kStatusModuleName) {}

void CHolterStatusModule::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case kDataClear:
        m_Status.Reset();
        break;
    case kDataEdited:
        RecordChange(sender ? sender : "", data);
        break;
    case kDataStatus: {
        RecordingStatus* status = nullptr;
        CastData(data, status);
        if (!status)
            break;
        m_Status = *status;
        // The main frame shows the status; it receives a copy of its own.
        RecordingStatus copy = m_Status;
        EnableOutBoundCommunication();
        SendData(kDataStatus, &copy, kMainFrameModuleName);
        DisableOutBoundCommunication();
        break;
    }
    case kDataCommandLine: {
        boost::program_options::variables_map* map = nullptr;
        CastData(data, map);
        if (map && map->count("unconfirm") && m_Status.m_eStatus == Velt::Editing::CONFIRMED)
            m_Status.m_eStatus = Velt::Editing::UNCONFIRMED;
        break;
    }
    default:
        break;
    }
}

void CHolterStatusModule::RecordChange(const std::string& sender, const boost::any& data) {
    // A notification without details (or with details of another kind) still counts as an edit by the sender.
    Velt::Editing::CChangedDataDetails none;
    const Velt::Editing::CChangedDataDetails* changes = &none;
    if (auto* const* given = boost::any_cast<Velt::Editing::CChangedDataDetails*>(&data); given && *given)
        changes = *given;
    else if (auto* const* constGiven = boost::any_cast<const Velt::Editing::CChangedDataDetails*>(&data);
             constGiven && *constGiven)
        changes = *constGiven;

    auto* manager = CommMngr();
    std::string version;
    if (manager)
        version = manager->FindSharedObject(Shared::kQuorvelNameVersion).value_or(std::string());
    using namespace Velt::Sordel;
    // A step that ran with settings of its own names them; the others ran with the shared ones.
    auto detector = SharedOptionsText<CVeltBeatDetectorOptions>(
        manager, Shared::kBeatDetectorOptions, [](const CVeltBeatDetectorOptions& options, std::string& text) {
            BeatDetectorOptionsToIniText(options, text);
        });
    auto rhythm = SharedOptionsText<CVELTRhythmAnalysisOptions>(
        manager, Shared::kRhythmAnalysisOptions, [](const CVELTRhythmAnalysisOptions& options, std::string& text) {
            RhythmAnalysisOptionsToIniText(options, text);
        });
    if (!changes->m_sBeatDetectorOptions.empty())
        detector = changes->m_sBeatDetectorOptions;
    if (!changes->m_sRhythmAnalysisOptions.empty())
        rhythm = changes->m_sRhythmAnalysisOptions;
    const auto qt = SharedOptionsText<CQTAnalysisOptions>(
        manager, Shared::kQTAnalysisOptions,
        [](const CQTAnalysisOptions& options, std::string& text) { QTAnalysisOptionsToText(text, options); });
    m_Status.OnDataChanged(sender, *changes, version, detector ? &*detector : nullptr, rhythm ? &*rhythm : nullptr,
                           qt ? &*qt : nullptr);
}

void CHolterStatusModule::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId != kDataStatus)
        return;
    RecordingStatus* out = nullptr;
    CastData(data, out);
    if (out)
        *out = m_Status;
}

CConfirmStatusModule::CConfirmStatusModule() : CCommandModule("ConfirmStatus") {
    m_sMenuName = "File";
    m_iMenuPosition = 0;
    m_sMenuItemName = "Confirm Record";
    m_iMenuItemPosition = -2;
    m_bMenuItemSeparatorBefore = true;
}

void CConfirmStatusModule::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear)
        m_pRecording = nullptr;
    else if (uiDataId == kDataRecording)
        CastData(data, m_pRecording);
}

void CConfirmStatusModule::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    if (!m_pRecording) {
        pCmdUI->Enable(false);
        return;
    }
    RecordingStatus status;
    AskData(kDataStatus, &status, kStatusModuleName);
    pCmdUI->SetText(status.m_eStatus == Velt::Editing::CONFIRMED ? "Uncomfirm Record" : "Confirm Record");
    pCmdUI->Enable(true);
}

void CConfirmStatusModule::Execute() {
    using namespace Velt::Platform;
    if (!m_pRecording)
        return;
    RecordingStatus status;
    AskData(kDataStatus, &status, kStatusModuleName);
    const bool wasConfirmed = status.m_eStatus == Velt::Editing::CONFIRMED;
    // Only confirming needs a saved session; taking a confirmation back always succeeds.
    if (!status.ToggleConfirmed()) {
        MessageBox("Some editing has been performed since the last saving.\r\nSave current session or Undo the "
                   "modifications before confirming the Record.",
                   {}, MB_OK | MB_ICONERROR);
        return;
    }
    const std::string text = wasConfirmed ? "The recording has been UN-confirmed."
                                          : "The recording has been confirmed.\r\nModifications are no longer allowed";
    MessageBox(text, {}, MB_OK | MB_ICONINFORMATION);
    SendData(kDataStatus, &status, kStatusModuleName);
    SendData(kDataShortcutFeature, std::string("SaveSession"), kAppModuleName);
    SendNullData(kDataOptionsChanged);
}

} // namespace Quorvel
