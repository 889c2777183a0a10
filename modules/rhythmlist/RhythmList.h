#pragma once
// The rhythms page: over the whole recording, the trend of the mean RR interval (or of the mean heart rate) with a
// band of its beat-to-beat spread, and on top of it the rhythm episodes of one category as coloured bars. Episodes
// selected with the mouse go to the other pages; a right click edits the recording from the plot or picks the
// current time, which the page also follows.

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "framework/HiddenPageData.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "modules/rhythmlist/GraphView.h"
#include "modules/rhythmlist/RhythmData.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

namespace Velt {
class CHolter;
}

namespace Velt::RhythmList {

class CRhythmList;

// "Rhythms Page Options": works on a copy of the page's record and gives it back only when OK passes every check.
class CRhythmListOptionsDialog : public Velt::Platform::CDialog {
public:
    static constexpr unsigned kScroll = 6007, kMinutes = 6008, kMaxRR = 6009, kMaxHR = 6010, kNoise = 6011,
                              kMaxDuration = 6012, kAverage = 6013, kContext = 6014;

    CRhythmListOptionsDialog(CRhythmListOptions* options, Velt::Platform::CWnd* parent);
    Velt::Platform::CEdit& Edit(unsigned id);
    Velt::Platform::CButton& Check(unsigned id);

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CRhythmListOptions* m_pOptions;
    CRhythmListOptions m_Copy;
    Velt::Platform::CButton m_AxisGroup, m_YGroup, m_DataGroup, m_Scroll, m_Noise, m_Context, m_Ok, m_Cancel;
    Velt::Platform::CEdit m_Minutes, m_MaxRR, m_MaxHR, m_MaxDuration, m_Average;
    Velt::Platform::CStatic m_Texts[7];
};

// The menu command "Options" / "Rhythms": the page's options dialog.
class CRhythmListOptionsModule : public Velt::Framework::CCommandModule {
public:
    CRhythmListOptionsModule() : CCommandModule("RhythmListOptions") {
        m_sMenuName = "Options";
        m_iMenuPosition = 3;
        m_sMenuItemName = "Rhythms";
        m_iMenuItemPosition = 11;
        m_bMenuItemSeparatorBefore = false;
    }
    void SetPage(CRhythmList* page) { m_pPage = page; }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI*) override {}

private:
    CRhythmList* m_pPage = nullptr;
};

class CRhythmList : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kGraphId = 6000, kTrendTextId = 6002, kRhythmTextId = 6003, kCategoryId = 6004,
                              kTrendId = 6005, kOptionsId = 6006, kZoomId = 6015, kHideId = 6016, kZoom24Id = 6017;
    static constexpr const char* kName = "Rhythms";
    // Recordings longer than 36 hours get the 24-hour zoom and the second zoom layer.
    static constexpr std::int64_t kLongRecordingMs = 129600000;

    CRhythmList();
    ~CRhythmList() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    bool OnInitDialog() override;
    void OnPaint() override;
    void OnShowWindow(Velt::Platform::BOOL show, Velt::Platform::UINT status) override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // Used by the plot.
    CHolter* Recording() const { return m_pHolter; }
    CRhythmListOptions& Options() { return m_Options; }
    bool IsInCategory(int type) const { return Velt::RhythmList::IsInCategory(m_iCategory, type); }
    Velt::Platform::COLORREF SelectedRegionColor();
    void SendCurrentTime();
    void SyncMinutesToShow();
    int SelectEpisodes(const std::vector<CRhythmBar>& hits);
    void ResetSelection();
    bool CanAddRhythm(int type);
    // The detailed-analysis segment is offered on recordings longer than a day without the standard beat detection,
    // up to five segments.
    bool CanMarkSegment();
    bool IsBeatDetectionDone();
    void RunEditCommand(unsigned command, double start, double end);

    // Editing from the plot.
    void AddNoiseRegion(float start, float end);
    void AddRhythmAnnotation(int type, double start, double end);
    void DeleteSelectedRhythms();
    void AddDetailedAnalysisSegment(double start, double end);

    void OnOptions();
    void BuildTrend();
    void UpdatePlot();
    void FillCategoryCombo();
    bool LoadOptions();
    bool SaveOptions();

    CGraphView& Graph() { return m_Graph; }
    const STrendSeries& Series() const { return m_Series; }
    const std::vector<Position>& SelectedEpisodes() const { return m_Selected; }
    Velt::Platform::CComboBox& CategoryList() { return m_Categories; }
    Velt::Platform::CComboBox& TrendList() { return m_Trend; }
    Velt::Platform::CButton& HideButton() { return m_Hide; }
    Velt::Platform::CButton& ZoomButton() { return m_Zoom; }
    Velt::Platform::CButton& OptionsButton() { return m_OptionsButton; }
    int Category() const { return m_iCategory; }
    const std::string& OptionsPath() const { return m_sOptionsPath; }
    // What a window test reads: the legend's top and the bottom of its last line, in the page.
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

private:
    void OnNewRecording();
    void UpdateControls();
    void ApplyZoom();
    void LayoutControls();
    void UpdateBars();
    void DrawLegend(Velt::Platform::CDC& dc);
    // The height of one line of the legend; it has kLegendRows of them.
    int LegendRowStep() const;
    static constexpr int kLegendRows = 5;
    void OnZoom();
    void OnZoom24h();
    void OnHideButtons();
    void OnTrendModeChanged();
    void OnCategoryChanged();
    void UpdateEditable();
    Velt::Editing::CHolterStatus Status();
    void Announce(Velt::Editing::CChangedDataDetails& record);

    std::string m_sOptionsPath;
    CHolter* m_pHolter = nullptr;
    std::int64_t m_iLengthMs = 0;
    bool m_bRebuild = true;
    // The trend given back while the page is hidden: its rebuild takes it again.
    Velt::Framework::CHiddenPageData m_Hidden;
    CRhythmListOptions m_Options;
    STrendSeries m_Series;
    // The heart rates of the trend drawn in heart-rate mode (from m_Series.meanRR).
    std::vector<int> m_Rates;
    std::vector<Position> m_Selected;
    int m_iCategory = RC_ALL;
    int m_iTrendMode = 0;
    std::vector<int> m_Order;
    bool m_bLong = false;
    Velt::Platform::CPoint m_Legend{0, 0};

    CGraphView m_Graph;
    Velt::Platform::CComboBox m_Categories, m_Trend;
    Velt::Platform::CStatic m_TrendText, m_RhythmText;
    Velt::Platform::CButton m_OptionsButton, m_Zoom, m_Zoom24, m_Hide;
    Velt::Platform::CFont m_Font;
    Velt::Platform::CToolTipCtrl m_ToolTips;
    CRhythmListOptionsModule m_OptionsModule;
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::RhythmList
