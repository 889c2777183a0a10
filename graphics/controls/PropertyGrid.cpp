#include "graphics/controls/PropertyGrid.h"

#include "graphics/controls/PropertyGridEditors.h"
#include "graphics/dialogs/DynDialogEx.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/PaintDC.h"
#include "vcore/ui/MemDC.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr UINT kScrollBarId = 1000;
constexpr UINT kEditId = 1000;
constexpr int kIndent = 10;
// Posted to the grid to release an editor after the handler that closed it has returned.
constexpr UINT kReleaseEditor = WM_USER + 490;

// printf of a caller's format with one number; the format must hold exactly one conversion of the number's kind,
// otherwise the default one is used, so a wrong format cannot read arguments that are not there.
bool FormatTakesOne(const std::string& format, const char* kinds) {
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0123456789.", format[j]))
            ++j;
        if (j >= format.size() || !std::strchr(kinds, format[j]))
            return false;
        ++conversions;
        i = j;
    }
    return conversions == 1;
}

template <class T> std::string FormatNumber(const std::string& format, const char* fallback, const char* kinds, T v) {
    const std::string& f = !format.empty() && FormatTakesOne(format, kinds) ? format : std::string(fallback);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, f.c_str(), v);
    return buffer;
}

// The whole text as a number; false for anything else (empty, trailing characters, out of range).
bool ParseInt(const std::string& text, int& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == begin || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseDouble(const std::string& text, double& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A path shortened to a pixel width with an ellipsis in its middle, keeping the file name; a file name too long
// for the width keeps its end.
std::string CompactPath(CDC& dc, const std::string& path, int width) {
    std::string text = path.substr(0, 1023);
    if (dc.GetTextExtent(text).cx <= width)
        return text;
    const size_t slash = text.find_last_of('/');
    std::string tail = slash == std::string::npos ? text : text.substr(slash);
    std::string head = slash == std::string::npos ? std::string() : text.substr(0, slash);
    while (!head.empty() && dc.GetTextExtent(head + "..." + tail).cx > width)
        head.pop_back();
    while (head.empty() && tail.size() > 1 && dc.GetTextExtent("..." + tail).cx > width)
        tail.erase(0, 1);
    return head + "..." + tail;
}

bool SameValues(const CPropertyGrid::CValues& a, const CPropertyGrid::CValues& b, CPropertyGrid::EItemType type) {
    switch (type) {
    case CPropertyGrid::PGIT_STRING:
    case CPropertyGrid::PGIT_TEXT:
    case CPropertyGrid::PGIT_FILE:
    case CPropertyGrid::PGIT_FOLDER:
        return a.strValue == b.strValue;
    case CPropertyGrid::PGIT_INTEGER:
    case CPropertyGrid::PGIT_COMBO:
        return a.nValue == b.nValue;
    case CPropertyGrid::PGIT_DOUBLE:
        return a.dValue == b.dValue;
    case CPropertyGrid::PGIT_BOOL:
        return a.bValue == b.bValue;
    case CPropertyGrid::PGIT_DATE:
    case CPropertyGrid::PGIT_DATETIME:
        return a.dtValue == b.dtValue;
    case CPropertyGrid::PGIT_COLOR:
        return a.clrValue == b.clrValue;
    case CPropertyGrid::PGIT_FONT:
        return std::memcmp(&a.lfValue, &b.lfValue, sizeof(LOGFONT)) == 0;
    default:
        return true;
    }
}

} // namespace

// ---- items ----

bool CPropertyGrid::CItem::IsModified() const {
    return !SameValues(m_value, m_validated, m_type);
}

void CPropertyGrid::CItem::ValidateChanges() {
    m_validated = m_value;
    if (m_type == PGIT_CUSTOM && m_pCustom)
        m_pCustom->ValidateChanges();
}

CPropertyGrid::CPropertyGrid()
    : m_clrText(GetSysColor(COLOR_WINDOWTEXT)), m_clrTitle(GetSysColor(COLOR_WINDOWTEXT)),
      m_clrBack(GetSysColor(COLOR_WINDOW)), m_clrShade(GetSysColor(COLOR_BTNFACE)),
      m_clrFocus(GetSysColor(COLOR_HIGHLIGHT)), m_clrHilite(GetSysColor(COLOR_HIGHLIGHTTEXT)),
      m_clrEditable(GetSysColor(COLOR_WINDOWTEXT)), m_clrDisabled(GetSysColor(COLOR_GRAYTEXT)) {
    MapMessage(PGM_LIST_CHOSEN, [this](WPARAM w, LPARAM) { return OnComboSelChanged(w); });
    MapMessage(PGM_EDIT_ENDED, [this](WPARAM w, LPARAM) {
        // No text: the edit was cancelled, the value stays and nothing is announced.
        if (!w) {
            DeleteEditControl();
            if (IsWindow())
                SetFocus();
            return LRESULT(0);
        }
        return OnEditChanged(*reinterpret_cast<const std::string*>(w));
    });
    MapMessage(PGM_DATE_CHOSEN, [this](WPARAM, LPARAM) { return OnDateChanged(); });
    MapMessage(kReleaseEditor, [this](WPARAM, LPARAM) {
        m_retired.reset();
        return LRESULT(0);
    });
}

CPropertyGrid::~CPropertyGrid() {
    m_control.reset();
    m_retired.reset();
}

void CPropertyGrid::Repaint() {
    if (IsWindow())
        Invalidate(TRUE);
}

// ---- appearance ----

void CPropertyGrid::SetShadeTitles(bool on) {
    m_shade_titles = on;
    Repaint();
}
void CPropertyGrid::SetDrawLines(bool on) {
    m_draw_lines = on;
    Repaint();
}
void CPropertyGrid::SetDrawGutter(bool on) {
    m_draw_gutter = on;
    Repaint();
}
void CPropertyGrid::SetFocusDisabled(bool on) {
    m_focus_disabled = on;
    Repaint();
}
void CPropertyGrid::SetGutterWidth(int width) {
    m_gutter_width = width;
    Repaint();
}
void CPropertyGrid::FitGutterToNames() {
    CClientDC dc(this);
    dc.SelectObject(&m_fntNormal);
    int widest = 0;
    for (const CSection& section : m_sections)
        for (const CItem& item : section.m_items)
            widest = std::max(widest, static_cast<int>(dc.GetTextExtent(item.m_name).cx));
    SetGutterWidth(std::max(m_gutter_width, kNameLeft + widest + GetTextMargin()));
}
void CPropertyGrid::SetTextColor(COLORREF c) {
    if (m_clrEditable == m_clrText)
        m_clrEditable = c;
    m_clrText = c;
    Repaint();
}
void CPropertyGrid::SetTitleColor(COLORREF c) {
    m_clrTitle = c;
    Repaint();
}
void CPropertyGrid::SetBackColor(COLORREF c) {
    m_clrBack = c;
    Repaint();
}
void CPropertyGrid::SetShadeColor(COLORREF c) {
    m_clrShade = c;
    Repaint();
}
void CPropertyGrid::SetFocusColor(COLORREF c) {
    m_clrFocus = c;
    Repaint();
}
void CPropertyGrid::SetHiliteColor(COLORREF c) {
    m_clrHilite = c;
    Repaint();
}
void CPropertyGrid::SetEditableColor(COLORREF c) {
    m_clrEditable = c;
    Repaint();
}
void CPropertyGrid::SetDisabledColor(COLORREF c) {
    m_clrDisabled = c;
    Repaint();
}
void CPropertyGrid::SetTrueFalseStrings(const std::string& t, const std::string& f) {
    m_strTrue = t;
    m_strFalse = f;
}
void CPropertyGrid::SetOkCancelStrings(const std::string& ok, const std::string& cancel) {
    m_strOk = ok;
    m_strCancel = cancel;
}
void CPropertyGrid::SetDateTimeStrings(const std::string& date, const std::string& time) {
    m_strDate = date;
    m_strTime = time;
}
void CPropertyGrid::SetDisplayMode(EDisplayMode mode) {
    m_display_mode = mode;
    RecalcLayout();
}

// ---- sections ----

unsigned CPropertyGrid::AddSection(const std::string& title, bool collapsed, unsigned before) {
    CSection section;
    section.m_id = m_section_id++;
    section.m_title = title;
    section.m_collapsed = collapsed;
    auto at =
        std::find_if(m_sections.begin(), m_sections.end(), [before](const CSection& s) { return s.m_id == before; });
    m_sections.insert(at, std::move(section));
    RecalcLayout();
    return m_section_id - 1;
}

bool CPropertyGrid::RemoveSection(unsigned id) {
    auto at = std::find_if(m_sections.begin(), m_sections.end(), [id](const CSection& s) { return s.m_id == id; });
    if (at == m_sections.end())
        return false;
    m_sections.erase(at);
    return true;
}

int CPropertyGrid::GetSectionSize(unsigned id) const {
    const CSection* s = FindSection(id);
    return s ? static_cast<int>(s->m_items.size()) : 0;
}

bool CPropertyGrid::IsSectionCollapsed(unsigned id) const {
    const CSection* s = FindSection(id);
    return s && s->m_collapsed;
}

void CPropertyGrid::ExpandSection(unsigned id, bool expand) {
    if (CSection* s = FindSection(id)) {
        s->m_collapsed = !expand;
        RecalcLayout();
    }
}

void CPropertyGrid::ExpandAll(bool expand) {
    for (CSection& s : m_sections)
        s.m_collapsed = !expand;
    RecalcLayout();
}

void CPropertyGrid::ResetContents() {
    DeleteEditControl();
    m_sections.clear();
    m_section_id = 0;
    m_item_id = 0;
    // The ids start again, so a kept focus would land on an unrelated new item.
    m_focused_section = kNone;
    m_focused_item = kNone;
    m_rect_button.SetRectEmpty();
    RecalcLayout();
}

const CPropertyGrid::CSection* CPropertyGrid::FindSection(unsigned id) const {
    for (const CSection& s : m_sections)
        if (s.m_id == id)
            return &s;
    return nullptr;
}
CPropertyGrid::CSection* CPropertyGrid::FindSection(unsigned id) {
    return const_cast<CSection*>(static_cast<const CPropertyGrid*>(this)->FindSection(id));
}
const CPropertyGrid::CItem* CPropertyGrid::FindItem(unsigned id) const {
    for (const CSection& s : m_sections)
        for (const CItem& item : s.m_items)
            if (item.m_id == id)
                return &item;
    return nullptr;
}
CPropertyGrid::CItem* CPropertyGrid::FindItem(unsigned id) {
    return const_cast<CItem*>(static_cast<const CPropertyGrid*>(this)->FindItem(id));
}

// ---- items ----

unsigned CPropertyGrid::AddItem(unsigned section, EItemType type, const std::string& name, const void* value,
                                bool editable, bool undefined) {
    CSection* s = FindSection(section);
    if (!s)
        return kNone;
    for (const CItem& item : s->m_items)
        if (item.m_name == name)
            return kNone;
    CItem item;
    item.m_id = m_item_id++;
    item.m_type = type;
    item.m_name = name;
    item.m_editable = editable;
    item.m_value.undefined = undefined;
    switch (type) {
    case PGIT_CUSTOM:
        item.m_pCustom = static_cast<ICustomItem*>(const_cast<void*>(value));
        break;
    case PGIT_STRING:
    case PGIT_TEXT:
    case PGIT_FILE:
    case PGIT_FOLDER:
        item.m_value.strValue = *static_cast<const std::string*>(value);
        break;
    case PGIT_INTEGER:
    case PGIT_COMBO:
        item.m_value.nValue = *static_cast<const int*>(value);
        break;
    case PGIT_DOUBLE:
        item.m_value.dValue = *static_cast<const double*>(value);
        break;
    case PGIT_BOOL:
        item.m_value.bValue = *static_cast<const bool*>(value);
        break;
    case PGIT_DATE:
    case PGIT_DATETIME:
        item.m_value.dtValue = *static_cast<const COleDateTime*>(value);
        break;
    case PGIT_COLOR:
        item.m_value.clrValue = *static_cast<const COLORREF*>(value);
        break;
    case PGIT_FONT:
        item.m_value.lfValue = *static_cast<const LOGFONT*>(value);
        break;
    }
    item.ValidateChanges();
    s->m_items.push_back(std::move(item));
    RecalcLayout();
    return m_item_id - 1;
}

namespace {
template <class T> unsigned Added(unsigned id, CPropertyGrid::CItem* item, T&& fill) {
    if (item)
        fill(*item);
    return id;
}
} // namespace

unsigned CPropertyGrid::AddCustomItem(unsigned section, const std::string& name, ICustomItem* custom, bool editable,
                                      unsigned) {
    if (custom)
        custom->m_pGrid = this;
    return AddItem(section, PGIT_CUSTOM, name, custom, editable, false);
}
unsigned CPropertyGrid::AddStringItem(unsigned section, const std::string& name, const std::string& value,
                                      bool editable, unsigned) {
    return AddItem(section, PGIT_STRING, name, &value, editable, false);
}
unsigned CPropertyGrid::AddTextItem(unsigned section, const std::string& name, const std::string& value, bool editable,
                                    unsigned) {
    return AddItem(section, PGIT_TEXT, name, &value, editable, false);
}
unsigned CPropertyGrid::AddIntegerItem(unsigned section, const std::string& name, int value, const std::string& format,
                                       bool editable, bool undefined, unsigned) {
    const unsigned id = AddItem(section, PGIT_INTEGER, name, &value, editable, undefined);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {format}; });
}
unsigned CPropertyGrid::AddDoubleItem(unsigned section, const std::string& name, double value,
                                      const std::string& format, bool editable, bool undefined, unsigned) {
    const unsigned id = AddItem(section, PGIT_DOUBLE, name, &value, editable, undefined);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {format}; });
}
unsigned CPropertyGrid::AddComboItem(unsigned section, const std::string& name, const std::vector<std::string>& choices,
                                     int index, bool editable, bool undefined, unsigned) {
    const unsigned id = AddItem(section, PGIT_COMBO, name, &index, editable, undefined);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = choices; });
}
unsigned CPropertyGrid::AddBoolItem(unsigned section, const std::string& name, bool value, bool editable,
                                    bool undefined, unsigned) {
    return AddItem(section, PGIT_BOOL, name, &value, editable, undefined);
}
unsigned CPropertyGrid::AddDateItem(unsigned section, const std::string& name, COleDateTime value,
                                    const std::string& format, bool editable, bool undefined, unsigned) {
    const unsigned id = AddItem(section, PGIT_DATE, name, &value, editable, undefined);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {format}; });
}
unsigned CPropertyGrid::AddDateTimeItem(unsigned section, const std::string& name, COleDateTime value,
                                        const std::string& format, bool editable, bool undefined, unsigned) {
    const unsigned id = AddItem(section, PGIT_DATETIME, name, &value, editable, undefined);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {format}; });
}
unsigned CPropertyGrid::AddFileItem(unsigned section, const std::string& name, const std::string& path,
                                    const std::string& filter, bool editable, unsigned) {
    const unsigned id = AddItem(section, PGIT_FILE, name, &path, editable, false);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {filter}; });
}
unsigned CPropertyGrid::AddFolderItem(unsigned section, const std::string& name, const std::string& folder,
                                      const std::string& title, bool editable, unsigned) {
    const unsigned id = AddItem(section, PGIT_FOLDER, name, &folder, editable, false);
    return Added(id, FindItem(id), [&](CItem& item) { item.m_options = {title}; });
}
unsigned CPropertyGrid::AddColorItem(unsigned section, const std::string& name, COLORREF value, bool editable,
                                     bool undefined, unsigned) {
    return AddItem(section, PGIT_COLOR, name, &value, editable, undefined);
}
unsigned CPropertyGrid::AddFontItem(unsigned section, const std::string& name, const LOGFONT& value, bool editable,
                                    bool undefined, unsigned) {
    return AddItem(section, PGIT_FONT, name, &value, editable, undefined);
}

bool CPropertyGrid::RemoveItem(unsigned id) {
    for (CSection& s : m_sections)
        for (auto it = s.m_items.begin(); it != s.m_items.end(); ++it)
            if (it->m_id == id) {
                if (m_focused_item == id)
                    DeleteEditControl();
                s.m_items.erase(it);
                return true;
            }
    return false;
}

namespace {
bool TypeIn(CPropertyGrid::EItemType type, std::initializer_list<CPropertyGrid::EItemType> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}
} // namespace

bool CPropertyGrid::GetItemValue(unsigned id, std::string& value) const {
    const CItem* item = FindItem(id);
    if (!item || item->m_value.undefined)
        return false;
    if (TypeIn(item->m_type, {PGIT_STRING, PGIT_TEXT, PGIT_FILE, PGIT_FOLDER})) {
        value = item->m_value.strValue;
        return true;
    }
    if (item->m_type == PGIT_COMBO && item->m_value.nValue >= 0 &&
        item->m_value.nValue < static_cast<int>(item->m_options.size())) {
        value = item->m_options[static_cast<size_t>(item->m_value.nValue)];
        return true;
    }
    return false;
}

#define VELT_PG_GET(T, field, ...)                                                                                     \
    bool CPropertyGrid::GetItemValue(unsigned id, T& value) const {                                                    \
        const CItem* item = FindItem(id);                                                                              \
        if (!item || item->m_value.undefined || !TypeIn(item->m_type, {__VA_ARGS__}))                                  \
            return false;                                                                                              \
        value = item->m_value.field;                                                                                   \
        return true;                                                                                                   \
    }
#define VELT_PG_SET(T, field, ...)                                                                                     \
    bool CPropertyGrid::SetItemValue(unsigned id, T value) {                                                           \
        CItem* item = FindItem(id);                                                                                    \
        if (!item || !TypeIn(item->m_type, {__VA_ARGS__}))                                                             \
            return false;                                                                                              \
        item->m_value.field = value;                                                                                   \
        item->m_value.undefined = false;                                                                               \
        Repaint();                                                                                                     \
        return true;                                                                                                   \
    }
VELT_PG_GET(int, nValue, PGIT_INTEGER, PGIT_COMBO)
VELT_PG_GET(double, dValue, PGIT_DOUBLE)
VELT_PG_GET(bool, bValue, PGIT_BOOL)
VELT_PG_GET(COleDateTime, dtValue, PGIT_DATE, PGIT_DATETIME)
VELT_PG_GET(COLORREF, clrValue, PGIT_COLOR)
VELT_PG_GET(LOGFONT, lfValue, PGIT_FONT)
VELT_PG_SET(const std::string&, strValue, PGIT_STRING, PGIT_TEXT, PGIT_FILE, PGIT_FOLDER)
VELT_PG_SET(int, nValue, PGIT_INTEGER, PGIT_COMBO)
VELT_PG_SET(double, dValue, PGIT_DOUBLE)
VELT_PG_SET(bool, bValue, PGIT_BOOL)
VELT_PG_SET(const COleDateTime&, dtValue, PGIT_DATE, PGIT_DATETIME)
VELT_PG_SET(COLORREF, clrValue, PGIT_COLOR)
VELT_PG_SET(const LOGFONT&, lfValue, PGIT_FONT)
#undef VELT_PG_GET
#undef VELT_PG_SET

void CPropertyGrid::ValidateChanges() {
    for (CSection& s : m_sections)
        for (CItem& item : s.m_items)
            item.ValidateChanges();
}

// ---- window ----

int CPropertyGrid::OnCreate() {
    InitControl();
    return 0;
}

void CPropertyGrid::InitControl() {
    m_gutter_width = GetClientRect().Width() / 2;
    if (!m_fntNormal.GetSafeHandle()) {
        if (GetParent() && GetParent()->GetFont()) {
            LOGFONT lf;
            GetParent()->GetFont()->GetLogFont(&lf);
            m_fntNormal.CreateFontIndirect(&lf);
        } else {
            m_fntNormal.CreatePointFont(85, "Tahoma");
        }
        LOGFONT lf;
        m_fntNormal.GetLogFont(&lf);
        lf.lfWeight = 700;
        m_fntBold.CreateFontIndirect(&lf);
    }
    SetFont(&m_fntNormal, FALSE);
    {
        CClientDC dc(this);
        dc.SelectObject(&m_fntNormal);
        m_line_height = dc.GetTextExtent("Gg").cy + 4;
    }
    ModifyStyle(0, WS_CLIPCHILDREN);
    Widget()->setFocusPolicy(Qt::StrongFocus);
    const auto buttonText = [this](int id, const char* fallback) {
        CWnd* button = GetParent() ? GetParent()->GetDlgItem(id) : nullptr;
        return button ? button->GetWindowText() : std::string(fallback);
    };
    if (m_strOk.empty())
        m_strOk = buttonText(IDOK, "OK");
    if (m_strCancel.empty())
        m_strCancel = buttonText(IDCANCEL, "Cancel");
    RecalcLayout();
}

void CPropertyGrid::OnDestroy() {
    DeleteEditControl();
    m_retired.reset();
}

void CPropertyGrid::OnSize(UINT, int, int) {
    if (m_scrollbar.IsWindow()) {
        const CRect client = GetClientRect();
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        m_scrollbar.MoveWindow(client.right - w, 0, w, client.Height());
    }
    // A grid made smaller than its rows needs its scroll bar now, not at the next change of its contents.
    RecalcLayout();
}

int CPropertyGrid::GetScrollOffset() const {
    return m_scrollbar.IsWindow() && m_scrollbar.IsWindowEnabled() && m_scroll_bar_visible ? m_scrollbar.GetScrollPos()
                                                                                           : 0;
}

void CPropertyGrid::RecalcLayout() {
    if (!IsWindow())
        return;
    int total = 0;
    for (const CSection& s : m_sections) {
        if (m_display_mode == PGDM_SECTIONS)
            total += m_line_height;
        if (!(m_display_mode == PGDM_SECTIONS && s.m_collapsed))
            total += m_line_height * static_cast<int>(s.m_items.size());
    }
    const CRect client = GetClientRect();
    if (total < client.Height()) {
        if (m_scrollbar.IsWindow()) {
            m_scrollbar.SetScrollPos(0);
            m_scrollbar.EnableScrollBar(ESB_DISABLE_BOTH);
            m_scrollbar.ShowWindow(SW_HIDE);
        }
        m_scroll_bar_visible = false;
    } else {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        if (!m_scrollbar.IsWindow())
            m_scrollbar.Create("", WS_CHILD | SBS_VERT, CRect(client.right - w, 0, client.right, client.bottom), this,
                               kScrollBarId);
        m_scrollbar.EnableScrollBar(ESB_ENABLE_BOTH);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = total;
        si.nPage = static_cast<UINT>(client.Height());
        si.nPos = std::min(m_scrollbar.GetScrollPos(), total);
        m_scrollbar.SetScrollInfo(&si, TRUE);
        m_scrollbar.ShowWindow(SW_SHOW);
        m_scroll_bar_visible = true;
    }
    Repaint();
}

CPropertyGrid::EEditMode CPropertyGrid::GetEditMode(const CItem& item) const {
    switch (item.m_type) {
    case PGIT_CUSTOM:
        return item.m_pCustom ? static_cast<EEditMode>(item.m_pCustom->QueryEditMode()) : PGEM_OWN;
    case PGIT_STRING:
    case PGIT_INTEGER:
    case PGIT_DOUBLE:
        return PGEM_EDIT;
    case PGIT_COMBO:
    case PGIT_BOOL:
    case PGIT_DATE:
        return PGEM_LIST;
    case PGIT_TEXT:
    case PGIT_DATETIME:
    case PGIT_FILE:
    case PGIT_FOLDER:
    case PGIT_COLOR:
    case PGIT_FONT:
        return PGEM_DIALOG;
    }
    return PGEM_OWN;
}

// ---- painting ----

std::vector<CPropertyGrid::CItem*> CPropertyGrid::SortedItems() {
    std::vector<CItem*> items;
    for (CSection& s : m_sections)
        for (CItem& item : s.m_items)
            items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const CItem* a, const CItem* b) { return a->m_name < b->m_name; });
    return items;
}

void CPropertyGrid::OnPaint() {
    CPaintDC paintDC(this);
    CRect rc = GetClientRect();
    if (m_scroll_bar_visible)
        rc.right -= GetSystemMetrics(SM_CXVSCROLL);
    const int w = rc.Width();
    Velt::Core::CMemDC dc(&paintDC, &rc);
    CBrush titleBrush;
    titleBrush.CreateSolidBrush(m_clrTitle);
    CPen shadePen, titlePen;
    shadePen.CreatePen(PS_SOLID, 1, m_clrShade);
    titlePen.CreatePen(PS_SOLID, 1, m_clrTitle);
    CFont* oldFont = dc.SelectObject(&m_fntNormal);
    CPen* oldPen = dc.SelectObject(&shadePen);
    dc.FillSolidRect(&rc, m_clrBack);
    dc.SetBkMode(TRANSPARENT);
    int y = -GetScrollOffset();
    const int h = m_line_height;
    const auto visible = [&](int top) { return top + h > rc.top && top < rc.bottom; };

    if (m_sections.empty()) {
        CRect text(rc.left + w / 4, rc.top + 10, rc.right - w / 4, rc.bottom);
        dc.SetTextColor(m_clrText);
        dc.DrawText(m_strEmpty, &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    } else if (m_display_mode == PGDM_SORTED) {
        for (CItem* item : SortedItems()) {
            item->m_rcName = CRect(0, y, w, y + h);
            item->m_rcValue.SetRectEmpty();
            if (visible(y))
                DrawItem(dc, w, kIndent, y, *item);
            y += h;
        }
    } else {
        for (CSection& s : m_sections) {
            s.m_rcSign.SetRectEmpty();
            s.m_rcTitle = CRect(0, y, w, y + h);
            if (m_display_mode == PGDM_SECTIONS) {
                if (visible(y)) {
                    if (m_shade_titles)
                        dc.FillSolidRect(0, y, w, h, m_clrShade);
                    dc.SelectObject(&shadePen);
                    if (m_draw_lines) {
                        dc.MoveTo(0, y);
                        dc.LineTo(w + 1, y);
                        dc.MoveTo(0, y + h);
                        dc.LineTo(w + 1, y + h);
                    }
                    if (m_draw_gutter) {
                        dc.MoveTo(m_gutter_width, y);
                        dc.LineTo(m_gutter_width, y + h + 1);
                    }
                    s.m_rcSign = CRect(2, y + 4, 11, y + 13);
                    dc.FrameRect(&s.m_rcSign, &titleBrush);
                    dc.SelectObject(&titlePen);
                    dc.MoveTo(4, y + 8);
                    dc.LineTo(9, y + 8);
                    if (s.m_collapsed) {
                        dc.MoveTo(6, y + 6);
                        dc.LineTo(6, y + 11);
                    }
                    s.m_rcTitle = CRect(14, y, w, y + h);
                    dc.SelectObject(&m_fntBold);
                    if (m_focused_section == s.m_id) {
                        const CSize ext = dc.GetTextExtent(s.m_title);
                        CRect focus(14, y + (h - ext.cy) / 2, 20 + ext.cx, y + (h + ext.cy) / 2);
                        dc.DrawFocusRect(&focus);
                    }
                    CRect text(18, y, w, y + h);
                    dc.SetTextColor(m_clrTitle);
                    dc.DrawText(s.m_title, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
                    dc.SelectObject(&m_fntNormal);
                }
                y += h;
            }
            if (m_display_mode == PGDM_SECTIONS && s.m_collapsed) {
                for (CItem& item : s.m_items) {
                    item.m_rcName.SetRectEmpty();
                    item.m_rcValue.SetRectEmpty();
                }
                continue;
            }
            for (CItem& item : s.m_items) {
                item.m_rcName = CRect(0, y, w, y + h);
                item.m_rcValue.SetRectEmpty();
                if (visible(y))
                    DrawItem(dc, w, kIndent, y, item);
                y += h;
            }
        }
    }
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

std::string CPropertyGrid::GetValueText(const CItem& item) const {
    const CValues& v = item.m_value;
    const std::string option = item.m_options.empty() ? std::string() : item.m_options[0];
    switch (item.m_type) {
    case PGIT_STRING:
    case PGIT_FILE:
    case PGIT_FOLDER:
        return v.strValue;
    case PGIT_TEXT:
        return ReplaceAll(ReplaceAll(v.strValue, "\r\n", m_strSeparator), "\n", m_strSeparator);
    case PGIT_INTEGER:
        return FormatNumber(option, "%d", "dic", v.nValue);
    case PGIT_DOUBLE:
        return FormatNumber(option, "%g", "fFeEgGaA", v.dValue);
    case PGIT_COMBO:
        return v.nValue >= 0 && v.nValue < static_cast<int>(item.m_options.size())
                   ? item.m_options[static_cast<size_t>(v.nValue)]
                   : v.strValue;
    case PGIT_BOOL:
        return v.bValue ? m_strTrue : m_strFalse;
    case PGIT_DATE:
        return v.dtValue.Format(option, true);
    case PGIT_DATETIME:
        return v.dtValue.Format(option, false);
    case PGIT_COLOR: {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%d; %d; %d", GetRValue(v.clrValue), GetGValue(v.clrValue),
                      GetBValue(v.clrValue));
        return buffer;
    }
    case PGIT_FONT: {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "%s; %dpt", v.lfValue.lfFaceName, -MulDiv(v.lfValue.lfHeight, 72, 96));
        return buffer;
    }
    default:
        return {};
    }
}

void CPropertyGrid::DrawItem(CDC& dc, int w, int x, int y, CItem& item) {
    const int h = m_line_height;
    CPen shadePen;
    shadePen.CreatePen(PS_SOLID, 1, m_clrShade);
    CBrush textBrush;
    textBrush.CreateSolidBrush(m_clrText);
    dc.SelectObject(&shadePen);
    dc.SelectObject(&m_fntNormal);
    if (m_shade_titles)
        dc.FillSolidRect(0, y, x + 4, h, m_clrShade);
    if (m_draw_lines) {
        dc.MoveTo(0, y + h);
        dc.LineTo(w + 1, y + h);
    }
    if (m_draw_gutter) {
        dc.MoveTo(m_gutter_width, y);
        dc.LineTo(m_gutter_width, y + h + 1);
    }
    int right = w;
    const bool focused = item.m_id == m_focused_item;
    if (focused && item.m_editable && GetEditMode(item) != PGEM_OWN) {
        right = w - h;
        m_rect_button = CRect(w - h, y, w, y + h);
        switch (GetEditMode(item)) {
        case PGEM_EDIT:
            m_rect_button.left = m_gutter_width;
            right = w;
            break;
        case PGEM_LIST:
            dc.DrawFrameControl(&m_rect_button, DFC_SCROLL, DFCS_SCROLLDOWN | (m_button_pushed ? DFCS_PUSHED : 0));
            break;
        case PGEM_DIALOG: {
            dc.DrawFrameControl(&m_rect_button, DFC_BUTTON, DFCS_BUTTONPUSH | (m_button_pushed ? DFCS_PUSHED : 0));
            dc.SelectObject(&m_fntBold);
            dc.SetTextColor(m_clrText);
            CRect dots = m_rect_button;
            dc.DrawText("...", &dots, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            dc.SelectObject(&m_fntNormal);
            break;
        }
        default:
            break;
        }
    }
    item.m_rcName = CRect(0, y, m_gutter_width, y + h);
    item.m_rcValue = CRect(m_gutter_width, y, right, y + h);
    int textLeft = item.m_rcValue.left + GetTextMargin();
    if (focused) {
        dc.FillSolidRect(14, y, m_gutter_width - 14, h, m_clrFocus);
        dc.SetTextColor(m_clrHilite);
    } else {
        dc.SetTextColor(m_clrText);
    }
    CRect nameRect(kNameLeft, y, m_gutter_width - 1, y + h);
    dc.DrawText(item.m_name, &nameRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);

    if (item.m_type == PGIT_CUSTOM) {
        if (item.m_pCustom) {
            const int saved = dc.SaveDC();
            item.m_pCustom->DrawValue(dc, item.m_rcValue, focused);
            dc.RestoreDC(saved);
        }
        return;
    }
    dc.SetTextColor(item.m_editable ? m_clrEditable : m_clrDisabled);
    const bool modified = item.IsModified() || item.m_value.undefined != item.m_validated.undefined;
    dc.SelectObject((m_bold_modified && modified) || (m_bold_editables && item.m_editable) ? &m_fntBold : &m_fntNormal);
    std::string text;
    if (item.m_value.undefined) {
        text = m_strUndefined;
    } else {
        text = GetValueText(item);
        // A path keeps its file name; so does a read-only one shown as text, which no editor opens to read.
        const bool path = item.m_type == PGIT_FILE || item.m_type == PGIT_FOLDER ||
                          (item.m_type == PGIT_STRING && !item.m_editable && text.find('/') != std::string::npos);
        if (path)
            text = CompactPath(dc, text, right - textLeft);
        if (item.m_type == PGIT_COLOR) {
            CRect swatch(textLeft, y + 3, textLeft + h, y + h - 2);
            dc.FrameRect(&swatch, &textBrush);
            swatch.DeflateRect(1, 1);
            dc.FillSolidRect(&swatch, item.m_value.clrValue);
            textLeft = swatch.right + 1 + 6;
        }
    }
    CRect valueRect(textLeft, y, right, y + h);
    item.m_shortened =
        !item.m_value.undefined && (text != GetValueText(item) || dc.GetTextExtent(text).cx > valueRect.Width());
    item.m_shown = text;
    dc.DrawText(text, &valueRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(&m_fntNormal);
}

void CPropertyGrid::ProbeState(Velt::Platform::ProbeValues& values) const {
    for (const CSection& s : m_sections)
        for (const CItem& item : s.m_items) {
            values.emplace_back(item.m_name, item.m_shown);
            // Where the last paint put the row's value ("x,y,w,h" in the grid), for a test that clicks it.
            if (!item.m_rcValue.IsRectEmpty())
                values.emplace_back("value@" + item.m_name, std::to_string(item.m_rcValue.left) + "," +
                                                                std::to_string(item.m_rcValue.top) + "," +
                                                                std::to_string(item.m_rcValue.Width()) + "," +
                                                                std::to_string(item.m_rcValue.Height()));
        }
}

// ---- mouse ----

void CPropertyGrid::OnMouseMove(UINT, CPoint point) {
    if (m_custom_tracking) {
        if (CItem* item = FindItem(m_focused_item); item && item->m_pCustom)
            item->m_pCustom->OnMouseMove(item->m_rcValue, point);
        Repaint();
    } else if (m_button_depressed) {
        m_button_pushed = m_rect_button.PtInRect(point);
        Repaint();
    } else if (m_resizing_gutter) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        const int width = GetClientRect().Width();
        m_gutter_width = std::clamp(m_gutter_width + point.x - m_ptLast.x, width / 5, width * 4 / 5);
        m_ptLast = point;
        Repaint();
    } else if (!m_control) {
        SetCursor(LoadCursor(nullptr, std::abs(point.x - m_gutter_width) <= 2 ? IDC_SIZEWE : IDC_ARROW));
    }
    // A value shortened to fit shows whole as the tooltip of its row.
    std::string tip;
    for (CSection& s : m_sections)
        for (CItem& item : s.m_items)
            if (item.m_shortened && item.m_rcValue.PtInRect(point))
                tip = GetValueText(item);
    m_tips.UpdateTipText(tip, this);
}

void CPropertyGrid::OnLButtonDown(UINT, CPoint point) {
    SetFocus();
    DeleteEditControl();
    if (m_rect_button.PtInRect(point)) {
        m_button_depressed = true;
        m_button_pushed = true;
        SetCapture();
        Repaint();
        return;
    }
    if (CItem* item = FindItem(m_focused_item); item && item->m_type == PGIT_CUSTOM && item->m_pCustom &&
                                                GetEditMode(*item) == PGEM_OWN &&
                                                item->m_pCustom->OnLButtonDown(item->m_rcValue, point)) {
        m_custom_tracking = true;
        SetCapture();
        Repaint();
        return;
    }
    if (std::abs(point.x - m_gutter_width) <= 2) {
        m_resizing_gutter = true;
        m_ptLast = point;
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        SetCapture();
        Repaint();
        return;
    }
    m_focused_section = kNone;
    m_focused_item = kNone;
    m_rect_button.SetRectEmpty();
    if (m_display_mode == PGDM_SECTIONS) {
        for (CSection& s : m_sections) {
            if (s.m_rcSign.PtInRect(point)) {
                s.m_collapsed = !s.m_collapsed;
                m_focused_section = s.m_id;
                RecalcLayout();
                return;
            }
            if (s.m_rcTitle.PtInRect(point)) {
                m_focused_section = s.m_id;
                Repaint();
                return;
            }
        }
    }
    for (CSection& s : m_sections) {
        if (m_display_mode == PGDM_SECTIONS && s.m_collapsed)
            continue;
        for (CItem& item : s.m_items) {
            if (!(item.m_rcName.PtInRect(point) || item.m_rcValue.PtInRect(point)))
                continue;
            if (!(item.m_editable || m_focus_disabled))
                continue;
            m_focused_item = item.m_id;
            const EEditMode mode = GetEditMode(item);
            // In sorted mode the value cell is laid out only when painted: the right part of the row counts.
            const bool inValue =
                item.m_rcValue.IsRectEmpty() ? point.x > m_gutter_width : item.m_rcValue.PtInRect(point) != FALSE;
            m_value_clicked = inValue && item.m_editable && (mode == PGEM_EDIT || mode == PGEM_LIST);
            Repaint();
            return;
        }
    }
    Repaint();
}

void CPropertyGrid::OnLButtonUp(UINT, CPoint point) {
    if (m_custom_tracking) {
        m_custom_tracking = false;
        ReleaseCapture();
        Repaint();
        if (CItem* item = FindItem(m_focused_item); item && item->m_pCustom)
            item->m_pCustom->OnLButtonUp(item->m_rcValue, point);
        return;
    }
    if (m_button_depressed || m_value_clicked) {
        m_button_depressed = false;
        m_button_pushed = false;
        ReleaseCapture();
        Repaint();
        CItem* item = FindItem(m_focused_item);
        const bool open = m_rect_button.PtInRect(point) || (m_value_clicked && item && item->m_rcValue.PtInRect(point));
        m_value_clicked = false;
        if (!open || !item || !item->m_editable)
            return;
        // The cell and its button are where the last paint put them; paint first when the focus just moved.
        UpdateWindow();
        const int h = m_line_height;
        const CRect b = m_rect_button;
        switch (GetEditMode(*item)) {
        case PGEM_LIST:
            if (item->m_type == PGIT_DATE) {
                auto calendar = std::make_unique<CPropertyGridMonthCalCtrl>();
                const COleDateTime date =
                    item->m_value.dtValue.GetStatus() == COleDateTime::valid ? item->m_value.dtValue : COleDateTime();
                if (calendar->Create(CRect(m_gutter_width, b.top + h, b.right, b.top + h + 100), this, date))
                    m_control = std::move(calendar);
            } else if (item->m_type == PGIT_COMBO || item->m_type == PGIT_BOOL) {
                auto list = std::make_unique<CPropertyGridCombo>();
                if (!list->Create(WS_CHILD, CRect(m_gutter_width, b.top + h, b.right, b.top + h + 100), this, 0))
                    return;
                list->SetColors(m_clrBack, m_clrText, m_clrFocus, m_clrHilite);
                list->SetListFont(&m_fntNormal);
                if (item->m_type == PGIT_BOOL) {
                    list->AddString(m_strTrue);
                    list->AddString(m_strFalse);
                    if (!item->m_value.undefined)
                        list->SetCurSel(item->m_value.bValue ? 0 : 1);
                } else {
                    for (const std::string& choice : item->m_options)
                        list->AddString(choice);
                    if (!item->m_value.undefined)
                        list->SetCurSel(item->m_value.nValue);
                }
                CPropertyGridCombo* shown = list.get();
                m_control = std::move(list);
                shown->Show();
            } else if (item->m_type == PGIT_CUSTOM && item->m_pCustom) {
                item->m_pCustom->ShowDropDown(CRect(m_gutter_width, b.top, b.right, b.bottom));
            }
            break;
        case PGEM_EDIT: {
            std::string text;
            if (item->m_type == PGIT_STRING)
                text = item->m_value.strValue;
            else if (item->m_type == PGIT_INTEGER && !item->m_value.undefined)
                text = std::to_string(item->m_value.nValue);
            else if (item->m_type == PGIT_DOUBLE && !item->m_value.undefined)
                text = FormatNumber(std::string(), "%.17g", "g", item->m_value.dValue);
            else if (item->m_type == PGIT_CUSTOM && item->m_pCustom)
                text = item->m_pCustom->GetStringForInPlaceEdit();
            auto edit = std::make_unique<CPropertyGridInPlaceEdit>(
                this, CRect(b.left + 1, b.top + 2, b.right, b.bottom), WS_CHILD, kEditId, text);
            edit->SetColors(m_clrBack, m_clrText);
            m_control = std::move(edit);
            break;
        }
        case PGEM_DIALOG:
            EditFocusedItem();
            break;
        case PGEM_OWN:
            if (item->m_pCustom)
                item->m_pCustom->OnLButtonUp(item->m_rcValue, point);
            break;
        }
        return;
    }
    if (m_resizing_gutter) {
        ReleaseCapture();
        m_resizing_gutter = false;
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
}

void CPropertyGrid::OnLButtonDblClk(UINT, CPoint) {
    if (m_focused_item == kNone && m_focused_section != kNone) {
        if (CSection* s = FindSection(m_focused_section)) {
            s->m_collapsed = !s->m_collapsed;
            RecalcLayout();
        }
        return;
    }
    CItem* item = FindItem(m_focused_item);
    if (!item || !item->m_editable)
        return;
    if (item->m_type == PGIT_BOOL) {
        if (item->m_value.undefined)
            return;
        item->m_value.bValue = !item->m_value.bValue;
        ItemChanged(*item);
    } else if (item->m_type == PGIT_COMBO) {
        if (item->m_value.undefined || item->m_options.empty())
            return;
        item->m_value.nValue = (item->m_value.nValue + 1) % static_cast<int>(item->m_options.size());
        ItemChanged(*item);
    } else if (GetEditMode(*item) == PGEM_DIALOG) {
        EditFocusedItem();
    }
}

BOOL CPropertyGrid::OnMouseWheel(UINT, short delta, CPoint) {
    const int steps = std::abs(delta) / 120 * 3;
    for (int i = 0; i < steps; ++i)
        OnVScroll(delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0, &m_scrollbar);
    return TRUE;
}

void CPropertyGrid::OnVScroll(UINT code, UINT pos, CWnd* bar) {
    if (!m_scroll_bar_visible || bar != &m_scrollbar || code == SB_ENDSCROLL)
        return;
    SetFocus();
    SCROLLINFO si;
    m_scrollbar.GetScrollInfo(&si, SIF_ALL);
    const int maxPos = si.nMax - static_cast<int>(si.nPage);
    const int h = m_line_height;
    const int page = GetClientRect().Height();
    int np = si.nPos;
    switch (code) {
    case SB_LINEUP:
        np = std::max(si.nMin, si.nPos - h);
        break;
    case SB_LINEDOWN:
        np = std::min(si.nPos + h, maxPos);
        break;
    case SB_PAGEUP:
        np = std::max(si.nMin, si.nPos - page);
        break;
    case SB_PAGEDOWN:
        np = std::min(si.nPos + page, maxPos);
        break;
    case SB_TOP:
        np = si.nMin;
        break;
    case SB_BOTTOM:
        np = maxPos;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        const int p = static_cast<int>(pos);
        if (p == si.nPos || (p < si.nPos && si.nPos == si.nMin) || (p > si.nPos && si.nPos >= maxPos))
            return;
        np = p;
        break;
    }
    default:
        return;
    }
    m_scrollbar.SetScrollPos(np, TRUE);
    Repaint();
}

// ---- keyboard ----

void CPropertyGrid::OnKeyDown(UINT nChar, UINT, UINT) {
    CSection* section = m_focused_item == kNone ? FindSection(m_focused_section) : nullptr;
    switch (nChar) {
    case VK_LEFT:
        if (section && !section->m_collapsed) {
            section->m_collapsed = true;
            RecalcLayout();
        } else {
            FocusPrevItem();
        }
        break;
    case VK_UP:
        FocusPrevItem();
        break;
    case VK_RIGHT:
        if (section && section->m_collapsed) {
            section->m_collapsed = false;
            RecalcLayout();
        } else {
            FocusNextItem();
        }
        break;
    case VK_DOWN:
        FocusNextItem();
        break;
    case VK_ESCAPE:
        DeleteEditControl();
        break;
    default:
        break;
    }
}

UINT CPropertyGrid::OnGetDlgCode() {
    return m_control && m_control->IsWindow() && m_control->IsWindowVisible() ? DLGC_WANTALLKEYS : 0;
}

void CPropertyGrid::OnChar(UINT nChar, UINT, UINT) {
    if (nChar == '*') {
        ExpandAll(true);
    } else if (nChar == '/') {
        ExpandAll(false);
    } else if (nChar == '+' || nChar == '-') {
        if (CSection* s = m_focused_item == kNone ? FindSection(m_focused_section) : nullptr) {
            s->m_collapsed = nChar == '-';
            RecalcLayout();
        }
    }
}

std::vector<CPropertyGrid::CItem*>
CPropertyGrid::ItemsInFocusOrder(std::vector<std::pair<unsigned, unsigned>>& positions) const {
    positions.clear();
    for (const CSection& s : m_sections) {
        if (m_display_mode == PGDM_SECTIONS) {
            positions.emplace_back(s.m_id, kNone);
            if (s.m_collapsed)
                continue;
        }
        for (const CItem& item : s.m_items)
            if (item.m_editable || m_focus_disabled)
                positions.emplace_back(kNone, item.m_id);
    }
    return {};
}

void CPropertyGrid::MoveForward(unsigned& section, unsigned& item) const {
    std::vector<std::pair<unsigned, unsigned>> positions;
    ItemsInFocusOrder(positions);
    if (positions.empty()) {
        section = item = kNone;
        return;
    }
    const auto at = std::find(positions.begin(), positions.end(), std::make_pair(section, item));
    const auto next = at == positions.end() || at + 1 == positions.end() ? positions.begin() : at + 1;
    section = next->first;
    item = next->second;
}

void CPropertyGrid::FocusNextItem() {
    MoveForward(m_focused_section, m_focused_item);
    ScrollToFocus();
}

void CPropertyGrid::FocusPrevItem() {
    if (m_focused_section == kNone && m_focused_item == kNone)
        return;
    std::vector<std::pair<unsigned, unsigned>> positions;
    ItemsInFocusOrder(positions);
    for (const auto& p : positions) {
        unsigned s = p.first, i = p.second;
        MoveForward(s, i);
        if (s == m_focused_section && i == m_focused_item) {
            m_focused_section = p.first;
            m_focused_item = p.second;
            break;
        }
    }
    ScrollToFocus();
}

void CPropertyGrid::ScrollToFocus() {
    m_rect_button.SetRectEmpty();
    CRect rc;
    if (const CSection* s = FindSection(m_focused_section))
        rc = s->m_rcTitle;
    else if (const CItem* item = FindItem(m_focused_item))
        rc = item->m_rcName;
    const CRect client = GetClientRect();
    if (!rc.IsRectEmpty() && m_scroll_bar_visible) {
        CRect inside;
        inside.IntersectRect(rc, client);
        if (inside.Height() < m_line_height) {
            SCROLLINFO si;
            m_scrollbar.GetScrollInfo(&si, SIF_ALL);
            const int maxPos = si.nMax - static_cast<int>(si.nPage);
            m_scrollbar.SetScrollPos(std::clamp(GetScrollOffset() + rc.top, 0, std::max(maxPos, 0)), TRUE);
        }
    }
    Repaint();
}

// ---- editors ----

void CPropertyGrid::ItemChanged(CItem& item) {
    const unsigned id = item.m_id;
    if (CWnd* owner = GetOwner())
        owner->SendMessage(PGM_ITEM_CHANGED, id, 0);
    Repaint();
}

void CPropertyGrid::DeleteEditControl() {
    if (!m_control)
        return;
    // The editor may be in the middle of its own handler (it reported its result): hide it now and release it
    // once that handler returned.
    if (m_control->IsWindow())
        m_control->ShowWindow(SW_HIDE);
    m_retired = std::move(m_control);
    if (IsWindow())
        PostMessage(kReleaseEditor);
    else
        m_retired.reset();
}

LRESULT CPropertyGrid::OnComboSelChanged(WPARAM index) {
    CItem* item = FindItem(m_focused_item);
    if (!item || !item->m_editable || (item->m_type != PGIT_BOOL && item->m_type != PGIT_COMBO))
        return 0;
    if (item->m_type == PGIT_BOOL)
        item->m_value.bValue = index == 0;
    else
        item->m_value.nValue = static_cast<int>(index);
    item->m_value.undefined = false;
    ItemChanged(*item);
    DeleteEditControl();
    Repaint();
    return 0;
}

LRESULT CPropertyGrid::OnEditChanged(const std::string& text) {
    CItem* item = FindItem(m_focused_item);
    if (!item || !item->m_editable) {
        DeleteEditControl();
        return 0;
    }
    switch (item->m_type) {
    case PGIT_STRING:
        if (text != item->m_value.strValue || item->m_value.undefined) {
            item->m_value.strValue = text;
            item->m_value.undefined = false;
            ItemChanged(*item);
        }
        break;
    case PGIT_INTEGER:
    case PGIT_DOUBLE: {
        if (text.find_first_not_of(" \t") == std::string::npos)
            break; // an empty text changes nothing
        int n = 0;
        double d = 0.0;
        const bool ok = item->m_type == PGIT_INTEGER ? ParseInt(text, n) : ParseDouble(text, d);
        if (!ok) {
            // Close first: the message box takes the focus, which would end the edit a second time.
            DeleteEditControl();
            MessageBox("\"" + text + "\" is not " +
                           (item->m_type == PGIT_INTEGER ? std::string("a whole number") : std::string("a number")) +
                           ".\r\nThe value of " + item->m_name + " was not changed.",
                       {}, MB_OK | MB_ICONWARNING);
            Repaint();
            return 0;
        }
        const bool changed = item->m_value.undefined ||
                             (item->m_type == PGIT_INTEGER ? n != item->m_value.nValue : d != item->m_value.dValue);
        if (item->m_type == PGIT_INTEGER)
            item->m_value.nValue = n;
        else
            item->m_value.dValue = d;
        item->m_value.undefined = false;
        if (changed)
            ItemChanged(*item);
        break;
    }
    case PGIT_CUSTOM:
        if (item->m_pCustom && item->m_pCustom->OnItemEdited(text))
            ItemChanged(*item);
        break;
    default:
        return 0;
    }
    DeleteEditControl();
    Repaint();
    return 0;
}

LRESULT CPropertyGrid::OnDateChanged() {
    CItem* item = FindItem(m_focused_item);
    auto* calendar = dynamic_cast<CPropertyGridMonthCalCtrl*>(m_control.get());
    if (!item || item->m_type != PGIT_DATE || !calendar || !item->m_editable)
        return 0;
    item->m_value.dtValue = calendar->GetCurSel();
    item->m_value.undefined = false;
    ItemChanged(*item);
    DeleteEditControl();
    Repaint();
    return 0;
}

void CPropertyGrid::EditFocusedItem() {
    CItem* item = FindItem(m_focused_item);
    if (!item || !item->m_editable)
        return;
    CWnd* parent = GetParent();
    const unsigned id = item->m_id;
    const auto accepted = [this, id]() {
        if (CItem* edited = FindItem(id)) {
            edited->m_value.undefined = false;
            ItemChanged(*edited);
        }
    };
    switch (item->m_type) {
    case PGIT_CUSTOM:
        if (item->m_pCustom && item->m_pCustom->OnEditItem())
            ItemChanged(*item);
        break;
    case PGIT_TEXT: {
        CDynDialogEx dlg(parent);
        dlg.SetUseSystemButtons(FALSE);
        dlg.SetWindowTitle(item->m_name.c_str());
        dlg.SetFont(&m_fntNormal);
        std::string text = item->m_value.strValue;
        CRect rEdit(7, 7, 200, 100), rOk(56, 106, 106, 120), rCancel(110, 106, 160, 120);
        dlg.AddDlgControl("EDIT", text.c_str(),
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                              ES_AUTOHSCROLL | ES_WANTRETURN,
                          WS_EX_CLIENTEDGE, &rEdit, &text);
        dlg.AddDlgControl("BUTTON", m_strOk.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &rOk, nullptr, IDOK);
        dlg.AddDlgControl("BUTTON", m_strCancel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &rCancel, nullptr,
                          IDCANCEL);
        if (dlg.DoModal() == IDOK) {
            if (CItem* edited = FindItem(id)) {
                edited->m_value.strValue = text;
                accepted();
            }
        }
        break;
    }
    case PGIT_DATETIME: {
        CDynDialogEx dlg(parent);
        dlg.SetUseSystemButtons(FALSE);
        dlg.SetWindowTitle(item->m_name.c_str());
        dlg.SetFont(&m_fntNormal);
        // Both pickers work on the calendar value itself, so every date (also the ones before 1900) can be edited.
        COleDateTime date =
            item->m_value.dtValue.GetStatus() == COleDateTime::valid ? item->m_value.dtValue : COleDateTime();
        COleDateTime time = date;
        CRect rDate(7, 3, 60, 12), rTime(67, 3, 120, 12), rDatePick(7, 13, 60, 26), rTimePick(67, 13, 120, 26);
        CRect rOk(7, 37, 60, 51), rCancel(67, 37, 120, 51);
        dlg.AddDlgControl("STATIC", m_strDate.c_str(), WS_CHILD | WS_VISIBLE, 0, &rDate, nullptr);
        dlg.AddDlgControl("STATIC", m_strTime.c_str(), WS_CHILD | WS_VISIBLE, 0, &rTime, nullptr);
        dlg.AddDlgControl("SysDateTimePick32", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_RIGHTALIGN, 0, &rDatePick,
                          &date);
        dlg.AddDlgControl("SysDateTimePick32", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_RIGHTALIGN | DTS_TIMEFORMAT,
                          0, &rTimePick, &time);
        dlg.AddDlgControl("BUTTON", m_strOk.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &rOk, nullptr, IDOK);
        dlg.AddDlgControl("BUTTON", m_strCancel.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, &rCancel, nullptr,
                          IDCANCEL);
        if (dlg.DoModal() == IDOK) {
            if (CItem* edited = FindItem(id)) {
                edited->m_value.dtValue = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(),
                                                       time.GetMinute(), time.GetSecond());
                accepted();
            }
        }
        break;
    }
    case PGIT_FILE: {
        const std::string filter = item->m_options.empty() ? std::string() : item->m_options[0];
        CFileDialog dlg(true, nullptr, item->m_value.strValue.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                        filter.c_str(), parent);
        if (dlg.DoModal() == IDOK)
            if (CItem* edited = FindItem(id)) {
                edited->m_value.strValue = dlg.GetPathName();
                accepted();
            }
        break;
    }
    case PGIT_FOLDER: {
        CPropertyGridDirectoryPicker::m_strTitle = item->m_options.empty() ? std::string() : item->m_options[0];
        std::string folder = item->m_value.strValue;
        if (CPropertyGridDirectoryPicker::PickDirectory(folder, parent))
            if (CItem* edited = FindItem(id)) {
                edited->m_value.strValue = folder;
                accepted();
            }
        break;
    }
    case PGIT_COLOR: {
        CColorDialog dlg(item->m_value.clrValue, 0, parent);
        if (dlg.DoModal() == IDOK)
            if (CItem* edited = FindItem(id)) {
                edited->m_value.clrValue = dlg.GetColor();
                accepted();
            }
        break;
    }
    case PGIT_FONT: {
        CFontDialog dlg(&item->m_value.lfValue, CF_SCREENFONTS | CF_EFFECTS, parent);
        if (dlg.DoModal() == IDOK)
            if (CItem* edited = FindItem(id)) {
                dlg.GetCurrentFont(&edited->m_value.lfValue);
                accepted();
            }
        break;
    }
    default:
        break;
    }
    Repaint();
}

} // namespace Velt::Graphics
