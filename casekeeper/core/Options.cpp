#include "casekeeper/core/Options.h"

#include "vcore/Serializer.h"
#include "vcore/VeltGuid.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include <filesystem>
#include <fstream>

namespace Velt::CaseKeeper {

namespace {

struct SCatalogueRow {
    std::int32_t dataId;
    const char* label;
    std::int32_t format;
    std::int32_t width;
    bool visible;
};

constexpr int kCount = 40, kLength = 100;

// The catalogue in its default order.
constexpr SCatalogueRow kCatalogue[] = {
    {0, "N", 2, 40, true},
    {1, "ID", 0, 60, true},
    {2, "Subject Name", 0, 190, true},
    {39, "Visit", 0, 60, false},
    // Wide enough for a whole date with its milliseconds ("15-Jan-2024 08:00:00.000") in the list's font.
    {3, "Date/Time", 0, 170, true},
    {4, "Length", 0, 70, true},
    {5, "Leads", 0, 40, true},
    {6, "Hz", 0, 40, true},
    {7, "Type", 0, 60, true},
    {8, "Status", 0, 100, true},
    {9, "Analysis", 0, 80, true},
    {11, "# Noise", 0, kCount, false},
    {12, "Noise Length", 0, kLength, false},
    {13, "% Noise", 0, kCount, false},
    {14, "# N", 0, kCount, false},
    {15, "# V", 0, kCount, false},
    {16, "# S", 0, kCount, false},
    {17, "# ATA", 0, kCount, false},
    {18, "ATA Length", 0, kLength, false},
    {19, "# Lethal Alarms", 0, kCount, false},
    {20, "Lethal Alarms Length", 0, kLength, false},
    {21, "# Cardiac Alarms", 0, kCount, false},
    {22, "Cardiac Alarms Length", 0, kLength, false},
    {23, "# VTach", 0, kCount, false},
    {31, "VTach Length", 0, kLength, false},
    {24, "# VFib", 0, kCount, false},
    {32, "VFib Length", 0, kLength, false},
    {25, "# Asystole", 0, kCount, false},
    {33, "Asystole Length", 0, kLength, false},
    {26, "# Irregular VT", 0, kCount, false},
    {34, "Irregular VT Length", 0, kLength, false},
    {27, "# PAT with aberrance", 0, kCount, false},
    {35, "PAT with aberrance Length", 0, kLength, false},
    {28, "# AFib", 0, kCount, false},
    {36, "AFib Length", 0, kLength, false},
    {29, "# QT", 0, kCount, false},
    {37, "QT Length", 0, kLength, false},
    {30, "# ST", 0, kCount, false},
    {38, "ST Length", 0, kLength, false},
};

std::string FileIn(const std::string& folder, const char* name) {
    return (std::filesystem::path(folder) / name).string();
}

void WriteOptionsFile(const COptions& options, const std::string& configFolder) {
    try {
        Core::CSerializer<1> writer(FileIn(configFolder, kOptionsFileName));
        writer.Serialize(options, "FileMngOptions");
        writer.Close();
    } catch (const std::exception&) {
        // Not reported: the next start finds the options saved before.
    }
}

} // namespace

std::vector<CPatientListColumn> DefaultColumns() {
    std::vector<CPatientListColumn> columns;
    columns.reserve(std::size(kCatalogue));
    for (const SCatalogueRow& row : kCatalogue)
        columns.emplace_back(row.label, row.format, row.width, row.dataId, row.visible);
    return columns;
}

std::string GetItemDataLabel(std::int32_t dataId) {
    for (const SCatalogueRow& row : kCatalogue)
        if (row.dataId == dataId)
            return row.label;
    return {};
}

CPatientListColumn GetVisibleColumn(const std::vector<CPatientListColumn>& columns, int position) {
    int visible = 0;
    for (const CPatientListColumn& column : columns)
        if (column.bVisible && visible++ == position)
            return column;
    throw std::runtime_error("invalid iIndex");
}

void StoreVisibleWidths(std::vector<CPatientListColumn>& columns, const std::vector<std::int32_t>& widths) {
    std::size_t next = 0;
    for (CPatientListColumn& column : columns)
        if (column.bVisible && next < widths.size())
            column.Width = widths[next++];
}

int MoveColumn(std::vector<CPatientListColumn>& columns, int position, int step) {
    const int target = position + step;
    if (position < 0 || position >= int(columns.size()) || target < 0 || target >= int(columns.size()))
        return position;
    std::swap(columns[std::size_t(position)], columns[std::size_t(target)]);
    return target;
}

void COptions::ClickSortColumn(std::int32_t dataId) {
    if (dataId == LastSortingColumn) {
        LastSortingAscending = !LastSortingAscending;
    } else {
        LastSortingColumn = dataId;
        LastSortingAscending = true;
    }
}

template <class Archive> void CPatientListColumn::serialize(Archive& archive, unsigned) {
    archive& bVisible& Label& Format& Width& DataId;
}
// Made here for the text archives of the options file and of other callers; an optimised build would otherwise keep
// only the copies it inlined.
template void CPatientListColumn::serialize<boost::archive::text_oarchive>(boost::archive::text_oarchive&, unsigned);
template void CPatientListColumn::serialize<boost::archive::text_iarchive>(boost::archive::text_iarchive&, unsigned);

template <class Archive> void COptions::serialize(Archive& archive, unsigned version) {
    archive& LastUsedDatabasesList& LastAccessDirectory& LastLoadFileType& LastUsedDatabase& bRemoveRecordAfertImport&
        bRunAnalisysAfertImport& LastSortingColumn& LastSortingAscending& LoggerActive& Maximized;
    if (version >= 1)
        archive& Columns;
    if (version >= 3)
        archive& UseSessionFile;
    else
        UseSessionFile = false;
    if (version >= 4)
        archive& InstanceGUID;
    else
        InstanceGUID = Core::CVeltGuid().ToString(false);
    // Only the current layout of the list is trusted; older files get the catalogue back.
    if (Archive::is_loading::value && version < 5)
        Columns = DefaultColumns();
}

void COptions::Defaults() {
    const std::string identity = InstanceGUID;
    *this = COptions();
    InstanceGUID = identity;
}

void COptions::Load(const std::string& configFolder) {
    Defaults();
    const std::string path = FileIn(configFolder, kOptionsFileName);
    bool opened = false;
    {
        std::ifstream probe(path, std::ios::binary);
        opened = bool(probe);
    }
    if (opened) {
        try {
            Core::CDeserializer<1> reader(path);
            reader.Deserialize(*this, "FileMngOptions");
        } catch (const std::exception&) {
            Defaults();
        }
        std::ifstream marker(FileIn(configFolder, kStartupMarkerName), std::ios::binary);
        ShowAtStartup = bool(marker);
    }
    if (InstanceGUID.empty()) {
        // Kept at once: job files this instance writes are claimed by its identity, and a run that is killed must
        // find them again at the next start.
        InstanceGUID = Core::CVeltGuid().ToString(false);
        WriteOptionsFile(*this, configFolder);
    }
}

void COptions::Save(const std::string& configFolder) const {
    WriteOptionsFile(*this, configFolder);
    const std::string marker = FileIn(configFolder, kStartupMarkerName);
    if (ShowAtStartup) {
        std::ofstream file(marker, std::ios::binary | std::ios::trunc);
    } else {
        std::error_code ignored;
        std::filesystem::remove(marker, ignored);
    }
}

} // namespace Velt::CaseKeeper
