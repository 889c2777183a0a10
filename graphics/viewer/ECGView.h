#pragma once
// The window that paints one ECG as a multi-lead strip: the rhythm ECG or its representative beat (the derived ECG
// chosen by index), optionally a second ECG drawn over it, annotation marks with a selection, a text in the upper
// right corner and the moving calipers. It owns no display settings: everything is read at paint time from the
// shared CECGViewOptions, and a change announced there repaints it. A left click, a context-menu request, the
// "Display Options" choice and the wheel are published as signals; the view maps no click to a time itself
// (derived views that edit beats do, through GetECGRect and GetCurrentCECG).

#include "graphics/options/ECGViewOptions.h"
#include "graphics/viewer/MovingCalipers.h"
#include "model/ECG.h"
#include "model/ECGAnnotationSet.h"
#include "model/TemplateECG.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

#include <boost/signals2/signal.hpp>

#include <string>
#include <vector>

namespace Velt::Graphics {

class CECGView : public Velt::Platform::CView {
public:
    static constexpr Velt::Platform::UINT kDisplayOptionsCommand = 32806;
    static constexpr Velt::Platform::UINT kFirstLeadCommand = 32807;
    static constexpr Velt::Platform::UINT kStandardOrderCommand = 33005;

    explicit CECGView(CECGViewOptions& options);
    ~CECGView() override;

    // Shows main (rhythm data) with its derived ECG at index, second with its derived ECG at secondIndex over it,
    // and repaints. The objects are borrowed until the next Display or the view's end.
    virtual void Display(Velt::CECG* main, Velt::CECG* second, int index, int secondIndex,
                         Velt::CTemplatesContainer* templates);
    // The annotations shown with the main ECG (main true) or its derived ECG; a null set changes nothing.
    void Display(Velt::CECGAnnotationSet* set, bool main);
    void Display(Velt::CECGAnnotationSet* set, Velt::CECGAnnotation* annotation, bool main);
    // Selects the given annotations and everything below each of them in the set's tree.
    void Display(Velt::CECGAnnotationSet* set, std::vector<Velt::CECGAnnotation*> annotations, bool main);

    virtual void InvalidateFromChange(CHANGE_TYPE change);
    // Repaints the whole view now.
    void Invalidate();

    // The rhythm ECG or its derived ECG, as the options choose (main); the superimposed one (not main).
    Velt::CECG* GetCurrentCECG(bool main) const;
    Velt::Platform::CRect GetECGRect() const { return m_ECGRect; }
    void SetUpperRightText(const std::string& text) { m_UpperRightText = text; }
    void SetEmptyRhythmMsg(const std::string& text) { m_EmptyRhythmMsg = text; }
    void SetEmptyRepBeatMsg(const std::string& text) { m_EmptyRepBeatMsg = text; }
    const std::vector<Velt::CECGAnnotation*>& GetSelection() const { return m_Selection; }
    CMovingCalipers& Calipers() { return m_Calipers; }
    // The id passed to NotifyChange for the view's own changes (-1 before OnInitialUpdate).
    int ListenerId() const { return m_Listener.Index(); }

    void OnInitialUpdate() override;
    void OnRButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    // The scales and the first lead the view shows.
    // The rectangles of the annotation labels the last paint drew.
    const std::vector<Velt::Platform::CRect>& LabelsDrawn() const { return m_LabelsDrawn; }
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

    boost::signals2::signal<void(unsigned)> m_ClickSignal;
    boost::signals2::signal<void(unsigned, Velt::Platform::CPoint)> m_ContextMenuSignal;
    boost::signals2::signal<void()> m_OptionsSignal;
    boost::signals2::signal<void(unsigned, short, Velt::Platform::CPoint)> m_MouseWheelSignal;

protected:
    void InitView();
    void OnDraw(Velt::Platform::CDC* dc) override;
    Velt::CECGAnnotationSet* GetCurrentAnnotations() const;
    void DisplayUpperRightText(Velt::Platform::CDC* dc, Velt::Platform::CRect rect);
    // The lead order menu (or the long-lead menu) at a lead label; true when a menu was shown.
    bool ChangeLeadsOrder(Velt::Platform::CPoint point);

    Velt::Platform::BOOL OnEraseBkgnd(Velt::Platform::CDC*) override { return Velt::Platform::TRUE; }
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnLButtonUp(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnMouseMove(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnContextMenu(Velt::Platform::CWnd* wnd, Velt::Platform::CPoint point) override;
    Velt::Platform::BOOL OnMouseWheel(Velt::Platform::UINT flags, short delta, Velt::Platform::CPoint point) override;

    CECGViewOptions& m_Options;
    bool m_bBackground = true;
    CMovingCalipers m_Calipers;
    Velt::CECG* m_pECG = nullptr;
    Velt::CECG* m_pSecondECG = nullptr;
    Velt::CECG* m_pDerivedECG = nullptr;
    Velt::CECG* m_pSecondDerivedECG = nullptr;
    Velt::CTemplatesContainer* m_pTemplates = nullptr;
    std::vector<Velt::Platform::CRect> m_LabelsDrawn;
    std::vector<std::string> m_LabelTexts;
    int m_iLabelsOverTrace = 0;
    CChangeListenerConnection m_Listener;
    Velt::Platform::CMenu m_PopupMenu;
    std::string m_UpperRightText;
    Velt::Platform::CRect m_ECGRect;
    std::string m_EmptyRhythmMsg;
    std::string m_EmptyRepBeatMsg;
    Velt::CECGAnnotationSet* m_pAnnotations = nullptr;
    Velt::CECGAnnotationSet* m_pDerivedAnnotations = nullptr;
    std::vector<Velt::CECGAnnotation*> m_Selection;

private:
    void StoreAnnotationSet(Velt::CECGAnnotationSet* set, bool main);
    void Paint(Velt::Platform::CDC& dc);
    // Tells the options' listeners of the scale a paint adjusted, once the paint is over.
    void AnnounceScaleAdjusted();
    bool m_bScaleAnnouncePending = false;
    bool ChangeLongLead(Velt::Platform::CPoint point);
    Velt::Platform::UINT TrackLeadMenu(Velt::Platform::CMenu& menu, Velt::Platform::CPoint point);
};

} // namespace Velt::Graphics
