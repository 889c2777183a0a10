#pragma once
// The ready-made ECG viewer that pages embed: the toolbar across the top, the ECG view in the middle, a time scroll
// bar with a read-only start-position box at the bottom and a lead scroll bar on the right. All share one
// CECGViewOptions that the page owns (and that must outlive the container). The container lays its children out on
// each Display, opens the display options sheet, passes the view's click, context-menu and wheel signals on to the
// page, and hands the page's buttons to the toolbar.

#include "graphics/options/AnnModesOptions.h"
#include "graphics/viewer/ECGScrollBar.h"
#include "graphics/viewer/ECGToolbarDlg.h"
#include "graphics/viewer/ECGView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"
#include "vcore/VeltColorref.h"

#include <boost/signals2/connection.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velt::Graphics {

// The working copies the display options sheet edits; OK writes them back.
struct SDisplayOptionsCopies {
    CGridOptions grid;
    CViewOptions view;
    CSignalOptions signal;
    CAnnModesOptions annotations;
    Velt::Core::CVeltColorref selectedColour;
};

class CECGContainerWnd : public Velt::Platform::CWnd {
public:
    static constexpr int kToolbarHeight = 40;
    static constexpr int kBarSize = 18;

    // The pages of the display options sheet (display, annotation, signal and grid options) over the copies; the
    // library of the option pages installs the factory. The pages belong to the caller of the factory.
    using OptionsPages =
        std::function<std::vector<std::unique_ptr<Velt::Platform::CPropertyPage>>(SDisplayOptionsCopies& copies)>;
    static void SetOptionsPages(OptionsPages pages);

    explicit CECGContainerWnd(CECGViewOptions& options);
    // A view made by the caller (a derived view); its owner creates its window, with this container as parent and
    // the container's control id, and calls its OnInitialUpdate after Create.
    CECGContainerWnd(CECGViewOptions& options, CECGView* view);
    ~CECGContainerWnd() override;

    bool Create(Velt::Platform::CWnd* parent, bool showToolbar, bool showHorizontal, bool showVertical, int id,
                const std::string& configPath);
    using Velt::Platform::CWnd::Create;

    void Display(Velt::CECG* ecg, const std::string& header, Velt::CECG* second, int index, int secondIndex,
                 unsigned long headerColour, int headerFontHeight, Velt::CTemplatesContainer* templates);
    void Display(Velt::CECG* ecg, int index, const std::string& header, unsigned long headerColour,
                 int headerFontHeight, Velt::CTemplatesContainer* templates);
    void Display(Velt::CECGAnnotationSet* set, bool main);
    void Display(Velt::CECGAnnotationSet* set, Velt::CECGAnnotation* annotation, bool main);
    void Display(Velt::CECGAnnotationSet* set, std::vector<Velt::CECGAnnotation*> annotations, bool main);

    unsigned AddButton(HICON icon, const std::string& toolTip, int position, boost::function<void()> onClick,
                       boost::function<void(Velt::Platform::CCmdUI*)> onUpdate);
    bool DeleteButton(unsigned id) { return m_Toolbar.DeleteButton(id); }
    bool UpdateButton(unsigned id, HICON icon, const std::string& toolTip) {
        return m_Toolbar.UpdateButton(id, std::move(icon), toolTip);
    }
    int GetButtonCount() const { return m_Toolbar.GetButtonCount(); }
    void UpdateControlsState(Velt::Platform::CWnd* target, int disableIfNoHandler) {
        m_Toolbar.UpdateDlgControls(target, disableIfNoHandler);
    }
    void SetHeaderInfo(const std::string& text, unsigned long colour, int fontHeight) {
        m_Toolbar.SetHeaderInfo(text, static_cast<Velt::Platform::COLORREF>(colour), fontHeight);
    }
    void OnChangeECG() { m_Toolbar.OnChangeECG(); }
    void SetUpperRightText(const std::string& text);
    void SetEmptyRhythmMsg(const std::string& text);
    void SetEmptyRepBeatMsg(const std::string& text);
    void ShowToolbar(bool show) { m_bShowToolbar = show; }
    bool ShowToolbar() const { return m_bShowToolbar; }
    void ShowScroolbar(bool horizontal, bool vertical) {
        m_bShowHorizontal = horizontal;
        m_bShowVertical = vertical;
    }
    bool ShowScroolbarH() const { return m_bShowHorizontal; }
    bool ShowScroolbarV() const { return m_bShowVertical; }
    void SetPos(Velt::Platform::CRect rect);
    void ShowOptionsDialog();

    CECGView* GetView() const { return m_pView; }
    CECGToolbarDlg& Toolbar() { return m_Toolbar; }
    CECGScrollBar& HorizontalBar() { return m_HorizontalBar; }
    CECGScrollBar& VerticalBar() { return m_VerticalBar; }
    Velt::Platform::CEdit& StartBox() { return m_StartBox; }
    int ListenerId() const { return m_Listener.Index(); }

    boost::signals2::signal<void(unsigned)> m_ClickSignal;
    boost::signals2::signal<void(unsigned, Velt::Platform::CPoint)> m_ContextMenuSignal;
    boost::signals2::signal<void(unsigned, short, Velt::Platform::CPoint)> m_MouseWheelSignal;

protected:
    void OnDestroy() override;
    void UpdateStartPos(CHANGE_TYPE change);
    void ClickView(unsigned id) { m_ClickSignal(id); }
    void ClickContestMenu(unsigned id, Velt::Platform::CPoint point) { m_ContextMenuSignal(id, point); }
    void MouseWheel(unsigned flags, short delta, Velt::Platform::CPoint point) {
        m_MouseWheelSignal(flags, delta, point);
    }

private:
    std::string StartText();

    CECGViewOptions& m_Options;
    CECGToolbarDlg m_Toolbar;
    CECGScrollBar m_HorizontalBar;
    bool m_bShowHorizontal = false;
    CECGScrollBar m_VerticalBar;
    bool m_bShowVertical = false;
    Velt::Platform::CEdit m_StartBox;
    std::unique_ptr<CECGView> m_pOwnView;
    CECGView* m_pView = nullptr;
    bool m_bShowToolbar = false;
    bool m_bOwnsView = true;
    Velt::Platform::CFont m_StartBoxFont;
    CChangeListenerConnection m_Listener;
    std::vector<boost::signals2::scoped_connection> m_Connections;
};

} // namespace Velt::Graphics
