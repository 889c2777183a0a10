#include "modules/reportmaker/ReportMaker.h"

#include "framework/CommandLineFailure.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/editing/HolterStatus.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"

#include <boost/program_options.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace po = boost::program_options;

namespace Velt::ReportMaker {

using namespace Velt::Framework::DataIds;
using namespace Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;

namespace {

const char* const kNoData = "No data available for printing.\nReport cannot be created!";
const char* const kSettingsNotSet = "'ReportSetting' not set or not correctly formatted. Report cannot be printed.";
const char* const kCannotSave = "Cannot save the PDF file!";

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

void CReportMaker::OnRegister() {
    if (!CommMngr())
        return;
    std::string folder;
    CommMngr()->GetSharedObject(Shared::kConfigurationPath, folder);
    m_sPredefinedStringsPath = folder + "PredefinedReportStrings.txt";
    { std::ofstream touch(m_sPredefinedStringsPath, std::ios::app); }
    m_sOptionsFilePath = folder + "ReportMaker.ini";
    // A missing file is made with the defaults; a file that cannot be read is kept as the user left it.
    if (!std::filesystem::exists(m_sOptionsFilePath) && !LoadOptions(m_sOptionsFilePath))
        SaveOptions(m_sOptionsFilePath);
    else
        LoadOptions(m_sOptionsFilePath);
}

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
    return state;
}

bool CReportMaker::LoadOptions(const std::string& path) {
    if (!LoadReportOptions(path, m_Options, m_ReportItems))
        return false;
    m_Options.MultidayMode = false;
    if (m_pRecording)
        m_Options.MultidayMode = AskAnalysisState().Multiday || Velt::IsTooLongForRhythmAnalysis(m_pRecording);
    return true;
}

bool CReportMaker::HasRRValues() const {
    if (!m_pRecording)
        return false;
    return !m_pRecording->GetAnnotationSet()
                .GetAnnotationsOfType(Velt::AnnotationSpecification::AT_RR_VALUE)
                .empty();
}

void CReportMaker::ShowMessage(const std::string& text) {
    if (m_bBatchMode)
        std::cout << text << std::endl;
    else
        Velt::Platform::MessageBox(text, {}, Velt::Platform::MB_OK);
}

CReportDocument CReportMaker::MakeDocument() { return CReportDocument(*m_pRecording, m_Options, AskAnalysisState()); }

bool CReportMaker::PrintFromCommandLine(const std::string& pdfPath, const std::string& settingsPath,
                                        std::ostream& out) {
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
    out << "Printing report...." << std::endl;
    try {
        CReportDocument document = MakeDocument();
        document.WritePdf(pdfPath);
    } catch (const std::exception& e) {
        out << kCannotSave << "\n" << e.what() << std::endl;
        return false;
    }
    const std::filesystem::path folder = std::filesystem::path(pdfPath).parent_path();
    m_Options.InitialDirectory = folder.string();
    out << "Report printed" << std::endl;
    return true;
}

void CReportMaker::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    m_bBatchMode = true;
    struct SBatchEnd {
        bool& flag;
        ~SBatchEnd() { flag = false; }
    } end{m_bBatchMode};
    if (uiDataId == kDataClear) {
        m_pRecording = nullptr;
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_pRecording);
    } else if (uiDataId == kDataCommandLine) {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        if (!map || !map->count("printReport"))
            return;
        EnableOutBoundCommunication();
        const std::string settings = map->count("ReportSetting") ? (*map)["ReportSetting"].as<std::string>() : "";
        if (!PrintFromCommandLine((*map)["printReport"].as<std::string>(), settings, std::cout))
            throw Velt::Framework::CCommandLineFailure("The report was not printed");
    }
}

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
    description->add(group);
}

void CReportMaker::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) { pCmdUI->Enable(m_pRecording != nullptr); }

void CReportMaker::Execute() {
    if (!HasRRValues()) {
        ShowMessage(kNoData);
        return;
    }
    LoadOptions(m_sOptionsFilePath);
    Velt::Platform::CFileDialog dialog(false, "pdf", nullptr, Velt::Platform::OFN_HIDEREADONLY |
                                                                 Velt::Platform::OFN_OVERWRITEPROMPT,
                                       "PDF files (*.pdf)|*.pdf||");
    if (dialog.DoModal() == Velt::Platform::IDOK) {
        try {
            CReportDocument document = MakeDocument();
            document.WritePdf(dialog.GetPathName());
            m_Options.InitialDirectory = std::filesystem::path(dialog.GetPathName()).parent_path().string();
        } catch (const std::exception&) {
            ShowMessage(kCannotSave);
        }
    }
    SaveOptions(m_sOptionsFilePath);
}

} // namespace Velt::ReportMaker

VELT_EXPORT_MODULE_CLASS(Velt::ReportMaker::CReportMaker)
