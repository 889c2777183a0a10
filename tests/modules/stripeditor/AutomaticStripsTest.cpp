// Automatic strips: which episode each rhythm type offers (by its category's measure, with the fall-backs when the
// measure is missing), the titles in the report languages, the ventricular templates, and the options file as an XML
// archive (written, read back, damaged).

#include "modules/stripeditor/AutomaticStrips.h"
#include "modules/stripeditor/StripCaptions.h"

#include "model/TemplateECG.h"
#include "tests/model/TestRecording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Velt;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;

namespace {

// Samples per second, the same as the rate given to the recording below. The tests write times in
// seconds and Episode turns them into samples: 12.5 becomes 2500.
constexpr double kRate = 200;

class AutomaticStripsFixture : public ::testing::Test {
protected:
    AutomaticStripsFixture() { AddStripCaptions(captions); }

    CECGAnnotationPtr Episode(ANNOTATION_TYPE type, double from, double to) {
        CECGAnnotationPtr episode = recording.GetAnnotationSet().AddAnnotationOfType(type);
        episode->SetStart(from * kRate);
        episode->SetEnd(to * kRate);
        return episode;
    }
    // Adds the measure as a child annotation of the episode, with the number stored as text.
    void Value(const CECGAnnotationPtr& episode, ANNOTATION_TYPE type, int value) {
        recording.GetAnnotationSet().AddAnnotationOfTypeUnder(type, episode)->SetValue(std::to_string(value));
    }
    std::vector<SStripCandidate> Candidates(const CAutomaticStripsOptions& options = {}) {
        return BuildAutomaticStripCandidates(recording, options, captions,
                                             [](ANNOTATION_TYPE type, unsigned short language) {
                                                 const std::string name = GetAnnotationTypeLabel(type);
                                                 return language == 9 ? name : name + "-" + std::to_string(language);
                                             });
    }
    // The pointer leads into the vector passed in, so it is valid only as long as that vector.
    const SStripCandidate* Of(const std::vector<SStripCandidate>& candidates, ANNOTATION_TYPE type) {
        for (const SStripCandidate& c : candidates)
            if (c.annotation.GetType() == type)
                return &c;
        return nullptr;
    }

    Velt::Testing::CTestRecording recording{200, 200 * 3600, 3};
    Velt::Core::CTranslationTable captions;
};

} // namespace

TEST_F(AutomaticStripsFixture, EachTypeOffersItsMostTellingEpisode) {
    // The pauses last 2.5, 3.1 and 3.1 seconds. The one at 100 is expected, so of equal episodes
    // the first is kept.
    Episode(AT_PAUSE, 10, 12.5);
    Episode(AT_PAUSE, 100, 103.1);
    Episode(AT_PAUSE, 200, 203.1);
    // Bradycardia without heart rates is judged by duration.
    Episode(AT_BRADY, 300, 320);
    Episode(AT_BRADY, 400, 430);
    // Tachycardias by their average rate, runs by their beats, couplets by the shortest.
    Value(Episode(AT_VENT_TACHY, 500, 520), AT_HRe_AVR, 160);
    // Lasts 5 seconds against 20 but has the higher rate, 190 against 160. Its win shows that the
    // rate decides and not the duration.
    Value(Episode(AT_VENT_TACHY, 600, 605), AT_HRe_AVR, 190);
    Value(Episode(AT_V_RUN, 700, 702), AT_NR_OF_BEATS, 4);
    // Six beats within one second win over four beats within two, so the number of beats counts
    // and not the time.
    Value(Episode(AT_V_RUN, 710, 711), AT_NR_OF_BEATS, 6);
    Episode(AT_V_COUPLED, 800, 800.5);
    Episode(AT_V_COUPLED, 810, 810.4);
    // Isolated supraventricular beats by the shortest first RR.
    Value(Episode(AT_SINGLE_SVPB, 900, 900.2), AT_FIRST_RR, 500);
    // 420 beats the 500 before it; the equal 420 that follows does not replace it.
    Value(Episode(AT_SINGLE_SVPB, 910, 910.2), AT_FIRST_RR, 420);
    Value(Episode(AT_SINGLE_SVPB, 920, 920.2), AT_FIRST_RR, 420);
    // Isolated ventricular beats whose first episode has no first RR give nothing.
    Episode(AT_SINGLE_V, 1000, 1000.2);
    // Its value of 300 does not help: the first episode of the type has none, and the whole type
    // is missing from the list expected below.
    Value(Episode(AT_SINGLE_V, 1010, 1010.2), AT_FIRST_RR, 300);
    // An episode without an end is passed over.
    Episode(AT_AFIB, 1100, 1300);
    // Has a start at 1400 seconds but no end, so no duration can be formed; the episode at 1100 is
    // offered.
    recording.GetAnnotationSet().AddAnnotationOfType(AT_AFIB)->SetStart(1400 * kRate);

    const std::vector<SStripCandidate> candidates = Candidates();
    // In increasing type number, episodes only.
    std::vector<ANNOTATION_TYPE> types;
    for (const SStripCandidate& c : candidates)
        types.push_back(c.annotation.GetType());
    // Compares contents and order in one step. AT_SINGLE_V is absent because its first episode has
    // no measure.
    EXPECT_EQ(types, (std::vector<ANNOTATION_TYPE>{AT_AFIB, AT_BRADY, AT_PAUSE, AT_SINGLE_SVPB, AT_VENT_TACHY,
                                                   AT_V_COUPLED, AT_V_RUN}));
    struct Expected {
        ANNOTATION_TYPE type;
        double start;
        std::string english;
    };
    for (const Expected& e :
         {Expected{AT_PAUSE, 100, "Pause (Longest)"}, Expected{AT_BRADY, 400, "Bradycardia (Longest)"},
          Expected{AT_VENT_TACHY, 600, "Ventricular Tachycardia (Fastest)"},
          Expected{AT_V_RUN, 710, "Ventricular Run (Longest)"},
          Expected{AT_V_COUPLED, 810, "Ventricular Couplet (Shortest)"},
          Expected{AT_SINGLE_SVPB, 910, "Isolated Supraventricular Beat (Shortest)"},
          Expected{AT_AFIB, 1100, "Atrial Fibrillation (Longest)"}}) {
        SCOPED_TRACE(e.english);
        const SStripCandidate* c = Of(candidates, e.type);
        // Stops here when the type is missing, because the next lines use the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->annotation.GetStart(), e.start * kRate);
        EXPECT_EQ(c->titles.at(9), e.english);
    }
    // Titles in the other languages: the type's name there and the caption there.
    EXPECT_EQ(Of(candidates, AT_PAUSE)->titles.at(16), "Pause-16 (Ep. pi\u00f9 lungo)");
    EXPECT_EQ(Of(candidates, AT_PAUSE)->titles.at(12), "Pause-12 (Ep. le plus long)");

    // Types switched off give nothing.
    CAutomaticStripsOptions options;
    options.m_RhythmsToPrint[AT_PAUSE] = false;
    EXPECT_EQ(Of(Candidates(options), AT_PAUSE), nullptr);
}

TEST_F(AutomaticStripsFixture, SixLargestVentricularTemplatesWithBeats) {
    // Seven ventricular templates of 1 to 7 beats, and the largest normal one.
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // A running clock in seconds: each beat is placed one second after the one before, across all
    // templates.
    double t = 10;
    for (int number = 1; number <= 8; ++number) {
        // Numbers 1 to 7 become ventricular templates and number 8 the normal one.
        const int type = number == 8 ? AT_BEAT_NORMAL : AT_BEAT_PVC;
        auto shape = std::make_shared<CTemplateECG>(number, type);
        // Ranked by size within the type, as the template pages show them: the one of 7 beats is V1.
        shape->m_nRank = type == AT_BEAT_PVC ? 8 - number : 1;
        // As many beats as the template's number, plus 10 for number 8: its 18 beats make the
        // normal template the largest, and it must still not be offered.
        for (int b = 0; b < number + 10 * (number == 8); ++b) {
            CECGAnnotationPtr beat = set.AddAnnotationOfType(ANNOTATION_TYPE(type));
            beat->SetStart((t += 1) * kRate);
            beat->SetTemplateNumber(number);
            // The template refers to the beat's node in the tree, so the beat has to be added to
            // the set before it can be looked up.
            shape->AddBeat(set.FindNode(beat));
        }
        recording.GetTemplates()[unsigned(number)] = shape;
    }
    // An eighth ventricular template without beats.
    recording.GetTemplates()[9] = std::make_shared<CTemplateECG>(9, AT_BEAT_PVC);
    std::vector<SStripCandidate> candidates = Candidates();
    // Seven ventricular templates have beats but only six are offered; the one with a single beat
    // drops out, and so do the normal and the empty one.
    ASSERT_EQ(candidates.size(), 6u);
    EXPECT_EQ(candidates[0].titles.at(9), "Ventricular Beat of template V1");
    EXPECT_EQ(candidates[0].titles.at(12), "Battement Ventriculaire du template V1");
    EXPECT_EQ(candidates[5].titles.at(16), "Battito Ventricolare del template V6");
    // The title counts by rank while the annotation keeps the template's own number: V1 is
    // template 7.
    EXPECT_EQ(candidates[0].annotation.GetTemplateNumber(), 7);

    CAutomaticStripsOptions options;
    options.m_bPrintVTemplates = false;
    // The recording holds no rhythm episodes, so with the templates switched off nothing is left.
    EXPECT_TRUE(Candidates(options).empty());
}

TEST(AutomaticStripsOptions, XmlArchiveRoundTripAndDefaults) {
    Velt::TestSupport::CTempFolder folder("automatic-strips");
    const std::string path = AutomaticStripsPath(folder.Path().string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "AutomaticStrips.txt");

    // Missing: defaults, every printable type on.
    CAutomaticStripsOptions options = ReadAutomaticStripsOptions(path);
    EXPECT_EQ(options.m_RhythmsToPrint.size(), 21u);
    EXPECT_EQ(options.SelectedRhythms().size(), 21u);
    // This type is missing from the map altogether, not just switched off, so it cannot be
    // selected.
    EXPECT_EQ(options.m_RhythmsToPrint.count(AT_ST_DEPRESSION), 0u);
    EXPECT_TRUE(options.m_bPrintVTemplates);

    // Both settings are moved away from their defaults; a read that fell back to the defaults
    // would be noticed.
    options.m_RhythmsToPrint[AT_PAUSE] = false;
    options.m_bPrintVTemplates = false;
    ASSERT_TRUE(WriteAutomaticStripsOptions(path, options));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    // The element names are part of the file format and are matched letter for letter, with their
    // spelling as it stands. The first two are searched without the closing bracket, so attributes
    // may follow them.
    for (const char* element : {"<AutoStripOptions", "<ShythmsToPrint", "<count>21</count>", "<first>82</first>",
                                "<PrintVTemplatesbeats>0</PrintVTemplatesbeats>"})
        EXPECT_NE(text.str().find(element), std::string::npos) << element << "\n" << text.str();
    // The external check runs only where xmllint is installed; elsewhere the test prints a note
    // and goes on.
    if (std::system("command -v xmllint > /dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
    else
        std::printf("xmllint is not installed: the XML well-formedness check is skipped\n");

    const CAutomaticStripsOptions read = ReadAutomaticStripsOptions(path);
    EXPECT_EQ(read.m_RhythmsToPrint, options.m_RhythmsToPrint);
    EXPECT_FALSE(read.m_bPrintVTemplates);
    // One of the 21 types was switched off; it stays in the map but is no longer selected.
    EXPECT_EQ(read.SelectedRhythms().size(), 20u);

    // A damaged file gives the defaults again.
    std::ofstream(path, std::ios::trunc) << text.str().substr(0, text.str().size() / 2);
    // Half of the text leaves the XML unclosed. The result must be the full defaults, not a
    // mixture: all 21 types are selected again, although the file had one switched off.
    const CAutomaticStripsOptions damaged = ReadAutomaticStripsOptions(path);
    EXPECT_EQ(damaged.SelectedRhythms().size(), 21u);
    EXPECT_TRUE(damaged.m_bPrintVTemplates);
}

TEST(StripCaptions, ThreeLanguages) {
    Velt::Core::CTranslationTable table;
    AddStripCaptions(table);
    // The strings show which number stands for which language: 9 is English, 16 Italian and 12
    // French.
    EXPECT_EQ(table.GetString(9, kCaptionSelectedStrips), "Selected Strips");
    EXPECT_EQ(table.GetString(16, kCaptionAutomaticStrips), "Strip Automatiche");
    EXPECT_EQ(table.GetString(12, kCaptionTotalLength), "Dur\u00e9e totale");
    // The opening words of the French template title; the automatic strips follow them with the
    // template's name, as in "Battement Ventriculaire du template V1".
    EXPECT_EQ(table.GetString(12, kCaptionVentricularBeatOf), "Battement Ventriculaire du");
}
