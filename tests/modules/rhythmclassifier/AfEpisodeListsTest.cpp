// The rhythm commands' bookkeeping of hand-made atrial-fibrillation edits and their checks of a recording.

#include "modules/rhythmclassifier/AfEpisodeLists.h"

#include "model/Holter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

using namespace Velt;
using namespace Velt::RhythmClassifier;
namespace AS = Velt::AnnotationSpecification;
using Velt::Editing::CChangedDataDetails;
using Velt::Editing::CChangesObject;

namespace {

class CRecording : public CHolter {
public:
    // A recording of the given length in microseconds at 200 Hz.
    explicit CRecording(long long microseconds) : CHolter("TEST", "") {
        SetSampleRate(200);
        SetResolution(5);
        SetNumberOfLeads(1);
        SetSamplesPerLead(int(microseconds / 5000));
        const auto start = boost::posix_time::time_from_string("2024-01-15 10:00:00");
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::microseconds(microseconds));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
    CECGAnnotationPtr Add(AS::ANNOTATION_TYPE type, double start, double end) {
        auto a = std::make_shared<CECGAnnotation>(CAnnotationID(type));
        a->SetStart(start);
        a->SetEnd(end);
        return *GetAnnotationSet().AddSiblingAnnotationTimeOrdered(a); // the set's own copy
    }
};

CECGAnnotation Af(double start, double end) {
    CECGAnnotation a{CAnnotationID(AS::AT_AFIB)};
    a.SetStart(start);
    a.SetEnd(end);
    return a;
}

CChangedDataDetails Change(std::vector<CECGAnnotation> added, std::vector<CECGAnnotation> deleted) {
    CChangedDataDetails details;
    for (const CECGAnnotation& a : added)
        details.m_vAdded.emplace_back(a);
    for (const CECGAnnotation& a : deleted)
        details.m_vDeleted.emplace_back(a);
    return details;
}

} // namespace

TEST(RhythmRecordingChecks, LengthLimitIsNinetySixHoursInclusive) {
    const long long limit = 345600LL * 1000000;
    EXPECT_FALSE(IsTooLongForRhythmAnalysis(CRecording(limit)));
    EXPECT_TRUE(IsTooLongForRhythmAnalysis(CRecording(limit + 1000000)));
}

TEST(RhythmRecordingChecks, PermanentAfIsOneEpisodeOverTheWholeRecording) {
    CRecording recording(3600LL * 1000000); // 720,000 samples
    EXPECT_DOUBLE_EQ(WholeRecordingEnd(recording), 720000.0);
    EXPECT_FALSE(IsPermanentAf(recording));
    auto af = recording.Add(AS::AT_AFIB, 0, 719999.5);
    EXPECT_TRUE(IsPermanentAf(recording));
    af->SetEnd(719998.9);
    EXPECT_FALSE(IsPermanentAf(recording));
    af->SetEnd(720000);
    recording.Add(AS::AT_AFIB, 10, 20);
    EXPECT_FALSE(IsPermanentAf(recording)) << "two episodes";
}

TEST(AfEpisodeListsTest, HandEditsAreTrackedAndResetsEmptyTheLists) {
    CRecording recording(3600LL * 1000000);
    recording.Add(AS::AT_PAUSE, 5, 600); // a rhythm stays in the recording
    CAfEpisodeLists lists;
    lists.OnChange("StripEditor", Change({Af(100, 200)}, {Af(300, 400)}), recording);
    EXPECT_EQ(lists.manual, std::vector<CECGAnnotation>{Af(100, 200)});
    EXPECT_EQ(lists.suppressed, std::vector<CECGAnnotation>{Af(300, 400)});
    // Adding back what was deleted takes it off the suppressed list; deleting a hand-made one the reverse.
    lists.OnChange("StripEditor", Change({Af(300, 400)}, {Af(100, 200)}), recording);
    EXPECT_EQ(lists.manual, std::vector<CECGAnnotation>{Af(300, 400)});
    EXPECT_EQ(lists.suppressed, std::vector<CECGAnnotation>{Af(100, 200)});
    // The same edit twice is listed once.
    lists.OnChange("StripEditor", Change({Af(300, 400)}, {}), recording);
    EXPECT_EQ(lists.manual.size(), 1u);

    for (const char* sender : {"06A_QuickScan", "06F_ScanEngine", "07E_ArrhythmiaAnalysisDeleteAllRhythmsModule"}) {
        CAfEpisodeLists reset = lists;
        reset.OnChange(sender, Change({}, {Af(1, 2)}), recording);
        EXPECT_TRUE(reset.manual.empty() && reset.suppressed.empty()) << sender;
    }
    // Deleting the last rhythm annotations by hand is a reset too; an episode added by the same change is kept.
    CRecording empty(3600LL * 1000000);
    CAfEpisodeLists cleared = lists;
    CECGAnnotation pause{CAnnotationID(AS::AT_PAUSE)};
    cleared.OnChange("StripEditor", Change({}, {pause}), empty);
    EXPECT_TRUE(cleared.manual.empty() && cleared.suppressed.empty());
}

TEST(AfEpisodeListsTest, UndoBringsTheListsInLineWithTheRecording) {
    CRecording recording(3600LL * 1000000);
    recording.Add(AS::AT_AFIB, 100, 250); // the hand-made 100-200 came back wider
    recording.Add(AS::AT_AFIB, 300, 400); // a deleted episode came back
    CAfEpisodeLists lists;
    lists.manual = {Af(100, 200), Af(1000, 2000), Af(120, 180)};
    lists.suppressed = {Af(300, 400), Af(5000, 6000)};
    lists.OnChange("Undo", CChangedDataDetails(), recording);
    // 1000-2000 overlaps nothing now; 120-180 became 100-250 as well and is listed once.
    EXPECT_EQ(lists.manual, (std::vector<CECGAnnotation>{Af(100, 250), Af(300, 400)}));
    EXPECT_EQ(lists.suppressed, std::vector<CECGAnnotation>{Af(5000, 6000)});
}
