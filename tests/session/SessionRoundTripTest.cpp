#include "aecg/AnnotatedECG.h"
#include "analysis/TemplatesModifier.h"
#include "session/SessionFile.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace Velt;
using namespace Velt::Session;
namespace AS = Velt::AnnotationSpecification;
using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::seconds;
using boost::posix_time::time_from_string;

namespace {

constexpr unsigned kRate = 200;

class CTestHolter : public CHolter {
public:
    CTestHolter() : CHolter("test", "") {
        SetSampleRate(kRate);
        SetResolution(400);
        SetNumberOfLeads(3);
        SetSamplesPerLead(int(kRate) * 86400);
        SetStartTime(Start());
        SetEndTime(Start() + hours(24));
    }
    static boost::posix_time::ptime Start() { return time_from_string("2024-01-02 08:00:00"); }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

CECGAnnotationPtr AddBeat(CECGAnnotationSet& set, AS::ANNOTATION_TYPE type, double start, int templ) {
    auto beat = set.AddAnnotationOfType(type);
    beat->SetStart(start);
    beat->SetTemplateNumber(templ);
    auto rr = set.AddAnnotationOfTypeUnder(AS::AT_RR_VALUE, beat);
    rr->SetStart(start);
    rr->SetValue("800 ms");
    set.AddAnnotationOfTypeUnder(AS::AT_HR, beat)->SetValue("75 bpm");
    return beat;
}

void AddTemplate(CHolter& recording, int number, int type, std::int16_t level) {
    auto templ = std::make_shared<CTemplateECG>(number, type);
    for (const char* lead : {"I", "II"}) {
        auto* channel = templ->AddChannel(MakeLeadIDFromLabel(lead), 400, int(kRate), 100);
        channel->assign(100, level);
    }
    templ->AddAnnotationSet()->AddAnnotationOfType(AS::ANNOTATION_TYPE(type))->SetStart(40);
    recording.GetTemplates()[unsigned(number)] = templ;
}

// A recording holding one of everything a session keeps.
void Fill(CTestHolter& recording) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    for (int i = 0; i < 20; ++i)
        AddBeat(set, i % 5 == 4 ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL, 1000.0 + 160 * i, i % 5 == 4 ? 2 : 1);
    CAnnotationID unconfirmed(AS::AT_BEAT_NORMAL);
    unconfirmed.SetUnconfirmed();
    set.AddAnnotation(unconfirmed)->SetStart(5000);

    auto afib = set.AddAnnotationOfType(AS::AT_AFIB);
    afib->SetStart(6000);
    afib->SetEnd(9000);
    afib->SetLeadID(MakeLeadIDFromLabel("II"));
    set.AddAnnotationOfTypeUnder(AS::AT_HRe_MAX, afib)->SetValue("120 bpm");

    auto noise = set.AddAnnotation(NoiseRegionAnnotationID());
    noise->SetStart(10000);
    noise->SetEnd(11000);
    auto alarm = set.AddAnnotation(CAnnotationID(AS::AT_ALARM_VTACH, "VT episode"));
    alarm->SetStart(12000);
    alarm->SetEnd(12500);
    alarm->SetValue("180 bpm");
    auto custom = set.AddAnnotation(CAnnotationID(AS::AM_ALARM, "Patient button"));
    custom->SetStart(13000);
    custom->SetEnd(13100);
    auto hr = set.AddAnnotationOfType(AS::AT_HR_MIN);
    hr->SetStart(14000);
    hr->SetEnd(14500);
    hr->SetValue("40 bpm");

    auto second = recording.GetAlarms().AddAnnotation(CAnnotationID(AS::AM_ALARM, "Lead off"));
    second->SetStart(15000);
    second->SetEnd(15010);

    AddTemplate(recording, 1, AS::AT_BEAT_NORMAL, 5);
    AddTemplate(recording, 2, AS::AT_BEAT_PVC, -5);
    Sordel::CTemplatesModifier(&recording.GetTemplates()).AddBeats(set);

    const auto start = CTestHolter::Start();
    CProtocolData& data = recording.GetProtocolData();
    data.AddTimePointWindow(start + hours(1), start + hours(2), "TP1", "VISIT1", &recording, true)->SetInteger(30);
    CECG strip;
    for (const char* lead : {"I", "II"}) {
        auto* channel = strip.AddChannel(MakeLeadIDFromLabel(lead), 400, int(kRate), 2000);
        for (int i = 0; i < 2000; ++i)
            channel->push_back(std::int16_t((i * 37) % 500 - 250));
    }
    data.AddAnalysisWindow(start + hours(1) + seconds(10), start + hours(1) + seconds(20), &strip, "AW1", "second",
                           &recording);
    data.AddProtocolEvent(start + hours(3), "Dose", "10 mg", &recording);

    CECGAnnotation eventStrip(CAnnotationID(AS::AM_TIME_PERIOD, "Strip 1"));
    eventStrip.SetStart(2000);
    eventStrip.SetEnd(4000);
    recording.GetStrips().push_back(eventStrip);
}

void ExpectSameSets(CECGAnnotationSet& a, CECGAnnotationSet& b) {
    ASSERT_EQ(a.Size(), b.Size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_TRUE(**i == **j) << (*i)->GetAnnotationID().GetLabel() << " at " << (*i)->GetStart() << " vs "
                                << (*j)->GetAnnotationID().GetLabel() << " at " << (*j)->GetStart();
        EXPECT_EQ((*i)->GetAnnotationID().GetMode(), (*j)->GetAnnotationID().GetMode());
        EXPECT_EQ(CECGAnnotationSet::tree_type().number_of_children(i.node),
                  CECGAnnotationSet::tree_type().number_of_children(j.node));
    }
}

std::vector<BeatsFamilyItem> SampleFamilies() {
    BeatsFamilyItem group;
    group.familyType = 2;
    group.binDimension = 50;
    group.name = "Morphology";
    group.pairs = {{"lead", "II"}};
    FamilyItem family;
    family.binKey = 100;
    family.familySize = 12;
    family.medianValue = 820;
    family.resolution = 400;
    family.samplingRate = kRate;
    family.entries.push_back({LabelItem(kLabelLead, "II"), 417, 160.0, "", ""});
    family.entries.push_back({LabelItem(kLabelLead, "II"), 443, 3.5, "Notch", ""});
    family.AddLead("II", {1, 2, 3, 4});
    group.families.push_back(family);
    return {group};
}

} // namespace

TEST(SessionRoundTrip, EverythingComesBackAndSavesToTheSameBytes) {
    CTestHolter original;
    Fill(original);
    original.GetAnnotationSet().SortByTime();
    const std::vector<BeatsFamilyItem> families = SampleFamilies();

    CSessionSource source;
    source.recording = &original;
    source.statusText = "1;2;3";
    source.templates = &original.GetTemplates();
    source.protocolData = &original.GetProtocolData();
    source.families = &families;
    SessionRecord record;
    BuildSessionRecord(record, kDefaultCreator, source);
    const std::string bytes = record.Encode();

    CTestHolter loaded;
    std::string status;
    std::vector<BeatsFamilyItem> loadedFamilies;
    CSessionTarget target;
    target.recording = &loaded;
    target.statusText = &status;
    target.templates = &loaded.GetTemplates();
    target.protocolData = &loaded.GetProtocolData();
    target.families = &loadedFamilies;
    std::istringstream in(bytes);
    ASSERT_TRUE(LoadSessionStream(in, target));

    EXPECT_EQ(status, "1;2;3");
    EXPECT_EQ(loadedFamilies, families);
    ExpectSameSets(original.GetAnnotationSet(), loaded.GetAnnotationSet());
    ExpectSameSets(original.GetAlarms(), loaded.GetAlarms());

    ASSERT_EQ(loaded.GetTemplates().size(), 2u);
    for (const auto& [key, templ] : original.GetTemplates()) {
        const CTemplateECG* back = loaded.GetTemplates().GetTemplate(int(key));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_nBeatType, templ->m_nBeatType);
        EXPECT_EQ(back->m_nBeatCount, templ->m_nBeatCount);
        EXPECT_EQ(back->m_nRank, templ->m_nRank);
        ASSERT_EQ(back->size(), templ->size());
        for (unsigned lead = 0; lead < templ->size(); ++lead) {
            EXPECT_EQ(*back->GetLead(lead), *templ->GetLead(lead));
            EXPECT_EQ(back->GetLead(lead)->GetLeadID(), templ->GetLead(lead)->GetLeadID());
        }
        EXPECT_EQ(back->GetAnnotationSet(0)->begin()->get()->GetStart(), 40);
    }

    CProtocolData& data = loaded.GetProtocolData();
    ASSERT_EQ(data.GetTimePointWindowCount(), 1u);
    EXPECT_EQ(data.GetTimePointWindow(0)->GetPeriod(), original.GetProtocolData().GetTimePointWindow(0)->GetPeriod());
    EXPECT_EQ(data.GetTimePointWindow(0)->GetSecondText(), "VISIT1");
    EXPECT_EQ(data.GetTimePointWindow(0)->GetInteger(), 30);
    ASSERT_EQ(data.GetTimePointWindow(0)->GetAnalysisWindows().size(), 1u);
    const CAnalysisWindow& window = data.GetTimePointWindow(0)->GetAnalysisWindows()[0];
    EXPECT_EQ(window.GetFirstText(), "AW1");
    const CECG& strip = original.GetProtocolData().GetTimePointWindow(0)->GetAnalysisWindows()[0].GetECG();
    ASSERT_EQ(window.GetECG().size(), strip.size());
    for (unsigned lead = 0; lead < strip.size(); ++lead) {
        EXPECT_EQ(*window.GetECG().GetLead(lead), *strip.GetLead(lead));
        EXPECT_EQ(window.GetECG().GetLead(lead)->GetResolution(), 400);
    }
    ASSERT_EQ(data.GetProtocolEventCount(), 1u);
    EXPECT_EQ(data.GetProtocolEvent(0)->m_FirstText, "Dose");
    EXPECT_EQ(data.GetProtocolEvent(0)->m_Time, CTestHolter::Start() + hours(3));
    ASSERT_EQ(loaded.GetStrips().size(), 1u);
    EXPECT_TRUE(loaded.GetStrips()[0] == original.GetStrips()[0]);

    source.recording = &loaded;
    source.templates = &loaded.GetTemplates();
    source.protocolData = &loaded.GetProtocolData();
    source.families = &loadedFamilies;
    SessionRecord again;
    BuildSessionRecord(again, kDefaultCreator, source);
    EXPECT_EQ(again.Encode(), bytes);
}

TEST(SessionRoundTrip, ReloadingReplacesInsteadOfAppending) {
    CTestHolter original;
    Fill(original);
    const std::string image = SaveSessionImage(original, "s");
    std::string status;
    ASSERT_EQ(LoadSessionImage(original, image, &status), ELoadResult::Loaded);
    ASSERT_EQ(LoadSessionImage(original, image, &status), ELoadResult::Loaded);
    EXPECT_EQ(original.GetProtocolData().GetTimePointWindowCount(), 1u);
    EXPECT_EQ(original.GetProtocolData().GetProtocolEventCount(), 1u);
    EXPECT_EQ(original.GetStrips().size(), 1u);
    EXPECT_EQ(SaveSessionImage(original, "s"), image);
}

TEST(SessionRoundTrip, ASessionOfAnotherRecordingChangesNothing) {
    CTestHolter original;
    Fill(original);
    const std::string image = SaveSessionImage(original, "");
    CTestHolter other;
    AddBeat(other.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 10, -1);
    other.SetNumberOfLeads(2);
    EXPECT_EQ(LoadSessionImage(other, image, nullptr), ELoadResult::OtherRecording);
    EXPECT_EQ(other.GetAnnotationSet().Size(), 3u);
}

TEST(SessionRoundTrip, AFailedLoadLeavesTheRecordingAsItWas) {
    CTestHolter recording;
    Fill(recording);
    const std::string before = SaveSessionImage(recording, "s");

    CTestHolter source;
    Fill(source);
    SessionRecord record;
    CSessionSource from;
    from.recording = &source;
    BuildSessionRecord(record, kDefaultCreator, from);
    record.m_Beats.items.resize(3);
    record.m_EventStrips.items.push_back(EventStripItem{"", 1, 2}); // refused by the model, late in the load
    const std::string damaged = record.Encode();

    std::string status = "s";
    try {
        LoadSessionImage(recording, damaged, &status);
        FAIL() << "the load should have failed";
    } catch (const CSessionError& e) {
        EXPECT_NE(std::string(e.what()).find("empty label"), std::string::npos) << e.what();
    }
    EXPECT_EQ(status, "s");
    EXPECT_EQ(SaveSessionImage(recording, "s"), before);
    // The templates' beat positions point into the restored set.
    for (const auto& [key, templ] : recording.GetTemplates())
        for (const auto& beat : templ->m_vBeats)
            EXPECT_EQ((*beat)->GetTemplateNumber(), int(key));
}

TEST(SessionRoundTrip, MalformedFilesGiveClearErrorsAndChangeNothing) {
    CTestHolter recording;
    Fill(recording);
    const std::string before = SaveSessionImage(recording, "");
    std::string bytes = before;
    bytes[0] = 'X';
    EXPECT_THROW(LoadSessionImage(recording, bytes, nullptr), CSessionError);
    bytes = before.substr(0, before.size() - 3);
    EXPECT_THROW(LoadSessionImage(recording, bytes, nullptr), CSessionError);
    EXPECT_EQ(SaveSessionImage(recording, ""), before);
    EXPECT_EQ(LoadRecordingSession(recording, "/nonexistent/x.ovra", nullptr), ELoadResult::NoSessionFile);
}

TEST(SessionRoundTrip, ShortWindowsAndLongDemographicsReadBack) {
    CTestHolter recording;
    const auto start = CTestHolter::Start();
    recording.GetProtocolData().AddTimePointWindow(start + hours(1), start + hours(1) + milliseconds(400), "Short", "",
                                                   &recording, true);
    const std::string longText(100000, 'x');
    recording.GetAnnotatedECG()->m_Text.SetText(longText);
    const std::string image = SaveSessionImage(recording, "");

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, image, nullptr), ELoadResult::Loaded);
    ASSERT_EQ(loaded.GetProtocolData().GetTimePointWindowCount(), 1u);
    EXPECT_EQ(loaded.GetProtocolData().GetTimePointWindow(0)->GetEnd(), start + hours(1) + seconds(1));
    EXPECT_EQ(loaded.GetAnnotatedECG()->m_Text.GetValue(), longText);
}

TEST(SessionRoundTrip, RRValuesAreKeptOnlyWithoutBeats) {
    CTestHolter recording;
    auto rr = recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_RR_VALUE);
    rr->SetStart(100);
    rr->SetValue("812.7 ms");
    SessionRecord record;
    CSessionSource source;
    source.recording = &recording;
    BuildSessionRecord(record, "", source);
    ASSERT_EQ(record.m_RR.items.size(), 1u);
    EXPECT_EQ(record.m_RR.items[0].value, 812);

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, record.Encode(), nullptr), ELoadResult::Loaded);
    ASSERT_EQ(loaded.GetAnnotationSet().Size(), 1u);
    EXPECT_EQ((*loaded.GetAnnotationSet().begin())->GetValueText(), "812 ms");

    AddBeat(recording.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 50, -1);
    SessionRecord withBeat;
    BuildSessionRecord(withBeat, "", source);
    EXPECT_TRUE(withBeat.m_RR.items.empty());
}

TEST(SessionRoundTrip, AFailedSaveKeepsThePreviousFile) {
    const auto folder = std::filesystem::temp_directory_path() / "velt_session_save_test";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "rec.ovra").string();
    CTestHolter recording;
    Fill(recording);
    SaveRecordingSession(recording, path, "first");
    const auto firstSize = std::filesystem::file_size(path);

    // A template whose leads differ in length cannot be stored: refused before the file is touched.
    recording.GetTemplates().GetTemplate(1)->GetLead(0)->push_back(1);
    EXPECT_THROW(SaveRecordingSession(recording, path, "second"), CSessionError);
    EXPECT_EQ(std::filesystem::file_size(path), firstSize);
    recording.GetTemplates().GetTemplate(1)->GetLead(0)->pop_back();

    // A disk that fills up while writing: the file-size limit makes the write itself fail.
    for (int i = 0; i < 3000; ++i)
        AddBeat(recording.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 20000.0 + i * 160, 1);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        SaveRecordingSession(recording, path, "third");
    } catch (const CSessionError& e) {
        failed = true;
        EXPECT_NE(std::string(e.what()).find("Unable to save session file!"), std::string::npos);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(failed);
    EXPECT_EQ(std::filesystem::file_size(path), firstSize);
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));

    CTestHolter loaded;
    std::string status;
    EXPECT_EQ(LoadRecordingSession(loaded, path, &status), ELoadResult::Loaded);
    EXPECT_EQ(status, "first");
    std::filesystem::remove_all(folder);
}

TEST(SessionPaths, SessionFileLiesBesideTheRecording) {
    EXPECT_EQ(SessionPathFor("/data/rec.ecg"), "/data/rec.ovra");
    EXPECT_EQ(SessionPathFor("/data/rec.v2.QZecg"), "/data/rec.v2.ovra");
}
