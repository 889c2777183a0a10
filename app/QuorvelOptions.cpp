#include "app/QuorvelOptions.h"

#include "graphics/options/OptionsSerialization.h"
#include "logging/Logger.h"
#include "model/AnnotationTypes.h"
#include "platform/os/PartialFile.h"
#include "platform/os/Paths.h"
#include "plugins/kernel/Kernel.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/utility.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Velt::Editing {

// The layout of the settings file: the two erasing modes and the user's V-beat setting (version 2).
template <class Archive> void serialize(Archive& ar, CDataEditingOptions& options, const unsigned version) {
    if (Archive::is_loading::value && version != 2)
        options.SetDefaults();
    ar& options.m_iRhythmErasing;
    ar& options.m_iHREventErasing;
    ar& boost::serialization::make_nvp("bExcludeVBeatsFromHRComputationFromSettings",
                                       options.bExcludeVBeatsFromHRComputationFromSettings);
}

} // namespace Velt::Editing

namespace Quorvel::Options {

namespace Detail {

// The persisted part of CQuorvelOptions, as the element "SuiteOptions".
struct SSuiteOptions {
    CQuorvelOptions& options;

    template <class Archive> void save(Archive& ar, const unsigned /*version*/) const {
        ar << options.m_LastOpenFolder;
        ar << options.m_LastOpenExtension;
        ar << boost::serialization::make_nvp("bShowLimitedDialog", options.bShowLimitedDialog);
        ar << boost::serialization::make_nvp("bLoggerActive", options.bLoggerActive);
        ar << boost::serialization::make_nvp("DataEditingOptions", options.DataEditingOptions);
    }
    template <class Archive> void load(Archive& ar, const unsigned version) {
        ar >> options.m_LastOpenFolder;
        ar >> options.m_LastOpenExtension;
        ar >> boost::serialization::make_nvp("bShowLimitedDialog", options.bShowLimitedDialog);
        ar >> boost::serialization::make_nvp("bLoggerActive", options.bLoggerActive);
        if (version <= 1) {
            // Older files stored the editing rights; they always come from the defaults now.
            std::map<int, std::pair<bool, bool>> rights;
            ar >> boost::serialization::make_nvp("AnnotationEditingOptions", rights);
        }
        if (version >= 1) {
            try {
                ar >> boost::serialization::make_nvp("DataEditingOptions", options.DataEditingOptions);
            } catch (const boost::archive::archive_exception&) {
                // A file cut inside these values keeps what was read.
            }
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

} // namespace Detail
} // namespace Quorvel::Options

BOOST_CLASS_VERSION(Quorvel::Options::Detail::SSuiteOptions, 2)

namespace Quorvel::Options {

namespace {

using Velt::AnnotationSpecification::ANNOTATION_MODE;
using Velt::AnnotationSpecification::ANNOTATION_TYPE;
using Velt::AnnotationSpecification::GetAnnotationMode;

constexpr unsigned kAlarmMode = 14;
constexpr unsigned kLastType = 140;

template <class T> void ReadArchive(const std::string& path, const char* name, T& object) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open input file");
    try {
        boost::archive::text_iarchive archive(in);
        archive >> boost::serialization::make_nvp(name, object);
    } catch (const boost::archive::archive_exception& e) {
        throw std::runtime_error(std::string("Error in deserialization: ") + e.what());
    }
}

// Writes the whole archive beside path and moves it over path once complete, so a failed write keeps the file
// saved before and leaves nothing beside it. A file that cannot be created is skipped.
template <class Write> void WriteArchive(const std::string& path, Write write) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive archive(text);
        write(archive);
    }
    std::unique_ptr<Velt::CPartialFile> partial;
    try {
        partial = std::make_unique<Velt::CPartialFile>(std::filesystem::path(path), Velt::kSharedFileMode);
    } catch (const std::exception&) {
        return;
    }
    try {
        partial->Write(text.str());
        partial->Commit();
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot write " + path + ": " + e.what());
    }
}

std::string TrimFolder(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

} // namespace

CQuorvelOptions::CQuorvelOptions() : m_ProgramFolder(Velt::Platform::ExecutableFolder().generic_string()) {
    SetDefaults();
}

void CQuorvelOptions::SetDefaults() {
    SetSuiteDefaults();
    ShortCutKeys.RestoreDefaultKeys();
    AnnotationEditingOptions.clear();
    KernelOptions.SetDefaults();
}

void CQuorvelOptions::SetSuiteDefaults() {
    m_LastOpenExtension.clear();
    m_LastOpenFolder = (std::filesystem::path(m_ProgramFolder) / "Examples").generic_string();
    bShowLimitedDialog = true;
    SetDrawingDefaults();
    bLoggerActive = false;
    bShowPatientList = false;
}

void CQuorvelOptions::SetDrawingDefaults() {
    GridOptions.Defaults();
    SignalOptions.Defaults();
    AnnOptions.Defaults();
    iDrawingOptionsVersion = -1;
    AnnOptions.RemoveOpts(ANNOTATION_MODE(6), true);
    AnnOptions.RemoveOpts(ANNOTATION_MODE(8), true);
    for (unsigned mode : {2u, 13u}) {
        if (const auto* found = AnnOptions.GetOptions(ANNOTATION_MODE(mode))) {
            Velt::Graphics::CAnnOptions copy = *found;
            copy.DisplayCaliper = false;
            AnnOptions.SetOptions(ANNOTATION_MODE(mode), copy, true);
        }
    }
    if (const auto* beats = AnnOptions.GetOptions(ANNOTATION_MODE(2))) {
        Velt::Graphics::CAnnOptions artefact = *beats;
        artefact.DisplayCaliper = false;
        AnnOptions.SetOptions(ANNOTATION_TYPE(71), artefact);
        Velt::Graphics::CAnnOptions ventricular = *beats;
        ventricular.LabelColor = 0x0000FF;
        AnnOptions.SetOptions(ANNOTATION_TYPE(77), ventricular);
        Velt::Graphics::CAnnOptions supraventricular = *beats;
        supraventricular.LabelColor = 0x00FF00;
        AnnOptions.SetOptions(ANNOTATION_TYPE(73), supraventricular);
    }
    if (const auto* alarms = AnnOptions.GetOptions(ANNOTATION_MODE(kAlarmMode))) {
        const Velt::Graphics::CAnnOptions copy = *alarms;
        for (unsigned type = 0; type <= kLastType; ++type)
            if (GetAnnotationMode(type) == kAlarmMode)
                AnnOptions.SetOptions(ANNOTATION_TYPE(type), copy);
    }
    SelectedRegionColor.SetSolidColor(0x0000FF);
    for (unsigned mode = 0; mode <= kAlarmMode; ++mode)
        if (AnnOptions.GetOptions(ANNOTATION_MODE(mode)))
            AnnOptions.SetDrawCategory(ANNOTATION_MODE(mode), true, true);
    AdjustAlarmDisplayOptions();
}

void CQuorvelOptions::AdjustAlarmDisplayOptions() {
    if (!AnnOptions.GetOptions(ANNOTATION_MODE(kAlarmMode))) {
        Velt::Graphics::CAnnModesOptions fresh;
        fresh.Defaults();
        if (const auto* alarms = fresh.GetOptions(ANNOTATION_MODE(kAlarmMode)))
            AnnOptions.SetOptions(ANNOTATION_MODE(kAlarmMode), *alarms, false);
    }
    for (unsigned type = 0; type <= kLastType; ++type) {
        if (GetAnnotationMode(type) != kAlarmMode)
            continue;
        const auto* source = AnnOptions.GetOptions(ANNOTATION_TYPE(type));
        if (!source)
            source = AnnOptions.GetOptions(ANNOTATION_MODE(kAlarmMode));
        if (!source)
            continue;
        Velt::Graphics::CAnnOptions copy = *source;
        copy.bBandRegion = true;
        AnnOptions.SetOptions(ANNOTATION_TYPE(type), copy);
    }
    if (const auto* alarms = AnnOptions.GetOptions(ANNOTATION_MODE(kAlarmMode))) {
        Velt::Graphics::CAnnOptions copy = *alarms;
        copy.bBandRegion = true;
        AnnOptions.SetOptions(ANNOTATION_MODE(kAlarmMode), copy, false);
    }
    if (const auto* values = AnnOptions.GetOptions(ANNOTATION_MODE(9))) {
        Velt::Graphics::CAnnOptions copy = *values;
        copy.DisplayCaliper = copy.DisplayRegion = copy.DisplayLabel = false;
        AnnOptions.SetOptions(ANNOTATION_TYPE(42), copy);
        AnnOptions.SetOptions(ANNOTATION_TYPE(41), copy);
    }
}

void CQuorvelOptions::AddEditingRightsDefaults() {
    auto add = [this](unsigned type, bool insertable, bool erasable) {
        AnnotationEditingOptions.emplace(type, std::make_pair(insertable, erasable));
    };
    add(80, true, true);
    for (unsigned type = 81; type <= 89; ++type)
        add(type, false, true);
    add(90, true, true);
    add(91, true, true);
    for (unsigned type = 92; type <= 97; ++type)
        add(type, false, true);
    for (unsigned type : {104u, 105u, 106u, 100u})
        add(type, true, true);
    for (unsigned type : {100u, 106u, 105u, 104u, 91u, 80u, 90u, 92u, 82u})
        MultidayAnnotationEditingOptions[type] = {true, true};
}

void CQuorvelOptions::Load(std::string configurationFolder) {
    const std::filesystem::path folder = TrimFolder(std::move(configurationFolder));
    const std::string suitePath = (folder / "QuorvelOptions.txt").string();
    try {
        LoadSuiteOptions(suitePath);
    } catch (const std::exception& e) {
        LogError("Cannot load configuration file " + suitePath + ": " + e.what());
        SetSuiteDefaults();
    }
    AddEditingRightsDefaults();
    const std::string drawingPath = (folder / "DrawingOptions.txt").string();
    try {
        LoadDrawingOptions(drawingPath);
        AdjustAlarmDisplayOptions();
    } catch (const std::exception& e) {
        LogError("Cannot load drawing options configuration file " + drawingPath + ": " + e.what());
        SetDrawingDefaults();
    }
    const std::string keysPath = (folder / "ShortcutKeys.txt").string();
    try {
        LoadShortCutKeys(keysPath);
    } catch (const std::exception& e) {
        LogError("Cannot load shotrcut keys configuration file " + keysPath + ": " + e.what());
        ShortCutKeys.RestoreDefaultKeys();
    }
    const std::string kernelPath = (folder / "Kernel.txt").string();
    try {
        KernelOptions.Load(kernelPath, Velt::PluginSystem::CKernel::Instance(), m_ProgramFolder);
    } catch (const std::exception& e) {
        LogError("Cannot load kernel options configuration file " + kernelPath + ": " + e.what());
        KernelOptions.SetDefaults();
    }
    if (std::ifstream(folder / "ShowPatientList.bin"))
        bShowPatientList = true;
    DataEditingOptions.m_bExcludeVBeats = DataEditingOptions.bExcludeVBeatsFromHRComputationFromSettings;
    DataEditingOptions.m_bAnnotationsExcludeVBeats = DataEditingOptions.bExcludeVBeatsFromHRComputationFromSettings;
}

bool CQuorvelOptions::Save(std::string configurationFolder) {
    const std::filesystem::path folder = TrimFolder(std::move(configurationFolder));
    try {
        SaveSuiteOptions((folder / "QuorvelOptions.txt").string());
        SaveShortCutKeys((folder / "ShortcutKeys.txt").string());
        SaveDrawingOptions((folder / "DrawingOptions.txt").string());
        KernelOptions.Save((folder / "Kernel.txt").string(), Velt::PluginSystem::CKernel::Instance());
        return true;
    } catch (const std::exception& e) {
        LogError(e.what());
    }
    return false;
}

void CQuorvelOptions::LoadSuiteOptions(const std::string& path) {
    Detail::SSuiteOptions suite{*this};
    ReadArchive(path, "SuiteOptions", suite);
}

void CQuorvelOptions::SaveSuiteOptions(const std::string& path) {
    const Detail::SSuiteOptions suite{*this};
    WriteArchive(
        path, [&](boost::archive::text_oarchive& ar) { ar << boost::serialization::make_nvp("SuiteOptions", suite); });
}

void CQuorvelOptions::LoadDrawingOptions(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open input file");
    try {
        boost::archive::text_iarchive ar(in);
        ar >> boost::serialization::make_nvp("GridOption", GridOptions);
        ar >> boost::serialization::make_nvp("SignalOption", SignalOptions);
        ar >> boost::serialization::make_nvp("AnnOptions", AnnOptions);
        ar >> boost::serialization::make_nvp("SelectedRegioncolor", SelectedRegionColor);
        ar >> boost::serialization::make_nvp("iDrawingOptionsVersion", iDrawingOptionsVersion);
    } catch (const boost::archive::archive_exception& e) {
        throw std::runtime_error(std::string("Error in deserialization: ") + e.what());
    }
    if (iDrawingOptionsVersion != 3)
        throw std::runtime_error("Wrong Drawing Options Version!");
}

void CQuorvelOptions::SaveDrawingOptions(const std::string& path) {
    iDrawingOptionsVersion = 3;
    WriteArchive(path, [&](boost::archive::text_oarchive& ar) {
        ar << boost::serialization::make_nvp("GridOption", GridOptions);
        ar << boost::serialization::make_nvp("SignalOption", SignalOptions);
        ar << boost::serialization::make_nvp("AnnOptions", AnnOptions);
        ar << boost::serialization::make_nvp("SelectedRegioncolor", SelectedRegionColor);
        ar << boost::serialization::make_nvp("iDrawingOptionsVersion", iDrawingOptionsVersion);
    });
}

void CQuorvelOptions::LoadShortCutKeys(const std::string& path) {
    CShortCutKeys keys;
    ReadArchive(path, "ShortCutKeys", keys);
    ShortCutKeys = std::move(keys);
}

void CQuorvelOptions::SaveShortCutKeys(const std::string& path) {
    WriteArchive(path, [&](boost::archive::text_oarchive& ar) {
        ar << boost::serialization::make_nvp("ShortCutKeys", ShortCutKeys);
    });
}

void CQuorvelOptions::LogError(const std::string& message) const {
    if (m_pLogger)
        m_pLogger->Log(Velt::Logging::WARNING, __FILE__, __LINE__, message);
}

} // namespace Quorvel::Options
