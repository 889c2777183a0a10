/*
 * Puts the toolbar, view, start box and two scroll bars together in one window and keeps them in
 * step with the shared options. Create must come first: it makes the child windows at zero size
 * and connects the signals. Display then places the visible children and hands them the ECG. A
 * change of the options comes back through UpdateStartPos, which rewrites the start box. The
 * options dialog works on copies and writes them back, followed by one notification, only on OK.
 */
#include "graphics/viewer/ECGContainerWnd.h"

#include "graphics/dialogs/VGraphicsStringTable.h"
#include "model/MedianECG.h"

#include <cstdio>

using namespace Velt::Platform;

namespace Velt::Graphics {

namespace {

// The static is built on first use, so pages can be installed during the start-up of another unit,
// whatever the order of initialisation.
CECGContainerWnd::OptionsPages& InstalledPages() {
    static CECGContainerWnd::OptionsPages pages;
    return pages;
}

} // namespace

void CECGContainerWnd::SetOptionsPages(OptionsPages pages) {
    InstalledPages() = std::move(pages);
}

CECGContainerWnd::CECGContainerWnd(CECGViewOptions& options)
    : m_Options(options), m_Toolbar(options), m_HorizontalBar(options), m_VerticalBar(options) {}

// The non-null view keeps Create from making one, and the cleared flag keeps OnDestroy from
// destroying a window that belongs to the caller.
CECGContainerWnd::CECGContainerWnd(CECGViewOptions& options, CECGView* view)
    : m_Options(options), m_Toolbar(options), m_HorizontalBar(options), m_VerticalBar(options), m_pView(view),
      m_bOwnsView(false) {}

CECGContainerWnd::~CECGContainerWnd() {
    // The toolbar keeps its state when the window goes, also when nobody destroyed the window before.
    if (IsWindow())
        DestroyWindow();
    // The connected functions hold this object, while the options and a caller's view can outlive
    // it, so the connections must end here.
    m_Connections.clear();
    m_Listener.Disconnect();
}

bool CECGContainerWnd::Create(CWnd* parent, bool showToolbar, bool showHorizontal, bool showVertical, int id,
                              const std::string& configPath) {
    // The size is zero because SetPos and Display give the container and its children their places
    // later.
    if (!CWnd::Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent, 0))
        return false;
    m_Listener = m_Options.ConnectForChanges([this](CHANGE_TYPE change) { UpdateStartPos(change); });
    if (!m_pView) {
        m_pOwnView = std::make_unique<CECGView>(m_Options);
        m_pView = m_pOwnView.get();
        m_pView->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, static_cast<UINT>(id));
        // A view made directly gets no initial update from a framework, so it is called by hand
        // once the window exists.
        m_pView->OnInitialUpdate();
    }
    // For a caller's view only the signals are connected here, so its window need not exist yet.
    m_Connections.emplace_back(m_pView->m_ClickSignal.connect([this](unsigned viewId) { ClickView(viewId); }));
    m_Connections.emplace_back(m_pView->m_ContextMenuSignal.connect(
        [this](unsigned viewId, CPoint point) { ClickContestMenu(viewId, point); }));
    m_Connections.emplace_back(m_pView->m_OptionsSignal.connect([this] { ShowOptionsDialog(); }));
    m_Connections.emplace_back(m_pView->m_MouseWheelSignal.connect(
        [this](unsigned flags, short delta, CPoint point) { MouseWheel(flags, delta, point); }));
    m_bShowToolbar = showToolbar;
    m_bShowHorizontal = showHorizontal;
    m_bShowVertical = showVertical;

    if (!m_StartBox.Create("", WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | ES_READONLY, CRect(0, 0, 0, 0), this,
                           0))
        return false;
    LOGFONT lf = CFont::FromStock(SYSTEM_FONT)->LogFont();
    // A width of 0 lets the system choose the width that suits the height. The font is a member
    // because the edit control uses it without owning it.
    lf.lfHeight = 13;
    lf.lfWidth = 0;
    lf.lfWeight = 400;
    SetFaceName(lf, "Arial");
    m_StartBoxFont.CreateFontIndirect(&lf);
    m_StartBox.SetFont(&m_StartBoxFont, TRUE);

    m_Toolbar.OnCreate(this);
    m_Connections.emplace_back(m_Toolbar.m_SettingsSignal.connect([this] { ShowOptionsDialog(); }));
    if (!configPath.empty())
        m_Toolbar.SetConfigPath(configPath);
    // The first argument tells the bars apart: 0 for the bottom one, 1 for the right one.
    m_HorizontalBar.OnCreate(0, this);
    m_VerticalBar.OnCreate(1, this);
    return true;
}

void CECGContainerWnd::OnDestroy() {
    if (m_bOwnsView && m_pView && m_pView->IsWindow())
        m_pView->DestroyWindow();
    // The toolbar writes its state file as its window goes.
    if (m_Toolbar.IsWindow())
        m_Toolbar.DestroyWindow();
    // The start box uses this font, so it is released only when the container's window goes.
    m_StartBoxFont.DeleteObject();
}

// ---- showing ----

void CECGContainerWnd::Display(Velt::CECG* ecg, const std::string& header, Velt::CECG* second, int index,
                               int secondIndex, unsigned long headerColour, int headerFontHeight,
                               Velt::CTemplatesContainer* templates) {
    // Without an ECG or a window nothing changes, and the previous display stays.
    if (!ecg || !IsWindow())
        return;
    // r shrinks as the bars take their share, and the view gets what remains. With all bars shown
    // in an 800 by 600 client, the toolbar takes the top 40, the horizontal bar runs from 150 to
    // 782 in the bottom 18, the vertical bar from 40 to 582 in the right 18, and the view gets 782
    // by 542. The bottom must be cut before the vertical bar reads it.
    CRect r = GetClientRect();
    const int left = r.left, width = r.right, bottom = r.bottom;
    if (m_bShowToolbar) {
        m_Toolbar.SetPos(CRect(0, 0, width - left + (m_bShowVertical ? kBarSize : 0), kToolbarHeight));
        r.top += kToolbarHeight;
        m_Toolbar.SetHeaderInfo(header, static_cast<COLORREF>(headerColour), headerFontHeight);
    }
    if (m_bShowHorizontal) {
        m_StartBox.MoveWindow(left, bottom - 16, 150, 16);
        r.bottom -= kBarSize;
        m_HorizontalBar.SetPos(CRect(left + 150, bottom - kBarSize, width - kBarSize, bottom));
    }
    if (m_bShowVertical) {
        m_VerticalBar.SetPos(CRect(width - kBarSize, r.top, width, r.bottom));
        r.right -= kBarSize;
        m_VerticalBar.Display(ecg, index);
    } else {
        // A hidden bar forgets the ECG, which the page may release while the bar still follows the options.
        m_VerticalBar.Display(nullptr, 0);
    }
    m_HorizontalBar.ShowWin(m_bShowHorizontal);
    m_StartBox.ShowWindow(m_bShowHorizontal ? SW_SHOW : SW_HIDE);
    m_VerticalBar.ShowWin(m_bShowVertical);

    // An index that is negative or past the derived ECGs gives the toolbar a null pointer instead
    // of a failed look-up.
    Velt::CMedianECG* derived = index >= 0 && static_cast<std::size_t>(index) < ecg->GetDerivedECGCount()
                                    ? ecg->GetDerivedECG(static_cast<unsigned>(index))
                                    : nullptr;
    m_Toolbar.ShowWin(m_bShowToolbar, ecg, derived);
    if (m_pView) {
        m_pView->MoveWindow(r.left, r.top, r.Width(), r.Height(), TRUE);
        m_pView->Display(ecg, second, index, secondIndex, templates);
    }
    if (m_bShowHorizontal) {
        m_StartBox.SetWindowText(StartText());
        m_HorizontalBar.Display(ecg, index);
    } else {
        m_HorizontalBar.Display(nullptr, 0);
    }
}

void CECGContainerWnd::Display(Velt::CECG* ecg, int index, const std::string& header, unsigned long headerColour,
                               int headerFontHeight, Velt::CTemplatesContainer* templates) {
    Display(ecg, header, nullptr, index, 0, headerColour, headerFontHeight, templates);
}

// The container's own view exists only after Create. Before that, this call and the similar ones
// below are dropped, not kept for later.
void CECGContainerWnd::Display(Velt::CECGAnnotationSet* set, bool main) {
    if (m_pView)
        m_pView->Display(set, main);
}

void CECGContainerWnd::Display(Velt::CECGAnnotationSet* set, Velt::CECGAnnotation* annotation, bool main) {
    if (m_pView)
        m_pView->Display(set, annotation, main);
}

void CECGContainerWnd::Display(Velt::CECGAnnotationSet* set, std::vector<Velt::CECGAnnotation*> annotations,
                               bool main) {
    if (m_pView)
        m_pView->Display(set, std::move(annotations), main);
}

unsigned CECGContainerWnd::AddButton(HICON icon, const std::string& toolTip, int position,
                                     boost::function<void()> onClick, boost::function<void(CCmdUI*)> onUpdate) {
    return m_Toolbar.AddButton(std::move(icon), toolTip, position, std::move(onClick), std::move(onUpdate));
}

void CECGContainerWnd::SetUpperRightText(const std::string& text) {
    if (m_pView)
        m_pView->SetUpperRightText(text);
}

void CECGContainerWnd::SetEmptyRhythmMsg(const std::string& text) {
    if (m_pView)
        m_pView->SetEmptyRhythmMsg(text);
}

void CECGContainerWnd::SetEmptyRepBeatMsg(const std::string& text) {
    if (m_pView)
        m_pView->SetEmptyRepBeatMsg(text);
}

// Moves the container only; the children keep their places until the next Display lays them out.
void CECGContainerWnd::SetPos(CRect rect) {
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), TRUE);
}

// ---- the start position ----

std::string CECGContainerWnd::StartText() {
    char text[128];
    // The loaded text is the format and gets one double, so it needs one floating-point
    // conversion: 2500 ms is passed as 2.5. Longer results are cut to the buffer.
    std::snprintf(text, sizeof text, LoadGraphicsString(GraphicsText::kStartingPos).c_str(),
                  m_Options.ActiveViewOptions()->ECGStartMillisec / 1000.0);
    return text;
}

void CECGContainerWnd::UpdateStartPos(CHANGE_TYPE change) {
    const CViewOptions& view = *m_Options.ActiveViewOptions();
    // In speed mode, with the rhythm inactive and a style other than the standard one, the box is
    // emptied.
    const bool noStart = view.bSpeedMode && !m_Options.bRhythmActive && view.ViewStyle != VS_STANDARD;
    m_StartBox.SetWindowText(noStart ? std::string() : StartText());
    // After a change of scale the view gets the keyboard focus back from the control that made the
    // change.
    if (change == CT_SCALE && m_pView && m_pView->IsWindow())
        m_pView->SetFocus();
}

// ---- the display options sheet ----

void CECGContainerWnd::ShowOptionsDialog() {
    CPropertySheet sheet(LoadGraphicsString(GraphicsText::kSettingsDialog), this);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    CECGDrawOptions& active = *m_Options.ActiveECGDrawOptions();
    // The pages edit these copies by reference, so the copies are declared before the pages and
    // outlive them.
    SDisplayOptionsCopies copies{active.GridOptions, active.ViewOptions, active.SignalOptions, active.AnnOptions,
                                 Velt::Core::CVeltColorref(active.SelectedAnnotationColor, RGB(255, 255, 255), 40)};
    // The sheet gets plain pointers, so this list must hold the pages until DoModal has returned.
    // Without an installed factory it stays empty.
    std::vector<std::unique_ptr<CPropertyPage>> pages;
    if (const OptionsPages& factory = InstalledPages())
        pages = factory(copies);
    for (const auto& page : pages)
        sheet.AddPage(page.get());
    if (sheet.DoModal() != IDOK)
        return;
    m_Options.SetGridOptions(copies.grid);
    m_Options.SetSignalOptions(copies.signal);
    m_Options.SetAnnotationOptions(copies.annotations);
    m_Options.SetSelectedAnnotationColor(copies.selectedColour.GetSolidColor());
    m_Options.SetActiveViewOptions(copies.view);
    // Comes after the setters, so the listeners it tells find every section already written.
    m_Options.NotifyChange(ListenerId(), CT_OPTIONS);
}

} // namespace Velt::Graphics
