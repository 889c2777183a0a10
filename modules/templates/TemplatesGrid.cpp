/*
 * Draws the templates of one beat type as a scrollable grid of cells and turns mouse input into a
 * selection and edit requests. The list pairs raw template pointers, which nothing here frees,
 * with a selected flag, and it is shared by painting, hit testing, the menu and the header text.
 * Cells are laid out relative to the first template shown, so ComputeGeometry must have set the
 * column count for the current width before positions are used. Scrolling moves that first
 * template by whole rows. Edits are not done here: the chosen command goes out through the
 * On...Requested calls with the templates selected at that moment.
 */
#include "modules/templates/TemplatesGrid.h"

#include "graphics/dialogs/ProgressDialog.h"
#include "graphics/report/DrawingPrimitives.h"
#include "modules/templates/TemplateCell.h"

#include <QApplication>

#include <algorithm>
#include <map>
#include <numeric>

namespace Velt::TemplateView {

using namespace Velt::Platform;
namespace AS = Velt::AnnotationSpecification;

namespace {

// Colours are 0x00BBGGRR, so kOrange, 0x0099FF, is red 255, green 153, blue 0.
constexpr COLORREF kSelectionShade = 0x6E6E6E;
constexpr unsigned kSelectionOpacity = 40;
constexpr COLORREF kOrange = 0x0099FF;
// Template numbers from this value up get the orange frame and caption in OnDraw.
constexpr int kFirstMergedTemplate = 1000000;

// The shortcut feature each menu command shows the key of.
const char* FeatureOf(unsigned id) {
    switch (id) {
    case CScrollViewTemplatesType::ID_MERGE:
        return "MergeTmplates";
    case CScrollViewTemplatesType::ID_EXPLODE:
        return "ExplodeTemplates";
    case CScrollViewTemplatesType::ID_ADJUST:
        return "MoveBeat_Template";
    case CScrollViewTemplatesType::ID_NOISE_REGION:
        return "TMPAddNoiseRegion";
    case CScrollViewTemplatesType::ID_DELETE_BEATS:
        return "TMPDeletebeats";
    default:
        return nullptr;
    }
}

// The tab makes the menu set the key apart from the text. With no key table, no feature or no key
// assigned, the text is returned unchanged.
std::string WithKey(const std::string& text, const Velt::Core::CShortCutKeys* keys, const std::string& feature) {
    const std::string key = keys && !feature.empty() ? keys->GetFeatureFullLabel(feature) : std::string();
    return key.empty() ? text : text + "\t" + key;
}

} // namespace

// The position in this list is also the offset of the menu id from ID_RELABEL_FIRST, and
// OnRButtonDown turns the id back into a type through it. A type added here also needs an entry in
// the feature map of BuildContextMenu, whose at() throws for a missing one.
const std::vector<ANNOTATION_TYPE>& CScrollViewTemplatesType::RelabelOrder() {
    static const std::vector<ANNOTATION_TYPE> order = {
        AS::AT_BEAT_NORMAL, AS::AT_BEAT_PVC,  AS::AT_BEAT_SPRVNT, AS::AT_BEAT_CALIB,   AS::AT_BEAT_BBB,
        AS::AT_BEAT_PACE,   AS::AT_BEAT_VESC, AS::AT_BEAT_FUSION, AS::AT_BEAT_UNKNOWN, AS::AT_BEAT_ARTEFACT};
    return order;
}

// Rows are at least 1 because CellHeight divides by them. The options are kept as a plain pointer
// and read at each paint, so they must outlive the view or be null.
CScrollViewTemplatesType::CScrollViewTemplatesType(Velt::Graphics::CECGViewOptions* options, int complexType, int rows)
    : m_pOptions(options), m_iRows(std::max(rows, 1)), m_iComplexType(complexType) {}

CScrollViewTemplatesType::~CScrollViewTemplatesType() = default;

void CScrollViewTemplatesType::OnInitialUpdate() {
    const LOGFONT font = Velt::Graphics::SystemFontWith(12, FW_NORMAL, "Arial");
    // Releases the font of an earlier call, so that the initial update can run again.
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(&font);
}

// Replaces the list with nothing selected, skipping null entries. The view's type comes from the
// last template; an empty list keeps the former type, so the header still names the group. The
// first template shown is left alone here and brought back into range by OnDraw.
void CScrollViewTemplatesType::SetTemplates(const TemplateList& templates) {
    m_vTemplates.clear();
    for (CTemplateECG* templ : templates)
        if (templ)
            m_vTemplates.emplace_back(templ, false);
    if (!m_vTemplates.empty()) {
        m_eViewType = ANNOTATION_TYPE(m_vTemplates.back().first->m_nBeatType);
        UpdateScrollBar();
    }
}

// Drops the pointers without deleting the templates. Use it before the templates go away, since
// painting and clicks read through these pointers.
void CScrollViewTemplatesType::ClearTemplates() {
    m_vTemplates.clear();
    m_eViewType = AS::AT_CUSTOM;
}

// Keeps the second number of each pair, the channel, which is what the cell drawing is given.
void CScrollViewTemplatesType::SetLeads(const std::vector<std::pair<int, int>>& leads) {
    m_vLeads.clear();
    for (const auto& [lead, channel] : leads)
        m_vLeads.push_back(channel);
}

void CScrollViewTemplatesType::SetRows(int rows) {
    rows = std::clamp(rows, 1, 20);
    // A new row count changes what fits on a page, so the view starts again from the first
    // template; setting the same count keeps the position.
    if (rows != m_iRows)
        m_iFirstShown = 0;
    m_iRows = rows;
}

void CScrollViewTemplatesType::Resize(int left, int top, int right, int bottom) {
    if (IsWindow())
        MoveWindow(left, top, std::max(right - left, 0), std::max(bottom - top, 0), TRUE);
    UpdateScrollBar();
}

// An index outside the list counts as not selected.
bool CScrollViewTemplatesType::IsTemplateSelected(int index) const {
    return index >= 0 && index < GetTemplateCount() && m_vTemplates[std::size_t(index)].second;
}

// Null for an index outside the list.
CTemplateECG* CScrollViewTemplatesType::GetTemplateAt(int index) const {
    return index >= 0 && index < GetTemplateCount() ? m_vTemplates[std::size_t(index)].first : nullptr;
}

// Returns the selected templates in list order, including those scrolled out of view.
TemplateList CScrollViewTemplatesType::GetSelectedTemplates() const {
    TemplateList selected;
    for (const auto& [templ, on] : m_vTemplates)
        if (on)
            selected.push_back(templ);
    return selected;
}

// Pixel width of a cell: the more of the complex is shown, the wider the cell. Values not listed
// get the narrowest one.
int CScrollViewTemplatesType::CellWidth(int complexType) {
    switch (complexType) {
    case kPQRST:
        return 160;
    case kPQRS:
        return 80;
    case kQRST:
        return 130;
    default:
        return 60;
    }
}

// Without a window the width is 0 and the result is one column. The count never falls below 1,
// because the row calculations divide by it.
void CScrollViewTemplatesType::ComputeGeometry() {
    const CRect client = IsWindow() ? GetClientRect() : CRect();
    // A view narrower than one cell still shows one column.
    m_iColumns = std::max(1, client.Width() / (CellWidth(m_iComplexType) + kGap));
}

int CScrollViewTemplatesType::CellHeight() const {
    const CRect client = IsWindow() ? GetClientRect() : CRect();
    // What is left after one caption per row and 38 fixed pixels is shared equally among the rows;
    // the division drops the remainder.
    return (client.Height() - kCaption * m_iRows - 38) / m_iRows;
}

// Takes the position on the page, not the index in the list: callers subtract m_iFirstShown first.
// With 4 columns, position 6 lies in row 6 / 4 = 1 and column 6 % 4 = 2. The caption is drawn
// below the returned rectangle.
CRect CScrollViewTemplatesType::CellRect(int position) const {
    const int width = CellWidth(m_iComplexType);
    const int height = CellHeight();
    const int top = (position / m_iColumns) * (height + kCaption) + kHeader;
    const int left = (position % m_iColumns) * (width + kGap) + kGap;
    return CRect(left, top, left + width, top + height);
}

bool CScrollViewTemplatesType::IsVisible(int index) const {
    return index >= m_iFirstShown && index < m_iFirstShown + PageSize() && index < GetTemplateCount();
}

// The scroll bar counts rows, not templates, and must be set again whenever the list or the window
// size changes.
void CScrollViewTemplatesType::UpdateScrollBar() {
    ComputeGeometry();
    if (!IsWindow())
        return;
    const int count = GetTemplateCount();
    if (PageSize() < count) {
        const int c = count / m_iColumns;
        // The last position is the number of rows, a part-filled one included, less the rows in
        // view. For 10 templates in 4 columns and 2 rows shown, that is 2 + 1 - 2 = 1, so the bar
        // has positions 0 and 1.
        SetScrollRange(SB_VERT, 0, c + (m_iColumns * c < count ? 1 : 0) - m_iRows, TRUE);
        SCROLLINFO info;
        info.fMask = SIF_PAGE;
        // A page of 1 lets the thumb reach the end of the range; a larger page would cut off the
        // last positions.
        info.nPage = 1;
        SetScrollInfo(SB_VERT, &info, TRUE);
        ShowScrollBar(SB_VERT, TRUE);
    } else {
        SetScrollRange(SB_VERT, 0, 0, TRUE);
        ShowScrollBar(SB_VERT, FALSE);
    }
}

void CScrollViewTemplatesType::OnSize(UINT, int, int) {
    UpdateScrollBar();
}

std::string CScrollViewTemplatesType::GetSelectionText() const {
    std::string text;
    for (const auto& [templ, on] : m_vTemplates)
        if (on)
            text += std::string(" ") + AS::GetAnnotationTypeLabel(unsigned(templ->m_nBeatType)) +
                    std::to_string(templ->m_nRank);
    return text.empty() ? text : "Selected Templates: " + text;
}

// With countOnly the bracket holds the number of selected templates instead of their names, for
// views too narrow for the list. Without a selection there is no bracket in either form.
std::string CScrollViewTemplatesType::HeaderText(bool countOnly) const {
    long long beats = 0;
    for (const auto& entry : m_vTemplates)
        beats += entry.first->m_nBeatCount;
    std::string text = std::string("Templates ") + AS::GetAnnotationTypeLabel(unsigned(m_eViewType)) + ": " +
                       std::to_string(beats) + " Beats in " + std::to_string(GetTemplateCount()) + " Templates";
    if (countOnly) {
        const std::size_t selected = GetSelectedTemplates().size();
        if (selected > 0)
            text += " [" + std::to_string(selected) + " Selected]";
    } else if (const std::string selection = GetSelectionText(); !selection.empty()) {
        text += " [" + selection + "]";
    }
    return text;
}

// The header values are those of the last paint, so they lag behind a selection change until the
// view is drawn again.
void CScrollViewTemplatesType::ProbeState(Velt::Platform::ProbeValues& values) const {
    values.emplace_back("header", m_sHeaderShown);
    values.emplace_back("headerWidth", std::to_string(m_iHeaderWidth));
    // Where each template shown lies in the view ("left,top,width,height") and whether it is selected.
    for (int i = m_iFirstShown; i < std::min(GetTemplateCount(), m_iFirstShown + PageSize()); ++i) {
        const CRect cell = CellRect(i - m_iFirstShown);
        values.emplace_back("cell" + std::to_string(i - m_iFirstShown),
                            std::to_string(cell.left) + "," + std::to_string(cell.top) + "," +
                                std::to_string(cell.Width()) + "," + std::to_string(cell.Height()) +
                                (m_vTemplates[std::size_t(i)].second ? ",selected" : ""));
    }
}

// Numbers are shown from 1. An empty list reads "From 1 to 0 (of 0)".
std::string CScrollViewTemplatesType::FooterText() const {
    const int count = GetTemplateCount();
    return "From " + std::to_string(m_iFirstShown + 1) + " to " +
           std::to_string(std::min(m_iFirstShown + PageSize(), count)) + " (of " + std::to_string(count) + ")";
}

namespace {

// A progress window is running a job on its worker thread: an edit or a run that may be changing or deleting
// templates right now.
bool JobRunning() {
    // A progress window is recognised by its type, so another modal dialog does not count as a
    // running job.
    QWidget* modal = QApplication::activeModalWidget();
    return modal && dynamic_cast<Velt::Graphics::CProgressDialog*>(CWnd::FromWidget(modal)) != nullptr;
}

} // namespace

void CScrollViewTemplatesType::OnDraw(CDC* dc) {
    ComputeGeometry();
    const CRect client = GetClientRect();
    // The background is filled before the job check, so the view is blank during a job instead of
    // showing stale cells.
    dc->FillSolidRect(&client, RGB(255, 255, 255));
    // The cells show again when the job has ended and the page has refreshed its groups.
    if (JobRunning())
        return;
    CFont* oldFont = m_Font.GetSafeHandle() ? dc->SelectObject(&m_Font) : nullptr;
    const int count = GetTemplateCount();
    const int page = PageSize();
    // When all templates fit, or the list has become shorter than the scroll position, the start
    // is moved so that cells are drawn. With 5 templates, a page of 4 and a start at 8, the new
    // start is 5 - 4 = 1.
    if (page >= count)
        m_iFirstShown = 0;
    if (m_iFirstShown >= count && count != 0)
        m_iFirstShown = std::max(0, count - page);
    dc->SetBkMode(TRANSPARENT);
    for (int i = m_iFirstShown; i < std::min(count, m_iFirstShown + page); ++i) {
        CRect cell = CellRect(i - m_iFirstShown);
        const auto& [templ, selected] = m_vTemplates[std::size_t(i)];
        if (m_pOptions)
            DrawTemplateCell(dc, cell, *templ, *m_pOptions, m_iComplexType, m_vLeads, false, false);
        const std::string caption = std::string(AS::GetAnnotationTypeLabel(unsigned(templ->m_nBeatType))) +
                                    std::to_string(templ->m_nRank) + " (" + std::to_string(templ->m_nBeatCount) + ")";
        const CSize extent = dc->GetTextExtent(caption);
        // The shade comes after the curves because it is laid over the finished cell.
        if (selected)
            Velt::Graphics::ShadeRect(dc, cell, kSelectionShade, kSelectionOpacity);
        if (templ->m_nTemplateNumber >= kFirstMergedTemplate) {
            // The cell is a local copy, so widening it affects only this drawing: the frame lies 3
            // pixels outside the cell, and the caption, placed from the bottom edge, moves down
            // with it.
            cell.InflateRect(3, 3);
            CPen pen(PS_SOLID, 2, kOrange);
            CPen* oldPen = dc->SelectObject(&pen);
            dc->MoveTo(cell.left, cell.top);
            dc->LineTo(cell.left, cell.bottom);
            dc->LineTo(cell.right, cell.bottom);
            dc->LineTo(cell.right, cell.top);
            dc->LineTo(cell.left, cell.top);
            // The pen must leave the device context before it goes out of scope, as a GDI object
            // may not be deleted while selected.
            dc->SelectObject(oldPen);
            const COLORREF oldColour = dc->SetTextColor(kOrange);
            dc->TextOut((cell.left + cell.right) / 2 - extent.cx / 2, cell.bottom + 2, caption);
            dc->SetTextColor(oldColour);
        } else {
            dc->TextOut((cell.left + cell.right) / 2 - extent.cx / 2, cell.bottom + 2, caption);
        }
    }
    const COLORREF gridColour =
        m_pOptions ? COLORREF(m_pOptions->ActiveGridOptions()->rgbGridColor) : RGB(128, 128, 128);
    // The header's box is its text's width and 5 pixels; a list of selected templates too long for the view gives
    // way to their count.
    m_sHeaderShown = HeaderText();
    // Measured with the view's font still selected, so the width matches the text drawn below.
    if (dc->GetTextExtent(m_sHeaderShown).cx + 5 > client.Width())
        m_sHeaderShown = HeaderText(true);
    m_iHeaderWidth = int(dc->GetTextExtent(m_sHeaderShown).cx) + 5;
    Velt::Graphics::DrawTextA(dc, CPoint(client.left, client.top + 5), std::string(), m_sHeaderShown, gridColour, true);
    const std::string footer = FooterText();
    dc->TextOut(client.right - dc->GetTextExtent(footer).cx - 10, client.bottom - kFooter, footer);
    if (oldFont)
        dc->SelectObject(oldFont);
}

// Turns a row into the first template shown: row 2 with 4 columns starts at index 8. Staying on
// the same row skips the repaint, which matters while the thumb is dragged.
void CScrollViewTemplatesType::ScrollToRow(int row) {
    const int current = m_iFirstShown / m_iColumns;
    if (row == current)
        return;
    SetScrollPos(SB_VERT, row, TRUE);
    m_iFirstShown = row * m_iColumns;
    Invalidate(TRUE);
}

// Works out the target row from the current one and the bar's range, then leaves the move to
// ScrollToRow.
void CScrollViewTemplatesType::OnVScroll(UINT code, UINT, CWnd*) {
    ComputeGeometry();
    const int r = m_iFirstShown / m_iColumns;
    int low = 0, high = 0;
    GetScrollRange(SB_VERT, &low, &high);
    int row = r;
    switch (code) {
    case SB_LINEUP:
        row = r <= low ? 0 : std::max(r - 1, low);
        break;
    case SB_LINEDOWN:
        row = r >= high ? high : std::min(r + 1, high);
        break;
    case SB_PAGEUP:
        row = r <= low ? 0 : std::max(r - m_iRows, low);
        break;
    case SB_PAGEDOWN:
        row = r >= high ? high : std::min(r + m_iRows, high);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The position is asked for because the one passed with the scroll message has only 16
        // bits; nTrackPos is the live position during a drag.
        SCROLLINFO info;
        GetScrollInfo(SB_VERT, &info, SIF_ALL);
        row = info.nTrackPos;
        break;
    }
    case SB_TOP:
        row = low;
        break;
    case SB_BOTTOM:
        row = high;
        break;
    // Sent after a scroll has finished. It must not reach the default case, which would jump back
    // to the first row.
    case SB_ENDSCROLL:
        return;
    default:
        row = 0;
        break;
    }
    ScrollToRow(row);
}

// Moves one row per wheel message, whatever the size of delta; a negative delta goes down. When
// everything fits, the range is 0 to 0 and the view stays where it is.
BOOL CScrollViewTemplatesType::OnMouseWheel(UINT, short delta, CPoint) {
    ComputeGeometry();
    const int r = m_iFirstShown / m_iColumns;
    int low = 0, high = 0;
    GetScrollRange(SB_VERT, &low, &high);
    const int row = delta < 0 ? (r >= high ? high : std::min(r + 1, high)) : (r <= low ? 0 : std::max(r - 1, low));
    ScrollToRow(row);
    return TRUE;
}

void CScrollViewTemplatesType::InvalidateCell(int index) {
    if (!IsVisible(index) || !IsWindow())
        return;
    const CRect cell = CellRect(index - m_iFirstShown);
    InvalidateRect(&cell, TRUE);
    // The header lists the selection, so the strip from the top of the view down to the cell is
    // redrawn too. Without it the old selection text would remain.
    const CRect above(GetClientRect().left, 0, GetClientRect().right, std::max(cell.top - 1, 0));
    InvalidateRect(&above, TRUE);
}

// A plain click selects one template and clears the rest, also those out of view. Ctrl adds to the
// selection and does not switch a selected template off. Shift fills the gap to what was selected
// before. A plain click beside the cells clears the selection and requests no beats.
void CScrollViewTemplatesType::OnLButtonDown(UINT, CPoint point) {
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    OnGridClicked(m_eViewType);
    ComputeGeometry();
    // The ends of the old selection are taken before the loop below changes the flags.
    int lowest = -1, highest = -1;
    for (int i = 0; i < GetTemplateCount(); ++i)
        if (m_vTemplates[std::size_t(i)].second) {
            lowest = lowest < 0 ? i : lowest;
            highest = i;
        }
    int clicked = -1;
    for (int i = 0; i < GetTemplateCount(); ++i) {
        if (IsVisible(i) && CellRect(i - m_iFirstShown).PtInRect(point)) {
            m_vTemplates[std::size_t(i)].second = true;
            InvalidateCell(i);
            clicked = i;
            // Fills from the lowest selected to the clicked one and from there to the highest.
            // With 2 and 6 selected, a click on 4 adds 3 and 5; a click on 8 adds 3 to 5 and 7.
            if (shift && lowest >= 0)
                for (int j = 0; j < GetTemplateCount(); ++j)
                    if ((j > lowest && j < i) || (j > i && j < highest)) {
                        m_vTemplates[std::size_t(j)].second = true;
                        InvalidateCell(j);
                    }
        } else if (!shift && !ctrl && m_vTemplates[std::size_t(i)].second) {
            m_vTemplates[std::size_t(i)].second = false;
            InvalidateCell(i);
        }
    }
    // Gathers the beats of all selected templates, while the name below is that of the clicked
    // one.
    Velt::Framework::CAnnotationsVector beats;
    for (const auto& [templ, on] : m_vTemplates)
        if (on)
            for (const CTemplateECG::BeatPosition& beat : templ->m_vBeats)
                beats.annotations.push_back(*beat);
    if (clicked < 0)
        return;
    const CTemplateECG* templ = m_vTemplates[std::size_t(clicked)].first;
    beats.name = std::string("Beats from Template ") + AS::GetAnnotationTypeLabel(unsigned(m_eViewType)) +
                 std::to_string(templ->m_nRank);
    // The vector is local, so the receiver must not keep the pointer after the call.
    OnTemplateBeatsRequested(&beats);
}

// Fills both menus from the current selection and the shortcut table. The popup entry refers to
// relabel by its address, so the caller must keep that object alive as long as the menu is used.
void CScrollViewTemplatesType::BuildContextMenu(CMenu& menu, CMenu& relabel) const {
    const TemplateList selected = GetSelectedTemplates();
    const std::size_t m = selected.size();
    // The beat count matters only for exploding, which needs exactly one template with at least
    // two beats.
    const int b = m == 1 ? selected.front()->m_nBeatCount : 0;
    relabel.CreatePopupMenu();
    // The relabel features by type, in the order the shortcut table lists them.
    static const std::map<ANNOTATION_TYPE, std::string> relabelFeatures = {
        {AS::AT_BEAT_UNKNOWN, "TMP_RenameBeatTo_U"}, {AS::AT_BEAT_ARTEFACT, "TMP_RenameBeatTo_X"},
        {AS::AT_BEAT_NORMAL, "TMP_RenameBeatTo_N"},  {AS::AT_BEAT_SPRVNT, "TMP_RenameBeatTo_S"},
        {AS::AT_BEAT_CALIB, "TMP_RenameBeatTo_C"},   {AS::AT_BEAT_BBB, "TMP_RenameBeatTo_B"},
        {AS::AT_BEAT_PACE, "TMP_RenameBeatTo_P"},    {AS::AT_BEAT_PVC, "TMP_RenameBeatTo_V"},
        {AS::AT_BEAT_VESC, "TMP_RenameBeatTo_E"},    {AS::AT_BEAT_FUSION, "TMP_RenameBeatTo_F"}};
    for (std::size_t k = 0; k < RelabelOrder().size(); ++k) {
        const ANNOTATION_TYPE type = RelabelOrder()[k];
        const std::string text =
            std::string(AS::GetAnnotationTypeLabel(unsigned(type))) + ": " + AS::GetBeatTypeName(unsigned(type));
        // The group's own type is greyed, as relabelling to it would change nothing, but it keeps
        // its place so that the ids still match RelabelOrder.
        relabel.AppendMenu(type == m_eViewType ? MF_GRAYED : MF_STRING, ID_RELABEL_FIRST + k,
                           WithKey(text, m_pKeys, relabelFeatures.at(type)));
    }
    menu.CreatePopupMenu();
    const auto item = [&](unsigned id, const char* text, bool enabled) {
        menu.AppendMenu(enabled ? MF_STRING : MF_GRAYED, id,
                        WithKey(text, m_pKeys, FeatureOf(id) ? FeatureOf(id) : ""));
    };
    item(ID_MERGE, "Merge Selected Templates", m >= 2);
    menu.AppendMenu(MF_POPUP, UINT_PTR(&relabel), "Relabel Beats As");
    item(ID_EXPLODE, "Explode Template", m == 1 && b > 1);
    menu.AppendMenu(MF_SEPARATOR);
    item(ID_ADJUST, "Adjust Detection Position", m == 1);
    item(ID_NOISE_REGION, "Add a Noise Region Around the Selected Beats", true);
    item(ID_DELETE_BEATS, "Delete Beats Related to the Selected Template/s", true);
    menu.AppendMenu(MF_SEPARATOR);
    item(ID_UNSELECT, "Unselect Template/s", true);
}

// Goes back to the first row without repainting; the caller or the refresh after an edit does
// that.
void CScrollViewTemplatesType::ResetScroll() {
    m_iFirstShown = 0;
    if (IsWindow())
        SetScrollPos(SB_VERT, 0, TRUE);
}

void CScrollViewTemplatesType::OnRButtonDown(UINT, CPoint point) {
    OnGridRightClicked(m_eViewType);
    ComputeGeometry();
    for (int i = 0; i < GetTemplateCount(); ++i) {
        if (!IsVisible(i) || !CellRect(i - m_iFirstShown).PtInRect(point))
            continue;
        // A right click on a selected template keeps the whole selection, so the command applies
        // to all of it. On an unselected one, the selection becomes that template alone.
        if (m_vTemplates[std::size_t(i)].second)
            break;
        for (auto& entry : m_vTemplates)
            entry.second = false;
        m_vTemplates[std::size_t(i)].second = true;
    }
    Invalidate(TRUE);
    // A click beside the cells still opens the menu if something is selected. The list is a copy,
    // so the request works on it even if the grid is refilled meanwhile.
    const TemplateList selected = GetSelectedTemplates();
    if (selected.empty() || !m_bEditingAllowed)
        return;
    CMenu menu, relabel;
    BuildContextMenu(menu, relabel);
    CPoint screen = point;
    ClientToScreen(&screen);
    // TPM_RETURNCMD hands back the chosen id instead of posting a command, and 0 when the menu is
    // dismissed.
    const UINT chosen = UINT(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, this));
    if (chosen == ID_MERGE) {
        OnMergeRequested(selected);
        ResetScroll();
    } else if (chosen >= ID_RELABEL_FIRST && chosen < ID_RELABEL_FIRST + RelabelOrder().size()) {
        OnRelabelRequested(selected, RelabelOrder()[chosen - ID_RELABEL_FIRST]);
        ResetScroll();
    } else if (chosen == ID_EXPLODE) {
        // front() is the whole selection here, because the menu enables this command and the
        // position adjustment for exactly one template. Neither resets the scroll position.
        OnExplodeRequested(selected.front());
    } else if (chosen == ID_ADJUST) {
        OnAdjustDetectionRequested(selected.front());
    } else if (chosen == ID_NOISE_REGION) {
        OnNoiseRegionRequested(selected);
        ResetScroll();
    } else if (chosen == ID_DELETE_BEATS) {
        OnDeleteBeatsRequested(selected);
        ResetScroll();
    } else if (chosen == ID_UNSELECT) {
        for (auto& entry : m_vTemplates)
            entry.second = false;
        Invalidate(TRUE);
    }
}

// Clears the flags on the page in view only; must run before m_iFirstShown changes, since that
// decides which templates are in view.
void CScrollViewTemplatesType::ClearVisibleSelection() {
    for (int i = m_iFirstShown; i < std::min(GetTemplateCount(), m_iFirstShown + PageSize()); ++i)
        if (m_vTemplates[std::size_t(i)].second) {
            m_vTemplates[std::size_t(i)].second = false;
            InvalidateCell(i);
        }
}

// Selects a template from outside and brings it into view. If this grid does not hold it, the
// visible selection is still cleared and nothing else happens; null changes nothing.
void CScrollViewTemplatesType::SelectTemplate(CTemplateECG* templ) {
    if (!templ)
        return;
    ClearVisibleSelection();
    const auto it = std::find_if(m_vTemplates.begin(), m_vTemplates.end(),
                                 [templ](const auto& entry) { return entry.first == templ; });
    if (it == m_vTemplates.end())
        return;
    it->second = true;
    const int index = int(it - m_vTemplates.begin());
    if (IsVisible(index)) {
        InvalidateCell(index);
        return;
    }
    ComputeGeometry();
    const int page = PageSize();
    const int count = GetTemplateCount();
    // Moves by whole pages until the template is in view, stopping at the start of the list.
    while (index < m_iFirstShown) {
        m_iFirstShown -= page;
        if (m_iFirstShown < 0) {
            m_iFirstShown = 0;
            break;
        }
    }
    while (index >= m_iFirstShown + page) {
        m_iFirstShown += page;
        // The last step is pulled back so that the page ends with the last template. With 20
        // templates, a page of 8 and index 18, the start goes from 0 to 8, then 16, and is set to
        // 12, which shows 12 to 19.
        if (m_iFirstShown > count - page) {
            m_iFirstShown = std::max(0, count - page);
            break;
        }
    }
    if (IsWindow()) {
        // The bar counts rows, so the index is divided by the columns: 12 with 4 columns gives row
        // 3.
        SetScrollPos(SB_VERT, m_iFirstShown / m_iColumns, TRUE);
        Invalidate(TRUE);
    }
}

} // namespace Velt::TemplateView
