#include "session/SessionReader.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "aecg/Series.h"
#include "aecg/aECG_IO.h"
#include "analysis/TemplatesModifier.h"
#include "model/MedianECG.h"
#include "model/TextFormat.h"
#include "platform/os/UserPrompt.h"
#include "session/Base64.h"
#include "session/CodeMaps.h"
#include "session/SessionChecks.h"
#include "session/SessionWriter.h"
#include "session/StripCodec.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace Velt::Session {

namespace AS = AnnotationSpecification;

namespace {

bool ParseInt32(const std::string& text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// The record information must name this recording's signal: exactly one matching label of each of the four.
bool RecordInformationMatches(const SessionRecord& record, const CHolter& recording) {
    int matches = 0;
    for (const LabelItem& label : record.m_RecordInfo.items) {
        std::string expected;
        switch (label.code) {
        case kLabelSamplingRate:
            expected = std::to_string(recording.GetSampleRate());
            break;
        case kLabelResolution:
            expected = std::to_string(unsigned(recording.GetResolution()));
            break;
        case kLabelSamplesPerLead:
            expected = std::to_string(recording.GetSamplesPerLead());
            break;
        case kLabelLeads:
            expected = std::to_string(recording.GetNumberOfLeads());
            break;
        default:
            continue;
        }
        if (label.GetValue() == expected)
            ++matches;
    }
    return matches == 4;
}

} // namespace

bool DescribesMergedRecordingStartingWith(const SessionRecord& record, const CHolter& recording) {
    std::optional<std::string> rate, resolution, start;
    std::optional<std::int32_t> samples, leads;
    for (const LabelItem& label : record.m_RecordInfo.items) {
        std::int32_t number = 0;
        switch (label.code) {
        case kLabelSamplingRate:
            rate = label.GetValue();
            break;
        case kLabelResolution:
            resolution = label.GetValue();
            break;
        case kLabelDateTime:
            start = label.GetValue();
            break;
        case kLabelSamplesPerLead:
            if (ParseInt32(label.GetValue(), number))
                samples = number;
            break;
        case kLabelLeads:
            if (ParseInt32(label.GetValue(), number))
                leads = number;
            break;
        default:
            break;
        }
    }
    return rate == std::to_string(recording.GetSampleRate()) &&
           resolution == std::to_string(unsigned(recording.GetResolution())) &&
           start == Aecg::CFdaDateTime(recording.GetStartTime()).Format("%FDA") && leads &&
           *leads >= std::int32_t(recording.GetNumberOfLeads()) && samples &&
           std::int64_t(*samples) > std::int64_t(recording.GetSamplesPerLead());
}

namespace {

// Everything a load may change, kept so that a load failing part-way gives the recording back as it was.
class CTargetBackup {
public:
    explicit CTargetBackup(const CSessionTarget& target)
        : m_Target(target), m_Annotations(*target.annotations), m_Alarms(target.recording->GetAlarms()),
          m_Own(target.annotations == &target.recording->GetAnnotationSet()
                    ? std::nullopt
                    : std::optional<CECGAnnotationSet>(target.recording->GetAnnotationSet())),
          m_Strips(target.recording->GetStrips()) {
        if (target.statusText)
            m_Status = *target.statusText;
        if (target.templates) {
            m_Templates = *target.templates;
            for (const auto& [key, templ] : m_Templates)
                if (templ)
                    m_BeatCounts[key] = templ->m_nBeatCount;
        }
        if (target.protocolData)
            m_Protocol = *target.protocolData;
        if (target.families)
            m_Families = *target.families;
        if (const Aecg::CAnnotatedECG* document = target.recording->GetAnnotatedECG())
            m_Document = std::make_unique<Aecg::CAnnotatedECG>(*document);
    }

    void Restore() noexcept {
        try {
            *m_Target.annotations = m_Annotations;
            m_Target.recording->GetAlarms() = m_Alarms;
            if (m_Own)
                m_Target.recording->GetAnnotationSet() = *m_Own;
            m_Target.recording->GetStrips() = m_Strips;
            if (m_Target.statusText)
                *m_Target.statusText = m_Status;
            if (m_Target.protocolData)
                *m_Target.protocolData = m_Protocol;
            if (m_Target.families)
                RestoreFamilies();
            if (m_Document && m_Target.recording->GetAnnotatedECG())
                *m_Target.recording->GetAnnotatedECG() = *m_Document;
            if (m_Target.templates)
                RestoreTemplates();
        } catch (...) {
            // Restoring only copies what was held a moment ago; there is nothing better to do if memory runs out.
        }
    }

private:
    // The groups come back as they were. Their families knew their beats by nodes of the set the load replaced, so
    // each group is built again over the restored set and takes back, family by family, what it held.
    void RestoreFamilies() {
        *m_Target.families = m_Families;
        for (CFamiliesGroupPtr& group : *m_Target.families) {
            if (!group)
                continue;
            auto rebuilt = std::make_shared<CFamiliesGroup>(group->GetProperties());
            rebuilt->AddBeatsBelow(m_Target.annotations);
            std::vector<const CBeatsFamily*> dropped;
            for (const auto& [key, family] : rebuilt->GetFamilies()) {
                const CBeatsFamily* former = group->GetFamily(key);
                if (former == nullptr) {
                    dropped.push_back(family.get());
                    continue;
                }
                family->SetMedianECG(former->GetStoredMedianECG());
                family->CopyMeasures(*former);
                family->SetSavedBeatCount(former->GetSavedBeatCount());
            }
            for (const CBeatsFamily* family : dropped)
                rebuilt->DeleteFamilyByPtr(family);
            group = rebuilt;
        }
    }

    // The templates come back as they were; their beat positions are found again in the restored set, since the
    // positions they held belonged to the annotations the load replaced.
    void RestoreTemplates() {
        *m_Target.templates = m_Templates;
        for (const auto& [key, templ] : *m_Target.templates)
            if (templ)
                templ->m_vBeats.clear();
        CECGAnnotationSet& set = *m_Target.annotations;
        for (auto it = set.begin(); it != set.end(); ++it) {
            const CECGAnnotation& beat = **it;
            if (!beat.HasTemplate() || beat.GetMode() != AS::AM_BEAT)
                continue;
            if (CTemplateECG* templ = m_Target.templates->GetTemplate(beat.GetTemplateNumber()))
                templ->m_vBeats.push_back(it);
        }
        for (const auto& [key, templ] : *m_Target.templates) {
            if (!templ)
                continue;
            std::stable_sort(templ->m_vBeats.begin(), templ->m_vBeats.end(),
                             [](const auto& a, const auto& b) { return (*a)->GetStart() < (*b)->GetStart(); });
            templ->m_nBeatCount = m_BeatCounts[key];
        }
    }

    CSessionTarget m_Target;
    CECGAnnotationSet m_Annotations;
    CECGAnnotationSet m_Alarms;
    std::optional<CECGAnnotationSet> m_Own;
    std::vector<CECGAnnotation> m_Strips;
    std::string m_Status;
    CTemplatesContainer m_Templates;
    std::map<unsigned, int> m_BeatCounts;
    CProtocolData m_Protocol;
    CFamiliesGroupList::Groups m_Families;
    std::unique_ptr<Aecg::CAnnotatedECG> m_Document;
};

// A measure's value as text that reads back as exactly the number the family keeps: the shortest fixed notation
// of the 32-bit value, where six decimals would round small or long values away.
std::string MeasureValueText(double value) {
    const float number = float(value);
    if (!std::isfinite(number))
        return FormatText("%f", value);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : FormatText("%f", value);
}

// The copy is the last node of the top level. Looking it up by pointee instead would, for a long recording's beats,
// make the set build its index of every node (some 80 bytes a beat) while the session is read.
CECGAnnotationSet::iterator AppendTop(CECGAnnotationSet& set, const CECGAnnotation& annotation) {
    set.AddAnnotationCopy(annotation);
    return CECGAnnotationSet::iterator(--set.EndTop());
}

void ApplySoftwareLabels(const SessionRecord& record, const CSessionTarget& target) {
    for (const LabelItem& label : record.m_RecordInfo.items) {
        if (label.code == kLabelSoftwareConfiguration && target.statusText) {
            *target.statusText = label.GetValue();
            continue;
        }
        if (label.code != kLabelSoftwareName && label.code != kLabelSoftwareManufacturer)
            continue;
        Aecg::CFdaAnnotationSet* fda = target.annotations->GetFdaAnnotationSet();
        if (fda == nullptr)
            continue;
        auto& device = fda->m_Author.GetAt(0).m_AssignedEntity.m_AssignedAuthorType.m_AssignedDevice;
        if (label.code == kLabelSoftwareName)
            device.m_SoftwareName.m_Text = label.GetValue();
        else if (!label.GetValue().empty())
            device.m_PlayedManufacturedDevice.m_ManufacturerOrganization.m_Name.SetText(label.GetValue());
    }
}

void ApplyDemographics(const SessionRecord& record, CHolter& recording) {
    // Long documents are stored in consecutive labels; they are joined again here.
    std::string text;
    bool found = false;
    for (const LabelItem& label : record.m_Demographics.items)
        if (label.code == kLabelDemographics) {
            text += label.GetValue();
            found = true;
        }
    Aecg::CAnnotatedECG* document = recording.GetAnnotatedECG();
    if (!found || document == nullptr)
        return;
    // Demographics that are the text the recording's own document writes hold nothing it does not hold already
    // (a session of a recording whose demographics were not edited since): the document stays as it is, and reading
    // them, which maps the XML parser and the libraries it brings into the process, is left undone.
    if (std::string own; DemographicsText(recording, own) && own == text)
        return;
    // Parsed from memory: the patient's data never pass through a shared temporary folder.
    Aecg::CAnnotatedECG copy(*document);
    Aecg::CaECG_IO io(&copy);
    // Demographics that cannot be read would be replaced by the recording's own at the next save.
    if (!io.ReadXMLFromMemory(text))
        throw std::runtime_error("the demographics cannot be read");
    // The demographics hold the recording's start, which places every annotation in time; the record information,
    // written from the recording at the same save, holds it too (a start moved in the demographics dialog is in
    // both). Demographics that give another start are damaged: applied, they would move the whole recording.
    Aecg::CFdaDateTime start(recording.GetStartTime());
    for (const LabelItem& label : record.m_RecordInfo.items)
        if (label.code == kLabelDateTime) {
            const Aecg::CFdaDateTime stored(label.GetValue().c_str());
            if (stored.IsSet())
                start = stored;
        }
    const Aecg::CFdaDateTime given = Aecg::GetSeriesStartTime(copy);
    if (given.IsSet() != start.IsSet() || (given.IsSet() && given.GetTime() != start.GetTime()))
        throw std::runtime_error("the demographics give the recording's start as \"" + given.Format("%FDA") +
                                 "\", its record information as \"" + start.Format("%FDA") + "\"");
    *document = copy;
}

// Gives the items' memory back at once, for a record whose items are not read again.
template <typename Item> void ReleaseItems(std::vector<Item>& items, bool release) {
    if (release)
        std::vector<Item>().swap(items);
}

// With release, each item's labels go as soon as its annotation is made, and the items once all are made: a long
// recording's beats decoded (some 170 bytes each) are then never held beside the whole tree made from them, whose
// first annotations take the room the first labels leave.
void ApplyBeats(std::vector<BeatItem>& items, CECGAnnotationSet& set, bool unconfirmed, bool release) {
    // The beats' RR values and heart rates go into their nodes packed where they can, as the analysis left them:
    // the set makes their annotations, side by side, once something reads its tree.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    for (BeatItem& item : items) {
        CAnnotationID id(BeatCodeToType(item.code));
        if (unconfirmed)
            id.SetUnconfirmed();
        CECGAnnotation beat(id);
        beat.SetStart(item.position);
        ApplyItemLabels(item.labels, AppendTop(set, beat), set);
        if (release)
            std::vector<LabelItem>().swap(item.labels);
    }
    ReleaseItems(items, release);
}

void ApplyAlarms(const std::vector<AlarmItem>& items, CECGAnnotationSet& set) {
    for (const AlarmItem& item : items) {
        const AS::ANNOTATION_TYPE type = AlarmCodeToType(item.code);
        CECGAnnotation alarm(type == AS::AT_CUSTOM ? CAnnotationID(AS::AM_ALARM, item.text)
                                                   : CAnnotationID(type, item.text));
        alarm.SetStart(item.start);
        alarm.SetEnd(item.end);
        if (!item.secondText.empty())
            alarm.SetValue(item.secondText);
        set.AddAnnotationCopy(alarm);
    }
}

CECG MakeEcgFromLeads(const LeadBlock& leads, std::int16_t resolution, std::int32_t samplingRate) {
    CECG ecg;
    for (std::size_t i = 0; i < leads.labels.size(); ++i) {
        CShortDataChannel* channel = ecg.AddChannel(MakeLeadIDFromLabel(leads.labels[i].GetValue()),
                                                    std::uint16_t(resolution), samplingRate, leads.samples[i].size());
        channel->assign(leads.samples[i].begin(), leads.samples[i].end());
    }
    return ecg;
}

void ApplyTemplates(const SessionRecord& record, CTemplatesContainer& templates) {
    templates.clear();
    Sordel::CTemplatesModifier modifier(&templates);
    for (const TemplateItem& item : record.m_Templates.items) {
        CTemplateECG* templ = modifier.GetOrCreateTemplate(item.templateId, BeatCodeToType(item.code));
        CECGAnnotationSet* set = templ->GetAnnotationSetCount() > 0 ? templ->GetAnnotationSet(0) : nullptr;
        if (set == nullptr)
            set = templ->AddAnnotationSet();
        set->Clear();
        set->AddAnnotationOfTypeUnder(AS::ANNOTATION_TYPE(templ->m_nBeatType), nullptr)->SetStart(item.position);
        if (!item.leads.labels.empty()) {
            const CECG waveform = MakeEcgFromLeads(item.leads, item.resolution, item.samplingRate);
            templ->clear();
            for (const CDataChannelPtr& channel : waveform)
                templ->AddChannelCopy(*channel);
        }
    }
}

void ApplyProtocolData(const SessionRecord& record, CHolter& recording, CProtocolData& data) {
    // A load replaces what the recording held, so reloading (undo, revert) never duplicates windows or events.
    data.Clear();
    for (const TimePointWindowItem& item : record.m_TimePoints.items) {
        CTimePointWindow* window =
            data.AddTimePointWindow(item.startTime, item.startTime + boost::posix_time::seconds(item.duration),
                                    item.name, item.secondText, &recording, true);
        window->SetInteger(item.value);
        for (const AnalysisWindowItem& aw : item.windows) {
            std::string xml;
            DecodeBase64(aw.thirdText.data(), aw.thirdText.size(), xml);
            CECG ecg;
            GetStripCodec().fromXml(xml, ecg);
            data.AddAnalysisWindow(aw.startTime, aw.startTime + boost::posix_time::seconds(aw.duration), &ecg, aw.name,
                                   aw.secondText, &recording);
        }
    }
    for (const ProtocolEventItem& item : record.m_ProtocolEvents.items)
        data.AddProtocolEvent(item.time, item.name, item.secondText, &recording);
}

bool KeepsTheStoredMeasures(const CBeatsFamily& family, const std::vector<FamilyEntryItem>& entries) {
    CECGAnnotationSet kept;
    family.AddMeasuresToAnnotationSet(&kept, true, false, true, CLeadID(LeadSpecification::LEAD_UNKNOWN, ""));
    std::size_t index = 0;
    for (auto it = kept.begin(); it != kept.end(); ++it, ++index) {
        if (index >= entries.size())
            return false;
        const FamilyEntryItem back = MakeFamilyEntryItem(**it);
        const FamilyEntryItem& entry = entries[index];
        if (back.code != entry.code || back.value != entry.value || back.text != entry.text ||
            !(back.label == entry.label))
            return false;
    }
    return index == entries.size();
}

// Each template is given room for the beats of the set that will join it: grown one beat at a time, the templates'
// lists of a long recording's beats would take up to twice their room.
void ReserveTemplateBeats(const CECGAnnotationSet& set, CTemplatesContainer& templates) {
    std::map<int, std::size_t> counts;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& beat = **it;
        if (beat.GetMode() == AS::AM_BEAT && beat.GetTemplateNumber() != -1)
            ++counts[beat.GetTemplateNumber()];
    }
    for (const auto& [number, count] : counts)
        if (CTemplateECG* templ = templates.GetTemplate(number))
            templ->m_vBeats.reserve(templ->m_vBeats.size() + count);
}

// With release, the record's beats, rhythms and RR values are given back as they become annotations (the record
// is not read again: a failure restores the target from its backup).
void ApplyRecord(SessionRecord& record, const CSessionTarget& target, bool release) {
    CHolter& recording = *target.recording;
    CECGAnnotationSet& set = *target.annotations;
    set.Clear();
    // What follows the beats (their episodes, alarms, noise, the sort, the templates' and families' beats) goes
    // through the set, which keeps the beats' values packed as the beats were read.
    const CECGAnnotationSet::CPackedBeatValuesReader packedBeats(set);
    recording.ReleaseWindowIndex();
    recording.GetAlarms().Clear();

    ApplySoftwareLabels(record, target);
    ApplyDemographics(record, recording);
    ApplyBeats(record.m_Beats.items, set, false, release);
    for (const RhythmItem& item : record.m_Rhythms.items) {
        const AS::ANNOTATION_TYPE type = RhythmCodeToType(item.code);
        if (type == AS::AT_CUSTOM)
            continue;
        CECGAnnotation rhythm{CAnnotationID(type)};
        rhythm.SetStart(item.start);
        rhythm.SetEnd(RhythmEndRead(record, item, recording));
        ApplyItemLabels(item.labels, AppendTop(set, rhythm), set);
    }
    ReleaseItems(record.m_Rhythms.items, release);
    ApplyAlarms(record.m_Alarms.items, set);
    ApplyAlarms(record.m_Alarms2.items, recording.GetAlarms());
    for (const NoiseItem& item : record.m_Noise.items) {
        CECGAnnotation noise(NoiseRegionAnnotationID());
        noise.SetStart(item.start);
        noise.SetEnd(item.end);
        set.AddAnnotationCopy(noise);
    }
    if (target.templates)
        ApplyTemplates(record, *target.templates);
    if (target.protocolData)
        ApplyProtocolData(record, recording, *target.protocolData);
    ApplyBeats(record.m_BeatsInNoise.items, set, true, release);

    recording.GetStrips().clear();
    for (const EventStripItem& item : record.m_EventStrips.items)
        AddEventStrip(recording, item);

    CECGAnnotationSet& own = recording.GetAnnotationSet();
    for (const RhythmItem& item : record.m_HREvents.items) {
        const AS::ANNOTATION_TYPE type = RhythmCodeToType(item.code);
        if (type == AS::AT_CUSTOM || item.labels.empty() || item.labels.front().GetValue().empty())
            continue;
        CECGAnnotation event{CAnnotationID(type)};
        event.SetStart(item.start);
        event.SetEnd(item.end);
        event.SetValue(item.labels.front().GetValue());
        set.AddAnnotationCopy(event);
    }
    set.SortByTime();
    if (&own != &set)
        own.SortByTime();
    if (!record.m_RR.items.empty()) {
        // The RR values of a multiday analysis are most of its session (a week holds about a million): they stay
        // packed (16 bytes each in place of an annotation and a tree node) until something reads the tree.
        std::vector<SPackedRRValue> packed;
        packed.reserve(record.m_RR.items.size());
        for (const RRItem& item : record.m_RR.items)
            packed.push_back({item.position, std::int32_t(item.value)});
        ReleaseItems(record.m_RR.items, release);
        own.AddPackedRRValues(std::move(packed));
    }
    recording.GetAlarms().SortByTime();

    // Beats go into their templates once the whole set stands, so that every position stays valid.
    if (target.templates && !target.templates->empty()) {
        ReserveTemplateBeats(set, *target.templates);
        Sordel::CTemplatesModifier modifier(target.templates);
        modifier.AddBeats(&set);
    }
    if (target.families)
        ApplyFamilies(record.m_Families.items, recording, set, *target.families);
}

} // namespace

void SetTemplateNumberText(CECGAnnotation& annotation, const std::string& text) {
    if (text.empty()) {
        annotation.SetTemplateNumber(-1);
        return;
    }
    std::int32_t number = 0;
    if (!ParseInt32(text, number))
        throw std::runtime_error("Error while casting annotation category");
    annotation.SetTemplateNumber(number);
}

bool LabelNameToAnnotationID(LabelItem& label, CAnnotationID& id) {
    const std::string name = label.GetName();
    for (AS::ANNOTATION_TYPE type :
         {AS::AT_HRe_MAX, AS::AT_HRe_MIN, AS::AT_HRe_AVR, AS::AT_NR_OF_BEATS, AS::AT_FIRST_RR})
        if (name == GetAnnotationTypeLabel(type)) {
            id = CAnnotationID(type);
            return true;
        }
    if (name == "longest RR" || name == "shortest RR")
        return false;
    if (name == "average RR") {
        std::int32_t rr = 0;
        if (!ParseInt32(label.GetValue(), rr) || rr < 0)
            throw std::runtime_error("Error while casting average RR: " + label.GetValue());
        // An average RR of 0 has no heart rate; the label adds nothing rather than dividing by zero.
        if (rr == 0)
            return false;
        label.Set(std::to_string(60000 / rr), GetAnnotationTypeLabel(AS::AT_HRe_AVR));
        id = CAnnotationID(AS::AT_HRe_AVR);
        return true;
    }
    // A label without a name (never written by this program) is passed over instead of failing the whole load.
    if (name.empty())
        return false;
    id = CAnnotationID(AS::AM_NUMERIC, name);
    return true;
}

namespace {

// The whole number of a child's value text when SetInteger with it and the unit gives exactly the value the text
// does (as the analysis writes them, "812 ms"); nothing otherwise.
std::optional<int> PlainIntegerOf(const std::string& text, const char* unit) {
    CAnnotationValue read;
    read.SetText(text);
    const CAnnotationValueData* data = read.GetData();
    if (!data || !data->text.IsEmpty() || !(std::fabs(data->number) < 1e7f) || data->number != std::trunc(data->number))
        return std::nullopt;
    CAnnotationValue made;
    made.SetInteger(int(data->number), unit);
    const CAnnotationValueData* own = made.GetData();
    if (!own || !own->text.IsEmpty() || own->number != data->number || own->unit != data->unit)
        return std::nullopt;
    return int(data->number);
}

} // namespace

bool ApplyItemLabels(const std::vector<LabelItem>& labels, CECGAnnotationSet::iterator annotation,
                     CECGAnnotationSet& set) {
    CECGAnnotation& target = const_cast<CECGAnnotation&>(**annotation);
    for (LabelItem label : labels) {
        switch (label.code) {
        case kLabelUndef: {
            CAnnotationID id;
            if (LabelNameToAnnotationID(label, id))
                set.AddAnnotation(id, annotation)->SetValue(label.GetValue());
            break;
        }
        case kLabelTemplateId:
            SetTemplateNumberText(target, label.GetValue());
            break;
        case kLabelRR: {
            if (const std::optional<int> ms = PlainIntegerOf(label.GetValue(), "ms"))
                if (set.PackRRValue(annotation.node, *ms, target.GetStart()))
                    break;
            auto rr = set.AddAnnotationOfType(AS::AT_RR_VALUE, annotation);
            rr->SetValue(label.GetValue());
            rr->SetStart(target.GetStart());
            break;
        }
        case kLabelLead:
            if (!label.GetValue().empty())
                target.SetLeadID(MakeLeadIDFromLabel(label.GetValue()));
            break;
        case kLabelHR:
            if (const std::optional<int> bpm = PlainIntegerOf(label.GetValue(), "bpm"))
                if (set.PackHeartRate(annotation.node, *bpm))
                    break;
            set.AddAnnotationOfType(AS::AT_HR, annotation)->SetValue(label.GetValue());
            break;
        default:
            break;
        }
    }
    return true;
}

void AddEventStrip(CHolter& recording, const EventStripItem& item) {
    CECGAnnotation strip(CAnnotationID(AS::AM_TIME_PERIOD, item.text));
    strip.SetStart(item.start);
    strip.SetEnd(item.end);
    recording.GetStrips().push_back(strip);
}

void AddFamilyEntryAnnotations(const std::vector<FamilyEntryItem>& entries, CECGAnnotationSet& set) {
    for (const FamilyEntryItem& entry : entries) {
        const AS::ANNOTATION_TYPE type = MeasureCodeToType(entry.code);
        const CAnnotationID id =
            type == AS::AT_CUSTOM ? CAnnotationID(AS::AM_NUMERIC, entry.text) : CAnnotationID(type);
        CECGAnnotation annotation(id);
        annotation.SetLeadID(MakeLeadIDFromLabel(entry.label.GetValue()));
        if (id.GetMode() == AS::AM_MARKER)
            annotation.SetStart(entry.value);
        else
            annotation.SetValue(MeasureValueText(entry.value));
        set.AddAnnotationCopy(annotation);
    }
}

void ApplyFamilies(const std::vector<BeatsFamilyItem>& items, CHolter& recording, CECGAnnotationSet& beats,
                   CFamiliesGroupList::Groups& groups) {
    groups.clear();
    CFamiliesGroupList list(groups);
    for (const BeatsFamilyItem& item : items) {
        CFamilyGroupProperties properties;
        properties.m_eFamilyType = ECG_FAMILY_TYPE(item.familyType);
        properties.m_fBinDimension = item.binDimension;
        properties.m_fStartPeriod = item.startPeriod;
        properties.m_fEndPeriod = item.endPeriod;
        properties.m_strName = item.name;
        properties.m_vCustomMeasures = item.pairs;
        properties.m_pHolter = &recording;
        CFamiliesGroup* group = list.AddGroup(properties);
        if (group == nullptr)
            continue;
        group->AddBeatsBelow(&beats);

        // Families the user deleted are not stored; the beats bring them back, so they go again. A stored family that
        // is left over after that matches none of the beats: loaded, it would be lost at the next save.
        if (group->GetFamilyCount() != item.families.size()) {
            std::vector<const CBeatsFamily*> deleted;
            std::size_t index = 0;
            for (const auto& [key, family] : group->GetFamilies()) {
                if (index < item.families.size() && family->GetBinStart() == item.families[index].binKey)
                    ++index;
                else
                    deleted.push_back(family.get());
            }
            for (const CBeatsFamily* family : deleted)
                group->DeleteFamilyByPtr(family);
            if (group->GetFamilyCount() != item.families.size())
                throw std::runtime_error("the stored families of the group \"" + item.name +
                                         "\" do not match its beats");
        }

        for (const FamilyItem& stored : item.families) {
            CBeatsFamily* family = group->GetFamily(stored.binKey);
            if (family == nullptr)
                throw std::runtime_error(
                    FormatText("the stored family at %g of the group \"%s\" matches none of its beats", stored.binKey,
                               item.name.c_str()));
            CMedianECG median;
            median = MakeEcgFromLeads(stored.leads, stored.resolution, stored.samplingRate);
            if (median.size() > 0) {
                if (stored.medianValue != -9)
                    median.m_fRR = float(stored.medianValue);
                family->SetMedianECG(median);
            }
            CECGAnnotationSet measures;
            AddFamilyEntryAnnotations(stored.entries, measures);
            family->SetMeasures(&measures);
            // The family keeps its measures by kind, name and lead: stored measures it does not give back as they
            // stand (one of its own under a name it does not keep, one given twice, ...) would be lost or changed at
            // the next save.
            if (!KeepsTheStoredMeasures(*family, stored.entries))
                throw std::runtime_error(
                    FormatText("the measures of the family at %g of the group \"%s\" are not those "
                               "a family keeps",
                               stored.binKey, item.name.c_str()));
            if (stored.familySize != 0)
                family->SetSavedBeatCount(std::uint16_t(stored.familySize));
        }
    }
}

namespace {

bool ApplySessionRecord(SessionRecord& record, const CSessionTarget& given, bool release) {
    if (given.recording == nullptr)
        throw std::invalid_argument("A session needs its recording");
    CSessionTarget target = given;
    if (target.annotations == nullptr)
        target.annotations = &target.recording->GetAnnotationSet();
    // Checked before anything changes: a session of another recording must not cost this one its annotations.
    if (!RecordInformationMatches(record, *target.recording))
        return false;
    // A value the recording cannot take refuses the session before anything changes: applied, it would load something
    // else than the file holds.
    CheckSessionValues(record, *target.recording);
    CTargetBackup backup(target);
    try {
        ApplyRecord(record, target, release);
    } catch (...) {
        backup.Restore();
        throw;
    }
    return true;
}

} // namespace

bool ApplySession(const SessionRecord& record, const CSessionTarget& target) {
    // Nothing is released from a record applied as it stands.
    return ApplySessionRecord(const_cast<SessionRecord&>(record), target, false);
}

bool ApplySession(SessionRecord&& record, const CSessionTarget& target) {
    return ApplySessionRecord(record, target, true);
}

void LeaveOutReplaced(SessionRecord& record, const CHolter& recording,
                      const std::function<bool(const CECGAnnotation&)>& replaced) {
    if (!RecordInformationMatches(record, recording))
        return;
    CheckSessionValues(record, recording);
    // Whether the annotation of an item is replaced, asked once for each kind of item.
    std::map<std::pair<int, std::uint16_t>, bool> answers;
    const auto isReplaced = [&](int section, std::uint16_t code, const auto& make) {
        const auto [at, inserted] = answers.try_emplace({section, code}, false);
        if (inserted)
            at->second = replaced(make());
        return at->second;
    };
    const auto beat = [](std::uint16_t code, bool unconfirmed) {
        CAnnotationID id(BeatCodeToType(code));
        if (unconfirmed)
            id.SetUnconfirmed();
        return CECGAnnotation(id);
    };
    const auto leaveOut = [](auto& items, auto&& out) {
        items.erase(std::remove_if(items.begin(), items.end(), out), items.end());
    };
    leaveOut(record.m_Beats.items, [&](const BeatItem& item) {
        return isReplaced(kSectionBeats, item.code, [&] { return beat(item.code, false); });
    });
    leaveOut(record.m_BeatsInNoise.items, [&](const BeatItem& item) {
        return isReplaced(kSectionBeatsInNoise, item.code, [&] { return beat(item.code, true); });
    });
    const auto rhythm = [](std::uint16_t code) { return CECGAnnotation(CAnnotationID(RhythmCodeToType(code))); };
    leaveOut(record.m_Rhythms.items, [&](const RhythmItem& item) {
        return isReplaced(kSectionRhythms, item.code, [&] { return rhythm(item.code); });
    });
    leaveOut(record.m_HREvents.items, [&](const RhythmItem& item) {
        return isReplaced(kSectionHREvents, item.code, [&] { return rhythm(item.code); });
    });
    if (replaced(CECGAnnotation(NoiseRegionAnnotationID())))
        record.m_Noise.items.clear();
    if (replaced(CECGAnnotation(CAnnotationID(AS::AT_RR_VALUE))))
        record.m_RR.items.clear();
    leaveOut(record.m_Alarms.items, [&](const AlarmItem& item) {
        const AS::ANNOTATION_TYPE type = AlarmCodeToType(item.code);
        return replaced(CECGAnnotation(type == AS::AT_CUSTOM ? CAnnotationID(AS::AM_ALARM, item.text)
                                                             : CAnnotationID(type, item.text)));
    });
}

bool LoadSessionFile(const std::string& path, const CSessionTarget& target) {
    SessionRecord record;
    if (!record.ReadFromFile(path))
        return false;
    return ApplySession(std::move(record), target);
}

bool LoadSessionStream(std::istream& in, const CSessionTarget& target) {
    SessionRecord record;
    if (!record.ReadFromStream(in))
        return false;
    return ApplySession(std::move(record), target);
}

} // namespace Velt::Session
