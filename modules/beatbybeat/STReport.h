#pragma once
// The ST parts of the report without drawing: the table of ST episodes and its split into report pages.

#include <string>
#include <vector>

namespace Velt {
class CHolterBase;
}

namespace Velt::BeatByBeat {

using TextTable = std::vector<std::vector<std::string>>;

// Cuts a table (row 0 the header) into pages of at most maxRows rows (the header included) and maxColumns columns,
// appended to pages in reading order: every page starts with the header row, and every column group after the first
// starts with the keyColumns leading columns. Rows are read up to the header's length (missing cells are empty).
// maxRows below 2 or keyColumns not below maxColumns give one page of the whole table.
void SplitTable(int maxColumns, int maxRows, TextTable table, std::vector<TextTable>& pages, int keyColumns);

// The ST episode table: the header ("Onset", "Duration", "Max(uV)", "Channel", "HR mean"), then one row per
// elevation episode and then per depression episode, in the annotation set's order. The heart rate is the episode's
// average.
TextTable BuildSTTable(CHolterBase& recording);

} // namespace Velt::BeatByBeat
