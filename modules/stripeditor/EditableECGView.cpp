/*
 * Makes the displayed ECG page one on which annotations can be picked and edited. Each paint
 * computes the page's geometry, registers the annotations' rectangles with the highlighter and
 * draws the overlays. The mouse handlers build a selection from those rectangles, open menus and
 * send signals, whose listeners change the annotations; pending onsets and analysis segments are
 * kept here. Shown annotations are placed relative to the window's start, while the clicked
 * selection and onsets are kept in recording samples. Hit tests thus depend on the last paint.
 */
#include "modules/stripeditor/EditableECGView.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/viewer/LeadLayout.h"
#include "model/Duration.h"
#include "model/Holter.h"
#include "modules/stripeditor/DlgSegmentDetails.h"
#include "modules/stripeditor/SegmentDetails.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/PaintDC.h"

#include "platform/gdi/QtConvert.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;
using namespace Velt::Platform;
using Velt::Graphics::CViewOptions;

namespace {

// The box an RR value's texts take, one line each.
CRect IntervalLabelRect(const CIntervalLabel& label, int lineHeight) {
    // The width is halved as a whole number: centre 100 and width 21 give a box from 90 to 111.
    const int left = label.m_iCentre - label.m_iWidth / 2;
    return CRect(left, label.m_iTop, left + label.m_iWidth, label.m_iTop + lineHeight * int(label.m_Texts.size()));
}

// Two labels meet when they share more than their edges (both compared a pixel smaller, as the annotations' labels).
bool LabelsMeet(CRect a, CRect b) {
    // Boxes that share two pixels still pass: 0 to 20 and 18 to 40 shrink to 1 to 19 and 19 to 39,
    // which have nothing in common. Three shared pixels count as meeting.
    a.DeflateRect(1, 1);
    b.DeflateRect(1, 1);
    CRect common;
    return common.IntersectRect(a, b);
}

constexpr COLORREF kLockedColour = RGB(110, 110, 110);
constexpr COLORREF kUnlockedColour = RGB(0, 255, 0);
constexpr COLORREF kMultiSelectionColour = RGB(0, 0, 255);
// A release this close to its press is a click, not a drag.
constexpr int kClickSlop = 3;

// The list of a menu whose choice runs, for the time of the choice.
class SMenuList {
public:
    // The slot is the view's m_pMenuList, and while it is set GetSelectedAnnotations answers with
    // this list. The destructor empties the slot on every way out, early returns and exceptions
    // included. The list must outlive this object, so callers declare it first.
    SMenuList(const std::vector<CECGAnnotation*>*& slot, const std::vector<CECGAnnotation*>& list) : m_Slot(slot) {
        m_Slot = &list;
    }
    ~SMenuList() { m_Slot = nullptr; }
    SMenuList(const SMenuList&) = delete;
    SMenuList& operator=(const SMenuList&) = delete;

private:
    const std::vector<CECGAnnotation*>*& m_Slot;
};

// The format must hold exactly one %s. A result longer than 255 characters is cut, not overrun.
std::string Format(const char* format, const std::string& text) {
    char out[256];
    std::snprintf(out, sizeof out, format, text.c_str());
    return out;
}

std::string Label(const CECGAnnotation& annotation) {
    return annotation.GetAnnotationID().GetLabel();
}

bool IsBeat(const CECGAnnotation* a) {
    return a && a->GetMode() == AM_BEAT;
}

// The shortcut features of a beat type: "SQE_RenameBeatTo_N", "SQE_AddBeat_N".
std::string BeatFeature(const char* action, ANNOTATION_TYPE type) {
    return std::string("SQE_") + action + GetBeatTypeLetter(type);
}

// A menu entry's "N: Normal"; the other types the menus may list (a custom one) have no letter and no name there.
std::string BeatMenuName(ANNOTATION_TYPE type) {
    return IsBeatType(type) ? std::string(GetBeatTypeLetter(type)) + ": " + GetBeatTypeName(type) : ": ";
}

// An entry's text with the current key of its feature after a tab (the menu shows it right-aligned).
std::string WithKey(const std::string& text, const Velt::Core::CShortCutKeys* keys, const std::string& feature) {
    // Without a key table, or without a key for the feature, the text stays as it is and gets no
    // tab.
    const std::string key = keys ? keys->GetFeatureFullLabel(feature) : std::string();
    return key.empty() ? text : text + "\t" + key;
}

std::string TimeText(const boost::posix_time::ptime& time, bool fraction) {
    // Special times such as not-a-date-time have no calendar fields, and converting them would
    // throw.
    if (time.is_special())
        return {};
    const std::tm tm = boost::posix_time::to_tm(time);
    char text[64];
    std::strftime(text, sizeof text, "%d-%b-%Y %H:%M:%S", &tm);
    std::string out = text;
    if (fraction) {
        char micro[16];
        // With boost's default microsecond ticks, 12 ms after the second prints as ".012000".
        std::snprintf(micro, sizeof micro, ".%06lld", static_cast<long long>(time.time_of_day().fractional_seconds()));
        out += micro;
    }
    return out;
}

} // namespace

// Holds 21 types: 80 to 97 and three more. A type's position here is its offset from the base id
// in the menus, whose handlers turn the id back into the type, and the number 21 is written out
// there as well. A type added or removed here must change those numbers too, or ids of rhythms and
// AV blocks run into each other.
const std::vector<ANNOTATION_TYPE>& AddableRhythms() {
    static const std::vector<ANNOTATION_TYPE> types = [] {
        std::vector<ANNOTATION_TYPE> out;
        for (unsigned t = 80; t <= 97; ++t)
            out.push_back(ANNOTATION_TYPE(t));
        for (unsigned t : {104u, 105u, 106u})
            out.push_back(ANNOTATION_TYPE(t));
        return out;
    }();
    return types;
}

// The position in this list is the offset of the AV block's menu id. The first entry also stands
// for all four when the menus ask whether the user may add an AV block.
const std::vector<ANNOTATION_TYPE>& AVBlocks() {
    static const std::vector<ANNOTATION_TYPE> types{AT_AVB_1, AT_AVB2_TYPE1, AT_AVB2_TYPE2, AT_AVB_3};
    return types;
}

// The rhythms that the selection menu can widen or cut; its entries follow this order. Types 82,
// 83, 85, 86, 93 and 94 can be added but are missing here, so an existing one neither gets a
// resize entry nor greys its type in the list of rhythms to add.
const std::vector<ANNOTATION_TYPE>& ResizableRhythms() {
    static const std::vector<ANNOTATION_TYPE> types = [] {
        std::vector<ANNOTATION_TYPE> out;
        for (unsigned t :
             {80u, 81u, 84u, 87u, 88u, 89u, 90u, 91u, 92u, 95u, 96u, 97u, 104u, 105u, 106u, 100u, 101u, 102u, 103u})
            out.push_back(ANNOTATION_TYPE(t));
        return out;
    }();
    return types;
}

// Each of these can be renamed to either of the other two. The position is the offset from
// ID_RENAME.
const std::vector<ANNOTATION_TYPE>& RenamableRhythms() {
    static const std::vector<ANNOTATION_TYPE> types{ANNOTATION_TYPE(80), ANNOTATION_TYPE(90), ANNOTATION_TYPE(91)};
    return types;
}

// Both lists are kept by pointer and must outlive the view. Either may be null: without label
// types no RR values are drawn on the strip, and without beat types the menus have no entries for
// relabelling or adding beats.
CEditableECGView::CEditableECGView(Graphics::CECGViewOptions& options, const LabelTypes* labelTypes,
                                   const std::vector<ANNOTATION_TYPE>* beatTypes)
    : CECGView(options), m_pBeatTypes(beatTypes), m_pLabelTypes(labelTypes), m_PendingOnsetId(EmptySlotAnnotationID()) {
}

CEditableECGView::~CEditableECGView() = default;

void CEditableECGView::OnInitialUpdate() {
    CECGView::OnInitialUpdate();
    RecreateToolTip(true);
}

// The menus read the flag while they are being built. The highlight's colour tells the user which
// state holds: grey for locked, green for unlocked.
void CEditableECGView::SetEditingLocked(bool locked) {
    m_bEditingLocked = locked;
    m_Highlighter.SetColour(locked ? kLockedColour : kUnlockedColour);
}

// The length of the shown window in samples: 10 seconds at 200 Hz give 2000. Without an ECG the
// rate, and so the length, is 0.
double CEditableECGView::WindowSamples() const {
    const CECG* ecg = GetCurrentCECG(true);
    const double rate = ecg && !ecg->empty() ? ecg->GetSampleRate(nullptr) : 0;
    return double(m_Options.RhythmViewOptions()->SecondsPerLead) * rate;
}

// As long as no rights or editing options are set, empty rights and default options stand in for
// them, so the rule in CanEditAnnotation can be asked in either case.
bool CEditableECGView::CanEdit(const CECGAnnotation& annotation, bool erase) const {
    static const AnnotationRights kNone;
    static const Editing::CDataEditingOptions kDefaults;
    const Editing::CDataEditingOptions& options = m_pEditingOptions ? *m_pEditingOptions : kDefaults;
    return CanEditAnnotation(annotation, erase, m_pRights ? *m_pRights : kNone, options.m_iRhythmErasing);
}

// ---- geometry and selection ----

bool CEditableECGView::GetSelectedAnnotations(std::vector<CECGAnnotation*>& selection) const {
    // The sources are not merged; the first that applies wins. The list of a running menu choice
    // comes first, even when it is empty, so that a choice made over nothing does not act on what
    // the mouse happens to highlight. Then come the Ctrl selection, the clicked selection and last
    // the highlight. The result tells whether anything is selected.
    selection.clear();
    if (m_pMenuList) {
        selection = *m_pMenuList;
    } else if (!m_MultiSelection.empty()) {
        for (const auto& [copy, shown] : m_MultiSelection)
            selection.push_back(shown);
    } else {
        selection = ClickedSelection();
        if (selection.empty())
            selection = m_Highlighter.GetHighlighted();
    }
    return !selection.empty();
}

// The Ctrl selection goes in any case; the pending onset goes only with forgetOnset, and the
// clicked selection stays only with keepClicked. An onset of -1 means that none is pending, and
// its kind must be reset with it because the menus test both.
void CEditableECGView::ClearSelection(bool forgetOnset, bool keepClicked) {
    if (forgetOnset) {
        m_dPendingOnset = -1;
        m_PendingOnsetId = EmptySlotAnnotationID();
    }
    m_MultiSelection.clear();
    if (!keepClicked)
        m_ClickedSelection.clear();
}

// Stores copies in recording samples instead of pointers, so the selection outlasts a repaint or a
// scroll that replaces the shown annotations. The shift is a whole number and must be the same as
// in ClickedSelection: with the window at 1000.7, a beat shown at 250 is kept as 1250.
void CEditableECGView::SetClickedSelection(const std::vector<CECGAnnotation*>& selection) {
    m_ClickedSelection.clear();
    for (const CECGAnnotation* annotation : selection) {
        m_ClickedSelection.push_back(*annotation);
        m_ClickedSelection.back().Shift(std::floor(m_dWindowStart));
    }
}

// Finds the shown annotation for each stored copy among the regions of the last paint. A copy
// without a match, because it was scrolled away, deleted or is of a kind not shown, is left out of
// the result but stays stored, so it is selected again when its annotation comes back into view.
std::vector<CECGAnnotation*> CEditableECGView::ClickedSelection() const {
    std::vector<CECGAnnotation*> shown;
    const double shift = std::floor(m_dWindowStart);
    // Half a sample of tolerance absorbs the fraction of the window's start. Two NaN values must
    // count as equal here, because annotations without an end have NaN there and NaN never equals
    // itself.
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 0.5; };
    for (const CECGAnnotation& picked : m_ClickedSelection) {
        for (const CAnnotationHighlighter::Entry& entry : m_Highlighter.Entries()) {
            const CECGAnnotation& a = *entry.annotation;
            // A beat is the beat at its place whatever its type now; other annotations keep their type and span.
            if (a.GetMode() != picked.GetMode() || !same(a.GetStart() + shift, picked.GetStart()))
                continue;
            if (!IsBeat(&a) && (a.GetType() != picked.GetType() || !same(a.GetEnd() + shift, picked.GetEnd())))
                continue;
            // Two stored copies can match the same annotation, which is listed once.
            if (std::find(shown.begin(), shown.end(), entry.annotation) == shown.end())
                shown.push_back(entry.annotation);
            break;
        }
    }
    return shown;
}

bool CEditableECGView::GetSamplePositionAt(double& position, CPoint point) const {
    // A coordinate of -1 stands for the place where the mouse was last seen.
    if (point.x == -1 || point.y == -1)
        point = m_ptLastMouse;
    return m_Geometry.GetSamplePositionAt(position, point);
}

// On a hit, lead is an index into the display order of the leads, not into the recording;
// otherwise it is -1. The standard layout tests one column of labels. The multiline layout repeats
// the leads on each line, so the rectangle's number is reduced to the lead: with 3 leads per
// column from lead 0, rectangle 7 is lead 1 on the third line.
bool CEditableECGView::HitTestLeadLabel(CPoint point, int& lead) const {
    lead = -1;
    const CECG* ecg = GetCurrentCECG(true);
    if (!ecg || m_Geometry.Rows().empty())
        return false;
    Graphics::CECGDrawOptions& draw = *m_Options.ActiveECGDrawOptions();
    const CViewOptions& view = draw.ViewOptions;
    const auto mapping = Graphics::GetLeadsOrderMapping(ecg, view);
    // At least 1, since it is the divisor of the remainder below.
    const int perColumn = std::max(1, view.LeadPerColumn);
    const CRect ecgRect = GetECGRect();
    if (!m_Geometry.IsMultiline()) {
        for (int j = view.FirstLead; j < view.FirstLead + perColumn && j < int(mapping.size()); ++j) {
            const CRect rect = Graphics::GetLeadRect(j - view.FirstLead, -1, ecgRect, draw, true);
            if (Graphics::GetLabelRect(rect, draw, ecgRect).PtInRect(point)) {
                lead = j;
                return true;
            }
        }
        return false;
    }
    std::int16_t rows = 0, columns = 0, lines = 0;
    Graphics::GetRowsColumnsNumber(rows, columns, lines, draw, ecgRect);
    for (int i = 0; i < perColumn * lines; ++i) {
        const int a = i % perColumn + view.FirstLead;
        if (a >= int(mapping.size()))
            continue;
        const CRect rect = Graphics::GetLeadRect(i, -1, ecgRect, draw, true);
        if (Graphics::GetLabelRect(rect, draw, ecgRect).PtInRect(point)) {
            lead = a;
            return true;
        }
    }
    return false;
}

// ---- painting ----

void CEditableECGView::RebuildHitRegions() {
    // The regions belong to the annotations and the geometry of one paint, so the old ones go
    // first, also when the early return leaves nothing to register.
    m_Highlighter.Reset();
    CECGAnnotationSet* set = GetCurrentAnnotations();
    std::vector<CRect> rows;
    for (const CDisplayRow& row : m_Geometry.Rows())
        rows.push_back(row.m_Rect);
    m_Highlighter.SetRows(rows);
    if (!set || m_Geometry.Rows().empty())
        return;
    const Graphics::CAnnModesOptions& modes = m_Options.ActiveECGDrawOptions()->AnnOptions;
    for (const ANNOTATION_MODE mode : {AM_BEAT, AM_NOISE, AM_RHYTHM, AM_ALARM, AM_NUMERIC}) {
        // During a review of events beats cannot be picked, and of the other annotations only the
        // current event can, if there is one.
        if (mode == AM_BEAT && ReviewingEvents())
            continue;
        // Top-level annotations only: the values below a beat (RR, heart rate) are part of it.
        for (auto it = set->BeginTop(); it != set->EndTop(); ++it) {
            const CECGAnnotationPtr& annotation = *it;
            if (annotation->GetMode() != mode)
                continue;
            if (mode != AM_BEAT && ReviewingEvents() && m_pCurrentEvent && !(*annotation == *m_pCurrentEvent))
                continue;
            // Options of the annotation's own type win over those of its mode. An annotation with
            // neither counts as enabled; a disabled one gets no region and so cannot be hovered,
            // clicked or selected.
            const Graphics::CAnnOptions* options = modes.GetOptions(annotation->GetType());
            if (!options)
                options = modes.GetOptions(mode);
            if (options && !options->Enabled)
                continue;
            const std::vector<CRect> rects = m_Geometry.GetAnnotationRects(*annotation);
            m_Highlighter.Add(annotation.get(), rects);
            // Tooltip areas in this order: a point belongs to the first area that holds it, so the later ones
            // count only where the earlier do not reach.
            if (m_bToolTip)
                m_ToolTipAreas.insert(m_ToolTipAreas.end(), rects.begin(), rects.end());
        }
    }
}

void CEditableECGView::DrawOutline(CDC* dc, const std::vector<CRect>& rects, COLORREF colour, int width) {
    if (rects.empty())
        return;
    // The null brush leaves the trace inside the rectangles visible. The old pen and brush go back
    // before the function ends, because the local pen is destroyed then and must not still be
    // selected in the device context.
    CPen pen(PS_SOLID, width, colour);
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    for (const CRect& r : rects)
        dc->Rectangle(&r);
    dc->SelectObject(oldPen);
    if (auto* brush = dynamic_cast<CBrush*>(oldBrush))
        dc->SelectObject(brush);
}

// An annotation without an end leaves the Ctrl selection when it lies on either side of the
// window; one with an end leaves only when it ended before the window. With a window from 1000 to
// 3000 a beat at 3200 goes, while an episode from 3200 to 4000 stays. The copies are compared, as
// they are in recording samples. Going backwards keeps the indices still to come valid while
// erasing.
void CEditableECGView::PruneMultiSelection() {
    const double windowEnd = m_dWindowStart + WindowSamples();
    for (std::size_t i = m_MultiSelection.size(); i-- > 0;) {
        const CECGAnnotation& copy = m_MultiSelection[i].first;
        const bool drop = std::isnan(copy.GetEnd()) ? copy.GetStart() < m_dWindowStart || copy.GetStart() > windowEnd
                                                    : copy.GetEnd() < m_dWindowStart;
        if (drop)
            m_MultiSelection.erase(m_MultiSelection.begin() + std::ptrdiff_t(i));
    }
}

void CEditableECGView::DrawIntervalLabels(CDC* dc) {
    // Both are reset before the early return, so that ProbeState does not count values of an
    // earlier paint.
    m_IntervalLabels.clear();
    m_bIntervalLabelsShown = false;
    const CViewOptions& rhythm = *m_Options.RhythmViewOptions();
    const bool multiline = CViewOptions::IsStyleMultiline(rhythm.ViewStyle);
    CECGAnnotationSet* set = GetCurrentAnnotations();
    const CECG* ecg = GetCurrentCECG(true);
    // Values are drawn up to 10 seconds per lead in the standard layout and up to 100 in the
    // multiline one.
    if (rhythm.SecondsPerLead > (multiline ? 100 : 10) || !set || !ecg || !m_pLabelTypes || m_Geometry.Rows().empty())
        return;
    CFont font;
    // If the font cannot be created, the text is measured and drawn with the context's present
    // font, and there is nothing to put back at the end.
    const bool arial = font.CreateFont(-11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    CFont* oldFont = arial ? dc->SelectObject(&font) : nullptr;
    TEXTMETRIC metrics;
    dc->GetTextMetrics(&metrics);
    const int lineHeight = std::max(1, int(metrics.tmHeight));
    m_iIntervalLineHeight = lineHeight;

    // In the standard layout the first lead's name stands at the top left: labels there move below it.
    const CViewOptions& view = *m_Options.ActiveViewOptions();
    const auto mapping = Graphics::GetLeadsOrderMapping(ecg, view);
    const bool leadNameShown = !multiline && view.FirstLead >= 0 && view.FirstLead < int(mapping.size()) &&
                               !mapping[std::size_t(view.FirstLead)].first.GetLabel().empty();
    const std::vector<CDisplayRow>& rows = m_Geometry.Rows();
    // Turns an RR value in milliseconds into a width: 200 Hz and 0.5 pixels per sample make 0.1
    // pixels per ms, so 800 ms are 80 pixels wide.
    const double pixelsPerMs = m_Geometry.Rate() * m_Geometry.PixelsPerSample() / 1000.0;
    bool afterArtefact = false;
    for (auto it = set->BeginTop(); it != set->EndTop(); ++it) {
        const CECGAnnotation& beat = **it;
        if (beat.GetMode() != AM_BEAT)
            continue;
        if (beat.GetType() == AT_BEAT_ARTEFACT) {
            // An artefact gets no value itself. The flag lasts until the next beat that does get
            // one, whose value is then set lower.
            afterArtefact = true;
            continue;
        }
        CIntervalLabel label;
        double interval = 0;
        for (const auto& [type, shown] : *m_pLabelTypes) {
            if (type != AT_RR_VALUE || !shown)
                continue;
            const CECGAnnotationPtr rr = set->FindAnnotationOfType(AT_RR_VALUE, &beat);
            if (!rr)
                continue;
            try {
                // A value without a number makes GetNumber throw; that value is skipped and the
                // paint goes on.
                interval = rr->GetValue().GetNumber();
            } catch (const std::exception&) {
                continue;
            }
            char text[32];
            std::snprintf(text, sizeof text, "%.0f", interval);
            label.m_Texts.push_back(text);
        }
        CRect mark;
        int row = 0;
        // A beat without a value, or one for which the geometry finds no row on this page, gets no
        // label.
        if (label.m_Texts.empty() || m_Geometry.GetMarkRect(beat.GetStart(), false, mark, &row) < 0)
            continue;
        const CRect& own = rows[std::size_t(row)].m_Rect;
        const int x = (mark.left + mark.right) / 2;
        label.m_iBeatX = x;
        label.m_iWidth = int(dc->GetTextExtent(label.m_Texts.front()).cx);
        label.m_iTop = own.top + 4;
        const double length = interval * pixelsPerMs;
        // The interval ends at its beat, so the value belongs half its length to the left. With a
        // length of 80 in a row from 0 to 1000 and a value 20 wide: a beat at 300 puts the centre
        // at 260. At 50 the interval starts before the row, but 50 is more than 22, so the value
        // is centred in the visible part, at 25. At 15 there is no room, and the remaining 65
        // pixels lie at the end of the row above, centred at 968.
        if (x - length >= own.left) {
            label.m_iCentre = int(std::lround(x - length / 2));
        } else if (x - own.left > label.m_iWidth + 2) {
            label.m_iCentre = (own.left + x) / 2;
        } else {
            // Over the part of the interval at the end of the previous row.
            const double rest = length - (x - own.left);
            if (row > 0) {
                const CRect& previous = rows[std::size_t(row) - 1].m_Rect;
                label.m_iCentre = int(std::lround(previous.right - rest / 2));
                label.m_iTop = previous.top + 4;
            } else {
                // The first row has no row above it. The label is placed as if there were one and
                // marked invisible, so it stays in the list but is not drawn.
                label.m_iCentre = int(std::lround(own.right - rest / 2));
                label.m_iTop -= own.Height();
                label.m_bVisible = false;
            }
        }
        // The two reasons for moving down do not add up: a value moves by 21 pixels once. The
        // lead's name is taken to need the left 200 pixels.
        if (afterArtefact)
            label.m_iTop += 21;
        else if (leadNameShown && label.m_iCentre - label.m_iWidth / 2 < 200)
            label.m_iTop += 21;
        // A beat label that moved down below the lead's name can stand there too: the value goes below it.
        for (int moves = 0; moves < 4; ++moves) {
            const CRect box = IntervalLabelRect(label, lineHeight);
            const auto met = std::find_if(LabelsDrawn().begin(), LabelsDrawn().end(),
                                          [&box](const CRect& beatLabel) { return LabelsMeet(box, beatLabel); });
            if (met == LabelsDrawn().end())
                break;
            // Below the label it met the value may meet another, so the test is repeated. After
            // four moves the value stays where it is, which keeps the loop finite.
            label.m_iTop = met->bottom + 1;
        }
        afterArtefact = false;
        m_IntervalLabels.push_back(std::move(label));
    }
    // The page shows its values all together or not at all: when they are too crowded none is
    // drawn, and the flag tells ProbeState so.
    if (!m_IntervalLabels.empty() && !AreLabelsCrowded(m_IntervalLabels)) {
        m_bIntervalLabelsShown = true;
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        for (const CIntervalLabel& label : m_IntervalLabels) {
            if (!label.m_bVisible)
                continue;
            for (std::size_t line = 0; line < label.m_Texts.size(); ++line) {
                const int width = int(dc->GetTextExtent(label.m_Texts[line]).cx);
                dc->TextOut(label.m_iCentre - width / 2, label.m_iTop + int(line) * lineHeight, label.m_Texts[line]);
            }
        }
        dc->SetBkMode(oldMode);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CEditableECGView::OnDraw(CDC* dc) {
    // The beats' secondary label: a bullet on long pages.
    CViewOptions& rhythm = *m_Options.RhythmViewOptions();
    const bool multiline = CViewOptions::IsStyleMultiline(rhythm.ViewStyle);
    const bool bullets = multiline ? rhythm.SecondsPerLead >= 100 : rhythm.SecondsPerLead >= 60;
    // Set on each paint, and before the base class draws with it. The empty text matters as much
    // as the bullet: without it, a page made shorter again would keep its bullets.
    m_Options.RhythmECGDrawOptions()->AnnOptions.SetSecondaryLabel(AM_BEAT, bullets ? "\xE2\x80\xA2" : "", true);

    RecreateToolTip(true);
    CECGView::OnDraw(dc);
    // The marker, the shading of events, the hit regions, the RR values and the outlines below
    // take their rectangles from this geometry, so it has to be computed before them and anew on
    // each paint.
    m_Geometry.Compute(m_Options, GetECGRect(), GetCurrentCECG(true));
    if (!GetCurrentCECG(true))
        return;

    // The current-position marker: a dashed grey line 3 pixels wide.
    CRect marker;
    if (m_dMarkerPosition >= 0 && m_Geometry.GetMarkRect(m_dMarkerPosition, false, marker) >= 0) {
        const int x = (marker.left + marker.right) / 2;
        const int height = marker.Height() + 2;
        // A height of 300 gives dashes of 15 pixels and gaps of 5, so that 20 dashes fill it. The
        // lower limit of 1 keeps the marker visible and moving on when the row is very low.
        const int dash = std::max(1, height / 20), gap = std::max(1, height / 60);
        int y = marker.top - 1 + gap;
        for (int k = 0; k < 20 && y < marker.bottom; ++k, y += dash + gap) {
            CRect piece(x - 1, y, x + 2, std::min(y + dash, int(marker.bottom)));
            Graphics::ShadeRect(dc, piece, RGB(110, 110, 110), 80);
        }
    }
    // Events under review.
    if (CECGAnnotationSet* set = GetCurrentAnnotations()) {
        const COLORREF selected = m_Options.ActiveECGDrawOptions()->SelectedAnnotationColor;
        for (const CECGAnnotation& overlay : m_Overlays) {
            CECGAnnotation shown(overlay);
            // The overlays are in recording samples and the shown set counts from the window's
            // start, so the copy is shifted before the two are compared.
            shown.Shift(-m_dWindowStart);
            const bool current = m_pCurrentEvent && shown == *m_pCurrentEvent;
            // The current event is shaded twice and so stands out more strongly. The others are
            // shaded once while beats are reviewed and otherwise not at all. An overlay that is
            // not in the shown set is skipped.
            const int times = current ? 2 : m_bReviewingBeats ? 1 : 0;
            if (times == 0 || set->FindAnnotation(shown) == set->end())
                continue;
            for (CRect rect : m_Geometry.GetAnnotationRects(shown)) {
                const Graphics::CAnnOptions* options =
                    m_Options.ActiveECGDrawOptions()->AnnOptions.GetOptions(shown.GetType());
                // An event drawn as a band is shaded over its top 10 pixels only, so the trace
                // below stays clear.
                if (options && options->bBandRegion)
                    rect.bottom = std::min(int(rect.bottom), int(rect.top) + 10);
                for (int k = 0; k < times; ++k)
                    Graphics::ShadeRect(dc, rect, selected, 40);
            }
        }
    }
    // This has to come before the highlight and the selections are looked at: ClickedSelection
    // finds its annotations among the regions registered here.
    RebuildHitRegions();
    // The page's current item stands for the selection only while the user points at nothing else: added to what
    // the mouse picked, it would make the menus and keys act on both.
    if ((m_pFocusAnnotation || m_pCurrentEvent) && m_Highlighter.GetHighlighted().empty() && m_MultiSelection.empty() &&
        ClickedSelection().empty())
        m_Highlighter.Highlight(m_pFocusAnnotation ? m_pFocusAnnotation : m_pCurrentEvent);
    DrawOutline(dc, m_Highlighter.OutlineRects(), m_Highlighter.Colour(), 2);
    DrawIntervalLabels(dc);
    PruneMultiSelection();
    // The Ctrl selection and the clicked selection share one blue outline, drawn last and so on
    // top of the highlight and the RR values.
    std::vector<CRect> multi;
    for (const auto& [copy, shown] : m_MultiSelection) {
        const std::vector<CRect> rects = m_Geometry.GetAnnotationRects(*shown);
        multi.insert(multi.end(), rects.begin(), rects.end());
    }
    for (const CECGAnnotation* shown : ClickedSelection()) {
        const std::vector<CRect> rects = m_Geometry.GetAnnotationRects(*shown);
        multi.insert(multi.end(), rects.begin(), rects.end());
    }
    DrawOutline(dc, multi, kMultiSelectionColour, 2);
}

// Shades an interval, given in recording samples, straight on the window; it is not part of
// OnDraw, so the next repaint removes it. The temporary rhythm annotation is not added to any set:
// it only lets the geometry split the interval over the rows.
void CEditableECGView::FlashInterval(double start, double end) {
    CECGAnnotation interval(CAnnotationID(AM_RHYTHM, "Strip"));
    interval.SetStart(start - m_dWindowStart);
    interval.SetEnd(end - m_dWindowStart);
    CClientDC dc(this);
    for (CRect rect : m_Geometry.GetAnnotationRects(interval))
        Graphics::ShadeRect(&dc, rect, RGB(0, 0, 255), 40);
}

// ---- mouse ----

void CEditableECGView::OnMouseMove(UINT flags, CPoint point) {
    if (!CaliperMode()) {
        // Windowing systems can report a move without a change of place. Such a report clears the
        // flag that GetToolTipText needs and leaves the highlight alone.
        if (point == m_ptLastMouse) {
            m_bMouseMoved = false;
        } else {
            m_ptLastMouse = point;
            m_bMouseMoved = true;
            bool changed = false;
            // The left button is up although a drag is still marked, as after a release with Ctrl
            // held, which OnLButtonUp does not treat as the drag's end. The drag is ended here, or
            // the highlight would go on growing with each move.
            if (!ReviewingEvents() && !(flags & MK_LBUTTON) && m_bDragging) {
                m_Highlighter.EndDrag();
                m_Highlighter.Clear();
                m_bDragging = false;
                changed = true;
            }
            if (m_Highlighter.Track(point.x, point.y) || changed)
                Invalidate();
        }
    }
    CECGView::OnMouseMove(flags, point);
}

void CEditableECGView::OnLButtonDown(UINT flags, CPoint point) {
    if (!CaliperMode()) {
        // A press that reaches the view is a new click: the one that closed a menu never comes here.
        m_bMenuDismissed = false;
        m_bClickPending = true;
        m_ptPressed = point;
        // A plain press starts a drag. If a Ctrl selection exists, the press only drops it, and
        // with m_bClickPending off the release neither selects nor opens a menu. Ctrl has no
        // special meaning while events are reviewed.
        if (!(flags & MK_CONTROL) || ReviewingEvents()) {
            if (m_MultiSelection.empty()) {
                m_bDragging = true;
                m_Highlighter.BeginDrag(point.x, point.y);
            } else {
                m_MultiSelection.clear();
                m_bClickPending = false;
                Invalidate();
            }
        } else {
            bool added = false;
            // A Ctrl press adds what is highlighted under the mouse. The first entry fixes the
            // mode, so beats and rhythms cannot be mixed, and an entry already present is not
            // added twice. The copy is moved to recording samples for PruneMultiSelection and for
            // the later handover to the clicked selection.
            for (CECGAnnotation* annotation : m_Highlighter.GetHighlighted()) {
                const bool present = std::any_of(m_MultiSelection.begin(), m_MultiSelection.end(),
                                                 [&](const auto& e) { return e.second == annotation; });
                const bool sameMode =
                    m_MultiSelection.empty() || m_MultiSelection.front().second->GetMode() == annotation->GetMode();
                if (present || !sameMode)
                    continue;
                CECGAnnotation copy(*annotation);
                copy.Shift(std::floor(m_dWindowStart));
                m_MultiSelection.emplace_back(copy, annotation);
                added = true;
            }
            if (added)
                Invalidate();
        }
    }
    CECGView::OnLButtonDown(flags, point);
}

void CEditableECGView::OnLButtonUp(UINT flags, CPoint point) {
    if (!CaliperMode() && !(flags & MK_CONTROL)) {
        // Must be worked out before EndDrag, since it asks whether a drag is running. A shift of 3
        // pixels on both axes is still a click; 4 on either one make it a drag.
        const bool dragged = m_Highlighter.IsDragging() && (std::abs(point.x - m_ptPressed.x) > kClickSlop ||
                                                            std::abs(point.y - m_ptPressed.y) > kClickSlop);
        if (m_Highlighter.IsDragging())
            m_Highlighter.EndDrag();
        // A click picks what lies under it, as hovering shows it; a drag what it ran over.
        const std::vector<CECGAnnotation*> selection =
            dragged ? m_Highlighter.GetHighlighted() : m_Highlighter.CandidatesAt(point);
        m_bDragging = false;
        // A release over nothing takes the highlight away, except in a review, where the highlight
        // marks the current event.
        if (selection.empty() && !ReviewingEvents()) {
            m_Highlighter.Clear();
            Invalidate();
        }
        // Off when the press only dropped a Ctrl selection. The flag is used up here, so one press
        // gives at most one selection.
        if (m_bClickPending) {
            m_bClickPending = false;
            SetClickedSelection(selection);
            Invalidate();
            // A click selects and leaves the keys to act on the selection; the menu of a selection comes after a
            // drag, and a click on a lead's label offers its inversion.
            int lead = -1;
            // A lead's label is tested only when nothing was picked, so an annotation drawn over
            // the label wins.
            if (dragged || (selection.empty() && HitTestLeadLabel(point, lead)))
                OpenSelectionMenu(point, selection);
        }
    }
    CECGView::OnLButtonUp(flags, point);
}

// Shows the menu and returns the chosen id, or 0 when it was closed without a choice;
// TPM_RETURNCMD makes the id the return value instead of a command message. After a 0
// m_bMenuDismissed stays set, so OpenSelectionMenu skips its next opening unless a new press
// clears the flag first. lift moves the menu up by that many pixels.
UINT CEditableECGView::Track(CMenu& menu, CPoint point, int lift) {
    CPoint screen(point.x, point.y - lift);
    ClientToScreen(&screen);
    m_bMenuDismissed = true;
    const UINT chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, this));
    if (chosen != 0)
        m_bMenuDismissed = false;
    return chosen;
}

// ---- selection menu ----

std::string CEditableECGView::RelabelText(ANNOTATION_TYPE type) const {
    return WithKey(BeatMenuName(type), m_pShortCutKeys, BeatFeature("RenameBeatTo_", type));
}

// Gives up to two lines. The first is the duration: samples 100 to 1100 at 200 Hz make 5.0 s. The
// second, with the number of beats and the heart rate, needs at least two beats and one RR value;
// artefacts and calibration pulses are not counted. An empty selection or an unknown rate gives no
// lines.
std::vector<std::string> CEditableECGView::GetSelectionInfo(const std::vector<CECGAnnotation*>& selection) const {
    std::vector<std::string> lines;
    if (selection.empty())
        return lines;
    const CECG* ecg = GetCurrentCECG(true);
    const double rate = m_pRecording ? m_pRecording->GetSampleRate() : ecg ? ecg->GetSampleRate(nullptr) : 0;
    if (rate <= 0)
        return lines;
    // From the earliest start to the latest end: the selection's order is by kind, not by time.
    double start = std::numeric_limits<double>::infinity(), end = -start;
    for (const CECGAnnotation* annotation : selection) {
        start = std::min(start, std::trunc(annotation->GetStart()));
        end =
            std::max(end, std::trunc(std::isnan(annotation->GetEnd()) ? annotation->GetStart() : annotation->GetEnd()));
    }
    char text[128];
    std::snprintf(text, sizeof text, "Selection duration: %.1f s", (end - start) / rate);
    lines.push_back(text);
    int beats = 0, values = 0;
    double sum = 0;
    CECGAnnotationSet* set = GetCurrentAnnotations();
    for (const CECGAnnotation* annotation : selection) {
        const unsigned type = annotation->GetType();
        if (annotation->GetMode() != AM_BEAT || type == AT_BEAT_ARTEFACT || type == AT_BEAT_CALIB)
            continue;
        // The first beat is counted but its RR value is not, because that interval began before
        // the selection. Three beats whose second and third values are 800 and 1000 ms have a mean
        // of 900 ms, which gives 67 bpm.
        if (beats++ > 0 && set)
            if (CECGAnnotationPtr rr = set->FindAnnotationOfType(AT_RR_VALUE, annotation))
                if (const std::optional<double> number = rr->GetValue().FindNumber()) {
                    sum += *number;
                    ++values;
                }
    }
    if (values > 0 && beats > 1) {
        std::snprintf(text, sizeof text, "Nr of beats: %d, HR: %d bpm", beats,
                      int(std::lround(60000.0 / (sum / values))));
        lines.push_back(text);
    }
    return lines;
}

// Fills the menu for a selection. The submenus come from the caller because the menu refers to
// them by address, so they must live until the menu has closed. candidates receives the rhythms
// behind the Widen and Remove entries; the handler finds the chosen one by its position there, so
// the caller must pass it on unchanged.
void CEditableECGView::BuildSelectionMenu(CMenu& menu, const std::vector<CECGAnnotation*>& s, CPoint point,
                                          std::vector<CECGAnnotation*>& candidates, CMenu& rhythms, CMenu& avBlocks,
                                          CMenu& relabel) {
    menu.CreatePopupMenu();
    rhythms.CreatePopupMenu();
    avBlocks.CreatePopupMenu();
    relabel.CreatePopupMenu();
    candidates.clear();
    const bool allBeats =
        !s.empty() && std::all_of(s.begin(), s.end(), [](const CECGAnnotation* a) { return IsBeat(a); });
    const bool twoOrMore = s.size() >= 2;
    const bool unlocked = !m_bEditingLocked;

    const std::vector<ANNOTATION_TYPE>& addable = AddableRhythms();
    std::vector<bool> offered(addable.size(), false);
    for (std::size_t i = 0; i < addable.size(); ++i) {
        // A rhythm the user may not add is left out, but the others keep the id of their place in
        // the list. The ids can have gaps and still lead back to the right type.
        if (CanEdit(CECGAnnotation(CAnnotationID(addable[i])), false)) {
            rhythms.AppendMenu(MF_STRING, ID_ADD_RHYTHM + i, GetAnnotationTypeLabel(addable[i]));
            offered[i] = true;
        }
    }
    // The blocks follow the 21 ids of the addable rhythms. The submenu is filled in any case;
    // whether it is attached is decided below.
    for (std::size_t j = 0; j < AVBlocks().size(); ++j)
        avBlocks.AppendMenu(MF_STRING, ID_ADD_RHYTHM + 21 + j, GetAnnotationTypeLabel(AVBlocks()[j]));
    if (m_pBeatTypes)
        for (std::size_t i = 0; i < m_pBeatTypes->size(); ++i)
            relabel.AppendMenu(MF_STRING, ID_RELABEL + i, RelabelText((*m_pBeatTypes)[i]));

    if (twoOrMore) {
        for (const std::string& line : GetSelectionInfo(s))
            menu.AppendMenu(MF_STRING | MF_GRAYED, 0, line);
        menu.AppendMenu(MF_SEPARATOR);
    }
    const bool rhythmsOffered = rhythms.GetMenuItemCount() > 0;
    if (allBeats && unlocked && twoOrMore) {
        // Rhythm annotations the selection covers one end of, lies inside, or touches from outside.
        CECGAnnotationSet* set = GetCurrentAnnotations();
        // The comparisons below take the beats as being in time order, the first as the
        // selection's start and the last as its end.
        const double first = s.front()->GetStart(), last = s.back()->GetStart();
        std::vector<bool> removal;
        std::vector<bool> insideOnly;
        if (set) {
            for (const ANNOTATION_TYPE type : ResizableRhythms()) {
                // Allows one Widen entry per type: when episodes of the same type touch the
                // selection on both sides, the second gets none.
                bool widenOfType = false;
                const CECGAnnotationSet::AnnotationList list = set->GetAnnotationsOfType(type);
                for (const CECGAnnotationPtr& a : list) {
                    const bool endsAtLast = a->GetEnd() == last, startsAtFirst = a->GetStart() == first;
                    const bool endsAtFirst = a->GetEnd() == first, startsAtLast = a->GetStart() == last;
                    bool remove = false, widen = false, inside = false;
                    // Take a selection from 1000 to 2000. Episodes from 500 to 2000 or from 1000
                    // to 3000 share one edge with it and can be cut there. Episodes from 300 to
                    // 1000 or from 2000 to 2600 touch it from outside and can be widened over it.
                    // An episode from 500 to 3000 holds it strictly inside and can lose its
                    // middle. An episode from exactly 1000 to 2000 gets no entry.
                    if (endsAtLast != startsAtFirst)
                        remove = true;
                    else if (endsAtFirst != startsAtLast && !widenOfType)
                        widen = widenOfType = true;
                    else if (first > a->GetStart() && first < a->GetEnd() && last > a->GetStart() && last < a->GetEnd())
                        remove = inside = true;
                    if (!remove && !widen)
                        continue;
                    // Resizing needs both rights, the one to erase and the one to add.
                    const bool editable = CanEdit(*a, true) && CanEdit(*a, false);
                    // A rhythm of this type already covers or touches the selection.
                    for (std::size_t i = 0; i < addable.size(); ++i)
                        if (addable[i] == type && offered[i] && (editable || remove)) {
                            rhythms.EnableMenuItem(ID_ADD_RHYTHM + i, MF_BYCOMMAND | MF_GRAYED);
                            rhythms.CheckMenuItem(ID_ADD_RHYTHM + i, MF_BYCOMMAND | MF_CHECKED);
                        }
                    if (!editable)
                        continue;
                    // The three lists grow together, so index k means the same rhythm in each of
                    // them and in the id ID_RESIZE_RHYTHM + k.
                    candidates.push_back(a.get());
                    removal.push_back(remove);
                    insideOnly.push_back(inside);
                }
            }
        }
        // In review mode the entries that change rhythms are left out; adding noise, relabelling
        // and deleting beats stay.
        if (!m_bReviewMode) {
            for (std::size_t k = 0; k < candidates.size(); ++k) {
                const std::string label = Label(*candidates[k]);
                const UINT id = ID_RESIZE_RHYTHM + k;
                if (removal[k]) {
                    // Cutting out the middle of an episode takes at least three selected beats.
                    // With two the entry is still listed, but greyed and checked.
                    const bool enabled = s.size() >= 3 || !insideOnly[k];
                    menu.AppendMenu(MF_STRING | (enabled ? 0 : MF_GRAYED | MF_CHECKED), id,
                                    Format("Remove section of %s", label));
                } else {
                    menu.AppendMenu(MF_STRING, id, Format("Widen %s", label));
                }
            }
            if (rhythmsOffered)
                menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&rhythms), "Add Rhythm Annotation");
            if (CanEdit(CECGAnnotation(CAnnotationID(AVBlocks().front())), false))
                menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&avBlocks), "Add AV Block");
        }
        if (rhythmsOffered)
            menu.AppendMenu(MF_STRING, ID_ADD_NOISE, WithKey("Add Noise Region", m_pShortCutKeys, "SQEAddNoiseRegion"));
        menu.AppendMenu(MF_SEPARATOR);
        if (std::any_of(s.begin(), s.end(), [](const CECGAnnotation* a) { return IsRelabelable(*a); }))
            menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&relabel), "Modify Selected Beat Labels");
        menu.AppendMenu(MF_STRING, ID_DELETE, WithKey("Delete Selected Beats", m_pShortCutKeys, "Delete"));
        menu.AppendMenu(MF_SEPARATOR);
    }
    if (allBeats) {
        const bool oneWithTemplate = s.size() == 1 && s.front()->HasTemplate();
        menu.AppendMenu(MF_STRING | (oneWithTemplate ? 0 : MF_GRAYED), ID_SELECT_TEMPLATE,
                        WithKey("Select related template", m_pShortCutKeys, "SelectRelatedTemplate"));
    }
    if (!allBeats && unlocked && twoOrMore) {
        const bool oneType = std::all_of(s.begin(), s.end(), [&](const CECGAnnotation* a) {
            return a->GetAnnotationID() == s.front()->GetAnnotationID();
        });
        // Annotations of one kind get a single Delete entry with their name, if the user may erase
        // them. A mixed selection gets an entry for all of them and one for each that may be
        // erased.
        if (oneType) {
            if (CanEdit(*s.front(), true))
                menu.AppendMenu(MF_STRING, ID_DELETE,
                                WithKey(Format("Delete %s Annotations", Label(*s.front())), m_pShortCutKeys, "Delete"));
        } else {
            menu.AppendMenu(MF_STRING, ID_DELETE,
                            WithKey("Delete All Selected Annotations", m_pShortCutKeys, "Delete"));
            menu.AppendMenu(MF_SEPARATOR);
            // The id carries the position in the whole selection, not among the entries shown,
            // because m_sigDeleteAnnotations hands on that position.
            for (std::size_t i = 0; i < s.size(); ++i)
                if (CanEdit(*s[i], true))
                    menu.AppendMenu(MF_STRING, ID_DELETE_ONE + i, Format("Delete %s ", Label(*s[i])));
            menu.AppendMenu(MF_SEPARATOR);
        }
    }
    AppendClosingEntries(menu, s, point);
    menu.AppendMenu(MF_STRING, ID_CANCEL, "Cancel");
}

// Adds the entries that both menus share. Shown positions count from the window's start, so a
// negative start lies before the window. With a window of 2000 samples, an end at 1999 is still
// inside and one at 2000 gets an entry to go there. The ids hold positions in s, so
// RunClosingEntry must be given the same list.
void CEditableECGView::AppendClosingEntries(CMenu& menu, const std::vector<CECGAnnotation*>& s, CPoint point) {
    bool goTo = false;
    const double windowSamples = WindowSamples();
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i]->GetStart() < 0) {
            menu.AppendMenu(MF_STRING, ID_GO_TO_BEGINNING + i, Format("Go to the beginning of %s ", Label(*s[i])));
            goTo = true;
        }
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!std::isnan(s[i]->GetEnd()) && s[i]->GetEnd() > windowSamples - 1) {
            menu.AppendMenu(MF_STRING, ID_GO_TO_END + i, Format("Go to the end of %s ", Label(*s[i])));
            goTo = true;
        }
    if (goTo)
        menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_STRIP_FOR_REPORT,
                    WithKey("Select strip for report", m_pShortCutKeys, "SelectStripForPrinting"));
    menu.AppendMenu(MF_SEPARATOR);
    int lead = -1;
    // Inverting a lead is offered only when no annotation is selected and the point lies on a
    // lead's label.
    if (s.empty() && HitTestLeadLabel(point, lead)) {
        const CECG* ecg = GetCurrentCECG(true);
        const auto mapping = Graphics::GetLeadsOrderMapping(ecg, *m_Options.ActiveViewOptions());
        const std::string label = lead < int(mapping.size()) ? mapping[std::size_t(lead)].first.GetLabel() : "";
        menu.AppendMenu(MF_STRING, ID_INVERT_LEAD, "Invert Lead '" + label + "'");
        menu.AppendMenu(MF_SEPARATOR);
    }
    // Centring needs one place to act on, so it is not offered for two or more annotations.
    if (s.size() < 2) {
        menu.AppendMenu(MF_STRING, ID_CENTER, "Center this point");
        menu.AppendMenu(MF_SEPARATOR);
    }
}

// Carries out the entries added by AppendClosingEntries. True means that the id was one of them;
// on false the caller goes on to the entries of its own menu.
bool CEditableECGView::RunClosingEntry(UINT id, CPoint point, const std::vector<CECGAnnotation*>& s) {
    if (id == ID_STRIP_FOR_REPORT) {
        double position = -1;
        GetSamplePositionAt(position, point);
        // A point without a sample position leaves a negative value, which then counts as the
        // window's start. The listener gets a recording sample.
        m_sigSelectStripForReport(m_dWindowStart + std::max(0.0, position));
    } else if (id == ID_CENTER) {
        m_sigCenterPoint(point);
    } else if (id >= ID_GO_TO_BEGINNING && id < ID_GO_TO_BEGINNING + s.size()) {
        m_sigGoToAnnotationEdge(s[id - ID_GO_TO_BEGINNING], true);
    } else if (id >= ID_GO_TO_END && id < ID_GO_TO_END + s.size()) {
        m_sigGoToAnnotationEdge(s[id - ID_GO_TO_END], false);
    } else {
        return false;
    }
    return true;
}

void CEditableECGView::OpenSelectionMenu(CPoint point, const std::vector<CECGAnnotation*>& s) {
    // The menu before this one was closed without a choice, and no new press has come since. This
    // opening is skipped and the flag used up, so the following one works again.
    if (m_bMenuDismissed) {
        m_bMenuDismissed = false;
        return;
    }
    CMenu menu, rhythms, avBlocks, relabel;
    std::vector<CECGAnnotation*> candidates;
    BuildSelectionMenu(menu, s, point, candidates, rhythms, avBlocks, relabel);
    // The menu is raised by the height of its grey lines, 20 pixels each and 5 more: two lines
    // give 45. One selected annotation has no such lines and no lift.
    const std::size_t infoLines = s.size() >= 2 ? GetSelectionInfo(s).size() : 0;
    const UINT id = Track(menu, point, infoLines ? int(infoLines) * 20 + 5 : 0);
    const std::size_t beatTypes = m_pBeatTypes ? m_pBeatTypes->size() : 0;
    // The page's handlers ask the view for the selection: it is the menu's, whatever the mouse does meanwhile.
    const SMenuList scope(m_pMenuList, s);
    if (RunClosingEntry(id, point, s)) {
    } else if (id == ID_ADD_NOISE) {
        m_sigAddNoiseRegion();
    } else if (id == ID_INVERT_LEAD) {
        // The menu id does not tell which lead was meant, so the label is looked up again at the
        // same point. After an inversion the function returns without clearing the highlight.
        int lead = -1;
        if (HitTestLeadLabel(point, lead)) {
            m_sigInvertLead(lead);
            return;
        }
    } else if (id >= ID_ADD_RHYTHM && id < ID_ADD_RHYTHM + 21) {
        m_sigAddRhythm(AddableRhythms()[id - ID_ADD_RHYTHM]);
    } else if (id >= ID_ADD_RHYTHM + 21 && id < ID_ADD_RHYTHM + 25) {
        // The ids continue after the 21 rhythms: ID_ADD_RHYTHM + 22 is entry 1 of the AV blocks,
        // AT_AVB2_TYPE1.
        m_sigAddRhythm(AVBlocks()[id - ID_ADD_RHYTHM - 21]);
    } else if (id == ID_DELETE) {
        // -1 stands for the whole selection; the next branch sends the position of a single
        // annotation instead.
        m_sigDeleteAnnotations(-1);
    } else if (id >= ID_DELETE_ONE && id < ID_DELETE_ONE + s.size()) {
        m_sigDeleteAnnotations(int(id - ID_DELETE_ONE));
    } else if (id >= ID_RELABEL && id < ID_RELABEL + beatTypes) {
        m_sigChangeBeatsType((*m_pBeatTypes)[id - ID_RELABEL], false);
    } else if (id == ID_SELECT_TEMPLATE) {
        m_sigSelectRelatedTemplate();
    } else if (id >= ID_RESIZE_RHYTHM && id < ID_RESIZE_RHYTHM + candidates.size()) {
        m_sigResizeRhythm(candidates[id - ID_RESIZE_RHYTHM]);
    }
    // In a review the highlight stays, as it marks the event being looked at.
    if (!ReviewingEvents()) {
        m_Highlighter.Clear();
        Invalidate();
    }
}

// ---- point menu, onsets and segments ----

bool CEditableECGView::RecordingSampleAt(CPoint point, double& sample) {
    // The geometry gives a position within the window, and callers need one in the recording: 250
    // in a window that starts at 10000 becomes 10250. When the point has no position the user is
    // told, the result is false and sample is not written.
    double position = -1;
    if (!GetSamplePositionAt(position, point)) {
        Platform::MessageBox("Invalid point!", "", MB_OK);
        return false;
    }
    sample = position + m_dWindowStart;
    return true;
}

void CEditableECGView::ProbeState(Velt::Platform::ProbeValues& values) const {
    CECGView::ProbeState(values);
    // The RR values shown that meet a beat's label or another value.
    int overlaps = 0;
    // Only values that were really drawn are counted: none on a crowded page, and not the
    // invisible ones.
    if (m_bIntervalLabelsShown) {
        std::vector<CRect> boxes;
        for (const CIntervalLabel& label : m_IntervalLabels)
            if (label.m_bVisible)
                boxes.push_back(IntervalLabelRect(label, m_iIntervalLineHeight));
        // Each pair of values is compared once, as the inner loop starts behind i; a value against
        // a beat's label counts separately.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            for (const CRect& beatLabel : LabelsDrawn())
                overlaps += LabelsMeet(boxes[i], beatLabel) ? 1 : 0;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                overlaps += LabelsMeet(boxes[i], boxes[j]) ? 1 : 0;
        }
    }
    values.emplace_back("intervalLabelOverlaps", std::to_string(overlaps));
    values.emplace_back("windowStart", std::to_string(static_cast<long long>(m_dWindowStart)));
    values.emplace_back("windowStartTime", m_WindowStartTime.is_not_a_date_time()
                                               ? ""
                                               : boost::posix_time::to_simple_string(m_WindowStartTime));
    values.emplace_back("highlighted", std::to_string(m_Highlighter.GetHighlighted().size()));
    // The labels of the highlighted annotations, "|" between them.
    std::string highlightedLabels;
    for (const CECGAnnotation* annotation : m_Highlighter.GetHighlighted())
        highlightedLabels += (highlightedLabels.empty() ? "" : "|") + annotation->GetAnnotationID().GetLabel();
    values.emplace_back("highlightedLabels", highlightedLabels);
    values.emplace_back("multiSelection", std::to_string(m_MultiSelection.size()));
    // What the keys act on now, with its labels.
    std::vector<CECGAnnotation*> selected;
    // This can differ from the highlight above, since a Ctrl or clicked selection comes before it.
    GetSelectedAnnotations(selected);
    std::string selectedLabels;
    for (const CECGAnnotation* annotation : selected)
        selectedLabels += (selectedLabels.empty() ? "" : "|") + annotation->GetAnnotationID().GetLabel();
    values.emplace_back("selected", std::to_string(selected.size()));
    values.emplace_back("selectedLabels", selectedLabels);
    values.emplace_back("pendingOnset", std::to_string(static_cast<long long>(m_dPendingOnset)));
    // The recording's detailed-analysis segments, each "name start - end;".
    std::string segments;
    if (m_pRecording) {
        CProtocolData& protocol = m_pRecording->GetProtocolData();
        for (unsigned i = 0; i < protocol.GetTimePointWindowCount(); ++i) {
            const CTimePointWindow* window = protocol.GetTimePointWindow(i);
            segments += window->GetFirstText() + " " + boost::posix_time::to_simple_string(window->GetStart()) + " - " +
                        boost::posix_time::to_simple_string(window->GetEnd()) + ";";
        }
    }
    values.emplace_back("segments", segments);
}

void CEditableECGView::OnRButtonUp(UINT flags, CPoint point) {
    // Caliper mode is tested first, so ChangeLeadsOrder is not asked then and the click goes to
    // the base class. When ChangeLeadsOrder returns true, the click is used up and no menu opens.
    if (CaliperMode() || ChangeLeadsOrder(point)) {
        if (CaliperMode())
            CECGView::OnRButtonUp(flags, point);
        return;
    }
    OpenPointMenu(point);
}

void CEditableECGView::OpenPointMenu(CPoint point) {
    // A right click opens its menu even after another was closed without a choice, so the note of
    // that is dropped.
    m_bMenuDismissed = false;
    std::vector<CECGAnnotation*> list;
    const bool fromMulti = !m_MultiSelection.empty();
    // With a Ctrl selection, or during a review, the menu is for what is already selected,
    // wherever the click falls.
    if (fromMulti || ReviewingEvents()) {
        GetSelectedAnnotations(list);
    } else {
        // The menu is that of the selection when the click lies on it; else what lies under the click becomes the
        // selection. Never both: a beat clicked beside a selected episode is not added to it.
        const std::vector<CECGAnnotation*> under = m_Highlighter.CandidatesAt(point);
        list = ClickedSelection();
        // Everything under the click has to be part of the selection. A click on an empty place
        // therefore does not lie on it, and the selection is emptied.
        const bool onSelection = !under.empty() && std::all_of(under.begin(), under.end(), [&](CECGAnnotation* a) {
            return std::find(list.begin(), list.end(), a) != list.end();
        });
        if (!onSelection) {
            SetClickedSelection(under);
            list = under;
        }
        Invalidate();
    }
    const bool beatCase = !list.empty() && IsBeat(list.front());
    const std::size_t beatTypes = m_pBeatTypes ? m_pBeatTypes->size() : 0;

    CMenu menu, relabel, rename, rhythms, avBlocks;
    menu.CreatePopupMenu();
    relabel.CreatePopupMenu();
    rename.CreatePopupMenu();
    rhythms.CreatePopupMenu();
    avBlocks.CreatePopupMenu();
    // An onset is pending only with both a position and a known kind. The value is kept for the
    // handling below, because the same ids mean something else when no onset is pending.
    const bool pending = m_dPendingOnset >= 0 && m_PendingOnsetId.GetMode() != AM_UNKNOWN;
    // With editing locked only the closing entries and Cancel are offered.
    if (!m_bEditingLocked) {
        for (std::size_t i = 0; i < beatTypes; ++i)
            relabel.AppendMenu(MF_STRING, ID_RELABEL + i, RelabelText((*m_pBeatTypes)[i]));
        // Set for a Ctrl selection in whichever branch it takes: the entries further down, for
        // beats, onsets and segments, need the one clicked place, not a group of annotations.
        bool done = false;
        if (beatCase) {
            if (list.size() == 1)
                menu.AppendMenu(MF_STRING, ID_ADJUST_BEAT,
                                WithKey("Adjust Detection Position", m_pShortCutKeys, "MoveBeat_BeatEditor"));
            // Calibration pulses keep their type: a menu over pulses only offers no relabelling.
            if (std::any_of(list.begin(), list.end(), [](const CECGAnnotation* a) { return IsRelabelable(*a); }))
                menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&relabel),
                                list.size() == 1 ? "Modify Selected Beat Label" : "Modify Selected Beats Label");
            menu.AppendMenu(MF_STRING, ID_DELETE, list.size() == 1 ? "Delete Selected Beat" : "Delete Selected Beats");
            if (fromMulti) {
                done = true;
            } else {
                menu.AppendMenu(MF_SEPARATOR);
                menu.AppendMenu(MF_STRING, ID_ADD_NOISE,
                                list.size() == 1 ? "Add Noise Region Around Beat" : "Add Noise Region Around Beats");
            }
        } else if (!list.empty() && (list.size() == 1 || fromMulti)) {
            // Reached with one annotation or with a Ctrl selection. One member that may be erased
            // is enough for the entry.
            const bool deletable =
                std::any_of(list.begin(), list.end(), [&](const CECGAnnotation* a) { return CanEdit(*a, true); });
            if (deletable) {
                menu.AppendMenu(MF_STRING, ID_DELETE,
                                list.size() > 1 ? "Delete All Selected Annotations"
                                                : Format("Delete %s Annotation", Label(*list.front())));
                menu.AppendMenu(MF_SEPARATOR);
            }
            const ANNOTATION_TYPE type = list.front()->GetType();
            const bool oneType =
                std::all_of(list.begin(), list.end(), [&](const CECGAnnotation* a) { return a->GetType() == type; });
            const auto& renamable = RenamableRhythms();
            // All of them must have one type, and that type must be in the list. The present type
            // is shown checked and greyed, so it cannot be chosen as the new one.
            if (oneType && std::find(renamable.begin(), renamable.end(), type) != renamable.end()) {
                for (std::size_t k = 0; k < renamable.size(); ++k)
                    rename.AppendMenu(MF_STRING | (renamable[k] == type ? MF_GRAYED | MF_CHECKED : 0), ID_RENAME + k,
                                      GetAnnotationTypeLabel(renamable[k]));
                menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&rename),
                                Format("Rename %s to", Label(*list.front())));
                menu.AppendMenu(MF_SEPARATOR);
            }
            done = fromMulti;
        } else if (fromMulti) {
            done = true;
        }
        if (!done) {
            // Beats are not offered inside a noise region, and only for a loaded recording that is
            // not too long for rhythm analysis.
            const bool noiseFirst = !list.empty() && list.front()->GetMode() == AM_NOISE;
            if (!fromMulti && !noiseFirst && m_pRecording && !IsTooLongForRhythmAnalysis(m_pRecording) &&
                !m_bMultidayDone && beatTypes > 0) {
                for (std::size_t i = 0; i < beatTypes; ++i)
                    menu.AppendMenu(MF_STRING, ID_ADD_BEAT + i,
                                    WithKey("Add Beat " + BeatMenuName((*m_pBeatTypes)[i]), m_pShortCutKeys,
                                            BeatFeature("AddBeat_", (*m_pBeatTypes)[i])));
                menu.AppendMenu(MF_SEPARATOR);
            }
            // A pending onset leaves two choices, to set its other end here or to forget it. A
            // second onset cannot be started until one of them is taken.
            if (pending) {
                const std::string label = m_PendingOnsetId.GetLabel();
                menu.AppendMenu(MF_STRING, ID_ONSET, Format("Set %s offset", label));
                menu.AppendMenu(MF_STRING, ID_RESET_ONSET, Format("Reset %s onset", label));
            } else {
                menu.AppendMenu(MF_STRING, ID_NOISE_TO_END, "Add Noise Region from here to the end");
                menu.AppendMenu(MF_STRING, ID_NOISE_FROM_START, "Add Noise Region from the beginning to here");
                menu.AppendMenu(MF_SEPARATOR);
                menu.AppendMenu(MF_STRING, ID_NOISE_ONSET, "Set Noise Region onset");
                const auto& addable = AddableRhythms();
                for (std::size_t i = 0; i < addable.size(); ++i)
                    if (CanEdit(CECGAnnotation(CAnnotationID(addable[i])), false))
                        rhythms.AppendMenu(MF_STRING, ID_ONSET + i, GetAnnotationTypeLabel(addable[i]));
                if (rhythms.GetMenuItemCount() > 0 && !m_bReviewMode)
                    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&rhythms), "Set Rhythm Annotation onset");
                for (std::size_t j = 0; j < AVBlocks().size(); ++j)
                    avBlocks.AppendMenu(MF_STRING, ID_AV_ONSET + j, GetAnnotationTypeLabel(AVBlocks()[j]));
                if (CanEdit(CECGAnnotation(CAnnotationID(AVBlocks().front())), false) && !m_bReviewMode)
                    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(&avBlocks), "Set AV Block onset");
            }
            // Longer than 24 hours: at 200 Hz that is more than 17,280,000 samples per lead.
            const bool longRecording =
                m_pRecording && m_pRecording->GetSamplesPerLead() > 86400.0 * m_pRecording->GetSampleRate();
            // With four segments present a fifth can still be made; from five on the entries
            // disappear.
            if (!fromMulti && !m_bBeatDetectionRun && longRecording && m_bSegmentsAvailable &&
                m_pRecording->GetProtocolData().GetTimePointWindowCount() < 5) {
                menu.AppendMenu(MF_SEPARATOR);
                // A negative value means that no onset has been set. With one set, only its offset
                // or its reset can follow.
                if (m_dSegmentOnset < 0) {
                    menu.AppendMenu(MF_STRING, ID_CREATE_SEGMENT, "Create Detailed Analysis segment...");
                    menu.AppendMenu(MF_STRING, ID_SEGMENT_ONSET, "Set Detailed Analysis segment onset");
                } else {
                    menu.AppendMenu(MF_STRING, ID_SEGMENT_OFFSET, "Set Detailed Analysis segment offset");
                    menu.AppendMenu(MF_STRING, ID_RESET_SEGMENT, "Reset Detailed Analysis segment onset");
                }
            }
        }
    }
    menu.AppendMenu(MF_SEPARATOR);
    // What a click on the strip no longer opens a menu for is here, on a locked recording as well.
    AppendClosingEntries(menu, list, point);
    menu.AppendMenu(MF_STRING, ID_CANCEL, "Cancel");

    const UINT id = Track(menu, point, 0);
    const SMenuList scope(m_pMenuList, list);
    if (RunClosingEntry(id, point, list)) {
    } else if (id == ID_ADJUST_BEAT) {
        m_sigAdjustBeat();
    } else if (id >= ID_RELABEL && id < ID_RELABEL + beatTypes) {
        m_sigChangeBeatsType((*m_pBeatTypes)[id - ID_RELABEL], false);
    } else if (id == ID_DELETE) {
        m_sigDeleteAnnotations(-1);
    } else if (id >= ID_ADD_BEAT && id < ID_ADD_BEAT + beatTypes) {
        m_sigAddBeat((*m_pBeatTypes)[id - ID_ADD_BEAT], point);
    } else if (id == ID_NOISE_TO_END) {
        m_sigAddNoiseToEdge(point, false);
    } else if (id == ID_ADD_NOISE) {
        m_sigAddNoiseRegion();
    } else if (id == ID_NOISE_FROM_START) {
        m_sigAddNoiseToEdge(point, true);
    } else if (id >= ID_ONSET && id <= ID_ONSET + 21 + 4) {
        // The range spans 26 ids, room for 21 rhythms, the noise region and four AV blocks. The
        // two entries for a pending onset are handled here too.
        double sample = 0;
        if (RecordingSampleAt(point, sample)) {
            if (pending) {
                if (id == ID_ONSET) {
                    // The second point may lie before the first: an onset at 5000 and a click at
                    // 3000 give 3000 to 5000.
                    const double start = std::min(m_dPendingOnset, sample), end = std::max(m_dPendingOnset, sample);
                    if (m_PendingOnsetId.GetMode() == AM_NOISE)
                        m_sigAddNoiseFromOnset(start, end);
                    else if (m_PendingOnsetId.GetMode() == AM_RHYTHM)
                        m_sigAddRhythmFromOnset(m_PendingOnsetId.GetType(), start, end);
                }
                // Both choices end the pending onset: setting the offset has used it, resetting
                // drops it. The Ctrl and clicked selections are cleared along with it. An invalid
                // point does not get here, so the onset then stays pending.
                ClearSelection(true);
            } else {
                // Relies on the order of the ids: rhythms lie below ID_NOISE_ONSET, AV blocks
                // above it.
                if (id == ID_NOISE_ONSET)
                    m_PendingOnsetId = NoiseRegionAnnotationID();
                else if (id < ID_NOISE_ONSET)
                    m_PendingOnsetId = CAnnotationID(AddableRhythms()[id - ID_ONSET]);
                else
                    m_PendingOnsetId = CAnnotationID(AVBlocks()[id - ID_AV_ONSET]);
                m_dPendingOnset = sample;
            }
        }
    } else if (id >= ID_RENAME && id < ID_RENAME + RenamableRhythms().size()) {
        m_sigRenameRhythms(list, RenamableRhythms()[id - ID_RENAME]);
    } else if (id == ID_RESET_SEGMENT) {
        m_dSegmentOnset = -1;
    } else if (id == ID_CREATE_SEGMENT || id == ID_SEGMENT_ONSET || id == ID_SEGMENT_OFFSET) {
        double sample = 0;
        if (RecordingSampleAt(point, sample)) {
            // The Create entry takes both steps with the same sample. The dialog then finds equal
            // positions and lets the user choose the duration, while a separate onset and offset
            // fix it.
            if (id != ID_SEGMENT_OFFSET)
                m_dSegmentOnset = sample;
            if (id != ID_SEGMENT_ONSET)
                SetSegmentOffset(sample);
        }
    }
    if (fromMulti) {
        // The beats stay selected for the next key, as after any other choice.
        m_ClickedSelection.clear();
        // The copies are already in recording samples, as the clicked selection needs them, so
        // they are taken over without the shift in SetClickedSelection.
        for (const auto& [copy, shown] : m_MultiSelection)
            m_ClickedSelection.push_back(copy);
        m_MultiSelection.clear();
        Invalidate();
    }
}

// Closes the segment begun at m_dSegmentOnset and, once the dialog is accepted, adds it to the
// recording's protocol. The recording must be present, which the menu checks before it offers the
// segment entries.
void CEditableECGView::SetSegmentOffset(double offset) {
    const double rate = m_pRecording->GetSampleRate();
    // The distance is measured in either direction, as the offset may lie before the onset. A
    // segment of more than 24 hours is refused and the onset kept, so the user can choose a nearer
    // offset.
    if (std::fabs(m_dSegmentOnset - offset) > rate * 86400.0) {
        const double limit =
            offset > m_dSegmentOnset ? m_dSegmentOnset + rate * 86400.0 : m_dSegmentOnset - rate * 86400.0;
        const boost::posix_time::ptime time =
            m_pRecording->GetStartTime() +
            boost::posix_time::milliseconds(static_cast<long long>(std::llround(limit * 1000.0 / rate)));
        Platform::MessageBox("The current Detailed Analysis segment is too long, as the maximum acceptable length is "
                             "24 hours.\r\nThe segment must end before " +
                                 TimeText(time, false),
                             "", MB_OK);
        return;
    }
    CProtocolData& protocol = m_pRecording->GetProtocolData();
    // With two segments present the proposed name is "Segment 3"; the user can change it in the
    // dialog.
    std::string name = "Segment " + std::to_string(protocol.GetTimePointWindowCount() + 1);
    double start = m_dSegmentOnset, end = offset;
    // The dialog works on references to these three locals and changes them only on IDOK.
    CDlgSegmentDetails dialog(m_pRecording, name, start, end, this);
    if (dialog.DoModal() == IDOK) {
        // Converts a recording sample into clock time through whole milliseconds: sample 3000 at
        // 200 Hz is 15000 ms after the recording's start.
        const auto at = [&](double sample) {
            return m_pRecording->GetStartTime() +
                   boost::posix_time::milliseconds(static_cast<long long>(std::llround(sample * 1000.0 / rate)));
        };
        try {
            // A window that the protocol refuses comes back as an exception, which is reported as
            // an overlap; the segment is then not added.
            protocol.AddTimePointWindow(at(start), at(end), name, "", m_pRecording, true);
        } catch (const std::exception&) {
            Platform::MessageBox(
                "The current Detailed Analysis segment is overlapping with another one, thus is not valid.", "", MB_OK);
        }
    }
    // The onset is used up once the dialog has been shown, whether the segment was added, refused
    // or cancelled.
    m_dSegmentOnset = -1;
}

// ---- tooltip ----

void CEditableECGView::RecreateToolTip(bool create) {
    // The areas are only emptied here; RebuildHitRegions fills them during the paint, and only
    // while m_bToolTip is set. The Qt attribute also allows tooltips while the window is inactive.
    m_ToolTipAreas.clear();
    m_bToolTip = create;
    if (QWidget* widget = Widget())
        widget->setAttribute(Qt::WA_AlwaysShowToolTips, create);
    if (!create)
        QToolTip::hideText();
}

std::string CEditableECGView::ToolTipAt(CPoint point, CRect* area) {
    const auto found = std::find_if(m_ToolTipAreas.begin(), m_ToolTipAreas.end(),
                                    [&](const CRect& rect) { return rect.PtInRect(point); });
    if (found == m_ToolTipAreas.end())
        return {};
    if (area)
        *area = *found;
    // The areas only decide whether there is a tooltip here and how far it reaches. The text
    // describes what is highlighted, which can be more than the annotation that owns the area.
    std::string text = GetToolTipText();
    // The text of each annotation ends with an empty line, which would leave a gap at the bottom
    // of the tooltip.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool CEditableECGView::PreTranslateEvent(QEvent* event) {
    // Tooltip events are answered completely here and reported as handled, also when there is
    // nothing to show; other events go to the base class.
    if (event->type() != QEvent::ToolTip)
        return CECGView::PreTranslateEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    CRect area;
    // Without a text an earlier tooltip is hidden. With one, the area goes along in widget
    // coordinates, and Qt hides the tip when the mouse leaves it.
    m_strToolTip = m_bToolTip ? ToolTipAt(CPoint(help->pos().x(), help->pos().y()), &area) : std::string();
    if (m_strToolTip.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), DecodeText(m_strToolTip), Widget(),
                           QRect(area.left, area.top, area.Width(), area.Height()));
    return true;
}

std::string CEditableECGView::GetToolTipText() const {
    std::string text;
    const CECG* ecg = GetCurrentCECG(true);
    // Without an ECG, or when the last mouse report was no real move, there is no text and so no
    // tooltip.
    if (!m_bMouseMoved || !ecg)
        return text;
    const double rate = ecg->GetSampleRate(nullptr);
    CECGAnnotationSet* set = GetCurrentAnnotations();
    for (const CECGAnnotation* annotation : m_Highlighter.GetHighlighted()) {
        text += Label(*annotation);
        if (annotation->GetMode() == AM_BEAT && annotation->HasTemplate() && m_pTemplates) {
            if (const CTemplateECG* t = m_pTemplates->GetTemplate(annotation->GetTemplateNumber())) {
                const std::vector<CTemplateECG*> group = m_pTemplates->GetTemplatesOfGroup(t->m_nBeatType);
                // The number shown is the template's place in its group, counted from 1, not its
                // own template number. The count of its beats follows in brackets.
                const auto found = std::find(group.begin(), group.end(), t);
                text += " - Template " + std::string(GetAnnotationTypeLabel(unsigned(t->m_nBeatType))) +
                        std::to_string(found - group.begin() + 1) + " (" + std::to_string(t->m_nBeatCount) + ")";
            }
        }
        text += "\n";
        // An annotation without an end shows its time of day: sample 250 at 200 Hz is 1.25 seconds
        // after the window's start. One with an end shows its length instead.
        if (std::isnan(annotation->GetEnd())) {
            if (!m_WindowStartTime.is_special() && rate > 0)
                text += TimeText(m_WindowStartTime + boost::posix_time::microseconds(static_cast<long long>(
                                                         std::llround(annotation->GetStart() * 1e6 / rate))),
                                 true) +
                        "\n";
        } else if (!std::isnan(annotation->GetStart()) && int(rate) > 0) {
            text += "Length: " + FormatDuration(DurationOfMs(annotation->GetDurationMs(int(rate))), true, false) + "\n";
        }
        if (set) {
            const CECGAnnotationSet::AnnotationList children = set->GetAnnotationsBelow(annotation);
            auto listed = [&](ANNOTATION_TYPE type) {
                return m_pLabelTypes && std::any_of(m_pLabelTypes->begin(), m_pLabelTypes->end(),
                                                    [&](const auto& entry) { return entry.first == type; });
            };
            // The values below the annotation are listed in two passes. First come the types in
            // the label list, in that list's order and whether or not they are switched on for the
            // strip. Then come the others except markers; listed() keeps those of the first pass
            // from appearing again.
            if (m_pLabelTypes)
                for (const auto& [type, shown] : *m_pLabelTypes)
                    for (const CECGAnnotationPtr& child : children)
                        if (child->GetType() == type)
                            text += Label(*child) + ": " + child->GetValueText() + "\n";
            for (const CECGAnnotationPtr& child : children)
                if (child->GetMode() != AM_MARKER && !listed(child->GetType()))
                    text += Label(*child) + ": " + child->GetValueText() + "\n";
        }
        text += "\n";
    }
    return text;
}

} // namespace Velt::StripEditor
