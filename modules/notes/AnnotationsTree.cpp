#include "modules/notes/AnnotationsTree.h"

#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/AnnotationTypes.h"
#include "model/Duration.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "platform/os/UserPrompt.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Velt::Notes {

using namespace Velt::AnnotationSpecification;
using Velt::Platform::HTREEITEM;
using Velt::Platform::TVI_LAST;
using Velt::Platform::TVI_FIRST;
namespace DataIds = Velt::Framework::DataIds;
namespace pt = boost::posix_time;

namespace {

constexpr unsigned kModeCount = 15;
constexpr unsigned kTypeCount = 141;
constexpr unsigned kRRType = 42;
constexpr unsigned kAtrialFibrillation = 80;

bool IsHREvent(unsigned type) {
    return type >= 55 && type <= 58;
}

std::string Format(const char* format, const std::string& text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

pt::time_duration Milliseconds(double ms) {
    return pt::microseconds(static_cast<std::int64_t>(std::trunc(ms)) * 1000);
}

} // namespace

CAnnotationsTree::CAnnotationsTree() : CModule("AnnotationsTree") {
    // Intervals, beats, noise, rhythms, amplitudes, fiducial points and measured values get groups.
    m_ShownModes = {AM_WAVE, AM_BEAT, AM_NOISE, AM_RHYTHM, AM_AMPLITUDE, AM_MARKER, AM_NUMERIC};
    ResetCounts();
}

CAnnotationsTree::~CAnnotationsTree() = default;

void CAnnotationsTree::ResetCounts() {
    for (unsigned mode = 0; mode < kModeCount; ++mode)
        m_ModeCounts[mode] = {0, false};
    for (unsigned type = 0; type < kTypeCount; ++type)
        m_TypeCounts[type] = {0, false};
}

bool CAnnotationsTree::CreateTree(const Velt::Platform::CRect& rect, Velt::Platform::CWnd* parent) {
    if (m_bCreated)
        return false;
    if (!Create("", Velt::Platform::WS_CHILD | Velt::Platform::WS_VISIBLE, rect, parent, 0))
        return false;
    m_bCreated = true;
    std::string folder;
    if (auto* manager = CommMngr())
        folder = manager->FindSharedObject(Velt::Framework::SharedObjects::kConfigurationPath).value_or(std::string());
    m_sSettingsPath = (std::filesystem::path(folder) / "NotesView.txt").string();
    LoadSettings();
    ResetCounts();
    return true;
}

void CAnnotationsTree::SetOrders(int noise, int rhythm) {
    m_iNoiseOrder = std::clamp(noise, 0, 2);
    m_iRhythmOrder = std::clamp(rhythm, 0, 3);
}

// The settings file: a text archive of the two orders.
bool CAnnotationsTree::LoadSettings() {
    try {
        std::ifstream in(m_sSettingsPath);
        if (!in)
            return false;
        boost::archive::text_iarchive archive(in);
        int noise = 0;
        int rhythm = 0;
        archive >> noise >> rhythm;
        SetOrders(noise, rhythm);
        return true;
    } catch (const std::exception&) {
        return false; // an unreadable file leaves the orders as they were
    }
}

bool CAnnotationsTree::SaveSettings() const {
    try {
        const std::string temporary = m_sSettingsPath + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            if (!out)
                return false;
            boost::archive::text_oarchive archive(out);
            archive << m_iNoiseOrder << m_iRhythmOrder;
        }
        std::filesystem::rename(temporary, m_sSettingsPath);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CAnnotationsTree::OnPageActivated() {
    m_bPageActive = true;
    if (m_bRebuildPending)
        Rebuild();
}

void CAnnotationsTree::ReceiveData(const char*, unsigned int uiDataId, boost::any& data) {
    switch (uiDataId) {
    case DataIds::kDataClear:
        m_pRecording = nullptr;
        ClearTree();
        break;
    case DataIds::kDataRecording: {
        CHolter* recording = nullptr;
        Velt::Framework::CastData(data, recording);
        ClearTree();
        ResetCounts();
        m_pRecording = recording;
        Rebuild();
        break;
    }
    case DataIds::kDataEdited: {
        Velt::Editing::CChangedDataDetails* record = nullptr;
        Velt::Framework::CastData(data, record);
        if (!m_bPageActive) {
            // Hidden: the tree is built afresh when the page is shown.
            ClearTree();
            Rebuild();
            break;
        }
        if (!ApplyChanges(record)) {
            ClearTree();
            Rebuild();
        }
        break;
    }
    default:
        break;
    }
}

void CAnnotationsTree::FreeRecords(HTREEITEM item) {
    if (CNodeData* node = Node(item))
        std::erase_if(m_Records, [node](const std::unique_ptr<CNodeData>& record) { return record.get() == node; });
}

void CAnnotationsTree::ClearTree() {
    if (m_bCreated)
        DeleteAllItems();
    m_Records.clear();
    for (auto& [mode, count] : m_ModeCounts)
        count.first = 0;
    for (auto& [type, count] : m_TypeCounts)
        count.first = 0;
}

CNodeData* CAnnotationsTree::Node(HTREEITEM item) const {
    return item ? reinterpret_cast<CNodeData*>(GetItemData(item)) : nullptr;
}

void CAnnotationsTree::CountAnnotations() {
    for (auto& [mode, count] : m_ModeCounts)
        count.first = 0;
    for (auto& [type, count] : m_TypeCounts)
        count.first = 0;
    m_NoiseTotal = m_AfTotal = m_RRTotal = pt::time_duration(0, 0, 0);
    if (!m_pRecording)
        return;
    const int rate = static_cast<int>(m_pRecording->GetSampleRate());
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        const unsigned type = a.GetType();
        if (type <= 15)
            continue;
        const unsigned mode = a.GetMode();
        if (mode != AM_NUMERIC || IsHREvent(type)) {
            ++m_ModeCounts[mode].first;
            ++m_TypeCounts[type].first;
        }
        // An annotation without an end has no duration and adds nothing to the totals.
        const bool spans = !std::isnan(a.GetStart()) && !std::isnan(a.GetEnd()) && rate > 0;
        if (mode == AM_NOISE && spans)
            m_NoiseTotal += Milliseconds(a.GetDurationMs(rate));
        if (type == kAtrialFibrillation && spans)
            m_AfTotal += Milliseconds(a.GetDurationMs(rate));
        if (mode == AM_BEAT)
            if (CECGAnnotationPtr rr = set.FindAnnotationOfType(ANNOTATION_TYPE(kRRType), &a))
                m_RRTotal += Milliseconds(rr->GetValue().GetNumber());
        if (type == 55)
            m_sHRMin = a.GetValueText();
        else if (type == 56)
            m_sHRMax = a.GetValueText();
        else if (type == 57)
            m_sRRMin = a.GetValueText();
        else if (type == 58)
            m_sRRMax = a.GetValueText();
    }
}

std::string CAnnotationsTree::ShareSuffix(const pt::time_duration& total) const {
    const std::int64_t totalMs = total.total_microseconds() / 1000;
    if (totalMs <= 0 || !m_pRecording)
        return {};
    const std::int64_t lengthMs = (m_pRecording->GetEndTime() - m_pRecording->GetStartTime()).total_milliseconds();
    const float share = lengthMs > 0 ? static_cast<float>(totalMs) * 100.0f / static_cast<float>(lengthMs) : 0.0f;
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "[ %s- %.2f%% ]", FormatDuration(pt::milliseconds(totalMs), true).c_str(),
                  static_cast<double>(share));
    return buffer;
}

std::string CAnnotationsTree::ModeGroupSuffix(unsigned mode) const {
    if (mode == AM_NOISE)
        return ShareSuffix(m_NoiseTotal);
    if (mode == AM_BEAT)
        return ShareSuffix(m_RRTotal);
    return {};
}

std::string CAnnotationsTree::TypeGroupSuffix(unsigned type) const {
    switch (type) {
    case 55:
        return Format("[ %s bpm ]", m_sHRMin);
    case 56:
        return Format("[ %s bpm ]", m_sHRMax);
    case 57:
        return Format("[ %s ms ]", m_sRRMin);
    case 58:
        return Format("[ %s ms ]", m_sRRMax);
    case kAtrialFibrillation:
        return ShareSuffix(m_AfTotal);
    default:
        return {};
    }
}

std::string CAnnotationsTree::FormatStartTime(const CECGAnnotation& annotation) const {
    if (!m_pRecording)
        return {};
    const double rate = m_pRecording->GetSampleRate();
    const double ms = rate > 0 ? std::trunc(annotation.GetStart() * 1000.0 / rate) : 0.0;
    const pt::ptime start = m_pRecording->GetStartTime() + pt::milliseconds(static_cast<std::int64_t>(ms));
    std::ostringstream out;
    out.imbue(std::locale(std::locale::classic(), new pt::time_facet("%d-%b-%Y %H:%M:%S.%f")));
    out << start;
    return out.str();
}

std::string CAnnotationsTree::GetText(const CNodeData& node) const {
    std::string text;
    char buffer[256];
    switch (node.kind) {
    case NK_ROOT:
        text = "Annotations";
        break;
    case NK_MODE_GROUP:
        if (node.key == AM_NUMERIC)
            std::snprintf(buffer, sizeof buffer, "HR Events: %d", node.count);
        else
            std::snprintf(buffer, sizeof buffer, "%ss: %d", GetAnnotationModeLabel(node.key), node.count);
        text = buffer;
        break;
    case NK_TYPE_GROUP:
        std::snprintf(buffer, sizeof buffer, "%s: %d", GetAnnotationTypeLabel(node.key), node.count);
        text = buffer;
        break;
    case NK_ANNOTATION: {
        const CECGAnnotation& a = *node.annotation;
        const unsigned type = a.GetType();
        text = FormatStartTime(a);
        if (!IsHREvent(type) && type != 85 && type != 93 && !std::isnan(a.GetEnd()) && !std::isnan(a.GetStart()) &&
            m_pRecording && m_pRecording->GetSampleRate() > 0) {
            const double ms = a.GetDurationMs(static_cast<int>(m_pRecording->GetSampleRate()));
            text += " [ " + FormatDuration(Milliseconds(ms), true) + " ]";
        }
        if (type == 98 || type == 99) {
            const int lead = a.GetLeadID().GetSpec();
            const std::string name = a.GetLeadID().GetLabel();
            if (lead != -9 && lead != 0 && !name.empty())
                text += " - " + name;
        }
        break;
    }
    case NK_MEASURE:
        text = node.annotation->GetAnnotationID().GetLabel() + " " + node.annotation->GetValueText();
        break;
    default:
        break;
    }
    if (!node.extra.empty())
        text = text + " " + node.extra + " ";
    return text;
}

HTREEITEM CAnnotationsTree::InsertNode(const CNodeData& node, bool expanded, HTREEITEM parent, HTREEITEM after) {
    HTREEITEM item = InsertItem(GetText(node), parent, after);
    if (!item)
        return nullptr;
    m_Records.push_back(std::make_unique<CNodeData>(node));
    m_Records.back()->expanded = expanded;
    SetItemData(item, reinterpret_cast<std::uintptr_t>(m_Records.back().get()));
    return item;
}

void CAnnotationsTree::DeleteNode(HTREEITEM item) {
    if (!item)
        return; // a group never filled has no item to delete
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        FreeRecords(child);
    FreeRecords(item);
    DeleteItem(item);
}

void CAnnotationsTree::Rebuild() {
    if (!m_pRecording || !m_bCreated)
        return;
    if (!m_bPageActive) {
        m_bRebuildPending = true;
        return;
    }
    m_bRebuildPending = false;
    ++m_iRebuilds;
    Velt::Platform::CWaitCursorScope wait;
    CountAnnotations();
    HTREEITEM root = InsertNode(CNodeData{NK_ROOT, 0, nullptr, 0, {}, false}, true, nullptr, TVI_LAST);
    for (unsigned mode = 0; mode < kModeCount; ++mode) {
        if (!m_ShownModes.count(mode) || m_ModeCounts[mode].first == 0)
            continue;
        HTREEITEM group = InsertNode(CNodeData{NK_MODE_GROUP, mode, nullptr, m_ModeCounts[mode].first,
                                               ModeGroupSuffix(mode), false},
                                     false, root, TVI_LAST);
        if (mode == AM_NOISE && m_ModeCounts[mode].second) {
            Node(group)->expanded = true;
            ExpandNode(group);
        }
        for (unsigned type = 0; type < kTypeCount; ++type) {
            if (m_TypeCounts[type].first == 0 || unsigned(GetAnnotationMode(type)) != mode)
                continue;
            Node(group)->expanded = true;
            HTREEITEM typeGroup = InsertNode(CNodeData{NK_TYPE_GROUP, type, nullptr, m_TypeCounts[type].first,
                                                       TypeGroupSuffix(type), false},
                                             false, group, TVI_LAST);
            if (m_TypeCounts[type].second) {
                Node(typeGroup)->expanded = true;
                ExpandNode(typeGroup);
            }
        }
    }
    // The control shows what the records say.
    std::vector<HTREEITEM> pending{root};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        if (Node(item)->expanded && ItemHasChildren(item))
            Expand(item, Velt::Platform::TVE_EXPAND);
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
            if (Node(child)->kind <= NK_TYPE_GROUP)
                pending.push_back(child);
    }
}

std::vector<const CECGAnnotation*> CAnnotationsTree::MeasuredValues(const CECGAnnotation* rhythm) const {
    std::vector<const CECGAnnotation*> out;
    for (const CECGAnnotationPtr& a : m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(AM_NUMERIC, rhythm))
        out.push_back(a.get());
    return out;
}

void CAnnotationsTree::OrderEpisodes(std::vector<const CECGAnnotation*>& list) const {
    if (list.empty())
        return;
    const unsigned mode = list.front()->GetMode();
    const int order = mode == AM_NOISE ? m_iNoiseOrder : mode == AM_RHYTHM ? m_iRhythmOrder : 0;
    // Severity order is not known to this page: such lists keep their start order.
    if (order == 0 || order == 3)
        return;
    const auto length = [](const CECGAnnotation* a) { return a->GetEnd() - a->GetStart(); };
    std::stable_sort(list.begin(), list.end(),
                     [&](const CECGAnnotation* a, const CECGAnnotation* b) { return length(a) < length(b); });
    if (order == 1)
        std::reverse(list.begin(), list.end());
}

std::vector<const CECGAnnotation*> CAnnotationsTree::GroupList(const CNodeData& group) const {
    std::vector<const CECGAnnotation*> list;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    if (group.kind == NK_MODE_GROUP) {
        for (const CECGAnnotationPtr& a : set.GetAnnotationsOfMode(ANNOTATION_MODE(group.key)))
            list.push_back(a.get());
        if (group.key == AM_NOISE)
            OrderEpisodes(list);
    } else {
        for (const CECGAnnotationPtr& a : set.GetAnnotationsOfType(ANNOTATION_TYPE(group.key)))
            list.push_back(a.get());
        if (GetAnnotationMode(group.key) == AM_RHYTHM)
            OrderEpisodes(list);
    }
    return list;
}

void CAnnotationsTree::InsertAnnotationItem(const CECGAnnotation* annotation, bool withMeasures, HTREEITEM parent,
                                            HTREEITEM after) {
    const std::vector<const CECGAnnotation*> measures =
        withMeasures ? MeasuredValues(annotation) : std::vector<const CECGAnnotation*>{};
    HTREEITEM item = InsertNode(CNodeData{NK_ANNOTATION, 0, annotation, 0, {}, false}, measures.empty(), parent, after);
    for (const CECGAnnotation* measure : measures)
        InsertNode(CNodeData{NK_MEASURE, 0, measure, 0, {}, false}, true, item, TVI_LAST);
}

void CAnnotationsTree::OnItemExpanded(HTREEITEM item) {
    if (CNodeData* node = Node(item))
        node->expanded = IsItemExpanded(item);
    ExpandNode(item);
    if (CNodeData* node = Node(item); node && node->expanded && ItemHasChildren(item))
        Expand(item, Velt::Platform::TVE_EXPAND);
}

void CAnnotationsTree::ExpandNode(HTREEITEM item) {
    CNodeData* node = Node(item);
    if (!node || !m_pRecording)
        return;
    const bool group = node->kind == NK_MODE_GROUP || node->kind == NK_TYPE_GROUP;
    if (!group)
        return;
    auto& remembered = node->kind == NK_MODE_GROUP ? m_ModeCounts[node->key] : m_TypeCounts[node->key];
    if (!node->expanded) {
        remembered.second = false;
        return;
    }
    if (ItemHasChildren(item))
        return;
    Velt::Platform::CWaitCursorScope wait;
    if (node->count > kAskAbove) {
        const bool proceed = m_AskLargeExpand ? m_AskLargeExpand(node->count) : [&] {
            char question[256];
            std::snprintf(question, sizeof question,
                          "You have selected to expand a node with %d elements. It could take a lot of time.\n"
                          "Do you want to proceed?",
                          node->count);
            return Velt::Platform::MessageBox(question, {}, Velt::Platform::MB_YESNO) == Velt::Platform::IDYES;
        }();
        if (!proceed) {
            ClearTree();
            Rebuild();
            return;
        }
    } else {
        remembered.second = true;
    }
    const bool rhythmType = node->kind == NK_TYPE_GROUP && GetAnnotationMode(node->key) == AM_RHYTHM;
    for (const CECGAnnotation* annotation : GroupList(*node))
        InsertAnnotationItem(annotation, rhythmType, item, TVI_LAST);
}

HTREEITEM CAnnotationsTree::FindModeGroup(unsigned mode) const {
    HTREEITEM root = m_bCreated ? GetRootItem() : nullptr;
    if (!root)
        return nullptr;
    for (HTREEITEM child = GetChildItem(root); child; child = GetNextSiblingItem(child))
        if (const CNodeData* node = Node(child); node && node->kind == NK_MODE_GROUP && node->key == mode)
            return child;
    return nullptr;
}

HTREEITEM CAnnotationsTree::FindTypeGroup(unsigned type) const {
    HTREEITEM category = FindModeGroup(GetAnnotationMode(type));
    if (!category)
        return nullptr;
    for (HTREEITEM child = GetChildItem(category); child; child = GetNextSiblingItem(child))
        if (const CNodeData* node = Node(child); node && node->kind == NK_TYPE_GROUP && node->key == type)
            return child;
    return nullptr;
}

HTREEITEM CAnnotationsTree::FindGroupOf(const CECGAnnotation& annotation) const {
    switch (annotation.GetMode()) {
    case AM_BEAT:
    case AM_RHYTHM:
    case AM_NUMERIC:
        return FindTypeGroup(annotation.GetType());
    case AM_NOISE:
        return FindModeGroup(AM_NOISE);
    default:
        return nullptr;
    }
}

bool CAnnotationsTree::FindAnnotationItem(const CECGAnnotation* annotation, HTREEITEM& item, HTREEITEM& group) const {
    item = nullptr;
    group = annotation ? FindGroupOf(*annotation) : nullptr;
    if (!group)
        return false;
    if (!ItemHasChildren(group))
        return true;
    const std::string text = GetText(CNodeData{NK_ANNOTATION, 0, annotation, 0, {}, false});
    int matches = 0;
    for (HTREEITEM child = GetChildItem(group); child; child = GetNextSiblingItem(child)) {
        const CNodeData* node = Node(child);
        if (node && (node->kind == NK_ANNOTATION || node->kind == NK_MEASURE) && GetItemText(child) == text) {
            item = child;
            ++matches;
        }
    }
    if (matches != 1)
        item = nullptr;
    return matches == 1;
}

bool CAnnotationsTree::HasNoiseChange(const std::vector<Velt::Editing::CChangesObject>& list) const {
    return std::any_of(list.begin(), list.end(),
                       [](const auto& element) { return element.m_Annotation.GetMode() == AM_NOISE; });
}

void CAnnotationsTree::RefreshGroup(HTREEITEM group) {
    CNodeData* node = Node(group);
    if (!node)
        return;
    CountAnnotations();
    if (node->kind == NK_MODE_GROUP) {
        node->extra = ModeGroupSuffix(node->key);
        node->count = m_ModeCounts[node->key].first;
        if (node->count == 0) {
            DeleteNode(group);
            return;
        }
    } else if (node->kind == NK_TYPE_GROUP) {
        node->extra = TypeGroupSuffix(node->key);
        node->count = m_TypeCounts[node->key].first;
        HTREEITEM category = FindModeGroup(GetAnnotationMode(node->key));
        if (category) {
            CNodeData* categoryNode = Node(category);
            categoryNode->extra = ModeGroupSuffix(categoryNode->key);
            categoryNode->count = m_ModeCounts[categoryNode->key].first;
            SetItemText(category, GetText(*categoryNode));
        }
        if (node->count == 0) {
            DeleteNode(group);
            // A category left without annotations goes too, as a rebuild would leave it out.
            if (category && Node(category)->count == 0)
                DeleteNode(category);
            return;
        }
        if (IsHREvent(node->key))
            ExpandNode(group);
    }
    SetItemText(group, GetText(*node));
}

bool CAnnotationsTree::InsertAnnotation(const Velt::Editing::CChangesObject& element) {
    const CECGAnnotation& a = element.m_Annotation;
    HTREEITEM group = a.GetMode() == AM_NOISE ? FindModeGroup(AM_NOISE) : FindTypeGroup(a.GetType());
    if (!group)
        return false;
    RefreshGroup(group);
    if (!ItemHasChildren(group) || IsHREvent(a.GetType()))
        return true;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    const auto found = set.FindEqualAnnotationFrom(a, set.begin());
    if (found == set.end())
        return false;
    const CECGAnnotation* x = found->get();
    if (a.GetMode() == AM_BEAT) {
        HTREEITEM after = TVI_FIRST;
        for (HTREEITEM child = GetChildItem(group); child; child = GetNextSiblingItem(child)) {
            const CNodeData* node = Node(child);
            if (!node || node->kind != NK_ANNOTATION || !(node->annotation->GetStart() < x->GetStart()))
                break;
            after = child;
        }
        InsertAnnotationItem(x, false, group, after);
        return true;
    }
    if (a.GetMode() != AM_NOISE && a.GetMode() != AM_RHYTHM)
        return false;
    const std::vector<const CECGAnnotation*> list = GroupList(*Node(group));
    const auto at = std::find(list.begin(), list.end(), x);
    const bool withMeasures = a.GetMode() == AM_RHYTHM;
    if (at == list.end()) {
        InsertAnnotationItem(x, withMeasures, group, TVI_LAST);
        return true;
    }
    const std::size_t index = static_cast<std::size_t>(at - list.begin());
    if (index == 0) {
        InsertAnnotationItem(x, withMeasures, group, TVI_FIRST);
        return true;
    }
    HTREEITEM child = GetChildItem(group);
    for (std::size_t i = 1; i < index && child; ++i)
        child = GetNextSiblingItem(child);
    if (!child)
        return false;
    InsertAnnotationItem(x, withMeasures, group, child);
    return true;
}

bool CAnnotationsTree::ApplyChanges(const Velt::Editing::CChangedDataDetails* record) {
    if (!record || record->m_bHasSnapshot || !m_pRecording || !m_bCreated || !GetRootItem())
        return false;
    bool result = false;
    if (!record->m_vDeleted.empty()) {
        result = true;
        if (record->m_vDeleted.size() > kMaxItemUpdates || HasNoiseChange(record->m_vDeleted))
            return false;
        for (const auto& element : record->m_vDeleted) {
            HTREEITEM item = nullptr;
            HTREEITEM group = nullptr;
            if (!FindAnnotationItem(&element.m_Annotation, item, group)) {
                // Its group went with an earlier element of the list, the recording holding none of its kind now.
                CountAnnotations();
                if (!group && m_TypeCounts[element.m_Annotation.GetType()].first == 0)
                    continue;
                return false;
            }
            DeleteNode(item);
            RefreshGroup(group);
        }
    }
    if (!record->m_vModified.empty() || !record->m_vRelabelledWithTemplate.empty()) {
        result = true;
        if (record->m_vModified.size() > kMaxItemUpdates)
            return false;
        for (const auto& element : record->m_vModified) {
            HTREEITEM item = nullptr;
            HTREEITEM group = nullptr;
            if (!FindAnnotationItem(&element.m_PreviousAnnotation, item, group))
                return false;
            DeleteNode(item);
            RefreshGroup(group);
            if (!InsertAnnotation(element))
                return false;
        }
    }
    if (!record->m_vAdded.empty()) {
        if (HasNoiseChange(record->m_vAdded))
            return false;
        result = true;
        for (const auto& element : record->m_vAdded)
            if (!InsertAnnotation(element))
                return false;
    }
    if (!record->m_vShiftedWithTemplate.empty()) {
        result = true;
        if (record->m_vShiftedWithTemplate.size() > kMaxItemUpdates)
            return false;
        for (const auto& pair : record->m_vShiftedWithTemplate) {
            HTREEITEM item = nullptr;
            HTREEITEM group = nullptr;
            if (!FindAnnotationItem(&pair.second, item, group) || !item)
                return false;
            SetItemText(item, GetText(*Node(item)));
        }
    }
    if (record->m_ShiftedBeat.second != record->m_NoAnnotation) {
        result = true;
        HTREEITEM item = nullptr;
        HTREEITEM group = nullptr;
        if (!FindAnnotationItem(&record->m_ShiftedBeat.second, item, group) || !item)
            return false;
        SetItemText(item, GetText(*Node(item)));
    }
    return result;
}

} // namespace Velt::Notes
