#include "modules/excerptwriter/ExcerptWriter.h"

#include "modules/excerptwriter/DlgSegmentsManager.h"
#include "modules/excerptwriter/ExcerptSegments.h"
#include "modules/excerptwriter/HolterCutter.h"

#include "casekeeper/core/Options.h"
#include "casekeeper/core/QuorvelDatabase.h"
#include "framework/CommandLineFailure.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "graphics/controls/GraphicsIcons.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "logging/Logger.h"
#include "model/Holter.h"
#include "model/TextFormat.h"
#include "platform/os/UserPrompt.h"
#include "plugins/kernel/Kernel.h"
#include "plugins/packed/VELTCompressInterface.h"
#include "vcore/Serializer.h"
#include "vcore/VeltGuid.h"

#include <boost/program_options.hpp>
#include <boost/serialization/string.hpp>

#include <filesystem>
#include <iostream>
#include <list>

namespace fs = std::filesystem;
namespace po = boost::program_options;

namespace Velt::ExcerptWriter {

using namespace Velt::Framework::DataIds;
namespace Names = Velt::Framework::ModuleNames;
namespace Shared = Velt::Framework::SharedObjects;
using boost::posix_time::ptime;

namespace {

constexpr const char* kInitFailure = "Unable to initialize exporting. Please contact Velt";
constexpr const char* kSaveFailure = "Unable to save exported file. Please contact Velt";
const char* const kModifiers[] = {Names::kVerticalShiftModuleName, Names::kLowPassModuleName,
                                  Names::kLeadInversionModuleName};

// Switches the display modifiers off for its life and puts them back as they were, whichever way it is left.
class CModifiersSuspended {
public:
    explicit CModifiersSuspended(CExcerptWriter& writer) : m_Writer(writer) { m_Writer.SuspendSignalModifiers(); }
    ~CModifiersSuspended() { m_Writer.RestoreSignalModifiers(); }
    CModifiersSuspended(const CModifiersSuspended&) = delete;
    CModifiersSuspended& operator=(const CModifiersSuspended&) = delete;

private:
    CExcerptWriter& m_Writer;
};

// The windows a batch run cuts are its own: the recording's windows are put back afterwards, however the run ends,
// so that cutting excerpts never loses the windows a session holds.
class CProtocolDataKept {
public:
    explicit CProtocolDataKept(CProtocolData& data) : m_Data(data), m_Kept(data) { m_Data.Clear(); }
    ~CProtocolDataKept() { m_Data = m_Kept; }
    CProtocolDataKept(const CProtocolDataKept&) = delete;
    CProtocolDataKept& operator=(const CProtocolDataKept&) = delete;

private:
    CProtocolData& m_Data;
    CProtocolData m_Kept;
};

} // namespace

CExcerptWriter::CExcerptWriter() : CCommandModule("AAA_Cutter_RecordExport") {
    m_sMenuName = "File";
    m_iMenuPosition = 0;
    m_sMenuItemName = "Cut and Export Record";
    m_iMenuItemPosition = -1;
    m_bMenuItemSeparatorBefore = true;
    m_uiToolbarButtonPosition = static_cast<unsigned>(-2);
    m_bToolbarButtonSeparatorBefore = true;
    m_bToolbarButtonSeparatorAfter = false;
    // The toolbar button's pictures: scissors over a trace, and their pale grey form while disabled.
    constexpr int kButtonSize = 26;
    for (const bool disabled : {false, true})
        if (const Velt::Graphics::HICON icon = Velt::Graphics::LoadPageIcon(Velt::Graphics::EPageIcon::CutAndExport,
                                                                            kButtonSize, kButtonSize, disabled))
            (disabled ? m_bmpToolbarButtonDisabled : m_bmpToolbarButton).Attach(*icon);
}

void CExcerptWriter::OnRegister() {
    std::string folder;
    GetSharedObject(Shared::kConfigurationPath, folder);
    m_sOptionFilePath = folder + "ExcerptWriter.txt";
    try {
        Velt::Core::CDeserializer<1> file(m_sOptionFilePath);
        std::string last;
        file.Deserialize(last, "LastUsedDir");
        m_sLastUsedFolder = last;
    } catch (...) {
        // No folder remembered yet, or a file that cannot be read: the pickers start anywhere.
    }
}

void CExcerptWriter::OnUnregister() {
    m_pRecording = nullptr;
    if (m_sOptionFilePath.empty())
        return;
    try {
        Velt::Core::CSerializer<1> file(m_sOptionFilePath);
        file.Serialize(m_sLastUsedFolder, "LastUsedDir");
        file.Close();
    } catch (...) {
        // Not remembered this time.
    }
}

void CExcerptWriter::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataClear) {
        m_pRecording = nullptr;
    } else if (uiDataId == kDataRecording) {
        Velt::Framework::CastData(data, m_pRecording);
    } else if (uiDataId == kDataCommandLine && m_pRecording) {
        po::variables_map* values = nullptr;
        Velt::Framework::CastData(data, values);
        if (values)
            RunCommandLine(*values);
    }
}

void CExcerptWriter::ProvideData(const char*, unsigned int uiDataId, boost::any& data) {
    if (uiDataId == kDataCommandLine) {
        po::options_description* description = nullptr;
        Velt::Framework::CastData(data, description);
        if (!description)
            return;
        po::options_description group("CutOutput options", 80);
        group.add_options()(
            "cutOutput", po::value<std::string>(),
            "Full path to output folder. Files will be generated as SegmentName1_GUID SegmentName2_GUID ...")(
            "cutSegment", po::value<std::vector<std::string>>()->composing(),
            "Segment to be cut (multiple values allowed). Format must be SegmentName:Datetimestart:Datetimeend.\n"
            "Datetimestart and Datetimeend must be as YYYYMMDDhhmmss.");
        description->add(group);
    } else if (uiDataId == kDataModifierState) {
        bool* answer = nullptr;
        Velt::Framework::CastData(data, answer);
        if (answer)
            *answer = true;
    }
}

void CExcerptWriter::UpdateUI(Velt::Framework::CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_pRecording && m_pRecording->GetProtocolData().GetTimePointWindowCount() > 0);
}

void CExcerptWriter::Execute() {
    using namespace Velt::Platform;
    if (!m_pRecording)
        return;
    Velt::PluginSystem::CKernel* kernel = nullptr;
    if (CommMngr())
        kernel = CommMngr()->FindSharedObject(Shared::kKernel).value_or(nullptr);
    if (!kernel) {
        MessageBox(kInitFailure, {}, MB_OK);
        return;
    }
    std::list<std::string> writers;
    kernel->GetOutputRegistry().GetNames(writers);
    if (writers.empty()) {
        MessageBox("No Output plugins found. Unable to export record", {}, MB_OK);
        return;
    }
    const bool archiveMode = CommMngr()->FindSharedObject(Shared::kCalledFromPatientList).value_or(false);
    m_sOutputPath = FileStem(m_pRecording->GetFilePath());
    CDlgSegmentsManager dialog(m_pRecording, m_sLastUsedFolder, m_sOutputPath, archiveMode);
    if (dialog.DoModal() != IDOK)
        return;
    {
        std::lock_guard lock(m_MessagesMutex);
        m_Messages.clear();
    }
    CWaitCursorScope wait;
    Velt::Graphics::CProgressDialog progress("Exporting Module", 500, true, false, false);
    progress.SetSingleJOB(Velt::Graphics::CProgressDialog::JobPair(
        [this, archiveMode] { ExportSegments(archiveMode, true, std::cout); }, "Exporting record...."));
    progress.DoModal();
    wait.Restore();
    std::vector<std::string> messages;
    {
        std::lock_guard lock(m_MessagesMutex);
        messages.swap(m_Messages);
    }
    for (const std::string& text : messages)
        MessageBox(text, {}, MB_OK);
}

void CExcerptWriter::Report(bool interactive, std::ostream& out, const std::string& text) {
    if (!interactive) {
        out << text << std::endl;
        // Every report is a failure, and a script reads failures from standard error.
        if (&out != &std::cerr)
            std::cerr << text << std::endl;
        return;
    }
    std::lock_guard lock(m_MessagesMutex);
    m_Messages.push_back(text);
}

void CExcerptWriter::Log(int line, const std::string& text) {
    if (Velt::Logging::CLogger* logger = GetLogger())
        logger->Log(Velt::Logging::FINER, __FILE__, line, text);
}

int CExcerptWriter::ExportSegments(bool archiveMode, bool interactive, std::ostream& out) {
    Velt::PluginSystem::CKernel* kernel = nullptr;
    if (CommMngr())
        kernel = CommMngr()->FindSharedObject(Shared::kKernel).value_or(nullptr);
    if (!m_pRecording) {
        Report(interactive, out, interactive ? kInitFailure : std::string(kInitFailure) + " ");
        return 1;
    }
    const int windows = int(m_pRecording->GetProtocolData().GetTimePointWindowCount());
    if (!kernel) {
        Report(interactive, out, interactive ? kInitFailure : std::string(kInitFailure) + " ");
        return windows;
    }
    CModifiersSuspended suspended(*this);
    std::string folder = m_sOutputPath;
    std::string archive;
    if (archiveMode) {
        std::string configuration;
        GetSharedObject(Shared::kConfigurationPath, configuration);
        Velt::CaseKeeper::COptions options;
        options.Load(configuration);
        archive = options.LastUsedDatabase;
        const fs::path optionsFolder = fs::path(archive) / Velt::CaseKeeper::kOptionsFolderName;
        std::error_code error;
        if (archive.empty() || !fs::is_directory(optionsFolder, error)) {
            Report(interactive, out, kSaveFailure);
            return windows;
        }
        const fs::path importFolder = optionsFolder / "ToBeImported";
        if (!fs::is_directory(importFolder, error) && !fs::create_directory(importFolder, error)) {
            Report(interactive, out, kSaveFailure);
            return windows;
        }
        folder = importFolder.string();
    }
    CProtocolData& protocol = m_pRecording->GetProtocolData();
    int failures = 0;
    for (unsigned i = 0; i < protocol.GetTimePointWindowCount(); ++i) {
        const CTimePointWindow window = *protocol.GetTimePointWindow(i);
        const std::string file =
            ExcerptFileName(folder, window.GetFirstText(), Velt::Core::CVeltGuid().ToString(false));
        const bool saved = SaveSegment(m_pRecording, window.GetStart(), window.GetEnd(), window.GetFirstText(), file,
                                       interactive, out);
        if (!saved) {
            ++failures;
        } else if (archiveMode &&
                   !Velt::CaseKeeper::CQuorvelDatabase::RequestImport(archive, file, false, true, false)) {
            Report(interactive, out, kSaveFailure);
            ++failures;
        }
    }
    // In archive mode the output path is the recording's name, not a folder a picker could start in.
    if (!archiveMode)
        m_sLastUsedFolder = m_sOutputPath;
    return failures;
}

bool CExcerptWriter::SaveSegment(CHolter* recording, const ptime& start, const ptime& end, const std::string& label,
                                 const std::string& fileName, bool interactive, std::ostream& out) {
    bool saved = false;
    const auto problem = [&](const std::string& shown, const std::string& printed) {
        Report(interactive, out, interactive ? shown : "Problem during exporting: " + printed);
        if (interactive)
            return;
        Log(__LINE__, "CExcerptWriter: problem during export: " + printed);
    };
    Log(__LINE__, "CExcerptWriter: start saving " + fileName);
    try {
        Velt::PluginSystem::CKernel* kernel =
            CommMngr() ? CommMngr()->FindSharedObject(Shared::kKernel).value_or(nullptr) : nullptr;
        if (!kernel)
            throw std::runtime_error(kInitFailure);
        CHolterCutter excerpt(recording, label, start, end);
        kernel->GetOutputRegistry().Save(&excerpt, Velt::PluginSystem::kCompressWriterName, fileName);
        saved = true;
        Log(__LINE__, "CExcerptWriter: SAVED " + fileName);
    } catch (const std::runtime_error& e) {
        problem(e.what(), e.what());
    } catch (...) {
        problem("Unhandled expcetion", "Unhandled exception");
    }
    Log(__LINE__, "CExcerptWriter: end saving " + fileName);
    return saved;
}

void CExcerptWriter::SuspendSignalModifiers() {
    if (!CommMngr())
        return;
    for (std::size_t i = 0; i < std::size(kModifiers); ++i) {
        m_bModifierStates[i] = false;
        try {
            m_bModifierStates[i] = AskRegisteredModule<bool>(kDataModifierState, kModifiers[i]);
        } catch (const std::exception&) {
            // A modifier that cannot say is taken for off.
        }
    }
    for (const char* modifier : kModifiers)
        if (CommMngr()->IsModuleRegistered(modifier))
            SendData(kDataModifierState, false, modifier);
}

void CExcerptWriter::RestoreSignalModifiers() {
    if (!CommMngr())
        return;
    for (std::size_t i = 0; i < std::size(kModifiers); ++i)
        if (CommMngr()->IsModuleRegistered(kModifiers[i]))
            SendData(kDataModifierState, m_bModifierStates[i], kModifiers[i]);
}

void CExcerptWriter::RunCommandLine(const po::variables_map& values) {
    const COutBoundOn on(*this);
    if (!values.count("cutOutput"))
        return;
    std::cout << "Exporting record...." << std::endl;
    m_sOutputPath = values["cutOutput"].as<std::string>();
    std::error_code error;
    if (!fs::is_directory(m_sOutputPath, error))
        Velt::Framework::FailCommandLine("Please specify the full path of the output folder. Folder not found.\n"
                                         "There is no folder " +
                                         m_sOutputPath);
    const std::vector<std::string> segments =
        values.count("cutSegment") ? values["cutSegment"].as<std::vector<std::string>>() : std::vector<std::string>{};
    if (segments.empty())
        Velt::Framework::FailCommandLine("Please specify at least one segment using the 'cutSegment' option.");
    CProtocolDataKept kept(m_pRecording->GetProtocolData());
    std::string rejected;
    if (segments.size() == 1 && segments.front() == kDailySplitValue) {
        AddDailySegments(*m_pRecording, FileStem(m_pRecording->GetFilePath()));
    } else {
        for (const std::string& value : segments) {
            // A time that is not a date stops the handling before anything is written.
            try {
                if (!ParseSegment(*m_pRecording, value))
                    rejected += value + " - ";
            } catch (const std::runtime_error& e) {
                Velt::Framework::FailCommandLine("Invalid 'cutSegment' value " + value + ": " + e.what() +
                                                 " (the times must be YYYYMMDDhhmmss)");
            }
        }
    }
    if (m_pRecording->GetProtocolData().GetTimePointWindowCount() == 0)
        Velt::Framework::FailCommandLine(
            "Invalid 'cutSegment' option." +
            (rejected.empty() ? std::string()
                              : "\nNo segment lies in the recording: " + rejected.substr(0, rejected.size() - 3)));
    const int failures = ExportSegments(false, false, std::cout);
    // An excerpt that could not be written is no export done.
    if (failures == 0)
        std::cout << "Export done: " << m_sOutputPath << std::endl;
    if (!rejected.empty())
        std::cout << "WARNING:The following segments are missing: " << rejected << std::endl;
    // The excerpts that could be written are kept; a segment that was asked for and not written fails the run.
    if (!rejected.empty())
        Velt::Framework::FailCommandLine("Some segments were not exported, as they do not lie in the recording or "
                                         "are longer than four days: " +
                                         rejected.substr(0, rejected.size() - 3));
    if (failures > 0)
        Velt::Framework::FailCommandLine(std::to_string(failures) + " excerpt(s) could not be written into " +
                                         m_sOutputPath);
}

} // namespace Velt::ExcerptWriter

VELT_EXPORT_MODULE_CLASS(Velt::ExcerptWriter::CExcerptWriter)
