// The strip editor page's strips for printing: the strips the user selects and the automatic ones, their dialogs,
// the stored strips of the recording, the strip pages the page draws for the report, and the page's settings file.

#include "modules/stripeditor/StripEditor.h"

#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/DlgSelectedStrips.h"
#include "modules/stripeditor/DlgStripDetails.h"
#include "modules/stripeditor/StripCaptions.h"
#include "modules/stripeditor/StripEditorOptionsFile.h"
#include "modules/stripeditor/StripReportPages.h"

#include "framework/DataIds.h"
#include "framework/ItemToPrint.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <cstring>

namespace Velt::StripEditor {

using namespace Velt::Platform;
using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Keys = Velt::Framework::SharedObjects;

namespace {

constexpr const char* kAlreadySelected = "The chosen strip has been already selected for printing!";
constexpr const char* kLongStripQuestion =
    "The selected strip is longer than 30 seconds and the selected printing mode is not 'Miniature'. This will "
    "generate a large amount of pages in the report.\r\nDo you want to proceed?";
constexpr const char* kNoStripFits = "The recording is too short for a strip of ECG.";
constexpr double kLongStripSeconds = 30.0;

// The senders whose edits replace so much that the automatic strips are chosen again.
const char* const kAnalysisSenders[] = {"06A_QuickScan",
                                        "06B_QuickScanPortion",
                                        "07A_RhythmClassifier",
                                        "07D_ArrhythmiaPermanentAfibModule",
                                        "07E_ArrhythmiaAnalysisDeleteAllRhythmsModule",
                                        "07C_ArrhythmiaAnalysisOnlyRhythmModule",
                                        "06F_ScanEngine"};

// A message without a sender counts as no analysis; the null test must come before strcmp.
bool IsAnalysisSender(const char* sender) {
    return sender && std::any_of(std::begin(kAnalysisSenders), std::end(kAnalysisSenders),
                                 [sender](const char* name) { return std::strcmp(sender, name) == 0; });
}

} // namespace

// ---- strips of spans ----

SStripFrame CStripEditor::StripFrame() const {
    SStripFrame frame;
    if (m_pRecording)
        frame = MakeStripFrame(*m_pRecording, false);
    // Set after MakeStripFrame, whose result replaces the whole frame and would overwrite it.
    // Without a recording the rest of the frame keeps its defaults.
    frame.multiline = Graphics::CViewOptions::IsStyleMultiline(m_ViewOptions.RhythmOptions.ViewOptions.ViewStyle);
    return frame;
}

bool CStripEditor::ComputeStripForSpan(double start, double end, CStripToPrint& strip, bool warn) {
    // Qualified because the plain name would find this member function again. Without a recording
    // the strip is left untouched and the result is false.
    return m_pRecording && StripEditor::ComputeStripForSpan(start, end, strip, warn, StripFrame());
}

bool CStripEditor::ComputeStripForAnnotations(const std::vector<const CECGAnnotation*>& annotations,
                                              CStripToPrint& strip, bool warn, double central) {
    return m_pRecording && StripEditor::ComputeStripForAnnotations(annotations, strip, warn, central, StripFrame());
}

// ---- selecting strips ----

void CStripEditor::SelectStripForPrinting(double position) {
    if (!m_pRecording || !m_Navigation.Page())
        return;
    // The view's annotations count from the window start; the strip is made in recording positions.
    std::vector<CECGAnnotation*> selection;
    // The annotations are copied before shifting, so the view's own objects keep their window
    // positions. With the window starting at sample 10000, an annotation at 250 becomes 10250 in
    // the copy.
    SelectedAnnotations(selection);
    std::vector<CECGAnnotation> inRecording;
    inRecording.reserve(selection.size());
    for (const CECGAnnotation* annotation : selection) {
        inRecording.push_back(*annotation);
        inRecording.back().Shift(double(m_Navigation.WindowStart()));
    }
    // These pointers refer to elements of inRecording, which must not grow or go away while they
    // are in use; hence the second loop after the copies are complete.
    std::vector<const CECGAnnotation*> annotations;
    for (const CECGAnnotation& annotation : inRecording)
        annotations.push_back(&annotation);
    CStripToPrint strip;
    if (!ComputeStripForAnnotations(annotations, strip, true, position)) {
        // Nothing undefined may reach the report or the recording's stored strips.
        MessageBox(kNoStripFits, {}, MB_OK);
        return;
    }
    m_pView->FlashInterval(strip.m_dStart, strip.m_dEnd);
    // Strips already selected are checked before the automatic ones: a duplicate ends here, with
    // nothing added or published.
    for (const CStripToPrint& selected : m_SelectedStrips) {
        if (selected.IsSameStrip(strip)) {
            MessageBox(kAlreadySelected, {}, MB_OK);
            Display(true);
            return;
        }
    }
    // Index of the matching automatic strip, or -1 for none. On a match the automatic strip
    // replaces the computed one, so the titles and layout it was given in MakeAutomaticStrips come
    // along.
    int fromAutomatic = -1;
    for (std::size_t i = 0; i < m_AutomaticStrips.size(); ++i) {
        if (m_AutomaticStrips[i].IsSameStrip(strip)) {
            strip = m_AutomaticStrips[i];
            fromAutomatic = int(i);
            break;
        }
    }
    // With the review shown the strip is taken without a dialog. A matching automatic strip then
    // stays in its list until RefreshAutomaticStrips sees that the selection changed and builds
    // the list again without it.
    if (m_bReviewShown) {
        m_SelectedStrips.push_back(strip);
    } else {
        // The dialog and the length handler both work on the local strip, so nothing reaches the
        // selected strips before OK. The scoped connection is destroyed before the dialog and the
        // strip, so the handler cannot outlive what it refers to.
        CDlgLabel dialog(&strip, m_pRecording, this);
        boost::signals2::scoped_connection length =
            dialog.m_sigLengthChanged.connect([this, &strip](int seconds) { ChangeStripLength(seconds, strip); });
        if (dialog.DoModal() == IDOK) {
            // A strip of exactly 30 seconds passes without the question, one of 45 seconds asks
            // unless its layout is miniature. Answering No leaves both lists as they were.
            if (strip.m_fLength > kLongStripSeconds && strip.m_nLayout != kLayoutMiniature &&
                MessageBox(kLongStripQuestion, {}, MB_YESNO) == IDNO) {
                Display(true);
                return;
            }
            m_SelectedStrips.push_back(strip);
            if (fromAutomatic >= 0)
                m_AutomaticStrips.erase(m_AutomaticStrips.begin() + fromAutomatic);
        }
    }
    // A cancelled dialog comes here too; PublishPrintStrips compares the stored strips and
    // announces an edit only if they differ.
    Display(true);
    PublishPrintStrips();
}

void CStripEditor::ChangeStripLength(int seconds, CStripToPrint& strip) {
    // A false result from the free function means there is no new span to show, so the redraw and
    // the flash are skipped.
    if (!m_pRecording || !StripEditor::ChangeStripLength(seconds, strip, StripFrame()))
        return;
    Display(true);
    m_pView->FlashInterval(strip.m_dStart, strip.m_dEnd);
}

void CStripEditor::OnViewSelectedStrips() {
    // The dialog gets copies, so anything but OK leaves the page's lists unchanged.
    StripList selected = m_SelectedStrips;
    StripList automatic = m_AutomaticStrips;
    // With a multiday analysis the dialog is given an empty automatic list. The same flag guards
    // the write-back below; without it that empty list would wipe the automatic strips.
    const bool multiday = IsMultidayAnalysisDone();
    if (multiday)
        automatic.clear();
    CDlgStripSelectedDetails dialog(&selected, &automatic, m_pRecording, this);
    boost::signals2::scoped_connection show =
        dialog.m_sigShowStrip.connect([this](const CStripToPrint& strip) { ShowStrip(strip); });
    if (dialog.DoModal() == IDOK) {
        m_SelectedStrips = selected;
        if (!multiday)
            m_AutomaticStrips = automatic;
        // Must follow the assignment above, as it publishes from m_SelectedStrips.
        PublishPrintStrips();
    }
    Display(true);
}

void CStripEditor::ShowStrip(const CStripToPrint& strip) {
    if (!m_pRecording || !strip.IsDefined())
        return;
    // A strip may begin before the recording does: a start of -200 shows the window from 0. The
    // window is moved first so that the flashed interval is in view.
    m_Navigation.SetWindowStart(std::max(0.0, strip.m_dStart), true);
    Display(true);
    m_pView->FlashInterval(strip.m_dStart, strip.m_dEnd);
}

void CStripEditor::LoadSelectedStrips() {
    // Cleared first, so that without a recording the list ends up empty and does not keep strips
    // of an earlier one.
    m_SelectedStrips.clear();
    if (m_pRecording)
        m_SelectedStrips = LoadStoredStrips(*m_pRecording, StripFrame());
}

void CStripEditor::PublishPrintStrips() {
    if (!m_pRecording)
        return;
    // This has to be a copy: a reference to the recording's strips would show the new state after
    // publishing, and the comparison below would find no change.
    const std::vector<CECGAnnotation> before = m_pRecording->GetStrips();
    PublishStoredStrips(*m_pRecording, m_SelectedStrips);
    if (m_pRecording->GetStrips() == before)
        return;
    // The strips are saved with the session: a changed choice is an edit that the exit asks to save, though not
    // one that undo takes back.
    Editing::CChangedDataDetails details;
    details.m_bNotUndoable = true;
    SendData(kDataEdited, &details);
}

// ---- automatic strips ----

bool CStripEditor::IsMultidayAnalysisDone() {
    // Without a communication manager there is no module to ask, and the analysis counts as not
    // multiday.
    if (!CommMngr())
        return false;
    return AskRegisteredModule<Editing::CHolterStatus>(kDataStatus, Names::kStatusModuleName).m_bMultidayAnalysis;
}

std::vector<SStripCandidate> CStripEditor::AutomaticStripCandidates() {
    if (!m_pRecording)
        return {};
    CWaitCursorScope wait;
    std::string folder = m_sConfigurationPath;
    // The shared configuration path is asked for when the page has no folder of its own; if it is
    // not set either, the folder stays empty.
    if (folder.empty() && CommMngr())
        folder = CommMngr()->FindSharedObject(Keys::kConfigurationPath).value_or(folder);
    const CAutomaticStripsOptions options = ReadAutomaticStripsOptions(AutomaticStripsPath(folder));
    return BuildAutomaticStripCandidates(*m_pRecording, options, m_TranslationTable,
                                         [](ANNOTATION_TYPE type, unsigned short language) {
                                             return Graphics::GetAnnotationString(CAnnotationID(type), language);
                                         });
}

// Turns candidates into the automatic strips. The candidates and the current selection are kept
// beside the result, because RefreshAutomaticStrips compares against them to decide whether the
// list is out of date.
void CStripEditor::MakeAutomaticStrips(std::vector<SStripCandidate> candidates) {
    m_AutomaticStrips.clear();
    // The page plan was made for the list just cleared. Without an entry, DrawStripReportPage
    // plans again from the new strips.
    m_ReportPlans.erase(kAutomaticStripsItem);
    m_AutomaticCandidates = std::move(candidates);
    m_AutomaticBesideSelected = m_SelectedStrips;
    // Loops over the member, since the parameter has been moved from.
    for (const SStripCandidate& candidate : m_AutomaticCandidates) {
        CStripToPrint strip;
        // Called without a warning, as no user action is behind it; a candidate that gives no
        // strip is left out.
        if (!ComputeStripForAnnotations({&candidate.annotation}, strip, false, 0))
            continue;
        // A strip the user took into the selected strips prints there, once.
        if (std::any_of(m_SelectedStrips.begin(), m_SelectedStrips.end(),
                        [&](const CStripToPrint& selected) { return selected.IsSameStrip(strip); }))
            continue;
        // Miniature strips keep their layout, any other layout becomes three leads.
        if (strip.m_nLayout != kLayoutMiniature)
            strip.m_nLayout = kLayoutThreeLeads;
        strip.m_Labels = candidate.titles;
        m_AutomaticStrips.push_back(strip);
    }
}

// Builds the list again even if the candidates are the same, which drops changes made to it in the
// dialog. RefreshAutomaticStrips is the variant that keeps them.
void CStripEditor::RebuildAutomaticStrips() {
    MakeAutomaticStrips(AutomaticStripCandidates());
}

void CStripEditor::RefreshAutomaticStrips() {
    std::vector<SStripCandidate> candidates = AutomaticStripCandidates();
    // A selected strip given back (deleted from the selected strips) is an automatic one again, as after reopening.
    const bool sameSelected =
        std::equal(m_SelectedStrips.begin(), m_SelectedStrips.end(), m_AutomaticBesideSelected.begin(),
                   m_AutomaticBesideSelected.end(),
                   [](const CStripToPrint& a, const CStripToPrint& b) { return a.IsSameStrip(b); });
    // When neither the selection nor the candidates changed, the list stays as it is, including
    // what the user changed in it through OnViewSelectedStrips.
    if (!sameSelected || !SameCandidates(candidates, m_AutomaticCandidates))
        MakeAutomaticStrips(std::move(candidates));
}

// ---- messages ----

bool CStripEditor::ReceiveStripData(const char* sender, unsigned int id, boost::any& data) {
    // Here the message carries one item whose page is to be drawn; in ProvideStripData the same id
    // asks for the list of printable items. It counts as handled even if the item belongs to
    // another module or the drawing fails.
    if (id == kDataPrePrint) {
        try {
            Velt::Framework::CItemToPrint* item = nullptr;
            Velt::Framework::CastData(data, item);
            if (item && (item->ItemId == kSelectedStripsItem || item->ItemId == kAutomaticStripsItem))
                DrawStripReportPage(*item);
        } catch (const std::exception& e) {
            // The report goes on with the page of the strips left empty.
            LogError(__FILE__, __LINE__, "The strips' report page was not drawn", e);
        }
        return true;
    }
    // The sender may be null, so it is tested before strcmp.
    if (id == kDataOptionsChanged && sender && std::strcmp(sender, CAutomaticStripOptionsModule::kModuleName) == 0) {
        RebuildAutomaticStrips();
        return true;
    }
    return false;
}

void CStripEditor::AfterStripData(const char* sender, unsigned int id) {
    switch (id) {
    case kDataClear:
        m_SelectedStrips.clear();
        m_AutomaticStrips.clear();
        // The kept candidates and selection go together with the lists, so a later refresh does
        // not compare with those of the previous recording.
        m_AutomaticCandidates.clear();
        m_AutomaticBesideSelected.clear();
        m_ReportPlans.clear();
        break;
    case kDataRecording:
        m_SelectedStrips.clear();
        m_AutomaticStrips.clear();
        m_ReportPlans.clear();
        m_AutomaticCandidates.clear();
        m_AutomaticBesideSelected.clear();
        // The stored strips must be loaded before the automatic ones are made: MakeAutomaticStrips
        // leaves out strips that are already selected, and with an empty selection they would
        // print twice.
        LoadSelectedStrips();
        RebuildAutomaticStrips();
        break;
    case kDataEdited:
    case kDataModifiersChanged:
        // Edits from other senders do not rebuild here; RefreshAutomaticStrips picks up their
        // effect when the report asks for its items.
        if (IsAnalysisSender(sender))
            RebuildAutomaticStrips();
        break;
    default:
        break;
    }
}

void CStripEditor::ProvideStripData(unsigned int id, boost::any& data) {
    try {
        if (id == kDataPrePrint) {
            std::vector<std::pair<std::string, int>>* items = nullptr;
            Velt::Framework::CastData(data, items);
            if (!items)
                return;
            // The report prints the strips of the recording as it stands: edits made since the strips were
            // chosen (a template relabelled, a run deleted) choose them again.
            RefreshAutomaticStrips();
            // Tested after the refresh, which can fill or empty the automatic list. An empty list
            // offers no item, so the report gets no entry for it.
            if (!m_SelectedStrips.empty())
                items->emplace_back("Selected strip", kSelectedStripsItem);
            if (!m_AutomaticStrips.empty())
                items->emplace_back("Automatic strip", kAutomaticStripsItem);
        } else if (id == kDataReportPageCount) {
            Velt::Framework::CItemToPrint* item = nullptr;
            Velt::Framework::CastData(data, item);
            if (item)
                CountStripReportPages(*item);
        }
    } catch (const std::exception&) {
        // The report goes on without the strips.
    }
}

// ---- report pages ----

void CStripEditor::CountStripReportPages(Velt::Framework::CItemToPrint& item) {
    const int kind = item.ItemId;
    // Creates the entry if the kind has none yet. A kind that is neither of the two items, or a
    // missing recording, leaves an empty plan and a page count of 0.
    StripReportPlan& plan = m_ReportPlans[kind];
    plan.clear();
    const StripList* strips = kind == kSelectedStripsItem    ? &m_SelectedStrips
                              : kind == kAutomaticStripsItem ? &m_AutomaticStrips
                                                             : nullptr;
    if (strips && m_pRecording)
        plan = PlanStripReportPages(*strips, m_pRecording->GetNumberOfLeads());
    item.PageCount = int(plan.size());
}

void CStripEditor::DrawStripReportPage(Velt::Framework::CItemToPrint& item) {
    if (!m_pRecording)
        return;
    const int kind = item.ItemId;
    // The plan is missing if no count was asked for or if MakeAutomaticStrips erased it. It is
    // made through a temporary item, so the caller's PageCount is not changed.
    if (!m_ReportPlans.count(kind)) {
        Velt::Framework::CItemToPrint count = {};
        count.ItemId = kind;
        CountStripReportPages(count);
    }
    const StripReportPlan& plan = m_ReportPlans[kind];
    // A plan of three pages accepts the indexes 0 to 2. The negative test comes first because the
    // cast would turn -1 into a huge number.
    if (item.PageIndex < 0 || std::size_t(item.PageIndex) >= plan.size())
        return;
    // An unknown kind has an empty plan and has already returned above, so whatever is not the
    // selected item here is the automatic one.
    const StripList& strips = kind == kSelectedStripsItem ? m_SelectedStrips : m_AutomaticStrips;
    StripEditor::DrawStripReportPage(item, kind, *m_pRecording, strips, plan[std::size_t(item.PageIndex)],
                                     m_ViewOptions.RhythmOptions, m_TranslationTable);
}

// ---- shortcut features and the toolbar ----

bool CStripEditor::OnStripShortcut(const std::string& feature) {
    if (feature == "SelectStripForPrinting") {
        double position = -1;
        // The strip is centred on the mouse pointer, or on the window when the pointer is not over the ECG.
        if (!m_pView->GetSamplePositionAt(position, CPoint(-1, -1)) || position < 0)
            position = double(m_Navigation.GetHalfPageSamples());
        // Both ways of finding the position count from the window start, while
        // SelectStripForPrinting expects recording positions: a pointer at 300 in a window
        // starting at 5000 gives 5300.
        SelectStripForPrinting(position + double(m_Navigation.WindowStart()));
        return true;
    }
    if (feature == "ReviewSelectStripForPrinting") {
        OnViewSelectedStrips();
        return true;
    }
    return false;
}

// ---- the settings file ----

std::string CStripEditor::OptionsFilePath() const {
    return StripEditorOptionsPath(m_sConfigurationPath);
}

void CStripEditor::ReadOptionsFile() {
    ReadStripEditorOptions(OptionsFilePath(), {m_bCenterCurrentBeat, m_ViewOptions, m_bDisplayOverviewView,
                                               m_OverviewOptions, m_OrigInfoToDisplay, m_bReviewMeasuresMode,
                                               m_fTemplateMimicSeconds, m_fTemplateMimicMVolts});
    // Copied after a failed read as well, so that the shown labels match the stored choice in
    // either case.
    m_InfoToDisplay = m_OrigInfoToDisplay;
}

void CStripEditor::SaveOptions() {
    // The file never holds the mimic layout: the options from before it stand in for it.
    Graphics::CECGViewOptions& stored = m_bMimicTemplateLayout ? m_SavedViewOptions : m_ViewOptions;
    WriteStripEditorOptions(OptionsFilePath(), {m_bCenterCurrentBeat, stored, m_bDisplayOverviewView, m_OverviewOptions,
                                                m_OrigInfoToDisplay, m_bReviewMeasuresMode, m_fTemplateMimicSeconds,
                                                m_fTemplateMimicMVolts});
}

} // namespace Velt::StripEditor
