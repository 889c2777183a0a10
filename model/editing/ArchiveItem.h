#pragma once
// The archive item of a recording: the summary in its item folder ("data_<n>", file "data.velt") that the archive
// lists without opening the recording, with the marker files that tell the archive to reload an item.

#include <boost/property_tree/ptree_fwd.hpp>
#include <boost/serialization/version.hpp>

#include <cstdint>
#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::Editing {

class CQuorvelDBItem {
public:
    CQuorvelDBItem() = default;
    // Reads the item of the folder; "Invalid DB Item Folder" when the folder is not an item folder.
    explicit CQuorvelDBItem(const std::string& folder);

    void Clear();
    bool ReadIndexFromFolder();
    void Load();
    void LoadFromPropertyTree(const boost::property_tree::ptree& tree);
    // Writes the item file (through a temporary file); false, with the former file kept, on any failure.
    bool Save();
    int ComputeLength();
    // Fills the item from an opened recording (times, leads, format, subject and visit, counts) and its session's
    // status line, then saves it; false when the item could not be written.
    bool FillFromRecording(CHolter& recording, const std::string& statusLine);
    // Fills and saves, then replaces the update marker by a reload marker; no reload marker after a failed save.
    bool UpdateFromRecording(CHolter& recording, const std::string& statusLine);

    static std::string MakeMarkerPath(const std::string& optionsFolder, const std::string& word, int index);
    std::string ItemFilePath() const;

    template <class Archive> void serialize(Archive& archive, unsigned version);

    std::string m_DBItemFolderPath;
    std::int32_t m_DBItemIndex = 0;
    std::string m_DBItem_ECGFileName;
    std::string m_RecordStartTime;
    std::string m_RecordEndTime;
    std::int32_t m_LengthInMillSec = 0;
    std::int32_t m_nLeads = 0;
    std::int32_t m_nSampleRate = 0;
    std::string m_ECGFormat;
    std::string m_sECGStatus;
    std::string m_sECGStatusEx;
    std::string m_sECGStatusExLong;
    std::string m_sVisit;
    std::string m_SubjectID;
    std::string m_SubjectFirstName;
    std::string m_SubjectLastName;
    std::int32_t m_iNumberOfNoises = -1;
    std::int32_t m_NoiseLengthInMillSec = -1;
    float m_fNoisePercent = -1.0f;
    std::int32_t m_iBeatsN = -1, m_iBeatsV = -1, m_iBeatsS = -1;
    std::int32_t m_iAtrialTachy = -1, m_AtrialTachyLengthInMillSec = -1;
    std::int32_t m_iLethalAlarms = -1, m_LethalAlarmsLengthInMillSec = -1;
    std::int32_t m_iCardiaclAlarms = -1, m_CardiacAlarmsLengthInMillSec = -1;
    std::int32_t m_iAlarmVTach = -1, m_AlarmLengthVTach = -1;
    std::int32_t m_iAlarmVFib = -1, m_AlarmLengthVFib = -1;
    std::int32_t m_iAlarmAsystole = -1, m_AlarmLengthAsystole = -1;
    std::int32_t m_iAlarmVTIrr = -1, m_AlarmLengthVTIrr = -1;
    std::int32_t m_iAlarmPatAbrr = -1, m_AlarmLengthPatAbrr = -1;
    std::int32_t m_iAlarmAfib = -1, m_AlarmLengthAfib = -1;
    std::int32_t m_iAlarmQT = -1, m_AlarmLengthQT = -1;
    std::int32_t m_iAlarmST = -1, m_AlarmLengthST = -1;
    bool m_bValid = false;
    bool m_bOutdated = false;
};

} // namespace Velt::Editing

BOOST_CLASS_VERSION(Velt::Editing::CQuorvelDBItem, 4)
