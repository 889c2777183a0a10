/*
 * Loads a T-wave measuring library from a folder, measures a signal with it directly, then lets
 * the fiducial detector measure through it. LoadFrom gives a library or null, and Use installs it
 * for the whole program. That choice is shared state, so the test that installs the fake library
 * also undoes it, and the first test expects none installed.
 */
#include "analysis/fiducials/TWaveLibrary.h"

#include "analysis/fiducials/FiducialPointDetector.h"
#include "platform/os/Paths.h"
#include "tests/analysis/fiducials/FiducialTestBeats.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::Fiducials;

namespace {

const std::filesystem::path kFakeFolder = VELT_FAKE_TWAVE_FOLDER;

// Both lookups are dereferenced at once, so the named series and the lead must exist in the
// detector's points.
float Point(const CFiducialPointDetector& detector, const char* name, const CLeadID& lead) {
    return FindLeadPoints(*FindPointSeries(detector.GetPoints(), name), lead)->front();
}

// Restores the program's own choice (no library beside the test program) after a test installed one.
struct SRestoreLibrary {
    // A destructor also runs when a failed ASSERT leaves the test early, so later tests don't
    // inherit the fake library.
    ~SRestoreLibrary() { CTWaveLibrary::Use(CTWaveLibrary::LoadFrom(Platform::ExecutableFolder())); }
};

} // namespace

TEST(TWaveLibrary, IsLoadedOnlyFromTheFolderItLiesIn) {
    const auto library = CTWaveLibrary::LoadFrom(kFakeFolder);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->Path().filename(), "FdaEcgLibTpeakToff.so");
    EXPECT_TRUE(library->Path().is_absolute());

    const TestSupport::CTempFolder empty;
    EXPECT_EQ(CTWaveLibrary::LoadFrom(empty.Path()), nullptr);
    // A file of that name that is no library is refused.
    const TestSupport::CTempFolder broken;
    broken.Write("FdaEcgLibTpeakToff.so", std::string("not a library"));
    EXPECT_EQ(CTWaveLibrary::LoadFrom(broken.Path()), nullptr);
    // The test program's folder holds none, so the measurements use the built-in search.
    EXPECT_EQ(CTWaveLibrary::Current(), nullptr);
}

TEST(TWaveLibrary, RefusesPointsThatCannotBeATWave) {
    const auto library = CTWaveLibrary::LoadFrom(kFakeFolder);
    ASSERT_NE(library, nullptr);
    const std::vector<std::int16_t> signal(600, 1);
    // The fake answers 100 and 150 samples after the 150 passed in: 200 and 300 ms at 500 Hz.
    const auto measured = library->Measure(signal, 500, 100, 150, 1000);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->peak, 250);
    EXPECT_EQ(measured->end, 300);
    EXPECT_FALSE(library->Measure(std::vector<std::int16_t>(50, 1), 500, 10, 20, 1000)); // the library fails
    // 480 + 150 = 630 lies beyond the 600 samples.
    EXPECT_FALSE(library->Measure(signal, 500, 100, 480, 1000));                         // the end past the signal
}

TEST(TWaveLibrary, GivesTheTPeakAndTEndOfEveryMeasuredSignalWhenPresent) {
    const SRestoreLibrary restore;
    // Must come before the detector is built, as its points are ready once it is constructed.
    CTWaveLibrary::Use(CTWaveLibrary::LoadFrom(kFakeFolder));
    TestSupport::SSyntheticBeatOptions options;
    options.leads = 3;
    options.sampleRate = 250;
    const auto median = TestBeats::MakeRepresentativeBeat(TestSupport::CSyntheticBeats(options));
    const CFiducialPointDetector detector({}, median.get());
    ASSERT_TRUE(detector.Succeeded());
    for (const CLeadID& lead : {GlobalLead(), LeadFromCode(LeadSpecification::LEAD_II)}) {
        const float sOffset = Point(detector, "RB_Soffset", lead);
        ASSERT_FALSE(IsMissingPoint(sOffset)) << lead.GetLabel();
        // The same 200 and 300 ms as above, now 50 and 75 samples of 4 ms.
        EXPECT_EQ(Point(detector, "RB_Tpeak", lead), sOffset + 50) << lead.GetLabel();
        EXPECT_EQ(Point(detector, "RB_Toffset", lead), sOffset + 75) << lead.GetLabel();
    }
}
