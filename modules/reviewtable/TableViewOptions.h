#pragma once
// The settings of one table of the table page: the shown columns by name, the time bins and their start, the
// averaging window of the per-beat heart rate, the Day, Night and T3 periods, the clock time at which a new day
// starts and the folder of the last export. The page keeps one record for ordinary recordings and one for recordings
// of the day-by-day analysis, both in the option file "ReviewTable.txt" (an XML archive).

#include "vcore/VeltColorref.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/serialization/version.hpp>

#include <map>
#include <string>

namespace Velt::ReviewTable {

class CTableViewOptions {
public:
    CTableViewOptions();
    virtual ~CTableViewOptions() = default;
    CTableViewOptions(const CTableViewOptions&) = default;
    CTableViewOptions& operator=(const CTableViewOptions&) = default;

    // Every field but the selection colour to its default; the column keys to their ordinary choice.
    void SetDefaults();
    // The multiday table's column choice, daily bins from midnight and the analysed column on; the periods, the
    // day change time, the StDev and Bg/Tg choices and the export folder are kept.
    void SetLongDefaults();
    // Inserts the key with the value only when the map lacks it; true when it was inserted.
    bool AddColumnIfAbsent(const std::string& name, bool shown);
    // Whether the map holds the key as shown.
    bool IsShown(const std::string& name) const;
    // The key's value, added as hidden when the map lacks it.
    bool& Column(const std::string& name) { return columnVis.try_emplace(name, false).first->second; }

    template <class Archive> void serialize(Archive& archive, unsigned int version);

    std::map<std::string, bool> columnVis;
    int timeBin = 60;
    int binInitialMinutes = 0;
    int binInitialSeconds = 0;
    int HRAvrWindow = 10;
    bool showHrinBPM = false;
    bool showStDev = true;
    bool showAnalizedTime = true;
    bool showBgTg = true;
    Core::ColorRef selectionColour = 0x00FF0000;
    bool enableCustomPeriod = false;
    boost::posix_time::time_duration DayTimeStart, DayTimeEnd;
    boost::posix_time::time_duration NightTimeStart, NightTimeEnd;
    boost::posix_time::time_duration CustomTimeStart, CustomTimeEnd;
    bool useCustomDayChangeTime = false;
    boost::posix_time::time_duration CustomDayChangeTime;
    std::string lastExportDir;
};

// The page's two records as the option file holds them (class version 1).
struct CTableReviewOptions {
    CTableViewOptions normalOptions;
    CTableViewOptions longOptions;
    // Set once a load has begun reading the records.
    bool read = false;

    CTableReviewOptions() { longOptions.SetLongDefaults(); }
    template <class Archive> void serialize(Archive& archive, unsigned int version);
};

// The root names of the option file: the options command writes the first, the page the second; either is read.
inline constexpr const char* kOptionsRootName = "TableReviewOptions";
inline constexpr const char* kPageOptionsRootName = "TableReviewOptionsLong";
inline constexpr const char* kOptionsFileName = "ReviewTable.txt";

// Reads both records; what a damaged file holds before the damage stays read. False when the file cannot be opened
// or an element could not be read.
bool LoadTableReviewOptions(const std::string& path, CTableReviewOptions& options);
// Writes both records under the root name; false (and the previous file kept) when the file cannot be written.
bool SaveTableReviewOptions(const std::string& path, const CTableReviewOptions& options, const char* rootName);

// The number of whole minutes a bin may last: from one minute to a day.
inline constexpr int kMaxTimeBin = 1440;
bool IsValidTimeBin(int minutes);

} // namespace Velt::ReviewTable

BOOST_CLASS_VERSION(Velt::ReviewTable::CTableViewOptions, 7)
BOOST_CLASS_VERSION(Velt::ReviewTable::CTableReviewOptions, 1)
