#include "plugins/packed/AlarmList.h"

#include "model/IniFile.h"

#include "aecg/FdaDateTime.h"
#include "model/TextFormat.h"

#include <cstdio>
#include <filesystem>

namespace Velt::PluginSystem {

const AlarmMapping& DefaultAlarmMapping() {
    static const AlarmMapping mapping = {
        {"VTach", "AT_ALARM_VTACH"},
        {"VT>", "AT_ALARM_V_GREATER"},
        {"VFib", "AT_ALARM_VFIB"},
        {"Asystole", "AT_ALARM_ASYSTOLE"},
        {"PVC", "AT_ALARM_PVC"},
        {"HR", "AT_ALARM_HR"},
        {"Brady", "AT_ALARM_BRADYCARDIA"},
        {"Trigeminy", "AT_ALARM_TRIGEMNY"},
        {"ACC", "AT_ALARM_ACC"},
        {"AFib", "AT_ALARM_AFIB"},
        {"Bigeminy", "AT_ALARM_BIGEMINY"},
        {"Pause", "AT_ALARM_PAUSE"},
        {"Couplet", "AT_ALARM_COUPLET"},
        {"Artifact", "AT_ALARM_ARTIFACT"},
        {"Ecg Lead", "AT_ALARM_ECG_LEAD_FAIL"},
        {"Resp Lead", "AT_ALARM_RESP_FAIL"},
        {"Arr Suspe", "AT_ALARM_ARRHYTMIA_SUSPEND"},
        {"VTac", "AT_ALARM_VTACH"},
        {"PATw/Aber", "AT_ALARM_PAT_ABERRANCE"},
        {"IRREGVT", "AT_ALARM_VT_IRREGULAR"},
    };
    return mapping;
}

CAlarmSettings CAlarmSettings::Load(const std::string& settingsPath) {
    CAlarmSettings settings;
    std::error_code ec;
    if (settingsPath.empty() || !std::filesystem::is_regular_file(settingsPath, ec))
        return settings;
    try {
        const CIniFile ini(settingsPath);
        // Only a file name: the lists always lie beside the recording.
        const auto fileName = [&](const char* key, std::string& out) {
            const std::string name =
                std::filesystem::path(GetIniString(key, ini.GetTree(), "ALARMS_FILENAMES")).filename().string();
            if (!name.empty())
                out = name;
        };
        fileName("REFERENCE", settings.m_ReferenceFileName);
        fileName("TEST", settings.m_TestFileName);
        // The settings file serves other parts of the system too; one without a mapping keeps the built-in one.
        if (ini.HasSection("ALARM_MAPPING"))
            ini.GetSection("ALARM_MAPPING", settings.m_Mapping);
    } catch (const std::exception&) {
        return CAlarmSettings();
    }
    return settings;
}

boost::posix_time::ptime ParseAlarmTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.find('/') != std::string::npos) {
        std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute, &second);
        // A 12-hour clock only where the text says so; a time without AM or PM is taken as written.
        if (text.find("PM") != std::string::npos && hour != 12)
            hour += 12;
        else if (text.find("AM") != std::string::npos && hour == 12)
            hour = 0;
    }
    if (text.find('-') != std::string::npos) {
        year = month = day = hour = minute = second = 0;
        std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    }
    const std::string stamp = FormatText("%04d%02d%02d%02d%02d%02d.000", year, month, day, hour, minute, second);
    Aecg::CFdaDateTime time;
    time.DecodeDate(stamp.c_str());
    if (!time.IsSet())
        throw std::runtime_error("Invalid alarm time: " + text);
    return time.GetTime();
}

} // namespace Velt::PluginSystem
