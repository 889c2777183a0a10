#include "session/SessionReader.h"

#include "session/CodeMaps.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <map>

using namespace Velt;
using namespace Velt::Session;
namespace AS = Velt::AnnotationSpecification;

namespace {

class CSmallHolter : public CHolter {
public:
    CSmallHolter() : CHolter("small", "") {
        SetSampleRate(250);
        SetResolution(200);
        SetNumberOfLeads(2);
        SetSamplesPerLead(250 * 3600);
        const auto start = boost::posix_time::time_from_string("2024-03-04 10:00:00");
        SetStartTime(start);
        SetEndTime(start + boost::posix_time::hours(1));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

SessionRecord MatchingRecord() {
    SessionRecord record;
    for (auto [code, value] : {std::pair{kLabelSamplingRate, "250"}, std::pair{kLabelResolution, "200"},
                               std::pair{kLabelSamplesPerLead, "900000"}, std::pair{kLabelLeads, "2"}})
        record.m_RecordInfo.items.emplace_back(code, value);
    return record;
}

} // namespace

TEST(SessionReader, RecordInformationMustNameThisSignalOnce) {
    CSmallHolter recording;
    recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_BEAT_NORMAL)->SetStart(5);
    CSessionTarget target;
    target.recording = &recording;

    SessionRecord missing = MatchingRecord();
    missing.m_RecordInfo.items.erase(missing.m_RecordInfo.items.begin() + 2);
    EXPECT_FALSE(ApplySession(missing, target));
    SessionRecord twice = MatchingRecord();
    twice.m_RecordInfo.items.emplace_back(kLabelLeads, "2");
    EXPECT_FALSE(ApplySession(twice, target));
    // Refused sessions leave the recording's annotations alone.
    EXPECT_EQ(recording.GetAnnotationSet().Size(), 1u);
    EXPECT_TRUE(ApplySession(MatchingRecord(), target));
    EXPECT_EQ(recording.GetAnnotationSet().Size(), 0u);
}

TEST(SessionReader, ItemsBecomeTheirAnnotations) {
    SessionRecord record = MatchingRecord();
    RhythmItem afib{200, 100, 900, {}};
    afib.labels.emplace_back(kLabelUndef, "800", "average RR");
    afib.labels.emplace_back(kLabelUndef, "900", "longest RR");
    afib.labels.emplace_back(kLabelUndef, "5", "");
    afib.labels.emplace_back(kLabelUndef, "12", "Pauses");
    afib.labels.emplace_back(kLabelLead, "");
    record.m_Rhythms.items.push_back(afib);
    record.m_Rhythms.items.push_back(RhythmItem{250, 1, 2, {}}); // no type: skipped
    record.m_Alarms.items.push_back(AlarmItem{500, "Button", 1000, 1001, ""});
    record.m_HREvents.items.push_back(RhythmItem{226, 2000, 2100, {}});
    record.m_HREvents.items.push_back(RhythmItem{226, 3000, 3100, {LabelItem(kLabelUndef, "45 bpm")}});
    record.m_Noise.items.push_back(NoiseItem{300, 4000, 4100});
    record.m_Beats.items.push_back(BeatItem{110 - 1, 50, {LabelItem(kLabelTemplateId, "")}});

    CSmallHolter recording;
    CSessionTarget target;
    target.recording = &recording;
    ASSERT_TRUE(ApplySession(record, target));
    CECGAnnotationSet& set = recording.GetAnnotationSet();

    auto rhythms = set.GetAnnotationsOfMode(AS::AM_RHYTHM);
    ASSERT_EQ(rhythms.size(), 1u);
    auto children = set.GetAnnotationsBelow(rhythms[0]);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetType(), AS::AT_HRe_AVR);
    EXPECT_EQ(children[0]->GetValueText(), "75");
    EXPECT_TRUE(children[1]->GetAnnotationID().HasLabel("Pauses"));
    EXPECT_EQ(int(rhythms[0]->GetLeadID().GetSpec()), LeadSpecification::LEAD_NOT_PRESENT);

    auto alarms = set.GetAnnotationsOfMode(AS::AM_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_TRUE(alarms[0]->GetAnnotationID().IsCustom());
    EXPECT_FALSE(alarms[0]->GetValue().HasValue());
    EXPECT_EQ(set.GetAnnotationsOfType(AS::AT_HR_MIN).size(), 1u);
    EXPECT_EQ(set.GetAnnotationsOfMode(AS::AM_NOISE).size(), 1u);
    auto beats = set.GetAnnotationsOfMode(AS::AM_BEAT);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0]->GetType(), AS::AT_BEAT_ARTEFACT);
    EXPECT_EQ(beats[0]->GetTemplateNumber(), -1);
}

TEST(SessionReader, ModelRefusalsFailTheLoad) {
    CSmallHolter recording;
    CSessionTarget target;
    target.recording = &recording;
    SessionRecord alarm = MatchingRecord();
    alarm.m_Alarms.items.push_back(AlarmItem{500, "", 1, 2, ""});
    EXPECT_THROW(ApplySession(alarm, target), std::runtime_error);
    SessionRecord templ = MatchingRecord();
    templ.m_Beats.items.push_back(BeatItem{101, 5, {LabelItem(kLabelTemplateId, "x7")}});
    try {
        ApplySession(templ, target);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error while casting annotation category");
    }
    EXPECT_TRUE(recording.GetAnnotationSet().IsEmpty());
}

TEST(SessionReader, TemplatesAreMadeFromTheirItemsAndFilledWithTheBeats) {
    const int normal = BeatTypeToCode(AS::AT_BEAT_NORMAL);
    SessionRecord record = MatchingRecord();
    for (int id : {7, 3}) {
        TemplateItem item;
        item.code = std::uint16_t(normal);
        item.position = 100;
        item.templateId = id;
        record.m_Templates.items.push_back(item);
    }
    const auto beat = [&](double position, const char* templ) {
        return BeatItem{std::uint16_t(normal), position, {LabelItem(kLabelTemplateId, templ)}};
    };
    for (auto [position, templ] : {std::pair{1000.0, "3"}, std::pair{2000.0, "7"}, std::pair{3000.0, "3"},
                                   std::pair{4000.0, "9"}, std::pair{5000.0, "3"}})
        record.m_Beats.items.push_back(beat(position, templ));
    // Beats in noise are unconfirmed: they keep their number but join no template.
    record.m_BeatsInNoise.items.push_back(beat(6000, "7"));

    CSmallHolter recording;
    CTemplatesContainer& templates = recording.GetTemplates();
    templates[42] = std::make_shared<CTemplateECG>(42, AS::AT_BEAT_PVC);
    CSessionTarget target;
    target.recording = &recording;
    target.templates = &templates;
    ASSERT_TRUE(ApplySession(record, target));

    std::map<int, std::pair<int, int>> held; // number -> (beat count, rank)
    for (const auto& [id, templ] : templates)
        held[templ->m_nTemplateNumber] = {templ->m_nBeatCount, templ->m_nRank};
    // Template 9 has no item: the beat that names it makes it. Equal counts rank the higher number first.
    EXPECT_EQ(held, (std::map<int, std::pair<int, int>>{{3, {3, 1}}, {7, {1, 3}}, {9, {1, 2}}}));

    // A beat whose type differs from its template's refuses the whole load.
    SessionRecord mismatched = record;
    mismatched.m_Beats.items.push_back(
        BeatItem{std::uint16_t(BeatTypeToCode(AS::AT_BEAT_PVC)), 7000, {LabelItem(kLabelTemplateId, "7")}});
    try {
        ApplySession(mismatched, target);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Beat type do not match template type");
    }
}
