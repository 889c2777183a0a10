// The texts of the measures table: value formats, headings parsed back to measure and lead, file names, and the
// ST columns of a run of beat measures.

#include "modules/measuregrid/MeasuresTable.h"

#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "modules/beatbybeat/BeatMeasures.h"
#include "tests/modules/beatbybeat/BeatMeasuresHost.h"
#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace Velt;
using namespace Velt::MeasureGrid;

TEST(MeasuresTable, ValueTexts) {
    const std::pair<double, const char*> cases[] = {
        {9.996, "10.00"}, {10, "10"}, {-0.5, "-0.50"}, {412.4, "412"}, {0, "0.00"}, {kInvalidMeasure, "-"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatMeasure(value), text) << value;
}

TEST(MeasuresTable, HeadingsNameTheirMeasureAndLead) {
    const CLeadID vm(LeadSpecification::LEAD_SPECIFICATION(-9), "VM");
    const CLeadID second(LeadSpecification::LEAD_SPECIFICATION(2), "II");
    const std::vector<CLeadID> leads{vm, second};
    CLeadID lead;
    CAnnotationID id;
    ParseColumnLabel("QT (II)", leads, lead, id);
    EXPECT_EQ(lead.GetLabel(), "II");
    EXPECT_EQ(id.GetLabel(), "QT");
    EXPECT_EQ(id.GetMode(), AnnotationSpecification::AM_NUMERIC);
    // Without "(" the whole label is the measure; "RR" reads the vector-magnitude (absent) lead.
    ParseColumnLabel("RR", leads, lead, id);
    EXPECT_EQ(lead.GetLabel(), "VM");
    EXPECT_EQ(id.GetLabel(), "RR");
    // A lead the page does not show falls back to "VM"; an unknown measure is "Unknown".
    ParseColumnLabel("Nonsense (V9)", leads, lead, id);
    EXPECT_EQ(lead.GetLabel(), "VM");
    EXPECT_EQ(id.GetLabel(), "Unknown");
}

TEST(MeasuresTable, FileNamesStayInTheFolder) {
    EXPECT_EQ(GroupFileName("/out", "/data/rec.ecg", "Time 60s"), "/out/rec.ecg_Time 60s_Measures.csv");
    for (const char* group : {"../up", "a/b", "a\\b", ".."})
        EXPECT_EQ(GroupFileName("/out", "/data/rec.ecg", group), "") << group;
}

TEST(MeasuresTableOptions, TheLastFolderRoundTripsAndADamagedFileChangesNothing) {
    Velt::TestSupport::CTempFolder folder("measuregrid-options");
    const std::string path = folder.File("MeasureGrid.txt");
    Velt::MeasureGrid::CTableViewOptions options;
    options.LasUsedDir = "/data/exports & more";
    ASSERT_TRUE(options.Save(path));
    Velt::MeasureGrid::CTableViewOptions read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.LasUsedDir, options.LasUsedDir);
    for (const char* damaged : {"", "<?xml version=\"1.0\"?><nothing/>", "not xml at all"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_FALSE(read.Load(path)) << damaged;
        EXPECT_EQ(read.LasUsedDir, options.LasUsedDir) << damaged;
    }
    EXPECT_FALSE(read.Load(folder.File("missing.txt")));
    EXPECT_FALSE(options.Save(folder.File("no/such/folder/MeasureGrid.txt")));
}

// A run of beat measures on ten minutes of three leads with an ST elevation of 200 uV from the fifth to the sixth
// minute: with ST analysis available the table's ST columns hold each family's elevation on its lead; without it
// (the program has no module that offers it) the run stores no ST measure and those cells stay empty.
TEST(MeasuresTable, STColumnsHoldTheElevationsOfTheRun) {
    TestSupport::CTempFolder folder{"measures-st"};
    TestSupport::CSyntheticBeatRecording recording{TestSupport::STShiftedBeatOptions(), 600};
    Testing::CFakeBeatMeasuresHost host;
    std::vector<CFamilyMeasuresManager> stores;
    BeatByBeat::CBeatMeasures measures{host};
    measures.SetFamiliesMeasures(&stores);
    measures.SetOptionsFile((folder.Path() / "BeatByBeatOptions.ini").string());
    for (const bool available : {true, false}) {
        host.stAvailable = available;
        measures.OnRecordingOpened(&recording, false);
        std::ostringstream out;
        measures.RunBeatMeasures(false, out);
        ASSERT_EQ(out.str(), "QT analysis done\n");
        const std::vector<CLeadID> leads = ShownLeads(recording, host.shared);
        const std::vector<SMeasureColumn> columns = BuildColumns(leads, host.shared);
        const CTextMatrix table =
            BuildGroupTable(recording, *recording.GetFamiliesGroups().at(0), stores.at(0), leads, columns);
        ASSERT_EQ(table.size(), 21u);
        for (const char* heading : {"ST Elev. Qon+100 (I)", "ST Elev. Qon+100 (II)"}) {
            const auto found = std::find(table[0].begin(), table[0].end(), heading);
            ASSERT_NE(found, table[0].end()) << heading;
            const std::size_t column = std::size_t(found - table[0].begin());
            for (std::size_t row = 1; row < table.size(); ++row) {
                const std::string& cell = table[row][column];
                if (!available) {
                    EXPECT_EQ(cell, "") << heading << " row " << row;
                    continue;
                }
                ASSERT_FALSE(cell.empty()) << heading << " row " << row;
                // Thirty-second families: the ninth to the twelfth lie in the elevation (their edges may not).
                const std::size_t family = row - 1;
                if (family == 9 || family == 10) {
                    EXPECT_NEAR(std::stod(cell), 200, 30) << heading << " row " << row;
                } else if (family < 7 || family > 12) {
                    EXPECT_NEAR(std::stod(cell), 0, 30) << heading << " row " << row;
                }
            }
        }
    }
}
