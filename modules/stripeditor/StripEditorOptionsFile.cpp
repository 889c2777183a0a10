/*
 * Reading and writing share one serialize function, so a saved file and a later load agree on the
 * order and types of the values. The values are not copied into a separate object: the archive
 * struct reaches the page's own members through references, and a load fills them directly. A
 * std::exception raised on the way becomes a false return, and the read also sets defaults.
 */
#include "modules/stripeditor/StripEditorOptionsFile.h"

#include "graphics/options/OptionsSerialization.h"
#include "vcore/Serializer.h"

#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <filesystem>
#include <new>

namespace Velt::StripEditor {

namespace {

// The page as the archive stores it: its members in order under class version 0.
struct SStripEditorArchive {
    // The const covers the references, not the values behind them, so a load can still write
    // through it.
    const SStripEditorOptions& o;
    // The order of these lines is the file format; moving one makes files written earlier load
    // wrongly.
    template <class Archive> void serialize(Archive& ar, unsigned) {
        ar& boost::serialization::make_nvp("m_bCenterCurrentBeat", o.centerCurrentBeat);
        ar& boost::serialization::make_nvp("ECGViewOptions", o.viewOptions);
        ar& boost::serialization::make_nvp("m_bDisplayOverviewView", o.displayOverview);
        ar& boost::serialization::make_nvp("m_OverviewViewOptions", o.overviewOptions);
        ar& boost::serialization::make_nvp("m_OrigInfoToDisplay", o.infoToDisplay);
        ar& boost::serialization::make_nvp("m_bReviewMeasuresMode", o.reviewMeasuresMode);
        ar& boost::serialization::make_nvp("TemplateMimicSeconds", o.templateMimicSeconds);
        ar& boost::serialization::make_nvp("TemplateMimicMVolts", o.templateMimicMVolts);
    }
};

} // namespace

std::string StripEditorOptionsPath(const std::string& configurationFolder) {
    if (configurationFolder.empty())
        return {};
    return (std::filesystem::path(configurationFolder) / kStripEditorOptionsFile).string();
}

bool ReadStripEditorOptions(const std::string& path, const SStripEditorOptions& options) {
    try {
        // Thrown inside the try so that an empty path ends in the same defaults as a damaged file.
        if (path.empty())
            throw std::runtime_error("no configuration folder");
        Velt::Core::CDeserializer<1> reader(path);
        SStripEditorArchive archive{options};
        reader.Deserialize(archive, "CStripEditor");
        return true;
    } catch (const std::exception&) {
        // bad_alloc of a damaged count lands here as well.
    }
    // Set after the attempt, so values a half-finished read already stored are overwritten.
    options.centerCurrentBeat = false;
    options.displayOverview = true;
    options.reviewMeasuresMode = false;
    options.templateMimicSeconds = -1.0f;
    options.templateMimicMVolts = -1.0f;
    return false;
}

bool WriteStripEditorOptions(const std::string& path, const SStripEditorOptions& options) {
    if (path.empty())
        return false;
    try {
        Velt::Core::CSerializer<1> writer(path);
        const SStripEditorArchive archive{options};
        writer.Serialize(archive, "CStripEditor");
        // Closed before returning true, so an exception raised here still gives false.
        writer.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::StripEditor
