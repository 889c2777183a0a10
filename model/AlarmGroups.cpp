#include "model/AlarmGroups.h"

#include "model/AnnotationTypes.h"
#include "model/FileSearch.h"
#include "model/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace Velt {

using namespace AnnotationSpecification;

void ParseAnnotationTypeList(const std::string& text, AnnotationTypeGroup& types) {
    types.clear();
    std::string compact = text;
    compact.erase(std::remove(compact.begin(), compact.end(), ' '), compact.end());
    std::stringstream items(compact);
    std::string item;
    while (std::getline(items, item, ',')) {
        try {
            types.insert(int(GetAnnotationTypeFromName(item)));
        } catch (const std::runtime_error&) {
            // A name the suite does not know (a list written by a newer version, a typing slip) adds no type: the
            // groups hold the types that exist.
        }
    }
}

void LoadAlarmGroups(AnnotationTypeGroup& lethal, AnnotationTypeGroup& cardiac, AnnotationTypeGroup& technical,
                     const std::string& mappingFile) {
    lethal = {AT_ALARM_VTACH, AT_ALARM_VFIB, AT_ALARM_ASYSTOLE, AT_ALARM_VT_IRREGULAR, AT_ALARM_PAT_ABERRANCE};
    cardiac = {AT_ALARM_V_GREATER, AT_ALARM_AFIB,  AT_ALARM_BIGEMINY,    AT_ALARM_TRIGEMNY,    AT_ALARM_PVC,
               AT_ALARM_PAUSE,     AT_ALARM_HR,    AT_ALARM_ACC,         AT_ALARM_BRADYCARDIA, AT_ALARM_COUPLET,
               AT_ALARM_VPACE,     AT_ALARM_APACE, AT_ALARM_TACHYCARDIA, AT_ALARM_QT,          AT_ALARM_ST};
    technical = {AT_ALARM_ECG_LEAD_FAIL, AT_ALARM_ARTIFACT, AT_ALARM_RESP_FAIL, AT_ALARM_ARRHYTMIA_SUSPEND};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(mappingFile, ec))
        return;
    const CIniFile ini(mappingFile);
    std::string lethalText = ini.GetValue("LETHAL", "ALARMS_GROUP");
    if (lethalText.empty())
        lethalText = ini.GetValue("LETAHL", "ALARMS_GROUP");
    std::string cardiacText = ini.GetValue("CARDIAC", "ALARMS_GROUP");
    if (cardiacText.empty())
        cardiacText = ini.GetValue("CARDICAC", "ALARMS_GROUP");
    const std::string technicalText = ini.GetValue("TECH", "ALARMS_GROUP");
    ParseAnnotationTypeList(lethalText, lethal);
    ParseAnnotationTypeList(cardiacText, cardiac);
    ParseAnnotationTypeList(technicalText, technical);
}

void LoadAlarmGroups(AnnotationTypeGroup& lethal, AnnotationTypeGroup& cardiac, AnnotationTypeGroup& technical) {
    std::string folder;
    GetExecutableFolder(nullptr, folder);
    LoadAlarmGroups(lethal, cardiac, technical,
                    (std::filesystem::path(folder) / "Plugins" / "AlarmsMapping.ini").string());
}

void GetAtrialArrhythmiaTypes(AnnotationTypeGroup& types) {
    types = {AT_AFIB, AT_ATRIAL_FLUTTER, AT_ATRIAL_TACHYCARDIA};
}

} // namespace Velt
