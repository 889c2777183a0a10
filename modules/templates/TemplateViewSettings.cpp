// TemplateView.txt: the templates page's display settings as a text archive, one object with the display options,
// the complex type, the rows, the comparison switch and the toolbar switch, in that order.

#include "graphics/options/OptionsSerialization.h"
#include "modules/templates/TemplateView.h"
#include "vcore/Serializer.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>
#include <fstream>

namespace Velt::TemplateView {

namespace {

// Reading stops at the first field that fails; the fields before it keep what was read.
template <class Archive> void SerializeFields(Archive& ar, STemplateViewSettings& s) {
    ar& boost::serialization::make_nvp("ECGViewOptions", s.Options);
    ar& boost::serialization::make_nvp("ComplexType", s.ComplexType);
    ar& boost::serialization::make_nvp("m_iRowsToDisplay", s.RowsToDisplay);
    ar& boost::serialization::make_nvp("m_bComparisonTemplatedEnabled", s.ComparisonEnabled);
    ar& boost::serialization::make_nvp("m_bHideToolbar", s.HideToolbar);
}

void KeepInRange(STemplateViewSettings& s) {
    s.ComplexType = CheckedComplexType(s.ComplexType);
    s.RowsToDisplay = std::clamp(s.RowsToDisplay, 1, 20);
}

} // namespace

} // namespace Velt::TemplateView

namespace boost::serialization {
template <class Archive>
void serialize(Archive& ar, Velt::TemplateView::STemplateViewSettings& s, const unsigned version) {
    if (version > 0)
        throw std::runtime_error("Error in deserialization: unknown version of the templates page settings");
    Velt::TemplateView::SerializeFields(ar, s);
}
} // namespace boost::serialization

BOOST_CLASS_VERSION(Velt::TemplateView::STemplateViewSettings, 0)

namespace Velt::TemplateView {

bool LoadTemplateViewSettings(const std::string& path, STemplateViewSettings& settings) {
    bool whole = false;
    try {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            boost::archive::text_iarchive archive(in);
            archive >> boost::serialization::make_nvp("CTemplateView", settings);
            whole = true;
        }
    } catch (const std::exception&) {
        whole = false;
    }
    KeepInRange(settings);
    return whole;
}

bool SaveTemplateViewSettings(const std::string& path, const STemplateViewSettings& settings) {
    try {
        Velt::Core::CSerializer<1> out(path);
        out.Serialize(settings, "CTemplateView");
        out.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::TemplateView
