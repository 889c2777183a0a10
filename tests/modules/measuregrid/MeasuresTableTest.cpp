// The texts of the measures table: value formats, headings parsed back to measure and lead, file names.

#include "modules/measuregrid/MeasuresTable.h"

#include "model/AnnotationTypes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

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
