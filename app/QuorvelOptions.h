#pragma once
// The main program's persistent settings and their option files in the configuration folder: QuorvelOptions.txt,
// DrawingOptions.txt, ShortcutKeys.txt and Kernel.txt (Boost text archives whose layout existing users' files fix),
// and the marker ShowPatientList.bin, of which only the existence counts.

#include "app/ShortCutKeys.h"
#include "graphics/options/AnnModesOptions.h"
#include "graphics/options/GridOptions.h"
#include "graphics/options/SignalOptions.h"
#include "model/editing/DataEditingOptions.h"
#include "plugins/kernel/KernelOptions.h"
#include "vcore/VeltColorref.h"

#include <boost/serialization/version.hpp>

#include <map>
#include <string>
#include <utility>

namespace Velt::Logging {
class CLogger;
}

namespace Quorvel::Options {

using Velt::Editing::CDataEditingOptions;

// Annotation type -> (insertable, erasable).
using AnnotationRights = std::map<unsigned, std::pair<bool, bool>>;

class CQuorvelOptions {
public:
    CQuorvelOptions();
    virtual ~CQuorvelOptions() = default;

    void SetDefaults();
    void SetSuiteDefaults();
    void SetDrawingDefaults();
    void AdjustAlarmDisplayOptions();
    void AddEditingRightsDefaults();

    // Reads every option file of the folder; never raises: a file that cannot be read leaves its defaults.
    void Load(std::string configurationFolder);
    // Writes QuorvelOptions.txt, ShortcutKeys.txt, DrawingOptions.txt and Kernel.txt; false when a write failed.
    bool Save(std::string configurationFolder);

    // Each raises std::runtime_error with the reason; the Save functions skip a file that cannot be created.
    void LoadSuiteOptions(const std::string& path);
    void SaveSuiteOptions(const std::string& path);
    void LoadDrawingOptions(const std::string& path);
    void SaveDrawingOptions(const std::string& path);
    void LoadShortCutKeys(const std::string& path);
    void SaveShortCutKeys(const std::string& path);

    void LogError(const std::string& message) const;

    std::string m_LastOpenFolder;
    std::string m_LastOpenExtension;
    bool bShowLimitedDialog = true;
    bool bLoggerActive = false;
    AnnotationRights AnnotationEditingOptions;
    AnnotationRights MultidayAnnotationEditingOptions;
    CDataEditingOptions DataEditingOptions;
    int iDrawingOptionsVersion = -1;
    Velt::Graphics::CGridOptions GridOptions;
    Velt::Graphics::CSignalOptions SignalOptions;
    Velt::Graphics::CAnnModesOptions AnnOptions;
    Velt::Core::CVeltColorref SelectedRegionColor;
    CShortCutKeys ShortCutKeys;
    Velt::PluginSystem::CKernelOptions KernelOptions;
    bool bShowPatientList = false;
    Velt::Logging::CLogger* m_pLogger = nullptr;
    // Where the kernel looks for the plug-in folders of Kernel.txt (the program's folder); tests point it elsewhere.
    std::string m_ProgramFolder;
};

} // namespace Quorvel::Options

BOOST_CLASS_VERSION(Quorvel::Options::CQuorvelOptions, 2)
BOOST_CLASS_VERSION(Velt::Editing::CDataEditingOptions, 2)
