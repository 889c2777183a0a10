/*
 * Checks how CReportOptions loads XML templates, by writing each template into a temporary folder
 * and passing its path to LoadConfigurationFromFile. A valid case pairs a template with a function
 * that edits default options into the expected result; the ExpectSame helpers then compare both
 * sides from the options down through pages, matrices, rows and boxes. An error case pairs a
 * template with the text of the exception it must raise. Both tables become parameterised tests
 * with one instance per entry. The single tests at the end cover what depends on the options'
 * earlier state or on the file itself: a missing file, repeated loading, an oversized file and a
 * failure halfway.
 */
#include "graphics/ecgreport/ReportOptions.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Velt::Graphics;
using namespace Velt::LeadSpecification;
using Velt::TestSupport::CTempFolder;

namespace {

// ---- Field-by-field comparison of report options.

void ExpectSameGrid(const CGridOptions& a, const CGridOptions& b, const std::string& where) {
    // The trace puts the caller's text on each failure in this scope. Without it a wrong GridXThin
    // could not be tied to a page or to its upper or lower matrix, since both go through this
    // helper.
    SCOPED_TRACE(where);
    EXPECT_EQ(a.GridStyle, b.GridStyle);
    EXPECT_EQ(a.GridXThick, b.GridXThick);
    EXPECT_EQ(a.GridXThin, b.GridXThin);
    EXPECT_EQ(a.GridYThick, b.GridYThick);
    EXPECT_EQ(a.GridYThin, b.GridYThin);
    EXPECT_EQ(a.rgbGridColor, b.rgbGridColor);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.bDrawFrame, b.bDrawFrame);
    EXPECT_EQ(a.bDrawSpeedText, b.bDrawSpeedText);
    EXPECT_EQ(a.LineMode, b.LineMode);
}

// Compares the matrix settings and the grid first and the blocks last, so a differing row count
// still leaves the results for the settings in the output.
void ExpectSameMatrix(const CReportBlockMatrix& a, const CReportBlockMatrix& b, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(a.XPaperSpeed, b.XPaperSpeed);
    EXPECT_EQ(a.YPaperSpeed, b.YPaperSpeed);
    EXPECT_EQ(a.ShowTimeLine, b.ShowTimeLine);
    EXPECT_EQ(a.PrintAnnotation, b.PrintAnnotation);
    EXPECT_EQ(a.PrintLabel, b.PrintLabel);
    EXPECT_EQ(a.PrintLeadDivider, b.PrintLeadDivider);
    EXPECT_EQ(a.MatrixNumber, b.MatrixNumber);
    EXPECT_EQ(a.SignalOptions.PenWidth, b.SignalOptions.PenWidth);
    EXPECT_EQ(a.SignalOptions.rgbColor, b.SignalOptions.rgbColor);
    ExpectSameGrid(a.GridOptions, b.GridOptions, where + " grid");
    // The sizes must agree before b is indexed with a's indices. A failed ASSERT returns from this
    // helper only, so ExpectSameOptions still goes on to the next matrix or box list.
    ASSERT_EQ(a.Rows.size(), b.Rows.size());
    for (std::size_t r = 0; r < a.Rows.size(); ++r) {
        ASSERT_EQ(a.Rows[r].size(), b.Rows[r].size()) << "row " << r;
        for (std::size_t k = 0; k < a.Rows[r].size(); ++k) {
            const CReportBlock &x = a.Rows[r][k], &y = b.Rows[r][k];
            // Seconds are floats, so they are compared with gtest's tolerance of four units in the
            // last place instead of bit by bit. The streamed row and column tell which block
            // differs.
            EXPECT_FLOAT_EQ(x.SecStart(), y.SecStart()) << r << "," << k;
            EXPECT_FLOAT_EQ(x.SecEnd(), y.SecEnd()) << r << "," << k;
            EXPECT_FLOAT_EQ(x.SecBlockDimension(), y.SecBlockDimension()) << r << "," << k;
            EXPECT_EQ(x.Leads(), y.Leads()) << r << "," << k;
        }
    }
}

// Boxes are paired by position, so their order in the template counts as well as their content. Of
// the drawing options only FontHeight and PenWidth are compared; a difference in another drawing
// option would go unnoticed here.
void ExpectSameBoxes(const std::vector<CCategory>& a, const std::vector<CCategory>& b, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Type(), b[i].Type()) << i;
        EXPECT_EQ(a[i].Title(), b[i].Title()) << i;
        EXPECT_EQ(a[i].PercentDimension(), b[i].PercentDimension()) << i;
        EXPECT_EQ(a[i].Fields(), b[i].Fields()) << i;
        EXPECT_EQ(a[i].Undef(), b[i].Undef()) << i;
        EXPECT_EQ(a[i].Options().FontHeight, b[i].Options().FontHeight) << i;
        EXPECT_EQ(a[i].Options().PenWidth, b[i].Options().PenWidth) << i;
    }
}

// Both arguments are treated alike, but the caller passes the loaded options first and the
// expected ones second, which is how to read the two values in a failure. A new field in the
// options is covered only once it gets a line here.
void ExpectSameOptions(const CReportOptions& a, const CReportOptions& b) {
    EXPECT_EQ(a.FooterText, b.FooterText);
    EXPECT_EQ(a.FooterTextPageCounter, b.FooterTextPageCounter);
    EXPECT_EQ(a.HasHeaderBitmap, b.HasHeaderBitmap);
    EXPECT_EQ(a.BitmapHeaderFileName, b.BitmapHeaderFileName);
    EXPECT_EQ(a.HeaderTextLeft, b.HeaderTextLeft);
    EXPECT_EQ(a.HeaderTextRight, b.HeaderTextRight);
    EXPECT_EQ(a.HeaderHeight, b.HeaderHeight);
    EXPECT_EQ(a.FooterHeight, b.FooterHeight);
    EXPECT_EQ(a.MarginTopBot, b.MarginTopBot);
    EXPECT_EQ(a.MarginLeftRight, b.MarginLeftRight);
    EXPECT_EQ(a.PageSize, b.PageSize);
    // A different page count ends the comparison, because the loop reads b.Pages with the indices
    // of a.Pages.
    ASSERT_EQ(a.Pages.size(), b.Pages.size());
    for (std::size_t i = 0; i < a.Pages.size(); ++i) {
        const CReportPage &x = a.Pages[i], &y = b.Pages[i];
        // Pages count from 0 and the text grows on the way down: a wrong grid colour in the lower
        // matrix of the second page is reported under "page 1", "page 1 lower" and "page 1 lower
        // grid".
        const std::string page = "page " + std::to_string(i);
        SCOPED_TRACE(page);
        EXPECT_EQ(x.Title, y.Title);
        EXPECT_EQ(x.Type, y.Type);
        EXPECT_EQ(x.UpperCategoriesHP, y.UpperCategoriesHP);
        EXPECT_EQ(x.LowerCategoriesHP, y.LowerCategoriesHP);
        EXPECT_EQ(x.UpperECGHP, y.UpperECGHP);
        EXPECT_EQ(x.LowerECGHP, y.LowerECGHP);
        EXPECT_EQ(x.DrawData, y.DrawData);
        EXPECT_EQ(x.PrintCalPulse, y.PrintCalPulse);
        ExpectSameMatrix(x.UpperECG, y.UpperECG, page + " upper");
        ExpectSameMatrix(x.LowerECG, y.LowerECG, page + " lower");
        ExpectSameBoxes(x.UpperCategories, y.UpperCategories, page + " upper boxes");
        ExpectSameBoxes(x.LowerCategories, y.LowerCategories, page + " lower boxes");
    }
}

// Supplies the XML declaration and the Velt_Report root that the loader asks for, so the cases
// spell out only the inner elements. The OtherRoot case does without it in order to have a wrong
// root.
std::string Template(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<Velt_Report>\n" + body + "\n</Velt_Report>\n";
}

// ---- Valid templates and the options they must load into.

struct ValidCase {
    // Becomes the last part of the gtest name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char* name;
    std::string xml;
    // Receives default-constructed options and changes them into the expected outcome. Whatever it
    // leaves alone is thereby checked to have kept its default after loading.
    std::function<void(CReportOptions&)> expected;
};

// FullTemplate goes through many tags at once, including untidy values; the smaller cases each pin
// one rule. The templates are raw strings, so a backslash in them reaches the file as a backslash.
std::vector<ValidCase> ValidCases() {
    return {
        {"FullTemplate", Template(R"(<FooterText>Printed $DATETIMENOW$</FooterText>
  <FooterTextPageCounter>$PAGECURR$/$PAGETOT$</FooterTextPageCounter>
  <HeaderTextLeft>Clinic $SUBJECT_ID$</HeaderTextLeft>
  <HeaderTextRight>Resting ECG</HeaderTextRight>
  <HeaderHeight>12 </HeaderHeight><FooterHeight>x</FooterHeight><MarginTopBot>6</MarginTopBot>
  <MarginLeftRight>8</MarginLeftRight><PageSize>LETTER</PageSize>
  <Page Type="RTS_ECG3x4_AND_ONELONG">
    <Title>Rest</Title><UpperECGHP>50</UpperECGHP><PrintCalPulse>1</PrintCalPulse>
    <UpperECG><PrintLabel>1</PrintLabel><PrintLeadDivider>1</PrintLeadDivider><ShowSpeed>0</ShowSpeed>
      <XPaperSpeed>50mm</XPaperSpeed><YPaperSpeed>20</YPaperSpeed>
      <Row><Lead><Name> V1 extra</Name><Name>V2</Name><StartSec>0</StartSec><EndSec>2</EndSec>
        <DimensionSec>1</DimensionSec></Lead><Lead><Name>v3</Name><StartSec>1</StartSec><EndSec>3</EndSec>
        <DimensionSec>4</DimensionSec></Lead></Row>
      <Row/>
    </UpperECG>
    <UpperCategories>
      <Category Width="30" Type="Custom" Name="Notes $SUBJECT_ID$"><Field>a\tb</Field><Field>$NOTE$</Field></Category>
      <Category Width="20" Type="cts_ecg_annotations" Undef="n/a"/>
      <Category Width="50" Type="CTS_SUBJECT_DATA" Name="Patient"/>
    </UpperCategories>
  </Page>
  <Page Type="RTS_CUSTOM"><DrawData>0</DrawData></Page>)"),
         [](CReportOptions& o) {
             o.FooterText = "Printed $DATETIMENOW$";
             o.FooterTextPageCounter = "$PAGECURR$/$PAGETOT$";
             o.HeaderTextLeft = "Clinic $SUBJECT_ID$";
             o.HeaderTextRight = "Resting ECG";
             // The template writes this number with a trailing blank, which must not matter.
             // FooterHeight holds "x" there and has no line here: a height that is not a number
             // leaves the default in place.
             o.HeaderHeight = 12;
             o.MarginTopBot = 6;
             o.MarginLeftRight = 8;
             o.PageSize = CReportOptions::Letter;
             // The expected page starts from the constructor for the same type, so the layout
             // presets are shared and the lines below state only what the tags override.
             CReportPage page(RTS_ECG3x4_AND_ONELONG);
             page.Title = "Rest";
             page.UpperECGHP = 50;
             // An UpperECG element drops the preset rows of the page type, so the expected rows
             // start empty and hold just those from the template.
             page.UpperECG.Rows.clear();
             page.UpperECG.PrintLabel = true;
             page.UpperECG.PrintLeadDivider = true;
             // The ShowSpeed tag ends up in the grid options, not among the matrix flags next to
             // which it stands in the template.
             page.UpperECG.GridOptions.bDrawSpeedText = false;
             // The template gives the X speed as "50mm"; the leading number counts and the unit
             // behind it is ignored.
             page.UpperECG.SetSpeeds(50, 20);
             // The name " V1 extra" must give LEAD_V1, while lower-case "v3" gives no lead but
             // keeps its block. The first block asks for a dimension of 1 s and is expected with
             // 2, the length of its span from 0 to 2 s; the second spans 1 to 3 s and keeps its
             // larger 4. The empty Row element still counts as a row.
             page.UpperECG.Rows = {{CReportBlock(0, 2, {LEAD_V1, LEAD_V2}, 2), CReportBlock(1, 3, {}, 4)}, {}};
             // Loading must keep escapes and keys as written, so the field is a backslash followed
             // by t, not a tab, and $NOTE$ stays unresolved. No Undef attribute is given, hence
             // the "---".
             CCategory notes("Notes $SUBJECT_ID$", 30, {"a\\tb", "$NOTE$"}, CCategory(CTS_NONE).Options(), CTS_CUSTOM,
                             "---");
             CCategory patient(CTS_SUBJECT_DATA, 50, "---");
             // A Name attribute also replaces the title of a box with a predefined type, not just
             // that of a custom one.
             patient.Title("Patient");
             // The three widths of 30, 20 and 50 add up to exactly 100, the largest sum that is
             // still accepted.
             page.UpperCategories = {notes, CCategory(CTS_ECG_ANNOTATIONS, 20, "n/a"), patient};
             o.Pages.push_back(page);
             // A page of type RTS_CUSTOM loads as RTS_NONE with no title and no upper boxes, and
             // the upper boxes get the whole height: 0 for the ECG and 100 for the categories.
             CReportPage custom(RTS_NONE);
             custom.DrawData = false;
             custom.PrintCalPulse = false;
             custom.UpperCategories.clear();
             custom.Title.clear();
             custom.UpperECGHP = 0;
             custom.UpperCategoriesHP = 100;
             o.Pages.push_back(custom);
         }},
        {"LowerCaseTypeMatchedWithoutCase", Template(R"(<Page Type="rts_ecg6x2_and_onelong"/>)"),
         [](CReportOptions& o) {
             // This lower-case name loads, whereas PageTypeExactNameInLowerCase among the error
             // cases is refused. A change to the matching of type names has to keep both outcomes.
             CReportPage page(RTS_ECG6x2_AND_ONELONG);
             // A page without a PrintCalPulse tag loads with the pulse off, so the expected page
             // sets this itself instead of relying on the constructor.
             page.PrintCalPulse = false;
             o.Pages.push_back(page);
         }},
        {"PaperOnly", Template("<PageSize>letter</PageSize>"),
         [](CReportOptions& o) { o.PageSize = CReportOptions::Letter; }},
        {"UpperEcgWithOnlyASpeedKeepsNoRows",
         Template(R"(<Page Type="RTS_ECG3x4"><UpperECG><XPaperSpeed>50</XPaperSpeed></UpperECG></Page>)"),
         [](CReportOptions& o) {
             CReportPage page(RTS_ECG3x4);
             page.PrintCalPulse = false;
             page.UpperECG.Rows.clear();
             // Only the X speed is in the template; 10 is the Y speed expected when its tag is
             // absent.
             page.UpperECG.SetSpeeds(50, 10);
             o.Pages.push_back(page);
         }},
    };
}

class ValidTemplateTest : public ::testing::TestWithParam<ValidCase> {};

// A load that throws ends the test at the ASSERT, so half-loaded options are not compared.
TEST_P(ValidTemplateTest, LoadsIntoTheExpectedOptionsFieldByField) {
    const CTempFolder folder("ecgreport");
    const std::string file = folder.Write("report.xml", GetParam().xml);
    CReportOptions loaded;
    ASSERT_NO_THROW(loaded.LoadConfigurationFromFile(file));
    CReportOptions expected;
    GetParam().expected(expected);
    ExpectSameOptions(loaded, expected);
}

// The generator names each instance after its case instead of its index, so a single template can
// be picked with a test filter such as one ending in PaperOnly.
INSTANTIATE_TEST_SUITE_P(Templates, ValidTemplateTest, ::testing::ValuesIn(ValidCases()),
                         [](const auto& item) { return std::string(item.param.name); });

// ---- One template per error text.

struct ErrorCase {
    const char* name;
    std::string xml;
    std::string message; // the whole text, or its beginning when it ends in "..."
};

// Puts one Category with the given attributes into a page that is otherwise valid, so a case can
// leave out a single attribute and be sure that its absence causes the error.
std::string Category(const std::string& attributes) {
    return Template(R"(<Page Type="RTS_ECG12x1"><UpperCategories><Category )" + attributes +
                    R"(/></UpperCategories></Page>)");
}

// Does the same for a single Lead in a single Row; the argument is the XML between the Lead tags.
std::string Lead(const std::string& children) {
    return Template(R"(<Page Type="RTS_ECG12x1"><UpperECG><Row><Lead>)" + children +
                    R"(</Lead></Row></UpperECG></Page>)");
}

// Serves the cases that go just past a limit, such as 65 names where 64 are allowed. Zero or
// negative times give an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// The numbers sit just beyond the limits: widths of 60 and 41 make 101, and 101 rows of 10 leads
// make 1010 blocks where 1000 are allowed. Rows without leads count too, so 1001 of them are
// refused. Two widths of 2147483647 would wrap to a negative sum in a 32-bit int, so the check
// must not add them in that type. The height of -500 would pass a check of the sum alone.
std::vector<ErrorCase> ErrorCases() {
    // Some entries also fix which error comes first: a Lead lacking a name and having a start of
    // -1 must complain about the name. The order of the checks in the loader is therefore part of
    // what is tested.
    return {
        {"PageSizeLowerCase", Template("<PageSize>a4</PageSize>"), "PageSize tag value not valid (Letter or A4)."},
        {"OtherRoot", "<Report><PageSize>A4</PageSize></Report>", "No such node (Velt_Report)"},
        {"PageWithoutType", Template("<Page/>"),
         "Type attribute value into Page tag not valid ( RTS_ECG3x4, RTS_ECG3x4_AND_ONELONG, RTS_ECG6x2, "
         "RTS_ECG6x2_AND_ONELONG, RTS_ECG12x1, RTS_REPRESENTATIVE_BEAT, RTS_REPBEAT_SUPERIMPOSED, "
         "RTS_REPRESENTATIVE_BEAT_3x4, RTS_SINGLE_LEAD_30, RTS_SINGLE_LEAD_60, RTS_CUSTOM)."},
        {"PageTypeExactNameInLowerCase", Template(R"(<Page Type="rts_ecg3x4"/>)"),
         "Standard attribute value into Page tag not valid ( RTS_ECG3x4, RTS_ECG3x4_AND_ONELONG, RTS_ECG6x2, "
         "RTS_ECG6x2_AND_ONELONG, RTS_ECG12x1, RTS_REPRESENTATIVE_BEAT, RTS_REPBEAT_SUPERIMPOSED, "
         "RTS_REPRESENTATIVE_BEAT_3x4, RTS_SINGLE_LEAD_30, RTS_SINGLE_LEAD_60,RTS_ANNOTATIONS_TEXT)."},
        {"UpperWidths",
         Template(R"(<Page Type="RTS_CUSTOM"><UpperCategories><Category Width="60" Type="CTS_SUBJECT_DATA"/>
            <Category Width="41" Type="CTS_SUBJECT_DATA"/></UpperCategories></Page>)"),
         "UpperCategories width sum exceeded 100%"},
        {"LowerWidthsThatWouldOverflowAnInt",
         Template(R"(<Page Type="RTS_CUSTOM"><LowerCategories><Category Width="2147483647" Type="CTS_SUBJECT_DATA"/>
            <Category Width="2147483647" Type="CTS_SUBJECT_DATA"/></LowerCategories></Page>)"),
         "LowerCategories width sum exceeded 100%"},
        {"HeightsOver100", Template(R"(<Page Type="RTS_ECG3x4"><UpperECGHP>90</UpperECGHP></Page>)"),
         "UpperCategories_HeightPercentage, LowerCategories_HeightPercentage, UpperECG_HeightPercentage and "
         "LowerECG_HeightPercentage sum exceeded 100%"},
        {"NegativeHeight", Template(R"(<Page Type="RTS_ECG3x4"><LowerECGHP>-500</LowerECGHP></Page>)"),
         "UpperCategories_HeightPercentage, LowerCategories_HeightPercentage, UpperECG_HeightPercentage and "
         "LowerECG_HeightPercentage must not be negative"},
        {"XSpeed30", Template(R"(<Page Type="RTS_ECG3x4"><UpperECG><XPaperSpeed>30</XPaperSpeed></UpperECG></Page>)"),
         "XPaperSpeed tag not valid (25 or 50)"},
        {"UnreadableXSpeedOnASuperimposedLayout",
         Template(
             R"(<Page Type="RTS_REPBEAT_SUPERIMPOSED"><UpperECG><XPaperSpeed>fast</XPaperSpeed></UpperECG></Page>)"),
         "XPaperSpeed tag not valid (25 or 50)"},
        {"YSpeed40", Template(R"(<Page Type="RTS_ECG3x4"><LowerECG><YPaperSpeed>40</YPaperSpeed></LowerECG></Page>)"),
         "YPaperSpeed tag not valid (10 or 20)"},
        {"LeadWithoutNameComesBeforeItsStart", Lead("<StartSec>-1</StartSec><EndSec>2</EndSec>"), "Name not found"},
        {"NegativeStart", Lead("<Name>II</Name><StartSec>-1</StartSec><EndSec>2</EndSec>"),
         "StartSec not valid or not found"},
        {"HugeStart", Lead("<Name>II</Name><StartSec>1e30</StartSec><EndSec>2</EndSec>"),
         "StartSec not valid or not found"},
        {"EndMissing", Lead("<Name>II</Name><StartSec>0</StartSec>"), "EndSec not valid or not found"},
        {"EndNoNumber", Lead("<Name>II</Name><StartSec>0</StartSec><EndSec>end</EndSec>"),
         "EndSec not valid or not found"},
        {"HugeDimension",
         Lead("<Name>II</Name><StartSec>0</StartSec><EndSec>2</EndSec><DimensionSec>3e38</DimensionSec>"),
         "DimensionSec not valid"},
        {"CategoryWithoutWidth", Category(R"(Type="CTS_SUBJECT_DATA")"),
         "Width attribute into Category tag not valid or not found."},
        {"CategoryWithoutType", Category(R"(Width="10")"), "Type attribute into Category tag not found."},
        {"CustomWithoutName", Category(R"(Width="10" Type="Custom")"), "Name attribute into Category tag not found."},
        {"CategoryTypeExactNameInLowerCase", Category(R"(Width="10" Type="cts_subject_data")"),
         "Type attribute into Category tag not valid ( CTS_SUBJECT_DATA, CTS_STUDY_VISIT_DATA, "
         "CTS_ECG_MEASUREMENTS_RH, CTS_ECG_MEASUREMENTS_RB, CTS_ECG_INTERPRETATIONS, CTS_ECG_ANNOTATIONS, Custom)."},
        {"MarginsLeaveNoPage", Template("<MarginTopBot>100</MarginTopBot>"),
         "HeaderHeight, FooterHeight, MarginTopBot and MarginLeftRight must not be negative and must leave room on "
         "the page."},
        {"NegativeHeader", Template("<HeaderHeight>-3</HeaderHeight>"),
         "HeaderHeight, FooterHeight, MarginTopBot and MarginLeftRight must not be negative and must leave room on "
         "the page."},
        {"TooManyPages", Template(Repeat(R"(<Page Type="RTS_ECG12x1"/>)", 1001)),
         "Too many Page elements (at most 1000)"},
        {"TooManyBlocks",
         Template(R"(<Page Type="RTS_ECG12x1"><UpperECG>)" +
                  Repeat("<Row>" + Repeat("<Lead><Name>II</Name><StartSec>0</StartSec><EndSec>1</EndSec></Lead>", 10) +
                             "</Row>",
                         101) +
                  "</UpperECG></Page>"),
         "Too many Row or Lead elements (at most 1000 blocks)"},
        {"TooManyEmptyRows",
         Template(R"(<Page Type="RTS_ECG12x1"><LowerECG>)" + Repeat("<Row/>", 1001) + "</LowerECG></Page>"),
         "Too many Row or Lead elements (at most 1000 blocks)"},
        {"TooManyLeadsInABlock", Lead(Repeat("<Name>II</Name>", 65) + "<StartSec>0</StartSec><EndSec>1</EndSec>"),
         "Too many Name elements in a Lead (at most 64)"},
        {"NotWellFormed", Template("<PageSize>A4</Page>"), "..."},
        {"NestedTooDeep", Template(Repeat("<a>", 5000) + Repeat("</a>", 5000)), "..."},
    };
}

class TemplateErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(TemplateErrorTest, IsRefusedWithItsText) {
    const CTempFolder folder("ecgreport");
    const std::string file = folder.Write("report.xml", GetParam().xml);
    CReportOptions loaded;
    try {
        loaded.LoadConfigurationFromFile(file);
        // Reached only if the load returned normally. An exception that is not a
        // std::runtime_error passes the handler below and gtest reports it as a failure of its
        // own.
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // A message of exactly "..." marks the parser failures, where the wording is left open and
        // the text only has to contain the path of the file. Other messages are compared whole,
        // character by character.
        const std::string& message = GetParam().message;
        if (message == "...")
            EXPECT_NE(std::string(error.what()).find(file), std::string::npos) << error.what();
        else
            EXPECT_EQ(error.what(), message);
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, TemplateErrorTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& item) { return std::string(item.param.name); });

// The same options object is used throughout, so each step also sees what the previous one left
// behind.
TEST(ReportTemplateTest, MissingFileChangesNothingAndLoadingTwiceDoublesThePages) {
    CReportOptions options;
    options.HeaderHeight = 7;
    // A path that does not exist is no error: the call returns and the options stay as they were,
    // which lets a caller go on with its defaults.
    EXPECT_NO_THROW(options.LoadConfigurationFromFile("/nonexistent/report.xml"));
    EXPECT_EQ(options.HeaderHeight, 7);

    const CTempFolder folder("ecgreport");
    const std::string file = folder.Write("two.xml", Template(R"(<Page Type="RTS_ECG12x1"/>)"));
    options.LoadConfigurationFromFile(file);
    options.LoadConfigurationFromFile(file);
    // Loading appends pages to those already there, one per call here. A caller who wants to
    // replace a layout has to clear Pages first.
    EXPECT_EQ(options.Pages.size(), 2u);
    EXPECT_EQ(options.HeaderHeight, 7) << "absent values keep what the options held";
}

TEST(ReportTemplateTest, AFileLargerThanTheLimitIsRefusedBeforeItIsRead) {
    const CTempFolder folder("ecgreport");
    // The blanks alone fill the limit and the wrapper from Template comes on top, so the file is
    // too large by the length of the wrapper.
    const std::string file = folder.Write("big.xml", Template(std::string(kMaxTemplateBytes, ' ')));
    CReportOptions options;
    try {
        options.LoadConfigurationFromFile(file);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("larger than"), std::string::npos) << error.what();
    }
}

// The first page is valid and is stored before the unknown type of the second one throws. A load
// is thus not all or nothing: after an exception the options may hold part of the template.
TEST(ReportTemplateTest, PagesReadBeforeAFailingPageStay) {
    const CTempFolder folder("ecgreport");
    const std::string file =
        folder.Write("partial.xml", Template(R"(<Page Type="RTS_ECG12x1"/><Page Type="nonsense"/>)"));
    CReportOptions options;
    EXPECT_THROW(options.LoadConfigurationFromFile(file), std::runtime_error);
    EXPECT_EQ(options.Pages.size(), 1u);
}

} // namespace
