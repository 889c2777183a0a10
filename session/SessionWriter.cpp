#include "session/SessionWriter.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "aecg/Series.h"
#include "aecg/aECG_IO.h"
#include "session/Base64.h"
#include "session/CodeMaps.h"
#include "session/StripCodec.h"

#include "model/MedianECG.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Velt::Session {

namespace AS = AnnotationSpecification;

namespace {

// Demographics may exceed what one label can carry; they go out in consecutive labels that the reader joins.
constexpr std::size_t kDemographicsChunk = 0xFFFF;
// The beats of a run of the streamed beat items (some 150 kB of them): a day's beats make some 25 runs.
constexpr std::size_t kBeatsPerRun = 4096;

Aecg::CAssignedAuthorType* FirstAuthorDevice(CECGAnnotationSet& set, bool create) {
    Aecg::CFdaAnnotationSet* fda = set.GetFdaAnnotationSet();
    if (fda == nullptr)
        return nullptr;
    if (fda->m_Author.size() == 0 && !create)
        return nullptr;
    return &fda->m_Author.GetAt(0).m_AssignedEntity.m_AssignedAuthorType;
}

// A record label taken from the recording's own texts, cut to what a label can carry (at a character's start, so that
// the UTF-8 stays valid). Those labels only describe the recording: the texts themselves travel whole in the
// demographics, and a recording with a very long subject id must stay savable.
std::string RecordLabelText(std::string text) {
    constexpr std::size_t kMostBytes = 0xFFFF;
    if (text.size() <= kMostBytes)
        return text;
    std::size_t cut = kMostBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

void AddRecordInformation(SessionRecord& record, const CSessionSource& source) {
    CHolter& recording = *source.recording;
    auto& info = record.m_RecordInfo.items;
    info.emplace_back(kLabelSamplingRate, std::to_string(recording.GetSampleRate()));
    info.emplace_back(kLabelResolution, std::to_string(unsigned(recording.GetResolution())));
    info.emplace_back(kLabelDateTime, Aecg::CFdaDateTime(recording.GetStartTime()).Format("%FDA"));
    info.emplace_back(kLabelSamplesPerLead, std::to_string(recording.GetSamplesPerLead()));
    info.emplace_back(kLabelLeads, std::to_string(recording.GetNumberOfLeads()));
    Aecg::CAnnotatedECG* document = recording.GetAnnotatedECG();
    info.emplace_back(kLabelPatientId, RecordLabelText(document ? Aecg::GetSubjectId(*document, "") : std::string()));
    if (Aecg::CAssignedAuthorType* author = FirstAuthorDevice(*source.annotations, false)) {
        const std::string software = author->m_AssignedDevice.m_SoftwareName.m_Text;
        const std::string maker =
            author->m_AssignedDevice.m_PlayedManufacturedDevice.m_ManufacturerOrganization.m_Name.GetValue();
        if (!software.empty())
            info.emplace_back(kLabelSoftwareName, RecordLabelText(software));
        if (!maker.empty())
            info.emplace_back(kLabelSoftwareManufacturer, RecordLabelText(maker));
    }
    if (!source.statusText.empty())
        info.emplace_back(kLabelSoftwareConfiguration, source.statusText);
    // What the reader found suspect in the recording stays on record with the analysis made of it. Readers take
    // record labels of this code by name, and the program's own reader leaves them aside.
    for (const CReadingMessage& message : recording.GetReadingProcessInfo())
        info.emplace_back(kLabelUndef, RecordLabelText(message.text), kReadingProcessLabelName);
}

void AddDemographics(SessionRecord& record, const CHolter& recording) {
    std::string text;
    if (!DemographicsText(recording, text))
        return;
    std::size_t at = 0;
    do {
        record.m_Demographics.items.emplace_back(kLabelDemographics, text.substr(at, kDemographicsChunk));
        at += kDemographicsChunk;
    } while (at < text.size());
}

} // namespace

bool DemographicsText(const CHolter& recording, std::string& text) {
    const Aecg::CAnnotatedECG* document = recording.GetAnnotatedECG();
    if (document == nullptr)
        return false;
    Aecg::CAnnotatedECG copy(*document);
    Aecg::CaECG_IO io(&copy);
    return io.WriteXML(&text);
}

namespace {

// The item of an RR value; one out of range is refused.
RRItem RRItemOf(double position, double number) {
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0)
        throw std::runtime_error("An RR value out of range cannot be saved");
    return RRItem{position, std::int32_t(number)};
}
RRItem RRItemOf(const CECGAnnotation& rr) {
    return RRItemOf(rr.GetStart(), rr.GetValue().GetNumber());
}
// A packed value's annotation holds its milliseconds as a float number.
RRItem RRItemOf(const SPackedRRValue& rr) {
    return RRItemOf(rr.start, double(float(rr.milliseconds)));
}

} // namespace

std::int32_t StoredDurationSeconds(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end) {
    if (start.is_special() || end.is_special())
        throw std::runtime_error("A protocol window without a valid start and end cannot be saved");
    const std::int64_t microseconds = (end - start).total_microseconds();
    std::int64_t seconds = microseconds / 1000000;
    if (seconds == 0 && microseconds > 0)
        seconds = 1;
    if (seconds > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("A protocol window too long to be saved");
    return std::int32_t(seconds);
}

bool AddBeatItem(SessionSection<BeatItem>& section, const CECGAnnotationSet::Node& node) {
    if (node.data->GetMode() != AS::AM_BEAT)
        return false;
    section.items.push_back(BeatItemOf(node));
    return true;
}

BeatItem BeatItemOf(const CECGAnnotationSet::Node& node) {
    const CECGAnnotation& beat = *node.data;
    BeatItem item;
    item.code = std::uint16_t(BeatTypeToCode(beat.GetType()));
    item.position = beat.GetStart();
    // Room for exactly the labels written: a day holds a hundred thousand beats, and labels grown one by one
    // would leave a quarter of their room unused.
    std::size_t labels = beat.GetTemplateNumber() != -1 ? 1 : 0;
    const SPackedBeatValues& packed = CECGAnnotationSet::PackedValuesOf(&node);
    labels += std::size_t(packed.rr != SPackedBeatValues::kNone) + std::size_t(packed.hr != SPackedBeatValues::kNone);
    for (const auto* child = node.first_child; child != nullptr; child = child->next_sibling)
        labels += child->data->GetType() == AS::AT_RR_VALUE || child->data->GetType() == AS::AT_HR;
    item.labels.reserve(labels);
    if (beat.GetTemplateNumber() != -1)
        item.labels.emplace_back(kLabelTemplateId, std::to_string(beat.GetTemplateNumber()));
    // The format gives a beat's RR values before its heart rates, whatever order its children have: an RR value
    // recomputed alone (after moving beats, say) is appended behind the heart rate.
    // A beat's packed values stand for its only children.
    for (const auto type : {AS::AT_RR_VALUE, AS::AT_HR}) {
        if (type == AS::AT_RR_VALUE && packed.rr != SPackedBeatValues::kNone)
            item.labels.emplace_back(kLabelRR, CECGAnnotationSet::PackedRRText(packed));
        if (type == AS::AT_HR && packed.hr != SPackedBeatValues::kNone)
            item.labels.emplace_back(kLabelHR, CECGAnnotationSet::PackedHRText(packed));
        for (const auto* child = node.first_child; child != nullptr; child = child->next_sibling)
            if (child->data->GetType() == type)
                item.labels.emplace_back(type == AS::AT_RR_VALUE ? kLabelRR : kLabelHR, child->data->GetValueText());
    }
    return item;
}

bool AddRhythmItem(SessionRecord& record, const CECGAnnotationSet::Node& node) {
    const CECGAnnotation& rhythm = *node.data;
    if (rhythm.GetMode() != AS::AM_RHYTHM)
        return false;
    RhythmItem item;
    item.code = std::uint16_t(RhythmTypeToCode(rhythm.GetType()));
    item.start = rhythm.GetStart();
    item.end = rhythm.GetEnd();
    for (const auto* child = node.first_child; child != nullptr; child = child->next_sibling) {
        const std::string name = child->data->GetAnnotationID().GetLabel();
        // A child without a name could not be told apart on reading; it is left out rather than written in a form
        // that makes the whole session unreadable.
        if (!name.empty())
            item.labels.emplace_back(kLabelUndef, child->data->GetValueText(), name);
    }
    if (int(rhythm.GetLeadID().GetSpec()) != LeadSpecification::LEAD_NOT_PRESENT)
        item.labels.emplace_back(kLabelLead, rhythm.GetLeadID().GetLabel());
    record.m_Rhythms.items.push_back(std::move(item));
    return true;
}

bool AddHeartRateEventItem(SessionRecord& record, const CECGAnnotation& value) {
    const int type = value.GetType();
    if (type < int(AS::AT_HR_MIN) || type > int(AS::AT_RR_MAX))
        return false;
    RhythmItem item;
    item.code = std::uint16_t(RhythmTypeToCode(type));
    item.start = value.GetStart();
    item.end = value.GetEnd();
    item.labels.emplace_back(kLabelUndef, value.GetValueText());
    record.m_HREvents.items.push_back(std::move(item));
    return true;
}

bool AddNoiseItem(SessionRecord& record, const CECGAnnotation& noise) {
    if (noise.GetMode() != AS::AM_NOISE)
        return false;
    record.m_Noise.items.push_back(NoiseItem{301, noise.GetStart(), noise.GetEnd()});
    return true;
}

bool AddAlarmItem(SessionRecord& record, const CECGAnnotation& alarm, bool main) {
    if (alarm.GetMode() != AS::AM_ALARM)
        return false;
    AlarmItem item;
    item.code = std::uint16_t(AlarmTypeToCode(alarm.GetType()));
    item.text = alarm.GetAnnotationID().GetLabel();
    item.start = alarm.GetStart();
    item.end = alarm.GetEnd();
    item.secondText = alarm.GetValueText();
    (main ? record.m_Alarms : record.m_Alarms2).items.push_back(std::move(item));
    return true;
}

void AddRRItem(SessionRecord& record, const CECGAnnotation& rr) {
    record.m_RR.items.push_back(RRItemOf(rr));
}

void AddTemplateItem(SessionRecord& record, const CTemplateECG& templ) {
    TemplateItem item;
    item.code = std::uint16_t(BeatTypeToCode(templ.m_nBeatType));
    if (templ.GetAnnotationSetCount() > 0 && templ.GetAnnotationSet(0) != nullptr)
        if (auto first = templ.GetAnnotationSet(0)->FindAnnotationOfType(AS::ANNOTATION_TYPE(templ.m_nBeatType)))
            item.position = first->GetStart();
    // The container's key: unique across beat types, and what the beats' "TemplateId" labels name.
    item.templateId = templ.m_nTemplateNumber;
    item.beatCount = templ.m_nBeatCount;
    for (std::size_t lead = 0; lead < templ.size(); ++lead) {
        const CShortDataChannel& channel = *templ.GetLead(unsigned(lead));
        item.AddLead(channel.GetLeadID().GetLabel(), channel);
        item.resolution = std::int16_t(channel.GetResolution());
        item.samplingRate = channel.GetSampleRate();
    }
    record.m_Templates.items.push_back(std::move(item));
}

void AddTimePointWindowItem(SessionRecord& record, const CTimePointWindow& window) {
    TimePointWindowItem item;
    item.startTime = window.GetStart();
    item.duration = StoredDurationSeconds(window.GetStart(), window.GetEnd());
    item.name = window.GetFirstText();
    item.secondText = window.GetSecondText();
    item.value = window.GetInteger();
    for (const CAnalysisWindow& analysis : window.GetAnalysisWindows()) {
        AnalysisWindowItem& aw = item.windows.emplace_back();
        aw.startTime = analysis.GetStart();
        aw.duration = StoredDurationSeconds(analysis.GetStart(), analysis.GetEnd());
        aw.name = analysis.GetFirstText();
        aw.secondText = analysis.GetSecondText();
        const std::string xml = GetStripCodec().toXml(analysis.GetECG());
        EncodeBase64(xml.data(), xml.size(), aw.thirdText);
    }
    record.m_TimePoints.items.push_back(std::move(item));
}

void AddProtocolEventItem(SessionRecord& record, const CProtocolEvent& event) {
    record.m_ProtocolEvents.items.push_back(ProtocolEventItem{event.m_Time, event.m_FirstText, event.m_SecondText});
}

void AddEventStripItem(SessionRecord& record, const CECGAnnotation& strip) {
    record.m_EventStrips.items.push_back(
        EventStripItem{strip.GetAnnotationID().GetLabel(), strip.GetStart(), strip.GetEnd()});
}

FamilyEntryItem MakeFamilyEntryItem(const CECGAnnotation& measure) {
    FamilyEntryItem entry;
    entry.label = LabelItem(kLabelLead, measure.GetLeadID().GetLabel());
    entry.code = std::int16_t(MeasureTypeToCode(measure.GetType()));
    if (measure.GetType() == AS::AT_CUSTOM)
        entry.text = measure.GetAnnotationID().GetLabel();
    if (measure.GetMode() == AS::AM_MARKER) {
        entry.value = measure.GetStart();
    } else if (measure.GetMode() == AS::AM_NUMERIC) {
        entry.value = measure.GetValue().GetNumber();
        entry.unitText = measure.GetValueUnit();
    }
    return entry;
}

namespace {

// The 16-bit median value of a family: its representative beat's RR truncated, kept inside what the field holds.
std::int16_t StoredMedianValue(float rr) {
    if (!std::isfinite(rr))
        return -9;
    return std::int16_t(std::clamp(std::trunc(double(rr)), -32768.0, 32767.0));
}

} // namespace

void AddFamiliesGroupItem(SessionRecord& record, const CFamiliesGroup& group) {
    const CFamilyGroupProperties& properties = group.GetProperties();
    BeatsFamilyItem item;
    item.familyType = std::uint16_t(properties.m_eFamilyType);
    item.binDimension = properties.m_fBinDimension;
    item.startPeriod = properties.m_fStartPeriod;
    item.endPeriod = properties.m_fEndPeriod;
    item.name = group.GetName();
    item.pairs = properties.m_vCustomMeasures;
    const CLeadID allLeads(LeadSpecification::LEAD_UNKNOWN, std::string());
    for (unsigned pos = 0; pos < group.GetFamilyCount(); ++pos) {
        const CBeatsFamily& family = *group.GetFamilyByPos(pos);
        FamilyItem familyItem;
        familyItem.binKey = family.GetBinStart();

        // Stored: fiducial points and custom measures. Measured values derive from the points and are only kept
        // in memory for the annotation document.
        CECGAnnotationSet stored;
        family.AddMeasuresToAnnotationSet(&stored, true, false, true, allLeads);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            familyItem.entries.push_back(MakeFamilyEntryItem(**it));
        CECGAnnotationSet derived;
        family.AddMeasuresToAnnotationSet(&derived, false, true, false, allLeads);
        for (auto it = derived.begin(); it != derived.end(); ++it)
            if ((*it)->GetMode() == AS::AM_NUMERIC)
                familyItem.secondEntries.push_back(MakeFamilyEntryItem(**it));
        if (!familyItem.entries.empty()) {
            const std::uint32_t count =
                family.GetSavedBeatCount() != 0 ? family.GetSavedBeatCount() : std::uint32_t(family.GetBeatCount());
            familyItem.familySize = std::int16_t(std::uint16_t(count));
        }

        if (properties.m_eFamilyType != ECGFT_TIME_BEAT_TO_BEAT) {
            CMedianECG median;
            family.GetMedianECG(median);
            for (std::size_t lead = 0; lead < median.size(); ++lead) {
                const CShortDataChannel& channel = *median.GetLead(unsigned(lead));
                familyItem.AddLead(channel.GetLeadID().GetLabel(), channel);
                familyItem.resolution = std::int16_t(channel.GetResolution());
                familyItem.samplingRate = channel.GetSampleRate();
            }
            familyItem.medianValue = StoredMedianValue(median.m_fRR);
        }
        item.families.push_back(std::move(familyItem));
    }
    record.m_Families.items.push_back(std::move(item));
}

namespace {

// A position for sorting: an undefined one after every defined one.
bool StartsBefore(double a, double b) {
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

// Whether the annotations picked, in the set's order, are in time order already (so that sorting their items
// changes nothing); position gives an annotation's item position, and may refuse the annotation by throwing.
template <typename Items, typename Picks, typename Position>
bool InTimeOrder(const Items& items, Picks&& picks, Position&& position) {
    bool first = true;
    double previous = 0;
    for (const auto& item : items) {
        if (!picks(item))
            continue;
        const double at = position(item);
        if (!first && StartsBefore(at, previous))
            return false;
        previous = at;
        first = false;
    }
    return true;
}

// The RR values' values are checked on the way, so that one out of range is refused while the record is built.
bool RRValuesInTimeOrder(const CECGAnnotationSet::tree_type& tree) {
    return InTimeOrder(
        tree, [](const CECGAnnotationPtr& a) { return a->GetType() == AS::AT_RR_VALUE; },
        [](const CECGAnnotationPtr& a) { return RRItemOf(*a).position; });
}
bool RRValuesInTimeOrder(const std::vector<SPackedRRValue>& packed) {
    return InTimeOrder(
        packed, [](const SPackedRRValue&) { return true; },
        [](const SPackedRRValue& rr) { return RRItemOf(rr).position; });
}

bool BeatsInTimeOrder(const CECGAnnotationSet::tree_type& tree) {
    return InTimeOrder(
        tree, [](const CECGAnnotationPtr& a) { return a->GetMode() == AS::AM_BEAT; },
        [](const CECGAnnotationPtr& a) { return a->GetStart(); });
}

// Whether a packed value starts where an item of the tree's does (undefined starts alike).
bool SharesAStart(const std::vector<RRItem>& items, const std::vector<SPackedRRValue>& packed) {
    std::vector<double> starts;
    starts.reserve(items.size());
    for (const RRItem& item : items)
        starts.push_back(item.position);
    std::sort(starts.begin(), starts.end(), StartsBefore);
    for (const SPackedRRValue& rr : packed) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), rr.start, StartsBefore);
        if (at != starts.end() && !StartsBefore(rr.start, *at))
            return true;
    }
    return false;
}

// Whether any annotation of the tree is an RR value.
bool HoldsRRValues(const CECGAnnotationSet::tree_type& tree) {
    return std::any_of(tree.begin(), tree.end(),
                       [](const CECGAnnotationPtr& a) { return a->GetType() == AS::AT_RR_VALUE; });
}

// The sections of annotations in time order, as a load gives them back (equal starts keep the walk's order), also
// when the recording's set was not in time order: the reader refuses items out of order.
void SortByStart(SessionRecord& record) {
    const auto byPosition = [](auto& items) {
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return StartsBefore(a.position, b.position); });
    };
    const auto byStart = [](auto& items) {
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return StartsBefore(a.start, b.start); });
    };
    byPosition(record.m_Beats.items);
    byPosition(record.m_BeatsInNoise.items);
    byPosition(record.m_RR.items);
    byStart(record.m_Rhythms.items);
    byStart(record.m_Noise.items);
    byStart(record.m_HREvents.items);
    byStart(record.m_Alarms.items);
    byStart(record.m_Alarms2.items);
}

} // namespace

void BuildSessionRecord(SessionRecord& record, const std::string& creator, const CSessionSource& given) {
    if (given.recording == nullptr)
        throw std::invalid_argument("A session needs its recording");
    CSessionSource source = given;
    if (source.annotations == nullptr)
        source.annotations = &source.recording->GetAnnotationSet();
    CHolter& recording = *source.recording;

    record.m_Creator = creator;
    AddRecordInformation(record, source);

    bool sawBeat = false;
    std::size_t rrValues = 0;
    CECGAnnotationSet& set = *source.annotations;
    // The beats' packed values are written from their nodes (BeatItemOf); a set of them holds beats, so the RR
    // values written without beats below never meet them.
    const CECGAnnotationSet::CPackedBeatValuesReader packedBeatValues(set);
    // RR values the set holds packed are written as they are. The items come out sorted by start, stably, from the
    // order of the set once unpacked; beside RR values of the tree (those a window of the recording unpacked) the
    // two kinds' own orders then give that order, unless a value of the one starts where one of the other does,
    // and only then is the set unpacked first.
    std::vector<RRItem> treeRR;
    if (!set.PackedRRValues().empty() && HoldsRRValues(set.TreeBesidePackedRRValues())) {
        const CECGAnnotationSet::tree_type& beside = set.TreeBesidePackedRRValues();
        for (auto it = beside.begin(); it != beside.end(); ++it)
            if ((*it)->GetType() == AS::AT_RR_VALUE)
                treeRR.push_back(RRItemOf(**it));
        if (SharesAStart(treeRR, set.PackedRRValues())) {
            std::vector<RRItem>().swap(treeRR);
            set.UnpackRRValues();
        }
    }
    const std::vector<SPackedRRValue>& packed = set.PackedRRValues();
    const CECGAnnotationSet::tree_type& tree = set.TreeBesidePackedRRValues();
    rrValues += packed.size();
    // Room for exactly the beats first, so that the list never holds twice its size while it grows; and the first
    // beat of every run of beats the streamed items may be made in apart.
    std::size_t beats = 0;
    std::vector<CECGAnnotationSet::Node*> runStarts;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if ((*it)->GetMode() == AS::AM_BEAT) {
            if (beats % kBeatsPerRun == 0)
                runStarts.push_back(it.node);
            ++beats;
        }
    // Or no list at all: the beats' items (a day's are some ten megabytes with their labels) are made one by one as
    // the record is written.
    const bool streamBeats =
        beats > 0 && source.itemsFromAnnotations && record.m_Beats.items.empty() && BeatsInTimeOrder(tree);
    if (streamBeats) {
        sawBeat = true;
        record.m_Beats.streamed = [&tree](const std::function<void(const BeatItem&)>& put) {
            for (auto it = tree.begin(); it != tree.end(); ++it)
                if ((*it)->GetMode() == AS::AM_BEAT)
                    put(BeatItemOf(*it.node));
        };
        record.m_Beats.streamedRuns = runStarts.size();
        record.m_Beats.streamedRun =
            [&tree, starts = std::move(runStarts)](std::size_t run, const std::function<void(const BeatItem&)>& put) {
                const CECGAnnotationSet::pre_order_iterator end =
                    run + 1 < starts.size() ? CECGAnnotationSet::pre_order_iterator(starts[run + 1]) : tree.end();
                for (CECGAnnotationSet::pre_order_iterator it(starts[run]); it != end; ++it)
                    if ((*it)->GetMode() == AS::AM_BEAT)
                        put(BeatItemOf(*it.node));
            };
    } else {
        record.m_Beats.items.reserve(record.m_Beats.items.size() + beats);
    }
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const CECGAnnotation& annotation = **it;
        rrValues += annotation.GetType() == AS::AT_RR_VALUE;
        switch (annotation.GetMode()) {
        case AS::AM_BEAT:
            if (!streamBeats)
                sawBeat |= AddBeatItem(record.m_Beats, *it.node);
            break;
        case AS::AM_RHYTHM:
            AddRhythmItem(record, *it.node);
            break;
        case AS::AM_NOISE:
            AddNoiseItem(record, annotation);
            break;
        case AS::AM_NUMERIC:
            AddHeartRateEventItem(record, annotation);
            break;
        case AS::AM_UNCONFIRMED_BEAT: {
            // Written as the beat it would be once confirmed; the recording's annotation is not touched.
            CAnnotationID id = annotation.GetAnnotationID();
            if (id.ConfirmBeat()) {
                CECGAnnotationSet::Node node = *it.node;
                CECGAnnotation confirmed(annotation);
                confirmed.SetAnnotationID(id);
                node.data = CECGAnnotationPtr(&confirmed, [](CECGAnnotation*) {});
                AddBeatItem(record.m_BeatsInNoise, node);
            }
            break;
        }
        case AS::AM_ALARM:
            AddAlarmItem(record, annotation, true);
            break;
        default:
            break;
        }
    }
    for (auto it = recording.GetAlarms().begin(); it != recording.GetAlarms().end(); ++it)
        AddAlarmItem(record, **it, false);

    if (source.templates != nullptr)
        for (const auto& [key, templ] : *source.templates)
            if (templ)
                AddTemplateItem(record, *templ);

    if (source.protocolData != nullptr) {
        auto& data = const_cast<CProtocolData&>(*source.protocolData);
        for (unsigned i = 0; i < data.GetTimePointWindowCount(); ++i)
            AddTimePointWindowItem(record, *data.GetTimePointWindow(i));
        for (unsigned i = 0; i < data.GetProtocolEventCount(); ++i)
            AddProtocolEventItem(record, *data.GetProtocolEvent(i));
    }

    AddDemographics(record, recording);

    if (source.families != nullptr)
        for (const CFamiliesGroupPtr& group : *source.families)
            if (group)
                AddFamiliesGroupItem(record, *group);

    for (const CECGAnnotation& strip : recording.GetStrips())
        AddEventStripItem(record, strip);

    if (!sawBeat && !treeRR.empty()) {
        // The tree's RR values in their sorted order, merged with the packed ones when those are in order.
        std::stable_sort(treeRR.begin(), treeRR.end(),
                         [](const RRItem& a, const RRItem& b) { return StartsBefore(a.position, b.position); });
        if (source.itemsFromAnnotations && record.m_RR.items.empty() && RRValuesInTimeOrder(packed)) {
            const auto own = std::make_shared<const std::vector<RRItem>>(std::move(treeRR));
            record.m_RR.streamed = [own, &packed](const std::function<void(const RRItem&)>& put) {
                auto next = own->begin();
                for (const SPackedRRValue& rr : packed) {
                    const RRItem item = RRItemOf(rr);
                    for (; next != own->end() && StartsBefore(next->position, item.position); ++next)
                        put(*next);
                    put(item);
                }
                for (; next != own->end(); ++next)
                    put(*next);
            };
        } else {
            record.m_RR.items.reserve(record.m_RR.items.size() + rrValues);
            record.m_RR.items.insert(record.m_RR.items.end(), treeRR.begin(), treeRR.end());
            for (const SPackedRRValue& rr : packed)
                record.m_RR.items.push_back(RRItemOf(rr));
        }
    } else if (!sawBeat && rrValues > 0 && source.itemsFromAnnotations && record.m_RR.items.empty() &&
               RRValuesInTimeOrder(tree) && RRValuesInTimeOrder(packed)) {
        record.m_RR.streamed = [&tree, &packed](const std::function<void(const RRItem&)>& put) {
            for (auto it = tree.begin(); it != tree.end(); ++it)
                if ((*it)->GetType() == AS::AT_RR_VALUE)
                    put(RRItemOf(**it));
            for (const SPackedRRValue& rr : packed)
                put(RRItemOf(rr));
        };
    } else if (!sawBeat) {
        // Straight from the set, in its order, without a list of the values beside them (a week holds about a
        // million), into room for exactly as many items.
        record.m_RR.items.reserve(record.m_RR.items.size() + rrValues);
        for (auto it = tree.begin(); it != tree.end(); ++it)
            if ((*it)->GetType() == AS::AT_RR_VALUE)
                record.m_RR.items.push_back(RRItemOf(**it));
        for (const SPackedRRValue& rr : packed)
            record.m_RR.items.push_back(RRItemOf(rr));
    }
    SortByStart(record);
}

bool SaveSessionFile(const std::string& path, const std::string& creator, const CSessionSource& source) {
    SessionRecord record;
    BuildSessionRecord(record, creator, source);
    return record.WriteToFile(path);
}

} // namespace Velt::Session
