#pragma once
// "Adjust Detection Position": a short ECG with its annotations in an ECG container, in which the user moves one
// annotation sample by sample with the keyboard (beat mode, the strip editor's use), or, in measures mode, steps
// through families of beats (first, previous, next, last, automatic playback) and places, drags and deletes their
// fiducial markers. What a change means is the owner's: the dialog signals (through its CBeatAdjustment).

#include "graphics/controls/PropertyGrid.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/viewer/ECGContainerWnd.h"
#include "modules/stripeditor/BeatAdjustment.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "vcore/ShortCutKeys.h"

#include <memory>
#include <string>

class QObject;

namespace Velt::StripEditor {

class CDlgBeatEditing : public Velt::Platform::CDialog {
public:
    enum : unsigned {
        IDC_INFO = 101,
        IDC_GRID_FRAME = 102,
        IDC_CONTAINER = 103,
        IDC_PLAY_DELAY = 1001,
        IDC_AUTOPLAY_GROUP = 1002,
        IDC_PLAY_DELAY_LABEL = 1003,
        kPlayTimer = 1,
        ID_INSERT_MARKER = 40002, // + place in the marker order
        ID_DELETE_MARKER = 40102,
        ID_DELETE_ALL_MARKERS = 40103,
        ID_CANCEL_MARKER = 40104,
    };

    CDlgBeatEditing(CECG* ecg, CECGAnnotation* caller, const Graphics::CECGViewOptions& options,
                    const Velt::Core::CShortCutKeys& keys, ANNOTATION_MODE mode, bool templateTitle,
                    Velt::Platform::CWnd* parent, int familyIndex, int familyCount, bool readOnly, int playDelayMs);
    ~CDlgBeatEditing() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // A key pressed anywhere in the dialog: true when it triggered one of the dialog's features.
    bool HandleKey(int virtualKey, char modifiers);
    // The mouse on the ECG (points in the view's client coordinates; measures mode). True when consumed.
    bool OnViewMouse(unsigned message, Velt::Platform::CPoint point);
    // The lead strip under a point of the view, with its lead; false for none. With the view showing one combined
    // trace (superimposed), the vector magnitude over the whole ECG area.
    bool LeadAt(Velt::Platform::CPoint point, CLeadID& lead, Velt::Platform::CRect& rect) const;
    // Pixels per sample of a lead strip.
    double Scale(const Velt::Platform::CRect& rect) const;
    // The height of the lead's trace at a sample in its strip; the strip's middle where the ECG has no such lead or
    // sample (the combined trace).
    int TraceHeight(double sample, const CLeadID& lead, const Velt::Platform::CRect& rect) const;
    // The marker whose box holds the point on the lead (that marker then bounds a drag); null for none.
    CECGAnnotationPtr HitTest(Velt::Platform::CPoint point, const CLeadID& lead, const Velt::Platform::CRect& rect);
    // The family buttons and the play button, as the toolbar calls them.
    void GoToFamily(int index);
    void TogglePlay();

    CBeatAdjustment& Adjustment() { return m_Adjustment; }
    Graphics::CECGContainerWnd& Container() { return *m_pContainer; }
    // The dialog's own copy of the view options, which its container shows.
    Graphics::CECGViewOptions& ViewOptions() { return m_Options; }
    Velt::Platform::CStatic& InformationLine() { return m_Info; }
    // The measures of the family shown (measures mode).
    Graphics::CPropertyGrid& MeasuresGrid() { return m_Grid; }
    Velt::Platform::CComboBox& PlayDelayList() { return m_PlayDelay; }
    int PlayDelay() const { return m_iPlayDelay; }
    void RefreshInformation();

protected:
    void BuildDialog() override;
    void OnTimer(Velt::Platform::UINT_PTR id) override;
    Velt::Platform::BOOL OnCommand(Velt::Platform::WPARAM wParam, Velt::Platform::LPARAM lParam) override;

private:
    void UpdatePlayButton();
    // The grid's sections: the derived measures of the visible leads (or of the combined trace).
    void FillMeasuresGrid();
    void PlaceMeasuresControls();
    // A change of the view options: a new scale centres the current annotation; in measures mode, switching
    // between separate leads and the combined trace drops the current marker.
    void OnViewChange(Graphics::CHANGE_TYPE change);

    CBeatAdjustment m_Adjustment;
    CECG* m_pECG;
    Graphics::CECGViewOptions m_Options;
    Graphics::CChangeListenerConnection m_OptionsConnection;
    bool m_bVectorMagnitude = false;
    Velt::Core::CShortCutKeys m_Keys;
    std::unique_ptr<Graphics::CECGContainerWnd> m_pContainer;
    bool m_bTemplateTitle;
    int m_iPlayDelay;
    unsigned m_nPlayButton = 0;
    Velt::Platform::CButton m_Ok, m_Cancel, m_Group;
    Velt::Platform::CStatic m_Info, m_DelayLabel;
    Velt::Platform::CComboBox m_PlayDelay;
    Graphics::CPropertyGrid m_Grid;
    QObject* m_pKeyFilter = nullptr;
    bool m_bDragging = false;
    int m_iDragOffset = 0;
    int m_iLastX = 0;
    Velt::Platform::CRect m_DragRect;
};

} // namespace Velt::StripEditor
