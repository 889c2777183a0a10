/*
 * Sets the defaults of the trends graph's options and keeps them in a file through
 * Boost.Serialization. One serialize template serves both directions, so its sequence of elements
 * is the file format. While loading it raises m_bReadStarted once the version is accepted, and
 * Load uses that flag to tell a partly read record, which it keeps, from one that never began,
 * which gives the defaults.
 */
#include "modules/trends/TrendsGraphOpt.h"

#include "vcore/Serializer.h"

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/version.hpp>

#include <algorithm>

// This number is stored with a saved record and comes back as serialize's version argument. It has
// to agree with kVersion: if it were higher, the program would refuse its own files.
BOOST_CLASS_VERSION(Velt::Trends::CTrendsGraphOpt, 6)

namespace Velt::Trends {

using Core::ColorRef;

namespace {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr int kOpacity = 40;

// Red sits in the low byte: Rgb(255, 120, 0) is 0x0078FF. Nothing is masked, so each part has to
// be 0 to 255.
ColorRef Rgb(int r, int g, int b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}

// A colour record as four elements of its own inside the named element.
struct SColourElement {
    // A pointer, so that loading writes straight into the option's own colour.
    Core::CVeltColorref* colour;
    template <class Archive> void serialize(Archive& ar, unsigned) {
        ar& boost::serialization::make_nvp("m_SolidColor", colour->m_SolidColor);
        ar& boost::serialization::make_nvp("m_ShadedColor", colour->m_ShadedColor);
        ar& boost::serialization::make_nvp("m_BackGroundColor", colour->m_BackGroundColor);
        ar& boost::serialization::make_nvp("m_Opacity", colour->m_Opacity);
    }
};

template <class Archive> void Colour(Archive& ar, const char* name, Core::CVeltColorref& colour) {
    SColourElement element{&colour};
    ar& boost::serialization::make_nvp(name, element);
}

template <class Archive> void Colour(Archive& ar, const char* name, const Core::CVeltColorref& colour) {
    Colour(ar, name, const_cast<Core::CVeltColorref&>(colour));
}

// Values that later divisions and loops rely on, back into range after a read.
void KeepInRange(CTrendsGraphOpt& options) {
    options.MinutesToShow = std::clamp(options.MinutesToShow, kMinMinutesToShow, kMaxMinutesToShow);
    options.RRAverageWnd = std::clamp(options.RRAverageWnd, kMinAverageWindow, kMaxAverageWindow);
}

} // namespace

// SetDefaults gives ActiveColor and MarkedColor no colour, so the white set here is their starting
// value.
CTrendsGraphOpt::CTrendsGraphOpt()
    : NormalColor(kWhite, kWhite, kOpacity), VColor(kWhite, kWhite, kOpacity), ActiveColor(kWhite, kWhite, kOpacity),
      SelectedBKColor(kWhite, kWhite, kOpacity), MarkedColor(kWhite, kWhite, kOpacity),
      RRAverageColor(kWhite, kWhite, kOpacity), CurrentTimeColor(kWhite, kWhite, kOpacity) {
    SetDefaults();
}

void CTrendsGraphOpt::SetAxisDefaults() {
    RRMin = 250;
    RRMax = 1200;
    AutoRR = true;
    // The heart-rate limits match the RR ones: 60000 / 1200 = 50 and 60000 / 250 = 240.
    HRMin = 50;
    HRMax = 240;
    AutoHR = true;
    DRRMin = 0.0f;
    DRRMax = 2.5f;
    AutoDRR = true;
    MeasureLimits.clear();
    AutoMeasure = true;
    RectangularSelection = 0;
    LockAxis = false;
}

// The average and current-time colours are not reset here but in SetDefaults.
void CTrendsGraphOpt::SetColorDefaults() {
    NormalColor.SetSolidColor(Rgb(0, 150, 0));
    VColor.SetSolidColor(Rgb(255, 0, 0));
    SelectedBKColor.SetSolidColor(Rgb(50, 50, 50));
}

void CTrendsGraphOpt::SetDefaults() {
    SetAxisDefaults();
    SetColorDefaults();
    ScrollTime = false;
    DisplayContext = true;
    MinutesToShow = 60;
    ShowRRAverage = false;
    HideBeats = false;
    RRAverageColor.SetSolidColor(Rgb(255, 216, 0));
    CurrentTimeColor.SetSolidColor(Rgb(255, 120, 0));
    RRAverageWnd = 60;
    XQuantity = "Time";
    YQuantity = "RR";
    HideToolBar = false;
}

template <class Archive> void CTrendsGraphOpt::serialize(Archive& ar, unsigned version) {
    using boost::serialization::make_nvp;
    if constexpr (Archive::is_loading::value) {
        // A file of a later program is not read at all.
        if (version > kVersion)
            throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version);
        // For an older record, whatever the read does not reach then holds a default instead of an
        // earlier setting.
        if (version != kVersion)
            SetDefaults();
        m_bReadStarted = true;
    }
    // HideBeats, MarkedColor and CurrentTimeColor are not among the elements, so reading a record
    // of the current version leaves them as they were.
    ar& make_nvp("AutoRR", AutoRR);
    ar& make_nvp("RRMax", RRMax);
    ar& make_nvp("RRMin", RRMin);
    ar& make_nvp("AutoHR", AutoHR);
    ar& make_nvp("HRMax", HRMax);
    ar& make_nvp("HRMin", HRMin);
    ar& make_nvp("AutoDRR", AutoDRR);
    ar& make_nvp("DRRMax", DRRMax);
    ar& make_nvp("DRRMin", DRRMin);
    ar& make_nvp("AutoMeasure", AutoMeasure);
    ar& make_nvp("MeasureLimits", MeasureLimits);
    ar& make_nvp("RectangularSelection", RectangularSelection);
    ar& make_nvp("LockAxis", LockAxis);
    Colour(ar, "NormalColor", NormalColor);
    Colour(ar, "VColor", VColor);
    Colour(ar, "SelectedBKColor", SelectedBKColor);
    Colour(ar, "ActiveColor", ActiveColor);
    ar& make_nvp("ScrollTime", ScrollTime);
    ar& make_nvp("MinutesToShow", MinutesToShow);
    ar& make_nvp("ShowRRAverage", ShowRRAverage);
    Colour(ar, "RRAverageColor", RRAverageColor);
    ar& make_nvp("RRAverageWnd", RRAverageWnd);
    // The flag and the two quantities share one element name.
    ar& make_nvp("DisplayContext", DisplayContext);
    // Only the position tells these two strings apart; swapping the lines would exchange X and Y
    // in existing files without an error.
    ar& make_nvp("DisplayContext", XQuantity);
    ar& make_nvp("DisplayContext", YQuantity);
    ar& make_nvp("HideToolBar", HideToolBar);
}

bool CTrendsGraphOpt::Load(const std::string& path) {
    // Cleared for each call, or a flag left by an earlier load would make a failed one look begun.
    m_bReadStarted = false;
    try {
        Core::CDeserializer<0> in(path);
        in.Deserialize(*this, "TrendsGraphOptions");
    } catch (const std::exception&) {
        // A record that began to be read keeps what was read; anything else falls back to the defaults.
        if (!m_bReadStarted) {
            SetDefaults();
            return false;
        }
    }
    // Reached after a partial read too, which also returns true.
    KeepInRange(*this);
    return true;
}

bool CTrendsGraphOpt::Save(const std::string& path) const {
    try {
        Core::CSerializer<0> out(path);
        out.Serialize(*this, "TrendsGraphOptions");
        // Closed inside the try, so that an exception from closing also returns false.
        out.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Velt::Trends
