/*
 * Turns the loaded Holter recording into a printed report or a PDF, from the menu dialog or from
 * the command line. Framework data calls set or clear the recording, and both routes refuse one
 * without RR values. Each then gathers the pages other modules offer, loads the options, asks for
 * the page counts and builds a CReportDocument that draws the pages. The order matters: the
 * document copies the options and items, so later changes don't reach it. Options, items and
 * recording are shared members, and the batch flag decides whether ShowMessage writes to the
 * console or opens a box.
 */
#include "modules/reportmaker/ReportMaker.h"

#include "analysis/QTAnalysisOptions.h"
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "framework/CommandLineRun.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/holterreport/HolterCategory.h"
#include "graphics/report/FormattedText.h"
#include "logging/Logger.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "platform/gdi/GdiConstants.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PrintDialog.h"

#include <QPrinter>

#include <boost/program_options.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string_view>

namespace po = boost::program_options;

namespace Velt::ReportMaker {

using namespace Velt::Framework::DataIds;
using namespace Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

const char* const kNoData = "No data available for printing.\nReport cannot be created!";
const char* const kSettingsNotSet = "'ReportSetting' not set or not correctly formatted. Report cannot be printed.";
const char* const kCannotSave = "Cannot save the PDF file!";
// "Cannot save the PDF file!" and why, said once: the document's own reason may begin with the same words.
std::string CannotSaveText(const std::string& why, const char* separator) {
    constexpr std::string_view kSameWords = "Cannot save the PDF file ";
    const std::string_view reason = std::string_view(why).substr(0, kSameWords.size()) == kSameWords
                                        ? std::string_view(why).substr(kSameWords.size())
                                        : std::string_view(why);
    // The views point into why, so the result is built as a string of its own before returning.
    return std::string(kCannotSave) + separator + std::string(reason);
}

// Asked before printing or saving more than 20 pages; any answer but Yes drops the job.
const char* const kLargeReport =
    "The selected report printing options will generate a large amount of pages.\r\nDo you want to proceed?";

} // namespace

CReportMaker::CReportMaker() : CCommandModule("UM_Report") {
    m_sMenuName = "File";
    m_sMenuItemName = "Print Report";
    m_iMenuItemPosition = -2;
    m_bMenuItemSeparatorBefore = true;
    m_uiToolbarButtonPosition = 5;
    m_bToolbarButtonSeparatorBefore = true;
    m_bToolbarButtonSeparatorAfter = false;
}

CReportMaker::~CReportMaker() = default;

// Without a communication manager there is no configuration folder, so neither path is set and no
// file is touched.
void CReportMaker::OnRegister() {
    if (!CommMngr())
        return;
    std::string folder;
    CommMngr()->GetSharedObject(Shared::kConfigurationPath, folder);
    // The folder and the name are simply joined, so the shared path has to end with a separator:
    // "/conf/" gives "/conf/PredefinedReportStrings.txt". Opening the file for appending creates
    // it when missing and leaves its content alone.
    m_sPredefinedStringsPath = folder + "PredefinedReportStrings.txt";
    { std::ofstream touch(m_sPredefinedStringsPath, std::ios::app); }
    m_sOptionsFilePath = folder + "ReportMaker.ini";
    // A missing file is made with the defaults; a file that cannot be read is kept as the user left it.
    if (!std::filesystem::exists(m_sOptionsFilePath) && !LoadOptions(m_sOptionsFilePath))
        SaveOptions(m_sOptionsFilePath);
    else
        LoadOptions(m_sOptionsFilePath);
}

bool CReportMaker::IsRecordConfirmed() {
    try {
        EnableOutBoundCommunication();
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName).m_eStatus ==
               Velt::Editing::CONFIRMED;
    } catch (const std::exception&) {
        return false; // without a status module no record is confirmed
    }
}

// Collects what the report says about the analyses done, from two independent sources: the status
// module, and the option objects the program shares. Either may be missing; the fields it would
// have filled then keep their defaults. The option values are copied, so the result doesn't depend
// on the shared objects afterwards.
SAnalysisState CReportMaker::AskAnalysisState() {
    SAnalysisState state;
    try {
        EnableOutBoundCommunication();
        const auto status = AskRegisteredModule<Velt::Editing::CHolterStatus>(kDataStatus, kStatusModuleName);
        state.SoftwareText = status.GetProcessingText();
        state.BeatDetection = status.m_bBeatDetection;
        state.RhythmAnalysis = status.m_bRhythmAnalysis;
        state.BeatMeasure = status.m_bBeatToBeat;
        state.Multiday = status.m_bMultidayAnalysis;
    } catch (const std::exception&) {
        // Without a status module the report shows no analysis step as done.
    }
    if (!CommMngr())
        return state;
    // value_or(nullptr) makes an object that isn't shared and one shared as a null pointer look
    // the same: the optional settings stay unset and the channel mask stays 0.
    if (Sordel::CQTAnalysisOptions* qt = CommMngr()->FindSharedObject(Shared::kQTAnalysisOptions).value_or(nullptr)) {
        state.STChannelMask = qt->GetChnlMask();
        // Filled by position, and all six fields are ints, so the compiler would not notice a
        // swap. The order must match the declaration of SBeatMeasure.
        state.BeatMeasureOptions = SAnalysisState::SBeatMeasure{
            qt->GetChnlMask(),        qt->GetAnalyzeVM(),           qt->GetTimeBinDimension(),
            qt->GetStartSTEPWindow(), qt->GetNrOfElevationPoints(), qt->GetElevationPointsInterval()};
    }
    if (Sordel::CVeltBeatDetectorOptions* bd =
            CommMngr()->FindSharedObject(Shared::kBeatDetectorOptions).value_or(nullptr))
        state.BeatDetectionOptions =
            SAnalysisState::SBeatDetection{bd->GetChnlMask(), bd->GetNoiseDetectorSensitivity()};
    if (Sordel::CVELTRhythmAnalysisOptions* ra =
            CommMngr()->FindSharedObject(Shared::kRhythmAnalysisOptions).value_or(nullptr)) {
        SAnalysisState::SRhythmAnalysis o;
        o.PrematureIndex = ra->GetPrematureIndex();
        o.RRpWindowSize = ra->GetRRpWindowSize();
        o.ProlongedRRInterval = ra->GetProlongedRRInterval();
        o.PauseThreshold = ra->GetPauseThreshold();
        o.BradyThreshold = ra->GetBradyThreshold();
        o.BradyDuration = ra->GetBradyDuration();
        o.VentricularTachyThreshold = ra->GetVentricularTachyThreshold();
        o.SupraVentricularTachyThreshold = ra->GetSupraVentricularTachyThreshold();
        o.TachyDuration = ra->GetTachyDuration();
        o.AfibDuration = ra->GetAfibDuration();
        state.RhythmAnalysisOptions = o;
    }
    return state;
}

// Reads options and item settings from the file into the members. On failure it returns before
// touching the multiday mode, and the caller decides what to do with the options.
bool CReportMaker::LoadOptions(const std::string& path) {
    if (!LoadReportOptions(path, m_Options, m_ReportItems))
        return false;
    // Multiday mode is a property of the recording, not a user setting, so whatever the file holds
    // is discarded. It is on when the status module reports a multiday analysis or the recording
    // is too long for the rhythm analysis, and off without a recording.
    m_Options.MultidayMode = false;
    if (m_pRecording)
        m_Options.MultidayMode = AskAnalysisState().Multiday || Velt::IsTooLongForRhythmAnalysis(m_pRecording);
    return true;
}

// The test that must pass before the dialog opens or the command line prints. It is also false
// without a recording, so callers that got true may dereference the recording.
bool CReportMaker::HasRRValues() const {
    if (!m_pRecording)
        return false;
    // Asked without making the beats' packed values annotations.
    return m_pRecording->GetAnnotationSet().HasAnnotationOfType(Velt::AnnotationSpecification::AT_RR_VALUE);
}

// In batch mode a message box would wait for a user who may not be there, so the text goes to the
// console instead.
void CReportMaker::ShowMessage(const std::string& text) {
    if (m_bBatchMode)
        std::cout << text << std::endl;
    else
        Velt::Platform::MessageBox(text, {}, Velt::Platform::MB_OK);
}

// Needs a recording, which callers check first. The document keeps a reference to it, and the
// drawing callback captures this module, so the document must not outlive either. Page counts are
// copied with the items: call CountPages before this whenever the selection may have changed.
CReportDocument CReportMaker::MakeDocument() {
    return CReportDocument(
        *m_pRecording, m_Options, AskAnalysisState(), m_ReportItems, [this](Velt::Framework::CItemToPrint& request) {
            // A module that fails to draw leaves its page empty.
            try {
                EnableOutBoundCommunication();
                // The request goes by pointer to the one module that owns the item, which fills in
                // the picture and words in place.
                SendData(kDataPrePrint, &request, request.ModuleName);
            } catch (const std::exception& e) {
                LogError(__FILE__, __LINE__, "The report page of " + request.ModuleName + " is left empty", e);
            }
        });
}

// Rebuilds the item list by asking every other registered module what it can print. False means a
// module demanded a stop and the report should not go on; a module that merely fails is skipped.
// Page counts are not asked here but in CountPages.
bool CReportMaker::CollectReportItems() {
    // The selections the options file keeps per module stay with the module's items.
    std::map<std::string, bool> selected;
    for (const ReportItem& item : m_ReportItems)
        selected[item.ModuleName] = item.Selected;
    m_ReportItems.clear();
    if (!CommMngr())
        return true;
    std::vector<std::string> modules;
    CommMngr()->GetRegisteredModules(modules);
    // Sorting fixes the order of the items, and with it the order of their pages in the report,
    // whatever order the modules registered in.
    std::sort(modules.begin(), modules.end(), CompareModuleNames);
    EnableOutBoundCommunication();
    for (const std::string& module : modules) {
        if (module == Name())
            continue;
        std::vector<std::pair<std::string, int>> offered;
        try {
            AskData(kDataPrePrint, &offered, module);
        } catch (const std::exception& e) {
            // One module that cannot say what it offers leaves its pages out, not the whole report.
            if (auto* logger = GetLogger())
                logger->Log(Velt::Logging::WARNING, __FILE__, __LINE__,
                            "Report pages of " + module + " left out: " + e.what());
            continue;
        }
        for (const auto& [caption, id] : offered) {
            // This id is a signal, not an item. Its caption, if there is one, is the reason shown
            // to the user, and no further module is asked.
            if (id == kPrePrintStop) {
                if (!caption.empty())
                    ShowMessage(caption);
                return false;
            }
            ReportItem item;
            item.ModuleName = module;
            item.Caption = caption;
            item.ItemId = id;
            if (const auto kept = selected.find(module); kept != selected.end())
                item.Selected = kept->second;
            m_ReportItems.push_back(std::move(item));
        }
    }
    return true;
}

// Asks the owning module of each selected item how many pages it needs in the current report
// language. Unselected items are passed over and keep their former count.
void CReportMaker::CountPages() {
    EnableOutBoundCommunication();
    for (ReportItem& item : m_ReportItems) {
        if (!item.Selected)
            continue;
        Velt::Framework::CItemToPrint request;
        request.ModuleName = item.ModuleName;
        request.ItemId = item.ItemId;
        request.Language = m_Options.Language;
        try {
            AskData(kDataReportPageCount, &request, item.ModuleName);
        } catch (const std::exception&) {
            // A module that cannot answer gets no pages, while the rest of the report goes on.
            // Negative answers are also raised to 0 below, so that page numbering never runs
            // backwards.
            request.PageCount = 0;
        }
        item.PageCount = std::max(0, request.PageCount);
    }
}

// Prints without any dialog. The reason for a failure goes to out and the result tells the caller
// whether the run succeeded.
bool CReportMaker::PrintFromCommandLine(const std::string& pdfPath, const std::string& settingsPath,
                                        std::ostream& out) {
    // A failed load may leave the options half changed, so they are put back from this copy. After
    // a successful load the new settings stay in force.
    const CReportMakerOptions saved = m_Options;
    if (!LoadOptions(settingsPath)) {
        m_Options = saved;
        out << kSettingsNotSet << std::endl;
        return false;
    }
    if (!HasRRValues()) {
        out << kNoData << std::endl;
        return false;
    }
    // Progress for the console only: what goes to out is the reason a failed run gives on standard error.
    std::cout << "Printing report...." << std::endl;
    CountPages();
    try {
        CReportDocument document = MakeDocument();
        document.WritePdf(pdfPath);
    } catch (const std::exception& e) {
        out << CannotSaveText(e.what(), "\n") << std::endl;
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(pdfPath).parent_path();
    m_Options.InitialDirectory = folder.string();
    out << "Report printed" << std::endl;
    return true;
}

// Takes in the recording, its removal and the command line. For the length of the call the module
// is in batch mode, so messages raised on the way, such as a module's stop reason, go to the
// console.
void CReportMaker::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    m_bBatchMode = true;
    // Resets the flag in its destructor, so early returns and exceptions also end batch mode.
    // Otherwise later messages from the dialog would go to the console unseen.
    struct SBatchEnd {
        bool& flag;
        ~SBatchEnd() { flag = false; }
    } end{m_bBatchMode};
    if (uiDataId == kDataClear) {
        m_pRecording = nullptr;
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_pRecording);
    } else if (uiDataId == kDataCommandLineCheck) {
        Velt::Framework::CheckSettingsFileOption(
            "ReportSetting", data, [](const std::string& path) { return CheckReportOptionsFile(path).Text(); });
    } else if (uiDataId == kDataCommandLine) {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        // Other command line runs arrive here too; without printReport there is nothing for this
        // module to do.
        if (!map || !map->count("printReport"))
            return;
        EnableOutBoundCommunication();
        CollectReportItems();
        const std::string settings = map->count("ReportSetting") ? (*map)["ReportSetting"].as<std::string>() : "";
        const std::string pdf = (*map)["printReport"].as<std::string>();
        Velt::Framework::RunOrFailCommandLine(std::cout, "The report was not printed", [&](std::ostream& out) {
            return PrintFromCommandLine(pdf, settings, out);
        });
    }
}

// Answers two questions and ignores all other ids: it is never an active modifier, and it adds its
// options to the command line. The option names must stay equal to those ReceiveData looks up.
void CReportMaker::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataModifierState) {
        bool* active = nullptr;
        try {
            Velt::Framework::CastData(data, active);
        } catch (const std::exception&) {
            return;
        }
        if (active)
            *active = false;
        return;
    }
    if (uiDataId != kDataCommandLine)
        return;
    po::options_description* description = nullptr;
    Velt::Framework::CastData(data, description);
    if (!description)
        return;
    po::options_description group("Report options", 80);
    group.add_options()("printReport", po::value<std::string>(), "Print report to the given PDF file")(
        "ReportSetting", po::value<std::string>(), "Path to Report Setting INI file");
    // add stores a copy of the group, so the local one may go out of scope.
    description->add(group);
}

// Only the presence of a recording is tested here; missing RR values are reported when the command
// runs.
void CReportMaker::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pRecording != nullptr);
}

// Asks the modules for their page counts again each time, so the total follows the current
// selection.
int CReportMaker::GetPageCount() {
    if (!m_pRecording)
        return 0;
    CountPages();
    return MakeDocument().TotalPageCount();
}

// Builds a new document for each page, so the preview follows the current options. It does not ask
// for page counts itself but uses those of the last CountPages.
void CReportMaker::DrawPreviewPage(int page, Velt::Platform::CRect rect, Velt::Platform::CDC* dc, float s) {
    if (!m_pRecording)
        return;
    MakeDocument().PrintReportPage(dc, rect, page, s);
}

// Makes plain text lines of the analysis data for the dialog. Two-part lines are split into a left
// and a right column, and the result lists the whole left column, an empty line, then the right
// one.
std::vector<std::string> CReportMaker::BuildDialogAnalysisText() {
    std::vector<std::string> lines;
    if (!m_pRecording)
        return lines;
    Velt::Graphics::CHolterCategory analysis(Velt::Graphics::HC_ANALYSIS_DATA, 100, 9);
    lines = analysis.Items(m_pRecording);
    for (std::string& line : BuildAnalysisLines(*m_pRecording, 9, m_Options.MultidayMode))
        lines.push_back(std::move(line));
    std::vector<std::string> left, right;
    for (std::string line : lines) {
        // Each cell's opening tag goes; its closing tag becomes a separator.
        for (std::size_t open = line.find("<cell"); open != std::string::npos; open = line.find("<cell")) {
            const std::size_t end = line.find('>', open);
            line.erase(open, end == std::string::npos ? std::string::npos : end - open + 1);
            const std::size_t close = line.find("</cell");
            if (close != std::string::npos) {
                const std::size_t closeEnd = line.find('>', close);
                line.replace(close, closeEnd == std::string::npos ? std::string::npos : closeEnd - close + 1, " | ");
            }
        }
        Velt::Graphics::CleanFormattedTxt(line);
        std::vector<std::string> parts;
        std::size_t from = 0;
        // Cuts at every tab or line break and always yields at least one part, so parts[0] exists
        // below. "Mean\t72" gives "Mean" for the left column and "72" for the right.
        while (true) {
            const std::size_t cut = line.find_first_of("\t\n", from);
            parts.push_back(line.substr(from, cut == std::string::npos ? cut : cut - from));
            if (cut == std::string::npos)
                break;
            from = cut + 1;
        }
        // An empty line goes into both columns, so the gap between groups shows in each.
        if (line.empty()) {
            left.emplace_back();
            right.emplace_back();
            continue;
        }
        left.push_back(parts[0]);
        if (parts.size() == 2)
            right.push_back(parts[1]);
    }
    left.emplace_back();
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Prints through the system's print dialog. Cancelling, or declining the large report question,
// also returns true; false means that the printer refused the document or a page.
bool CReportMaker::Print() {
    CReportDocument document = MakeDocument();
    Velt::Platform::CPrintDialog dialog(Velt::Platform::FALSE, Velt::Platform::PD_RETURNDC |
                                                                   Velt::Platform::PD_NOSELECTION |
                                                                   Velt::Platform::PD_HIDEPRINTTOFILE);
    QPrinter& printer = dialog.Printer();
    printer.setFromTo(1, document.TotalPageCount());
    if (dialog.DoModal() != Velt::Platform::IDOK)
        return true;
    int from = printer.fromPage(), to = printer.toPage();
    // The page range is 0 when the user chose none, which stands for the whole report.
    if (from <= 0 || to <= 0) {
        from = 1;
        to = document.TotalPageCount();
    }
    // Both ends count: pages 1 to 20 are 20 pages and print at once, 1 to 21 bring up the
    // question.
    if (std::abs(to - from + 1) > 20 &&
        Velt::Platform::MessageBox(kLargeReport, {}, Velt::Platform::MB_YESNO) != Velt::Platform::IDYES)
        return true;
    // Makes the whole sheet the drawing area, with its origin at the paper's corner, so it has to
    // be set before the size is read below.
    printer.setFullPage(true);
    const std::string path = m_pRecording->GetFilePath();
    const std::string name = path.substr(0, path.rfind('.')) + "-Report";
    Velt::Platform::CWaitCursorScope wait;
    Velt::Platform::CDC dc;
    dc.AttachDevice(&printer, true);
    const int width = dc.GetDeviceCaps(Velt::Platform::HORZRES), height = dc.GetDeviceCaps(Velt::Platform::VERTRES);
    const int millimetres = dc.GetDeviceCaps(Velt::Platform::HORZSIZE);
    // Pixels per millimetre, the scale the pages are drawn at: 2480 pixels across 210 mm give
    // about 11.8. A device that reports no width gets 1 rather than a division by zero.
    const float s = millimetres > 0 ? float(width) / float(millimetres) : 1.0f;
    bool ok = dc.StartDoc(name) > 0;
    // The first step that fails clears ok, which ends the loop and has the document aborted
    // instead of finished.
    for (int page = from; ok && page <= to; ++page) {
        ok = dc.StartPage() > 0;
        if (ok)
            document.PrintReportPage(&dc, Velt::Platform::CRect(0, 0, width, height), page, s);
        ok = ok && dc.EndPage() > 0;
    }
    if (!ok)
        dc.AbortDoc();
    else
        ok = dc.EndDoc() > 0;
    // A printer that refuses the document or a page is said so, never taken as printed.
    if (!ok)
        ShowMessage("Printing the report failed.");
    return ok;
}

// Returns true only when the complete file was written. A stop by the user gives false without a
// message, because failure then stays empty.
bool CReportMaker::SavePdf(const std::string& path) {
    CReportDocument document = MakeDocument();
    bool written = false;
    std::string failure;
    // Runs on the dialog's worker, so an exception must not leave it; its text is kept and shown
    // once the dialog has closed.
    const auto write = [&] {
        try {
            written = document.WritePdf(path);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    };
    {
        // The pages are drawn and compressed on the dialog's worker while the window shows how far it got; Stop
        // ends it before the next page, writing nothing.
        Velt::Platform::CWaitCursorScope wait;
        Velt::Graphics::CProgressDialog dialog("Saving pdf report", Velt::Graphics::CProgressDialog::MOD_JOB_PROGRESS,
                                               true, 500);
        // The document is both the work and the source of its progress, so it is declared outside
        // this block and outlives the dialog.
        dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob(write, "", document,
                                                                  [&document] { return document.GetOutputStatus(); }));
        dialog.DoModal();
    }
    // The user is told why, so that another folder or name can be chosen.
    if (!failure.empty())
        ShowMessage(CannotSaveText(failure, "\n\n"));
    m_Options.InitialDirectory = std::filesystem::path(path).parent_path().string();
    return written;
}

// The menu command, from the checks through the dialog to the output. Items are collected before
// the options are loaded, because loading works on the item list as well.
void CReportMaker::Execute() {
    if (!HasRRValues()) {
        ShowMessage(kNoData);
        return;
    }
    if (!CollectReportItems())
        return;
    LoadOptions(m_sOptionsFilePath);
    const std::vector<std::string> analysis = BuildDialogAnalysisText();
    // Has to follow LoadOptions, which would otherwise put the file's value back.
    if (Velt::IsTooLongForRhythmAnalysis(m_pRecording))
        m_Options.FullDisclosure = -1;
    std::string path = m_pRecording->GetFilePath();
    CPrintReportDialog dialog(m_Options, path, m_ReportItems, m_pRecording->GetAnnotatedECG(), m_sPredefinedStringsPath,
                              analysis, this);
    dialog.SetRecordConfirmed(IsRecordConfirmed());
    dialog.DoModal();
    // The selection may have changed in the dialog, and Print builds its document without
    // counting, so the counts are renewed here first.
    if (dialog.ResultCode() != 0)
        CountPages();
    if (dialog.ResultCode() == CPrintReportDialog::RESULT_PRINT) {
        Print();
    } else if (dialog.ResultCode() == CPrintReportDialog::RESULT_PDF) {
        const int pages = GetPageCount();
        if (std::abs(pages) <= 20 ||
            Velt::Platform::MessageBox(kLargeReport, {}, Velt::Platform::MB_YESNO) == Velt::Platform::IDYES)
            SavePdf(path);
    }
    // Edits made in the dialog are announced whichever way it was closed, and marked as not
    // undoable. The options are likewise saved even when nothing was printed.
    if (dialog.DataChanged()) {
        Velt::Editing::CChangedDataDetails details;
        details.m_bNotUndoable = true;
        EnableOutBoundCommunication();
        SendData(kDataEdited, &details);
    }
    SaveOptions(m_sOptionsFilePath);
}

} // namespace Velt::ReportMaker

// Stands outside the namespaces, so the class is given by its full name.
VELT_EXPORT_MODULE_CLASS(Velt::ReportMaker::CReportMaker)
