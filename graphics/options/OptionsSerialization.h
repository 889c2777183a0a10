#pragma once
// Text-archive layout of the display option classes: one named element per stored member, a class version per
// class. Include this header wherever these objects are written to or read from an archive (option files of the
// main program and of the modules embed them); the functions are built for Boost's text archives.
//
// Reading an older class version: the annotation options read the shorter records of versions 3 and 4; any other
// version that is not the current one cannot be skipped in a text archive without knowing its layout, so it raises
// COptionsVersionError and the caller falls back to defaults instead of reading the rest of the file out of step.
// Values that later divisions rely on are put back into range after every read.

#include "graphics/options/AnnModesOptions.h"
#include "graphics/options/AnnOptions.h"
#include "graphics/options/ECGDrawOptions.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/options/GridOptions.h"
#include "graphics/options/PulseOptions.h"
#include "graphics/options/SignalOptions.h"
#include "graphics/options/ViewOptions.h"
#include "vcore/VeltColorref.h"

#include <boost/serialization/version.hpp>

#include <stdexcept>
#include <string>

namespace Velt::Graphics {

// A stored class version this program cannot read.
class COptionsVersionError : public std::runtime_error {
public:
    COptionsVersionError(const std::string& className, unsigned storedVersion, unsigned currentVersion);
};

template <class Archive> void serialize(Archive& ar, CGridOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CPulseOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CSignalOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CViewOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CAnnOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CAnnModesOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CECGDrawOptions& options, unsigned version);
template <class Archive> void serialize(Archive& ar, CECGViewOptions& options, unsigned version);

} // namespace Velt::Graphics

namespace Velt::Core {
template <class Archive> void serialize(Archive& ar, CVeltColorref& color, unsigned version);
} // namespace Velt::Core

BOOST_CLASS_VERSION(Velt::Graphics::CGridOptions, 6)
BOOST_CLASS_VERSION(Velt::Graphics::CPulseOptions, 1)
BOOST_CLASS_VERSION(Velt::Graphics::CSignalOptions, 4)
BOOST_CLASS_VERSION(Velt::Graphics::CViewOptions, 10)
BOOST_CLASS_VERSION(Velt::Graphics::CAnnOptions, 5)
BOOST_CLASS_VERSION(Velt::Graphics::CAnnModesOptions, 2)
BOOST_CLASS_VERSION(Velt::Graphics::CECGDrawOptions, 0)
BOOST_CLASS_VERSION(Velt::Graphics::CECGViewOptions, 0)
BOOST_CLASS_VERSION(Velt::Core::CVeltColorref, 0)
