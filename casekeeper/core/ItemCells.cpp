#include "casekeeper/core/ItemCells.h"

#include "casekeeper/core/ArchiveItems.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace Velt::CaseKeeper {

namespace {

enum class EKind { Number, Count, Duration, Fraction, Text, StartTime };

// The numeric datum of the count and length columns; null for every other id.
const std::int32_t* NumericField(const CQuorvelDBItem& item, std::int32_t dataId) {
    switch (dataId) {
    case 4:
        return &item.m_LengthInMillSec;
    case 5:
        return &item.m_nLeads;
    case 6:
        return &item.m_nSampleRate;
    case 11:
        return &item.m_iNumberOfNoises;
    case 12:
        return &item.m_NoiseLengthInMillSec;
    case 14:
        return &item.m_iBeatsN;
    case 15:
        return &item.m_iBeatsV;
    case 16:
        return &item.m_iBeatsS;
    case 17:
        return &item.m_iAtrialTachy;
    case 18:
        return &item.m_AtrialTachyLengthInMillSec;
    case 19:
        return &item.m_iLethalAlarms;
    case 20:
        return &item.m_LethalAlarmsLengthInMillSec;
    case 21:
        return &item.m_iCardiaclAlarms;
    case 22:
        return &item.m_CardiacAlarmsLengthInMillSec;
    case 23:
        return &item.m_iAlarmVTach;
    case 24:
        return &item.m_iAlarmVFib;
    case 25:
        return &item.m_iAlarmAsystole;
    case 26:
        return &item.m_iAlarmVTIrr;
    case 27:
        return &item.m_iAlarmPatAbrr;
    case 28:
        return &item.m_iAlarmAfib;
    case 29:
        return &item.m_iAlarmQT;
    case 30:
        return &item.m_iAlarmST;
    case 31:
        return &item.m_AlarmLengthVTach;
    case 32:
        return &item.m_AlarmLengthVFib;
    case 33:
        return &item.m_AlarmLengthAsystole;
    case 34:
        return &item.m_AlarmLengthVTIrr;
    case 35:
        return &item.m_AlarmLengthPatAbrr;
    case 36:
        return &item.m_AlarmLengthAfib;
    case 37:
        return &item.m_AlarmLengthQT;
    case 38:
        return &item.m_AlarmLengthST;
    default:
        return nullptr;
    }
}

bool IsDuration(std::int32_t dataId) {
    return dataId == 4 || dataId == 12 || dataId == 18 || dataId == 20 || dataId == 22 ||
           (dataId >= 31 && dataId <= 38);
}

EKind SortKind(std::int32_t dataId) {
    if (dataId == kItemNumber)
        return EKind::Number;
    if (dataId == kItemDateTime)
        return EKind::StartTime;
    if (dataId == kItemNoisePercent)
        return EKind::Fraction;
    if (NumericField(CQuorvelDBItem(), dataId))
        return IsDuration(dataId) ? EKind::Duration : EKind::Count;
    return EKind::Text;
}

std::string CountText(std::int32_t value) {
    return value == -1 ? kToBeUpdatedText : std::to_string(std::uint32_t(value));
}

std::string DurationText(std::int32_t value) {
    if (value == -1)
        return kToBeUpdatedText;
    const std::string text = ArchiveDurationText(value);
    return text.empty() ? "00:00:00" : text;
}

// "%.2f" in the classic form, whatever the user's locale.
std::string FractionText(float value) {
    if (!(value > -1.0f))
        return kToBeUpdatedText;
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string(kToBeUpdatedText);
}

void ToLower(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
}

} // namespace

// The table of cells, one datum per id.
std::string GetItemDataText(const CQuorvelDBItem& item, std::int32_t dataId, bool lowerCase) {
    std::string text;
    if (const std::int32_t* value = NumericField(item, dataId)) {
        text = IsDuration(dataId) ? DurationText(*value) : CountText(*value);
    } else {
        switch (dataId) {
        case kItemNumber:
            text = std::to_string(std::uint32_t(item.m_DBItemIndex));
            break;
        case kItemSubjectId:
            text = item.m_SubjectID;
            break;
        case kItemSubjectName:
            text = !item.m_SubjectFirstName.empty() && !item.m_SubjectLastName.empty()
                       ? item.m_SubjectFirstName + " " + item.m_SubjectLastName
                       : item.m_SubjectFirstName + item.m_SubjectLastName;
            break;
        case kItemDateTime:
            text = GetStartTimeText(item, kCellTimeFormat);
            break;
        case kItemType:
            text = item.m_ECGFormat;
            break;
        case kItemStatus:
            text = item.m_sECGStatus;
            break;
        case kItemAnalysis:
            text = item.m_sECGStatusEx;
            break;
        case kItemAnalysisLong:
            text = item.m_sECGStatusExLong;
            break;
        case kItemNoisePercent:
            text = FractionText(item.m_fNoisePercent);
            break;
        case kItemVisit:
            text = item.m_sVisit;
            break;
        default:
            throw std::invalid_argument("Invalid itemDataReq");
        }
    }
    if (lowerCase)
        ToLower(text);
    return text;
}

SItemSortKey CItemComparer::MakeKey(const CQuorvelDBItem& item) const {
    SItemSortKey key;
    key.index = std::uint32_t(item.m_DBItemIndex);
    key.startTime = item.m_RecordStartTime;
    switch (SortKind(m_DataId)) {
    case EKind::Number:
        break;
    case EKind::StartTime:
        key.text = item.m_RecordStartTime;
        break;
    case EKind::Count:
    case EKind::Duration:
        key.number = std::uint32_t(*NumericField(item, m_DataId));
        break;
    // An undefined share (a recording without length) sorts with the unknown ones, so the order stays total.
    case EKind::Fraction:
        key.fraction = std::isnan(item.m_fNoisePercent) ? -1.0f : item.m_fNoisePercent;
        break;
    case EKind::Text:
        key.text = GetItemDataText(item, m_DataId, true);
        break;
    }
    return key;
}

bool CItemComparer::operator()(const SItemSortKey& x, const SItemSortKey& y) const {
    int order = 0;
    switch (SortKind(m_DataId)) {
    case EKind::Number:
        return m_bAscending ? x.index < y.index : y.index < x.index;
    case EKind::Count:
    case EKind::Duration:
        order = x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
        break;
    case EKind::Fraction:
        order = x.fraction < y.fraction ? -1 : x.fraction > y.fraction ? 1 : 0;
        break;
    case EKind::StartTime:
    case EKind::Text:
        order = x.text.compare(y.text);
        break;
    }
    if (order != 0)
        return m_bAscending ? order < 0 : order > 0;
    // The tie-break is ascending whatever the direction.
    if (const int byTime = x.startTime.compare(y.startTime); byTime != 0)
        return byTime < 0;
    return x.index < y.index;
}

bool CItemComparer::operator()(const CQuorvelDBItem& x, const CQuorvelDBItem& y) const {
    return (*this)(MakeKey(x), MakeKey(y));
}

void SortItemList(std::vector<CQuorvelDBItem>& items, std::int32_t dataId, bool ascending) {
    const CItemComparer comparer(dataId, ascending);
    std::vector<SItemSortKey> keys;
    keys.reserve(items.size());
    for (const CQuorvelDBItem& item : items)
        keys.push_back(comparer.MakeKey(item));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return comparer(keys[a], keys[b]); });
    std::vector<CQuorvelDBItem> sorted;
    sorted.reserve(items.size());
    for (std::size_t position : order)
        sorted.push_back(std::move(items[position]));
    items = std::move(sorted);
}

} // namespace Velt::CaseKeeper
