// Cell texts of the recordings list and the order of its items when sorted by a column.
#include "casekeeper/core/ItemCells.h"
#include "casekeeper/core/ArchiveItems.h"
#include "casekeeper/core/JobResults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using ::testing::ElementsAre;

namespace Velt::CaseKeeper::Test {

namespace {

CQuorvelDBItem Item(int number, const std::string& first, const std::string& last, const std::string& start,
                    int lengthMs = 1000) {
    CQuorvelDBItem item;
    item.m_DBItemIndex = number;
    item.m_SubjectFirstName = first;
    item.m_SubjectLastName = last;
    item.m_RecordStartTime = start;
    item.m_LengthInMillSec = lengthMs;
    return item;
}

std::vector<int> SortedNumbers(std::vector<CQuorvelDBItem> items, std::int32_t column, bool ascending) {
    SortItemList(items, column, ascending);
    std::vector<int> numbers;
    for (const CQuorvelDBItem& item : items)
        numbers.push_back(item.m_DBItemIndex);
    return numbers;
}

TEST(ItemCells, TextsOfTheColumns) {
    CQuorvelDBItem item = Item(7, "", "Smith", "20240115080000.250", 25 * 3600 * 1000);
    item.m_iBeatsN = 120;
    item.m_fNoisePercent = 12.345f;
    item.m_sECGStatusExLong = "Beat Detection";
    const struct {
        std::int32_t id;
        const char* text;
    } cases[] = {
        {kItemNumber, "7"},
        {kItemSubjectName, "Smith"},
        {kItemDateTime, "15-Jan-2024 08:00:00.250"},
        {kItemLength, "1d 1h "},
        {14, "120"},
        {15, kToBeUpdatedText},
        {12, kToBeUpdatedText},
        {kItemNoisePercent, "12.35"},
        {kItemAnalysisLong, "Beat Detection"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetItemDataText(item, c.id, false), c.text) << c.id;

    item.m_SubjectFirstName = "Ada";
    item.m_RecordStartTime = "not a time";
    item.m_fNoisePercent = -1;
    EXPECT_EQ(GetItemDataText(item, kItemSubjectName, true), "ada smith");
    EXPECT_EQ(GetItemDataText(item, kItemDateTime, false), "not a time");
    EXPECT_EQ(GetItemDataText(item, kItemNoisePercent, false), kToBeUpdatedText);
    EXPECT_EQ(ArchiveDurationText(0), "0ms ");
    EXPECT_EQ(ArchiveDurationText(90 * 60 * 1000), "1h 30min ");
    EXPECT_EQ(ArchiveDurationText(24 * 3600 * 1000), "24h ");
    for (std::int32_t id : {-1, 40, 1000})
        EXPECT_THROW(GetItemDataText(item, id, false), std::invalid_argument) << id;
}

TEST(ItemCells, UnknownValuesSortLastAsCountsAndFirstAsShares) {
    std::vector<CQuorvelDBItem> items = {Item(1, "", "A", "1", 5000), Item(2, "", "B", "2", -1),
                                         Item(3, "", "C", "3", 3000)};
    items[0].m_fNoisePercent = 2.0f;
    items[1].m_fNoisePercent = -1.0f;
    items[2].m_fNoisePercent = 1.0f;
    EXPECT_THAT(SortedNumbers(items, kItemLength, true), ElementsAre(3, 1, 2));
    EXPECT_THAT(SortedNumbers(items, kItemLength, false), ElementsAre(2, 1, 3));
    EXPECT_THAT(SortedNumbers(items, kItemNoisePercent, true), ElementsAre(2, 3, 1));
    // A recording without length has no share; it sorts with the unknown ones instead of breaking the order.
    items[2].m_fNoisePercent = std::nanf("");
    EXPECT_THAT(SortedNumbers(items, kItemNoisePercent, true), ElementsAre(2, 3, 1));
}

TEST(ItemCells, TextsSortWithoutCaseAndTiesGoByStartThenNumber) {
    const std::vector<CQuorvelDBItem> items = {Item(4, "", "smith", "20240102"), Item(2, "", "baker", "20240101"),
                                               Item(3, "", "Smith", "20240101"), Item(1, "", "Adams", "20240103"),
                                               Item(5, "", "Smith", "20240101")};
    EXPECT_THAT(SortedNumbers(items, kItemSubjectName, true), ElementsAre(1, 2, 3, 5, 4));
    // Descending by name, the tie-break stays ascending.
    EXPECT_THAT(SortedNumbers(items, kItemSubjectName, false), ElementsAre(3, 5, 4, 2, 1));
    EXPECT_THAT(SortedNumbers(items, kItemDateTime, true), ElementsAre(2, 3, 5, 4, 1));
    EXPECT_THAT(SortedNumbers(items, kItemNumber, false), ElementsAre(5, 4, 3, 2, 1));
    const CItemComparer comparer(kItemNumber, false);
    EXPECT_FALSE(comparer(items[0], items[0]));
}

TEST(JobResults, CountsSuccessesErrorsAndOtherStatuses) {
    CJobResults results;
    results.Add(12, CJobResults::kError, "failed");
    results.Add(3, CJobResults::kSuccess, "Deleted");
    results.Add(4, 2, "odd");
    results.BuildTexts();
    EXPECT_EQ(results.ErrorCount, 1);
    EXPECT_EQ(results.SuccessCount, 2);
    EXPECT_EQ(results.ErrorText, "[12]\tfailed\r\n");
    EXPECT_EQ(results.SuccessText, "[3]\tDeleted\r\n[4]\todd\r\n");
    EXPECT_EQ(results.StatusText(0), "ERROR");
    EXPECT_EQ(results.StatusText(2), "");
    EXPECT_EQ(results.NumberText(9), "0");
    results.Add(5, CJobResults::kError, "again");
    EXPECT_FALSE(results.TextsBuilt);
    results.BuildTexts();
    EXPECT_EQ(results.ErrorCount, 2);
}

} // namespace

} // namespace Velt::CaseKeeper::Test
