#include "model/editing/ArchiveItem.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "model/AlarmGroups.h"
#include "model/Duration.h"
#include "model/FileSearch.h"
#include "model/Holter.h"
#include "model/editing/HolterStatus.h"
#include "vcore/Serializer.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/serialization/string.hpp>

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <type_traits>

namespace Velt::Editing {

using namespace AnnotationSpecification;

namespace {

const char* const kItemFileName = "data.velt";

std::string FormatItemTime(const boost::posix_time::ptime& time) {
    return Aecg::CFdaDateTime(time).Format("%FDA");
}

boost::posix_time::ptime ParseItemTime(const std::string& text) {
    try {
        return Aecg::CFdaDateTime(text.c_str()).GetTime();
    } catch (const std::exception&) {
        return boost::posix_time::ptime();
    }
}

struct Statistic {
    long long count = 0;
    long long lengthMs = 0;
};

} // namespace

template <class Archive> void CQuorvelDBItem::serialize(Archive& archive, unsigned version) {
    try {
        if (version <= 1)
            archive& m_DBItemFolderPath;
        archive& m_DBItemIndex& m_DBItem_ECGFileName& m_RecordStartTime& m_RecordEndTime& m_LengthInMillSec& m_nLeads&
            m_nSampleRate& m_ECGFormat& m_sECGStatus& m_sECGStatusEx& m_sECGStatusExLong& m_SubjectID&
                m_SubjectFirstName& m_SubjectLastName& m_iNumberOfNoises& m_NoiseLengthInMillSec& m_fNoisePercent&
                    m_iBeatsN& m_iBeatsV& m_iBeatsS& m_iAtrialTachy& m_AtrialTachyLengthInMillSec& m_iLethalAlarms&
                        m_LethalAlarmsLengthInMillSec& m_iCardiaclAlarms& m_CardiacAlarmsLengthInMillSec;
        if (version >= 3)
            archive& m_iAlarmVTach& m_AlarmLengthVTach& m_iAlarmVFib& m_AlarmLengthVFib& m_iAlarmAsystole&
                m_AlarmLengthAsystole& m_iAlarmVTIrr& m_AlarmLengthVTIrr& m_iAlarmPatAbrr& m_AlarmLengthPatAbrr&
                    m_iAlarmAfib& m_AlarmLengthAfib& m_iAlarmQT& m_AlarmLengthQT& m_iAlarmST& m_AlarmLengthST;
        if (version >= 4)
            archive& m_sVisit;
        m_bOutdated = version != 4;
        m_bValid = true;
    } catch (const std::exception&) {
        m_bValid = false;
        if (Archive::is_saving::value)
            throw;
    }
}

// Item files and the archive's list of items (a vector of items in one archive) are read and written elsewhere too.
template void CQuorvelDBItem::serialize<Core::CBinaryIArchive>(Core::CBinaryIArchive&, unsigned);
template void CQuorvelDBItem::serialize<Core::CBinaryOArchive>(Core::CBinaryOArchive&, unsigned);

CQuorvelDBItem::CQuorvelDBItem(const std::string& folder) {
    Clear();
    m_DBItemFolderPath = folder;
    Load();
    m_DBItemFolderPath = folder;
}

void CQuorvelDBItem::Clear() {
    // The member initialisers hold the cleared values.
    *this = CQuorvelDBItem();
}

std::string CQuorvelDBItem::ItemFilePath() const {
    return (boost::filesystem::path(m_DBItemFolderPath) / kItemFileName).string();
}

std::string CQuorvelDBItem::MakeMarkerPath(const std::string& optionsFolder, const std::string& word, int index) {
    return (boost::filesystem::path(optionsFolder) / (word + std::to_string(index))).string();
}

bool CQuorvelDBItem::ReadIndexFromFolder() {
    boost::system::error_code error;
    const boost::filesystem::path folder(m_DBItemFolderPath);
    if (!boost::filesystem::is_directory(folder, error))
        return false;
    std::string name = folder.filename().string();
    if (name == "." || name.empty())
        name = folder.parent_path().filename().string();
    if (!boost::algorithm::istarts_with(name, "data_"))
        return false;
    const std::string rest = name.substr(5);
    int index = 0;
    const auto [end, failure] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
    if (rest.empty() || failure != std::errc() || end != rest.data() + rest.size())
        return false;
    m_DBItemIndex = index;
    return true;
}

void CQuorvelDBItem::Load() {
    if (m_DBItemFolderPath.empty()) {
        m_bValid = false;
        return;
    }
    if (!ReadIndexFromFolder()) {
        m_bValid = false;
        throw std::runtime_error("Invalid DB Item Folder");
    }
    const std::string path = ItemFilePath();
    try {
        Core::CDeserializer<2> reader(path);
        reader.Deserialize(*this, "DbItem");
        return;
    } catch (const std::exception&) {
        // Not a binary item file: an older item file is a property tree in XML or JSON.
    }
    try {
        std::ifstream file(path);
        if (!file) {
            m_bValid = false;
            return;
        }
        boost::property_tree::ptree tree;
        try {
            boost::property_tree::read_xml(file, tree);
        } catch (const std::exception&) {
            file.clear();
            file.seekg(0);
            tree.clear();
            boost::property_tree::read_json(file, tree);
        }
        LoadFromPropertyTree(tree);
    } catch (const std::exception&) {
        m_bValid = false;
    }
}

void CQuorvelDBItem::LoadFromPropertyTree(const boost::property_tree::ptree& tree) {
    m_bValid = false;
    m_bOutdated = false;
    if (m_DBItemFolderPath.empty())
        return;
    if (!ReadIndexFromFolder())
        throw std::runtime_error("Invalid DB Item Folder");
    auto text = [&](const char* key, std::string& field) {
        if (auto value = tree.get_optional<std::string>(key))
            field = *value;
        else
            m_bOutdated = true;
    };
    auto number = [&](const char* key, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        if (auto value = tree.get_optional<T>(key))
            field = *value;
        else
            m_bOutdated = true;
    };
    std::string fileName;
    text("Globals.RecordFileName", fileName);
    if (fileName.empty())
        return;
    m_DBItem_ECGFileName = fileName;
    text("RecordInfo.StartTime", m_RecordStartTime);
    text("RecordInfo.EndTime", m_RecordEndTime);
    number("RecordInfo.Length", m_LengthInMillSec);
    number("RecordInfo.LeadsNumber", m_nLeads);
    number("RecordInfo.SampleRate", m_nSampleRate);
    text("RecordInfo.ECGFormat", m_ECGFormat);
    text("RecordInfo.ECGStatus", m_sECGStatus);
    text("RecordInfo.ECGStatusEx", m_sECGStatusEx);
    text("RecordInfo.ECGStatusExLong", m_sECGStatusExLong);
    text("SubjectInfo.ID", m_SubjectID);
    text("SubjectInfo.FirstName", m_SubjectFirstName);
    text("SubjectInfo.LastName", m_SubjectLastName);
    number("AdditionalInfo.NumberOfNoises", m_iNumberOfNoises);
    number("AdditionalInfo.NoiseLength", m_NoiseLengthInMillSec);
    number("AdditionalInfo.NoisePercent", m_fNoisePercent);
    number("AdditionalInfo.BeatsN", m_iBeatsN);
    number("AdditionalInfo.BeatsV", m_iBeatsV);
    number("AdditionalInfo.BeatsS", m_iBeatsS);
    number("AdditionalInfo.AtrialTachy", m_iAtrialTachy);
    number("AdditionalInfo.AtrialTachyLength", m_AtrialTachyLengthInMillSec);
    number("AdditionalInfo.LethalAlarms", m_iLethalAlarms);
    number("AdditionalInfo.LethalAlarmsLength", m_LethalAlarmsLengthInMillSec);
    number("AdditionalInfo.CardiaclAlarms", m_iCardiaclAlarms);
    number("AdditionalInfo.CardiacAlarmsLength", m_CardiacAlarmsLengthInMillSec);
    if (m_LengthInMillSec == 0)
        ComputeLength();
    m_bValid = true;
}

bool CQuorvelDBItem::Save() {
    try {
        Core::CSerializer<2> writer(ItemFilePath());
        writer.Serialize(*this, "DbItem");
        writer.Close();
        return m_bValid;
    } catch (const std::exception&) {
        m_bValid = false;
        return false;
    }
}

int CQuorvelDBItem::ComputeLength() {
    const auto start = ParseItemTime(m_RecordStartTime);
    const auto end = ParseItemTime(m_RecordEndTime);
    m_LengthInMillSec =
        start.is_not_a_date_time() || end.is_not_a_date_time() ? 0 : int((end - start).total_milliseconds());
    return m_LengthInMillSec;
}

bool CQuorvelDBItem::FillFromRecording(CHolter& recording, const std::string& statusLine) {
    m_RecordStartTime = FormatItemTime(recording.GetStartTime());
    m_RecordEndTime = FormatItemTime(recording.GetEndTime());
    m_nLeads = recording.GetNumberOfLeads();
    m_nSampleRate = int(recording.GetSampleRate());
    m_ECGFormat = recording.GetName();
    if (Aecg::CAnnotatedECG* document = recording.GetAnnotatedECG()) {
        m_sVisit = Aecg::GetVisit(*document, "");
        m_SubjectID = Aecg::GetSubjectId(*document, "");
        m_SubjectFirstName = Aecg::GetSubjectFirstName(*document, "");
        m_SubjectLastName = Aecg::GetSubjectLastName(*document, "");
        // A subject known only by a name in one piece is listed under it.
        if (m_SubjectFirstName.empty() && m_SubjectLastName.empty())
            m_SubjectLastName = Aecg::GetSubjectFullName(*document, "");
    }

    CHolterStatus status;
    if (!status.FromString(statusLine)) {
        status.Reset();
        if (!recording.GetAnnotationSet().IsEmpty())
            status.SetOriginalAnnotations();
    }
    m_sECGStatus = status.GetStatusName();
    m_sECGStatusEx = status.GetProcessingCode();
    m_sECGStatusExLong = status.GetProcessingText();
    ComputeLength();

    std::map<int, Statistic> modes, types;
    const CECGAnnotationSet& set = recording.GetAnnotationSet();
    const int rate = int(recording.GetSampleRate());
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        const int mode = a.GetMode();
        if (mode != AM_WAVE && mode != AM_BEAT && mode != AM_NOISE && mode != AM_RHYTHM && mode != AM_ALARM)
            continue;
        ++modes[mode].count;
        if (a.GetType() != AT_CUSTOM)
            ++types[a.GetType()].count;
        if (mode == AM_BEAT) {
            for (auto* c = it.node->first_child; c; c = c->next_sibling)
                if (c->data->GetType() == AT_RR_VALUE && c->data->GetValue().HasValue()) {
                    const double rr = c->data->GetValue().GetNumber();
                    if (!std::isnan(rr))
                        modes[mode].lengthMs += (long long)rr;
                    break;
                }
            continue;
        }
        // An episode with an undefined end counts with no length instead of blocking the whole item.
        if (std::isnan(a.GetStart()) || std::isnan(a.GetEnd()) || rate <= 0)
            continue;
        const long long length = DurationOfMs(a.GetDurationMs(rate)).total_milliseconds();
        modes[mode].lengthMs += length;
        if (a.GetType() != AT_CUSTOM)
            types[a.GetType()].lengthMs += length;
    }
    auto get = [](std::map<int, Statistic>& table, int key) {
        const auto found = table.find(key);
        return found == table.end() ? Statistic{} : found->second;
    };
    const Statistic noise = get(modes, AM_NOISE);
    m_iNumberOfNoises = int(noise.count);
    m_NoiseLengthInMillSec = int(noise.lengthMs);
    // A recording without a length gets no share instead of a division by zero.
    m_fNoisePercent = m_LengthInMillSec > 0 ? float(100.0 * double(noise.lengthMs) / m_LengthInMillSec) : 0.0f;
    m_iBeatsN = int(get(types, AT_BEAT_NORMAL).count);
    m_iBeatsV = int(get(types, AT_BEAT_PVC).count);
    m_iBeatsS = int(get(types, AT_BEAT_SPRVNT).count);

    auto sum = [&](const AnnotationTypeGroup& group, std::int32_t& count, std::int32_t& length) {
        count = length = 0;
        for (int type : group) {
            const Statistic s = get(types, type);
            count += int(s.count);
            length += int(s.lengthMs);
        }
    };
    AnnotationTypeGroup atrial, lethal, cardiac, technical;
    GetAtrialArrhythmiaTypes(atrial);
    sum(atrial, m_iAtrialTachy, m_AtrialTachyLengthInMillSec);
    LoadAlarmGroups(lethal, cardiac, technical);
    sum(lethal, m_iLethalAlarms, m_LethalAlarmsLengthInMillSec);
    sum(cardiac, m_iCardiaclAlarms, m_CardiacAlarmsLengthInMillSec);
    const std::pair<int, std::pair<std::int32_t*, std::int32_t*>> alarms[] = {
        {117, {&m_iAlarmVTach, &m_AlarmLengthVTach}},
        {119, {&m_iAlarmVFib, &m_AlarmLengthVFib}},
        {120, {&m_iAlarmAsystole, &m_AlarmLengthAsystole}},
        {134, {&m_iAlarmVTIrr, &m_AlarmLengthVTIrr}},
        {135, {&m_iAlarmPatAbrr, &m_AlarmLengthPatAbrr}},
        {121, {&m_iAlarmAfib, &m_AlarmLengthAfib}},
        {139, {&m_iAlarmQT, &m_AlarmLengthQT}},
        {140, {&m_iAlarmST, &m_AlarmLengthST}}};
    for (const auto& [type, fields] : alarms) {
        const Statistic s = get(types, type);
        *fields.first = int(s.count);
        *fields.second = int(s.lengthMs);
    }
    const bool saved = Save();
    m_bOutdated = false;
    return saved;
}

bool CQuorvelDBItem::UpdateFromRecording(CHolter& recording, const std::string& statusLine) {
    if (!FillFromRecording(recording, statusLine))
        return false;
    const std::string options = (boost::filesystem::path(m_DBItemFolderPath).parent_path() / "options").string();
    RemoveFileNoThrow(MakeMarkerPath(options, "Update_", m_DBItemIndex));
    std::ofstream reload(MakeMarkerPath(options, "Reload_", m_DBItemIndex), std::ios::trunc);
    return bool(reload);
}

} // namespace Velt::Editing
