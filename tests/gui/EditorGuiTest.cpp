// The strip editor as a person drives it with the mouse and the keyboard on a short recording: the point menu of a
// right click, a selection dragged over the strip, paging with the wheel and the keys, GoTo, the grid presets, and a
// strip picked by hand for the report.

#include "session/SessionRecord.h"
#include "session/SessionTables.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SessionCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Velt::TestSupport;
namespace fs = std::filesystem;

namespace {

constexpr int kRate = 200;

class EditorGuiTest : public CGuiTest {
protected:
    // The program on a recording of that length (no analysis: no beats yet), the editor's strip shown.
    SWidget StartOnRecording(int seconds = 10 * 60) {
        m_Recording = MakeRecording("short.ecg", seconds);
        StartProgramOn(m_Recording);
        return WaitForWidget(SFind::Wnd("CEditableECGView"));
    }
    // The first sample the strip shows.
    long WindowStart() {
        const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
        return std::strtol(view.State("windowStart").c_str(), nullptr, 10);
    }
    // Waits until the strip starts at the sample.
    void WaitForWindowStart(long sample, const std::string& what) {
        WaitFor(what, [&](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && std::strtol(v->State("windowStart").c_str(), nullptr, 10) == sample;
        });
    }

    // The program on a short recording whose beats a batch run found and saved with its session.
    SWidget StartOnAnalysedRecording() {
        m_Recording = MakeRecording("short.ecg", 10 * 60);
        AnalyseInBatch(m_Recording, {"--analyzeBeat", "--saveSession"});
        StartProgramOn(m_Recording);
        return WaitForWidget(SFind::Wnd("CEditableECGView"));
    }

    // The analysed recording's group of three ventricular beats in the annotation tree, once it is there.
    SItem VentricularGroup() {
        StartOnAnalysedRecording();
        if (HasFailure())
            return {};
        const SProbe tree = WaitFor("the ventricular beats in the annotation tree", [](const SProbe& p) {
            const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree"));
            return t && t->Item("V: 3");
        });
        const SWidget* t = tree.Find(SFind::Wnd("CAnnotationsTree"));
        const SItem* group = t ? t->Item("V: 3") : nullptr;
        return group ? *group : SItem{};
    }

    // The group's first beat picked in the tree: the page's current item, which the strip centres; the strip.
    SWidget PickFirstVentricularBeat() {
        const SItem group = VentricularGroup();
        if (HasFailure())
            return {};
        Click(group);
        WaitFor("the first ventricular beat picked", [](const SProbe& p) {
            const SWidget* pane = p.Find(SFind::Name("StatusPaneMessage"));
            return pane && pane->text.find("( 1 of 3 )") != std::string::npos;
        });
        return WaitForWidget(SFind::Wnd("CEditableECGView"));
    }

    // The label rectangles a view tells ("left,top,right,bottom" each), as the numbers one after the other.
    static std::vector<long> LabelEdges(const std::string& labels) {
        std::vector<long> edges;
        for (const char* c = labels.c_str(); *c;) {
            char* end = nullptr;
            edges.push_back(std::strtol(c, &end, 10));
            c = *end ? end + 1 : end;
        }
        return edges;
    }
    // The beat under a label of the strip (the labels in the strip's order; -1 the middle one), where the mouse
    // picks it.
    SPoint BeatUnderLabel(const SWidget& view, int index) {
        const SProbe painted = WaitFor("the beats labelled", [](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && !v->State("labels").empty();
        });
        const std::vector<long> edges = LabelEdges(painted.Find(SFind::Wnd("CEditableECGView"))->State("labels"));
        EXPECT_GE(edges.size(), 8u) << "no beat labels on the strip";
        if (edges.size() < 8)
            return view.rect.Centre();
        const std::size_t label = index < 0 ? edges.size() / 4 / 2 * 4 : std::size_t(index) * 4;
        return {view.rect.x + static_cast<int>((edges[label] + edges[label + 2]) / 2), view.rect.At(0, 0.3).y};
    }
    SPoint MiddleBeat(const SWidget& view) { return BeatUnderLabel(view, -1); }
    // The program on the analysed recording; the strip's middle beat (a failure has been reported when there is none).
    SPoint StartOnMiddleBeat() {
        const SWidget view = StartOnAnalysedRecording();
        return HasFailure() ? SPoint{} : MiddleBeat(view);
    }
    // The beat's Adjust Detection Position dialog opened from its menu, its strip given the keyboard; the strip.
    static constexpr const char* kAdjustTitle = "Adjust Detection Position";
    SWidget OpenAdjustDialog(SPoint beat) {
        HoverBeat(beat);
        RightClick(beat);
        const SWindow menu = WaitForPopup();
        const SItem* adjust = menu.Item(kAdjustTitle);
        EXPECT_NE(adjust, nullptr) << "the beat's menu offers no " << kAdjustTitle;
        if (!adjust)
            return SWidget{};
        Click(*adjust);
        WaitForWindow(kAdjustTitle);
        const SWidget strip = WaitForWidget(SFind::Wnd("CECGView").In(kAdjustTitle));
        Click(strip.rect.At(0.3, 0.5));
        WaitFor("the dialog's strip has the keyboard", [&](const SProbe& p) {
            const SWidget* s = p.Find(SFind::Wnd("CECGView").In(kAdjustTitle));
            return s && s->focus;
        });
        return strip;
    }
    // Moves the mouse over the beat until the strip highlights it.
    void HoverBeat(SPoint beat) {
        MoveTo(beat);
        WaitFor("the beat under the mouse highlighted", [](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && v->State("highlighted") == "1";
        });
    }

    std::filesystem::path m_Recording;
};

// On X11 the context menu comes with the press; the point menu is the editor's answer to the release.
TEST_F(EditorGuiTest, RightClickOpensThePointMenuWhoseEntriesEditAtThePoint) {
    const SWidget view = StartOnRecording();
    ASSERT_FALSE(view.rect.Empty());
    Snapshot("opened");
    EXPECT_EQ(Probe().Count("annotations.AT_BEAT_NORMAL"), 0);

    const SPoint point = view.rect.At(0.55, 0.3);
    Press(point, 3);
    Snapshot("pressed");
    Release(point, 3);
    const SWindow menu = WaitForPopup();
    Snapshot("point-menu");
    const SItem* add = menu.Item("Add Beat N: Normal");
    ASSERT_NE(add, nullptr) << "the point menu offers no normal beat; it shows:" << [&] {
        std::string items;
        for (const SItem& item : menu.items)
            items += " [" + item.text + "]";
        return items;
    }();
    EXPECT_NE(menu.Item("Add Noise Region from here to the end"), nullptr);
    Click(*add);
    WaitForNoPopup();
    const SProbe added = WaitFor("a normal beat at the point",
                                 [](const SProbe& p) { return p.Count("annotations.AT_BEAT_NORMAL") == 1; });
    EXPECT_EQ(added.State("modified"), "1");
    Snapshot("beat-added");

    // The beats picked in the annotation tree name the selection in the status bar's first pane.
    const SProbe tree = WaitFor("the beat in the annotation tree", [](const SProbe& p) {
        const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree"));
        return t && t->Item("N: 1");
    });
    Click(*tree.Find(SFind::Wnd("CAnnotationsTree"))->Item("N: 1"));
    const SProbe named = WaitFor("the selection's name in the status bar", [](const SProbe& p) {
        const SWidget* pane = p.Find(SFind::Name("StatusPaneMessage"));
        return pane && pane->text.find("All available") != std::string::npos;
    });
    EXPECT_NE(named.Find(SFind::Name("StatusPaneMessage"))->text.find("1 of 1"), std::string::npos)
        << named.Find(SFind::Name("StatusPaneMessage"))->text;
    Snapshot("status-pane");

    // A right click on the beat itself: the menu of the beat under the mouse.
    MoveTo(point);
    WaitFor("the beat under the mouse highlighted", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("highlighted") == "1";
    });
    RightClick(point);
    const SWindow onBeat = WaitForPopup();
    Snapshot("beat-menu");
    const SItem* remove = onBeat.Item("Delete Selected Beat");
    ASSERT_NE(remove, nullptr) << "the point menu over the beat does not offer to delete it";
    Click(*remove);
    WaitFor("the beat deleted", [](const SProbe& p) { return p.Count("annotations.AT_BEAT_NORMAL") == 0; });

    // The noise region from a point to the recording's end.
    RightClick(view.rect.At(0.8, 0.3));
    const SWindow second = WaitForPopup();
    const SItem* noise = second.Item("Add Noise Region from here to the end");
    ASSERT_NE(noise, nullptr);
    Click(*noise);
    WaitFor("a noise region", [](const SProbe& p) { return p.Count("modes.AM_NOISE") >= 1; });
    Snapshot("noise-added");
}

// A time ruler runs above the strip; the wheel, the arrows, Page Down, Home and End move the strip as in any ECG
// viewer (a tenth of the 10 s page is 200 samples).
TEST_F(EditorGuiTest, WheelAndKeysMoveTheStripUnderItsTimeRuler) {
    const SWidget view = StartOnRecording();
    // The ruler's light blue band lies along the strip's top edge, where the pink grid is otherwise, once the strip
    // has painted (a moment after it shows).
    const auto bluish = [&] {
        int count = 0;
        for (int i = 0; i < 40; ++i) {
            const unsigned pixel = Pixel(SPoint{view.rect.x + view.rect.w * (10 + i * 2) / 100, view.rect.y + 4});
            count += (pixel & 0xff) > ((pixel >> 16) & 0xff) + 20;
        }
        return count;
    };
    WaitFor("the time ruler along the strip's top", [&](const SProbe&) { return bluish() > 30; });
    Snapshot("opened");
    ASSERT_EQ(WindowStart(), 0);

    Wheel(view.rect.At(0.5, 0.5), -1);
    WaitForWindowStart(200, "one wheel notch forward");
    Snapshot("wheel");
    Wheel(view.rect.At(0.5, 0.5), 2);
    WaitForWindowStart(0, "two notches back, held at the start");

    Key("Right");
    WaitForWindowStart(200, "Right a tenth of a page");
    Key("shift+Right");
    WaitForWindowStart(2200, "Shift+Right a page");
    Key("Left");
    WaitForWindowStart(2000, "Left a tenth back");
    Key("Page_Down");
    WaitForWindowStart(4000, "Page Down a page");
    Key("End");
    WaitForWindowStart(10 * 60 * kRate - 10 * kRate, "End the last page");
    Snapshot("end");
    Key("Home");
    WaitForWindowStart(0, "Home the first page");
}

// GoTo takes the time as typed, digits and separators, and moves the strip there.
TEST_F(EditorGuiTest, GoToTakesTheTypedTimeAsItStands) {
    StartOnRecording(16 * 3600 + 600); // 08:00 to past midnight
    const SWidget goTo = WaitForWidget(SFind::Id(19010).In("Qenda"));
    Click(goTo);
    const SWindow dialog = WaitForWindow("GoTo Dialog");
    const SWidget* picker = dialog.Find(SFind::Class("QDateTimeEdit"));
    ASSERT_NE(picker, nullptr);
    // A click on the hours ("15-Jan-2024 08:00:00": the fourth part) picks them; the time is typed over them.
    ASSERT_GE(picker->items.size(), 6u) << "the box shows no parts of its time";
    EXPECT_EQ(picker->items[3].text, "08");
    Click(picker->items[3]);
    Type("23:55:50");
    // The keys are taken a moment after they were sent.
    WaitFor("the typed time in the box", [](const SProbe& p) {
        const SWidget* box = p.Find(SFind::Class("QDateTimeEdit").In("GoTo Dialog"));
        return box && box->text.find("23:55:50") != std::string::npos;
    });
    Snapshot("typed");
    PressButton("GoTo Dialog", "OK");
    WaitFor("the strip at 23:55:50", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("windowStartTime").find("23:55:50") != std::string::npos;
    });
    Snapshot("moved");
}

// In the GoTo dialog Return presses the button that has the keyboard: Cancel, reached by Tab, leaves the strip where
// it was; Return in the time box presses OK, the dialog's default button.
TEST_F(EditorGuiTest, ReturnInTheGoToDialogPressesTheButtonThatHasTheKeyboard) {
    StartOnRecording(16 * 3600 + 600); // 08:00 to past midnight
    const SWidget goTo = WaitForWidget(SFind::Id(19010).In("Qenda"));
    const auto typeTime = [&] {
        Click(goTo);
        const SWindow dialog = WaitForWindow("GoTo Dialog");
        const SWidget* picker = dialog.Find(SFind::Class("QDateTimeEdit"));
        EXPECT_TRUE(picker && picker->items.size() >= 6u) << "the box shows no parts of its time";
        if (!picker || picker->items.size() < 6u)
            return;
        Click(picker->items[3]);
        Type("23:55:50");
        WaitFor("the typed time in the box", [](const SProbe& p) {
            const SWidget* box = p.Find(SFind::Class("QDateTimeEdit").In("GoTo Dialog"));
            return box && box->text.find("23:55:50") != std::string::npos;
        });
    };
    const auto cancelFocused = [](const SProbe& p) {
        const SWidget* cancel = p.Find(SFind::Text("Cancel").In("GoTo Dialog"));
        return cancel && cancel->focus;
    };
    const auto closed = [](const SProbe& p) { return p.Window("GoTo Dialog") == nullptr; };

    typeTime();
    if (HasFailure())
        return;
    // The widget of the dialog that has the keyboard; each Tab is counted once the keyboard has moved on, so that
    // no Tab is sent while the one before is still on its way (it would go past Cancel).
    const auto focused = [](const SProbe& p) {
        if (const SWindow* dialog = p.Window("GoTo Dialog"))
            for (const SWidget& w : dialog->widgets)
                if (w.focus)
                    return w.cls + " " + w.text + " " + std::to_string(w.rect.x) + "," + std::to_string(w.rect.y);
        return std::string();
    };
    SProbe now = Probe();
    for (int tabs = 0; tabs < 6 && !cancelFocused(now); ++tabs) {
        const std::string before = focused(now);
        Key("Tab");
        now = WaitFor("the keyboard moved on by Tab", [&](const SProbe& p) { return focused(p) != before; });
    }
    ASSERT_TRUE(cancelFocused(now)) << "Tab never reaches Cancel";
    Snapshot("cancel-focused");
    Key("Return");
    WaitFor("Return on Cancel closed the dialog", closed);
    EXPECT_EQ(WindowStart(), 0) << "Return on Cancel moved the strip";

    typeTime();
    if (HasFailure())
        return;
    Key("Return");
    WaitFor("Return in the time box pressed OK", [&](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return closed(p) && v && v->State("windowStartTime").find("23:55:50") != std::string::npos;
    });
    Snapshot("moved");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A paper-grid preset changes the strip's scale while it is painted; the windows that follow the scale repaint
// afterwards, never inside the strip's own paint.
TEST_F(EditorGuiTest, GridPresetRescalesTheStripWithoutARepaintInsideItsPaint) {
    StartOnRecording();
    ChooseMenu({"Options", "Generic Display"});
    WaitForWindow("Generic Display Options");
    ASSERT_TRUE(ClickTab("Grid Options"));
    const SWidget preset = WaitForWidget(SFind::Text("Mimic 50 mm/s 20 mm/mV").In("Generic Display Options"));
    Click(preset);
    WaitFor("the preset chosen", [](const SProbe& p) {
        const SWidget* radio = p.Find(SFind::Text("Mimic 50 mm/s 20 mm/mV"));
        return radio && radio->checked;
    });
    Snapshot("preset-chosen");
    PressButton("Generic Display Options", "OK");
    WaitFor("the sheet closed", [](const SProbe& p) { return !p.Window("Generic Display Options"); });
    Snapshot("rescaled");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A strip chosen for the report is kept with the session: the recording counts as changed, the exit asks to save,
// and the strip is there again after a restart.
TEST_F(EditorGuiTest, StripPickedByHandIsAnEditThatTheExitSaves) {
    const SWidget view = StartOnRecording();
    Drag(view.rect.At(0.4, 0.3), view.rect.At(0.6, 0.32));
    const SWindow menu = WaitForPopup();
    Snapshot("selection-menu");
    const SItem* pick = menu.Item("Select strip for report");
    ASSERT_NE(pick, nullptr);
    // Its shortcut is named as the keyboard names it.
    EXPECT_NE(pick->text.find("\tInsert"), std::string::npos) << pick->text;
    Click(*pick);
    const SWindow details = WaitForWindow("Strip Details");
    Snapshot("strip-details");
    PressButton(details.title, "OK");
    const SProbe picked = WaitFor("the strip kept", [](const SProbe& p) { return p.Count("strips") == 1; });
    EXPECT_EQ(picked.State("modified"), "1");

    ChooseMenu({"File", "Exit"});
    const SWidget yes = WaitForWidget(SFind::Text("Yes"));
    Snapshot("asks-to-save");
    Click(yes);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(m_Recording).replace_extension(".ovra")));

    StartProgramOn(m_Recording);
    const SProbe again =
        WaitFor("the recording with its strip", [](const SProbe& p) { return p.Count("strips") == 1; });
    EXPECT_EQ(again.State("modified"), "0");
    EXPECT_EQ(QuitProgram(), 0);
}

// With the log beside it at a 1280-pixel screen the editor's toolbar has no room for all its buttons: those in the
// row lie inside the editor, and the row's last button offers the others as a menu whose entries work as the buttons
// do.
TEST_F(EditorGuiTest, EveryToolbarButtonIsReachableWhenTheLogNarrowsTheEditor) {
    m_Recording = MakeRecording("short.ecg", 10 * 60);
    StartProgram({"--logger", "--input", m_Recording.string()});
    const SProbe opened = WaitFor("the recording with the log", [&](const SProbe& p) {
        return p.State("recording") == m_Recording.string() && p.Find(SFind::Name("Logger"));
    });
    Snapshot("with-logger");
    const SWidget* container = opened.Find(SFind::Wnd("CECGContainerWnd"));
    ASSERT_NE(container, nullptr);
    const int right = container->rect.x + container->rect.w;
    std::vector<std::string> inRow;
    for (const SWidget* button : opened.FindAll(SFind::Class("QPushButton").In("Qenda"))) {
        if (button->id < 1024 || button->id > 1230 || !container->rect.Contains(button->rect.Centre()))
            continue;
        EXPECT_LE(button->rect.x + button->rect.w, right) << "cut by the editor's edge: " << button->tip;
        inRow.push_back(button->tip);
    }
    const SWidget more = WaitForWidget(SFind::Id(1230).In("Qenda"));
    EXPECT_LE(more.rect.x + more.rect.w, right);
    Click(more);
    const SWindow menu = WaitForPopup();
    Snapshot("more-buttons");
    // Every button the editor adds is in the row or in the menu.
    for (const char* tip : {"Change lead", "Go to last item in selection", "Edit Settings", "View Selected Strip",
                            "Hide Rhythm Annotations and Info", "Events & Beats Review", "Mimic Template Layout"}) {
        const bool shown =
            std::find(inRow.begin(), inRow.end(), tip) != inRow.end() ||
            std::find(inRow.begin(), inRow.end(),
                      std::string(tip) == "Events & Beats Review" ? "Events && Beats Review" : tip) != inRow.end();
        EXPECT_TRUE(shown || menu.Item(tip)) << "neither in the row nor in the menu: " << tip;
    }
    const SItem* hide = menu.Item("Hide Rhythm Annotations and Info");
    ASSERT_NE(hide, nullptr);
    EXPECT_TRUE(hide->enabled);
    EXPECT_FALSE(hide->checked);
    ASSERT_NE(menu.Item("View Selected Strip"), nullptr);
    EXPECT_FALSE(menu.Item("View Selected Strip")->enabled) << "no strip is selected yet";
    Click(*hide);
    WaitForNoPopup();
    // The menu shows the button's state as the button would.
    Click(more);
    const SWindow again = WaitForPopup();
    Snapshot("hidden-rhythms");
    ASSERT_NE(again.Item("Hide Rhythm Annotations and Info"), nullptr);
    EXPECT_TRUE(again.Item("Hide Rhythm Annotations and Info")->checked);
    Key("Escape");
    WaitForNoPopup();
    EXPECT_EQ(QuitProgram(), 0);
}

// On an analysed recording each beat's label and the RR values between the beats stand apart, also where a page
// starts between two beats (the interval coming in from the left ends at the first beat shown).
TEST_F(EditorGuiTest, BeatLabelsAndRRValuesNeverLieOverEachOther) {
    const SWidget view = StartOnAnalysedRecording();
    if (HasFailure())
        return;
    // A click gives the strip the keyboard; it opens no menu.
    Click(view.rect.At(0.5, 0.9));
    WaitFor("the strip has the keyboard", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->focus && !p.Popup();
    });
    for (const char* key : {"Page_Down", "Right", "Right", "Right"}) {
        SCOPED_TRACE(key);
        const long start = WindowStart();
        Key(key);
        const SProbe moved = WaitFor("the strip moved with its labels", [&](const SProbe& p) {
            const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
            return v && std::strtol(v->State("windowStart").c_str(), nullptr, 10) != start &&
                   !v->State("labels").empty();
        });
        Snapshot(std::string("labels-") + key);
        const SWidget* shown = moved.Find(SFind::Wnd("CEditableECGView"));
        EXPECT_EQ(shown->State("labelOverlaps"), "0") << shown->State("labels");
        EXPECT_EQ(shown->State("intervalLabelOverlaps"), "0");
    }
}

// While a menu is open the keys are the menu's: a beat key pressed over the beat's own menu leaves the beat as it is,
// Escape closes the menu, and only then does the key relabel the beat the right click picked.
TEST_F(EditorGuiTest, BeatKeysWaitWhileTheBeatMenuIsOpen) {
    const SWidget view = StartOnAnalysedRecording();
    if (HasFailure())
        return;
    const int ventricular = Probe().Count("annotations.AT_BEAT_PVC");
    const SPoint beat = MiddleBeat(view);
    if (HasFailure())
        return;
    HoverBeat(beat);
    RightClick(beat);
    WaitForPopup();
    Snapshot("beat-menu");
    Key("v");
    Snapshot("key-over-menu");
    const SProbe over = Probe();
    EXPECT_NE(over.Popup(), nullptr) << "the key closed the menu";
    EXPECT_EQ(over.Count("annotations.AT_BEAT_PVC"), ventricular) << "the key relabelled the beat behind the menu";
    Key("Escape");
    WaitForNoPopup();
    EXPECT_EQ(Probe().Count("annotations.AT_BEAT_PVC"), ventricular);
    // The beat the right click picked stays selected after the menu closed: the key relabels it.
    Key("v");
    WaitFor("the beat relabelled",
            [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_PVC") == ventricular + 1; });
    Snapshot("relabelled");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The strip's selection in a view that says what it holds.
static std::string SelectedLabels(const SProbe& p) {
    const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
    return v ? v->State("selectedLabels") : std::string();
}

// A left click selects the beat under it and opens no menu; the keys act on that beat wherever the mouse goes, and it
// stays selected after each relabel, by key or from the right button's menu, so that the next key acts on it too.
// The right button's menu keeps what a click's menu offered: a strip for the report, centring.
TEST_F(EditorGuiTest, ALeftClickSelectsTheBeatAndEveryRelabelKeepsItSelectedForTheNextKey) {
    const SWidget view = StartOnAnalysedRecording();
    if (HasFailure())
        return;
    const long ventricular = Probe().Count("annotations.AT_BEAT_PVC");
    const SPoint beat = MiddleBeat(view);
    const SPoint next = BeatUnderLabel(view, 1);
    if (HasFailure())
        return;
    Click(beat);
    const SProbe clicked = WaitFor("the clicked beat selected", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("selected") == "1";
    });
    Snapshot("clicked");
    EXPECT_EQ(clicked.Popup(), nullptr) << "a left click opened a menu";

    // The mouse goes off to another beat; the key still relabels the clicked one.
    MoveTo(next);
    Key("v");
    const SProbe relabelled = WaitFor("the clicked beat relabelled", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular + 1 && SelectedLabels(p) == "V";
    });
    Snapshot("relabelled-by-key");
    EXPECT_EQ(relabelled.Popup(), nullptr);
    Key("n");
    WaitFor("the same beat relabelled back", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular && SelectedLabels(p) == "N";
    });

    // From the right button's menu, then the next key.
    RightClick(beat);
    const SWindow menu = WaitForPopup();
    Snapshot("point-menu");
    EXPECT_NE(menu.Item("Select strip for report"), nullptr);
    EXPECT_NE(menu.Item("Center this point"), nullptr);
    const SItem* modify = menu.Item("Modify Selected Beat Label");
    ASSERT_NE(modify, nullptr);
    Click(*modify);
    const SWindow types = WaitForPopup();
    const SItem* toV = types.Item("V: Ventricular");
    ASSERT_NE(toV, nullptr);
    Click(*toV);
    WaitForNoPopup();
    WaitFor("the beat relabelled from the menu", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular + 1 && SelectedLabels(p) == "V";
    });
    Snapshot("relabelled-from-menu");
    Key("n");
    WaitFor("the next key on the same beat", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular && SelectedLabels(p) == "N";
    });
    Snapshot("relabelled-back");

    // A page on and back: the beat is still the selected one.
    const long start = WindowStart();
    Key("Page_Down");
    WaitFor("the next page", [&](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && std::strtol(v->State("windowStart").c_str(), nullptr, 10) != start;
    });
    Key("Page_Up");
    WaitForWindowStart(start, "the page of the beat again");
    Key("v");
    WaitFor("the beat relabelled after the paging", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular + 1 && SelectedLabels(p) == "V";
    });
    Snapshot("relabelled-after-paging");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A beat relabelled and relabelled back, then another deleted, on a session whose beats keep their RR values and heart
// rates packed as the analysis left them: the edits make the values of the beats they touch, not of every beat (the
// program still holds nearly all of them packed), and the session saved then holds what the analysis wrote for every
// beat the deletion leaves alone, and for the beat after the deleted one the RR interval from the beat before it.
TEST_F(EditorGuiTest, EditingABeatMakesTheValuesOfTheBeatsItTouchesAlone) {
    m_Recording = MakeRecording("short.ecg", 10 * 60);
    AnalyseInBatch(m_Recording, {"--analyzeBeat", "--analyzeRhythm", "--saveSession"});
    ASSERT_FALSE(HasFailure());
    const fs::path file = fs::path(m_Recording).replace_extension("ovra");
    Velt::Session::SessionRecord analysed;
    ASSERT_TRUE(analysed.ReadFromFile(file.string()));
    const long rr = BeatLabelCount(analysed, Velt::Session::kLabelRR);
    const long hr = BeatLabelCount(analysed, Velt::Session::kLabelHR);
    ASSERT_GT(rr, 500);
    ASSERT_GT(hr, 500);
    StartProgramOn(m_Recording);
    const SWidget view = WaitForWidget(SFind::Wnd("CEditableECGView"));
    const SProbe opened = WaitFor("the beats' values packed", [&](const SProbe& p) {
        return p.Count("packedBeatRR") == rr && p.Count("packedBeatHR") == hr;
    });
    const long ventricular = opened.Count("annotations.AT_BEAT_PVC");
    const long beats = opened.Count("modes.AM_BEAT");
    // What an edit of one beat may make: the values of the beats about it (five on each side, and the heart rates
    // of a window after them).
    const auto fewUnpacked = [&](const SProbe& p) {
        EXPECT_GT(p.Count("packedBeatRR"), rr - 40);
        EXPECT_GT(p.Count("packedBeatHR"), hr - 40);
    };
    const SPoint beat = MiddleBeat(view);
    if (HasFailure())
        return;
    Click(beat);
    WaitFor("the clicked beat selected", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("selected") == "1";
    });
    Key("v");
    fewUnpacked(WaitFor("the beat relabelled", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular + 1 && SelectedLabels(p) == "V";
    }));
    Snapshot("relabelled");
    Key("n");
    fewUnpacked(WaitFor("the beat relabelled back", [&](const SProbe& p) {
        return p.Count("annotations.AT_BEAT_PVC") == ventricular && SelectedLabels(p) == "N";
    }));
    Snapshot("relabelled-back");

    // The last but one beat of the strip (its first page begins with calibration pulses), a normal one.
    const long labels = long(LabelEdges(Probe().Find(SFind::Wnd("CEditableECGView"))->State("labels")).size() / 4);
    ASSERT_GT(labels, 4);
    Click(BeatUnderLabel(view, int(labels) - 2));
    WaitFor("the other beat selected", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("selected") == "1";
    });
    Key("Delete");
    fewUnpacked(WaitFor("the beat deleted", [&](const SProbe& p) { return p.Count("modes.AM_BEAT") == beats - 1; }));
    Snapshot("deleted");
    SaveSessionAndQuit();

    Velt::Session::SessionRecord saved;
    ASSERT_TRUE(saved.ReadFromFile(file.string()));
    const auto& before = analysed.m_Beats.items;
    const auto& after = saved.m_Beats.items;
    ASSERT_EQ(after.size() + 1, before.size());
    std::size_t gone = 0;
    while (gone < after.size() && after[gone].position == before[gone].position)
        ++gone;
    ASSERT_LT(gone, before.size());
    ASSERT_GT(gone, 0u);
    // The beats before the deleted one keep every value; those a heart-rate window after the next one (whose RR
    // interval the deletion lengthened) too.
    constexpr double kWindow = 10.0 * 200 + 1;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const Velt::Session::BeatItem& was = before[i < gone ? i : i + 1];
        ASSERT_EQ(after[i].position, was.position) << i;
        EXPECT_EQ(after[i].code, was.code) << i;
        if (i < gone || after[i].position > after[gone].position + kWindow) {
            EXPECT_EQ(after[i].labels, was.labels) << "beat " << i << " at " << was.position;
        }
    }
    const long interval = std::lround((after[gone].position - after[gone - 1].position) * 1000.0 / 200);
    EXPECT_EQ(BeatLabelValue(after[gone], Velt::Session::kLabelRR), std::to_string(interval) + " ms");
}

// With a ventricular beat picked in the annotation tree (the page's current item), a right click on another beat opens
// the menu of that beat alone: the current item is not added to it. A drag's menu tells a duration of its beats.
TEST_F(EditorGuiTest, ARightClickBesideTheCurrentItemActsOnTheClickedBeatAlone) {
    const SWidget view = PickFirstVentricularBeat();
    if (HasFailure())
        return;
    const SPoint other = BeatUnderLabel(view, 1);
    if (HasFailure())
        return;
    MoveTo(other);
    WaitFor("the beat under the mouse highlighted", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && !v->State("highlighted").empty() && v->State("highlighted") != "0";
    });
    RightClick(other);
    const SWindow menu = WaitForPopup();
    Snapshot("menu-of-the-clicked-beat");
    EXPECT_NE(menu.Item("Delete Selected Beat"), nullptr) << "the menu is not that of one beat";
    EXPECT_EQ(menu.Item("Delete Selected Beats"), nullptr) << "the current item was added to the clicked beat";
    const SProbe open = Probe();
    EXPECT_EQ(open.Find(SFind::Wnd("CEditableECGView"))->State("selected"), "1");
    Key("Escape");
    WaitForNoPopup();

    // Three beats dragged over: the selection menu's duration is theirs.
    const SPoint first = BeatUnderLabel(view, 1), last = BeatUnderLabel(view, 3);
    Drag({first.x - 8, first.y}, {last.x + 8, last.y});
    const SWindow selection = WaitForPopup();
    Snapshot("selection-menu");
    double seconds = -1;
    for (const SItem& item : selection.items)
        if (item.text.rfind("Selection duration: ", 0) == 0)
            seconds = std::atof(item.text.c_str() + 20);
    EXPECT_GT(seconds, 0.5) << "no duration, or not the beats': " << seconds;
    EXPECT_LT(seconds, 5.0);
    Key("Escape");
    WaitForNoPopup();
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A calibration pulse is the recorder's square wave, not a beat: the relabel keys over it leave it a calibration
// pulse (the same keys relabel a real beat), and its menu offers to delete it but no other label.
TEST_F(EditorGuiTest, RelabelKeysLeaveACalibrationPulseAsItIs) {
    const SWidget view = StartOnAnalysedRecording();
    if (HasFailure())
        return;
    const SProbe opened = Probe();
    const long pulses = opened.Count("annotations.AT_BEAT_CALIB");
    const long ventricular = opened.Count("annotations.AT_BEAT_PVC");
    ASSERT_GE(pulses, 1) << "the recording's calibration at its start was not found";
    const SPoint pulse = BeatUnderLabel(view, 0);
    if (HasFailure())
        return;
    HoverBeat(pulse);
    RightClick(pulse);
    const SWindow menu = WaitForPopup();
    Snapshot("pulse-menu");
    EXPECT_NE(menu.Item("Delete Selected Beat"), nullptr);
    EXPECT_EQ(menu.Item("Modify Selected Beat Label"), nullptr) << "the menu offers to relabel the pulse";
    Key("Escape");
    WaitForNoPopup();

    HoverBeat(SPoint{pulse.x + 1, pulse.y});
    for (const char* key : {"v", "n", "x", "s", "u", "f"})
        Key(key);
    Snapshot("keys-over-pulse");
    // The same key on a real beat, picked by a click, afterwards: once it is done, so are the keys before it.
    Click(MiddleBeat(view));
    WaitFor("the real beat selected", [](const SProbe& p) {
        const SWidget* v = p.Find(SFind::Wnd("CEditableECGView"));
        return v && v->State("selected") == "1" && v->State("selectedLabels") != "C";
    });
    Key("v");
    const SProbe after = WaitFor("the real beat relabelled",
                                 [&](const SProbe& p) { return p.Count("annotations.AT_BEAT_PVC") > ventricular; });
    Snapshot("beat-relabelled");
    EXPECT_EQ(after.Count("annotations.AT_BEAT_PVC"), ventricular + 1) << "a key relabelled the pulse as well";
    EXPECT_EQ(after.Count("annotations.AT_BEAT_CALIB"), pulses);
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// In the beat's Adjust Detection Position dialog the keys move the detection point while the strip has the keyboard;
// Return then presses OK, as in any dialog, and the beat moved is an edit of the recording. Escape there cancels.
TEST_F(EditorGuiTest, ReturnInTheAdjustDialogPressesOKWhileItsStripHasTheKeyboard) {
    const SPoint beat = StartOnMiddleBeat();
    if (HasFailure())
        return;
    const std::string title = kAdjustTitle;
    const auto openDialog = [&] { return OpenAdjustDialog(beat); };
    const auto closed = [&](const SProbe& p) { return p.Window(title) == nullptr; };

    openDialog();
    if (HasFailure())
        return;
    Key("Right");
    Snapshot("moved-in-dialog");
    Key("Escape");
    WaitFor("Escape cancelled the dialog", closed);
    EXPECT_EQ(Probe().State("modified"), "0") << "a cancelled move changed the recording";

    openDialog();
    if (HasFailure())
        return;
    Key("Right");
    Key("Right");
    Key("Return");
    WaitFor("Return pressed OK", closed);
    WaitFor("the moved beat is an edit", [](const SProbe& p) { return p.State("modified") == "1"; });
    Snapshot("moved-beat");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The Adjust Detection Position dialog shows a second or so of ECG, so the QRS is wide: the beat's label stands
// beside the wave, not over it, wherever the keys move the detection point.
TEST_F(EditorGuiTest, TheAdjustDialogWritesTheBeatsLabelBesideTheWave) {
    const SPoint beat = StartOnMiddleBeat();
    if (HasFailure())
        return;
    OpenAdjustDialog(beat);
    if (HasFailure())
        return;
    // The information line tells the beat's RR interval, which grows by 50 ms with every 10 samples (200 Hz).
    const auto rr = [](const SProbe& p) {
        const SWidget* info = p.Find(SFind::Id(101).In(kAdjustTitle));
        const std::size_t at = info ? info->text.find("RR: ") : std::string::npos;
        return at == std::string::npos ? -1L : std::strtol(info->text.c_str() + at + 4, nullptr, 10);
    };
    const long first = rr(WaitFor("the beat's RR", [&](const SProbe& p) { return rr(p) > 0; }));
    const std::vector<std::pair<std::string, long>> steps{{"", 0},
                                                          {"shift+Right", 10},
                                                          {"shift+Right", 10},
                                                          {"shift+Left", -10},
                                                          {"shift+Left", -10},
                                                          {"shift+Left", -10}};
    long moved = 0;
    for (const auto& [key, samples] : steps) {
        SCOPED_TRACE(key);
        if (!key.empty())
            Key(key);
        moved += samples;
        const SProbe shown = WaitFor("the moved beat drawn with its label", [&](const SProbe& p) {
            const SWidget* s = p.Find(SFind::Wnd("CECGView").In(kAdjustTitle));
            return s && !s->State("labels").empty() && rr(p) == first + moved * 5;
        });
        Snapshot("label-" + std::to_string(moved));
        const SWidget* strip = shown.Find(SFind::Wnd("CECGView").In(kAdjustTitle));
        EXPECT_EQ(strip->State("labelsOverTrace"), "0") << "labels at " << strip->State("labels");
    }
    Key("Escape");
    WaitFor("the dialog closed", [](const SProbe& p) { return p.Window(kAdjustTitle) == nullptr; });
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// Adjusting a ventricular beat that an episode marks, the dialog shows the beats and their labels, no episode: the
// episode's band and the labels hanging at its foot stay in the strips.
TEST_F(EditorGuiTest, TheAdjustDialogShowsTheBeatsWithoutTheEpisodeAroundThem) {
    // The strip centres the group's first beat, a ventricular beat of its own episode.
    const SWidget view = PickFirstVentricularBeat();
    if (HasFailure())
        return;
    const SWidget strip = OpenAdjustDialog(view.rect.At(0.5, 0.3));
    if (HasFailure())
        return;
    const SProbe shown = WaitFor("the beats labelled", [](const SProbe& p) {
        const SWidget* s = p.Find(SFind::Wnd("CECGView").In(kAdjustTitle));
        return s && !s->State("labels").empty();
    });
    Snapshot("ventricular-beat");
    // Every label drawn ("left,top,right,bottom" each) is a beat's, along the top of the strip.
    const std::string labels = shown.Find(SFind::Wnd("CECGView").In(kAdjustTitle))->State("labels");
    const std::vector<long> edges = LabelEdges(labels);
    ASSERT_GE(edges.size(), 4u);
    for (std::size_t i = 1; i < edges.size(); i += 4)
        EXPECT_LT(edges[i], strip.rect.h / 4) << "a label stands low in the strip, not a beat's: " << labels;
    Key("Escape");
    WaitFor("the dialog closed", [](const SProbe& p) { return p.Window(kAdjustTitle) == nullptr; });
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// The status bar's message pane takes the room the fixed panes leave; a selection's name longer than that ends in
// an ellipsis, and the pane's tooltip shows it whole.
TEST_F(EditorGuiTest, ALongStatusMessageIsShownWholeAsThePanesTooltip) {
    const SItem group = VentricularGroup();
    if (HasFailure())
        return;
    Click(group);
    const SProbe named = WaitFor("the selection's name in the status bar", [](const SProbe& p) {
        const SWidget* pane = p.Find(SFind::Name("StatusPaneMessage"));
        return pane && pane->text.find("of 3") != std::string::npos;
    });
    Snapshot("message");
    const SWidget message = *named.Find(SFind::Name("StatusPaneMessage"));
    const SWidget* recording = named.Find(SFind::Name("StatusPane1001"));
    ASSERT_NE(recording, nullptr);
    EXPECT_GE(recording->rect.w, 300) << "the recording pane gave way to the message";
    EXPECT_LE(message.rect.x + message.rect.w, recording->rect.x);
    EXPECT_GE(message.rect.x + message.rect.w, recording->rect.x - 8) << "the message pane leaves room unused";
    // The pane is narrower than the name at this window's width.
    EXPECT_EQ(message.tip, message.text);

    MoveTo(message.rect.Centre());
    WaitFor("the message's tooltip", [&](const SProbe& p) {
        return std::any_of(p.windows.begin(), p.windows.end(),
                           [&](const SWindow& w) { return w.kind == "tooltip" && w.text == message.text; });
    });
    Snapshot("tooltip");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

// A ventricular beat picked in the annotation tree moves the strip to it, and the status bar's selected time tells
// the beat's time, as the tree writes it, instead of the time the strip showed before.
TEST_F(EditorGuiTest, TheSelectedTimeFollowsTheBeatPickedInTheAnnotationTree) {
    const SItem group = VentricularGroup();
    if (HasFailure())
        return;
    DoubleClick(group.rect.Centre());
    // The group's beats, each written as its start time.
    const auto beats = [&](const SProbe& p) {
        std::vector<SItem> found;
        if (const SWidget* t = p.Find(SFind::Wnd("CAnnotationsTree")))
            for (const SItem& item : t->items)
                if (item.rect.y > group.rect.y && item.rect.x > group.rect.x && item.text.rfind("15-Jan-2024 ", 0) == 0)
                    found.push_back(item);
        return found;
    };
    const SProbe open = WaitFor("the group's beats", [&](const SProbe& p) { return beats(p).size() >= 3; });
    Snapshot("beats");
    ASSERT_GE(beats(open).size(), 3u);
    const SItem last = beats(open)[2];
    const std::string before = open.Find(SFind::Name("StatusPane1002"))->text;
    Click(last);
    const std::string wanted = "Selected Time: " + last.text.substr(0, 24);
    EXPECT_NE(before.rfind(wanted, 0), 0u) << "the beat lies at the time shown before: " << before;
    WaitFor("the beat's time in the status bar", [&](const SProbe& p) {
        const SWidget* pane = p.Find(SFind::Name("StatusPane1002"));
        return pane && pane->text.rfind(wanted, 0) == 0;
    });
    Snapshot("moved");
    EXPECT_EQ(QtWarnings(), std::vector<std::string>{});
}

} // namespace

// The lists on the editor's toolbar open by the arrow at their right end, and the entry chosen there rescales the
// strip.
TEST_F(EditorGuiTest, ToolbarListsOpenByTheirArrowAndTheChosenEntryRescalesTheStrip) {
    StartOnRecording();
    const struct {
        int id;
        const char* state;
    } lists[] = {{261, "secondsPerLead"}, {262, "milliVoltsPerLead"}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.state);
        const std::string before = WaitForWidget(SFind::Wnd("CEditableECGView")).State(list.state);
        const SWidget box = WaitForWidget(SFind::Id(list.id).In("Qenda"));
        Click({box.rect.x + box.rect.w - 6, box.rect.Centre().y});
        const SProbe opened = WaitFor("the list open", [](const SProbe& p) {
            const SWidget* view = p.Find(SFind::Class("QComboBoxListView"));
            return view && !view->items.empty();
        });
        Snapshot(std::string("open-") + list.state);
        const SWidget* view = opened.Find(SFind::Class("QComboBoxListView"));
        ASSERT_NE(view, nullptr) << "a click on the arrow of " << box.text << " opens no list";
        const SItem* other = nullptr;
        for (const SItem& item : view->items)
            if (!other && item.text != box.text && view->rect.Contains(item.rect.Centre()))
                other = &item;
        ASSERT_NE(other, nullptr) << "the list offers nothing but " << box.text;
        const std::string chosen = other->text;
        Click(*other);
        WaitFor("the strip rescaled", [&](const SProbe& p) {
            const SWidget* strip = p.Find(SFind::Wnd("CEditableECGView"));
            const SWidget* shown = p.Find(SFind::Id(list.id).In("Qenda"));
            return strip && shown && strip->State(list.state) != before && shown->text == chosen;
        });
        Snapshot(std::string("chosen-") + list.state);
    }
    EXPECT_EQ(QuitProgram(), 0);
}
