// The annotations tree on a recording of beats, a rhythm episode with measured values, HR events and a noise region:
// its groups, texts and lazy filling, and edit records (deletions, relabels, additions, too many changes) applied
// item by item giving the tree a rebuild gives.

#include "modules/notes/NotesView.h"

#include "framework/DataIds.h"
#include "platform/ui/Application.h"
#include "platform/ui/Snapshot.h"

#include "tests/model/editing/EditingFixture.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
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
    EXPECT_EQ(lines[1].rfind("  +Beat annotations: " + std::to_string(normal + ventricular) + " [ ", 0), 0u) << lines[1];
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
    const auto episode = std::find_if(expanded.begin(), expanded.end(),
                                      [](const std::string& line) { return line.find("10:00:40.000000 [ 20s  ]") != std::string::npos; });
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
