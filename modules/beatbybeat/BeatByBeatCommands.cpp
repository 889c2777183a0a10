#include "modules/beatbybeat/BeatByBeatCommands.h"

#include "modules/beatbybeat/BeatByBeat.h"
#include "modules/beatbybeat/BeatToBeatOptionsDlg.h"
#include "modules/beatbybeat/FamiliesReviewer.h"
#include "modules/beatbybeat/FamilyReview.h"

#include "analysis/BaseOptions.h"
#include "framework/CmdUI.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/FamiliesGroup.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "platform/os/UserPrompt.h"
#include "vcore/ShortCutKeys.h"

#include <memory>

namespace Velt::BeatByBeat {

using namespace Velt::Framework::DataIds;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

constexpr const char* kMenu = "Beat Measures";

std::string ConfigurationOptionsFile(Velt::Framework::CCommunicationManager* manager) {
    std::string folder;
    if (manager)
        manager->GetSharedObject(Shared::kConfigurationPath, folder);
    return OptionsFilePath(folder);
}

} // namespace

CBeatToBeatOptionsModule::CBeatToBeatOptionsModule(CBeatByBeat& run, bool inOptionsMenu)
    : CCommandModule(inOptionsMenu ? "10B_BeatToBeatOptionsModule2" : "10B_BeatToBeatOptionsModule"), m_Run(run) {
    if (inOptionsMenu) {
        m_sMenuName = "Options";
        m_iMenuPosition = 3;
        m_sMenuItemName = "Beat Measures";
        m_iMenuItemPosition = 15;
    } else {
        m_sMenuName = kMenu;
        m_iMenuPosition = -2;
        m_sMenuItemName = "Beat Measures Options";
        m_iMenuItemPosition = 2;
    }
    m_bMenuItemSeparatorBefore = false;
}

void CBeatToBeatOptionsModule::OnRegister() {
    if (!CommMngr())
        return;
    m_sOptionsFile = ConfigurationOptionsFile(CommMngr());
    // A missing file is made with the defaults.
    Sordel::CQTAnalysisOptions options;
    if (Sordel::SettingsFileCanBeRewritten(m_sOptionsFile)) {
        options.LoadFromFile(m_sOptionsFile);
        options.SaveToFile(m_sOptionsFile);
    }
}

void CBeatToBeatOptionsModule::ReceiveData(const char*, unsigned int, boost::any&) {
    // The recording is the run module's.
}

void CBeatToBeatOptionsModule::Execute() {
    Sordel::CQTAnalysisOptions loaded;
    Sordel::WarnOfUnusableSettingsFile(m_sOptionsFile);
    loaded.LoadFromFile(m_sOptionsFile);
    CHolter* recording = m_Run.Measures().Recording();
    Sordel::CQTAnalysisOptions* shared = m_Run.SharedOptions();
    const bool st = m_Run.AskBriselFlag();
    Velt::Platform::CPropertySheet sheet("Beat Measures Options");
    sheet.m_psh.dwFlags |= Velt::Platform::PSH_NOAPPLYNOW;
    std::unique_ptr<CBeatToBeatOptionsDlg> used;
    if (recording && m_Run.BeatToBeatDone()) {
        used = std::make_unique<CBeatToBeatOptionsDlg>(shared ? *shared : Sordel::CQTAnalysisOptions(), recording, st,
                                                       true);
        used->m_psp.pszTitle = "Beats Measure Options Currently Used";
        sheet.AddPage(used.get());
    }
    CBeatToBeatOptionsDlg page(loaded, recording, st, false);
    sheet.AddPage(&page);
    if (sheet.DoModal() != Velt::Platform::IDOK)
        return;
    page.GetOptions(loaded);
    // Without measures the reviews and the ST episodes use the new options at once; after a run they keep those
    // the run used.
    if (!used && shared)
        page.GetOptions(*shared);
    if (!loaded.SaveToFile(m_sOptionsFile))
        // Closing the sheet with OK must not look like success when the settings were not kept.
        Velt::Platform::MessageBox("The beat measures settings could not be written to " + m_sOptionsFile + ".", {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONWARNING);
    m_Run.Measures().LoadOptions(m_sOptionsFile);
}

CBeatToBeatReviewBase::CBeatToBeatReviewBase(const char* name, const char* item, CBeatByBeat& run)
    : CCommandModule(name), m_Run(run) {
    m_sMenuName = kMenu;
    m_iMenuPosition = -2;
    m_sMenuItemName = item;
    m_iMenuItemPosition = -2;
    m_bMenuItemSeparatorBefore = false;
}

void CBeatToBeatReviewBase::OnRegister() {
    m_sOptionsFile = ConfigurationOptionsFile(CommMngr());
}

void CBeatToBeatReviewBase::ReceiveData(const char*, unsigned int, boost::any&) {
    // The recording is the run module's.
}

void CBeatToBeatReviewBase::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_Run.Measures().Recording() && m_Run.Measures().MeasuresAvailable());
}

Sordel::CQTAnalysisOptions CBeatToBeatReviewBase::SharedOptions() const {
    const Sordel::CQTAnalysisOptions* shared = m_Run.SharedOptions();
    return shared ? *shared : Sordel::CQTAnalysisOptions();
}

std::optional<CBeatToBeatReviewBase::SChoice> CBeatToBeatReviewBase::Choose(CHolter& recording, bool markers) {
    const Sordel::CQTAnalysisOptions options = SharedOptions();
    const std::vector<CLeadID> leads = ReviewLeads(recording, options.GetChnlMask());
    const std::vector<std::string> periods = ReviewPeriods(recording, options);
    std::unique_ptr<CPeriodAndLeadDlg> dialog =
        markers ? std::make_unique<CSelectUnmeasuredFamiliesDialog>(options, &m_Selection, leads, periods)
                : std::make_unique<CPeriodAndLeadDlg>(options, &m_Selection, leads, periods);
    if (dialog->DoModal() != Velt::Platform::IDOK)
        return std::nullopt;
    const auto& groups = recording.GetFamiliesGroups();
    // A choice outside the lists (no lead chosen) reviews nothing.
    if (m_Selection.m_iSelectedLead < 0 || m_Selection.m_iSelectedLead >= static_cast<int>(leads.size()) ||
        m_Selection.m_iSelectedGroup < 0 || m_Selection.m_iSelectedGroup >= static_cast<int>(groups.size()))
        return std::nullopt;
    return SChoice{groups[std::size_t(m_Selection.m_iSelectedGroup)].get(),
                   leads[std::size_t(m_Selection.m_iSelectedLead)]};
}

void CBeatToBeatReviewBase::Review(std::vector<CBeatsFamily*> families, const CLeadID& lead, const std::string& group,
                                   bool locked) {
    if (families.empty()) {
        Velt::Platform::MessageBox("No family found having the given criteria.", {}, Velt::Platform::MB_OK);
        return;
    }
    Velt::Core::CShortCutKeys* programKeys =
        CommMngr() ? CommMngr()->FindSharedObject(Shared::kShortCutKeysMap).value_or(nullptr) : nullptr;
    std::optional<Editing::CChangedDataDetails> details =
        ReviewFamilies(programKeys, std::move(families), SharedOptions(), m_Run.AskBriselFlag(), 0, lead, locked,
                       [&group](int) { return group; });
    if (!details || details->m_vFamilies.empty())
        return;
    // From this command: the recording status must not take the review for a run of the beat measures. The run
    // module measures the listed families' stores again when it receives the record.
    EnableOutBoundCommunication();
    SendData(kDataEdited, &*details);
}

CBeatToBeatReviewMeasures::CBeatToBeatReviewMeasures(CBeatByBeat& run)
    : CBeatToBeatReviewBase("10E_BeatToBeatreviewMeasuresModule", "Review Families", run) {}

void CBeatToBeatReviewMeasures::Execute() {
    CHolter* recording = m_Run.Measures().Recording();
    if (!recording || m_Run.IsRecordConfirmed())
        return;
    if (const auto choice = Choose(*recording, false))
        Review(AllFamilies(*choice->group), choice->lead, choice->group->GetName(), false);
}

CBeatToBeatSelectUnmeasuredModule::CBeatToBeatSelectUnmeasuredModule(CBeatByBeat& run)
    : CBeatToBeatReviewBase("10D_BeatToBeatSelectUnmeasuredModule", "Review Unmeasured Families", run) {}

void CBeatToBeatSelectUnmeasuredModule::OnRegister() {
    CBeatToBeatReviewBase::OnRegister();
    m_Selection.m_SelectedMeasureTypes = UnmeasuredCriteria();
}

void CBeatToBeatSelectUnmeasuredModule::Execute() {
    CHolter* recording = m_Run.Measures().Recording();
    if (!recording)
        return;
    if (const auto choice = Choose(*recording, true))
        Review(UnmeasuredFamilies(*choice->group, choice->lead, m_Selection.m_SelectedMeasureTypes), choice->lead,
               choice->group->GetName(), m_Run.IsRecordConfirmed());
}

} // namespace Velt::BeatByBeat
