#pragma once
// The text of every cell of the recordings list and of the archive's CSV export (one item datum chosen by an item
// data identifier), and the order of the items when the list is sorted by a column: numbers as numbers, times by
// their stored text, other texts without regard to case, with fixed tie-breaks so that the order is total.

#include "casekeeper/core/Options.h"
#include "model/editing/ArchiveItem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::CaseKeeper {

using Editing::CQuorvelDBItem;

// "TBU (*)": a value not known yet (stored as -1).
inline constexpr const char* kToBeUpdatedText = "TBU (*)";
inline constexpr const char* kCellTimeFormat = "%d-%b-%Y %H:%M:%S.%f";

// The text of the datum; lower case (ASCII) when asked, for sorting and filtering. std::invalid_argument "Invalid
// itemDataReq" for an unknown data id.
std::string GetItemDataText(const CQuorvelDBItem& item, std::int32_t dataId, bool lowerCase);

// What an item is sorted by for one column, computed once per item.
struct SItemSortKey {
    std::uint32_t number = 0; // the datum of a numeric column (-1 counts as the largest)
    float fraction = 0;       // "% Noise" (-1 and undefined values count as the smallest)
    std::string text;         // the lower-case cell text of a text column, or the stored start time
    std::string startTime;    // the tie-break: stored start time, then item number
    std::uint32_t index = 0;
};

// The ordering of the list: true when x stands before y. Keys are made by MakeKey for the same data id.
class CItemComparer {
public:
    CItemComparer(std::int32_t dataId, bool ascending) : m_DataId(dataId), m_bAscending(ascending) {}

    bool operator()(const CQuorvelDBItem& x, const CQuorvelDBItem& y) const;
    bool operator()(const SItemSortKey& x, const SItemSortKey& y) const;
    SItemSortKey MakeKey(const CQuorvelDBItem& item) const;

private:
    std::int32_t m_DataId;
    bool m_bAscending;
};

// Sorts the items by the column with the comparer above, making each item's key only once.
void SortItemList(std::vector<CQuorvelDBItem>& items, std::int32_t dataId, bool ascending);

} // namespace Velt::CaseKeeper
