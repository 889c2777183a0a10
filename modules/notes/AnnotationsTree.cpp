#include "modules/notes/AnnotationsTree.h"

#include "framework/AnnotationSelection.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/SharedObjects.h"
#include "model/AnnotationTypes.h"
#include "model/Duration.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/DataEditing.h"
#include "model/editing/DataEditingOptions.h"
#include "model/editing/HolterStatus.h"
#include "model/editing/RRAnnotations.h"
#include "modules/stripeditor/StripEditing.h"
#include "platform/os/PartialFile.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Menu.h"
#include "vcore/VeltColorref.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTreeWidget>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace Velt::Notes {

using namespace Velt::AnnotationSpecification;
using Velt::Platform::HTREEITEM;
using Velt::Platform::TVI_FIRST;
using Velt::Platform::TVI_LAST;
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

// Whether annotations of the type, or of the mode, may be the RR values and heart rates the beats keep packed in
// their nodes: a walk of the tree inside a packed reader's scope does not meet those, any other it meets as it
// stands.
bool MayBePackedBeatValue(unsigned type) {
    return type == AT_RR_VALUE || type == AT_HR;
}
bool MayBePackedBeatValueMode(unsigned mode) {
    return mode == unsigned(CAnnotationID(AT_RR_VALUE).GetMode()) || mode == unsigned(CAnnotationID(AT_HR).GetMode());
}

// A packed readers' scope over the set, for a look-up of annotations that cannot be the beats' packed values; none
// for one that may find those.
std::optional<CECGAnnotationSet::CPackedBeatValuesReader> PackedUnless(const CECGAnnotationSet& set,
                                                                       bool mayBePackedBeatValues) {
    if (mayBePackedBeatValues)
        return std::nullopt;
    return std::optional<CECGAnnotationSet::CPackedBeatValuesReader>(std::in_place, set);
}

// The positions, in tree order, of the annotations the predicate takes, looked up where the beats' values lie packed
// unless those may be among them. The edits given them read and change the beats so too.
template <class Pred>
std::vector<CECGAnnotationSet::iterator> FindAll(CECGAnnotationSet& set, bool mayBePackedBeatValues, Pred&& pred) {
    const auto packed = PackedUnless(set, mayBePackedBeatValues);
    std::vector<CECGAnnotationSet::iterator> positions;
    for (auto it = set.begin(); it != set.end(); ++it)
        if (pred(**it))
            positions.push_back(it);
    return positions;
}

std::string Format(const char* format, const std::string& text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// A moment or an interval in whole milliseconds (cut, after the float error of its computation is taken off); a value
// that is not a number or that no recording reaches adds nothing, so that a damaged value never overflows the
// conversion or the totals.
pt::time_duration Milliseconds(double ms) {
    return pt::milliseconds(DurationOfMs(ms).total_milliseconds());
}

// The beat types the relabel menu offers (ten from this one on).
constexpr unsigned kFirstBeatLabel = 70;
// Menu command ids.
constexpr Velt::Platform::UINT kMenuDeleteAll = 1;
constexpr Velt::Platform::UINT kMenuFirstRelabel = 2;
constexpr Velt::Platform::UINT kMenuNoiseOrder = 50;  // 50 to 52: noise order 0 to 2
constexpr Velt::Platform::UINT kMenuRhythmOrder = 53; // 53 to 56: rhythm order 0 to 3

// The tree's icons, 16 pixels square, drawn once.
QIcon DrawIcon(int index) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 50, 70);
    p.setPen(QPen(ink, 1));
    switch (index) {
    case TI_HOME: {
        p.setBrush(QColor(230, 200, 140));
        p.drawRect(QRectF(3.5, 7.5, 9, 7));
        p.setBrush(QColor(190, 60, 50));
        p.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(8, 1.5), QPointF(14.5, 8)}));
        break;
    }
    case TI_HEART: {
        QPainterPath heart(QPointF(8, 14));
        heart.cubicTo(QPointF(1, 9), QPointF(1, 3), QPointF(5, 3));
        heart.cubicTo(QPointF(7, 3), QPointF(8, 5), QPointF(8, 5));
        heart.cubicTo(QPointF(8, 5), QPointF(9, 3), QPointF(11, 3));
        heart.cubicTo(QPointF(15, 3), QPointF(15, 9), QPointF(8, 14));
        p.setBrush(QColor(210, 40, 50));
        p.drawPath(heart);
        break;
    }
    case TI_WARNING:
        p.setBrush(QColor(250, 200, 40));
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 14), QPointF(1.5, 14)}));
        p.drawLine(QPointF(8, 6), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12));
        break;
    case TI_FOLDER:
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.drawRect(QRectF(1.5, 2.5, 5, 2));
        break;
    case TI_DELETE:
        p.setPen(QPen(QColor(190, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TI_MEASURE:
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(1.5, 5.5, 13, 5));
        for (int x = 4; x <= 12; x += 2)
            p.drawLine(QPointF(x, 5.5), QPointF(x, x % 4 == 0 ? 8.5 : 7.5));
        break;
    case TI_CHECKED:
        p.setBrush(QColor(240, 248, 255));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(20, 130, 50), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
        break;
    default:
        break;
    }
    return QIcon(QPixmap::fromImage(image));
}

const QIcon& TreeIcon(int index) {
    static const std::vector<QIcon> icons = [] {
        std::vector<QIcon> all;
        for (int i = TI_HOME; i <= TI_CHECKED; ++i)
            all.push_back(DrawIcon(i));
        return all;
    }();
    return icons[std::size_t(std::clamp(index, int(TI_HOME), int(TI_CHECKED)))];
}

// Hands the control's mouse presses to the tree before the control sees them.
class CPressFilter : public QObject {
public:
    CPressFilter(QTreeWidget* tree, CAnnotationsTree* owner) : QObject(tree), m_pTree(tree), m_pOwner(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        QTreeWidgetItem* item = m_pTree->itemAt(at);
        if (press->button() == Qt::RightButton) {
            const QPoint global = m_pTree->viewport()->mapToGlobal(at);
            m_pOwner->OnItemRButtonDown(item, Velt::Platform::CPoint(global.x(), global.y()));
            return true;
        }
        if (press->button() != Qt::LeftButton || event->type() != QEvent::MouseButtonPress)
            return false;
        const bool onItem = item && m_pTree->visualItemRect(item).contains(at);
        return m_pOwner->OnItemLButtonDown(item, onItem, press->modifiers().testFlag(Qt::ControlModifier),
                                           press->modifiers().testFlag(Qt::ShiftModifier));
    }

private:
    QTreeWidget* m_pTree;
    CAnnotationsTree* m_pOwner;
};

} // namespace

int CNodeData::GetImage() const {
    switch (kind) {
    case NK_ROOT:
        return TI_HOME;
    case NK_MODE_GROUP:
        return TI_FOLDER;
    case NK_TYPE_GROUP:
        return key >= 70 && key <= 79 ? TI_HEART : TI_FOLDER;
    default:
        // The mode kept when the item was made: a checked item gets its icon back after its annotation was erased.
        return key == AM_BEAT ? TI_HEART : key == AM_RHYTHM || key == AM_NUMERIC ? TI_MEASURE : TI_DELETE;
    }
}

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
    ConnectMouse();
    ApplySelectionColour();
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
        std::ostringstream text;
        {
            boost::archive::text_oarchive archive(text);
            archive << m_iNoiseOrder << m_iRhythmOrder;
        }
        CPartialFile partial(std::filesystem::path(m_sSettingsPath), kSharedFileMode);
        partial.Write(text.str());
        partial.Commit();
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
        m_CurrentAnnotation.reset();
        ClearTree();
        break;
    case DataIds::kDataOptionsChanged:
        RemoveChecked();
        ApplySelectionColour();
        if (m_bCreated && Widget())
            Widget()->update();
        break;
    case DataIds::kDataActiveAnnotation: {
        Velt::Framework::CAnnotationActive* active = nullptr;
        Velt::Framework::CastData(data, active);
        FollowActiveAnnotation(active ? active->annotation : nullptr);
        break;
    }
    case DataIds::kDataAnnotationList:
        m_CurrentAnnotation.reset();
        RemoveChecked();
        break;
    case DataIds::kDataRecording: {
        CHolter* recording = nullptr;
        Velt::Framework::CastData(data, recording);
        ClearTree();
        ResetCounts();
        m_CurrentAnnotation.reset();
        m_pRecording = recording;
        Rebuild();
        break;
    }
    case DataIds::kDataEdited: {
        Velt::Editing::CChangedDataDetails* record = nullptr;
        Velt::Framework::CastData(data, record);
        m_CurrentAnnotation.reset();
        RemoveChecked();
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
    m_Checked.clear();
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
    const auto count = [this](unsigned mode, unsigned type, int number) {
        if (type > 15 && (mode != AM_NUMERIC || IsHREvent(type))) {
            m_ModeCounts[mode].first += number;
            m_TypeCounts[type].first += number;
        }
    };
    // The RR values a day-by-day analysis keeps packed (a week holds about a million) are counted as the annotations
    // they stand for, without unpacking them: they add to no total.
    const CAnnotationID rrValue{ANNOTATION_TYPE(kRRType)};
    const CAnnotationID heartRate{AT_HR};
    count(rrValue.GetMode(), kRRType, int(set.PackedRRValues().size()));
    // So are the RR values and heart rates the beats keep packed in their nodes, which stand for their children.
    const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
    const CECGAnnotationSet::tree_type& tree = set.TreeBesidePackedRRValues();
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const CECGAnnotation& a = **it;
        const unsigned type = a.GetType();
        const SPackedBeatValues& values = CECGAnnotationSet::PackedValuesOf(it.node);
        if (values.rr != SPackedBeatValues::kNone)
            count(rrValue.GetMode(), kRRType, 1);
        if (values.hr != SPackedBeatValues::kNone)
            count(heartRate.GetMode(), AT_HR, 1);
        if (type <= 15)
            continue;
        const unsigned mode = a.GetMode();
        count(mode, type, 1);
        // An annotation without an end has no duration and adds nothing to the totals.
        const bool spans = !std::isnan(a.GetStart()) && !std::isnan(a.GetEnd()) && rate > 0;
        if (mode == AM_NOISE && spans)
            m_NoiseTotal += DurationOfMs(a.GetDurationMs(rate));
        if (type == kAtrialFibrillation && spans)
            m_AfTotal += DurationOfMs(a.GetDurationMs(rate));
        if (mode == AM_BEAT)
            if (const auto rr = Editing::FirstBeatRRValue(it.node, Editing::EBeatValues::Subtree))
                m_RRTotal += Milliseconds(rr->Number());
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
    const pt::ptime start =
        m_pRecording->GetStartTime() + Milliseconds(rate > 0 ? annotation.GetStart() * 1000.0 / rate : 0.0);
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
            text += " [ " + FormatDuration(DurationOfMs(ms), true) + " ]";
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
    SetItemImage(item, node.GetImage());
    // A group is filled when first expanded: it shows its arrow before it has children.
    if (node.kind == NK_MODE_GROUP || node.kind == NK_TYPE_GROUP)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // The categories of beats and of rhythms cannot be selected; their types can.
    if (node.kind == NK_MODE_GROUP && (node.key == AM_BEAT || node.key == AM_RHYTHM))
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    return item;
}

void CAnnotationsTree::DeleteNode(HTREEITEM item) {
    if (!item)
        return; // a group never filled has no item to delete
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) {
        std::erase(m_Checked, child);
        FreeRecords(child);
    }
    std::erase(m_Checked, item);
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
        HTREEITEM group =
            InsertNode(CNodeData{NK_MODE_GROUP, mode, nullptr, m_ModeCounts[mode].first, ModeGroupSuffix(mode), false},
                       false, root, TVI_LAST);
        if (mode == AM_NOISE && m_ModeCounts[mode].second) {
            Node(group)->expanded = true;
            ExpandNode(group);
        }
        for (unsigned type = 0; type < kTypeCount; ++type) {
            if (m_TypeCounts[type].first == 0 || unsigned(GetAnnotationMode(type)) != mode)
                continue;
            Node(group)->expanded = true;
            HTREEITEM typeGroup = InsertNode(
                CNodeData{NK_TYPE_GROUP, type, nullptr, m_TypeCounts[type].first, TypeGroupSuffix(type), false}, false,
                group, TVI_LAST);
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

double EpisodeSeverity(CECGAnnotationSet& set, const CECGAnnotation& episode) {
    if (episode.GetMode() != AM_RHYTHM)
        return -999999;
    double duration = episode.GetEnd() - episode.GetStart();
    if (!std::isfinite(duration))
        duration = 0;
    // The number a child annotation of the type holds; nothing without one or without a number.
    const auto child = [&](ANNOTATION_TYPE type) -> std::optional<double> {
        const CECGAnnotationPtr found = set.FindAnnotationOfType(type, &episode);
        if (!found)
            return std::nullopt;
        try {
            const double value = found->GetValue().GetNumber();
            return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    switch (episode.GetType()) {
    case AT_SPRVNT_TACHY:
    case AT_VENT_TACHY:
        // The faster, the more severe.
        if (const auto rr = child(AT_RRe_AVR); rr && *rr > 0)
            return 60000.0 / *rr;
        if (const auto hr = child(AT_HRe_AVR))
            return *hr;
        break;
    case AT_BRADY:
        // The slower, the more severe.
        if (const auto rr = child(AT_RRe_AVR))
            return *rr;
        if (const auto hr = child(AT_HRe_AVR); hr && *hr > 0)
            return 60000.0 / *hr;
        break;
    case AT_SINGLE_SVPB:
    case AT_SINGLE_V:
        // The earlier the beat, the more severe.
        if (const auto rr = child(AT_FIRST_RR); rr && *rr > 0)
            return 60000.0 / *rr;
        break;
    case AT_SV_COUPLED:
    case AT_V_COUPLED:
        return -duration;
    case AT_SV_RUN:
    case AT_V_RUN:
        if (const auto beats = child(AT_NR_OF_BEATS))
            return *beats;
        break;
    default:
        break;
    }
    return duration;
}

std::vector<const CECGAnnotation*> CAnnotationsTree::MeasuredValues(const CECGAnnotation* rhythm) const {
    std::vector<const CECGAnnotation*> out;
    for (const CECGAnnotationPtr& a : m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(AM_NUMERIC, rhythm))
        out.push_back(a.get());
    return out;
}

void CAnnotationsTree::OrderEpisodes(CECGAnnotationSet::AnnotationList& list) const {
    if (list.empty())
        return;
    const unsigned mode = list.front()->GetMode();
    const int order = mode == AM_NOISE ? m_iNoiseOrder : mode == AM_RHYTHM ? m_iRhythmOrder : 0;
    if (order == 0 || (order == 3 && mode != AM_RHYTHM))
        return;
    if (order == 3) {
        // Most severe first; the severities are taken once, not at every comparison.
        CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
        std::vector<std::pair<double, CECGAnnotationPtr>> keyed;
        keyed.reserve(list.size());
        for (const CECGAnnotationPtr& episode : list)
            keyed.emplace_back(EpisodeSeverity(set, *episode), episode);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            list[i] = keyed[i].second;
        return;
    }
    const auto length = [](const CECGAnnotationPtr& a) { return a->GetEnd() - a->GetStart(); };
    std::stable_sort(list.begin(), list.end(),
                     [&](const CECGAnnotationPtr& a, const CECGAnnotationPtr& b) { return length(a) < length(b); });
    if (order == 1)
        std::reverse(list.begin(), list.end());
}

CECGAnnotationSet::AnnotationList CAnnotationsTree::GroupList(const CNodeData& group) const {
    CECGAnnotationSet::AnnotationList list;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    if (group.kind == NK_MODE_GROUP) {
        list = set.GetAnnotationsOfMode(ANNOTATION_MODE(group.key));
        if (group.key == AM_NOISE)
            OrderEpisodes(list);
    } else {
        list = set.GetAnnotationsOfType(ANNOTATION_TYPE(group.key));
        if (GetAnnotationMode(group.key) == AM_RHYTHM)
            OrderEpisodes(list);
    }
    return list;
}

void CAnnotationsTree::InsertAnnotationItem(const CECGAnnotation* annotation, bool withMeasures, HTREEITEM parent,
                                            HTREEITEM after) {
    const std::vector<const CECGAnnotation*> measures =
        withMeasures ? MeasuredValues(annotation) : std::vector<const CECGAnnotation*>{};
    HTREEITEM item = InsertNode(
        CNodeData{NK_ANNOTATION, annotation ? unsigned(annotation->GetMode()) : 0u, annotation, 0, {}, false},
        measures.empty(), parent, after);
    for (const CECGAnnotation* measure : measures)
        InsertNode(CNodeData{NK_MEASURE, unsigned(measure->GetMode()), measure, 0, {}, false}, true, item, TVI_LAST);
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
    for (const CECGAnnotationPtr& annotation : GroupList(*node))
        InsertAnnotationItem(annotation.get(), rhythmType, item, TVI_LAST);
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
    // A beat, region or episode is looked up where the beats' values lie packed.
    const auto packed = PackedUnless(set, MayBePackedBeatValue(a.GetType()));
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
    const CECGAnnotationSet::AnnotationList list = GroupList(*Node(group));
    const auto at =
        std::find_if(list.begin(), list.end(), [x](const CECGAnnotationPtr& listed) { return listed.get() == x; });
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

// ---- look ----

void CAnnotationsTree::SetItemImage(HTREEITEM item, int image) {
    if (!item)
        return;
    item->setIcon(0, TreeIcon(image));
    item->setData(0, Qt::UserRole + 1, image);
}

int CAnnotationsTree::ItemImage(HTREEITEM item) const {
    return item ? item->data(0, Qt::UserRole + 1).toInt() : -1;
}

void CAnnotationsTree::ApplySelectionColour() {
    auto* manager = CommMngr();
    if (!manager || !m_bCreated || !Widget())
        return;
    const Velt::Core::CVeltColorref* colour =
        manager->FindSharedObject(Velt::Framework::SharedObjects::kSelectedRegionColor).value_or(nullptr);
    if (!colour)
        return;
    const Velt::Platform::COLORREF rgb = colour->GetSolidColor();
    QPalette palette = Widget()->palette();
    const QColor highlight(Velt::Platform::GetRValue(rgb), Velt::Platform::GetGValue(rgb),
                           Velt::Platform::GetBValue(rgb));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, highlight);
    Widget()->setPalette(palette);
}

// ---- selection and navigation ----

void CAnnotationsTree::ConnectMouse() {
    auto* tree = qobject_cast<QTreeWidget*>(Widget());
    if (!tree)
        return;
    tree->viewport()->installEventFilter(new CPressFilter(tree, this));
}

template <class T> void CAnnotationsTree::Send(unsigned int id, const T& data) {
    SendDataNow(id, data);
}

void CAnnotationsTree::SendSelection(const std::string& listText, const CECGAnnotationSet::AnnotationList& list,
                                     const std::string& activeText, CECGAnnotation* active) {
    Velt::Framework::CAnnotationsVector vector;
    vector.name = listText;
    vector.annotations = list;
    Send(DataIds::kDataAnnotationList, &vector);
    Velt::Framework::CAnnotationActive current;
    current.text = activeText;
    current.annotation = active;
    Send(DataIds::kDataActiveAnnotation, &current);
}

std::string CAnnotationsTree::ListText(const CNodeData& group) const {
    if (group.kind == NK_MODE_GROUP)
        return std::string("All available ") + GetAnnotationModeLabel(group.key) + "s";
    return std::string("All available ") + GetAnnotationTypeLabel(group.key);
}

void CAnnotationsTree::OnSelChanged() {
    HTREEITEM item = GetSelectedItem();
    if (!m_pRecording || !item)
        return;
    const bool ctrl = m_bPressing ? m_bPressCtrl : QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    const bool shift = m_bPressing ? m_bPressShift : QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    OnSelectItem(item, ctrl, shift);
}

bool CAnnotationsTree::OnItemLButtonDown(HTREEITEM item, bool onItem, bool ctrl, bool shift) {
    if (!item)
        return true; // beside every item: nothing happens
    m_bPressing = true;
    m_bPressCtrl = ctrl;
    m_bPressShift = shift;
    if (onItem && item == GetSelectedItem() && m_pRecording) {
        // Again on the selected item: its messages once more; the control's own handling would only unselect it.
        OnSelectItem(item, ctrl, shift);
        m_bPressing = false;
        return true;
    }
    // The control selects the item and tells the page, which calls OnSelChanged with these keys.
    QTimer::singleShot(0, Widget(), [this] { m_bPressing = false; });
    return false;
}

void CAnnotationsTree::SelectGroupList(HTREEITEM item, const CNodeData& node) {
    const CECGAnnotationSet::AnnotationList list = GroupList(node);
    if (list.empty())
        return;
    if (IsItemExpanded(item))
        if (HTREEITEM child = GetChildItem(item))
            SelectItem(child);
    const std::string text = ListText(node);
    m_CurrentAnnotation = *list.front();
    SendSelection(text, list, text + " ( 1 of " + std::to_string(list.size()) + " )", list.front().get());
}

void CAnnotationsTree::OnSelectItem(HTREEITEM item, bool ctrl, bool shift) {
    CNodeData* node = Node(item);
    if (!node || !m_pRecording)
        return;
    m_bHREventList = false;
    switch (node->kind) {
    case NK_ROOT:
        RemoveChecked();
        return;
    case NK_MODE_GROUP:
        RemoveChecked();
        if (node->key != AM_NUMERIC)
            SelectGroupList(item, *node);
        return;
    case NK_TYPE_GROUP:
        RemoveChecked();
        m_bHREventList = IsHREvent(node->key);
        SelectGroupList(item, *node);
        return;
    case NK_MEASURE: {
        RemoveChecked();
        HTREEITEM rhythmItem = GetParentItem(item);
        const CNodeData* rhythm = Node(rhythmItem);
        if (!rhythm || !rhythm->annotation)
            return;
        CECGAnnotation* episode = nullptr;
        CECGAnnotationSet::AnnotationList single;
        for (const CECGAnnotationPtr& a :
             m_pRecording->GetAnnotationSet().GetAnnotationsOfMode(ANNOTATION_MODE(rhythm->annotation->GetMode())))
            if (a.get() == rhythm->annotation) {
                episode = a.get();
                single.push_back(a);
            }
        if (!episode)
            return;
        std::string text;
        if (episode->GetMode() == AM_BEAT)
            text = Format("Single %s Beat Selected", GetAnnotationTypeLabel(episode->GetType()));
        else if (episode->GetMode() == AM_NOISE)
            text = Format("Single %s Selected", GetAnnotationModeLabel(AM_NOISE));
        else
            text = Format("Single %s Selected", episode->GetAnnotationID().GetLabel());
        if (IsItemExpanded(rhythmItem))
            SelectItem(rhythmItem);
        SendSelection(text, single, text, episode);
        return;
    }
    case NK_ANNOTATION:
        break;
    default:
        return;
    }

    // An annotation item: the list of its group, positioned on the item's annotation.
    HTREEITEM groupItem = GetParentItem(item);
    const CNodeData* group = Node(groupItem);
    if (!group || (group->kind != NK_MODE_GROUP && group->kind != NK_TYPE_GROUP))
        return;
    m_bHREventList = group->kind == NK_TYPE_GROUP && IsHREvent(group->key);
    const CECGAnnotationSet::AnnotationList list = GroupList(*group);
    const std::string text = ListText(*group);
    std::size_t position = list.size();
    CECGAnnotation* active = nullptr;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node->annotation) {
            position = i + 1;
            active = list[i].get();
            break;
        }
    if (!active)
        return;
    m_CurrentAnnotation = *active;
    SendSelection(text, list, text + " ( " + std::to_string(position) + " of " + std::to_string(list.size()) + " )",
                  active);

    if (ctrl) {
        if (IsChecked(item))
            return;
        const CNodeData* first = m_Checked.empty() ? nullptr : Node(m_Checked.front());
        if (first && first->kind == NK_ANNOTATION && first->annotation &&
            first->annotation->GetAnnotationID() == node->annotation->GetAnnotationID())
            AddChecked(item);
        else
            RemoveChecked();
    } else if (shift) {
        if (m_Checked.empty()) {
            AddChecked(item);
        } else {
            while (m_Checked.size() > 1)
                RemoveChecked(m_Checked.back());
            HTREEITEM first = m_Checked.front();
            if (first == item)
                return;
            auto* tree = qobject_cast<QTreeWidget*>(Widget());
            const bool firstAbove = tree && tree->visualItemRect(first).top() < tree->visualItemRect(item).top();
            QTreeWidgetItem* parent = first->parent();
            if (parent && parent == item->parent()) {
                const int from = parent->indexOfChild(first);
                const int to = parent->indexOfChild(item);
                const int step = firstAbove ? 1 : -1;
                for (int i = from + step; parent->child(i) && i != to + step; i += step)
                    AddChecked(parent->child(i));
            }
        }
    } else {
        RemoveChecked();
    }
    if (m_Checked.empty())
        AddChecked(item);
}

void CAnnotationsTree::SelectProgrammatically(HTREEITEM item) {
    SelectItem(item);
    if (item && m_Checked.empty())
        AddChecked(item);
}

void CAnnotationsTree::AddChecked(HTREEITEM item) {
    const CNodeData* node = Node(item);
    if (!node || node->kind != NK_ANNOTATION || IsChecked(item))
        return;
    m_Checked.push_back(item);
    if (m_Checked.size() >= 2)
        SetItemImage(item, TI_CHECKED);
    if (m_Checked.size() == 2)
        SetItemImage(m_Checked.front(), TI_CHECKED);
}

void CAnnotationsTree::RemoveChecked(HTREEITEM item) {
    const auto restore = [this](HTREEITEM checked) {
        if (const CNodeData* node = Node(checked))
            SetItemImage(checked, node->GetImage());
    };
    if (!item) {
        for (HTREEITEM checked : m_Checked)
            restore(checked);
        m_Checked.clear();
        return;
    }
    restore(item);
    std::erase(m_Checked, item);
}

bool CAnnotationsTree::IsChecked(HTREEITEM item) const {
    return std::find(m_Checked.begin(), m_Checked.end(), item) != m_Checked.end();
}

bool CAnnotationsTree::SelectIfSameAnnotation(const CECGAnnotation* annotation, HTREEITEM item) {
    const CNodeData* node = Node(item);
    if (!annotation || !node || node->kind != NK_ANNOTATION || !node->annotation || !(*node->annotation == *annotation))
        return false;
    SelectProgrammatically(item);
    return true;
}

void CAnnotationsTree::FollowActiveAnnotation(const CECGAnnotation* annotation) {
    m_CurrentAnnotation.reset();
    SelectItem(nullptr);
    RemoveChecked();
    if (!annotation || !m_pRecording || !m_bCreated)
        return;
    m_CurrentAnnotation = *annotation;
    HTREEITEM item = nullptr;
    HTREEITEM group = nullptr;
    if (!FindAnnotationItem(annotation, item, group))
        return;
    if (item && IsItemExpanded(group))
        SelectProgrammatically(item);
    else if (group)
        SelectItem(group);
}

// ---- context menu and edits ----

bool CAnnotationsTree::IsRecordConfirmed() {
    try {
        return AskRegisteredModule<Velt::Editing::CHolterStatus>(DataIds::kDataStatus,
                                                                 Velt::Framework::ModuleNames::kStatusModuleName)
                   .m_eStatus == Velt::Editing::CONFIRMED;
    } catch (const std::exception&) {
        return false; // the status module failed: nothing is signed off
    }
}

bool CAnnotationsTree::CanEditType(unsigned type) {
    auto* manager = CommMngr();
    const Velt::Framework::AnnotationRights* rights =
        manager ? manager->FindSharedObject(Velt::Framework::SharedObjects::kAnnotationEditingOptions).value_or(nullptr)
                : nullptr;
    const Velt::Editing::CDataEditingOptions* options =
        manager ? manager->FindSharedObject(Velt::Framework::SharedObjects::kDataEditingOptions).value_or(nullptr)
                : nullptr;
    return Velt::StripEditor::CanEditAnnotation(CECGAnnotation(CAnnotationID(ANNOTATION_TYPE(type))), true,
                                                rights ? *rights : Velt::Framework::AnnotationRights{},
                                                options ? options->m_iRhythmErasing : 1);
}

void CAnnotationsTree::OnItemRButtonDown(HTREEITEM item, Velt::Platform::CPoint screen) {
    using namespace Velt::Platform;
    CNodeData* node = Node(item);
    if (!node || !m_pRecording)
        return;
    if (node->kind == NK_ANNOTATION) {
        // A confirmed recording offers nothing to delete.
        if (m_Checked.empty() || IsRecordConfirmed())
            return;
        CMenu menu;
        menu.CreatePopupMenu();
        menu.AppendMenu(MF_STRING, kMenuDeleteAll,
                        m_Checked.size() >= 2 ? "Delete Checked Items" : "Delete Selected Item");
        if (UINT(menu.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y + 15, this)) != kMenuDeleteAll)
            return;
        std::vector<CECGAnnotationSet::iterator> positions;
        CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
        {
            // The tree lists beats, regions, episodes and measures, never a beat's packed values: they are looked
            // up where those lie packed (and deleted so, below).
            const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
            for (HTREEITEM checked : m_Checked) {
                const CNodeData* record = Node(checked);
                if (!record || !record->annotation)
                    continue;
                if (const auto it = set.FindNode(record->annotation); it != set.end())
                    positions.push_back(it);
            }
        }
        RemoveChecked();
        if (!positions.empty())
            DeleteAnnotations(positions);
        return;
    }
    if (node->kind != NK_MODE_GROUP && node->kind != NK_TYPE_GROUP)
        return;
    // A type the editing rights keep from being erased gets no menu.
    if (node->kind == NK_TYPE_GROUP && !CanEditType(node->key))
        return;
    SelectItem(item);
    const bool category = node->kind == NK_MODE_GROUP;
    const unsigned mode = category ? node->key : unsigned(GetAnnotationMode(node->key));
    const bool beatType = !category && mode == AM_BEAT;

    CMenu main;
    main.CreatePopupMenu();
    CMenu order;
    if (category && (mode == AM_NOISE || mode == AM_RHYTHM)) {
        order.CreatePopupMenu();
        if (mode == AM_NOISE) {
            const char* texts[] = {"Based on start time", "Longest first", "Shortest first"};
            for (UINT i = 0; i < 3; ++i)
                order.AppendMenu(MF_STRING | (int(i) == m_iNoiseOrder ? MF_CHECKED : 0u), kMenuNoiseOrder + i,
                                 texts[i]);
        } else {
            const std::pair<UINT, const char*> entries[] = {
                {0, "Based on start time"}, {3, "Based on Severity"}, {1, "Longest first"}, {2, "Shortest first"}};
            for (const auto& [value, text] : entries)
                order.AppendMenu(MF_STRING | (int(value) == m_iRhythmOrder ? MF_CHECKED : 0u), kMenuRhythmOrder + value,
                                 text);
        }
        main.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&order), "Modify Order");
    }
    CMenu labels;
    if (!IsRecordConfirmed()) {
        if (mode != AM_NUMERIC || !category) {
            std::string name;
            if (category)
                name = std::string(GetAnnotationModeLabel(mode)) + "s";
            else
                name = std::string(GetAnnotationTypeLabel(node->key)) + (beatType ? " beats" : " annotations");
            if (!(category && mode == AM_NUMERIC))
                main.AppendMenu(MF_STRING, kMenuDeleteAll, "Delete all " + name);
        }
        if (beatType) {
            labels.CreatePopupMenu();
            for (UINT i = 0; i < 10; ++i)
                labels.AppendMenu(MF_STRING, kMenuFirstRelabel + i,
                                  std::string(GetAnnotationTypeLabel(kFirstBeatLabel + i)) + ": " +
                                      GetBeatTypeName(kFirstBeatLabel + i));
            main.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&labels), "Modify Selected Beat Labels");
        }
    }
    if (main.GetMenuItemCount() == 0)
        return;
    const UINT chosen = UINT(main.TrackPopupMenu(TPM_RETURNCMD, screen.x, screen.y + 15, this));
    if (chosen >= kMenuNoiseOrder && chosen < kMenuNoiseOrder + 3) {
        SetOrders(int(chosen - kMenuNoiseOrder), m_iRhythmOrder);
    } else if (chosen >= kMenuRhythmOrder && chosen < kMenuRhythmOrder + 4) {
        SetOrders(m_iNoiseOrder, int(chosen - kMenuRhythmOrder));
    } else {
        if (chosen == kMenuDeleteAll) {
            Velt::Framework::CAnnotationsVector none;
            Send(DataIds::kDataAnnotationList, &none);
            if (category)
                DeleteAllOfMode(mode);
            else
                DeleteAllOfType(node->key);
        } else if (chosen >= kMenuFirstRelabel && chosen < kMenuFirstRelabel + 10 && beatType) {
            RelabelBeats(node->key, chosen + 68);
        }
        SelectItem(nullptr);
        return;
    }
    ClearTree();
    Rebuild();
    SaveSettings();
}

void CAnnotationsTree::DeleteAllOfType(unsigned type) {
    Velt::Platform::CWaitCursorScope wait;
    if (!m_pRecording || IsRecordConfirmed())
        return;
    DeleteAnnotations(FindAll(m_pRecording->GetAnnotationSet(), MayBePackedBeatValue(type),
                              [type](const CECGAnnotation& a) { return a.GetType() == type; }));
}

namespace {

Velt::Editing::CDataEditingOptions* EditingOptionsOf(Velt::Framework::CCommunicationManager* manager) {
    return manager ? manager->FindSharedObject(Velt::Framework::SharedObjects::kDataEditingOptions).value_or(nullptr)
                   : nullptr;
}

} // namespace

void CAnnotationsTree::DeleteAllOfMode(unsigned mode) {
    Velt::Platform::CWaitCursorScope wait;
    if (!m_pRecording || IsRecordConfirmed())
        return;
    CECGAnnotationSet& set = m_pRecording->GetAnnotationSet();
    if (mode == AM_RHYTHM) {
        // Every episode goes and nothing else: not the follow-ups of erasing one episode by hand.
        Velt::Editing::CDataEditing editing(m_pRecording, GetLogger(), EditingOptionsOf(CommMngr()));
        editing.SetSilent(true);
        std::vector<CECGAnnotationSet::iterator> positions;
        bool changed = false;
        {
            const CECGAnnotationSet::CPackedBeatValuesReader packed(set);
            for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
                if ((*it)->GetMode() == AM_RHYTHM)
                    positions.push_back(CECGAnnotationSet::iterator(it));
            changed = editing.DeleteAnnotationsOfOneMode(positions, AM_RHYTHM);
        }
        if (changed)
            Send(DataIds::kDataEdited, static_cast<Velt::Editing::CChangedDataDetails*>(&editing));
        ClearTree();
        Rebuild();
        return;
    }
    DeleteAnnotations(FindAll(set, MayBePackedBeatValueMode(mode),
                              [mode](const CECGAnnotation& a) { return unsigned(a.GetMode()) == mode; }));
}

void CAnnotationsTree::RelabelBeats(unsigned from, unsigned to) {
    Velt::Platform::CWaitCursorScope wait;
    if (from == to || !m_pRecording || IsRecordConfirmed())
        return;
    const std::vector<CECGAnnotationSet::iterator> positions = FindAll(
        m_pRecording->GetAnnotationSet(), false, [from](const CECGAnnotation& a) { return a.GetType() == from; });
    Velt::Editing::CDataEditing editing(m_pRecording, GetLogger(), EditingOptionsOf(CommMngr()));
    if (editing.ChangeBeatsType(positions, ANNOTATION_TYPE(to)))
        Send(DataIds::kDataEdited, static_cast<Velt::Editing::CChangedDataDetails*>(&editing));
    ClearTree();
    Rebuild();
}

void CAnnotationsTree::DeleteAnnotations(const std::vector<CECGAnnotationSet::iterator>& positions) {
    Velt::Platform::CWaitCursorScope wait;
    if (positions.empty() || !m_pRecording || IsRecordConfirmed())
        return;
    Velt::Editing::CDataEditing editing(m_pRecording, GetLogger(), EditingOptionsOf(CommMngr()));
    bool changed = false;
    switch ((*positions.front())->GetMode()) {
    case AM_BEAT:
        changed = editing.DeleteBeats(positions);
        break;
    case AM_NOISE:
        changed = editing.DeleteNoiseRegions(positions);
        break;
    case AM_RHYTHM:
        changed = editing.DeleteAnnotationsOfOneMode(positions, AM_RHYTHM);
        break;
    case AM_NUMERIC:
        changed = editing.DeleteAnnotationsAt(positions);
        break;
    default:
        break;
    }
    if (changed)
        Send(DataIds::kDataEdited, static_cast<Velt::Editing::CChangedDataDetails*>(&editing));
    if (!changed || !ApplyChanges(&editing)) {
        ClearTree();
        Rebuild();
    }
}

} // namespace Velt::Notes
