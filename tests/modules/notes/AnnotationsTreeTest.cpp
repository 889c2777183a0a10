// The annotations tree on a recording of beats, a rhythm episode with measured values, HR events and a noise region:
// its groups, texts and lazy filling, and edit records (deletions, relabels, additions, too many changes) applied
// item by item giving the tree a rebuild gives.

#include "modules/notes/NotesView.h"

#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "vcore/VeltColorref.h"

#include "tests/model/editing/EditingFixture.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velt;
using namespace Velt::AnnotationSpecification;
using Velt::Editing::Testing::EditingFixture;
using Velt::Platform::HTREEITEM;
namespace DataIds = Velt::Framework::DataIds;

namespace {

class AnnotationsTreeTest : public EditingFixture {
protected:
    void SetUp() override {
        Velt::Platform::EnsureApplication();
        BuildBeats(300);
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        // A fibrillation episode with a measured value below it, two HR events and a noise region.
        CECGAnnotationPtr af = set.AddAnnotationOfType(AT_AFIB);
        af->SetStart(8000);
        af->SetEnd(12000);
        CECGAnnotationPtr measure = set.AddAnnotationOfTypeUnder(ANNOTATION_TYPE(59), af);
        measure->SetStart(8000);
        measure->GetValue().SetText("72");
        for (auto [type, value] : {std::pair{AT_HR_MIN, "48"}, std::pair{AT_HR_MAX, "131"}}) {
            CECGAnnotationPtr event = set.AddAnnotationOfType(type);
            event->SetStart(type == AT_HR_MIN ? 20000 : 30000);
            event->GetValue().SetText(value);
        }
        CECGAnnotationPtr noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
        noise->SetStart(40000);
        noise->SetEnd(40400);

        m_Page.PageWidget()->resize(600, 500);
        m_Page.OnSetActive();
        Send(DataIds::kDataRecording, static_cast<CHolter*>(&recording));
    }

    template <class T> void Send(unsigned id, T payload) {
        boost::any data = payload;
        Tree().ReceiveData("test", id, data);
    }
    Notes::CAnnotationsTree& Tree() { return m_Page.Tree(); }

    // The tree as indented lines, with "+" for groups shown expanded.
    std::vector<std::string> Lines() {
        std::vector<std::string> lines;
        const std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
            for (; item; item = m_Page.Tree().GetNextSiblingItem(item)) {
                const Notes::CNodeData* node = m_Page.Tree().Node(item);
                lines.push_back(std::string(std::size_t(depth) * 2, ' ') + (node->expanded ? "+" : "-") +
                                m_Page.Tree().GetItemText(item));
                walk(m_Page.Tree().GetChildItem(item), depth + 1);
            }
        };
        walk(m_Page.Tree().GetRootItem(), 0);
        return lines;
    }
    // Expands a group as the user does.
    void ExpandByUser(HTREEITEM group) {
        ASSERT_NE(group, nullptr);
        Tree().Expand(group, Velt::Platform::TVE_EXPAND);
        Tree().OnItemExpanded(group);
    }
    // Applies the record as the message does, then checks that the tree equals one built from scratch.
    void ApplyAndCompare(Editing::CDataEditing& editing, bool itemByItem, const char* what) {
        const int rebuilds = Tree().RebuildCount();
        Send(DataIds::kDataEdited, static_cast<Editing::CChangedDataDetails*>(&editing));
        EXPECT_EQ(Tree().RebuildCount() == rebuilds, itemByItem) << what;
        const std::vector<std::string> updated = Lines();
        Tree().ClearTree();
        Tree().Rebuild();
        const std::vector<std::string> rebuilt = Lines();
        EXPECT_EQ(updated.size(), rebuilt.size()) << what;
        for (std::size_t i = 0; i < std::min(updated.size(), rebuilt.size()); ++i)
            if (updated[i] != rebuilt[i]) {
                ADD_FAILURE() << what << ": line " << i << " is \"" << updated[i] << "\" after the update and \""
                              << rebuilt[i] << "\" after a rebuild";
                break;
            }
    }
    Editing::CDataEditing Editing() {
        Editing::CDataEditing editing(&recording, nullptr, &options);
        editing.SetEngine(&engine);
        return editing;
    }
    std::vector<Editing::Position> BeatsOfType(ANNOTATION_TYPE type, std::size_t from, std::size_t count) {
        std::vector<Editing::Position> out;
        std::size_t index = 0;
        CECGAnnotationSet& set = recording.GetAnnotationSet();
        for (auto it = set.BeginTop(); it != set.EndTop() && out.size() < count; ++it)
            if ((*it)->GetType() == type && index++ >= from)
                out.push_back(Editing::Position(it));
        return out;
    }

    Notes::CNotesView m_Page;
};

} // namespace

TEST_F(AnnotationsTreeTest, GroupsCountsAndTextsFollowTheRecording) {
    const std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "+Annotations");
    // Beats: the category with its RR time and share, divided into N and V; the categories come in mode order.
    int normal = 0;
    int ventricular = 0;
    for (auto it = recording.GetAnnotationSet().BeginTop(); it != recording.GetAnnotationSet().EndTop(); ++it) {
        normal += (*it)->GetType() == AT_BEAT_NORMAL;
        ventricular += (*it)->GetType() == AT_BEAT_PVC;
    }
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[1].rfind("  +Beat annotations: " + std::to_string(normal + ventricular) + " [ ", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find("% ] "), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "    -N: " + std::to_string(normal));
    EXPECT_EQ(lines[3], "    -V: " + std::to_string(ventricular));
    // Noise: its total (400 samples at 200 Hz) and share of the hour, not divided by type.
    EXPECT_EQ(lines[4], "  -Noise annotations: 1 [ 2s - 0.06% ] ");
    EXPECT_EQ(lines[5].rfind("  +Rhythm annotations: 1", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6].rfind("    -" + std::string(GetAnnotationTypeLabel(AT_AFIB)) + ": 1 [ 20s - 0.56% ] ", 0), 0u)
        << lines[6];
    EXPECT_EQ(lines[7], "  +HR Events: 2");
    EXPECT_EQ(lines[8], "    -" + std::string(GetAnnotationTypeLabel(AT_HR_MIN)) + ": 1 [ 48 bpm ] ");

    // Groups fill when expanded: the beats in time order, the episode with its measured value below it.
    ExpandByUser(Tree().FindTypeGroup(AT_BEAT_PVC));
    ExpandByUser(Tree().FindTypeGroup(AT_AFIB));
    const std::vector<std::string> expanded = Lines();
    EXPECT_EQ(expanded[4], "      +" + Tree().FormatStartTime(**BeatsOfType(AT_BEAT_PVC, 0, 1).front()));
    const auto episode = std::find_if(expanded.begin(), expanded.end(), [](const std::string& line) {
        return line.find("10:00:40.000000 [ 20s  ]") != std::string::npos;
    });
    ASSERT_NE(episode, expanded.end());
    EXPECT_EQ(episode->substr(0, 7), "      -");
    EXPECT_EQ(episode[1].rfind("        +", 0), 0u);
    EXPECT_NE(episode[1].find(" 72"), std::string::npos) << episode[1];

    // A rebuild keeps the groups the user expanded.
    const int rebuilds = Tree().RebuildCount();
    Tree().ClearTree();
    Tree().Rebuild();
    EXPECT_EQ(Lines(), expanded);
    EXPECT_EQ(Tree().RebuildCount(), rebuilds + 1);
    Velt::Platform::SaveSnapshot(m_Page, "NotesViewPage");
}

// Values no recording holds (an RR of 10^30 ms, a region and a start far past any end, numbers that are not numbers)
// give texts without a word of their own, never an overflow: they add nothing to the totals.
TEST_F(AnnotationsTreeTest, ValuesNoRecordingHoldsAddNothingToTheTexts) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const Editing::Position beat = BeatsOfType(AT_BEAT_NORMAL, 4, 1).front();
    const CECGAnnotationPtr rr = set.FindAnnotationOfType(AT_RR_VALUE, &**beat);
    ASSERT_NE(rr, nullptr);
    rr->SetValue("1e30 ms");
    CECGAnnotationPtr noise = set.AddAnnotationCopy(CECGAnnotation(NoiseRegionAnnotationID()));
    noise->SetStart(41000);
    noise->SetEnd(1e300);
    CECGAnnotationPtr af = set.AddAnnotationOfType(AT_AFIB);
    af->SetStart(1e300);
    af->SetEnd(std::numeric_limits<double>::infinity());
    Tree().ClearTree();
    Tree().Rebuild();
    ExpandByUser(Tree().FindTypeGroup(AT_AFIB));
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[4], "  -Noise annotations: 2 [ 2s - 0.06% ] ");
    EXPECT_EQ(lines[6].rfind("    +" + std::string(GetAnnotationTypeLabel(AT_AFIB)) + ": 2 [ 20s - 0.56% ] ", 0), 0u)
        << lines[6];
}

// The beats' RR time is each beat's own first RR value: a beat without one adds nothing (not the value of the beat or
// the top-level value after it), a second value below a beat is passed over.
TEST_F(AnnotationsTreeTest, TheBeatsRRTimeTakesEachBeatsOwnFirstValue) {
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    set.DeleteAnnotations(CAnnotationID(AT_RR_VALUE));
    const std::vector<Editing::Position> beats = TopLevelBeats(0, 300);
    ASSERT_EQ(beats.size(), 300u);
    const auto giveRR = [&](const Editing::Position& beat, const char* value) {
        set.AddAnnotationOfTypeUnder(AT_RR_VALUE, *beat)->GetValue().SetText(value);
    };
    giveRR(beats[1], "1000");
    giveRR(beats[1], "5000");
    giveRR(beats[3], "2000");
    CECGAnnotationPtr after = set.AddAnnotationOfType(AT_RR_VALUE);
    after->SetStart((*beats.back())->GetStart() + 100);
    after->GetValue().SetText("9000");
    Tree().ClearTree();
    Tree().Rebuild();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find("[ 3s - 0.08% ]"), std::string::npos) << lines[1];
}

TEST_F(AnnotationsTreeTest, EditRecordsGiveTheTreeARebuildGives) {
    ExpandByUser(Tree().FindTypeGroup(AT_BEAT_NORMAL));
    ExpandByUser(Tree().FindTypeGroup(AT_BEAT_PVC));
    {
        auto editing = Editing();
        ASSERT_TRUE(editing.DeleteBeats(BeatsOfType(AT_BEAT_NORMAL, 10, 3)));
        ApplyAndCompare(editing, true, "three deletions");
    }
    {
        auto editing = Editing();
        ASSERT_TRUE(editing.ChangeBeatsType(BeatsOfType(AT_BEAT_NORMAL, 40, 2), AT_BEAT_PVC));
        ApplyAndCompare(editing, true, "two relabels from N to V");
    }
    {
        // Beats deleted, then put back: additions at their time-ordered places, the first one ahead of every beat.
        auto removal = Editing();
        std::vector<Editing::Position> first = BeatsOfType(AT_BEAT_NORMAL, 0, 1);
        std::vector<Editing::Position> more = BeatsOfType(AT_BEAT_NORMAL, 100, 4);
        first.insert(first.end(), more.begin(), more.end());
        ASSERT_TRUE(removal.DeleteBeats(first));
        ApplyAndCompare(removal, true, "five deletions");
        auto insertion = Editing();
        ASSERT_TRUE(insertion.InsertBeats(removal.m_vDeleted));
        ApplyAndCompare(insertion, true, "five additions");
    }
    {
        // Every V beat deleted: the V group goes, with its items.
        auto editing = Editing();
        const auto all = BeatsOfType(AT_BEAT_PVC, 0, 1000);
        ASSERT_LE(all.size(), 50u);
        ASSERT_TRUE(editing.DeleteBeats(all));
        ApplyAndCompare(editing, true, "every V beat deleted");
        EXPECT_EQ(Tree().FindTypeGroup(AT_BEAT_PVC), nullptr);
    }
    {
        auto editing = Editing();
        ASSERT_TRUE(editing.ChangeBeatsType(BeatsOfType(AT_BEAT_NORMAL, 0, 60), AT_BEAT_PVC));
        ApplyAndCompare(editing, false, "sixty relabels");
    }
    {
        auto editing = Editing();
        ASSERT_TRUE(editing.DeleteBeats(BeatsOfType(AT_BEAT_NORMAL, 0, 51)));
        ApplyAndCompare(editing, false, "fifty-one deletions");
    }
}

TEST_F(AnnotationsTreeTest, HiddenPageBuildsOnceWhenShownAndClearForgetsTheRecording) {
    Notes::CNotesView hidden;
    hidden.PageWidget();
    boost::any data = static_cast<CHolter*>(&recording);
    hidden.Tree().ReceiveData("test", DataIds::kDataRecording, data);
    EXPECT_EQ(hidden.Tree().GetRootItem(), nullptr);
    EXPECT_EQ(hidden.Tree().RebuildCount(), 0);
    hidden.OnSetActive();
    EXPECT_NE(hidden.Tree().GetRootItem(), nullptr);
    hidden.OnSetActive();
    EXPECT_EQ(hidden.Tree().RebuildCount(), 1);

    boost::any none;
    hidden.Tree().ReceiveData("test", DataIds::kDataClear, none);
    EXPECT_EQ(hidden.Tree().GetRootItem(), nullptr);
    // A payload of another type is refused with the framework's cast error.
    boost::any wrong = 3;
    EXPECT_THROW(hidden.Tree().ReceiveData("test", DataIds::kDataRecording, wrong), std::runtime_error);
}

TEST(AnnotationsTreeSettings, OrdersRoundTripAndADamagedFileChangesNothing) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("notes-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Notes::CAnnotationsTree written;
    written.SetSettingsPath((folder / "NotesView.txt").string());
    written.SetOrders(1, 3);
    ASSERT_TRUE(written.SaveSettings());
    std::ifstream in(folder / "NotesView.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.rfind("22 serialization::archive ", 0), 0u) << text;

    Notes::CAnnotationsTree read;
    read.SetSettingsPath((folder / "NotesView.txt").string());
    ASSERT_TRUE(read.LoadSettings());
    EXPECT_EQ(read.NoiseOrder(), 1);
    EXPECT_EQ(read.RhythmOrder(), 3);

    for (const char* damaged : {"not an archive", "22 serialization::archive 19 2"}) {
        std::ofstream(folder / "NotesView.txt", std::ios::trunc) << damaged;
        Notes::CAnnotationsTree fresh;
        fresh.SetSettingsPath((folder / "NotesView.txt").string());
        EXPECT_FALSE(fresh.LoadSettings()) << damaged;
        EXPECT_EQ(fresh.NoiseOrder(), 0);
        EXPECT_EQ(fresh.RhythmOrder(), 0);
    }
    std::filesystem::remove_all(folder);
}

namespace {

// Keeps what the tree tells the other modules.
class CSelectionProbe : public Velt::Framework::CModule {
public:
    CSelectionProbe() : CModule("05_NotesProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int id, boost::any& data) override {
        if (id == DataIds::kDataAnnotationList) {
            Velt::Framework::CAnnotationsVector* list = nullptr;
            Velt::Framework::CastData(data, list);
            lists.push_back(list->name + " #" + std::to_string(list->annotations.size()));
        } else if (id == DataIds::kDataActiveAnnotation) {
            Velt::Framework::CAnnotationActive* active = nullptr;
            Velt::Framework::CastData(data, active);
            actives.push_back(active->text);
            activeAnnotations.push_back(active->annotation);
        } else if (id == DataIds::kDataEdited) {
            ++edits;
        }
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    // Another module's current annotation, as data id 7.
    void MakeCurrent(CECGAnnotation* annotation) {
        Velt::Framework::CAnnotationActive active;
        active.text = "elsewhere";
        active.annotation = annotation;
        SendData(DataIds::kDataActiveAnnotation, &active);
    }

    std::vector<std::string> lists, actives;
    std::vector<const CECGAnnotation*> activeAnnotations;
    int edits = 0;
};

// The tree among other modules: the page and the probe share a communication manager.
class AnnotationsTreeNavigationTest : public AnnotationsTreeTest {
protected:
    void SetUp() override {
        AnnotationsTreeTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / ("notes-navigation-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        Tree().SetSettingsPath((m_Folder / "NotesView.txt").string());
        m_Manager.PublishSharedObject(Velt::Framework::SharedObjects::kDataEditingOptions, &options);
        m_Colour.SetSolidColor(Velt::Platform::RGB(200, 40, 120));
        m_Manager.PublishSharedObject(Velt::Framework::SharedObjects::kSelectedRegionColor, &m_Colour);
        m_Manager.RegisterModule(&m_Page);
        m_Manager.RegisterModule(&m_Probe);
    }
    void TearDown() override {
        m_Manager.UnRegisterModule(&m_Probe);
        m_Manager.UnRegisterModule(&m_Page);
        std::filesystem::remove_all(m_Folder);
    }
    // The item of the n-th child (from 0) of a group.
    HTREEITEM Child(HTREEITEM group, int n) {
        HTREEITEM item = Tree().GetChildItem(group);
        for (int i = 0; i < n && item; ++i)
            item = Tree().GetNextSiblingItem(item);
        return item;
    }
    // The texts of a menu's entries, the entries of its popups after " > ".
    static std::vector<std::string> MenuTexts(const Velt::Platform::CMenu& menu, const std::string& prefix = {}) {
        std::vector<std::string> texts;
        for (Velt::Platform::UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
            const std::string text = prefix + menu.GetMenuString(i, Velt::Platform::MF_BYPOSITION);
            texts.push_back(text);
            if (const Velt::Platform::CMenu* sub = menu.GetSubMenu(int(i)))
                for (const std::string& entry : MenuTexts(*sub, text + " > "))
                    texts.push_back(entry);
        }
        return texts;
    }
    int CountOfType(ANNOTATION_TYPE type) {
        int count = 0;
        for (auto it = recording.GetAnnotationSet().begin(); it != recording.GetAnnotationSet().end(); ++it)
            count += (*it)->GetType() == type;
        return count;
    }

    Velt::Framework::CCommunicationManager m_Manager;
    CSelectionProbe m_Probe;
    Velt::Core::CVeltColorref m_Colour;
    std::filesystem::path m_Folder;
};

} // namespace

TEST_F(AnnotationsTreeNavigationTest, SelectingGroupsAndItemsSendsTheirListsAndCurrentAnnotation) {
    const int ventricular = CountOfType(AT_BEAT_PVC);
    ASSERT_GE(ventricular, 6);
    const std::string v = GetAnnotationTypeLabel(AT_BEAT_PVC);
    const std::string n = std::to_string(ventricular);

    // The category of beats cannot be selected; the root and the HR events category send nothing.
    HTREEITEM beats = Tree().FindModeGroup(AM_BEAT);
    EXPECT_FALSE(beats->flags() & Qt::ItemIsSelectable);
    Tree().OnSelectItem(Tree().GetRootItem(), false, false);
    Tree().OnSelectItem(Tree().FindModeGroup(AM_NUMERIC), false, false);
    EXPECT_TRUE(m_Probe.lists.empty());

    // A type group: its list and its first annotation.
    HTREEITEM group = Tree().FindTypeGroup(AT_BEAT_PVC);
    Tree().OnSelectItem(group, false, false);
    EXPECT_EQ(m_Probe.lists, std::vector<std::string>{"All available " + v + " #" + n});
    EXPECT_EQ(m_Probe.actives, std::vector<std::string>{"All available " + v + " ( 1 of " + n + " )"});
    EXPECT_EQ(Tree().CurrentAnnotation()->GetStart(), (*BeatsOfType(AT_BEAT_PVC, 0, 1).front())->GetStart());

    // An annotation item: its position in its group's list; alone, it is checked with its normal icon.
    ExpandByUser(group);
    Tree().OnSelectItem(Child(group, 2), false, false);
    EXPECT_EQ(m_Probe.actives.back(), "All available " + v + " ( 3 of " + n + " )");
    EXPECT_EQ(m_Probe.activeAnnotations.back(), BeatsOfType(AT_BEAT_PVC, 2, 1).front()->get());
    EXPECT_EQ(Tree().CheckedItems(), std::vector<HTREEITEM>{Child(group, 2)});
    EXPECT_EQ(Tree().ItemImage(Child(group, 2)), Notes::TI_HEART);

    // Ctrl adds beats of the same type, marked; shift checks the run from the first checked item.
    Tree().OnSelectItem(Child(group, 3), true, false);
    EXPECT_EQ(Tree().CheckedItems().size(), 2u);
    EXPECT_EQ(Tree().ItemImage(Child(group, 2)), Notes::TI_CHECKED);
    EXPECT_EQ(Tree().ItemImage(Child(group, 3)), Notes::TI_CHECKED);
    Tree().OnSelectItem(Child(group, 5), false, true);
    EXPECT_EQ(Tree().CheckedItems(),
              (std::vector<HTREEITEM>{Child(group, 2), Child(group, 3), Child(group, 4), Child(group, 5)}));
    Tree().OnSelectItem(Child(group, 0), false, true); // upwards from the first checked item
    EXPECT_EQ(Tree().CheckedItems(), (std::vector<HTREEITEM>{Child(group, 2), Child(group, 1), Child(group, 0)}));
    EXPECT_EQ(Tree().ItemImage(Child(group, 5)), Notes::TI_HEART);

    // Ctrl on a beat of another type starts again with that beat alone.
    HTREEITEM normals = Tree().FindTypeGroup(AT_BEAT_NORMAL);
    ExpandByUser(normals);
    Tree().OnSelectItem(Child(normals, 0), true, false);
    EXPECT_EQ(Tree().CheckedItems(), std::vector<HTREEITEM>{Child(normals, 0)});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Tree().ItemImage(Child(group, i)), Notes::TI_HEART) << i;

    // A measured value below an episode: the episode alone.
    HTREEITEM fibrillation = Tree().FindTypeGroup(AT_AFIB);
    ExpandByUser(fibrillation);
    HTREEITEM episode = Child(fibrillation, 0);
    Tree().OnSelectItem(Tree().GetChildItem(episode), false, false);
    EXPECT_EQ(m_Probe.lists.back(),
              "Single " + Tree().Node(episode)->annotation->GetAnnotationID().GetLabel() + " Selected #1");
    EXPECT_TRUE(Tree().CheckedItems().empty());
}

TEST_F(AnnotationsTreeNavigationTest, AnotherModulesCurrentAnnotationIsShownWithoutBeingSentOn) {
    HTREEITEM group = Tree().FindTypeGroup(AT_BEAT_PVC);
    CECGAnnotation* third = BeatsOfType(AT_BEAT_PVC, 2, 1).front()->get();
    // Its group collapsed: the group is selected.
    m_Probe.MakeCurrent(third);
    EXPECT_EQ(Tree().GetSelectedItem(), group);
    ASSERT_NE(Tree().CurrentAnnotation(), nullptr);
    EXPECT_EQ(*Tree().CurrentAnnotation(), *third);
    // Expanded: the annotation's own item, checked.
    ExpandByUser(group);
    m_Probe.MakeCurrent(third);
    EXPECT_EQ(Tree().GetSelectedItem(), Child(group, 2));
    EXPECT_EQ(Tree().CheckedItems(), std::vector<HTREEITEM>{Child(group, 2)});
    // None: nothing selected.
    m_Probe.MakeCurrent(nullptr);
    EXPECT_EQ(Tree().GetSelectedItem(), nullptr);
    EXPECT_EQ(Tree().CurrentAnnotation(), nullptr);
    EXPECT_TRUE(m_Probe.lists.empty()) << "following sends nothing";
}

TEST_F(AnnotationsTreeNavigationTest, ContextMenusOrderListsRelabelAndDeleteThroughEditRecords) {
    using namespace Velt::Platform;
    std::vector<std::vector<std::string>> menus;
    UINT choice = 0;
    CScopedMenuAnswerer answer([&](const CMenu& shown) {
        menus.push_back(MenuTexts(shown));
        return choice;
    });
    // The noise category: its order and its deletion; "Longest first" is kept in the settings file.
    choice = 51;
    Tree().OnItemRButtonDown(Tree().FindModeGroup(AM_NOISE), CPoint(10, 10));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (std::vector<std::string>{"Modify Order", "Modify Order > Based on start time",
                                                  "Modify Order > Longest first", "Modify Order > Shortest first",
                                                  "Delete all Noise annotations"}));
    EXPECT_EQ(Tree().NoiseOrder(), 1);
    Tree().SetOrders(0, 0);
    ASSERT_TRUE(Tree().LoadSettings());
    EXPECT_EQ(Tree().NoiseOrder(), 1);
    EXPECT_EQ(m_Probe.edits, 0);

    // The rhythm category offers the severity order too.
    choice = 0;
    Tree().OnItemRButtonDown(Tree().FindModeGroup(AM_RHYTHM), CPoint(10, 10));
    EXPECT_EQ(menus.back(),
              (std::vector<std::string>{"Modify Order", "Modify Order > Based on start time",
                                        "Modify Order > Based on Severity", "Modify Order > Longest first",
                                        "Modify Order > Shortest first", "Delete all Rhythm annotations"}));

    // A beat type: deletion and relabelling; V beats relabelled N are N beats, and every module hears of it.
    const int normal = CountOfType(AT_BEAT_NORMAL);
    const int ventricular = CountOfType(AT_BEAT_PVC);
    choice = 2 + (AT_BEAT_NORMAL - 70);
    Tree().OnItemRButtonDown(Tree().FindTypeGroup(AT_BEAT_PVC), CPoint(10, 10));
    ASSERT_EQ(menus.back().size(), 12u);
    EXPECT_EQ(menus.back()[0], "Delete all " + std::string(GetAnnotationTypeLabel(AT_BEAT_PVC)) + " beats");
    EXPECT_EQ(menus.back()[1], "Modify Selected Beat Labels");
    EXPECT_EQ(menus.back()[2], "Modify Selected Beat Labels > U: Unknown");
    EXPECT_EQ(menus.back()[11], "Modify Selected Beat Labels > F: Fusion");
    EXPECT_EQ(CountOfType(AT_BEAT_PVC), 0);
    EXPECT_EQ(CountOfType(AT_BEAT_NORMAL), normal + ventricular);
    EXPECT_EQ(Tree().FindTypeGroup(AT_BEAT_PVC), nullptr);
    EXPECT_EQ(m_Probe.edits, 1);

    // Three checked beats: "Delete Checked Items" deletes them, and the tree is the one a rebuild gives.
    HTREEITEM normals = Tree().FindTypeGroup(AT_BEAT_NORMAL);
    ExpandByUser(normals);
    Tree().OnSelectItem(Child(normals, 4), false, false);
    choice = 0;
    Tree().OnItemRButtonDown(Child(normals, 4), CPoint(10, 10));
    EXPECT_EQ(menus.back(), std::vector<std::string>{"Delete Selected Item"});
    Tree().OnSelectItem(Child(normals, 6), false, true);
    choice = 1;
    Tree().OnItemRButtonDown(Child(normals, 4), CPoint(10, 10));
    EXPECT_EQ(menus.back(), std::vector<std::string>{"Delete Checked Items"});
    EXPECT_EQ(CountOfType(AT_BEAT_NORMAL), normal + ventricular - 3);
    EXPECT_EQ(m_Probe.edits, 2);
    EXPECT_TRUE(Tree().CheckedItems().empty());
    const std::vector<std::string> updated = Lines();
    Tree().ClearTree();
    Tree().Rebuild();
    EXPECT_EQ(updated, Lines());

    // "Delete all" of the noise category first drops the other modules' lists.
    const std::size_t lists = m_Probe.lists.size();
    choice = 1;
    Tree().OnItemRButtonDown(Tree().FindModeGroup(AM_NOISE), CPoint(10, 10));
    ASSERT_EQ(m_Probe.lists.size(), lists + 1);
    EXPECT_EQ(m_Probe.lists.back(), " #0");
    EXPECT_EQ(Tree().FindModeGroup(AM_NOISE), nullptr);
    EXPECT_EQ(m_Probe.edits, 3);
}

TEST_F(AnnotationsTreeNavigationTest, NodesShowTheirIconsAndTheSelectionTheSharedColour) {
    EXPECT_EQ(Tree().ItemImage(Tree().GetRootItem()), Notes::TI_HOME);
    EXPECT_EQ(Tree().ItemImage(Tree().FindModeGroup(AM_BEAT)), Notes::TI_FOLDER);
    EXPECT_EQ(Tree().ItemImage(Tree().FindTypeGroup(AT_BEAT_PVC)), Notes::TI_HEART);
    EXPECT_EQ(Tree().ItemImage(Tree().FindTypeGroup(AT_AFIB)), Notes::TI_FOLDER);
    ExpandByUser(Tree().FindModeGroup(AM_NOISE));
    EXPECT_EQ(Tree().ItemImage(Child(Tree().FindModeGroup(AM_NOISE), 0)), Notes::TI_DELETE);
    ExpandByUser(Tree().FindTypeGroup(AT_AFIB));
    EXPECT_EQ(Tree().ItemImage(Child(Tree().FindTypeGroup(AT_AFIB), 0)), Notes::TI_MEASURE);
    EXPECT_FALSE(Tree().FindTypeGroup(AT_AFIB)->icon(0).isNull());

    // The options changed: the tree takes the shared colour for its selection.
    Send(DataIds::kDataOptionsChanged, 0);
    EXPECT_EQ(Tree().Widget()->palette().color(QPalette::Active, QPalette::Highlight), QColor(200, 40, 120));
    m_Colour.SetSolidColor(Velt::Platform::RGB(10, 160, 90));
    Send(DataIds::kDataOptionsChanged, 0);
    EXPECT_EQ(Tree().Widget()->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(10, 160, 90));
}

TEST(EpisodeSeverity, FollowsTheEpisodesChildValuesAndFallsBackOnTheDuration) {
    CECGAnnotationSet set;
    struct SCase {
        ANNOTATION_TYPE type;
        ANNOTATION_TYPE child; // AT_CUSTOM: none
        const char* value;
        double severity;
    };
    // Every episode runs from 1000 to 1500 samples.
    const SCase cases[] = {
        {AT_SPRVNT_TACHY, AT_RRe_AVR, "400", 150}, {AT_VENT_TACHY, AT_HRe_AVR, "180", 180},
        {AT_BRADY, AT_RRe_AVR, "1500", 1500},      {AT_BRADY, AT_HRe_AVR, "40", 1500},
        {AT_SINGLE_V, AT_FIRST_RR, "300", 200},    {AT_V_COUPLED, AT_CUSTOM, "", -500},
        {AT_SV_RUN, AT_NR_OF_BEATS, "7", 7},       {AT_V_RUN, AT_CUSTOM, "", 500},
        {AT_VENT_TACHY, AT_CUSTOM, "", 500},       {AT_AFIB, AT_HRe_AVR, "120", 500},
        {AT_BEAT_NORMAL, AT_CUSTOM, "", -999999},
    };
    for (const SCase& c : cases) {
        CECGAnnotationPtr episode = set.AddAnnotationOfType(c.type);
        episode->SetStart(1000);
        episode->SetEnd(1500);
        if (c.child != AT_CUSTOM)
            set.AddAnnotationOfTypeUnder(c.child, episode)->GetValue().SetText(c.value);
        EXPECT_DOUBLE_EQ(Notes::EpisodeSeverity(set, *episode), c.severity)
            << GetAnnotationTypeLabel(c.type) << " " << c.value;
    }
}

TEST_F(AnnotationsTreeNavigationTest, SeverityOrderListsTheMostSevereFirstAndRefusedTypesHaveNoMenu) {
    // Three ventricular tachycardias at 150, 190 and 170 bpm, in time order.
    CECGAnnotationSet& set = recording.GetAnnotationSet();
    const char* rates[] = {"150", "190", "170"};
    std::vector<const CECGAnnotation*> episodes;
    for (int i = 0; i < 3; ++i) {
        CECGAnnotationPtr episode = set.AddAnnotationOfType(AT_VENT_TACHY);
        episode->SetStart(50000 + 2000 * i);
        episode->SetEnd(50600 + 2000 * i);
        set.AddAnnotationOfTypeUnder(AT_HRe_AVR, episode)->GetValue().SetText(rates[i]);
        episodes.push_back(episode.get());
    }
    Tree().SetOrders(0, 3);
    Tree().ClearTree();
    Tree().Rebuild();
    HTREEITEM group = Tree().FindTypeGroup(AT_VENT_TACHY);
    ASSERT_NE(group, nullptr);
    Tree().OnSelectItem(group, false, false);
    ASSERT_FALSE(m_Probe.activeAnnotations.empty());
    EXPECT_EQ(m_Probe.activeAnnotations.back(), episodes[1]);
    ExpandByUser(group);
    EXPECT_EQ(Tree().Node(Child(group, 0))->annotation, episodes[1]);
    EXPECT_EQ(Tree().Node(Child(group, 1))->annotation, episodes[2]);
    EXPECT_EQ(Tree().Node(Child(group, 2))->annotation, episodes[0]);

    // The editing rights keep ventricular tachycardias from being erased: their group offers no menu, and the
    // rhythm category still offers its order.
    Velt::Framework::AnnotationRights rights{{AT_VENT_TACHY, {true, false}}};
    m_Manager.PublishSharedObject(Velt::Framework::SharedObjects::kAnnotationEditingOptions, &rights);
    int menus = 0;
    Velt::Platform::CScopedMenuAnswerer answer([&](const Velt::Platform::CMenu&) {
        ++menus;
        return Velt::Platform::UINT(0);
    });
    Tree().OnItemRButtonDown(group, Velt::Platform::CPoint(10, 10));
    EXPECT_EQ(menus, 0);
    Tree().OnItemRButtonDown(Tree().FindModeGroup(AM_RHYTHM), Velt::Platform::CPoint(10, 10));
    EXPECT_EQ(menus, 1);
    rights[AT_VENT_TACHY] = {true, true};
    Tree().OnItemRButtonDown(group, Velt::Platform::CPoint(10, 10));
    EXPECT_EQ(menus, 2);
}
