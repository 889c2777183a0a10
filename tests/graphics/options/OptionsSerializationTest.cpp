/*
 * Checks that view and draw options survive a trip through a text archive, and what happens when
 * the archive is damaged, of another version or out of range. Sample objects with recognisable
 * values are written, read back and compared over their stored members, while exact strings and a
 * golden file fix the byte layout. The legacy templates write records with other version numbers
 * for the reader to accept or refuse. Through the fixture, each test gets its own directory and
 * collects the log messages, so a failed load can be checked for its return value, the defaults,
 * the log and silent listeners together.
 */
#include "graphics/options/OptionsSerialization.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/options/OptionsLog.h"
#include "vcore/Serializer.h"

#include <gtest/gtest.h>

#include <boost/serialization/map.hpp>
#include <boost/serialization/utility.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace Velt::Graphics;
using namespace Velt::AnnotationSpecification;
using Velt::CLeadID;
using Velt::Core::CDeserializer;
using Velt::Core::CSerializer;
using Velt::Core::CVeltColorref;

// Writers of the layouts that older (and newer) programs stored, to check how this program reads them. Text
// archives keep no type names, so these produce exactly the bytes such a program wrote.
namespace legacy {

// The version is a template parameter so that each number is a distinct type with its own class
// version. Five members are enough, because the reader is expected to refuse versions 5 and 7 by
// their number.
template <unsigned Version> struct Grid { CGridOptions values; };
template <class Archive, unsigned Version> void serialize(Archive& ar, Grid<Version>& grid, unsigned) {
    ar& grid.values.GridStyle& grid.values.GridXThick& grid.values.GridXThin& grid.values.GridYThick& grid.values
        .GridYThin;
}

// Member order is the archive order. The bundles get no class version of their own, so they are
// stored as version 0 and the reader gets as far as the grid inside, whose version is then the one
// refused.
template <unsigned GridVersion> struct DrawOptions {
    Grid<GridVersion> grid;
    CPulseOptions pulse;
    CSignalOptions signal;
    CViewOptions view;
    CAnnModesOptions annotations;
};
template <class Archive, unsigned GridVersion> void serialize(Archive& ar, DrawOptions<GridVersion>& draw, unsigned) {
    ar& draw.grid& draw.pulse& draw.signal& draw.view& draw.annotations;
}

template <unsigned GridVersion> struct ViewOptions {
    DrawOptions<GridVersion> rhythm;
    DrawOptions<GridVersion> beat;
};
template <class Archive, unsigned GridVersion> void serialize(Archive& ar, ViewOptions<GridVersion>& view, unsigned) {
    ar& view.rhythm& view.beat;
}

// Annotation options as versions 2 to 4 stored them: the first five members, then two more from version 4.
template <unsigned Version> struct Ann { CAnnOptions values; };
template <class Archive, unsigned Version> void serialize(Archive& ar, Ann<Version>& ann, unsigned) {
    ar& ann.values.CaliperColor& ann.values.DisplayCaliper& ann.values.RegionColor& ann.values.DisplayRegion& ann.values
        .DisplayLabel;
    // Enabled is not written for any version here, so a reader has to supply it. Versions 2 and 3
    // produce the same five values and differ in the stored number alone.
    if constexpr (Version >= 4) {
        ar& ann.values.LabelColor& ann.values.DrawCategory;
    }
}

// Both maps are written one after the other without any padding, so a record read with the wrong
// length shifts everything behind it.
template <unsigned Version> struct AnnModes {
    std::map<ANNOTATION_TYPE, Ann<Version>> types;
    std::map<ANNOTATION_MODE, Ann<Version>> modes;
};
template <class Archive, unsigned Version> void serialize(Archive& ar, AnnModes<Version>& modes, unsigned) {
    ar& modes.types& modes.modes;
}

} // namespace legacy

// The number given here is what the archive stores ahead of the first object of the class.
// AnnModes stays at 2 throughout, which leaves the version of the Ann records as the one thing
// that varies.
BOOST_CLASS_VERSION(legacy::Grid<5>, 5)
BOOST_CLASS_VERSION(legacy::Grid<7>, 7)
BOOST_CLASS_VERSION(legacy::Ann<2>, 2)
BOOST_CLASS_VERSION(legacy::Ann<3>, 3)
BOOST_CLASS_VERSION(legacy::Ann<4>, 4)
BOOST_CLASS_VERSION(legacy::AnnModes<2>, 2)
BOOST_CLASS_VERSION(legacy::AnnModes<3>, 2)
BOOST_CLASS_VERSION(legacy::AnnModes<4>, 2)

namespace {

// Reduces leads to their codes, so labels do not take part in the comparison;
// ExpectSameStoredMembers compares labels separately.
std::vector<int> Codes(const std::vector<CLeadID>& leads) {
    std::vector<int> codes;
    for (const CLeadID& lead : leads) {
        codes.push_back(lead.GetSpec());
    }
    return codes;
}

// The three colours are seed, seed + 1 and seed + 2, so two swapped colour members show up as a
// mismatch. Callers space their seeds by 0x100000, which also tells the entries of a map apart.
CAnnOptions SampleAnnOptions(ColorRef seed) {
    CAnnOptions options;
    options.CaliperColor = seed;
    options.DisplayCaliper = false;
    options.RegionColor = CVeltColorref(seed + 1, 0x000000, 30);
    options.DisplayRegion = false;
    options.DisplayLabel = false;
    options.LabelColor = seed + 2;
    options.DrawCategory = true;
    options.Enabled = false;
    return options;
}

// A view options object with a value unlike its default in every stored member.
CECGViewOptions SampleViewOptions() {
    namespace Lead = Velt::LeadSpecification;
    CECGViewOptions options;
    CECGDrawOptions& rhythm = options.RhythmOptions;
    rhythm.GridOptions.GridStyle = 1;
    rhythm.GridOptions.GridXThick = 100;
    rhythm.GridOptions.GridXThin = 20;
    rhythm.GridOptions.GridYThick = 250;
    rhythm.GridOptions.GridYThin = 50;
    rhythm.GridOptions.rgbGridColor = 0x00FF00;
    rhythm.GridOptions.ThickPenStyle = 1;
    rhythm.GridOptions.ThinPenStyle = 2;
    rhythm.GridOptions.ThickWidth = 2;
    rhythm.GridOptions.ThinWidth = 3;
    rhythm.GridOptions.FontSize = 11;
    rhythm.GridOptions.bEmphasizedGrid = true;
    rhythm.PulseOptions.rgbPulseColor = 0x0000FF;
    rhythm.PulseOptions.PenStyle = 2;
    rhythm.PulseOptions.PenWidth = 3;
    rhythm.SignalOptions.rgbColor = 0x010203;
    rhythm.SignalOptions.rgbColorVectorMagnitude = 0x040506;
    rhythm.SignalOptions.rgbColorSuperimposed = 0x070809;
    rhythm.SignalOptions.PenStyle = 1;
    rhythm.SignalOptions.PenWidth = 2;
    rhythm.SignalOptions.SignalStyle = 1;
    rhythm.SignalOptions.WriteNumAfterNSample = 5;
    CViewOptions& view = rhythm.ViewOptions;
    view.MilliVoltsPerLead = 1.5f;
    view.SecondsPerLead = 2.5f;
    view.LeadPerColumn = 3;
    view.Superimposed = true;
    view.GblAnnOnSupImpOFF = false;
    view.DisplayTimeline = 2;
    view.CalPulseInside = false;
    // The last lead is made from free text instead of a code, so this order also tests that a
    // label survives the archive.
    view.LeadsOrderSingleLine = {CLeadID(Lead::LEAD_V1, ""), CLeadID(Lead::LEAD_II, ""), CLeadID("Holter A")};
    view.LeadsOrderMultiLines = {CLeadID(Lead::LEAD_I, "")};
    view.ViewStyle = VS_MULTILINE_2;
    view.LongLeads = {CLeadID(Lead::LEAD_V5, "")};
    view.DisplayAnnotations = false;
    view.SecondsSpeed = 50;
    view.MVoltsSpeed = 20;
    // Removes the entries a new object starts with, so exactly one mode and one type entry remain
    // to be stored.
    rhythm.AnnOptions.Clear();
    rhythm.AnnOptions.SetOptions(AM_BEAT, SampleAnnOptions(0x100000), false);
    rhythm.AnnOptions.SetOptions(AT_BEAT_PVC, SampleAnnOptions(0x200000));

    // The second bundle stays short: defaults with two-lead orders and no annotation entries but one.
    CECGDrawOptions& beat = options.RepBeatOptions;
    beat.ViewOptions.LeadsOrderSingleLine = {CLeadID(Lead::LEAD_III, "")};
    beat.ViewOptions.LeadsOrderMultiLines = {CLeadID(Lead::LEAD_AVF, "")};
    beat.ViewOptions.SecondsPerLead = 0.6f;
    beat.AnnOptions.Clear();
    beat.AnnOptions.SetOptions(AM_ALARM, SampleAnnOptions(0x300000), false);
    return options;
}

void ExpectSameAnnOptions(const CAnnOptions& a, const CAnnOptions& b) {
    EXPECT_EQ(a.CaliperColor, b.CaliperColor);
    EXPECT_EQ(a.DisplayCaliper, b.DisplayCaliper);
    EXPECT_EQ(a.RegionColor, b.RegionColor);
    EXPECT_EQ(a.DisplayRegion, b.DisplayRegion);
    EXPECT_EQ(a.DisplayLabel, b.DisplayLabel);
    EXPECT_EQ(a.LabelColor, b.LabelColor);
    EXPECT_EQ(a.DrawCategory, b.DrawCategory);
    EXPECT_EQ(a.Enabled, b.Enabled);
}

// Compares what the archive carries and leaves out members such as bDrawGrid or SecondsChoices,
// which a successful load does not touch. A newly stored member has to be added here, or its loss
// goes unnoticed.
void ExpectSameStoredMembers(const CECGDrawOptions& a, const CECGDrawOptions& b) {
    const CGridOptions &ga = a.GridOptions, &gb = b.GridOptions;
    EXPECT_EQ(std::tie(ga.GridStyle, ga.GridXThick, ga.GridXThin, ga.GridYThick, ga.GridYThin, ga.rgbGridColor,
                       ga.ThickPenStyle, ga.ThinPenStyle, ga.ThickWidth, ga.ThinWidth, ga.FontSize, ga.bEmphasizedGrid),
              std::tie(gb.GridStyle, gb.GridXThick, gb.GridXThin, gb.GridYThick, gb.GridYThin, gb.rgbGridColor,
                       gb.ThickPenStyle, gb.ThinPenStyle, gb.ThickWidth, gb.ThinWidth, gb.FontSize,
                       gb.bEmphasizedGrid));
    EXPECT_EQ(std::tie(a.PulseOptions.rgbPulseColor, a.PulseOptions.PenStyle, a.PulseOptions.PenWidth),
              std::tie(b.PulseOptions.rgbPulseColor, b.PulseOptions.PenStyle, b.PulseOptions.PenWidth));
    const CSignalOptions &sa = a.SignalOptions, &sb = b.SignalOptions;
    EXPECT_EQ(std::tie(sa.rgbColor, sa.rgbColorVectorMagnitude, sa.rgbColorSuperimposed, sa.PenStyle, sa.PenWidth,
                       sa.SignalStyle, sa.WriteNumAfterNSample),
              std::tie(sb.rgbColor, sb.rgbColorVectorMagnitude, sb.rgbColorSuperimposed, sb.PenStyle, sb.PenWidth,
                       sb.SignalStyle, sb.WriteNumAfterNSample));
    const CViewOptions &va = a.ViewOptions, &vb = b.ViewOptions;
    EXPECT_EQ(std::tie(va.MilliVoltsPerLead, va.SecondsPerLead, va.LeadPerColumn, va.Superimposed, va.GblAnnOnSupImpOFF,
                       va.DisplayTimeline, va.CalPulseInside, va.ViewStyle, va.DisplayAnnotations, va.SecondsSpeed,
                       va.MVoltsSpeed),
              std::tie(vb.MilliVoltsPerLead, vb.SecondsPerLead, vb.LeadPerColumn, vb.Superimposed, vb.GblAnnOnSupImpOFF,
                       vb.DisplayTimeline, vb.CalPulseInside, vb.ViewStyle, vb.DisplayAnnotations, vb.SecondsSpeed,
                       vb.MVoltsSpeed));
    EXPECT_EQ(Codes(va.LeadsOrderSingleLine), Codes(vb.LeadsOrderSingleLine));
    EXPECT_EQ(Codes(va.LeadsOrderMultiLines), Codes(vb.LeadsOrderMultiLines));
    EXPECT_EQ(Codes(va.LongLeads), Codes(vb.LongLeads));
    // The shorter length bounds the loop because the EXPECT on the codes above does not stop the
    // function when the sizes differ.
    for (std::size_t i = 0; i < std::min(va.LeadsOrderSingleLine.size(), vb.LeadsOrderSingleLine.size()); ++i) {
        EXPECT_EQ(va.LeadsOrderSingleLine[i].GetLabel(), vb.LeadsOrderSingleLine[i].GetLabel());
    }
    // Equal sizes plus finding each key of a in b prove that both maps have the same keys, so one
    // direction of lookup is enough. A failing ASSERT leaves this helper only; the calling test
    // goes on.
    ASSERT_EQ(a.AnnOptions.m_mOptMode.size(), b.AnnOptions.m_mOptMode.size());
    ASSERT_EQ(a.AnnOptions.m_mOptType.size(), b.AnnOptions.m_mOptType.size());
    for (const auto& [mode, options] : a.AnnOptions.m_mOptMode) {
        // A missing entry comes back as a null pointer, and the assertion keeps the next line from
        // dereferencing it.
        ASSERT_NE(b.AnnOptions.GetOptions(mode), nullptr) << mode;
        ExpectSameAnnOptions(options, *b.AnnOptions.GetOptions(mode));
    }
    for (const auto& [type, options] : a.AnnOptions.m_mOptType) {
        ASSERT_NE(b.AnnOptions.GetOptions(type), nullptr) << type;
        ExpectSameAnnOptions(options, *b.AnnOptions.GetOptions(type));
    }
}

// Goes beyond the stored members: after a failed load, SecondsChoices, bRhythmActive and
// CaliperFlags are expected at their defaults too, whereas a successful load leaves them as the
// caller set them.
void ExpectDefaults(CECGViewOptions& options) {
    const CECGViewOptions fresh;
    ExpectSameStoredMembers(options.RhythmOptions, fresh.RhythmOptions);
    ExpectSameStoredMembers(options.RepBeatOptions, fresh.RepBeatOptions);
    EXPECT_EQ(options.RepBeatViewOptions()->SecondsPerLead, 1.2f);
    EXPECT_EQ(options.RepBeatViewOptions()->SecondsChoices, (std::vector<float>{0.6f, 1.2f, 2.4f}));
    EXPECT_TRUE(options.bRhythmActive);
    EXPECT_EQ(options.CaliperFlags, 0u);
}

// Gives each test an empty directory and a log collector. Several tests count directory entries or
// log lines exactly, so nothing else may write to either of them.
class OptionsSerializationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs of the same binary, and tests
        // within one run, out of each other's files.
        m_Dir = fs::temp_directory_path() / ("velt-options-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
        // The handler captures this fixture, so the previous one must be put back in TearDown
        // before the fixture is destroyed.
        m_PreviousLog = SetOptionsLogHandler([this](const std::string& text) { m_Log.push_back(text); });
    }
    void TearDown() override {
        SetOptionsLogHandler(m_PreviousLog);
        fs::remove_all(m_Dir);
    }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }
    // Binary mode keeps the bytes as they are, which the exact layout comparisons rely on.
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Closes the writer before handing out the path, so that a reader opened on it finds the
    // complete archive.
    template <typename T> std::string WriteOne(T& object, const std::string& name) {
        const std::string path = PathOf(name);
        CSerializer<1> writer(path);
        writer.Serialize(object);
        writer.Close();
        return path;
    }
    // Counts the calls the listeners of options get.
    int* CountNotifications(CECGViewOptions& options) {
        // The listener counts into a member of the fixture, so the count runs on across objects
        // until a test resets it.
        options.RegisterForChanges([this](CHANGE_TYPE change) {
            EXPECT_EQ(change, CT_OPTIONS);
            ++m_Notifications;
        });
        return &m_Notifications;
    }

    fs::path m_Dir;
    std::vector<std::string> m_Log;
    OptionsLogHandler m_PreviousLog;
    int m_Notifications = 0;
};

TEST_F(OptionsSerializationTest, WritesTheMemberClassesInTheirFixedLayout) {
    const CECGViewOptions sample = SampleViewOptions();
    CGridOptions grid = sample.RhythmOptions.GridOptions;
    CPulseOptions pulse = sample.RhythmOptions.PulseOptions;
    CSignalOptions signal = sample.RhythmOptions.SignalOptions;
    CAnnOptions annotation = SampleAnnOptions(0x100000);
    const std::string path = PathOf("members.txt");
    {
        // The inner scope destroys the writer before the file is read. In the expected text, each
        // record starts with two numbers of class information, tracking and version: the grid's "0
        // 6" means untracked, version 6. The header's 18 is the archive version of the Boost
        // library, so a Boost release with another number changes this string.
        CSerializer<1> writer(path);
        writer.Serialize(grid);
        writer.Serialize(pulse);
        writer.Serialize(signal);
        writer.Serialize(annotation);
    }
    // header; grid v6: style, intervals, colour, pens, widths, font, emphasis; pulse v1; signal v4 with the
    // vector-magnitude colour before the superimposed one; annotation v5 with its colour record (v0).
    EXPECT_EQ(ReadAll(path), "22 serialization::archive 18 "
                             "0 6 1 100 20 250 50 65280 1 2 2 3 11 1 "
                             "0 1 255 2 3 "
                             "0 4 66051 263430 460809 1 2 1 5 "
                             "0 5 1048576 0 0 0 1048577 327680 0 30 0 0 1048578 1 0\n");
}

TEST_F(OptionsSerializationTest, ViewOptionsRoundTripAndNotifyEveryListenerOnce) {
    CECGViewOptions written = SampleViewOptions();
    // Saving must not count as a change, so this listener fails the test as soon as it is called.
    written.RegisterForChanges([](CHANGE_TYPE) { FAIL() << "writing notifies nobody"; });
    ASSERT_EQ(written.Serialize(PathOf("view.txt")), 1);
    // One directory entry means that saving leaves no helper file next to the result.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1) << "a file left beside";

    CECGViewOptions read;
    // Separate counters show that each listener is called exactly once; a single total of 3 could
    // also come from one listener called three times.
    int calls[3] = {0, 0, 0};
    for (int& count : calls) {
        read.RegisterForChanges([&count](CHANGE_TYPE change) {
            EXPECT_EQ(change, CT_OPTIONS);
            ++count;
        });
    }
    // Members outside the archive keep the reader's values.
    read.CaliperFlags = 7;
    read.bRhythmActive = false;
    read.RhythmOptions.LabelFont.lfFaceName = "Courier";
    read.RhythmOptions.SelectedAnnotationColor = 0x00FF00;
    read.RhythmViewOptions()->bContextMenu = false;
    read.RhythmViewOptions()->SecondsChoices = {7};
    read.RhythmOptions.GridOptions.bDrawGrid = false;
    read.RhythmOptions.PulseOptions.bVisible = false;

    // A result of 1 means success and 0 failure. The last log line is printed with a failure
    // because it names the cause.
    ASSERT_EQ(read.Deserialize(PathOf("view.txt")), 1) << (m_Log.empty() ? "" : m_Log.back());
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);
    ExpectSameStoredMembers(read.RhythmOptions, written.RhythmOptions);
    ExpectSameStoredMembers(read.RepBeatOptions, written.RepBeatOptions);
    EXPECT_EQ(read.RhythmViewOptions()->LeadsOrderSingleLine[2].GetLabel(), "Holter A");

    EXPECT_EQ(read.CaliperFlags, 7u);
    EXPECT_FALSE(read.bRhythmActive);
    EXPECT_EQ(read.RhythmOptions.LabelFont.lfFaceName, "Courier");
    EXPECT_EQ(read.RhythmOptions.SelectedAnnotationColor, 0x00FF00u);
    EXPECT_FALSE(read.RhythmViewOptions()->bContextMenu);
    EXPECT_EQ(read.RhythmViewOptions()->SecondsChoices, std::vector<float>{7});
    EXPECT_FALSE(read.RhythmOptions.GridOptions.bDrawGrid);
    EXPECT_FALSE(read.RhythmOptions.PulseOptions.bVisible);
    // Entries of a loaded map are new options: what the file does not carry has the class defaults.
    EXPECT_TRUE(read.RhythmOptions.AnnOptions.GetOptions(AM_BEAT)->bHasRegion);
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(OptionsSerializationTest, GoldenArchivePinsTheLayout) {
    const std::string golden = std::string(VELT_OPTIONS_TEST_DATA) + "/ECGViewOptions.txt";
    CECGViewOptions sample = SampleViewOptions();
    ASSERT_EQ(sample.Serialize(PathOf("view.txt")), 1);
    // With this variable set, the golden file is overwritten before the comparison, which then
    // passes by construction. Set it for an intended layout change only, and check the difference
    // in the golden file afterwards.
    if (std::getenv("VELT_REGENERATE_GOLDEN")) {
        fs::copy_file(PathOf("view.txt"), golden, fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(ReadAll(PathOf("view.txt")), ReadAll(golden));

    CECGViewOptions read;
    // Reading the golden file itself, not the fresh copy, also ties the reader to the stored
    // layout.
    ASSERT_EQ(read.Deserialize(golden), 1);
    ExpectSameStoredMembers(read.RhythmOptions, sample.RhythmOptions);
    ExpectSameStoredMembers(read.RepBeatOptions, sample.RepBeatOptions);
}

TEST_F(OptionsSerializationTest, DrawOptionsRoundTripUnderTheirOwnName) {
    CECGDrawOptions written = SampleViewOptions().RhythmOptions;
    ASSERT_EQ(written.Serialize(PathOf("draw.txt")), 1);
    CECGDrawOptions read;
    ASSERT_EQ(read.Deserialize(PathOf("draw.txt")), 1);
    ExpectSameStoredMembers(read, written);

    // The same file is not a view options archive.
    CECGViewOptions view;
    // A refused archive leaves the object at its defaults, just as a damaged one does.
    EXPECT_EQ(view.Deserialize(PathOf("draw.txt")), 0);
    ExpectDefaults(view);
}

TEST_F(OptionsSerializationTest, MissingOrDamagedFilesGiveDefaultsAreLoggedAndTellNobody) {
    ASSERT_EQ(SampleViewOptions().Serialize(PathOf("whole.txt")), 1);
    const std::string whole = ReadAll(PathOf("whole.txt"));
    // Two thirds of the file still hold a valid header and the first members, so loading fails
    // after it has begun; the test then shows that no half-read values remain. The temporary
    // stream closes at the end of the statement, which completes the file before it is read.
    std::ofstream(PathOf("cut.txt"), std::ios::binary) << whole.substr(0, whole.size() * 2 / 3);
    std::ofstream(PathOf("empty.txt"), std::ios::binary).close();
    std::string garbled = whole;
    // The first such text is the rhythm's SecondsPerLead of 2.5. The replacement has the same 15
    // characters, so the size stays the same and just this number becomes unreadable. If the
    // sample loses its 2.5, find returns npos and replace throws.
    garbled.replace(garbled.find("2.500000000e+00"), 15, "x.500000000e+00");
    std::ofstream(PathOf("garbled.txt"), std::ios::binary) << garbled;

    for (const char* name : {"missing.txt", "cut.txt", "empty.txt", "garbled.txt"}) {
        SCOPED_TRACE(name);
        // Log and counter belong to the fixture and carry over from the previous pass, including
        // what the draw options load at its end has logged.
        m_Log.clear();
        m_Notifications = 0;
        // Starts from the sample instead of a new object, because with a new one the defaults
        // would be there even if the failed load reset nothing.
        CECGViewOptions options = SampleViewOptions();
        options.CaliperFlags = 3;
        CountNotifications(options);
        EXPECT_EQ(options.Deserialize(PathOf(name)), 0);
        ExpectDefaults(options);
        EXPECT_EQ(m_Notifications, 0);
        ASSERT_EQ(m_Log.size(), 1u);
        EXPECT_NE(m_Log[0].find(PathOf(name)), std::string::npos) << m_Log[0];
        EXPECT_NE(m_Log[0].find("Error in deserialization"), std::string::npos) << m_Log[0];

        CECGDrawOptions draw = SampleViewOptions().RhythmOptions;
        EXPECT_EQ(draw.Deserialize(PathOf(name)), 0);
        ExpectSameStoredMembers(draw, CECGDrawOptions());
    }
}

TEST_F(OptionsSerializationTest, UnknownOlderAndNewerMemberVersionsFallBackToDefaultsAsAWhole) {
    legacy::ViewOptions<5> older;
    // A thick interval unlike the default 200 would show up if the refused grid were taken over in
    // part.
    older.rhythm.grid.values.GridXThick = 100;
    legacy::ViewOptions<7> newer;
    const std::string olderPath = WriteOne(older, "older.txt");
    const std::string newerPath = WriteOne(newer, "newer.txt");

    // Version 7 is refused like version 5: the reader wants exactly its own grid version and does
    // not try to make sense of a newer one.
    for (const std::string& path : {olderPath, newerPath}) {
        SCOPED_TRACE(path);
        m_Log.clear();
        CECGViewOptions options = SampleViewOptions();
        EXPECT_EQ(options.Deserialize(path), 0);
        ExpectDefaults(options);
        ASSERT_EQ(m_Log.size(), 1u);
    }
    CECGViewOptions options;
    // The log still holds the line of the last pass, so the message of this load is looked up at
    // the back.
    options.Deserialize(olderPath);
    ASSERT_FALSE(m_Log.empty());
    EXPECT_NE(m_Log.back().find("CGridOptions is stored in version 5, this program reads version 6"), std::string::npos)
        << m_Log.back();
}

TEST_F(OptionsSerializationTest, BundlesOfAnotherVersionAreRefused) {
    // A bundle written as version 1 by hand: the header, then the view options' class information.
    std::ofstream(PathOf("bundle.txt"), std::ios::binary) << "22 serialization::archive 18 0 1 0 6 0 200";
    CECGViewOptions options;
    // Version 1 differs from the 0 under which the bundles are otherwise stored, so loading fails
    // at the outer class, before any option value is read.
    EXPECT_EQ(options.Deserialize(PathOf("bundle.txt")), 0);
    ASSERT_EQ(m_Log.size(), 1u);
    EXPECT_NE(m_Log[0].find("Unable to load options"), std::string::npos) << m_Log[0];
}

// Two mode entries follow each other on purpose: if the first record is read too long or too
// short, the key of the second is misread.
template <unsigned Version> legacy::AnnModes<Version> LegacyAnnotations() {
    legacy::AnnModes<Version> annotations;
    annotations.types[AT_BEAT_PVC].values = SampleAnnOptions(0x100000);
    annotations.modes[AM_BEAT].values = SampleAnnOptions(0x200000);
    annotations.modes[AM_NOISE].values = SampleAnnOptions(0x300000);
    return annotations;
}

TEST_F(OptionsSerializationTest, ReadsShorterAnnotationRecordsOfVersionsThreeAndFourInStep) {
    auto version3 = LegacyAnnotations<3>();
    auto version4 = LegacyAnnotations<4>();
    // Written directly behind the annotations, this number comes back as 4711 only if the reader
    // has consumed exactly the values of the older records, neither more nor fewer.
    int marker = 4711;
    for (const auto& [name, is4] : {std::pair{"v3.txt", false}, std::pair{"v4.txt", true}}) {
        SCOPED_TRACE(name);
        {
            CSerializer<1> writer(PathOf(name));
            // The two versions are different types, so the choice between them needs two calls.
            if (is4) {
                writer.Serialize(version4);
            } else {
                writer.Serialize(version3);
            }
            writer.Serialize(marker);
        }
        CAnnModesOptions read;
        int readMarker = 0;
        CDeserializer<1> reader(PathOf(name));
        reader.Deserialize(read);
        reader.Deserialize(readMarker);
        EXPECT_EQ(readMarker, 4711);
        EXPECT_EQ(read.m_mOptMode.size(), 2u);
        EXPECT_EQ(read.m_mOptType.size(), 1u);
        const CAnnOptions* beat = read.GetOptions(AM_BEAT);
        ASSERT_NE(beat, nullptr);
        EXPECT_EQ(beat->CaliperColor, 0x200000u);
        EXPECT_FALSE(beat->DisplayCaliper);
        EXPECT_EQ(beat->RegionColor, CVeltColorref(0x200001, 0x000000, 30));
        EXPECT_FALSE(beat->DisplayRegion);
        EXPECT_FALSE(beat->DisplayLabel);
        // A version 3 record ends before the label colour, so the default 0 stays; version 4
        // carries seed + 2 = 0x200002. The same split decides DrawCategory in the next check.
        EXPECT_EQ(beat->LabelColor, is4 ? 0x200002u : 0u);
        EXPECT_EQ(beat->DrawCategory, is4);
        // The sample has false here, but neither version writes the member, so true is the class
        // default.
        EXPECT_TRUE(beat->Enabled);
        EXPECT_EQ(read.GetOptions(AT_BEAT_PVC)->CaliperColor, 0x100000u);
    }
}

TEST_F(OptionsSerializationTest, AnnotationRecordsOlderThanVersionThreeAreRefused) {
    // Version 2 records hold the same five values as version 3, so the refusal rests on the
    // version number and not on the length of the data.
    auto version2 = LegacyAnnotations<2>();
    const std::string path = WriteOne(version2, "v2.txt");
    CAnnModesOptions read;
    CDeserializer<1> reader(path);
    // Read directly through the deserializer, the error reaches the caller as an exception,
    // whereas the options' own Deserialize turns such a failure into a return value of 0 and a log
    // line.
    EXPECT_THROW(reader.Deserialize(read), COptionsVersionError);
}

TEST_F(OptionsSerializationTest, ValuesReadFromFilesAreKeptInRange) {
    CECGViewOptions written;
    CViewOptions& view = *written.RhythmViewOptions();
    view.LeadPerColumn = 0;
    view.SecondsPerLead = 0;
    view.MilliVoltsPerLead = -2;
    // The enumeration is stored as a plain number, so a file can hold one without a valid style;
    // the cast produces such a value.
    view.ViewStyle = static_cast<VIEW_STYLE>(3);
    written.RepBeatViewOptions()->LeadPerColumn = -5;
    written.RhythmOptions.GridOptions.GridXThin = 0;
    ASSERT_EQ(written.Serialize(PathOf("range.txt")), 1);

    CECGViewOptions read;
    // Values out of range are corrected and do not make the load fail. Lead counts of 0 and -5
    // both become 1, while zero seconds, negative millivolts and the unknown style go back to the
    // defaults.
    ASSERT_EQ(read.Deserialize(PathOf("range.txt")), 1);
    EXPECT_EQ(read.RhythmViewOptions()->LeadPerColumn, 1);
    EXPECT_EQ(read.RhythmViewOptions()->SecondsPerLead, 10.0f);
    EXPECT_EQ(read.RhythmViewOptions()->MilliVoltsPerLead, 2.0f);
    EXPECT_EQ(read.RhythmViewOptions()->ViewStyle, VS_STANDARD);
    EXPECT_EQ(read.RepBeatViewOptions()->LeadPerColumn, 1);
    EXPECT_EQ(read.RhythmOptions.GridOptions.GridXThin, 40);
    EXPECT_EQ(read.RhythmOptions.GridOptions.GridXThick, 200);
}

TEST_F(OptionsSerializationTest, SharedDrawingOptionsTravelAsTopLevelElements) {
    // The main program's drawing options file: grid, signal, annotation options, selected-region colour, version.
    CGridOptions grid;
    grid.GridStyle = 1;
    // Speeds of 50 and 20 give a thick y interval of 5000 / 20 = 250, which is checked after
    // reading.
    grid.SetThickThinIntervals(50, 20);
    CSignalOptions signal;
    signal.rgbColorSuperimposed = 0x0000FF;
    CAnnModesOptions annotations;
    annotations.RemoveOpts(AM_TANGENT, true);
    annotations.SetOptions(AT_BEAT_PVC, SampleAnnOptions(0x400000));
    CVeltColorref region(0x0000FF, 0xFFFFFF, 40);
    int version = 3;
    {
        CSerializer<1> writer(PathOf("DrawingOptions.txt"));
        writer.Serialize(grid, "GridOption");
        writer.Serialize(signal, "SignalOption");
        writer.Serialize(annotations, "AnnOptions");
        writer.Serialize(region, "SelectedRegioncolor");
        writer.Serialize(version, "iDrawingOptionsVersion");
    }
    CGridOptions readGrid;
    CSignalOptions readSignal;
    CAnnModesOptions readAnnotations;
    // Emptied before the read, so that whatever is found afterwards comes from the file and the
    // missing AM_TANGENT cannot be a leftover default.
    readAnnotations.Clear();
    CVeltColorref readRegion;
    int readVersion = 0;
    CDeserializer<1> reader(PathOf("DrawingOptions.txt"));
    // A text archive is a plain sequence of values, so the elements must be read in the order in
    // which they were written; the names do not help to find them.
    reader.Deserialize(readGrid, "GridOption");
    reader.Deserialize(readSignal, "SignalOption");
    reader.Deserialize(readAnnotations, "AnnOptions");
    reader.Deserialize(readRegion, "SelectedRegioncolor");
    reader.Deserialize(readVersion, "iDrawingOptionsVersion");
    EXPECT_EQ(readGrid.GridStyle, 1);
    EXPECT_EQ(readGrid.GridYThick, 250);
    EXPECT_EQ(readSignal.rgbColorSuperimposed, 0x0000FFu);
    // The twelve modes left after the removal come back without the removed one being filled in
    // again.
    EXPECT_EQ(readAnnotations.m_mOptMode.size(), 12u);
    EXPECT_EQ(readAnnotations.GetOptions(AM_TANGENT), nullptr);
    ASSERT_NE(readAnnotations.GetOptions(AT_BEAT_PVC), nullptr);
    ExpectSameAnnOptions(*readAnnotations.GetOptions(AT_BEAT_PVC), SampleAnnOptions(0x400000));
    EXPECT_EQ(readRegion, region);
    EXPECT_EQ(readVersion, 3);
}

TEST_F(OptionsSerializationTest, AFailedSaveLeavesThePreviousFile) {
    const std::string path = PathOf("view.txt");
    ASSERT_EQ(SampleViewOptions().Serialize(path), 1);
    const std::string before = ReadAll(path);

    // The new file cannot be written whole: files may grow to a few bytes only, as on a full disk.
    CECGViewOptions changed;
    {
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error that the code under test can handle.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Lowers the soft limit to 16 bytes, less than the archive header, so no save can succeed.
        // The hard limit is kept, because an ordinary process could not raise it again afterwards.
        const rlimit small{16, limit.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit applies to the whole process, test output files included, so it is lifted
        // right after this one call.
        EXPECT_EQ(changed.Serialize(path), 0);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Comes after the limit is restored; in the reverse order, a write in between could still
        // raise the signal and end the process.
        std::signal(SIGXFSZ, previous);
    }
    // The old content must survive byte for byte, so a save may not truncate the existing file
    // before the new one is complete.
    EXPECT_EQ(ReadAll(path), before);
    ASSERT_EQ(m_Log.size(), 1u);
    EXPECT_NE(m_Log[0].find("Cannot save"), std::string::npos);
    // The failed attempt must also clean up after itself: the earlier file is the only entry left.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Dir), fs::directory_iterator()), 1) << "a file left beside";

    CECGDrawOptions draw;
    // A missing folder is not created; the save reports failure instead.
    EXPECT_EQ(draw.Serialize(PathOf("no/such/folder/draw.txt")), 0);

    // The same object saves once the limit is gone, so the failure has left nothing behind that
    // blocks a retry. It holds defaults and not the sample, hence the different content.
    EXPECT_EQ(changed.Serialize(path), 1);
    EXPECT_NE(ReadAll(path), before);
}

} // namespace
