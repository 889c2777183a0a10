/*
 * Fills recordings with annotations, templates, protocol data and beat families, saves them as
 * session images or files, loads them into other recordings and compares both the model and the
 * bytes of a second save. Fill supplies the common content, and the ExpectSame helpers walk two
 * models side by side. Refused loads, failed saves and interrupted changes are checked by saving
 * the recording before and after and comparing the images. Later tests cover the deflated state
 * kept for bulk changes and RR values held packed outside the annotation tree. Positions are
 * sample numbers at 200 per second, so 160 samples are 800 ms.
 */
#include "aecg/AnnotatedECG.h"
#include "analysis/TemplatesModifier.h"
#include "analysis/hrv/HrvMeasures.h"
#include "model/MedianECG.h"
#include "platform/os/UserPrompt.h"
#include "session/SessionFile.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace Velt;
using namespace Velt::Session;
namespace AS = Velt::AnnotationSpecification;
using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::seconds;
using boost::posix_time::time_from_string;

namespace {

constexpr unsigned kRate = 200;

// A 24-hour recording that needs no signal file: 200 samples per second over 86400 seconds give
// 17,280,000 samples per lead. Test positions have to stay below that number. A session is
// accepted for a recording only if the two fit together, so instances made here are
// interchangeable until a test changes one, for example its number of leads.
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

// Adds three annotations: the beat and, under it, an RR value and a heart rate. The texts agree
// with the 160-sample spacing the callers use, since 160 samples at 200 per second are 800 ms and
// 60000 / 800 is 75 bpm. A template number of -1 leaves the beat without a template.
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

// Stores a flat 100-sample template on two leads under its number, replacing one already there.
// Different levels, such as 5 and -5, make a mix-up of two templates visible when samples are
// compared.
void AddTemplate(CHolter& recording, int number, int type, std::int16_t level) {
    auto templ = std::make_shared<CTemplateECG>(number, type);
    for (const char* lead : {"I", "II"}) {
        auto* channel = templ->AddChannel(MakeLeadIDFromLabel(lead), 400, int(kRate), 100);
        channel->assign(100, level);
    }
    templ->AddAnnotationSet()->AddAnnotationOfType(AS::ANNOTATION_TYPE(type))->SetStart(40);
    recording.GetTemplates()[unsigned(number)] = templ;
}

void AddFamilies(CHolter& recording);

// A recording holding one of everything a session keeps.
void Fill(CTestHolter& recording) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // Every fifth beat is a PVC of template 2: i = 4, 9, 14 and 19. That gives 16 normal and 4
    // ventricular beats at positions 1000 to 4040.
    for (int i = 0; i < 20; ++i)
        AddBeat(set, i % 5 == 4 ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL, 1000.0 + 160 * i, i % 5 == 4 ? 2 : 1);
    // This beat has no template, RR value or heart rate. It also stays out of the time families:
    // its position 5000 would fall in the bin starting at 4800, which the tests expect not to
    // exist.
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
    // The label is given along with the type, so the text has to survive the session as well as
    // the type. The next alarm has only a mode and a label.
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

    // Goes into the recording's separate alarm set, which is saved and compared apart from the
    // main annotations.
    auto second = recording.GetAlarms().AddAnnotation(CAnnotationID(AS::AM_ALARM, "Lead off"));
    second->SetStart(15000);
    second->SetEnd(15010);

    AddTemplate(recording, 1, AS::AT_BEAT_NORMAL, 5);
    AddTemplate(recording, 2, AS::AT_BEAT_PVC, -5);
    // Needs both the beats and the templates in place: it ties the beats in the set to the
    // templates by position, and those positions are checked again after a failed load.
    Sordel::CTemplatesModifier(&recording.GetTemplates()).AddBeats(&set);

    const auto start = CTestHolter::Start();
    CProtocolData& data = recording.GetProtocolData();
    data.AddTimePointWindow(start + hours(1), start + hours(2), "TP1", "VISIT1", &recording, true)->SetInteger(30);
    // 2000 samples at 200 per second are 10 seconds, the length of the analysis window that
    // receives this strip. The window lies within the hour of TP1 and is later looked up under it,
    // so TP1 is added first.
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
    // The families are built from beats already in the set, so this call has to come after the
    // beats are added.
    AddFamilies(recording);
}

// Expects both sets in the same order, so a set filled out of time order has to be sorted before
// it is compared with a loaded one.
void ExpectSameSets(CECGAnnotationSet& a, CECGAnnotationSet& b) {
    // With equal sizes the second iterator cannot run past its end in the loop below. The
    // assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.Size(), b.Size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_TRUE(**i == **j) << (*i)->GetAnnotationID().GetLabel() << " at " << (*i)->GetStart() << " vs "
                                << (*j)->GetAnnotationID().GetLabel() << " at " << (*j)->GetStart();
        EXPECT_EQ((*i)->GetAnnotationID().GetMode(), (*j)->GetAnnotationID().GetMode());
        // Equal annotations in the same walk order could still hang under different parents.
        // Comparing the number of children as well settles the shape of the tree.
        EXPECT_EQ(CECGAnnotationSet::tree_type().number_of_children(i.node),
                  CECGAnnotationSet::tree_type().number_of_children(j.node));
    }
}

// The family measures a session keeps: fiducial points and custom measures (measured values derive from them).
void SetFamilyMeasures(CBeatsFamily& family, double offset, const std::string& custom) {
    CECGAnnotationSet measures;
    for (auto [type, position] : {std::pair{AS::AT_PON, 10.0}, {AS::AT_QON, 40.0}, {AS::AT_TOFF, 90.0}}) {
        auto point = measures.AddAnnotationOfType(type);
        point->SetStart(position + offset);
        point->SetLeadID(MakeLeadIDFromLabel("II"));
    }
    // The name and the unit mV are those the time group declares in its custom measures, so a
    // measure added here belongs to a declared one.
    auto notch = measures.AddCustomAnnotationUnder(AS::AM_NUMERIC, "Notch", nullptr);
    notch->SetValue(custom + " mV");
    notch->SetLeadID(MakeLeadIDFromLabel("II"));
    family.SetMeasures(&measures);
}

// Two groups over the beats of Fill: hourly-like time bins (keys 0, 1600, 3200) with representative beats, measures
// and a stored beat count, and a beat-to-beat group over a period.
void AddFamilies(CHolter& recording) {
    CFamiliesGroupList list(recording.GetFamiliesGroups());
    CFamilyGroupProperties time;
    time.m_eFamilyType = ECGFT_TIME;
    // Bins of 1600 samples over beats at 1000 + 160 * i give 4 beats in bin 0 (1000 to 1480), 10
    // in bin 1600 (1640 to 3080) and 6 in bin 3200 (3240 to 4040).
    time.m_fBinDimension = 1600;
    time.m_strName = "Morphology";
    time.m_vCustomMeasures = {{"Notch", "mV"}};
    time.m_pHolter = &recording;
    CFamiliesGroup* group = list.AddGroup(time);
    group->AddBeatsBelow(&recording.GetAnnotationSet());

    CMedianECG median;
    for (const char* lead : {"I", "II"}) {
        auto* channel = median.AddChannel(MakeLeadIDFromLabel(lead), 400, int(kRate), 100);
        // A peak in the middle of a flat line: zero outside samples 40 to 60, 400 at both of those
        // and 800 at sample 50.
        for (int i = 0; i < 100; ++i)
            channel->push_back(std::int16_t(i < 40 || i > 60 ? 0 : 800 - 40 * std::abs(i - 50)));
    }
    median.m_fRR = 812;
    CBeatsFamily* main = group->GetFamily(1600);
    main->SetMedianECG(median);
    SetFamilyMeasures(*main, 0, "3.14159274"); // more digits than six decimals keep
    CBeatsFamily* first = group->GetFamily(0);
    SetFamilyMeasures(*first, 5, "-0.0004");
    // Differs on purpose from the 4 beats really in this bin, so a count rebuilt from the beats
    // cannot pass for the stored one.
    first->SetSavedBeatCount(7);

    CFamilyGroupProperties beats;
    beats.m_eFamilyType = ECGFT_TIME_BEAT_TO_BEAT;
    beats.m_fBinDimension = 0;
    // The period 1000 to 1400 takes in the beats at 1000, 1160 and 1320, which become three
    // families of their own.
    beats.m_fStartPeriod = 1000;
    beats.m_fEndPeriod = 1400;
    beats.m_strName = "Beat by beat";
    beats.m_pHolter = &recording;
    CFamiliesGroup* byBeat = list.AddGroup(beats);
    byBeat->AddBeatsBelow(&recording.GetAnnotationSet());
    // A beat-to-beat family measures the beat cut from the signal, as the analysis leaves it.
    for (const auto& [key, family] : byBeat->GetFamilies())
        family->ComputeMeasures();
}

// Compares groups and families by position, so both lists have to be in the same order. Beats are
// compared by their starts, because the two recordings hold different annotation objects.
void ExpectSameFamilies(const CFamiliesGroupList::Groups& a, const CFamiliesGroupList::Groups& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t g = 0; g < a.size(); ++g) {
        const CFamilyGroupProperties& pa = a[g]->GetProperties();
        const CFamilyGroupProperties& pb = b[g]->GetProperties();
        EXPECT_EQ(pa.m_eFamilyType, pb.m_eFamilyType);
        EXPECT_EQ(pa.m_fBinDimension, pb.m_fBinDimension);
        EXPECT_EQ(pa.m_fStartPeriod, pb.m_fStartPeriod);
        EXPECT_EQ(pa.m_fEndPeriod, pb.m_fEndPeriod);
        EXPECT_EQ(pa.m_strName, pb.m_strName);
        EXPECT_EQ(pa.m_vCustomMeasures, pb.m_vCustomMeasures);
        ASSERT_EQ(a[g]->GetFamilyCount(), b[g]->GetFamilyCount()) << pa.m_strName;
        for (unsigned f = 0; f < a[g]->GetFamilyCount(); ++f) {
            const CBeatsFamily& fa = *a[g]->GetFamilyByPos(f);
            const CBeatsFamily& fb = *b[g]->GetFamilyByPos(f);
            EXPECT_EQ(fa.GetBinStart(), fb.GetBinStart());
            ASSERT_EQ(fa.GetBeatCount(), fb.GetBeatCount());
            for (int i = 0; i < fa.GetBeatCount(); ++i)
                EXPECT_EQ((*fa.GetAnnotation(unsigned(i)))->GetStart(), (*fb.GetAnnotation(unsigned(i)))->GetStart());
            // A family with measures but no stored count is written with its beat count, so after
            // loading it has one where the original has none. For bin 1600 that is 0 against 10;
            // falling back to the number of beats makes both sides 10.
            const std::uint32_t savedA = fa.GetSavedBeatCount() ? fa.GetSavedBeatCount() : fa.GetBeatCount();
            const std::uint32_t savedB = fb.GetSavedBeatCount() ? fb.GetSavedBeatCount() : fb.GetBeatCount();
            EXPECT_EQ(savedA, savedB) << fa.GetBinStart();
            EXPECT_EQ(fa.GetMeasures().m_FiducialPoints, fb.GetMeasures().m_FiducialPoints);
            EXPECT_EQ(fa.GetMeasures().m_MeasuredValues, fb.GetMeasures().m_MeasuredValues);
            EXPECT_EQ(fa.GetMeasures().m_CustomMeasures, fb.GetMeasures().m_CustomMeasures);
            const CMedianECG* ma = fa.GetStoredMedianECG();
            const CMedianECG* mb = fb.GetStoredMedianECG();
            // Either both families have a representative beat or neither has. After this check a
            // null on the first side means null on the second, so the loop can move on without
            // touching either.
            ASSERT_EQ(ma == nullptr, mb == nullptr) << fa.GetBinStart();
            if (ma == nullptr)
                continue;
            EXPECT_EQ(ma->m_fRR, mb->m_fRR);
            ASSERT_EQ(ma->size(), mb->size());
            for (unsigned lead = 0; lead < ma->size(); ++lead) {
                EXPECT_EQ(*ma->GetLead(lead), *mb->GetLead(lead));
                EXPECT_EQ(ma->GetLead(lead)->GetLeadID(), mb->GetLead(lead)->GetLeadID());
                EXPECT_EQ(ma->GetLead(lead)->GetResolution(), mb->GetLead(lead)->GetResolution());
            }
        }
    }
}

} // namespace

TEST(SessionRoundTrip, EverythingComesBackAndSavesToTheSameBytes) {
    CTestHolter original;
    Fill(original);
    // The loaded set comes back in time order, while Fill adds some annotations later than others
    // that start after them. Without sorting, the pairwise walk would compare different
    // annotations.
    original.GetAnnotationSet().SortByTime();

    // The source only points at the parts to save, so the recording has to outlive it. Parts are
    // set one by one; other tests leave some out.
    CSessionSource source;
    source.recording = &original;
    source.statusText = "1;2;3";
    source.templates = &original.GetTemplates();
    source.protocolData = &original.GetProtocolData();
    source.families = &original.GetFamiliesGroups();
    SessionRecord record;
    BuildSessionRecord(record, kDefaultCreator, source);
    const std::string bytes = record.Encode();
    // The family items as written: stored beat count or beat count for families with measures, no representative
    // beat for beat-to-beat families.
    ASSERT_EQ(record.m_Families.items.size(), 2u);
    const auto& stored = record.m_Families.items[0].families;
    ASSERT_EQ(stored.size(), 3u);
    // Bin 0 has its stored count of 7, bin 1600 its 10 beats because it has measures, and bin 3200
    // has neither a stored count nor measures and is written with 0.
    EXPECT_EQ(stored[0].familySize, 7);
    EXPECT_EQ(stored[1].familySize, 10);
    EXPECT_EQ(stored[1].medianValue, 812);
    EXPECT_EQ(stored[1].leads.labels.size(), 2u);
    EXPECT_FALSE(stored[1].secondEntries.empty());
    EXPECT_EQ(stored[2].familySize, 0);
    ASSERT_EQ(record.m_Families.items[1].families.size(), 3u);
    // Without a representative beat the item carries -9 as its value and no lead labels, unlike
    // the 812 of the median beat in bin 1600.
    EXPECT_EQ(record.m_Families.items[1].families[0].medianValue, -9);
    EXPECT_TRUE(record.m_Families.items[1].families[0].leads.labels.empty());

    CTestHolter loaded;
    std::string status;
    // The target names where each part goes. The pointers lead straight into the empty recording
    // and the status string, so the load fills them in place.
    CSessionTarget target;
    target.recording = &loaded;
    target.statusText = &status;
    target.templates = &loaded.GetTemplates();
    target.protocolData = &loaded.GetProtocolData();
    target.families = &loaded.GetFamiliesGroups();
    std::istringstream in(bytes);
    ASSERT_TRUE(LoadSessionStream(in, target));

    EXPECT_EQ(status, "1;2;3");
    ExpectSameFamilies(original.GetFamiliesGroups(), loaded.GetFamiliesGroups());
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
        // The position inside the template, counted from the start of its 100 samples, not a
        // position in the recording.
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

    // Points the same source at the loaded recording; the status text stays as set. Equal bytes
    // then also cover details that the comparisons above do not look at.
    source.recording = &loaded;
    source.templates = &loaded.GetTemplates();
    source.protocolData = &loaded.GetProtocolData();
    source.families = &loaded.GetFamiliesGroups();
    SessionRecord again;
    BuildSessionRecord(again, kDefaultCreator, source);
    EXPECT_EQ(again.Encode(), bytes);
}

// Stored families are matched against the families the beats rebuild: extra rebuilt ones go; a stored one that
// matches none of the beats, or a repeated group name, refuses the session (loaded, it would be lost at the next save)
// and leaves the recording as it was.
TEST(SessionFamilies, StoredFamiliesAreReconciledWithTheBeats) {
    // A case edits the stored family items before they are applied. With a null refusal the load
    // has to succeed and give the listed keys and group count; otherwise the refusal is a part of
    // the expected message, and keys and groups are not looked at.
    struct Case {
        const char* name;
        std::function<void(std::vector<BeatsFamilyItem>&)> change;
        std::vector<double> keys;
        std::size_t groups;
        const char* refusal;
    };
    const std::vector<Case> cases = {
        {"as saved", [](auto&) {}, {0, 1600, 3200}, 2, nullptr},
        {"deleted family",
         [](auto& items) { items[0].families.erase(items[0].families.begin() + 1); },
         {0, 3200},
         2,
         nullptr},
        {"unknown family",
         [](auto& items) {
             FamilyItem extra;
             // Bins start at multiples of 1600, so 4800 is a possible key, but no bin is built
             // there from the beats of Fill.
             extra.binKey = 4800;
             items[0].families.push_back(extra);
         },
         {},
         0,
         "do not match its beats"},
        {"repeated name", [](auto& items) { items[1].name = items[0].name; }, {}, 0, "is given twice"},
    };
    CTestHolter original;
    Fill(original);
    SessionRecord saved;
    CSessionSource source;
    source.recording = &original;
    source.families = &original.GetFamiliesGroups();
    BuildSessionRecord(saved, kDefaultCreator, source);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, so the edit of one case does not reach the next. The target recording
        // is new for each case too.
        SessionRecord record = saved;
        c.change(record.m_Families.items);
        CTestHolter loaded;
        CSessionTarget target;
        target.recording = &loaded;
        target.families = &loaded.GetFamiliesGroups();
        if (c.refusal) {
            try {
                ApplySession(record, target);
                ADD_FAILURE() << "loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            // The refusal must come before a group is handed over: a half-filled list here would
            // be written out by the next save.
            EXPECT_TRUE(loaded.GetFamiliesGroups().empty());
            continue;
        }
        ASSERT_TRUE(ApplySession(record, target));
        ASSERT_EQ(loaded.GetFamiliesGroups().size(), c.groups);
        const CFamiliesGroup& group = *loaded.GetFamiliesGroups()[0];
        std::vector<double> keys;
        for (const auto& [key, family] : group.GetFamilies())
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys);
        // What was stored for the family at 0 comes back whatever happened to its neighbours.
        EXPECT_EQ(group.GetFamily(0)->GetSavedBeatCount(), 7u);
        EXPECT_EQ(group.GetFamily(0)->GetMeasures().m_FiducialPoints,
                  original.GetFamiliesGroups()[0]->GetFamily(0)->GetMeasures().m_FiducialPoints);
    }
}

TEST(SessionRoundTrip, ReloadingReplacesInsteadOfAppending) {
    CTestHolter original;
    Fill(original);
    const std::string image = SaveSessionImage(original, "s");
    std::string status;
    // Loads into the recording the image was made from, twice over, so lists that a load merely
    // appended to would hold two or three copies of their items.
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
    // Two leads against the three of the saved recording mark the session as belonging to another
    // recording. This is an ordinary result, not an exception, and the status text may be null.
    other.SetNumberOfLeads(2);
    EXPECT_EQ(LoadSessionImage(other, image, nullptr), ELoadResult::OtherRecording);
    // The three are the one beat added above with its RR value and heart rate.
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
    from.protocolData = &source.GetProtocolData();
    BuildSessionRecord(record, kDefaultCreator, from);
    // Leaves far fewer beats than the recording holds, so if the beats of the failed load stayed
    // behind, the image saved afterwards would differ.
    record.m_Beats.items.resize(3);
    // Refused by the model, late in the load.
    record.m_TimePoints.items.push_back(record.m_TimePoints.items.front());
    const std::string damaged = record.Encode();

    std::string status = "s";
    try {
        LoadSessionImage(recording, damaged, &status);
        FAIL() << "the load should have failed";
    } catch (const CSessionError& e) {
        EXPECT_NE(std::string(e.what()).find("overlapped"), std::string::npos) << e.what();
    }
    EXPECT_EQ(status, "s");
    EXPECT_EQ(SaveSessionImage(recording, "s"), before);
    // The templates' beat positions point into the restored set.
    for (const auto& [key, templ] : recording.GetTemplates())
        for (const auto& beat : templ->m_vBeats)
            EXPECT_EQ((*beat)->GetTemplateNumber(), int(key));
    // So do the families' beats.
    CTestHolter fresh;
    Fill(fresh);
    ExpectSameFamilies(fresh.GetFamiliesGroups(), recording.GetFamiliesGroups());
}

TEST(SessionRoundTrip, MalformedFilesGiveClearErrorsAndChangeNothing) {
    CTestHolter recording;
    Fill(recording);
    const std::string before = SaveSessionImage(recording, "");
    std::string bytes = before;
    // Spoils the version text at the very start. The second attempt cuts three bytes from the end,
    // inside the 10-byte trailer of the last section.
    bytes[0] = 'X';
    EXPECT_THROW(LoadSessionImage(recording, bytes, nullptr), CSessionError);
    bytes = before.substr(0, before.size() - 3);
    EXPECT_THROW(LoadSessionImage(recording, bytes, nullptr), CSessionError);
    EXPECT_EQ(SaveSessionImage(recording, ""), before);
    // A missing file is reported as a result of its own, so callers can tell a recording without a
    // session from a damaged one, which throws.
    EXPECT_EQ(LoadRecordingSession(recording, "/nonexistent/x.ovra", nullptr), ELoadResult::NoSessionFile);
}

TEST(SessionRoundTrip, ShortWindowsAndLongDemographicsReadBack) {
    CTestHolter recording;
    const auto start = CTestHolter::Start();
    recording.GetProtocolData().AddTimePointWindow(start + hours(1), start + hours(1) + milliseconds(400), "Short", "",
                                                   &recording, true);
    // Longer than a 16-bit length can count (65535), so the text cannot come back whole if it is
    // stored behind a single such length.
    const std::string longText(100000, 'x');
    recording.GetAnnotatedECG()->m_Text.SetText(longText);
    const std::string image = SaveSessionImage(recording, "");

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, image, nullptr), ELoadResult::Loaded);
    ASSERT_EQ(loaded.GetProtocolData().GetTimePointWindowCount(), 1u);
    // The 400 ms window comes back lasting a full second: the session does not keep its exact
    // length, but the window does not shrink to nothing.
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
    // The fraction is cut off, not rounded: 812.7 gives 812, where rounding would give 813.
    EXPECT_EQ(record.m_RR.items[0].value, 812);

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, record.Encode(), nullptr), ELoadResult::Loaded);
    ASSERT_EQ(loaded.GetAnnotationSet().Size(), 1u);
    EXPECT_EQ((*loaded.GetAnnotationSet().begin())->GetValueText(), "812 ms");

    // One beat anywhere in the set is enough to leave the list of RR values empty, even though the
    // RR value at 100 is still there and belongs to no beat.
    AddBeat(recording.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 50, -1);
    SessionRecord withBeat;
    BuildSessionRecord(withBeat, "", source);
    EXPECT_TRUE(withBeat.m_RR.items.empty());
}

// Of a day's beats, counted on several threads at once, the first that cannot be written (in time order) is the one
// the refusal names, and the file already there stays as it was.
TEST(SessionRoundTrip, TheFirstBeatThatCannotBeWrittenIsTheOneNamed) {
    const Velt::TestSupport::CTempFolder folder("velt-session-refusal");
    const std::string path = (folder.Path() / "rec.ovra").string();
    CTestHolter recording;
    Fill(recording);
    // Puts a good file in place first, so the refused save has something it could damage.
    SaveRecordingSession(recording, path, "first");
    const std::string before = Velt::TestSupport::ReadFileBytes(path);
    std::vector<CECGAnnotationPtr> beats;
    for (int i = 0; i < 30000; ++i)
        beats.push_back(AddBeat(recording.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 20000.0 + i * 160, 1));
    // Heart rates too long for a label, late in the day first, then earlier.
    for (const auto& [beat, length] : {std::pair{25000, 80000}, std::pair{20000, 70000}})
        recording.GetAnnotationSet()
            .AddAnnotationOfTypeUnder(AS::AT_HR, beats[std::size_t(beat)])
            ->SetValue(std::string(std::size_t(length), '7'));
    try {
        SaveRecordingSession(recording, path, "second");
        ADD_FAILURE() << "saved";
    } catch (const CSessionError& e) {
        EXPECT_NE(std::string(e.what()).find("70000 bytes"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Velt::TestSupport::ReadFileBytes(path) == before);
}

// A beat's RR value and heart rate written as the analysis makes them are read packed in its node, any other text (a
// fraction, a second value) as a child: the set read gives the tree and the bytes written.
TEST(SessionRoundTrip, BeatValuesReadBackPackedWhereTheyCan) {
    CTestHolter original;
    CECGAnnotationSet& set = original.GetAnnotationSet();
    for (int i = 0; i < 6; ++i)
        AddBeat(set, AS::AT_BEAT_NORMAL, 1000.0 + 160 * i, 1);
    // Adds a beat with the RR texts given, one child for each, so one beat can carry two values or
    // a value with a fraction.
    const auto odd = [&](double start, std::vector<const char*> rr, const char* hr) {
        auto beat = set.AddAnnotationOfType(AS::AT_BEAT_NORMAL);
        beat->SetStart(start);
        for (const char* value : rr) {
            auto child = set.AddAnnotationOfTypeUnder(AS::AT_RR_VALUE, beat);
            child->SetStart(start);
            child->SetValue(value);
        }
        set.AddAnnotationOfTypeUnder(AS::AT_HR, beat)->SetValue(hr);
    };
    odd(3000, {"812.5 ms"}, "75 bpm");
    odd(3400, {"800 ms", "801 ms"}, "75 bpm");
    SessionRecord record;
    CSessionSource source;
    source.recording = &original;
    BuildSessionRecord(record, "", source);
    const std::string bytes = record.Encode();

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, bytes, nullptr), ELoadResult::Loaded);
    CECGAnnotationSet& back = loaded.GetAnnotationSet();
    // Packed values count as annotations in the size. Here it is 25: six plain beats of 3, one
    // beat of 3 with a fraction, and one of 4 with two RR values.
    EXPECT_EQ(back.Size(), set.Size());
    SessionRecord again;
    CSessionSource from;
    from.recording = &loaded;
    BuildSessionRecord(again, "", from);
    EXPECT_EQ(again.Encode(), bytes);
    ExpectSameSets(set, back);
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
    bool failed = false;
    {
        // The limit holds for this block only. It has to be lifted before the checks that follow,
        // which also read the previous file back.
        Velt::TestSupport::CScopedFileSizeLimit fullDisk(16 * 1024);
        ASSERT_TRUE(fullDisk.Active());
        try {
            SaveRecordingSession(recording, path, "third");
        } catch (const CSessionError& e) {
            failed = true;
            EXPECT_NE(std::string(e.what()).find("Unable to save session file!"), std::string::npos);
        }
    }
    EXPECT_TRUE(failed);
    // The new content is written under the name with ".saving" added, so the failure leaves the
    // previous file alone, and the partial one has to be removed.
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
    // Only the last extension is replaced. The dot inside "rec.v2" belongs to the name and stays.
    EXPECT_EQ(SessionPathFor("/data/rec.v2.QZecg"), "/data/rec.v2.ovra");
}

TEST(SessionBulkChange, AChangeThatFailsHalfWayLeavesTheRecordingAsItWasAndOneThatEndsStays) {
    CTestHolter recording;
    Fill(recording);
    const std::string before = SaveSessionImage(recording, "s");
    Editing::CChangedDataDetails details;
    // The state has to be stored before the change begins, because it is what ChangeAllOrNothing
    // goes back to when the change throws.
    StoreFullState(details, recording, "s");
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    // Half way: every beat relabelled and one removed, then the failure.
    const auto changeHalf = [&] {
        // Takes the list of beats first, so that relabelling them does not disturb the walk over
        // the set.
        const CECGAnnotationSet::AnnotationList beats = set.GetAnnotationsOfMode(AS::AM_BEAT);
        for (const CECGAnnotationPtr& beat : beats)
            beat->SetAnnotationID(CAnnotationID(AS::AT_BEAT_SPRVNT));
        set.Erase(set.begin());
        throw std::runtime_error("stopped half way");
    };
    // The exception of the change reaches the caller unchanged in type, after the recording has
    // been put back.
    EXPECT_THROW(ChangeAllOrNothing(recording, details, changeHalf), std::runtime_error);
    EXPECT_EQ(SaveSessionImage(recording, "s"), before);

    ChangeAllOrNothing(recording, details, [&] { set.Erase(set.begin()); });
    EXPECT_NE(SaveSessionImage(recording, "s"), before);

    // Without a full state to go back to, nothing runs.
    bool ran = false;
    // Empty details hold no state to return to. That is a mistake of the caller, so it is reported
    // as a logic error before the function is called.
    EXPECT_THROW(ChangeAllOrNothing(recording, Editing::CChangedDataDetails{}, [&] { ran = true; }), std::logic_error);
    EXPECT_FALSE(ran);
}

// A kept full state is the session image deflated: an hour's beats keep in a fraction of their image and come back
// as they were, and a kept state that is cut or damaged, or claims more than it holds, is refused with the recording
// left as it stands.
TEST(SessionBulkChange, AKeptStateIsDeflatedAndADamagedOneChangesNothing) {
    CTestHolter recording;
    Fill(recording);
    // 4500 beats 160 samples apart last 4500 * 0.8 = 3600 seconds, which is the hour.
    for (int i = 0; i < 4500; ++i)
        AddBeat(recording.GetAnnotationSet(), AS::AT_BEAT_NORMAL, 20000.0 + 160 * i, 1);
    const std::string before = SaveSessionImage(recording, "s");
    Editing::CChangedDataDetails details;
    StoreFullState(details, recording, "s");
    const std::string kept = details.m_sSnapshot;
    EXPECT_LT(kept.size(), before.size() / 3);
    // It loads as the image itself does.
    ASSERT_EQ(LoadSessionImage(recording, before, nullptr), ELoadResult::Loaded);
    const std::string loaded = SaveSessionImage(recording, "s");
    // Empties the set first, so the equal image below can only come from what the kept state
    // brought back.
    recording.GetAnnotationSet().Clear();
    std::string status;
    ASSERT_EQ(LoadSessionImage(recording, kept, &status), ELoadResult::Loaded);
    EXPECT_EQ(status, "s");
    EXPECT_TRUE(SaveSessionImage(recording, "s") == loaded);

    constexpr std::size_t kSizeAt = 14; // after the tag
    const auto withSize = [&](std::uint64_t size) {
        std::string bytes = kept;
        // Writes the claimed size as eight bytes, lowest first, over the real one. The deflated
        // bytes behind it stay as they are, so the claim and the content disagree.
        for (int i = 0; i < 8; ++i)
            bytes[kSizeAt + i] = char((size >> (8 * i)) & 0xFF);
        return bytes;
    };
    std::string flipped = kept;
    // Inverting the bits always gives a different byte, so the damage is real whatever the value
    // was.
    flipped[kept.size() / 2] = char(~flipped[kept.size() / 2]);
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } damaged[] = {
        {"cut in its header", kept.substr(0, 20), "cut"},
        {"cut in its deflated bytes", kept.substr(0, kept.size() - 10), "damaged"},
        {"a byte changed", flipped, "damaged"},
        {"one byte more claimed", withSize(before.size() + 1), "damaged"},
        {"one byte less claimed", withSize(before.size() - 1), "damaged"},
        {"far more claimed than it can hold", withSize(std::uint64_t(1) << 60), "claims more than it holds"},
    };
    CTestHolter other;
    Fill(other);
    const std::string otherBefore = SaveSessionImage(other, "t");
    for (const auto& c : damaged) {
        std::string text = "t";
        try {
            LoadSessionImage(other, c.bytes, &text);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const CSessionError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.what << ": " << e.what();
        }
        // The status text has to stay as well: a load that set it before finding the damage would
        // leave the old recording with a new status.
        EXPECT_EQ(text, "t") << c.what;
        EXPECT_TRUE(SaveSessionImage(other, "t") == otherBefore) << c.what;
    }
}

// A kept state of several pieces of a megabyte (each deflated while the next one is made) loads as the image it was
// made of does, byte for byte.
TEST(SessionBulkChange, AKeptStateOfSeveralPiecesComesBackAsItWas) {
    CTestHolter recording;
    Fill(recording);
    // The last beat is near 16,020,000, still inside the 17,280,000 samples of the day.
    for (int i = 0; i < 100000; ++i)
        AddBeat(recording.GetAnnotationSet(), i % 7 == 3 ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL, 20000.0 + 160 * i,
                i % 7 == 3 ? 2 : 1);
    const std::string before = SaveSessionImage(recording, "s");
    // Makes sure there are more than three pieces of a megabyte; a smaller image would not test
    // how they are joined.
    ASSERT_GT(before.size(), std::size_t(3) << 20);
    Editing::CChangedDataDetails details;
    StoreFullState(details, recording, "s");
    // One zlib stream of the image after the tag and the size (its pieces are deflated at once, each on a thread of
    // its own), the same bytes at every keep.
    const std::string kept = details.m_sSnapshot;
    constexpr std::size_t kHeaderBytes = 22;
    ASSERT_GT(kept.size(), kHeaderBytes);
    // One byte more than expected, so a stream that inflates to a longer image shows in the length
    // or as an error and is not cut to fit.
    std::string inflated(before.size() + 1, '\0');
    uLongf length = uLongf(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                         reinterpret_cast<const Bytef*>(kept.data() + kHeaderBytes), uLong(kept.size() - kHeaderBytes)),
              Z_OK);
    inflated.resize(length);
    EXPECT_TRUE(inflated == before);
    Editing::CChangedDataDetails again;
    StoreFullState(again, recording, "s");
    // The pieces are deflated on different threads, so this also shows that their timing has no
    // influence on the joined bytes.
    EXPECT_TRUE(again.m_sSnapshot.Text() == kept);
    // What the image gives once loaded, and what the kept state gives.
    ASSERT_EQ(LoadSessionImage(recording, before, nullptr), ELoadResult::Loaded);
    const std::string loaded = SaveSessionImage(recording, "s");
    recording.GetAnnotationSet().Clear();
    std::string status;
    ASSERT_EQ(LoadSessionImage(recording, details.m_sSnapshot, &status), ELoadResult::Loaded);
    EXPECT_EQ(status, "s");
    EXPECT_TRUE(SaveSessionImage(recording, "s") == loaded);
}

// A day's beats, and a week's RR values, are written from the annotations rather than from lists of the record's
// own, in pieces when they go to a file; the bytes are those of the listed record, whose items are sorted, also when
// the set is out of time order, and they load back as they were. RR values the set holds packed give the bytes of
// their annotations without being unpacked, unless the tree holds RR values of its own as well.
TEST(SessionRoundTrip, ItemsWrittenFromTheAnnotationsGiveTheBytesOfTheListedRecord) {
    // Says where the RR values of a case are: as annotations in the tree, packed beside it, packed
    // with one separate annotation, or packed with two stretches turned back into annotations.
    enum class EPacked { No, All, BesideOneInTheTree, PartlyUnpacked };
    struct SCase {
        const char* name;
        bool beats;
        int count; // more than a piece of a megabyte either way
        std::function<double(int)> start;
        EPacked packed = EPacked::No;
    };
    // Dividing i by 2 gives pairs with the same start, such as 100, 100, 240, 240. The
    // out-of-order cases put the eighth item at 5, before the first one at 100, so it has to move
    // to the front when sorted.
    const SCase cases[] = {
        {"RR values in order", false, 120000, [](int i) { return 100.0 + 140.0 * i; }},
        {"RR values with equal starts", false, 120000, [](int i) { return 100.0 + 140.0 * (i / 2); }},
        {"RR values out of order", false, 120000, [](int i) { return i == 7 ? 5.0 : 100.0 + 140.0 * i; }},
        {"beats in order", true, 30000, [](int i) { return 100.0 + 160.0 * i; }},
        {"beats out of order", true, 30000, [](int i) { return i == 7 ? 5.0 : 100.0 + 160.0 * i; }},
        {"packed RR values with equal starts", false, 120000, [](int i) { return 100.0 + 140.0 * (i / 2); },
         EPacked::All},
        {"packed RR values out of order", false, 120000, [](int i) { return i == 7 ? 5.0 : 100.0 + 140.0 * i; },
         EPacked::All},
        {"packed RR values beside one in the tree at a start of theirs", false, 120000,
         [](int i) { return 100.0 + 140.0 * i; }, EPacked::BesideOneInTheTree},
        {"packed RR values partly unpacked", false, 120000, [](int i) { return 100.0 + 140.0 * (i / 2); },
         EPacked::PartlyUnpacked},
    };
    const Velt::TestSupport::CTempFolder folder("velt-session-streamed");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHolter recording;
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        std::vector<SPackedRRValue> packed;
        if (c.packed == EPacked::BesideOneInTheTree) {
            auto rr = set.AddAnnotationOfType(AS::AT_RR_VALUE);
            // Shares its start with packed value number 60000, so the writer has to merge the two
            // sources at a tie.
            rr->SetStart(c.start(c.count / 2));
            rr->SetValue("1234 ms");
        }
        for (int i = 0; i < c.count; ++i) {
            if (c.beats) {
                AddBeat(set, i % 9 == 0 ? AS::AT_BEAT_PVC : AS::AT_BEAT_NORMAL, c.start(i), i % 9 == 0 ? 2 : -1);
                continue;
            }
            if (c.packed != EPacked::No) {
                packed.push_back({c.start(i), 600 + i % 400});
                continue;
            }
            auto rr = set.AddAnnotationOfType(AS::AT_RR_VALUE);
            rr->SetStart(c.start(i));
            rr->SetValue(std::to_string(600 + i % 400) + " ms");
        }
        // Has to be read before the list is moved into the set, because its content cannot be
        // relied on afterwards.
        const bool anyPacked = !packed.empty();
        set.AddPackedRRValues(std::move(packed));
        if (c.packed == EPacked::PartlyUnpacked) {
            // Pairs share a start here, so the first stretch runs from 70,100 to 140,100. The
            // second has equal ends, 45,000 * 140 + 100 = 6,300,100, and so covers a single start
            // with two values.
            set.UnpackRRValuesWithin(c.start(1000), c.start(2000));
            set.UnpackRRValuesWithin(c.start(90000), c.start(90001));
        }
        // The listed record of the annotations the packed values stand for.
        CECGAnnotationSet unpacked(set);
        unpacked.UnpackRRValues();
        SessionRecord listed;
        CSessionSource source;
        source.recording = &recording;
        // These annotations are used in place of the recording's own set, while the other data
        // still comes from the recording.
        source.annotations = &unpacked;
        BuildSessionRecord(listed, kDefaultCreator, source);
        ASSERT_EQ((c.beats ? listed.m_Beats.items.size() : listed.m_RR.items.size()),
                  std::size_t(c.count) + (c.packed == EPacked::BesideOneInTheTree ? 1 : 0));
        const std::string bytes = listed.Encode();

        const std::string path = (folder.Path() / "rec.ovra").string();
        SaveRecordingSession(recording, path, "");
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(written == bytes);
        EXPECT_TRUE(SaveSessionImage(recording, "") == bytes);
        // Saving leaves packed values packed, also where some had been unpacked before. The list
        // is expected to be empty in two situations: nothing was packed to begin with, or a
        // separate RR value stood in the tree.
        EXPECT_EQ(set.PackedRRValues().empty(), !anyPacked || c.packed == EPacked::BesideOneInTheTree);

        CTestHolter loaded;
        ASSERT_EQ(LoadRecordingSession(loaded, path, nullptr), ELoadResult::Loaded);
        std::size_t i = 0;
        // Walks the top level, so the RR values and heart rates under the beats are passed over.
        // The listed items are sorted by start, and so item i belongs to the annotation at place
        // i.
        for (auto it = loaded.GetAnnotationSet().BeginTop(); it != loaded.GetAnnotationSet().EndTop(); ++it, ++i) {
            // Stops a set with too many annotations before the index runs past the listed items by
            // more than the one extra value a case may have.
            ASSERT_LT(i, std::size_t(c.count) + 1);
            if (c.beats) {
                EXPECT_EQ((*it)->GetStart(), listed.m_Beats.items[i].position);
                continue;
            }
            EXPECT_EQ((*it)->GetStart(), listed.m_RR.items[i].position);
            EXPECT_EQ((*it)->GetValueText(), std::to_string(listed.m_RR.items[i].value) + " ms");
        }
        EXPECT_EQ(i, listed.m_RR.items.empty() ? listed.m_Beats.items.size() : listed.m_RR.items.size());
    }
}

namespace {

// What the walkers that pick annotations by type see of a tree: each type's starts (-1 when undefined) and values in
// pre-order.
using TypeSequences = std::map<int, std::vector<std::pair<double, std::string>>>;

// Keeps the order within a type but not between types. Two trees that place an RR value before or
// after an extreme value of the same start therefore give the same result.
TypeSequences SequencesOf(const CECGAnnotationSet::tree_type& tree) {
    TypeSequences sequences;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        sequences[(*it)->GetType()].emplace_back(std::isnan((*it)->GetStart()) ? -1 : (*it)->GetStart(),
                                                 (*it)->GetValueText());
    return sequences;
}

// Collects label by label in a fixed order, so two sets that hold the measures in different places
// still give equal lists.
std::vector<std::string> HRVAnnotationTexts(CECGAnnotationSet& set) {
    std::vector<std::string> texts;
    for (const char* label : {"RRmean", "PNN50", "SDNN", "RMSSD"})
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            if ((*it)->GetAnnotationID().GetLabel() == label)
                texts.push_back(label + std::string(" ") + (*it)->GetValueText());
    return texts;
}

} // namespace

// A day-by-day analysis keeps RR values without beats beside episodes, noise regions and extreme values, which start
// where an RR value starts. The loaded values stay packed and go after the annotations of their start (where the
// analysis puts them; an earlier reader put them before the extreme values): the session saves back to the same
// bytes, and what is read by type (the whole tree, a window, the HRV measures) is what the earlier order gave.
TEST(SessionRoundTrip, PackedRRValuesBesideAnnotationsOfTheirStartsReadBackTheSame) {
    constexpr int kValues = 60;
    // Gives 100, 250, 400 and so on. The episode runs from 850 to 1900 and the noise from 3100 to
    // 3400, at starts that RR values have too.
    const auto start = [](int i) { return 100.0 + 150.0 * i; };
    // The set as the earlier reader left it: RR values after the episodes and noise, before the extreme values.
    CTestHolter earlier;
    CECGAnnotationSet& set = earlier.GetAnnotationSet();
    auto afib = set.AddAnnotationOfType(AS::AT_AFIB);
    afib->SetStart(start(5));
    afib->SetEnd(start(12));
    auto noise = set.AddAnnotation(NoiseRegionAnnotationID());
    noise->SetStart(start(20));
    noise->SetEnd(start(22));
    for (int i = 0; i < kValues; ++i) {
        auto rr = set.AddAnnotationOfType(AS::AT_RR_VALUE);
        rr->SetStart(start(i));
        rr->SetValue(std::to_string(600 + (i * 37) % 300) + " ms");
    }
    // These go in last, so at a shared start they follow the RR value. At 850 the order is
    // episode, RR value, highest heart rate.
    for (auto [type, first, last, value] : {std::tuple{AS::AT_HR_MAX, 5, 6, "142"},
                                            {AS::AT_RR_MIN, 8, 9, "600"},
                                            {AS::AT_RR_MAX, 20, 21, "897"},
                                            {AS::AT_HR_MIN, 59, 59, "40"}}) {
        auto extreme = set.AddAnnotationOfType(type);
        extreme->SetStart(start(first));
        extreme->SetEnd(start(last));
        extreme->SetValue(value);
    }
    set.SortByTime();
    const std::string bytes = SaveSessionImage(earlier, "");

    CTestHolter loaded;
    ASSERT_EQ(LoadSessionImage(loaded, bytes, nullptr), ELoadResult::Loaded);
    CECGAnnotationSet& read = loaded.GetAnnotationSet();
    EXPECT_EQ(read.PackedRRValues().size(), std::size_t(kValues));
    EXPECT_TRUE(SaveSessionImage(loaded, "") == bytes);
    // Asked again after the save: writing the session must not unpack the values.
    EXPECT_EQ(read.PackedRRValues().size(), std::size_t(kValues));

    // A window over the episode's start, the first extremes and the noise region.
    for (auto [from, count] : {std::pair{unsigned(start(4)), 1200u}, {unsigned(start(19)), 600u}}) {
        SCOPED_TRACE(from);
        const CHolterECGPtr a = earlier.GetChunckWithAnnotations(from, count);
        const CHolterECGPtr b = loaded.GetChunckWithAnnotations(from, count);
        EXPECT_EQ(SequencesOf(b->GetAnnotationSet(0)->GetTree()), SequencesOf(a->GetAnnotationSet(0)->GetTree()));
    }
    // Reading windows with annotations turned the values they needed into annotations, so fewer
    // than 60 are still packed. The HRV checks below thus run on a set that is partly packed.
    EXPECT_LT(read.PackedRRValues().size(), std::size_t(kValues));

    const auto morning = [](CHolter& recording) {
        return Hrv::GetPeriodRanges(recording, hours(8) + seconds(3), hours(8) + seconds(6), 0);
    };
    CECGAnnotationSet& earlierSet = earlier.GetAnnotationSet();
    // Computes the measures before the update below adds its own annotations to the two sets.
    EXPECT_EQ(Hrv::ComputeHRVParameters(read, kRate, morning(loaded), false),
              Hrv::ComputeHRVParameters(earlierSet, kRate, morning(earlier), false));
    Hrv::UpdateHRVAnnotations(&earlier);
    Hrv::UpdateHRVAnnotations(&loaded);
    EXPECT_EQ(HRVAnnotationTexts(read), HRVAnnotationTexts(earlierSet));
    EXPECT_EQ(HRVAnnotationTexts(read).size(), 4u);
    // Compares the whole trees, including the measures just added, so a value lost or doubled by
    // the partial unpacking would show here.
    EXPECT_EQ(SequencesOf(read.GetTree()), SequencesOf(earlierSet.GetTree()));
}

TEST(SessionRoundTrip, AnRRValueOutOfRangeFailsTheSaveAndKeepsTheFile) {
    const Velt::TestSupport::CTempFolder folder("velt-session-rr-range");
    const std::string path = (folder.Path() / "rec.ovra").string();
    CTestHolter recording;
    auto rr = recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_RR_VALUE);
    rr->SetStart(100);
    rr->SetValue("800 ms");
    SaveRecordingSession(recording, path, "");
    const auto before = std::filesystem::file_size(path);
    // Changes the annotation already in the set through the shared pointer. 4,000,000,000 is above
    // 2,147,483,647, the largest signed 32-bit number.
    rr->SetValue("4000000000 ms");
    try {
        SaveRecordingSession(recording, path, "");
        FAIL() << "saved";
    } catch (const CSessionError& e) {
        EXPECT_NE(std::string(e.what()).find("An RR value out of range cannot be saved"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::file_size(path), before);
    EXPECT_THROW(SaveSessionImage(recording, ""), CSessionError);

    // A packed value whose annotation's number would not fit is refused as that annotation is.
    CTestHolter packed;
    // 2,147,483,647 fits the packed value itself but is refused on saving, so the limit for a
    // saved RR value lies below it.
    packed.GetAnnotationSet().AddPackedRRValues({{100, 800}, {200, 2147483647}});
    EXPECT_THROW(SaveRecordingSession(packed, path, ""), CSessionError);
    EXPECT_EQ(std::filesystem::file_size(path), before);
    // Turns the same values into annotations and saves again, so the refusal does not depend on
    // how the set holds them.
    packed.GetAnnotationSet().UnpackRRValues();
    EXPECT_THROW(SaveRecordingSession(packed, path, ""), CSessionError);
}
