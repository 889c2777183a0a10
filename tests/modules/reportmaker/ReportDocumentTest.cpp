// The report's page numbering and its PDF file, on the Holter report tests' small analysed recording: page count and
// paper of the file, the statistics its text holds (counted here from the recording's plan), and a failed save that
// leaves nothing behind.

#include "modules/reportmaker/ReportDocument.h"
#include "aecg/AnnotatedECG.h"
#include "tests/graphics/holterreport/SyntheticReportRecording.h"
#include "tests/modules/reportmaker/PdfImages.h"
#include "tests/modules/reportmaker/PdfTools.h"
#include "tests/platform/gdi/GuiApplication.h"
#include "tests/support/RecordingDC.h"
#include "tests/support/SyntheticBeatRecording.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace Velt;
using namespace Velt::AnnotationSpecification;
using namespace Velt::ReportMaker;

namespace {

class ReportDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        m_Plan = Testing::MakeReportPlan();
        m_Recording = Testing::MakeReportRecording(m_Plan);
    }

    int PlannedQrs() const {
        int n = 0;
        for (const Testing::SPlannedBeat& beat : m_Plan.beats)
            n += beat.type != AT_BEAT_CALIB && beat.type != AT_BEAT_ARTEFACT;
        return n;
    }

    Testing::SReportPlan m_Plan;
    std::unique_ptr<Testing::CBeatsOnlyRecording> m_Recording;
    TestSupport::CTempFolder m_Folder{"reportmaker-document"};
};

// Three leads (II, V1, V5) of a known wave with spikes that reach over several rows of a full-disclosure page, and a
// stretch of invalid samples in each lead.
class CTracedRecording : public CHolter {
public:
    explicit CTracedRecording(int seconds) : CHolter("TRACED", "") {
        SetSampleRate(200);
        SetResolution(200);
        SetNumberOfLeads(3);
        SetStartTime(boost::posix_time::time_from_string("2024-03-01 10:59:30"));
        SetEndTime(GetStartTime() + boost::posix_time::seconds(seconds));
        SetSamplesPerLead(DurationToSamples(GetPeriod()));
    }
    CHolterECGPtr GetChunck(unsigned start, unsigned count) override {
        CHolterECGPtr chunk = CreateChunk(start, count);
        const LeadSpecification::LEAD_SPECIFICATION leads[] = {LeadSpecification::LEAD_II, LeadSpecification::LEAD_V1,
                                                               LeadSpecification::LEAD_V5};
        for (unsigned lead = 0; lead < 3; ++lead) {
            auto* channel = chunk->AddChannel(leads[lead], 200, int(GetSampleRate()), count);
            for (unsigned i = start; i < start + count; ++i) {
                const bool spike = i % (157 + 40 * lead) < 4;
                const bool invalid = i % 30000 >= 12000 + 1000 * lead && i % 30000 < 12500 + 1000 * lead;
                channel->push_back(
                    invalid ? channel->GetInvalidSample()
                            : std::int16_t(150 * std::sin(i / 9.0 + lead) + (spike ? (lead == 1 ? -2600 : 3000) : 0)));
            }
        }
        return chunk;
    }
};

} // namespace

TEST_F(ReportDocumentTest, PagesRunSummaryPlotsEpisodesThenFullDisclosure) {
    struct SCase {
        const char* name;
        double seconds;
        bool plots;
        bool lists;
        int fullDisclosure;
        int reportPages, first, last, total;
    };
    const SCase cases[] = {
        {"61 minutes at two leads", 3660, false, false, 2, 1, 2, 4, 4},
        {"plots and a list page", 3660, true, true, 1, 3, 4, 5, 5},
        {"four days still", 345600, false, false, 3, 1, 2, 289, 289},
        {"a second more has none", 345601, false, false, 3, 1, -1, -1, 1},
    };
    for (const SCase& c : cases) {
        m_Recording->SetEndTime(m_Plan.start + boost::posix_time::seconds(static_cast<long>(c.seconds)));
        CReportMakerOptions options;
        options.showRRAvrPlot = options.showRhythmsPlot = c.plots;
        options.AfibList = c.lists;
        options.FullDisclosure = c.fullDisclosure;
        CReportDocument document(*m_Recording, options, {});
        EXPECT_EQ(document.ReportPageCount(), c.reportPages) << c.name;
        EXPECT_EQ(document.FirstFullDisclosurePage(), c.first) << c.name;
        EXPECT_EQ(document.LastFullDisclosurePage(), c.last) << c.name;
        EXPECT_EQ(document.TotalPageCount(), c.total) << c.name;
    }
}

TEST_F(ReportDocumentTest, PdfHoldsThePagesOnThePaperAskedWithTheRecordingsStatistics) {
    if (!Testing::HaveTool("pdfinfo") || !Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext) are not installed";
    for (const bool a4 : {true, false}) {
        CReportMakerOptions options;
        options.PageSizeA4 = a4;
        options.AfibList = options.PauseList = true;
        options.CenterID = "Ward 3";
        CReportDocument document(*m_Recording, options,
                                 {"Synthetic analysis", true, true, false, false, 0, {}, {}, {}});
        const std::string path = m_Folder.File(a4 ? "a4.pdf" : "letter.pdf");
        document.WritePdf(path);
        EXPECT_EQ(Testing::PdfPageCount(path), 3);
        EXPECT_EQ(Testing::PdfPageSize(path), a4 ? "595.276 x 841.89" : "612 x 792");
        const std::string text = Testing::PdfText(path);
        EXPECT_NE(text.find("Total QRS: " + std::to_string(PlannedQrs())), std::string::npos) << text;
        EXPECT_NE(text.find("Atrial Fibrillation: 2"), std::string::npos) << text;
        EXPECT_NE(text.find("Ventricular Run: 1"), std::string::npos) << text;
        EXPECT_NE(text.find("Pauses: 1, Longest (3.00s)"), std::string::npos) << text;
        EXPECT_NE(text.find("Analysis Software: Synthetic analysis"), std::string::npos) << text;
        // Two fibrillation lines and one pause line on the list page.
        EXPECT_EQ(Testing::Occurrences(text, "Start Time:"), 3) << text;
        EXPECT_NE(text.find("Page 3 of 3"), std::string::npos) << text;
        EXPECT_EQ(document.GetProgress(), 100);
        if (Testing::HaveTool("qpdf")) {
            int status = -1;
            Testing::CommandOutput("qpdf --check '" + path + "'", &status);
            EXPECT_EQ(status, 0) << "qpdf --check rejects " << path;
        }
    }
}

// The words of a line longer than the page is wide (a long review comment) are searchable in the file, every one:
// the invisible text does not run off the page's right edge, where readers of the text leave it out.
TEST_F(ReportDocumentTest, EveryWordOfALongReviewCommentIsInThePdfText) {
    if (!Testing::HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils (pdftotext) are not installed";
    std::string comment;
    for (int i = 1; i <= 12; ++i)
        comment += "Finding " + std::to_string(i) + " of the review, a sentence as long as a cardiologist writes. ";
    Aecg::CAnnotatedECG* ecg = m_Recording->GetAnnotatedECG();
    ASSERT_NE(ecg, nullptr);
    Aecg::SetControlVariableText(*ecg, Aecg::MakeControlVariableCode("ADDITIONAL_NOTES", ""), comment);
    CReportMakerOptions options;
    CReportDocument document(*m_Recording, options, {});
    const std::string path = m_Folder.File("review.pdf");
    document.WritePdf(path);
    std::string text = Testing::PdfText(path);
    std::replace(text.begin(), text.end(), '\n', ' ');
    for (const char* words : {"Finding 1 of the review", "Finding 7 of the review", "Finding 12 of the review"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

// The file's page pictures, drawn and compressed on several threads (the full-disclosure ones in bands at once), are
// to the pixel the pages drawn one by one, on both papers: the summary page, pages another module draws (their picture
// put into the page at its size; grey, in a few colours, and in thousands of colours) and full-disclosure pages
// (their picture shrunk into the page's slot, its traces reaching over several rows). The pictures are read here
// from the file's bytes, whatever form the file holds them in.
TEST_F(ReportDocumentTest, PdfPagesAreThePagesDrawnOneByOne) {
    CTracedRecording recording(2400);
    for (const bool a4 : {true, false}) {
        SCOPED_TRACE(a4 ? "A4" : "Letter");
        CReportMakerOptions options;
        options.FullDisclosure = 3;
        options.PageSizeA4 = a4;
        options.showRRAvrPlot = options.showRhythmsPlot = false;
        const std::vector<ReportItem> items{{"Other", "List", 7, true, 3}};
        CReportDocument document(recording, options, {}, items, [](Framework::CItemToPrint& request) {
            Platform::CImageDC picture(request.Width(), request.Height());
            if (request.PageIndex == 0) {
                picture.FillSolidRect(40, 60, request.Width() / 3, request.Height() / 4, Platform::RGB(0, 0, 0));
                picture.FillSolidRect(request.Width() / 2, request.Height() / 2, 300, 200, Platform::RGB(90, 90, 90));
                for (int x = 0; x < request.Width(); x += 37) {
                    picture.MoveTo(x, 0);
                    picture.LineTo(request.Width() - x, request.Height() - 1);
                }
                picture.TextOut(100, request.Height() - 120, "words of the module");
            } else if (request.PageIndex == 1) {
                // A few colours: bands of red, green and blue.
                const Platform::COLORREF colours[] = {Platform::RGB(200, 0, 0), Platform::RGB(0, 160, 0),
                                                      Platform::RGB(0, 0, 220)};
                for (int i = 0; i < 12; ++i)
                    picture.FillSolidRect(60 + 150 * i, 80 + 90 * i, 140, request.Height() / 2, colours[i % 3]);
            } else {
                // A smooth change of colour: thousands of colours.
                for (int y = 0; y < request.Height(); y += 4)
                    picture.FillSolidRect(0, y, request.Width() / 2, 4,
                                          Platform::RGB(y % 256, (y / 7) % 256, 255 - (y / 3) % 256));
            }
            picture.DeleteDC();
            request.Bitmap.Attach(picture.Picture());
        });
        ASSERT_EQ(document.FirstFullDisclosurePage(), 5);
        ASSERT_EQ(document.TotalPageCount(), 6);
        const std::string path = m_Folder.File(a4 ? "traced-a4.pdf" : "traced-letter.pdf");
        ASSERT_TRUE(document.WritePdf(path));
        const std::vector<Testing::SPdfImage> stored = Testing::PdfImages(path);
        ASSERT_EQ(int(stored.size()), document.TotalPageCount());
        const Platform::CSize pixels = a4 ? Platform::CSize(2478, 3507) : Platform::CSize(2550, 3300);
        for (int p = 1; p <= document.TotalPageCount(); ++p) {
            const Testing::SPdfImage& image = stored[std::size_t(p - 1)];
            Platform::CImageDC drawn(pixels.cx, pixels.cy);
            document.PrintReportPage(&drawn, Platform::CRect(0, 0, pixels.cx, pixels.cy), p,
                                     float(pixels.cx) / (a4 ? 210.0f : 215.0f));
            drawn.DeleteDC();
            ASSERT_EQ(image.width, pixels.cx) << "page " << p;
            ASSERT_EQ(image.height, pixels.cy) << "page " << p;
            // A page is held as its greys, or as RGB where it has colours.
            EXPECT_EQ(image.colourSpace, p == 3 || p == 4 ? "DeviceRGB" : "DeviceGray") << "page " << p;
            EXPECT_TRUE(image.runLength) << "page " << p;
            int differing = 0, inked = 0;
            for (int y = 0; y < pixels.cy; ++y) {
                const unsigned char* from = image.rgb.data() + std::size_t(y) * std::size_t(pixels.cx) * 3;
                const auto* rgb = reinterpret_cast<const QRgb*>(drawn.Picture().constScanLine(y));
                for (int x = 0; x < pixels.cx; ++x) {
                    differing += from[3 * x] != qRed(rgb[x]) || from[3 * x + 1] != qGreen(rgb[x]) ||
                                 from[3 * x + 2] != qBlue(rgb[x]);
                    inked += qGray(rgb[x]) < 128;
                }
            }
            EXPECT_EQ(differing, 0) << "page " << p;
            EXPECT_GT(inked, p == 1 ? 10000 : 100000) << "page " << p << " holds its drawing";
        }
    }
}

TEST_F(ReportDocumentTest, FailedSaveLeavesNoFileAndKeepsWhatWasThere) {
    CReportMakerOptions options;
    options.showRRAvrPlot = options.showRhythmsPlot = false;
    CReportDocument document(*m_Recording, options, {});
    const fs::path missing = m_Folder.Path() / "missing" / "report.pdf";
    EXPECT_THROW(document.WritePdf(missing.string()), std::runtime_error);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // A folder where the file should go cannot be replaced: it stays as it was and no partial file is left.
    const fs::path taken = m_Folder.Path() / "taken.pdf";
    fs::create_directories(taken / "kept");
    EXPECT_THROW(document.WritePdf(taken.string()), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(taken / "kept"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(ReportDocumentTest, ItemPagesOfOtherModulesFollowTheReportPagesInTheirOrder) {
    std::vector<std::string> modules{"Beats", "Templates", "Analysis", "Strip Editor", "Table"};
    std::sort(modules.begin(), modules.end(), CompareModuleNames);
    EXPECT_EQ(modules, (std::vector<std::string>{"Table", "Strip Editor", "Templates", "Analysis", "Beats"}));

    m_Recording->SetEndTime(m_Plan.start + boost::posix_time::seconds(3660));
    CReportMakerOptions options;
    options.FullDisclosure = 2;
    options.showRRAvrPlot = options.showRhythmsPlot = false;
    std::vector<ReportItem> items(3);
    items[0] = {"Beats", "Plot", 1, true, 1};
    items[1] = {"Beats", "Table", 0, false, 5}; // not selected: no pages
    items[2] = {"Other", "List", 7, true, 2};
    std::vector<std::pair<std::string, int>> asked;
    CReportDocument document(*m_Recording, options, {}, items, [&](Framework::CItemToPrint& request) {
        asked.emplace_back(request.ModuleName, request.ItemId * 10 + request.PageIndex);
        EXPECT_GT(request.Width(), 0);
        EXPECT_GT(request.Height(), 0);
        Platform::CImageDC picture(request.Width(), request.Height());
        picture.DeleteDC();
        request.Bitmap.Attach(picture.Picture());
        request.Texts = {"words of " + request.ModuleName};
    });
    // The summary page, three item pages, then three full-disclosure pages.
    EXPECT_EQ(document.ReportPageCount(), 1);
    EXPECT_EQ(document.FirstFullDisclosurePage(), 5);
    EXPECT_EQ(document.TotalPageCount(), 7);
    Platform::CImageDC page(800, 1100);
    for (int p = 2; p <= 4; ++p)
        document.PrintReportPage(&page, Platform::CRect(0, 0, 800, 1100), p, 800 / 210.0f);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{"Beats", 10}, {"Other", 70}, {"Other", 71}}));
    const auto texts = document.PageTexts(4);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "words of Other"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "List"), texts.end());
}

TEST_F(ReportDocumentTest, AnalysisSettingsListTheOptionValuesOfTheStepsDone) {
    SAnalysisState state{"Velt 1.0", true, true, true, false, 0, {}, {}, {}};
    state.BeatDetectionOptions = SAnalysisState::SBeatDetection{0b10, 1};
    SAnalysisState::SRhythmAnalysis rhythm;
    rhythm.PrematureIndex = 20;
    rhythm.RRpWindowSize = 7;
    rhythm.ProlongedRRInterval = 140;
    rhythm.PauseThreshold = 2500;
    rhythm.BradyThreshold = 40;
    rhythm.BradyDuration = 10000;
    rhythm.VentricularTachyThreshold = 100;
    rhythm.SupraVentricularTachyThreshold = 120;
    rhythm.TachyDuration = 5000;
    rhythm.AfibDuration = 30;
    state.RhythmAnalysisOptions = rhythm;
    state.BeatMeasureOptions = SAnalysisState::SBeatMeasure{0b11, 2, 300, 80, 3, 20};
    CReportMakerOptions options;
    // Three leads with samples, so that the lead lists have labels.
    TestSupport::CSyntheticBeatRecording recording(TestSupport::STShiftedBeatOptions(), 20);
    CReportDocument document(recording, options, state);
    int height = 0;
    const std::vector<std::string> lines = document.AnalysisSettingsLines(&height);
    EXPECT_EQ(height, 24);
    const std::string text = [&] {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }();
    CHolterECGPtr chunk = recording.GetECG(0u, 10u, false);
    ASSERT_EQ(chunk->size(), 3u);
    auto label = [&](int i) { return (*chunk)[static_cast<std::size_t>(i)]->GetLeadID().GetLabel(); };
    // The detection mask names the second lead only; the measure mask the first two, then the vector magnitude.
    const std::string detection = "- Leads used for detection: " + label(1) + "  \t- Noise sensitivity level: ";
    const std::string measured = "- Measured leads: " + label(0) + "  " + label(1) + "  VM(ALL)\t- ";
    for (const std::string& expected : {detection, measured})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char* expected : {"- Prematurity index: 20%\t- ", ": 140%\t- ", ": 2.5 s\n", ": 40 bpm, ", ": 10.0 s\n",
                                 ": 100 bpm, ", ": 5.0 s\t- ", ": 120 bpm, ", "- Atrial Fibrillation, ", ": 30 s\n",
                                 ": 300 s\n", "- ST\n", ": Qonset + 80 ms\t", ": 3\n", ": 20 ms\t", ": 100 uV\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The summary's RR and heart-rate rows of a recording longer than a day, whose times carry their day, drawn as the
// PDF draws them: each figure stands under its heading, and a blank at least separates each time from the figure
// after it.
TEST_F(ReportDocumentTest, SummaryFiguresStandUnderTheirHeadingsAndTimesKeepClearOfThem) {
    m_Recording->SetEndTime(m_Plan.start + boost::posix_time::hours(26));
    for (const bool a4 : {true, false}) {
        SCOPED_TRACE(a4 ? "A4" : "Letter");
        CReportMakerOptions options;
        options.PageSizeA4 = a4;
        CReportDocument document(*m_Recording, options, {});
        const Platform::CSize pixels = a4 ? Platform::CSize(2478, 3507) : Platform::CSize(2550, 3300);
        Testing::CRecordingDC texts(pixels.cx, pixels.cy);
        document.PrintReportPage(&texts, Platform::CRect(0, 0, pixels.cx, pixels.cy), 1,
                                 float(pixels.cx) / (a4 ? 210.0f : 215.0f));
        const auto word = [&](const std::string& text) {
            std::vector<Testing::SRecordedText> found;
            for (const Testing::SRecordedText& t : texts.Texts())
                if (t.text == text)
                    found.push_back(t);
            EXPECT_EQ(found.size(), 1u) << text;
            return found.empty() ? Testing::SRecordedText{} : found.front();
        };
        const Testing::SRecordedText headings[] = {word("Min"), word("Max"), word("Avr")};
        for (const char* label : {"(ms)", "(bpm)"}) {
            SCOPED_TRACE(label);
            const Testing::SRecordedText after = word(label);
            std::vector<Testing::SRecordedText> row;
            for (const Testing::SRecordedText& t : texts.Texts())
                if (t.y == after.y && t.x > after.x)
                    row.push_back(t);
            std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
            // minimum, "(D1", its time, maximum, "(D1", its time, mean
            ASSERT_EQ(row.size(), 7u);
            EXPECT_EQ(row[1].text, "(D1");
            EXPECT_EQ(row[0].x, headings[0].x);
            EXPECT_EQ(row[3].x, headings[1].x);
            EXPECT_EQ(row[6].x, headings[2].x);
            const int blank = row[2].pixelSize / 4;
            EXPECT_GE(row[0].x - (after.x + after.width), blank);
            EXPECT_GE(row[3].x - (row[2].x + row[2].width), blank) << row[2].text << " " << row[3].text;
            EXPECT_GE(row[6].x - (row[5].x + row[5].width), blank) << row[5].text << " " << row[6].text;
        }
    }
}
