// The rhythm commands as the program runs them: Quorvel in the test process (offscreen) with RhythmClassifier.so in
// its menu "Analysis", the S-beat-only and rhythm-only runs and "Delete All Rhythms" started from their menu items,
// the question answered from the test, and the recording and its saved session checked afterwards.

#include "framework/DataIds.h"
#include "graphics/dialogs/ProgressDialog.h"
#include "model/AnnotationTypes.h"
#include "model/Holter.h"
#include "model/editing/DataEditing.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/ishne/ISHNEHolter.h"
#include "session/SessionFile.h"

#include "tests/app/ShownProgram.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>

#include <set>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace AS = Velt::AnnotationSpecification;
using namespace Velt::Platform;

// Stands for the report module: asks the modules before printing, and tells them of an edit.
class CReportProbe : public Velt::Framework::CModule {
public:
    CReportProbe() : CModule("25_ReportProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    std::vector<std::pair<std::string, int>> AskBeforePrinting() {
        std::vector<std::pair<std::string, int>> entries;
        AskData(Velt::Framework::DataIds::kDataPrePrint, &entries, "07C_ArrhythmiaAnalysisOnlyRhythmModule");
        return entries;
    }
    void Tell(Velt::Editing::CChangedDataDetails* edit) { SendData(Velt::Framework::DataIds::kDataEdited, edit); }
};

class RhythmMenuTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("rhythm-menu");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "RhythmClassifier.so"))
            GTEST_SKIP() << "the RhythmClassifier module library is not built";
        // Ten minutes with frequent S beats, S runs and pauses; the beats beside it are all typed normal.
        auto options = DefaultRecording();
        options.leads = 1;
        options.durationSeconds = 600;
        options.mix = Velt::TestSupport::SEventMix::None();
        options.mix.svpbPerHour = 240;
        options.mix.supraventricularRunsPerHour = 24;
        options.mix.pausesPerHour = 24;
        ASSERT_NO_FATAL_FAILURE(Start(nullptr, {}, options, true));
    }

    // Work under a progress window runs to its end.
    CScopedDialogAnswerer progress{[](CDialog& shown) {
        ASSERT_NE(dynamic_cast<Velt::Graphics::CProgressDialog*>(&shown), nullptr) << shown.GetWindowText();
        ProcessEventsUntil([&] { return shown.IsEnded(); }, 60000);
    }};

    Velt::CECGAnnotationSet& Set() { return m_App->CurrentRecording()->GetAnnotationSet(); }
    CReportProbe m_Report;
    // The top-level rhythm episodes, counted by type.
    static std::map<AS::ANNOTATION_TYPE, int> Rhythms(Velt::CECGAnnotationSet& set) {
        std::map<AS::ANNOTATION_TYPE, int> found;
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            if ((*it)->GetMode() == AS::AM_RHYTHM)
                ++found[(*it)->GetType()];
        return found;
    }
    // The starts of the beats, all of them or those of one type.
    static std::vector<double> Beats(Velt::CECGAnnotationSet& set, std::optional<AS::ANNOTATION_TYPE> type = {}) {
        std::vector<double> starts;
        for (const auto& beat : set.GetAnnotationsOfMode(AS::AM_BEAT))
            if (!type || beat->GetType() == *type)
                starts.push_back(beat->GetStart());
        return starts;
    }
    bool Enabled(QAction* action) {
        m_pFrame->UpdateCommandUI();
        return action->isEnabled();
    }
};

} // namespace

TEST_F(RhythmMenuTest, OneStepRunsAndDeleteAllRhythmsChangeTheRecordingAndItsSession) {
    QAction* sOnly = Item("Analysis", "Detect S Beats Only");
    QAction* rhythmsOnly = Item("Analysis", "Find Rhythms Only");
    QAction* deleteAll = Item("Analysis", "Delete All Rhythms");
    ASSERT_TRUE(sOnly && rhythmsOnly && deleteAll);
    const std::vector<double> beats = Beats(Set());
    ASSERT_GT(beats.size(), 500u);
    EXPECT_TRUE(Beats(Set(), AS::AT_BEAT_SPRVNT).empty());
    EXPECT_TRUE(Rhythms(Set()).empty());
    EXPECT_FALSE(Enabled(deleteAll)); // nothing to delete yet

    // S beats only: the premature beats become S beats with their S episodes; no beat comes or goes and no other
    // rhythm is found.
    ASSERT_TRUE(Enabled(sOnly));
    sOnly->trigger();
    const std::vector<double> sBeats = Beats(Set(), AS::AT_BEAT_SPRVNT);
    EXPECT_GE(sBeats.size(), 20u);
    EXPECT_EQ(Beats(Set()), beats);
    for (const auto& [type, count] : Rhythms(Set()))
        EXPECT_TRUE(type == AS::AT_SINGLE_SVPB || type == AS::AT_SV_COUPLED || type == AS::AT_SV_RUN) << type;

    // Rhythms only: the pauses and the S runs are found; the beats keep their types.
    rhythmsOnly->trigger();
    const std::map<AS::ANNOTATION_TYPE, int> found = Rhythms(Set());
    EXPECT_GT(found.count(AS::AT_PAUSE), 0u) << ::testing::PrintToString(found);
    EXPECT_GT(found.count(AS::AT_SV_RUN), 0u) << ::testing::PrintToString(found);
    EXPECT_EQ(Beats(Set(), AS::AT_BEAT_SPRVNT), sBeats);
    EXPECT_EQ(Beats(Set()), beats);
    ASSERT_TRUE(Enabled(deleteAll));

    // Delete All Rhythms asks first: No keeps every episode, Yes removes them all and leaves the beats and their
    // types alone (the S beats inside S episodes too).
    std::vector<std::string> questions;
    int answer = IDNO;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned type) {
        questions.push_back(text);
        EXPECT_EQ(type & 0xF, unsigned(MB_YESNO));
        return answer;
    });
    deleteAll->trigger();
    EXPECT_EQ(Rhythms(Set()), found);
    answer = IDYES;
    deleteAll->trigger();
    EXPECT_TRUE(Rhythms(Set()).empty()) << ::testing::PrintToString(Rhythms(Set()));
    EXPECT_EQ(Beats(Set(), AS::AT_BEAT_SPRVNT), sBeats);
    EXPECT_EQ(Beats(Set()), beats);
    EXPECT_EQ(questions, std::vector<std::string>(
                             2, "This operation will reset all rhythm annotations.\r\nDo you want to proceed?"));
    EXPECT_FALSE(Enabled(deleteAll));

    // The saved session holds the S beats and no rhythm.
    ASSERT_TRUE(m_App->SaveSession(false));
    Velt::CISHNEHolter reopened(RecordingPath().string());
    std::string status;
    ASSERT_EQ(
        Velt::Session::LoadRecordingSession(reopened, Velt::Session::SessionPathFor(RecordingPath().string()), &status),
        Velt::Session::ELoadResult::Loaded);
    EXPECT_TRUE(Rhythms(reopened.GetAnnotationSet()).empty());
    EXPECT_EQ(Beats(reopened.GetAnnotationSet(), AS::AT_BEAT_SPRVNT), sBeats);
    EXPECT_EQ(Beats(reopened.GetAnnotationSet()).size(), beats.size());
}

TEST_F(RhythmMenuTest, PermanentAfCoversTheWholeRecordingSurvivesAFullRunAndGoesWhenUnmarked) {
    QAction* mark = Item("Analysis", "Mark as Permanent Atrial Fibrillation");
    QAction* full = Item("Analysis", "Run Rhythm Analysis (Full)");
    ASSERT_TRUE(mark && full);
    const std::vector<double> beats = Beats(Set());
    const auto afEpisodes = [this] {
        std::vector<std::pair<double, double>> found;
        for (auto it = Set().BeginTop(); it != Set().EndTop(); ++it)
            if ((*it)->GetType() == AS::AT_AFIB)
                found.emplace_back((*it)->GetStart(), (*it)->GetEnd());
        return found;
    };
    ASSERT_TRUE(Enabled(mark));
    EXPECT_FALSE(mark->isChecked());

    mark->trigger();
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(mark->isChecked());
    const std::vector<std::pair<double, double>> whole = afEpisodes();
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].first, 0.0);
    EXPECT_GE(whole[0].second, beats.back());
    EXPECT_EQ(Beats(Set()), beats);

    // A full run looks for no AF of its own and leaves the mark's episode; it still finds the pauses.
    full->trigger();
    EXPECT_EQ(afEpisodes(), whole);
    EXPECT_GT(Rhythms(Set()).count(AS::AT_PAUSE), 0u) << ::testing::PrintToString(Rhythms(Set()));
    EXPECT_EQ(Beats(Set()), beats);

    // Unmarked: the episode goes, and with it no beat.
    mark->trigger();
    m_pFrame->UpdateCommandUI();
    EXPECT_FALSE(mark->isChecked());
    EXPECT_TRUE(afEpisodes().empty());
    EXPECT_EQ(Beats(Set()), beats);
}

TEST_F(RhythmMenuTest, TheFullAnalysisHasAToolbarButtonWithItsOwnPicture) {
    QAction* button = nullptr;
    for (QAction* action : m_pFrame->GetToolBar()->actions())
        if (action->toolTip().startsWith("Run Rhythm Analysis (Full)"))
            button = action;
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->icon().isNull());
    const QImage picture = button->icon().pixmap(16, 16).toImage();
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_GE(colours.size(), 3u) << "the trace and the gap mark on the button face";
    EXPECT_TRUE(Enabled(button));
    m_pFrame->resize(900, 500);
    Velt::Platform::SaveSnapshot(m_pFrame->GetToolBar()->grab().toImage(), "RhythmToolbarButton");
}

TEST_F(RhythmMenuTest, CtrlGAndCtrlRRunTheOneStepAnalysesAndTheMenuShowsTheirKeys) {
    QAction* sOnly = Item("Analysis", "Detect S Beats Only");
    ASSERT_NE(sOnly, nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(sOnly->text().endsWith("\tCtrl+G")) << sOnly->text().toStdString();
    const std::vector<double> beats = Beats(Set());
    // The keys as the key table delivers them to the modules.
    m_pFrame->show();
    const auto press = [this](Qt::Key key, const char* text) {
        m_pFrame->activateWindow();
        QApplication::setActiveWindow(m_pFrame);
        QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier, text);
        QApplication::sendEvent(m_pFrame, &event);
    };
    press(Qt::Key_G, "g");
    EXPECT_GE(Beats(Set(), AS::AT_BEAT_SPRVNT).size(), 20u);
    EXPECT_EQ(Rhythms(Set()).count(AS::AT_PAUSE), 0u);
    press(Qt::Key_R, "r");
    EXPECT_GT(Rhythms(Set()).count(AS::AT_PAUSE), 0u) << ::testing::PrintToString(Rhythms(Set()));
    EXPECT_EQ(Beats(Set()), beats);
}

TEST_F(RhythmMenuTest, BeforePrintingAnObsoleteRhythmAnalysisIsOfferedAgain) {
    AddProbe(m_Report);
    std::vector<std::string> questions;
    int answer = IDCANCEL;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned type) {
        questions.push_back(text);
        EXPECT_EQ(type & 0xF, unsigned(MB_YESNOCANCEL));
        return answer;
    });
    // Nothing analysed, or analysed and not edited since: no question.
    EXPECT_TRUE(m_Report.AskBeforePrinting().empty());
    Item("Analysis", "Find Rhythms Only")->trigger();
    const std::map<AS::ANNOTATION_TYPE, int> found = Rhythms(Set());
    ASSERT_GT(found.count(AS::AT_PAUSE), 0u);
    EXPECT_TRUE(m_Report.AskBeforePrinting().empty());
    EXPECT_TRUE(questions.empty());

    // A beat deleted afterwards makes the rhythms obsolete: Cancel stops the printing, No goes on.
    {
        Velt::Editing::CDataEditing editing(m_App->CurrentRecording(), nullptr, nullptr);
        auto first = Set().begin();
        while ((*first)->GetMode() != AS::AM_BEAT)
            ++first;
        ASSERT_TRUE(editing.DeleteBeats({first}));
        m_Report.Tell(&editing);
    }
    const auto entries = m_Report.AskBeforePrinting();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Some changes affected the rhythm analysis, do you want to reperform it?\nYES: compute "
                            "rhythm analysis and print\nNO: continue printing\nCANCEL: abort printing");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, Velt::Framework::DataIds::kPrePrintStop);
    answer = IDNO;
    EXPECT_TRUE(m_Report.AskBeforePrinting().empty());
    // Yes runs the rhythm analysis again; then the question is no longer asked.
    answer = IDYES;
    EXPECT_TRUE(m_Report.AskBeforePrinting().empty());
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_TRUE(m_Report.AskBeforePrinting().empty());
    EXPECT_EQ(questions.size(), 3u);
}
