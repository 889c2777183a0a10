/*
 * Applies session records built in memory to a one-hour recording and checks what the recording
 * holds afterwards. The tests start from MatchingRecord, whose four numbers agree with
 * CSmallHolter, and add the items they are about. ApplySession has two ways to refuse: it returns
 * false when the record information does not fit the recording, and throws std::runtime_error
 * naming the reason when an item holds a bad value. In both cases the recording's annotations must
 * survive, so several tests put a beat in first. A CSessionTarget only points at the recording,
 * its templates and its family groups, so these must outlive the call.
 */
#include "session/SessionReader.h"

#include "session/CodeMaps.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Velt;
using namespace Velt::Session;
namespace AS = Velt::AnnotationSpecification;

namespace {

// One hour at 250 samples a second on two leads: 250 * 3600 = 900000 samples, numbered 0 to
// 899999. These numbers come back in MatchingRecord and in the expected messages of the refusal
// tests, so a change here has to be carried there too.
class CSmallHolter : public CHolter {
public:
    CSmallHolter() : CHolter("small", "") {
        SetSampleRate(250);
        SetResolution(200);
        SetNumberOfLeads(2);
        SetSamplesPerLead(250 * 3600);
        const auto start = boost::posix_time::time_from_string("2024-03-04 10:00:00");
        SetStartTime(start);
        // The end has to agree with the sample count: 900000 samples / 250 a second = 3600 s.
        SetEndTime(start + boost::posix_time::hours(1));
    }
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

// The record information that lets a session through for CSmallHolter. It gives no start time, and
// ApplySession accepts it without one. The order of the list matters to the first test, which
// erases an entry by its index.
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

    // Index 2 is the number of samples per lead, the third label MatchingRecord adds. A record
    // without it is turned down by the return value, not by an exception.
    SessionRecord missing = MatchingRecord();
    missing.m_RecordInfo.items.erase(missing.m_RecordInfo.items.begin() + 2);
    EXPECT_FALSE(ApplySession(missing, target));
    // The second lead count says 2 like the first, so nothing contradicts the recording; the
    // repetition alone is enough for a refusal.
    SessionRecord twice = MatchingRecord();
    twice.m_RecordInfo.items.emplace_back(kLabelLeads, "2");
    EXPECT_FALSE(ApplySession(twice, target));
    // Refused sessions leave the recording's annotations alone.
    EXPECT_EQ(recording.GetAnnotationSet().Size(), 1u);
    // An accepted session replaces what the recording held. This one has no items, so the beat at
    // 5 goes and the set ends up empty.
    EXPECT_TRUE(ApplySession(MatchingRecord(), target));
    EXPECT_EQ(recording.GetAnnotationSet().Size(), 0u);
}

TEST(SessionReader, ItemsBecomeTheirAnnotations) {
    SessionRecord record = MatchingRecord();
    // The fields are code, start, end and labels. No label here gives a lead, which is why the
    // lead is expected to be LEAD_NOT_PRESENT below.
    RhythmItem afib{200, 100, 900, {}};
    afib.labels.emplace_back(kLabelUndef, "800", "average RR");
    afib.labels.emplace_back(kLabelUndef, "900", "longest RR");
    afib.labels.emplace_back(kLabelUndef, "12", "Pauses");
    record.m_Rhythms.items.push_back(afib);
    // The label "Button" becomes a custom annotation ID, and the empty last field must give an
    // annotation with no value at all rather than one with an empty text.
    record.m_Alarms.items.push_back(AlarmItem{500, "Button", 1000, 1001, ""});
    record.m_HREvents.items.push_back(RhythmItem{226, 3000, 3100, {LabelItem(kLabelUndef, "45 bpm")}});
    record.m_Noise.items.push_back(NoiseItem{300, 4000, 4100});
    // An empty template number is valid and means that the beat has no template, read back as -1.
    // A text that is not a number, such as "x7" in the refusal cases, is an error instead.
    record.m_Beats.items.push_back(BeatItem{110 - 1, 50, {LabelItem(kLabelTemplateId, "")}});

    CSmallHolter recording;
    CSessionTarget target;
    target.recording = &recording;
    ASSERT_TRUE(ApplySession(record, target));
    CECGAnnotationSet& set = recording.GetAnnotationSet();

    auto rhythms = set.GetAnnotationsOfMode(AS::AM_RHYTHM);
    ASSERT_EQ(rhythms.size(), 1u);
    auto children = set.GetAnnotationsBelow(rhythms[0]);
    // Three labels give two children. The average RR of 800 ms is turned into a heart rate, 60000
    // / 800 = 75, "Pauses" becomes an annotation under its own name, and "longest RR" gets no
    // child.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetType(), AS::AT_HRe_AVR);
    EXPECT_EQ(children[0]->GetValueText(), "75");
    EXPECT_TRUE(children[1]->GetAnnotationID().HasLabel("Pauses"));
    EXPECT_EQ(int(rhythms[0]->GetLeadID().GetSpec()), LeadSpecification::LEAD_NOT_PRESENT);

    auto alarms = set.GetAnnotationsOfMode(AS::AM_ALARM);
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_TRUE(alarms[0]->GetAnnotationID().IsCustom());
    EXPECT_FALSE(alarms[0]->GetValue().HasValue());
    // The item with code 226 and the value "45 bpm" has to arrive as a minimum heart rate.
    EXPECT_EQ(set.GetAnnotationsOfType(AS::AT_HR_MIN).size(), 1u);
    EXPECT_EQ(set.GetAnnotationsOfMode(AS::AM_NOISE).size(), 1u);
    auto beats = set.GetAnnotationsOfMode(AS::AM_BEAT);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0]->GetType(), AS::AT_BEAT_ARTEFACT);
    EXPECT_EQ(beats[0]->GetTemplateNumber(), -1);
}

// A session holding a value its sections cannot hold for the recording is refused with the section, the item and
// the reason, before anything changes: loaded, it would be something else than the file holds, and the next save
// would write that back. Each case is the smallest that shows one kind of value.
TEST(SessionReader, ValuesTheSectionsCannotHoldRefuseTheSession) {
    const std::uint16_t normal = std::uint16_t(BeatTypeToCode(AS::AT_BEAT_NORMAL));
    const auto beat = [&](double position, std::vector<LabelItem> labels = {}) {
        return BeatItem{normal, position, std::move(labels)};
    };
    // Shared by two cases: one beat names template 9 while only 3 exists, the other names 3 but is
    // a PVC while the template holds normal beats.
    TemplateItem templ;
    templ.code = normal;
    templ.templateId = 3;
    struct SCase {
        const char* name;
        std::function<void(SessionRecord&)> make;
        const char* reason;
    };
    // The reasons are searched for as parts of the message, so they may stop early. Items are
    // counted from 1 in the messages: the first item pushed is "item 1". Position 900000 is the
    // first one outside, as the samples run from 0 to 899999. The NaN case is there because NaN
    // compares false with both bounds, so a plain test for "too small or too large" would let it
    // pass.
    const SCase cases[] = {
        {"beat past the end", [&](SessionRecord& r) { r.m_Beats.items.push_back(beat(900000)); },
         "the section \"Beats\", item 1: the position 900000 lies outside the recording (0 to 899999)"},
        {"beat at no position", [&](SessionRecord& r) { r.m_Beats.items.push_back(beat(std::nan(""))); },
         "the section \"Beats\", item 1: the position nan lies outside"},
        {"beats out of order",
         [&](SessionRecord& r) {
             // Both positions lie inside the recording; only their order is wrong, and the second
             // item is the one blamed.
             r.m_Beats.items = {beat(500), beat(400)};
         },
         "the section \"Beats\", item 2: it starts at 400, before the item before it (500)"},
        {"a label no beat carries",
         [&](SessionRecord& r) { r.m_Beats.items.push_back(beat(5, {LabelItem(kLabelLead, "II")})); },
         "a beat carries no label of code 24"},
        {"a template number that is none",
         [&](SessionRecord& r) { r.m_Beats.items.push_back(beat(5, {LabelItem(kLabelTemplateId, "x7")})); },
         "the template number \"x7\" is not one"},
        {"a template no item holds",
         [&](SessionRecord& r) {
             r.m_Templates.items.push_back(templ);
             r.m_Beats.items.push_back(beat(5, {LabelItem(kLabelTemplateId, "9")}));
         },
         "no template item holds its template 9"},
        {"a template of another type",
         [&](SessionRecord& r) {
             r.m_Templates.items.push_back(templ);
             r.m_Beats.items.push_back(
                 BeatItem{std::uint16_t(BeatTypeToCode(AS::AT_BEAT_PVC)), 5, {LabelItem(kLabelTemplateId, "3")}});
         },
         "its template 3 holds beats of another type"},
        {"an RR that is no number",
         [&](SessionRecord& r) { r.m_Beats.items.push_back(beat(5, {LabelItem(kLabelRR, "inf ms")})); },
         "the value \"inf ms\" is not a number of its kind"},
        {"a rhythm code no table knows",
         [](SessionRecord& r) {
             r.m_Rhythms.items.push_back({250, 1, 2, {}});
         },
         "the rhythm code 250 is one no table knows"},
        {"a rhythm ending before it starts",
         [](SessionRecord& r) {
             // Start 9 and end 2 both lie inside the recording, so only their order can cause the
             // refusal.
             r.m_Rhythms.items.push_back({200, 9, 2, {}});
         },
         "the end 2 lies before the start 9"},
        {"a value without a name",
         [](SessionRecord& r) {
             // A kLabelUndef value is known only by its name, the third argument. With an empty
             // name there is nothing to tell what the 5 measures.
             r.m_Rhythms.items.push_back({200, 1, 2, {LabelItem(kLabelUndef, "5", "")}});
         },
         "a value \"5\" has no name"},
        {"an empty lead",
         [](SessionRecord& r) {
             r.m_Rhythms.items.push_back({200, 1, 2, {LabelItem(kLabelLead, "")}});
         },
         "the lead \"\" is not one"},
        {"noise past the end",
         [](SessionRecord& r) {
             // An end may be one higher than the last position: 900000 is accepted as an end in
             // the ST episode test, so 900001 is the smallest end refused.
             r.m_Noise.items.push_back({301, 10, 900001});
         },
         "the section \"Noise annotations\", item 1: the end 900001"},
        {"an alarm without a label",
         [](SessionRecord& r) {
             r.m_Alarms.items.push_back({500, "", 1, 2, ""});
         },
         "the alarm has no label"},
        {"a heart-rate event without its value",
         [](SessionRecord& r) {
             // The same code with one value, "45 bpm", loads in ItemsBecomeTheirAnnotations; here
             // the list of labels is empty.
             r.m_HREvents.items.push_back({226, 1, 2, {}});
         },
         "it carries no single value of its own"},
        {"RR values beside beats",
         [&](SessionRecord& r) {
             r.m_Beats.items.push_back(beat(5));
             // The RR value is fine by itself, and RecordToRelease(true) makes a record of such
             // values that loads. The beat pushed before it is what makes it wrong.
             r.m_RR.items.push_back({6, 800});
         },
         "RR values are kept apart only for a recording without beats"},
        {"a strip without a title",
         [](SessionRecord& r) {
             r.m_EventStrips.items.push_back({"", 1, 2});
         },
         "the strip has no title"},
        {"a family type no table knows",
         [](SessionRecord& r) {
             BeatsFamilyItem group;
             group.familyType = 7;
             r.m_Families.items.push_back(group);
         },
         "the family type 7 is one no table knows"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CSmallHolter recording;
        // A beat that must still be there after the refusal. Had ApplySession cleared the set
        // before checking the items, the size at the end of the loop would be 0.
        recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_BEAT_NORMAL)->SetStart(5);
        CSessionTarget target;
        target.recording = &recording;
        target.templates = &recording.GetTemplates();
        target.families = &recording.GetFamiliesGroups();
        SessionRecord record = MatchingRecord();
        c.make(record);
        // The message has to be compared, so the exception is caught by hand. ADD_FAILURE does not
        // leave the block, so a session loaded by mistake still reaches the size check below.
        try {
            ApplySession(record, target);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(recording.GetAnnotationSet().Size(), 1u);
    }
}

// Earlier versions ended an ST episode with its last family's 30-s bin (7500 samples here), up to a bin past the
// recording's end: such a session opens with the episode ending at the recording's end, its values kept. An end
// farther out or one of another kind of item is still refused.
TEST(SessionReader, STEpisodesEndingWithinABinPastTheEndOpen) {
    // In samples: the recording's end, and a bin of 30 s * 250 = 7500.
    constexpr double kEnd = 900000, kBin = 7500;
    const short elevation = RhythmTypeToCode(AS::AT_ST_ELEVATION), depression = RhythmTypeToCode(AS::AT_ST_DEPRESSION);
    const short afib = RhythmTypeToCode(AS::AT_AFIB);
    struct SCase {
        const char* name;
        short code;
        double end;
        bool timeBins;
        const char* refusal; // nullptr: opens
    };
    // With time groups the limit is 900000 + 7500 = 907500, so 907501 is refused. Without them it
    // is 900000 + 300 * 250 = 975000, so 975001 is refused. The message for an end past the limit
    // opens with the same words as for an end before the start, hence "lies before" in the
    // reasons. The AFIB case shows that the allowance belongs to ST episodes: one sample past the
    // end is already too far.
    const SCase cases[] = {
        {"elevation a whole bin past", elevation, kEnd + kBin, true, nullptr},
        {"depression a sample past", depression, kEnd + 1, true, nullptr},
        {"elevation at the end", elevation, kEnd, true, nullptr},
        {"elevation past the bin", elevation, kEnd + kBin + 1, true, "the end 907501 lies before the start"},
        // Without the time groups (measures deleted since): up to the longest bin a run may use, 300 s.
        {"elevation a bin past without time groups", elevation, kEnd + kBin, false, nullptr},
        {"elevation past the longest bin without time groups", elevation, kEnd + 300 * 250 + 1, false,
         "the end 975001 lies before"},
        {"another rhythm past the end", afib, kEnd + 1, true, "the end 900001 lies before"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRecord record = MatchingRecord();
        // The start is two bins before the end, 900000 - 15000 = 885000, so it is valid in all
        // cases and only the end is in question.
        RhythmItem episode{std::uint16_t(c.code), kEnd - 2 * kBin, c.end, {}};
        episode.labels.emplace_back(kLabelUndef, "210.5 uV", "max Elevation");
        episode.labels.emplace_back(kLabelLead, "II");
        record.m_Rhythms.items.push_back(episode);
        BeatsFamilyItem group;
        // The record has a family group either way. In the cases without time bins it is an RR
        // group with a bin dimension of 50, which must not be taken for a length in samples: the
        // limit would then be 900050 and the episode ending at 907500 would be refused.
        group.familyType = c.timeBins ? ECGFT_TIME : ECGFT_RR_RATE;
        group.binDimension = c.timeBins ? kBin : 50;
        group.name = "Time bin";
        record.m_Families.items.push_back(group);
        CSmallHolter recording;
        CSessionTarget target;
        target.recording = &recording;
        target.families = &recording.GetFamiliesGroups();
        if (c.refusal) {
            try {
                ApplySession(record, target);
                ADD_FAILURE() << "loaded";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
            }
            continue;
        }
        ASSERT_TRUE(ApplySession(record, target));
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        const auto rhythms = set.GetAnnotationsOfMode(AS::AM_RHYTHM);
        ASSERT_EQ(rhythms.size(), 1u);
        EXPECT_EQ(int(rhythms[0]->GetType()), int(RhythmCodeToType(c.code)));
        EXPECT_EQ(rhythms[0]->GetStart(), kEnd - 2 * kBin);
        // The end is cut back to 900000, whether the file said 900000, 900001 or 907500, while the
        // start stays at 885000.
        EXPECT_EQ(rhythms[0]->GetEnd(), kEnd);
        EXPECT_EQ(rhythms[0]->GetLeadID().GetLabel(), "II");
        const auto children = set.GetAnnotationsBelow(rhythms[0]);
        // The lead label went into the episode's lead ID, so the elevation is the only child. Its
        // text keeps the unit, as no conversion applies to it.
        ASSERT_EQ(children.size(), 1u);
        EXPECT_EQ(children[0]->GetValueText(), "210.5 uV");
    }
}

TEST(SessionReader, TemplatesAreMadeFromTheirItemsAndFilledWithTheBeats) {
    const int normal = BeatTypeToCode(AS::AT_BEAT_NORMAL);
    SessionRecord record = MatchingRecord();
    // Template 7 comes first in the record but gets fewer beats, so a rank taken from the order of
    // the items would show up as wrong.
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
    for (auto [position, templ] :
         {std::pair{1000.0, "3"}, std::pair{2000.0, "7"}, std::pair{3000.0, "3"}, std::pair{5000.0, "3"}})
        record.m_Beats.items.push_back(beat(position, templ));
    // Beats in noise are unconfirmed: they keep their number but join no template.
    record.m_BeatsInNoise.items.push_back(beat(6000, "7"));

    CSmallHolter recording;
    CTemplatesContainer& templates = recording.GetTemplates();
    // Stands for a template the recording already had; it must be gone after the session is
    // applied.
    templates[42] = std::make_shared<CTemplateECG>(42, AS::AT_BEAT_PVC);
    CSessionTarget target;
    target.recording = &recording;
    target.templates = &templates;
    ASSERT_TRUE(ApplySession(record, target));

    // Template 3 gets the beats at 1000, 3000 and 5000, so count 3 and rank 1. Template 7 gets
    // only the one at 2000, as the beat at 6000 lies in noise, so count 1 and rank 2.
    std::map<int, std::pair<int, int>> held; // number -> (beat count, rank)
    for (const auto& [id, templ] : templates)
        held[templ->m_nTemplateNumber] = {templ->m_nBeatCount, templ->m_nRank};
    // The templates of the session replace those of the recording, ranked by their beats.
    EXPECT_EQ(held, (std::map<int, std::pair<int, int>>{{3, {3, 1}}, {7, {1, 2}}}));
}

namespace {

// Every annotation of the set in tree order: depth, type, mode, start, end, value and template.
std::vector<std::string> TreeOf(const CECGAnnotationSet& set) {
    std::vector<std::string> lines;
    for (auto it = set.begin(); it != set.end(); ++it) {
        int depth = 0;
        for (const auto* node = it.node->parent; node; node = node->parent)
            ++depth;
        const CECGAnnotation& annotation = **it;
        lines.push_back(std::to_string(depth) + " " + std::to_string(annotation.GetType()) + " " +
                        std::to_string(annotation.GetMode()) + " " + std::to_string(annotation.GetStart()) + " " +
                        std::to_string(annotation.GetEnd()) + " " + annotation.GetValueText() + " " +
                        std::to_string(annotation.GetTemplateNumber()));
    }
    return lines;
}

// A session read only to be applied: beats with their template, RR and heart rate, beats in noise and rhythms with
// their labels; or, with rrValues, the RR values of a multiday analysis alone (kept for recordings without beats).
SessionRecord RecordToRelease(bool rrValues = false) {
    SessionRecord record = MatchingRecord();
    if (rrValues) {
        // Five values at 30000, 30250 and so on up to 31000, with RR 790 to 794. The function
        // returns before adding beats, because RR values beside beats are refused.
        for (int i = 0; i < 5; ++i)
            record.m_RR.items.push_back(RRItem{30000.0 + 250 * i, 790 + i});
        return record;
    }
    const int normal = BeatTypeToCode(AS::AT_BEAT_NORMAL);
    TemplateItem templ;
    templ.code = std::uint16_t(normal);
    templ.position = 100;
    templ.templateId = 1;
    record.m_Templates.items.push_back(templ);
    // Beats from 1000 to 10800, in ascending order as the reader demands. RR runs from 800 to 849
    // and the heart rate cycles through 75, 74 and 73, so a value attached to the wrong beat
    // changes the tree.
    for (int i = 0; i < 50; ++i)
        record.m_Beats.items.push_back(
            BeatItem{std::uint16_t(normal),
                     1000.0 + 200 * i,
                     {LabelItem(kLabelTemplateId, "1"), LabelItem(kLabelRR, std::to_string(800 + i)),
                      LabelItem(kLabelHR, std::to_string(75 - i % 3))}});
    record.m_BeatsInNoise.items.push_back(BeatItem{std::uint16_t(normal), 20000, {LabelItem(kLabelRR, "812")}});
    RhythmItem afib{200, 1000, 9000, {}};
    afib.labels.emplace_back(kLabelUndef, "800", "average RR");
    afib.labels.emplace_back(kLabelUndef, "12", "Pauses");
    record.m_Rhythms.items.push_back(afib);
    return record;
}

} // namespace

TEST(SessionReader, ARecordReadOnlyToBeAppliedGivesItsItemsBackAsTheyBecomeAnnotations) {
    // Returns pointers into the recording passed in, so it takes it by reference; a copy would
    // leave them dangling.
    const auto target = [](CSmallHolter& recording) {
        CSessionTarget given;
        given.recording = &recording;
        given.templates = &recording.GetTemplates();
        given.families = &recording.GetFamiliesGroups();
        return given;
    };
    for (const bool rrValues : {false, true}) {
        SCOPED_TRACE(rrValues ? "RR values" : "beats and rhythms");
        CSmallHolter kept, released;
        // Being const, this record can only be applied by the way that leaves its items alone. It
        // is the reference for the one moved from below.
        const SessionRecord record = RecordToRelease(rrValues);
        ASSERT_TRUE(ApplySession(record, target(kept)));
        SessionRecord read = RecordToRelease(rrValues);
        // std::move moves nothing by itself; it lets ApplySession take the items out. The record
        // is read again below on purpose, to see which items were taken.
        ASSERT_TRUE(ApplySession(std::move(read), target(released)));

        // The same annotations and templates as from a record applied as it stands.
        const std::vector<std::string> tree = TreeOf(kept.GetAnnotationSet());
        // RR values give one annotation apiece, 5. Otherwise 50 beats with an RR and a heart rate
        // child make 150, the beat in noise with its RR 2, and the rhythm with its two values 3,
        // together 155. The template number is a property of the beat and adds no line.
        EXPECT_EQ(tree.size(), rrValues ? 5u : 50u * 3 + 2 + 3);
        EXPECT_EQ(TreeOf(released.GetAnnotationSet()), tree);
        EXPECT_EQ(released.GetTemplates().size(), kept.GetTemplates().size());
        // The RR record makes no templates, and begin() of an empty container must not be
        // dereferenced.
        if (!rrValues) {
            EXPECT_EQ(released.GetTemplates().begin()->second->m_nBeatCount, 50);
        }
        // The items that became annotations are gone; the record information, which tells a refusal, stays.
        EXPECT_TRUE(read.m_Beats.items.empty());
        EXPECT_TRUE(read.m_BeatsInNoise.items.empty());
        EXPECT_TRUE(read.m_Rhythms.items.empty());
        EXPECT_TRUE(read.m_RR.items.empty());
        EXPECT_EQ(read.m_RecordInfo.items.size(), 4u);
        // The record applied as it stands still has its beats, so it could be applied again.
        EXPECT_EQ(record.m_Beats.items.size(), rrValues ? 0u : 50u);
    }
}

TEST(SessionReader, ARecordFailingAfterItsItemsWentLeavesTheRecordingAsItWas) {
    CSmallHolter recording;
    recording.GetAnnotationSet().AddAnnotationOfType(AS::AT_BEAT_PVC)->SetStart(77);
    const std::vector<std::string> before = TreeOf(recording.GetAnnotationSet());
    SessionRecord read = RecordToRelease();
    // A stored family that none of the beats makes: found only once the beats stand.
    BeatsFamilyItem group;
    // Family type 0 passes the check of the types, unlike 7 in the refusal cases, so the failure
    // comes from the bin key 123456, which no beat falls into.
    group.name = "group";
    group.familyType = 0;
    group.binDimension = 100;
    group.families.push_back(FamilyItem{});
    group.families.back().binKey = 123456;
    read.m_Families.items.push_back(group);
    CSessionTarget target;
    target.recording = &recording;
    target.families = &recording.GetFamiliesGroups();
    EXPECT_THROW(ApplySession(std::move(read), target), std::runtime_error);
    // The empty beats prove that the failure came late, after the items had been used up. The
    // recording must therefore get its earlier annotations back, and the record cannot be used for
    // a second try.
    EXPECT_TRUE(read.m_Beats.items.empty());
    EXPECT_EQ(TreeOf(recording.GetAnnotationSet()), before);
}
