// The settings sheet of the multiday analysis: its pages with and without an analysis already done, what OK writes
// to the settings file, and that Cancel and an unwritable file keep the file as it was.

#include "modules/scanengine/LongAnalysisSettings.h"

#include "modules/scanengine/PPageBeatDetectionsOptions.h"
#include "modules/scanengine/RhythmOptionsPropertyPage.h"
#include "modules/scanengine/ScanEngineOptions.h"
#include "modules/scanengine/ToolbarImages.h"

#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/PropertySheet.h"

#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::Platform;
using namespace Velt::ScanEngine;
using Velt::Sordel::CPPageBeatDetectionsOptions;
using Velt::Sordel::CRhythmOptionsPropertyPage;
using Velt::Sordel::CVeltBeatDetectorOptions;
using Velt::Sordel::CVELTRhythmAnalysisOptions;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sheet as the user sees it: its tabs, and the page object behind the tab shown.
struct SOpenSheet {
    QTabWidget* tabs = nullptr;
    explicit SOpenSheet(CDialog& dialog) : tabs(dialog.Widget()->findChild<QTabWidget*>()) {}
    std::vector<std::string> Titles() const {
        std::vector<std::string> titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.push_back(tabs->tabText(i).toStdString());
        return titles;
    }
    template <class Page> Page* Show(int index) const {
        tabs->setCurrentIndex(index);
        for (QWidget* child : tabs->widget(index)->findChildren<QWidget*>())
            if (auto* page = dynamic_cast<Page*>(CWnd::FromWidget(child)))
                return page;
        return nullptr;
    }
};

class LongAnalysisSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        folder = fs::temp_directory_path() / ("scanengine-settings-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        request.optionsFile = OptionsFilePath(folder.string());
        CVeltBeatDetectorOptions detector;
        detector.SetAutoMerge(1);
        detector.SetChnlMask(5);
        CVELTRhythmAnalysisOptions rhythm;
        rhythm.SetPauseThreshold(4000);
        ASSERT_TRUE(SaveOptions(request.optionsFile, detector, rhythm));
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    SLongAnalysisSettingsRequest request;
    CScopedAnswerer boxes{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
    std::vector<std::string> messages;
};

} // namespace

TEST_F(LongAnalysisSettingsTest, OkWritesTheEditedSettingsWithoutMergingOrSupraventricularSearch) {
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        SOpenSheet sheet(dialog);
        EXPECT_EQ(sheet.Titles(), std::vector<std::string>({"Beat Detection Settings", "Rhythm Analysis Settings"}));
        auto* detection = sheet.Show<CPPageBeatDetectionsOptions>(0);
        ASSERT_NE(detection, nullptr);
        EXPECT_EQ(detection->IsDlgButtonChecked(CPPageBeatDetectionsOptions::IDC_FIRST_LEAD + 2), 1u);
        EXPECT_EQ(detection->IsDlgButtonChecked(CPPageBeatDetectionsOptions::IDC_AUTO_MERGE), 0u);
        EXPECT_FALSE(detection->Slider().IsWindowEnabled());
        auto* rhythm = sheet.Show<CRhythmOptionsPropertyPage>(1);
        ASSERT_NE(rhythm, nullptr);
        EXPECT_EQ(rhythm->GetDlgItemText(CRhythmOptionsPropertyPage::IDC_PAUSE_THRESHOLD), "4000");
        rhythm->SetDlgItemText(CRhythmOptionsPropertyPage::IDC_PAUSE_THRESHOLD, "5000");
        dialog.ClickButton(IDOK);
    });
    EXPECT_TRUE(EditLongAnalysisSettings(request));
    EXPECT_EQ(answer.Calls(), 1);
    CVeltBeatDetectorOptions detector;
    CVELTRhythmAnalysisOptions rhythm;
    detector.LoadFromIniFile(request.optionsFile);
    rhythm.LoadFromIniFile(request.optionsFile);
    EXPECT_EQ(detector.GetAutoMerge(), 0);
    EXPECT_EQ(detector.GetChnlMask(), 5);
    EXPECT_EQ(rhythm.GetPauseThreshold(), 5000);
    EXPECT_EQ(rhythm.GetDetectSBeats(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(LongAnalysisSettingsTest, AnalysedRecordingAddsReadOnlyPagesOfTheSettingsInUse) {
    CVeltBeatDetectorOptions used;
    used.SetChnlMask(0b110);
    CVELTRhythmAnalysisOptions usedRhythm;
    usedRhythm.SetBradyThreshold(55);
    request.usedDetector = used;
    request.usedRhythm = usedRhythm;
    const std::string before = ReadFile(request.optionsFile);
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        SOpenSheet sheet(dialog);
        EXPECT_EQ(sheet.Titles(),
                  std::vector<std::string>({"Beat Detection Settings Currently Used", "Beat Detection Settings",
                                            "Rhythm Analysis Settings Currently Used", "Rhythm Analysis Settings"}));
        auto* usedPage = sheet.Show<CPPageBeatDetectionsOptions>(0);
        ASSERT_NE(usedPage, nullptr);
        EXPECT_EQ(usedPage->IsDlgButtonChecked(CPPageBeatDetectionsOptions::IDC_FIRST_LEAD + 1), 1u);
        EXPECT_FALSE(usedPage->GetDlgItem(CPPageBeatDetectionsOptions::IDC_FIRST_LEAD + 1)->IsWindowEnabled());
        auto* usedRhythmPage = sheet.Show<CRhythmOptionsPropertyPage>(2);
        ASSERT_NE(usedRhythmPage, nullptr);
        EXPECT_EQ(usedRhythmPage->GetDlgItemText(CRhythmOptionsPropertyPage::IDC_BRADY_THRESHOLD), "55");
        EXPECT_FALSE(usedRhythmPage->GetDlgItem(CRhythmOptionsPropertyPage::IDC_RESET)->IsWindowEnabled());
        dialog.ClickButton(IDCANCEL);
    });
    EXPECT_FALSE(EditLongAnalysisSettings(request));
    EXPECT_EQ(ReadFile(request.optionsFile), before); // Cancel writes nothing
}

TEST_F(LongAnalysisSettingsTest, UnwritableSettingsFileIsReportedNotHidden) {
    request.optionsFile = (folder / "missing" / "ScanEngineOptions.ini").string();
    CScopedDialogAnswerer answer([&](CDialog& dialog) { dialog.ClickButton(IDOK); });
    EXPECT_FALSE(EditLongAnalysisSettings(request));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be written"), std::string::npos);
    EXPECT_FALSE(fs::exists(request.optionsFile));
}

TEST_F(LongAnalysisSettingsTest, FailedSaveLeavesThePreviousSettingsAndNoTemporaryFile) {
    const std::string before = ReadFile(request.optionsFile);
    // A folder in the way of the replacement makes the write fail after the text was written beside it.
    const fs::path blocked = folder / "blocked.ini";
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(SaveOptions(blocked.string(), CVeltBeatDetectorOptions(), CVELTRhythmAnalysisOptions()));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_FALSE(fs::exists(blocked.string() + ".tmp"));

    CVELTRhythmAnalysisOptions rhythm;
    rhythm.SetPauseThreshold(6000);
    ASSERT_TRUE(SaveOptions(request.optionsFile, CVeltBeatDetectorOptions(), rhythm));
    EXPECT_NE(ReadFile(request.optionsFile), before);
    EXPECT_FALSE(fs::exists(request.optionsFile + ".tmp"));
}

TEST(ScanEngineToolbarImagesTest, BothImagesAreDrawnOnTheButtonFace) {
    EnsureApplication();
    CBitmap normal;
    CBitmap disabled;
    ASSERT_TRUE(LoadToolbarBitmap(IDB_MULTIDAY, normal));
    ASSERT_TRUE(LoadToolbarBitmap(IDB_MULTIDAY_DISABLED, disabled));
    CBitmap unknown;
    EXPECT_FALSE(LoadToolbarBitmap(7006, unknown));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const QRgb faceRgb = qRgb(GetRValue(face), GetGValue(face), GetBValue(face));
    for (const CBitmap* bitmap : {&normal, &disabled}) {
        const QImage& image = bitmap->Image();
        ASSERT_EQ(image.size(), QSize(kToolbarImageSize, kToolbarImageSize));
        int black = 0;
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                black += (image.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
                drawn += (image.pixel(x, y) & 0xFFFFFF) != (faceRgb & 0xFFFFFF) ? 1 : 0;
            }
        EXPECT_EQ(black, 0); // the background became the button face
        EXPECT_GT(drawn, 20);
        EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, faceRgb & 0xFFFFFF);
    }
    EXPECT_NE(normal.Image(), disabled.Image());
}
