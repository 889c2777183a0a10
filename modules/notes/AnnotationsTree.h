#pragma once
// The annotations tree: a root, one group per annotation category, one per type where the category is divided, the
// annotations of a group (made only when it is first expanded) and, below rhythm episodes, their measured values.
// It is a framework module of its own: it follows the opened recording and applies edit records item by item when
// it safely can, rebuilding itself otherwise.

#include "framework/Module.h"
#include "model/ECGAnnotation.h"
#include "model/ECGAnnotationSet.h"
#include "platform/ui/ListCtrl.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
namespace Editing {
class CChangedDataDetails;
class CChangesObject;
} // namespace Editing
} // namespace Velt

namespace Velt::Notes {

enum ENodeKind { NK_ROOT = 0, NK_MODE_GROUP = 1, NK_TYPE_GROUP = 2, NK_ANNOTATION = 3, NK_MEASURE = 4 };

// What an item of the tree stands for.
struct CNodeData {
    int kind = NK_ROOT;
    unsigned key = 0; // the mode of a category group and of an annotation or measure item, the type of a type group
    const CECGAnnotation* annotation = nullptr; // the recording's annotation of an annotation or measure item
    int count = 0;
    std::string extra; // a group's suffix
    bool expanded = false;

    // The node's icon: an index of the tree's icons (below).
    int GetImage() const;
};

// The tree's icons, in index order.
enum ETreeIcon {
    TI_HOME = 0,
    TI_HEART = 1,
    TI_WARNING = 2,
    TI_FOLDER = 3,
    TI_DELETE = 4,
    TI_MEASURE = 5,
    TI_CHECKED = 6
};

// How severe a rhythm episode is (greater is more severe), from its child annotations: the rate of a tachycardia,
// the mean RR of a bradycardia, how early an isolated ectopic beat came, the beats of a run; the shorter the more
// severe for couplets; otherwise, and without the child values, its duration in samples. -999999 for what is not a
// rhythm episode.
double EpisodeSeverity(CECGAnnotationSet& set, const CECGAnnotation& episode);

class CAnnotationsTree : public Velt::Platform::CTreeCtrl, public Velt::Framework::CModule {
public:
    // More deletions, changes or value changes than this in one record make the tree rebuild itself.
    static constexpr std::size_t kMaxItemUpdates = 50;
    // Groups above this many annotations are filled only after the user agreed.
    static constexpr int kAskAbove = 1000;

    CAnnotationsTree();
    ~CAnnotationsTree() override;

    // Makes the control as a child of parent; false when it exists already or cannot be made.
    bool CreateTree(const Velt::Platform::CRect& rect, Velt::Platform::CWnd* parent);
    bool IsCreated() const { return m_bCreated; }
    void OnPageActivated();
    void OnPageDeactivated() { m_bPageActive = false; }

    using CModule::CommMngr;
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    void ClearTree();
    void Rebuild();
    void CountAnnotations();
    // Fills a group the first time it is expanded and remembers its state; the control's expansion notification.
    void ExpandNode(Velt::Platform::HTREEITEM item);
    void OnItemExpanded(Velt::Platform::HTREEITEM item);
    // True when the record was applied item by item; false asks for a full rebuild.
    bool ApplyChanges(const Velt::Editing::CChangedDataDetails* record);

    Velt::Platform::HTREEITEM FindModeGroup(unsigned mode) const;
    Velt::Platform::HTREEITEM FindTypeGroup(unsigned type) const;
    Velt::Platform::HTREEITEM FindGroupOf(const CECGAnnotation& annotation) const;
    // Succeeds with a null item when the group was never filled; fails when the match is missing or ambiguous.
    bool FindAnnotationItem(const CECGAnnotation* annotation, Velt::Platform::HTREEITEM& item,
                            Velt::Platform::HTREEITEM& group) const;

    std::string GetText(const CNodeData& node) const;
    std::string FormatStartTime(const CECGAnnotation& annotation) const;
    CNodeData* Node(Velt::Platform::HTREEITEM item) const;

    int NoiseOrder() const { return m_iNoiseOrder; }
    int RhythmOrder() const { return m_iRhythmOrder; }
    void SetOrders(int noise, int rhythm);
    bool LoadSettings();
    bool SaveSettings() const;
    const std::string& SettingsPath() const { return m_sSettingsPath; }
    void SetSettingsPath(std::string path) { m_sSettingsPath = std::move(path); }
    // How many full rebuilds ran (tests tell an item-by-item update from a rebuild with it).
    int RebuildCount() const { return m_iRebuilds; }
    // Answers the question before a large group is filled; a test or the page may replace it.
    std::function<bool(int count)> m_AskLargeExpand;

    // ---- selection and navigation ----
    // The user selected an item (mouse or keys): its list (data id 8) and current annotation (data id 7) go to
    // every module. With ctrl or shift an annotation item joins the checked items.
    void OnSelChanged();
    // A left press on an item by the user, before the control handles it: a press on the item already selected
    // repeats its messages; a press beside every item is swallowed (true).
    bool OnItemLButtonDown(Velt::Platform::HTREEITEM item, bool onItem, bool ctrl, bool shift);
    void OnSelectItem(Velt::Platform::HTREEITEM item, bool ctrl, bool shift);
    // Selects without telling anybody; the item becomes checked when nothing is.
    void SelectProgrammatically(Velt::Platform::HTREEITEM item);
    void AddChecked(Velt::Platform::HTREEITEM item);
    // Without an item: every checked item.
    void RemoveChecked(Velt::Platform::HTREEITEM item = nullptr);
    bool IsChecked(Velt::Platform::HTREEITEM item) const;
    const std::vector<Velt::Platform::HTREEITEM>& CheckedItems() const { return m_Checked; }
    bool SelectIfSameAnnotation(const CECGAnnotation* annotation, Velt::Platform::HTREEITEM item);
    // Another module made an annotation current (data id 7): the tree shows it, telling nobody.
    void FollowActiveAnnotation(const CECGAnnotation* annotation);
    // The annotation last made current by the tree or by another module; null for none.
    const CECGAnnotation* CurrentAnnotation() const { return m_CurrentAnnotation ? &*m_CurrentAnnotation : nullptr; }
    bool IsHREventList() const { return m_bHREventList; }

    // ---- context menu and edits ----
    // A right click on an item at a screen point: the item's menu and its command.
    void OnItemRButtonDown(Velt::Platform::HTREEITEM item, Velt::Platform::CPoint screen);
    bool IsRecordConfirmed();
    // Whether every annotation of the type may be erased under the program's editing rights.
    bool CanEditType(unsigned type);
    void DeleteAllOfType(unsigned type);
    void DeleteAllOfMode(unsigned mode);
    void RelabelBeats(unsigned from, unsigned to);
    void DeleteAnnotations(const std::vector<CECGAnnotationSet::iterator>& positions);

    // ---- look ----
    // The icon index an item shows.
    int ItemImage(Velt::Platform::HTREEITEM item) const;
    // The shared "SelectedRegionColor" becomes the colour of the selected item.
    void ApplySelectionColour();

private:
    std::string ModeGroupSuffix(unsigned mode) const;
    std::string TypeGroupSuffix(unsigned type) const;
    std::string ShareSuffix(const boost::posix_time::time_duration& total) const;
    Velt::Platform::HTREEITEM InsertNode(const CNodeData& node, bool expanded, Velt::Platform::HTREEITEM parent,
                                         Velt::Platform::HTREEITEM after);
    void DeleteNode(Velt::Platform::HTREEITEM item);
    void FreeRecords(Velt::Platform::HTREEITEM item);
    void InsertAnnotationItem(const CECGAnnotation* annotation, bool withMeasures, Velt::Platform::HTREEITEM parent,
                              Velt::Platform::HTREEITEM after);
    // The annotations of a group in the order the group shows and navigates them.
    CECGAnnotationSet::AnnotationList GroupList(const CNodeData& group) const;
    void OrderEpisodes(CECGAnnotationSet::AnnotationList& list) const;
    std::vector<const CECGAnnotation*> MeasuredValues(const CECGAnnotation* rhythm) const;
    bool HasNoiseChange(const std::vector<Velt::Editing::CChangesObject>& list) const;
    bool InsertAnnotation(const Velt::Editing::CChangesObject& element);
    void RefreshGroup(Velt::Platform::HTREEITEM group);
    void ResetCounts();
    void SetItemImage(Velt::Platform::HTREEITEM item, int image);
    // Sends a navigation list and its current annotation to every module.
    void SendSelection(const std::string& listText, const CECGAnnotationSet::AnnotationList& list,
                       const std::string& activeText, CECGAnnotation* active);
    void SelectGroupList(Velt::Platform::HTREEITEM item, const CNodeData& node);
    std::string ListText(const CNodeData& group) const;
    template <class T> void Send(unsigned int id, const T& data);
    // Mouse presses on the control reach OnLButtonDown and OnRButtonDown.
    void ConnectMouse();

    Velt::CHolter* m_pRecording = nullptr;
    std::map<unsigned, std::pair<int, bool>> m_ModeCounts;
    std::map<unsigned, std::pair<int, bool>> m_TypeCounts;
    boost::posix_time::time_duration m_NoiseTotal;
    boost::posix_time::time_duration m_AfTotal;
    boost::posix_time::time_duration m_RRTotal;
    std::string m_sHRMax, m_sHRMin, m_sRRMax, m_sRRMin;
    std::set<unsigned> m_ShownModes;
    std::vector<std::unique_ptr<CNodeData>> m_Records;
    std::string m_sSettingsPath;
    bool m_bCreated = false;
    int m_iNoiseOrder = 0;
    int m_iRhythmOrder = 0;
    std::vector<Velt::Platform::HTREEITEM> m_Checked;
    std::optional<CECGAnnotation> m_CurrentAnnotation;
    bool m_bHREventList = false;
    // Keys held at the user's last press, while the control handles it.
    bool m_bPressing = false;
    bool m_bPressCtrl = false;
    bool m_bPressShift = false;
    bool m_bPageActive = false;
    bool m_bRebuildPending = false;
    int m_iRebuilds = 0;
};

} // namespace Velt::Notes
