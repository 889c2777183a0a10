// The editable ECG view on a fixed page of a synthetic recording, rendered offscreen: the marks and annotation
// rectangles and the sample under a point against the layout's own geometry; mouse drags and clicks that select
// beats, with the menus answered by the test, whose requests the test's handler carries out through the editing
// step as the page will; the change records against the recording; onsets, offsets and segments.

#include "modules/stripeditor/EditableECGView.h"
#include "modules/stripeditor/DlgSegmentDetails.h"

#include "graphics/viewer/LeadLayout.h"
#include "model/editing/RRAnnotations.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "tests/model/TestRecording.h"
#include "tests/modules/stripeditor/RecordChecks.h"
#include "tests/support/WindowChecks.h"

#include <QApplication>
#include <QMouseEvent>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Velt;
using namespace Velt::Platform;
using namespace Velt::StripEditor;
using namespace Velt::StripEditor::Testing;
using Velt::Editing::Position;

namespace {

// Drives the view with synthetic Qt events and compares its answers with positions worked out from
// the layout. An event sent to the widget is handled before the call returns, so the menu opens,
// is answered and its request carried out within one drag or click. That request arrives through a
// signal, becomes a new editing step on the recording, and leaves its change record for the test
// to read. The page on show counts samples from its own start and the recording from its
// beginning, so positions are shifted by the window start on the way. After an edit the window has
// to be shown again before the next action.
constexpr unsigned kRate = 200;
// At 200 samples a second, 160 samples are 800 ms or 75 beats a minute, the values expected in
// tooltips, labels and menus below.
constexpr int kBeatEvery = 160; // 0.8 s
// Ten seconds, 2000 samples, which matches the seconds per lead that the fixture sets.
constexpr int kWindow = 10 * kRate;

// Every item of a menu and its sub-menus as "text" (disabled items as "(text)", checked ones with "*").
std::vector<std::string> Entries(const CMenu& menu) {
    // Works by position and calls itself for sub-menus, adding two blanks per level, so an entry
    // of a sub-menu has to be looked up with its leading blanks.
    std::vector<std::string> out;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        const std::string text = menu.GetMenuString(i, MF_BYPOSITION);
        if (text.empty())
            continue;
        const UINT state = menu.GetMenuState(i, MF_BYPOSITION);
        // The brackets go on before the star, so an entry that is both greyed and checked reads
        // "(text)*".
        std::string entry = (state & MF_GRAYED) ? "(" + text + ")" : text;
        if (state & MF_CHECKED)
            entry += "*";
        out.push_back(entry);
        if (CMenu* sub = menu.GetSubMenu(int(i)))
            for (const std::string& inner : Entries(*sub))
                out.push_back("  " + inner);
    }
    return out;
}

// Compares whole strings: "Delete Selected Beats" does not count as "Delete Selected Beat", and an
// entry followed by a tab and its key is not found by its bare text.
bool Has(const std::vector<std::string>& entries, const std::string& text) {
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

// Holds the recording, the options and the view, and plays the part of the page around the view.
// The view is given pointers to the recording, the page and the label types, so these members have
// to outlive it, and a test can change the label types in place and paint again.
class EditableECGViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        // Beats stand at 100, 260, 420 and so on for the first ten minutes of the hour. The sample
        // positions in the tests follow from this series: 740 is 100 + 4 * 160, and 500 lies
        // midway between 420 and 580.
        for (int t = 100; t < int(kRate) * 600; t += kBeatEvery) {
            CECGAnnotationPtr beat = set.AddAnnotationOfType(AT_BEAT_NORMAL);
            beat->SetStart(t);
            beat->SetTemplateNumber(1);
        }
        // RR and heart rate are derived once from the finished beats, through the general editing
        // class and not the strip editor's own, so this preparation leaves the step member empty.
        Editing::CDataEditing derive(&recording, nullptr, &options);
        derive.UpdateRRAndHR(false, set.begin(), set.end());

        Graphics::CViewOptions& view = *viewOptions.RhythmViewOptions();
        viewOptions.bRhythmActive = true;
        view.ViewStyle = Graphics::VS_STANDARD;
        view.SecondsPerLead = 10;
        view.LeadPerColumn = 2;
        view.FirstLead = 0;
        viewOptions.RhythmECGDrawOptions()->GridOptions.GridStyle = Graphics::CGridOptions::GS_CUSTOM;
        ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, 1000, 400), nullptr));
        Show(0);
    }
    // The page is declared after the view and would be destroyed before it, while the view still
    // has the raw page pointer it was given. Resetting here makes the view go first.
    void TearDown() override { editable.reset(); }

    // Shows the window of the recording that starts at first.
    void Show(unsigned first, int samples = kWindow) {
        // Kept for the handlers and lookups, which add it to positions within the page to get
        // positions in the recording.
        windowStart = first;
        page = recording.GetECG(first, samples, false);
        ASSERT_TRUE(page);
        // The view is created and connected on the first call and kept afterwards. Connecting
        // again on a later call would make one menu choice run its editing step twice.
        if (!editable) {
            editable = std::make_unique<CEditableECGView>(viewOptions, &labelTypes, &beatTypes);
            ASSERT_TRUE(editable->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 400), &parent, 1));
            editable->OnInitialUpdate();
            editable->SetRecording(&recording);
            editable->SetEditingRules(&rights, &options);
            Connect();
        }
        // The window start, as a sample and as a time, is set before the page is displayed, and
        // the old selection is dropped so that nothing selected on the previous page carries over.
        editable->SetWindow(first, recording.GetSampleTime(int(first)));
        editable->ClearSelection(false);
        editable->Display(page.get(), nullptr, -1, -1, nullptr);
        editable->Display(page->GetAnnotationSet(0), true);
        Paint();
    }
    QImage Paint() {
        // Grabbing renders the widget at once, with no event loop needed. Tests also call this
        // after changing an option, before they read the geometry or the labels.
        editable->Invalidate();
        return editable->Widget()->grab().toImage();
    }

    void Mouse(QEvent::Type type, CPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The event carries both the local and the global point. By Qt's convention, buttons is
        // the state after the event: it includes the button on a press and no longer includes it
        // on the release.
        const QPointF point(at.x, at.y);
        QMouseEvent event(type, point, editable->Widget()->mapToGlobal(point), button, buttons, modifiers);
        QApplication::sendEvent(editable->Widget(), &event);
    }
    void Drag(CPoint from, CPoint to) {
        // The move without a button comes first so that the view has seen the mouse at the
        // starting point before the press, as with a real mouse.
        Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void RightClick(CPoint at) {
        Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    }
    // The middle of the beat box of a window position, halfway down the first row.
    CPoint At(double position) {
        CRect mark;
        // The rectangle's index may be any that is not negative. The check is an EXPECT because
        // gtest's ASSERT cannot be used in a function that returns a value.
        EXPECT_GE(editable->GetMarkRect(position, false, mark), 0) << position;
        // The point lies two pixels inside the left edge of the rectangle and at half its height.
        // The position need not carry a beat: the drags below start at 240 and end at 600, where
        // there is none.
        return CPoint(mark.left + 2, (mark.top + mark.bottom) / 2);
    }
    // The recording's node of a shown annotation.
    Position InRecording(const CECGAnnotation* shown) {
        // Searches the top level for the same type at the shown start plus the window start, and
        // takes the first match. Because the type has to agree too, a page fetched before a
        // relabelling no longer leads to the relabelled beats. With no match the test is marked as
        // failed and the end position returned.
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
            if ((*it)->GetStart() == shown->GetStart() + windowStart && (*it)->GetType() == shown->GetType())
                return Position(it);
        ADD_FAILURE() << "no annotation at " << shown->GetStart() + windowStart;
        return set.end();
    }
    std::vector<Position> Selected() {
        std::vector<CECGAnnotation*> shown;
        // The view hands out annotations of the page, whereas the editing step needs nodes of the
        // recording, so each one is translated.
        editable->GetSelectedAnnotations(shown);
        std::vector<Position> out;
        for (CECGAnnotation* a : shown)
            out.push_back(InRecording(a));
        return out;
    }
    StripEditor::CDataEditing& Step() {
        // A new step replaces the previous one, so the change record covers the last request
        // alone, and references into an earlier step's record are dead after the next request. A
        // test that finds the pointer still empty knows that no editing step was asked for.
        step = std::make_unique<StripEditor::CDataEditing>(&recording, nullptr, &options);
        step->SetJobRunner(&runner);
        return *step;
    }
    // The page's handlers: one editing step per request.
    void Connect() {
        // The lambdas capture the fixture and read the selection from the view at the moment of
        // the request.
        editable->m_sigChangeBeatsType.connect(
            [this](ANNOTATION_TYPE type, bool) { Step().ChangeBeatsType(Selected(), type); });
        editable->m_sigDeleteAnnotations.connect([this](int) { Step().DeleteBeats(Selected()); });
        editable->m_sigAddBeat.connect([this](ANNOTATION_TYPE type, CPoint point) {
            double position = -1;
            // Inside the lambda a failed ASSERT leaves the lambda but not the test.
            ASSERT_TRUE(editable->GetSamplePositionAt(position, point));
            CECGAnnotation beat{CAnnotationID(type)};
            // The point gives a position within the page, and the recording wants one from its
            // beginning.
            beat.SetStart(position + windowStart);
            Step().AddBeat(beat);
        });
        editable->m_sigAddNoiseRegion.connect([this] { Step().CreateNoiseRegion(Selected()); });
        // This request is recorded and not carried out, so a test can compare the span with the
        // two clicked points.
        editable->m_sigAddNoiseFromOnset.connect([this](double start, double end) { noiseFromOnset = {start, end}; });
    }
    // Runs an action with a menu answerer that records the menu and chooses the entry with the text.
    std::vector<std::string> Choose(const std::string& text, const std::function<void()>& action) {
        std::vector<std::string> shown;
        // The answerer works until this function returns, so the action has to open its menu
        // before it comes back. An empty text answers 0, which chooses nothing and is used to look
        // at a menu without an edit. The call count makes the test fail if no menu opened or if a
        // second one did.
        CScopedMenuAnswerer answer([&](const CMenu& menu) {
            shown = Entries(menu);
            return text.empty() ? 0u : menu.FindCommand(text);
        });
        action();
        EXPECT_EQ(answer.Calls(), 1) << text;
        return shown;
    }

    Velt::Testing::CTestRecording recording{kRate, int(kRate) * 3600};
    Editing::CDataEditingOptions options;
    Editing::CSynchronousJobRunner runner;
    AnnotationRights rights{{AT_AFIB, {true, true}}, {AT_PAUSE, {true, true}}};
    Graphics::CECGViewOptions viewOptions;
    // The second value switches the RR labels on or off, and a test flips it while the view
    // exists.
    CEditableECGView::LabelTypes labelTypes{{AT_RR_VALUE, true}};
    std::vector<ANNOTATION_TYPE> beatTypes{AT_BEAT_NORMAL, AT_BEAT_SPRVNT, AT_BEAT_PVC};
    CWnd parent;
    std::unique_ptr<CEditableECGView> editable;
    CHolterECGPtr page;
    unsigned windowStart = 0;
    // Empty until the first request reaches one of the handlers that edit.
    std::unique_ptr<StripEditor::CDataEditing> step;
    // Both values stay at -1 until a noise span is requested. They are positions in the recording,
    // not in the page.
    std::pair<double, double> noiseFromOnset{-1, -1};
};

} // namespace

TEST_F(EditableECGViewTest, MarksAndSamplePositionsFollowTheLayout) {
    const CRect area = Graphics::GetLeadRect(-1, -1, editable->GetECGRect(), *viewOptions.RhythmECGDrawOptions(), true);
    // Pixels per sample: the width of the lead area over the 2000 samples of the page.
    const double h = area.Width() / (10.0 * kRate);
    // The mark reaches 0.15 s, or 30 samples, to both sides. Around 1990 it would end at 2020,
    // past the 2000 samples of the page, so this position tests the clamping at the right edge.
    for (const double position : {100.0, 740.0, 1990.0}) {
        CRect mark;
        ASSERT_EQ(editable->GetMarkRect(position, true, mark), 0) << position;
        const int x = int(std::lround(area.left + position * h));
        const int half = int(std::lround(0.15 * kRate * h));
        EXPECT_EQ(mark, CRect(std::max(x - half, int(area.left)), area.top + 1, std::min(x + half, int(area.right)),
                              area.bottom - 1))
            << position;
        double back = -1;
        EXPECT_TRUE(editable->GetSamplePositionAt(back, CPoint(x, area.top + 5)));
        // With at most 1000 pixels for 2000 samples, one pixel covers two samples or more, so the
        // way to a whole pixel and back cannot be exact.
        EXPECT_NEAR(back, position, 1.0);
    }
    // Starts at 0 so that the -1 expected below is seen to be written by the refused call.
    double outside = 0;
    EXPECT_FALSE(editable->GetSamplePositionAt(outside, CPoint(area.left - 1, area.top - 5)));
    EXPECT_EQ(outside, -1);
    // A noise region across the page is one rectangle from its start mark to its end mark.
    CECGAnnotation region(NoiseRegionAnnotationID());
    region.SetStart(500);
    region.SetEnd(900);
    const auto rects = editable->GetAnnotationRects(region);
    ASSERT_EQ(rects.size(), 1u);
    // The rectangle starts two pixels before the position of the start and ends four after that of
    // the end.
    EXPECT_EQ(rects[0].left, int(std::lround(area.left + 500 * h)) - 2);
    EXPECT_EQ(rects[0].right, int(std::lround(area.left + 900 * h)) + 4);

    // Hovering a beat outlines its box in green.
    const CPoint over = At(740);
    Mouse(QEvent::MouseMove, over, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(editable->Highlighter().GetHighlighted().size(), 1u);
    EXPECT_EQ(editable->Highlighter().GetHighlighted()[0]->GetStart(), 740);
    const QImage shown = Paint();
    CRect box;
    editable->GetMarkRect(740, true, box);
    // The mask removes the alpha byte, so that the colour alone is compared.
    EXPECT_EQ(shown.pixel(box.left, (box.top + box.bottom) / 2) & 0xFFFFFF, 0x00FF00u);
    SaveSnapshot(shown, "editable-ecg-view-hover");
    EXPECT_NE(editable->GetToolTipText().find("RR: 800 ms"), std::string::npos) << editable->GetToolTipText();
}

// A mark that crosses the end of a row continues at the start of the next one, and both
// GetMarkRect and GetAnnotationRects have to follow it there.
TEST_F(EditableECGViewTest, MultilineRowsSplitABeatAtTheirEdge) {
    Graphics::CViewOptions& view = *viewOptions.RhythmViewOptions();
    view.ViewStyle = Graphics::VS_MULTILINE_1;
    view.LeadPerColumn = 1;
    view.SecondsPerLead = 10;
    Paint();
    const CStripGeometry& geometry = editable->Geometry();
    ASSERT_GE(geometry.Rows().size(), 2u);
    const CDisplayRow& first = geometry.Rows()[0];
    const double rowEnd = first.m_dFirstSample + first.m_dSamples;
    CRect mark;
    // The mark reaches 30 samples to the right of a beat that is 5 before the end of the row, so
    // 25 samples of it belong on the next row. The result 2 tells of this split, against 0 for a
    // mark in one piece.
    EXPECT_EQ(editable->GetMarkRect(rowEnd - 5, true, mark), 2);
    CECGAnnotation beat{CAnnotationID(AT_BEAT_NORMAL)};
    beat.SetStart(rowEnd - 5);
    const auto rects = editable->GetAnnotationRects(beat);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].right, first.m_Rect.right);
    EXPECT_EQ(rects[1].left, geometry.Rows()[1].m_Rect.left);
    double position = -1;
    ASSERT_TRUE(editable->GetSamplePositionAt(
        position, CPoint(geometry.Rows()[1].m_Rect.left + 1, geometry.Rows()[1].m_Rect.top + 3)));
    EXPECT_NEAR(position, geometry.Rows()[1].m_dFirstSample, 2);
    // The last row has no next one: the mark is clipped to it.
    const CDisplayRow& last = geometry.Rows().back();
    EXPECT_EQ(editable->GetMarkRect(last.m_dFirstSample + last.m_dSamples - 2, true, mark), 0);
    EXPECT_EQ(mark.right, last.m_Rect.right);
    SaveSnapshot(Paint(), "editable-ecg-view-multiline");
}

// The selection's duration runs from its earliest start to its latest end, whatever the order of its kinds (beats
// come first, then episodes): a beat after an episode gives the whole span, never a negative one.
TEST_F(EditableECGViewTest, SelectionDurationSpansTheSelectionWhateverItsOrder) {
    CECGAnnotation beat{CAnnotationID(AT_BEAT_NORMAL)}, later{CAnnotationID(AT_BEAT_NORMAL)};
    beat.SetStart(1300);
    later.SetStart(1620);
    CECGAnnotation episode{CAnnotationID(AT_BRADY)};
    episode.SetStart(200);
    episode.SetEnd(900);
    struct SCase {
        std::vector<CECGAnnotation*> selection;
        const char* duration;
    } cases[] = {
        {{&beat, &later}, "Selection duration: 1.6 s"},
        {{&beat, &episode}, "Selection duration: 5.5 s"},
        {{&later, &beat, &episode}, "Selection duration: 7.1 s"},
    };
    // At 200 Hz the spans are 1620 - 1300 = 320 samples or 1.6 s, 1300 - 200 = 1100 or 5.5 s, and
    // 1620 - 200 = 1420 or 7.1 s. The episode's end at 900 lies before both beats, so the end of
    // the last item in the list would be the wrong end.
    for (const SCase& c : cases) {
        const std::vector<std::string> lines = editable->GetSelectionInfo(c.selection);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.duration);
    }
}

TEST_F(EditableECGViewTest, DraggedBeatsAreRelabelledAndDeletedThroughTheMenu) {
    // Beats of the window at 100, 260, 420, 580, 740: drag across the second to the fourth.
    const auto before = TopLevel(recording.GetAnnotationSet());
    std::vector<std::string> menu =
        Choose("V: Ventricular", [&] { Drag(CPoint(At(240).x, At(240).y), CPoint(At(600).x, At(600).y)); });
    // The selected beats are 260, 420 and 580: 320 samples from first to last is 1.6 s, and two
    // intervals of 0.8 s give 75 beats a minute.
    EXPECT_TRUE(Has(menu, "(Selection duration: 1.6 s)"));
    EXPECT_TRUE(Has(menu, "(Nr of beats: 3, HR: 75 bpm)"));
    EXPECT_TRUE(Has(menu, "Modify Selected Beat Labels"));
    EXPECT_TRUE(Has(menu, "Delete Selected Beats"));
    ASSERT_TRUE(step);
    ASSERT_EQ(step->m_vModified.size(), 3u);
    for (const auto& entry : step->m_vModified) {
        EXPECT_EQ(entry.m_Annotation.GetType(), AT_BEAT_PVC);
        EXPECT_EQ(entry.m_PreviousAnnotation.GetType(), AT_BEAT_NORMAL);
    }
    // The snapshot was taken before the drag. The change record has to account for the difference
    // between it and the recording as it is now, so an edit that is not recorded shows up here.
    ExpectRecordExplains(*step, before, TopLevel(recording.GetAnnotationSet()));
    // Checked before the next Show, which clears the selection itself, so it is the handling of
    // the menu that has to leave nothing highlighted.
    EXPECT_TRUE(editable->Highlighter().GetHighlighted().empty());

    // Fetches the page again with the new labels. The lookup in the recording compares types, so a
    // page still showing normal beats at 260, 420 and 580 would find none of them.
    Show(0);
    const auto beforeDelete = TopLevel(recording.GetAnnotationSet());
    Choose("Delete Selected Beats", [&] { Drag(At(240), At(600)); });
    ASSERT_EQ(step->m_vDeleted.size(), 3u);
    EXPECT_EQ(step->m_vDeleted[0].m_Annotation.GetStart(), 260);
    EXPECT_EQ(step->m_vDeleted[2].m_Annotation.GetStart(), 580);
    ExpectRecordExplains(*step, beforeDelete, TopLevel(recording.GetAnnotationSet()));
    // The beat after the gap has its RR over the gap: 740 - 100.
    CECGAnnotationPtr after = recording.GetAnnotationSet().FindAnnotationOfType(AT_BEAT_NORMAL);
    const auto list = recording.GetAnnotationSet().GetAnnotationsOfType(AT_BEAT_NORMAL);
    for (const CECGAnnotationPtr& beat : list)
        if (beat->GetStart() == 740) {
            CECGAnnotationPtr rr = recording.GetAnnotationSet().FindAnnotationOfType(AT_RR_VALUE, beat);
            ASSERT_TRUE(rr);
            // 740 - 100 is 640 samples, which at 200 Hz is 3200 ms.
            EXPECT_EQ(rr->GetValue().GetNumber(), 3200);
        }
}

TEST_F(EditableECGViewTest, RightClicksAddABeatAndANoiseRegionAroundTheBeat) {
    const auto before = TopLevel(recording.GetAnnotationSet());
    // Between the beats at 420 and 580, away from both boxes.
    CRect area = editable->Geometry().Rows()[0].m_Rect;
    double h = editable->Geometry().PixelsPerSample();
    // Sample 500 is 80 samples from either neighbour, and a beat's box reaches 30, so the click
    // meets no beat.
    const CPoint empty(int(std::lround(area.left + 500 * h)), area.top + 20);
    std::vector<std::string> menu = Choose("Add Beat S: Supraventricular", [&] { RightClick(empty); });
    EXPECT_TRUE(Has(menu, "Add Beat N: Normal"));
    EXPECT_TRUE(Has(menu, "Set Noise Region onset"));
    EXPECT_FALSE(Has(menu, "Delete Selected Beat"));
    ASSERT_TRUE(step);
    ASSERT_EQ(step->m_vAdded.size(), 1u);
    EXPECT_EQ(step->m_vAdded[0].m_Annotation.GetType(), AT_BEAT_SPRVNT);
    // The position comes from a whole pixel and may be off by a sample.
    EXPECT_NEAR(step->m_vAdded[0].m_Annotation.GetStart(), 500, 1);
    ExpectRecordExplains(*step, before, TopLevel(recording.GetAnnotationSet()));

    Show(0);
    const auto beforeNoise = TopLevel(recording.GetAnnotationSet());
    menu = Choose("Add Noise Region Around Beat", [&] { RightClick(At(740)); });
    EXPECT_TRUE(Has(menu, "Adjust Detection Position"));
    EXPECT_TRUE(Has(menu, "Delete Selected Beat"));
    // One entry again and not two, since this request got its own step.
    ASSERT_EQ(step->m_vAdded.size(), 1u);
    const CECGAnnotation& region = step->m_vAdded[0].m_Annotation;
    EXPECT_EQ(region.GetMode(), AM_NOISE);
    // Around a single beat the region runs from the beat before it to the beat after it, here 740
    // - 160 = 580 to 740 + 160 = 900.
    EXPECT_EQ(region.GetStart(), 580);
    EXPECT_EQ(region.GetEnd(), 900);
    ExpectRecordExplains(*step, beforeNoise, TopLevel(recording.GetAnnotationSet()));
}

// Editing locked (a confirmed recording): a dragged selection and clicks on a beat or beside it offer no edit, and
// the recording stays as it was.
TEST_F(EditableECGViewTest, ALockedViewOffersNoEditInItsMenus) {
    editable->SetEditingLocked(true);
    const auto before = TopLevel(recording.GetAnnotationSet());
    CRect area = editable->Geometry().Rows()[0].m_Rect;
    const CPoint empty(int(std::lround(area.left + 500 * editable->Geometry().PixelsPerSample())), area.top + 20);
    std::vector<std::vector<std::string>> menus;
    // One answerer covers all three actions and does not demand a menu for each, since a locked
    // view may have nothing to show. It notes what does open and chooses nothing.
    CScopedMenuAnswerer answer([&](const CMenu& menu) {
        menus.push_back(Entries(menu));
        return 0u;
    });
    Drag(At(240), At(600));
    RightClick(At(740));
    RightClick(empty);
    // Has looks for the plain text, so a greyed entry, listed in brackets, counts as not offered.
    for (const std::vector<std::string>& menu : menus)
        for (const char* edit :
             {"Modify Selected Beat Labels", "Delete Selected Beats", "Delete Selected Beat", "Add Beat N: Normal",
              "Add Noise Region Around Beat", "Set Noise Region onset", "Adjust Detection Position"})
            EXPECT_FALSE(Has(menu, edit)) << edit;
    // No step was created, so none of the editing handlers was called. The snapshots then show
    // that nothing else changed the recording either.
    EXPECT_FALSE(step);
    EXPECT_EQ(TopLevel(recording.GetAnnotationSet()), before);
}

TEST_F(EditableECGViewTest, MenusShowTheKeysOfTheirShortcutFeatures) {
    Core::CShortCutKeys keys;
    // The number after the name is the modifier of the key: the menu texts expected below show 0
    // as the bare key, 16 as Shift and 17 as Ctrl.
    keys.AddFeature("SQE_RenameBeatTo_V", 0, 'V', "Relabel selected beat to Ventricular", "Strip Editor");
    keys.AddFeature("SQE_AddBeat_S", 16, 'S', "Add new Supraventricular beat", "Strip Editor");
    keys.AddFeature("Delete", 17, 'D', "Delete selected item", "Strip Editor");
    keys.AddFeature("SQEAddNoiseRegion", 0, 'R', "Add noise region", "Strip Editor");
    keys.AddFeature("SelectStripForPrinting", 0, 'P', "Select strips for printing", "Strip Editor");
    keys.AddFeature("MoveBeat_BeatEditor", 0, 'M', "Adjust beat detection point", "Strip Editor");
    keys.AddFeature("SelectRelatedTemplate", 0, 'T', "Select related template", "Strip Editor");
    editable->SetShortCutKeys(&keys);

    std::vector<std::string> menu = Choose("", [&] { Drag(At(240), At(600)); });
    // The key follows the text after a tab, as in Windows menus. "N: Normal" has no feature
    // registered here and therefore appears without one.
    for (const char* entry : {"Add Noise Region\tR", "Delete Selected Beats\tCtrl+D", "  V: Ventricular\tV",
                              "  N: Normal", "(Select related template\tT)", "Select strip for report\tP"})
        EXPECT_TRUE(Has(menu, entry)) << entry << "\n" << Velt::TestSupport::JoinLines(menu);

    // The key is only shown: choosing the entry by its name still works.
    Show(0);
    menu = Choose("V: Ventricular", [&] { RightClick(At(740)); });
    for (const char* entry : {"Adjust Detection Position\tM", "  V: Ventricular\tV",
                              "Add Beat S: Supraventricular\tShift+S", "Add Beat N: Normal", "Delete Selected Beat"})
        EXPECT_TRUE(Has(menu, entry)) << entry << "\n" << Velt::TestSupport::JoinLines(menu);
    ASSERT_TRUE(step);
    // One modified beat and not an added one: the text chose the relabelling entry, although the
    // same menu also offers to add beats.
    ASSERT_EQ(step->m_vModified.size(), 1u);
    EXPECT_EQ(step->m_vModified[0].m_Annotation.GetType(), AT_BEAT_PVC);
}

TEST_F(EditableECGViewTest, RRLabelsStandOverTheirIntervalsUnlessThePageIsLongOrCrowded) {
    // 10 s in the standard layout: one label per beat with an RR value, centred over the interval ending at it.
    const QImage with = Paint();
    ASSERT_TRUE(editable->IntervalLabelsShown());
    const std::vector<CIntervalLabel> labels = editable->IntervalLabels();
    // Beats at 100 + 160 * k for k from 1 to 11 end at 1860, and the next one at 2020 is past the
    // page.
    ASSERT_EQ(labels.size(), 11u); // the beats 260 ... 1860; the first beat of the recording has no RR
    const CRect row = editable->Geometry().Rows()[0].m_Rect;
    for (std::size_t k = 0; k < labels.size(); ++k) {
        CRect beat, previous;
        editable->GetMarkRect(260.0 + 160.0 * double(k), false, beat);
        editable->GetMarkRect(100.0 + 160.0 * double(k), false, previous);
        EXPECT_EQ(labels[k].m_Texts, std::vector<std::string>{"800"});
        // The expected centre is halfway between the middles of the two beats' marks. Whole pixels
        // are rounded on the way, hence the tolerance of one.
        EXPECT_NEAR(labels[k].m_iCentre, ((beat.left + beat.right) / 2 + (previous.left + previous.right) / 2) / 2.0,
                    1.0)
            << k;
        // Below the first lead's name at the left, at the top of the row elsewhere.
        EXPECT_EQ(labels[k].m_iTop, row.top + 4 + (labels[k].m_iCentre - labels[k].m_iWidth / 2 < 200 ? 21 : 0)) << k;
    }
    // What the labels add to the picture lies inside their boxes, and every box gets some of it.
    labelTypes[0].second = false;
    // The view reads the switch through its pointer, so a repaint is enough to get the same
    // picture without labels.
    const QImage without = Paint();
    EXPECT_FALSE(editable->IntervalLabelsShown());
    EXPECT_TRUE(editable->IntervalLabels().empty());
    std::vector<int> inked(labels.size(), 0);
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            // Pixels equal in both pictures are not part of a label. The ones that differ are
            // assigned to the boxes, with a small margin for the edges of the letters.
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            bool inside = false;
            for (std::size_t k = 0; k < labels.size(); ++k)
                if (std::abs(x - labels[k].m_iCentre) <= labels[k].m_iWidth / 2 + 2 && y >= labels[k].m_iTop - 1 &&
                    y <= labels[k].m_iTop + 16) {
                    inside = true;
                    ++inked[k];
                }
            // An ASSERT, so that the first stray pixel ends the test instead of reporting
            // thousands.
            ASSERT_TRUE(inside) << x << "," << y;
        }
    for (std::size_t k = 0; k < labels.size(); ++k)
        EXPECT_GT(inked[k], 5) << k;
    SaveSnapshot(with, "editable-ecg-view-rr-labels");
    // Switched on again so that the empty lists below come from the length of the page and not
    // from this switch.
    labelTypes[0].second = true;

    // 11 s in the standard layout: no labels.
    Graphics::CViewOptions& view = *viewOptions.RhythmViewOptions();
    view.SecondsPerLead = 11;
    Show(0, 11 * kRate);
    EXPECT_TRUE(editable->IntervalLabels().empty());
    // 100 s in a multi-line layout: bullets and labels are computed, but at 0.8 s a beat they crowd and none is
    // drawn; 101 s: none computed.
    view.ViewStyle = Graphics::VS_MULTILINE_1;
    view.LeadPerColumn = 1;
    view.SecondsPerLead = 100;
    Show(0, 100 * kRate);
    // 100 s hold the beats from 100 to 19940, which is 125, and all but the first have an RR
    // value.
    EXPECT_GT(editable->IntervalLabels().size(), 100u);
    EXPECT_FALSE(editable->IntervalLabelsShown());
    view.SecondsPerLead = 101;
    Show(0, 101 * kRate);
    EXPECT_TRUE(editable->IntervalLabels().empty());
}

TEST_F(EditableECGViewTest, TheTooltipTellsOfTheAnnotationUnderTheRestingMouse) {
    // Sends the tooltip request directly instead of waiting for Qt's hover timer, and returns the
    // text the view answered with.
    const auto rest = [&](CPoint at) {
        const QPoint point(at.x, at.y);
        QHelpEvent event(QEvent::ToolTip, point, editable->Widget()->mapToGlobal(point));
        QApplication::sendEvent(editable->Widget(), &event);
        return editable->LastToolTip();
    };
    // On a beat: its label, time and RR, shown by Qt's tooltip.
    const CPoint beat = At(740);
    Mouse(QEvent::MouseMove, beat, Qt::NoButton, Qt::NoButton);
    const std::string text = rest(beat);
    EXPECT_EQ(text.substr(0, 2), "N\n") << text;
    // 740 / 200 is 3.7 s, so the time shown ends in 03.700000.
    EXPECT_NE(text.find(":03.700000\n"), std::string::npos) << text; // 740 samples at 200 Hz
    EXPECT_NE(text.find("RR: 800 ms"), std::string::npos) << text;
    EXPECT_EQ(text.back(), 's') << "no trailing blank lines";
    EXPECT_EQ(QToolTip::text().toStdString(), text);
    // A second request without a move in between is answered without text.
    Mouse(QEvent::MouseMove, beat, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rest(beat), "");
    // Between two beats nothing is annotated: no tooltip.
    const CRect row = editable->Geometry().Rows()[0].m_Rect;
    const CPoint empty(int(std::lround(row.left + 500 * editable->Geometry().PixelsPerSample())), row.top + 20);
    Mouse(QEvent::MouseMove, empty, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rest(empty), "");
    // Switched off, a beat gets no tooltip either.
    editable->RecreateToolTip(false);
    // Goes to another beat, 100 + 5 * 160 = 900. On the beat shown before, an empty answer could
    // also come from the rule against repeating a tooltip.
    Mouse(QEvent::MouseMove, At(900), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(rest(At(900)), "");
}

TEST(IntervalLabels, CrowdingSuppressesAllWhenAtLeastOneInTwenty) {
    // Label groups 100 pixels apart with texts 20 wide; one pair 30 apart (gap 10: crowded).
    const auto groups = [](std::size_t count, bool crowdedPair) {
        std::vector<CIntervalLabel> labels(count);
        for (std::size_t k = 0; k < count; ++k) {
            labels[k].m_Texts = {"800"};
            labels[k].m_iWidth = 20;
            labels[k].m_iBeatX = int(k) * 100;
        }
        // Moves one label of the middle pair next to its neighbour: with 20 labels, number 10 goes
        // from 1000 to 930 while number 9 stays at 900. The gap after it only grows, so exactly
        // one pair is crowded.
        if (crowdedPair)
            labels[count / 2].m_iBeatX = labels[count / 2 - 1].m_iBeatX + 30;
        return labels;
    };
    EXPECT_FALSE(AreLabelsCrowded(groups(20, false)));
    EXPECT_TRUE(AreLabelsCrowded(groups(20, true)));  // 5 % of 20 is 1
    EXPECT_TRUE(AreLabelsCrowded(groups(39, true)));  // 5 % of 39 is 1
    EXPECT_FALSE(AreLabelsCrowded(groups(40, true))); // 5 % of 40 is 2
    EXPECT_TRUE(AreLabelsCrowded(groups(10, true)));  // 5 % of 10 is 0, but one is needed
    // A label at the start of the next row (its beat left of the previous one) and an empty text do not count.
    std::vector<CIntervalLabel> wrapped = groups(20, false);
    // Label 10 jumps back from 1000 to 5, as at the start of a new row. Label 11 follows 35 pixels
    // later, which less 20 of text would be crowded, but its text is empty.
    wrapped[10].m_iBeatX = 5;
    wrapped[11].m_iBeatX = 40;
    wrapped[11].m_Texts = {""};
    EXPECT_FALSE(AreLabelsCrowded(wrapped));
    // 60 apart less 20 of text is 40: not crowded; 59 is.
    std::vector<CIntervalLabel> edge = groups(20, false);
    edge[5].m_iBeatX = edge[4].m_iBeatX + 60;
    EXPECT_FALSE(AreLabelsCrowded(edge));
    edge[5].m_iBeatX = edge[4].m_iBeatX + 59;
    EXPECT_TRUE(AreLabelsCrowded(edge));
}

TEST_F(EditableECGViewTest, NoiseOnsetThenAnEarlierOffsetGivesTheOrderedSpan) {
    // A window that does not start at 0 shows whether the onset and the span are kept as positions
    // in the recording: 1500 and 300 on the page are 5500 and 4300 there. Both are 40 samples from
    // the nearest beat, outside the 30 of its box, so the clicks meet no beat.
    Show(4000);
    CRect area = editable->Geometry().Rows()[0].m_Rect;
    const double h = editable->Geometry().PixelsPerSample();
    const CPoint later(int(std::lround(area.left + 1500 * h)), area.top + 20);
    const CPoint earlier(int(std::lround(area.left + 300 * h)), area.top + 20);
    Choose("Set Noise Region onset", [&] { RightClick(later); });
    EXPECT_NEAR(editable->PendingOnset(), 5500, 1);
    const std::vector<std::string> menu =
        Choose("Set " + NoiseRegionAnnotationID().GetLabel() + " offset", [&] { RightClick(earlier); });
    EXPECT_TRUE(Has(menu, "Reset " + NoiseRegionAnnotationID().GetLabel() + " onset"));
    // The second click lies before the first, and the request still has the smaller position
    // first.
    EXPECT_NEAR(noiseFromOnset.first, 4300, 1);
    EXPECT_NEAR(noiseFromOnset.second, 5500, 1);
    // A negative value means that no onset is waiting: the offset has used it up.
    EXPECT_LT(editable->PendingOnset(), 0);
    // An onset outside every strip is refused with a message.
    CScopedAnswerer box([](const std::string&, const std::string&, unsigned) { return IDOK; });
    Choose("Set Noise Region onset", [&] { RightClick(CPoint(area.left + 5, area.bottom + 30)); });
    EXPECT_EQ(box.LastText(), "Invalid point!");
    EXPECT_LT(editable->PendingOnset(), 0);
}

TEST_F(EditableECGViewTest, TwoBeatsInsideAnEpisodeOfferItsRemovalDisabled) {
    CECGAnnotationPtr af = recording.GetAnnotationSet().AddAnnotationOfType(AT_AFIB);
    af->SetStart(50);
    af->SetEnd(1500);
    // The episode was added after the beats but starts before them all, so the set is put back
    // into time order before the page is taken from it.
    recording.GetAnnotationSet().SortByTime();
    Show(0);
    // The drag takes in the beats at 260 and 420. The longer one below adds 580, and with three
    // beats the same entry is enabled.
    std::vector<std::string> menu = Choose("", [&] { Drag(At(240), At(440)); });
    EXPECT_TRUE(Has(menu, "(Remove section of Atrial Fibrillation)*")) << Velt::TestSupport::JoinLines(menu);
    EXPECT_TRUE(Has(menu, "  (Atrial Fibrillation)*"));
    menu = Choose("", [&] { Drag(At(240), At(600)); });
    EXPECT_TRUE(Has(menu, "Remove section of Atrial Fibrillation"));
}

// A day and two hours: segments are offered; one is created through the dialog, answered by the test.
TEST(SegmentCreation, CreateOpensTheDialogAndAddsTheSegment) {
    EnsureApplication();
    Velt::Testing::CTestRecording recording(kRate, int(kRate) * 3600 * 26, 1);
    Graphics::CECGViewOptions viewOptions;
    viewOptions.bRhythmActive = true;
    viewOptions.RhythmViewOptions()->ViewStyle = Graphics::VS_STANDARD;
    viewOptions.RhythmViewOptions()->SecondsPerLead = 10;
    viewOptions.RhythmViewOptions()->LeadPerColumn = 1;
    std::vector<ANNOTATION_TYPE> beatTypes{AT_BEAT_NORMAL};
    CWnd parent;
    ASSERT_TRUE(parent.Create("", WS_VISIBLE, CRect(0, 0, 800, 300), nullptr));
    CEditableECGView view(viewOptions, nullptr, &beatTypes);
    ASSERT_TRUE(view.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 300), &parent, 1));
    view.SetRecording(&recording);
    view.SetSegmentsAvailable(true);
    // Two hours in, a six-hour segment centred on the click would begin an hour before the
    // recording. The expected times show it moved as a whole, from 10:00 to 16:00, and not
    // shortened.
    const unsigned first = kRate * 3600 * 2;
    CHolterECGPtr page = recording.GetECG(first, kWindow, false);
    view.SetWindow(first, recording.GetSampleTime(int(first)));
    view.Display(page.get(), nullptr, -1, -1, nullptr);
    view.Invalidate();
    // Renders the page before the rows of the geometry are read.
    view.Widget()->grab();
    const CRect row = view.Geometry().Rows()[0].m_Rect;
    const CPoint point(row.left + 10, row.top + 10);
    double sample = 0;
    ASSERT_TRUE(view.GetSamplePositionAt(sample, point));

    std::string dialogName, dialogTimes;
    bool listEnabled = false;
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        // The cast to a reference throws if some other dialog opens, so the answerer cannot act on
        // the wrong one.
        auto& segment = dynamic_cast<CDlgSegmentDetails&>(dialog);
        // The texts are copied while the dialog exists and checked after it has closed.
        dialogName = segment.NameBox().GetWindowText();
        dialogTimes = segment.TimesBox().GetWindowText();
        listEnabled = segment.DurationList().IsWindowEnabled();
        SaveSnapshot(dialog, "segment-details-dialog");
        segment.NameBox().SetWindowText("Night");
        dialog.ClickButton(IDOK);
    });
    CScopedMenuAnswerer menu([](const CMenu& m) { return m.FindCommand("Create Detailed Analysis segment..."); });
    QPointF at(point.x, point.y);
    // Nothing may be held any more on the release, so the button state differs between the two
    // events. The menu and the dialog both run inside these calls and are finished after the loop.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, view.Widget()->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.Widget(), &event);
    }
    EXPECT_EQ(answer.Calls(), 1);
    EXPECT_EQ(dialogName, "Segment 1");
    EXPECT_TRUE(listEnabled);
    // Six hours centred on the onset, which lies two hours in: clamped to the recording's start.
    EXPECT_EQ(dialogTimes,
              "Start time of analysis: 15-Jan-2024 10:00:00\r\nEnd time of analysis: 15-Jan-2024 16:00:00");
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(recording.GetProtocolData().GetTimePointWindowCount(), 1u);
    EXPECT_EQ(recording.GetProtocolData().GetTimePointWindow(0)->GetFirstText(), "Night");
    // Creating the segment leaves no onset waiting.
    EXPECT_LT(view.SegmentOnset(), 0);
}

TEST(SegmentCreation, RefusedNamesKeepTheDialogOpenAndTheCallersValues) {
    EnsureApplication();
    Velt::Testing::CTestRecording recording(kRate, int(kRate) * 3600 * 30, 1);
    // The event takes the name "Exercise", so that the dialog has a used name to refuse.
    recording.GetProtocolData().AddProtocolEvent(recording.GetStartTime() + boost::posix_time::hours(1), "Exercise", "",
                                                 &recording);
    std::string name = "Segment 2";
    double first = 1000, second = 2000;
    std::vector<std::string> messages;
    CScopedAnswerer boxes([&](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    });
    CScopedDialogAnswerer answer([&](CDialog& dialog) {
        auto& segment = dynamic_cast<CDlgSegmentDetails&>(dialog);
        EXPECT_FALSE(segment.DurationList().IsWindowEnabled());
        for (const char* refused : {"a:b", "Exercise"}) {
            segment.NameBox().SetWindowText(refused);
            dialog.ClickButton(IDOK);
            // After a refused name, OK shows its message and leaves the dialog open, so the next
            // name can be tried in the same dialog.
            EXPECT_FALSE(dialog.IsEnded()) << refused;
        }
        // Ends the dialog, without which DoModal would not return. Leaving by Cancel also tests
        // that the refused entries do not reach the caller's name and positions.
        dialog.ClickButton(IDCANCEL);
    });
    CDlgSegmentDetails dialog(&recording, name, first, second);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kInvalidSegmentName);
    EXPECT_EQ(messages[1], kUsedSegmentName);
    EXPECT_EQ(name, "Segment 2");
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(second, 2000);
}
