/*
 * Provides two HRV menu commands, one writing the measures to a CSV file and one showing them in a
 * table. Both work on one shared library holding the recording, the results and the options, so a
 * computation or a chosen folder in one is seen by the other. Messages from the program set or
 * clear the recording and mark the results stale after an edit. The export also runs from the
 * command line, where failure is reported by an exception instead of a message box.
 */
#include "modules/hrvmetrics/HrvMetrics.h"

#include "modules/hrvmetrics/HrvTableDlg.h"

#include "framework/CommandLineFailure.h"
#include "framework/DataIds.h"
#include "graphics/dialogs/FileBrowser.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/Holter.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"

#include <boost/program_options.hpp>

#include <iostream>

namespace po = boost::program_options;

namespace Velt::HrvMetrics {

using namespace Velt::Framework::DataIds;
using namespace Velt::AnnotationSpecification;

CHrvMetricsBase::CHrvMetricsBase(const char* name, SHrvLibrary& library) : CCommandModule(name), m_Library(library) {
    m_sMenuName = "HRV";
    m_iMenuPosition = -2;
    m_bMenuItemSeparatorBefore = false;
}

void CHrvMetricsBase::RefreshAnnotations() {
    try {
        Hrv::UpdateHRVAnnotations(m_Library.recording);
    } catch (const std::exception&) {
        // An RR value that is not a number: the measures are not available, the recording opens all the same.
    }
}

// Runs on the library both commands share, so handling the same message twice must do no harm. The
// recording is a borrowed pointer: it is dropped on clear, together with the validity of the
// results.
void CHrvMetricsBase::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear) {
        m_Library.recording = nullptr;
        m_Library.results.SetStale();
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_Library.recording);
    } else if (uiDataId == kDataEdited) {
        m_Library.results.SetStale();
    }
}

void CHrvMetricsBase::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataModifierState) {
        // Stays null when the requester passed no pointer to fill, and the answer is then skipped.
        bool* answer = nullptr;
        Velt::Framework::CastData(data, answer);
        if (answer)
            *answer = true;
    }
}

void CHrvMetricsBase::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    // Asked whether there are RR values, not for one: the set keeps most of them packed.
    pCmdUI->Enable(m_Library.recording && m_Library.recording->GetAnnotationSet().HasAnnotationOfType(AT_RR_VALUE));
}

// Without a recording this does nothing and reports nothing. Exceptions from the computation pass
// through, so the caller has to catch them.
void CHrvMetricsBase::ComputeHRV() {
    if (m_Library.recording)
        m_Library.results.Compute(*m_Library.recording, m_Library.options);
}

// Brings both kinds of failure into one result: a refusal returned by Export gets the path added,
// and an exception gives its own text. A default-made CResult stands for success.
CResult CHrvMetricsBase::ExportHRV(const std::string& path) {
    if (!m_Library.recording)
        return CResult::Failed("no recording is open");
    try {
        if (const CResult written = m_Library.results.Export(*m_Library.recording, m_Library.options, path); !written)
            return CResult::Failed("the file " + path + " cannot be written: " + written.Text());
        return {};
    } catch (const std::exception& e) {
        return CResult::Failed(e.what());
    }
}

// Computes the measures first, because the interval count is known only from the results. A failed
// computation and a count of zero both give a failed result, with different texts.
CResult CHrvMetricsBase::HasIntervals() {
    if (!m_Library.recording)
        return CResult::Failed("no recording is open");
    try {
        m_Library.results.Compute(*m_Library.recording, m_Library.options);
    } catch (const std::exception& e) {
        return CResult::Failed(e.what());
    }
    if (m_Library.results.Entire().nRR > 0)
        return {};
    return CResult::Failed("the recording has no RR intervals to measure (analyse its beats first)");
}

CHRVExportModule::CHRVExportModule(SHrvLibrary& library) : CHrvMetricsBase("14_HrvMetrics", library) {
    m_sMenuItemName = "Export HRV";
}

void CHRVExportModule::ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) {
    // The base has to run first: it stores the new recording that RefreshAnnotations then works
    // on.
    CHrvMetricsBase::ReceiveData(sender, uiDataId, data);
    // One refresh per library (both commands share the recording).
    if (uiDataId == kDataRecording) {
        RefreshAnnotations();
    } else if (uiDataId == kDataCommandLine) {
        po::variables_map* map = nullptr;
        Velt::Framework::CastData(data, map);
        EnableOutBoundCommunication();
        if (!map || !map->count("exportHRV"))
            return;
        // A table of nothing but empty rows is not an export: the recording must have intervals to measure.
        CResult exported = HasIntervals();
        // Either failure, no intervals or an unwritten file, falls through to the messages and the
        // exception below; success returns before them.
        if (exported) {
            exported = ExportHRV((*map)["exportHRV"].as<std::string>());
            if (exported) {
                std::cout << "HRV analysis successfully exported" << std::endl;
                return;
            }
        }
        std::cout << "Unable to export HRV analysis!" << std::endl;
        std::cerr << "Unable to export HRV analysis: " << exported.Text() << std::endl;
        // The program ends with its error result: a file that was not written is not reported as done.
        throw Velt::Framework::CCommandLineFailure("Unable to export HRV analysis: " + exported.Text());
    }
}

// Registers the option that ReceiveData later looks up. The name "exportHRV" and its string type
// must match there, since the value is read back with as<std::string>().
void CHRVExportModule::ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) {
    CHrvMetricsBase::ProvideData(requester, uiDataId, data);
    if (uiDataId == kDataPrePrint) {
        RefreshAnnotations();
    } else if (uiDataId == kDataCommandLine) {
        po::options_description* description = nullptr;
        Velt::Framework::CastData(data, description);
        if (!description)
            return;
        po::options_description group("HRV analysis options", 80);
        group.add_options()("exportHRV", po::value<std::string>(), "Path to HRV output CSV file");
        description->add(group);
    }
}

void CHRVExportModule::Execute() {
    // The folder chosen last, else the recording's own, as the other exports of the program.
    const std::string folder = Velt::Platform::SaveFolder(
        m_Library.options.exportFolder, m_Library.recording ? m_Library.recording->GetFilePath() : std::string());
    Velt::Graphics::CFileBrowser browser(false, nullptr, nullptr, Velt::Graphics::CFileBrowser::DefaultFlags,
                                         "CSV File (*.csv)|*.csv||", folder.c_str());
    if (browser.DoModal() != Velt::Platform::IDOK || browser.size() == 0)
        return;
    // Remembered as soon as a file is chosen, so the next dialog starts in this folder even if the
    // export fails.
    m_Library.options.exportFolder = browser.directory().string();
    std::string path = browser.begin()->string();
    // The length test comes first because size() - 4 would wrap around on a shorter path. The
    // comparison is case-sensitive: "a.txt" becomes "a.txt.csv" and "a.CSV" becomes "a.CSV.csv".
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".csv") != 0)
        path += ".csv";
    Velt::Platform::CWaitCursorScope wait;
    CResult exported;
    Velt::Graphics::CProgressDialog dialog("HRV analysis", 500, true, false, false);
    // The job has its own copy of the path but writes its outcome through a reference, so exported
    // is declared before the dialog and read after DoModal.
    dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob([this, path, &exported] { exported = ExportHRV(path); },
                                                              "Exporting HRV Parameters...."));
    dialog.DoModal();
    if (!exported)
        Velt::Platform::MessageBox("Error exporting HRV file: " + exported.Text(), {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONERROR);
}

CHRVTableModule::CHRVTableModule(SHrvLibrary& library) : CHrvMetricsBase("14B_HrvMetrics", library) {
    m_sMenuItemName = "HRV Table";
}

// Computes behind a progress dialog and then opens the table on the resulting lines. The inner
// block ends the progress dialog's life before a message box or the table appears.
void CHRVTableModule::Execute() {
    std::string error;
    {
        Velt::Graphics::CProgressDialog dialog("HRV Analysis", 500, true, false, false);
        dialog.SetSingleJOB(Velt::Graphics::CProgressDialog::CJob(
            [this, &error] {
                // The exception is caught inside the job and carried out as text, so the error is
                // shown after the progress dialog has gone.
                try {
                    ComputeHRV();
                } catch (const std::exception& e) {
                    error = e.what();
                }
            },
            "Performing HRV Analysis...."));
        dialog.DoModal();
    }
    if (!error.empty()) {
        Velt::Platform::MessageBox("Unable to compute the HRV parameters: " + error, {},
                                   Velt::Platform::MB_OK | Velt::Platform::MB_ICONERROR);
        return;
    }
    CHRVTableDlg table(
        m_Library.results.Lines(), nullptr,
        Velt::Platform::SaveFolder(m_Library.options.exportFolder,
                                   m_Library.recording ? m_Library.recording->GetFilePath() : std::string()));
    table.DoModal();
}

// Both commands receive the same library object, which is what makes them share recording, results
// and options. They are members registered by address, so they live as long as this collection.
CArrayModules::CArrayModules() : m_Export(m_Library), m_Table(m_Library) {
    Add(&m_Export);
    Add(&m_Table);
}

CArrayModules::~CArrayModules() = default;

} // namespace Velt::HrvMetrics

// Names the collection, not the single commands; those are reached through what its constructor
// added.
VELT_EXPORT_MODULE_CLASS(Velt::HrvMetrics::CArrayModules)
