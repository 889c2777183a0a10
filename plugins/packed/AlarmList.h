#pragma once
// Alarm lists beside a compressed recording: comma-separated text files, one alarm per line after a header line,
// each with a label and its start and end date and time. The shared settings file "AlarmsMapping.ini" beside the
// reader plug-in may rename the two lists and replace the mapping from label prefixes to annotation types.

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Velt::PluginSystem {

inline constexpr const char* kAlarmSettingsFileName = "AlarmsMapping.ini";

// (label prefix, annotation type name) in the order they are tried.
using AlarmMapping = std::vector<std::pair<std::string, std::string>>;

// The built-in mapping ("VTach" -> "AT_ALARM_VTACH", ...).
const AlarmMapping& DefaultAlarmMapping();

// The settings of the alarm lists: the file names of the reference and test lists ("Alarms.csv", "Alarms2.csv"
// unless the settings file names others) and the mapping (the settings file's section "ALARM_MAPPING" when it has
// one, else the built-in mapping). A missing or unreadable settings file gives the defaults.
struct CAlarmSettings {
    std::string m_ReferenceFileName = "Alarms.csv";
    std::string m_TestFileName = "Alarms2.csv";
    AlarmMapping m_Mapping = DefaultAlarmMapping();

    static CAlarmSettings Load(const std::string& settingsPath);
};

// An alarm time: "month/day/year hour:minute:second" with an optional AM or PM, or "year-month-day
// hour:minute:second" on a 24-hour clock (this form wins when a text has both "/" and "-"). Fields the text does not
// give are 0. Raises std::runtime_error for a text that gives no valid time.
boost::posix_time::ptime ParseAlarmTime(const std::string& text);

} // namespace Velt::PluginSystem
