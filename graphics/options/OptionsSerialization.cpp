/*
 * Maps each display option class onto a Boost text archive, with one function both saving and
 * loading it. The bundles hand their members to the archive, which calls the matching function for
 * each, so a bundle is stored as its parts in sequence. A text archive keeps values without their
 * names, so the order of the statements is the file format, and a reordered or inserted field
 * needs a new class version. Failures while loading are thrown to the caller.
 */
#include "graphics/options/OptionsSerialization.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

using boost::serialization::make_nvp;

namespace Velt::Graphics {

namespace {

// These must equal the BOOST_CLASS_VERSION numbers in the header: saving stamps the header's
// number and loading accepts only the one given here, so raising one alone makes the program
// refuse its own files.
constexpr unsigned kGridVersion = 6;
constexpr unsigned kPulseVersion = 1;
constexpr unsigned kSignalVersion = 4;
constexpr unsigned kViewVersion = 10;
constexpr unsigned kAnnModesVersion = 2;
// Annotation options of versions 3 and 4 are shorter records of the current one and stay readable.
constexpr unsigned kOldestAnnVersion = 3;

// Refuses a stored version whose layout this program does not know (see the header).
void RequireVersion(const char* className, unsigned stored, unsigned current) {
    // The throw leaves in place what was read earlier: a refused signal record inside
    // CECGDrawOptions finds the grid and pulse options already overwritten.
    if (stored != current) {
        throw COptionsVersionError(className, stored, current);
    }
}

// The bundles were only ever written in version 0.
void RequireBundleVersion(unsigned version) {
    if (version != 0) {
        throw std::runtime_error("Unable to load options");
    }
}

} // namespace

COptionsVersionError::COptionsVersionError(const std::string& className, unsigned storedVersion,
                                           unsigned currentVersion)
    : std::runtime_error("Unable to load options: " + className + " is stored in version " +
                         std::to_string(storedVersion) + ", this program reads version " +
                         std::to_string(currentVersion)) {}

template <class Archive> void serialize(Archive& ar, CGridOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        RequireVersion("CGridOptions", version, kGridVersion);
    }
    ar& options.GridStyle;
    ar& make_nvp("GridXThick", options.GridXThick);
    ar& make_nvp("GridXThin", options.GridXThin);
    ar& make_nvp("GridYThick", options.GridYThick);
    ar& make_nvp("GridYThin", options.GridYThin);
    ar& make_nvp("rgbGridColor", options.rgbGridColor);
    ar& make_nvp("ThickPenStyle", options.ThickPenStyle);
    ar& make_nvp("ThinPenStyle", options.ThinPenStyle);
    ar& make_nvp("ThickWidth", options.ThickWidth);
    ar& make_nvp("ThinWidth", options.ThinWidth);
    ar& make_nvp("FontSize", options.FontSize);
    ar& make_nvp("bEmphasizedGrid", options.bEmphasizedGrid);
    if constexpr (Archive::is_loading::value) {
        // Comes last because it works on the values just read; saving skips it.
        options.KeepInRange();
    }
}

template <class Archive> void serialize(Archive& ar, CPulseOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        RequireVersion("CPulseOptions", version, kPulseVersion);
    }
    // Only colour and pen are stored; visibility, width, tail and shading keep the values the
    // object had before loading.
    ar& make_nvp("rgbPulseColor", options.rgbPulseColor);
    ar& make_nvp("PenStyle", options.PenStyle);
    ar& make_nvp("PenWidth", options.PenWidth);
}

template <class Archive> void serialize(Archive& ar, CSignalOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        RequireVersion("CSignalOptions", version, kSignalVersion);
    }
    // The remaining drawing settings, such as SamplesPerPixelLimit and CircleRadius, are not
    // stored and survive a load unchanged.
    ar& make_nvp("rgbColor", options.rgbColor);
    ar& make_nvp("rgbColorVectorMagnitude", options.rgbColorVectorMagnitude);
    ar& make_nvp("rgbColorSuperimposed", options.rgbColorSuperimposed);
    ar& make_nvp("PenStyle", options.PenStyle);
    ar& make_nvp("PenWidth", options.PenWidth);
    ar& make_nvp("SignalStyle", options.SignalStyle);
    ar& make_nvp("WriteNumAfterNSample", options.WriteNumAfterNSample);
}

template <class Archive> void serialize(Archive& ar, CViewOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        RequireVersion("CViewOptions", version, kViewVersion);
    }
    ar& make_nvp("MilliVoltsPerLead", options.MilliVoltsPerLead);
    ar& make_nvp("SecondsPerLead", options.SecondsPerLead);
    ar& make_nvp("LeadPerColumn", options.LeadPerColumn);
    ar& make_nvp("Superimposed", options.Superimposed);
    // Read a second time further down; if the two copies in a file differ, the later one wins.
    ar& make_nvp("GblAnnOnSupImpOFF", options.GblAnnOnSupImpOFF);
    ar& make_nvp("DisplayTimeline", options.DisplayTimeline);
    ar& make_nvp("CalPulseInside", options.CalPulseInside);
    ar& make_nvp("LeadsOrderSingleLine", options.LeadsOrderSingleLine);
    ar& make_nvp("LeadsOrderMultiLines", options.LeadsOrderMultiLines);
    // The style is stored as an int. On loading, a number outside the known styles is held only
    // until KeepInRange turns it into VS_STANDARD; on saving, the assignment gives back the same
    // value.
    int style = options.ViewStyle;
    ar& style;
    options.ViewStyle = static_cast<VIEW_STYLE>(style);
    ar& make_nvp("LongLeads", options.LongLeads);
    ar& make_nvp("DisplayAnnotations", options.DisplayAnnotations);
    // Stored twice since the first files; both copies are kept so that every file stays readable both ways.
    ar& make_nvp("GblAnnOnSupImpOFF", options.GblAnnOnSupImpOFF);
    ar& make_nvp("SecondsSpeed", options.SecondsSpeed);
    ar& make_nvp("MVoltsSpeed", options.MVoltsSpeed);
    if constexpr (Archive::is_loading::value) {
        options.KeepInRange();
    }
}

template <class Archive> void serialize(Archive& ar, CAnnOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        // A lower bound instead of equality, since versions 3 and 4 are leading parts of the
        // current record. The 5 reported is the version registered in the header.
        if (version < kOldestAnnVersion) {
            throw COptionsVersionError("CAnnOptions", version, 5);
        }
    }
    ar& make_nvp("CaliperColor", options.CaliperColor);
    ar& make_nvp("DisplayCaliper", options.DisplayCaliper);
    ar& make_nvp("RegionColor", options.RegionColor);
    ar& make_nvp("DisplayRegion", options.DisplayRegion);
    ar& make_nvp("DisplayLabel", options.DisplayLabel);
    // Version 3 ends after DisplayLabel with five fields, version 4 after DrawCategory with seven,
    // version 5 after Enabled with eight. Fields an older record lacks keep their values from
    // before the load. When saving, version is the registered 5, so all eight are written.
    if (version >= 4) {
        ar& make_nvp("LabelColor", options.LabelColor);
        ar& make_nvp("DrawCategory", options.DrawCategory);
    }
    if (version >= 5) {
        ar& make_nvp("Enabled", options.Enabled);
    }
}

template <class Archive> void serialize(Archive& ar, CAnnModesOptions& options, unsigned version) {
    if constexpr (Archive::is_loading::value) {
        RequireVersion("CAnnModesOptions", version, kAnnModesVersion);
    }
    ar& make_nvp("m_mOptType", options.m_mOptType);
    ar& make_nvp("m_mOptMode", options.m_mOptMode);
}

template <class Archive> void serialize(Archive& ar, CECGDrawOptions& options, unsigned version) {
    RequireBundleVersion(version);
    // Each member carries its own class version, so a member's layout can change while the bundle
    // stays at 0.
    ar& make_nvp("GridOptions", options.GridOptions);
    ar& make_nvp("PulseOptions", options.PulseOptions);
    ar& make_nvp("SignalOptions", options.SignalOptions);
    ar& make_nvp("ViewOptions", options.ViewOptions);
    ar& make_nvp("AnnOptions", options.AnnOptions);
}

template <class Archive> void serialize(Archive& ar, CECGViewOptions& options, unsigned version) {
    RequireBundleVersion(version);
    ar& make_nvp("RhythmOptions", options.RhythmOptions);
    ar& make_nvp("RepBeatOptions", options.RepBeatOptions);
    if constexpr (Archive::is_loading::value) {
        // Reached only once both members were read completely, as an exception from either skips
        // it.
        options.NotifyChange(-1, CT_OPTIONS);
    }
}

// Other files see only declarations, so the linker depends on these instantiations: a class
// missing from the list, or another archive type, compiles elsewhere but does not link.
#define VELT_OPTIONS_INSTANTIATE(Type)                                                                                 \
    template void serialize(boost::archive::text_oarchive&, Type&, unsigned);                                          \
    template void serialize(boost::archive::text_iarchive&, Type&, unsigned);

VELT_OPTIONS_INSTANTIATE(CGridOptions)
VELT_OPTIONS_INSTANTIATE(CPulseOptions)
VELT_OPTIONS_INSTANTIATE(CSignalOptions)
VELT_OPTIONS_INSTANTIATE(CViewOptions)
VELT_OPTIONS_INSTANTIATE(CAnnOptions)
VELT_OPTIONS_INSTANTIATE(CAnnModesOptions)
VELT_OPTIONS_INSTANTIATE(CECGDrawOptions)
VELT_OPTIONS_INSTANTIATE(CECGViewOptions)

} // namespace Velt::Graphics

namespace Velt::Core {

// Stands in the colour's own namespace so that Boost finds it by argument-dependent lookup.
template <class Archive> void serialize(Archive& ar, CVeltColorref& color, unsigned /*version*/) {
    ar& make_nvp("m_SolidColor", color.m_SolidColor);
    ar& make_nvp("m_ShadedColor", color.m_ShadedColor);
    ar& make_nvp("m_BackGroundColor", color.m_BackGroundColor);
    ar& make_nvp("m_Opacity", color.m_Opacity);
}

VELT_OPTIONS_INSTANTIATE(CVeltColorref)

} // namespace Velt::Core
