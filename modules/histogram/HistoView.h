#pragma once
// The histogram page: how the RR intervals, the ratios of consecutive intervals or a measure of the beat families
// are distributed, as a bar chart with one bar per bin. A row of lists above the chart chooses the variable, the
// label filter, the lead and the period; selecting bars sends their beats to the editor page, and the context menu
// on the selection relabels, deletes or surrounds them with a noise region.

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "framework/HiddenPageData.h"
#include "model/LeadID.h"
#include "modules/histogram/GraphView.h"
#include "modules/histogram/HistogramData.h"
#include "platform/ui/Controls.h"

#include <memory>
#include <string>
#include <vector>

namespace Velt {
class CBeatsFamily;
class CHolter;
class CFamilyMeasuresManager;
} // namespace Velt

namespace Velt::HistoView {

// The menu command "Options" / "Histograms": the options dialog on the page's option file.
class CHistogramOptionsModule : public Velt::Framework::CCommandModule {
public:
    CHistogramOptionsModule();
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI*) override {}

private:
    std::string m_sOptionsPath;
};

class CHistoView : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kGraphId = 6000, kVariableId = 6001, kLabelFilterId = 6002, kLabelFilterTextId = 6005,
                              kVariableTextId = 6006, kOptionsId = 6007, kResetId = 6013, kLeadTextId = 6017,
                              kPeriodTextId = 6019, kPeriodId = 6020, kToggleId = 6021, kLeadId = 260;
    static constexpr const char* kName = "Histograms";

    CHistoView();
    ~CHistoView() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    bool OnInitDialog() override;
    void OnPaint() override;
    void OnShowWindow(Velt::Platform::BOOL show, Velt::Platform::UINT status) override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // Selection and editing, started by the chart.
    void ShowRange(float low, float high);
    void ShowAllBeatsSorted(float low, float high);
    // The families of the shown period whose measure lies in [low, high), in bin order.
    std::vector<CBeatsFamily*> CollectFamiliesInRange(float low, float high);
    void OnResetSelection();
    std::vector<Position> CollectBeats(float low, float high) const;
    void RelabelBeats(const std::vector<Position>& beats, int type);
    void DeleteSelectedBeats(const std::vector<Position>& beats);
    void AddNoiseRegionAroundBeats(const std::vector<Position>& beats);

    bool IsFamilyMeasure() const { return Velt::HistoView::IsFamilyMeasure(m_sVariable); }
    CHistogramOptions& Options() { return m_Options; }
    const std::string& Variable() const { return m_sVariable; }
    const CBeatList& BeatList() const { return Beats(); }
    CGraphView& Graph() { return m_Graph; }
    Velt::Platform::CComboBox& VariableList() { return m_Variables; }
    Velt::Platform::CComboBox& LabelFilterList() { return m_LabelFilters; }
    Velt::Platform::CButton& ToggleButton() { return m_Toggle; }
    Velt::Platform::CButton& ResetButton() { return m_Reset; }
    const std::string& OptionsPath() const { return m_sOptionsPath; }

    void ComputeHistogram();
    void RefreshView();
    void LayoutControls();
    void UpdateControlsVisibility();
    bool LoadOptions();
    bool SaveOptions();

private:
    void RebuildBeatList();
    // The beats given back while the page is hidden are taken again from the recording (unchanged since).
    const CBeatList& Beats() const;
    void FillLeadList();
    void FillPeriodList();
    void OnVariableChanged();
    void OnLabelFilterChanged();
    void OnLeadChanged();
    void OnPeriodChanged();
    void OnOptions();
    void OnToggleButtons();
    bool IsEditingLocked();
    // The review of the families of a range of a family measure; what the user keeps goes to every module.
    void ReviewFamilies(float low, float high);
    void UpdateEditable();
    void SendSelection(const std::string& name, const std::vector<std::shared_ptr<CECGAnnotation>>& annotations);
    // Sends the step's record to every module and rebuilds at the next paint, when the step changed something.
    template <class Editing> void Announce(Editing& editing, bool changed);
    CFamilyMeasuresManager* CurrentMeasures() const;
    CAnnotationID CurrentMeasureID() const;
    int GroupCount() const;

    std::string m_sOptionsPath;
    CHistogramOptions m_Options;
    Velt::CHolter* m_pHolter = nullptr;
    bool m_bNeedsRebuild = true;
    // Given back while the page is hidden and taken again when they are next read.
    mutable CBeatList m_BeatList;
    mutable Velt::Framework::CHiddenPageData m_Hidden;
    std::vector<CFamilyMeasuresManager>* m_pFamiliesMeasures = nullptr;
    int m_iLabelFilter = -2;
    std::string m_sVariable = "RR";
    CLeadID m_Lead;
    std::vector<CLeadID> m_Leads;
    int m_iPeriod = 0;
    std::vector<std::string> m_MeasureLabels;

    CGraphView m_Graph;
    Velt::Platform::CStatic m_VariableText, m_LabelFilterText, m_LeadText, m_PeriodText;
    Velt::Platform::CComboBox m_Variables, m_LabelFilters, m_LeadList, m_Periods;
    Velt::Platform::CButton m_OptionsButton, m_Reset, m_Toggle;
    Velt::Platform::CToolTipCtrl m_ToolTips;
    Velt::Platform::CFont m_Font;
    CHistogramOptionsModule m_OptionsModule;
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::HistoView
