#pragma once
// The trends page: RR, heart rate, RR ratios and beat-family measures of the opened recording plotted against time
// or against each other, with the selector lists and buttons above the graph, a legend, selection on the plot that
// becomes the beat list the other pages follow, editing from the plot, and the "Trends Options" sheet.

#include "framework/AnnotationSelection.h"
#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "framework/HiddenPageData.h"
#include "model/LeadID.h"
#include "modules/trends/GraphView.h"
#include "modules/trends/TrendSeries.h"
#include "modules/trends/TrendsGraphOpt.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
class CFamilyMeasuresManager;
} // namespace Velt

namespace Velt::Trends {

class CTrendGraphs;

using Velt::Platform::BOOL;
using Velt::Platform::CDC;
using Velt::Platform::COLORREF;
using Velt::Platform::CPoint;
using Velt::Platform::CRect;
using Velt::Platform::LPARAM;
using Velt::Platform::LRESULT;
using Velt::Platform::UINT;
using Velt::Platform::WPARAM;

// The menu command "Options" / "Trends": the page's options sheet.
class CTrendsOptionsModule : public Velt::Framework::CCommandModule {
public:
    CTrendsOptionsModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void SetPage(CTrendGraphs* page) { m_pPage = page; }

private:
    CTrendGraphs* m_pPage = nullptr;
};

class CTrendGraphs : public Velt::Framework::CGraphicModule, public ITrendsGraphOwner {
public:
    // Controls of the page.
    static constexpr UINT kXListId = 6007, kYListId = 6008, kLagListId = 6010, kLabelFilterId = 6012;
    static constexpr UINT kLeadListId = 6013, kPeriodListId = 6052, kGraphId = 6014;
    static constexpr UINT kAxisGroupId = 6037, kFilterGroupId = 6036, kXLabelId = 6032, kYLabelId = 6033;
    static constexpr UINT kLagLabelId = 6034, kShowLabelId = 6035;
    static constexpr UINT kRectSelectionId = 6028, kFreeSelectionId = 6029, kFollowedById = 6030;
    static constexpr UINT kPrecededById = 6031, kResetSelectionId = 6044, kInvertSelectionId = 6048;
    static constexpr UINT kOptionsId = 6038, kZoomId = 6051, kAverageId = 6053, kHideBeatsId = 6054;
    static constexpr UINT kHideButtonsId = 6043;

    CTrendGraphs();
    ~CTrendGraphs() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    void OnRegister() override {}
    // Saves the options, as the destruction of the window does.
    void OnUnregister() override;
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}

    int OnCreate() override;
    bool OnInitDialog() override;
    void OnPaint() override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // The "Trends Options" sheet.
    void OnOptions();

    // ---- the owner side of the graph view ----
    CTrendsGraphOpt& GraphOptions() override { return *m_pOptions; }
    bool IsMeasureQuantity() const override { return !IsBeatQuantity(m_sYQuantity); }
    void OnSelectBeats(const std::vector<BeatPosition>& beats) override;
    void RelabelBeats(std::vector<BeatPosition> beats, int type) override;
    void DeleteBeats(std::vector<BeatPosition> beats) override;
    void AddNoiseRegion(std::vector<BeatPosition> beats) override;
    void GetFamiliesOfPoints(const std::vector<int>& points, std::vector<CBeatsFamily*>& families) override;
    void RemoveMeasures(const std::vector<CBeatsFamily*>& families, int type) override;
    void ReviewMeasures(const std::vector<int>& points, int start) override;
    void SendPosition(double timeMs) override;
    void StoreAxisState() override;

    // ---- series and plot ----
    void ClearSeries();
    // The series given back while the page is hidden are taken again from the recording (unchanged since).
    void RetakeSeries();
    void RebuildSeries();
    void ComputeRRAverage();
    void ShowTrend();

    // ---- selectors ----
    void SetXQuantity(const std::string& name);
    void SetYQuantity(const std::string& name);
    void RestoreAxisSelection();
    void FillLeadAndPeriodLists();
    CLeadID GetLeadAt(int position) const;
    void ResetLeadSelection();
    void FillDefaultMeasureLimits();

    // ---- selection ----
    void ClearSelection();
    void OnResetSelection();
    void OnInvertSelection();
    void TakeBeatsFromList(const Velt::Framework::CAnnotationsVector& list);

    // ---- controls ----
    void UpdateControls();
    void LayoutControls();
    CRect GetGraphRect() const;
    void DrawLegend(CDC* dc);
    // The enabled and checked states of the buttons, as the idle update sets them.
    void UpdateButtonStates();

    // ---- what the tests look at ----
    CGraphView& View() { return m_View; }
    const SBeatSeries& Series() const { return m_Series; }
    const Velt::Framework::CAnnotationsVector& BeatList() const { return m_BeatList; }
    const CECGAnnotation& ActiveBeat() const { return m_ActiveBeat; }
    const std::string& XQuantity() const { return m_sXQuantity; }
    const std::string& YQuantity() const { return m_sYQuantity; }
    int Lag() const { return m_iLag; }
    const std::string& OptionFilePath() const { return m_sOptionFile; }
    Velt::Platform::CComboBox& Combo(UINT id);
    Velt::Platform::CButton& Button(UINT id);
    CPoint LegendAnchor() const { return {m_iLegendX, m_iLegendY}; }

private:
    bool LoadOptions();
    bool SaveOptions();
    // Saves the options once, when the window or the program goes.
    void SaveOnClose();
    void TakeSharedColours();
    bool IsEditingAllowed();
    bool IsConfirmed();
    // The measure stores of the current period follow the families just edited.
    void UpdateFamilyStores(const std::vector<CBeatsFamily*>& families);
    // Runs one editing step on the recording; when it changed something the series are rebuilt and every module
    // is told.
    template <class Operation> void Edit(Operation operation);
    void FillSTMeasureList();
    std::vector<std::string> FamilyMeasureLabels() const;
    // The unit of a family measure for the Y label: the ST and T-wave measures' own, ms for RR and the intervals.
    std::string FamilyMeasureUnit() const;
    void CreateControls();
    void MoveSelectorGroup(int dx, int dy);
    std::string SelectionName() const;
    void SetPairBeat(int pairBeat);
    void OnXQuantityChange();
    void OnYQuantityChange();
    void OnLagChange();
    void OnLabelFilterChange();
    void OnLeadChange();
    void OnPeriodChange();
    void OnToggleScrolling();
    void OnToggleAverage();
    void OnToggleHideBeats();
    void OnToggleButtons();
    void OnSelectionKind(bool rectangle);
    std::vector<CLeadID> EnabledLeads() const;
    std::vector<CFamilyMeasuresManager>* FamiliesMeasures() const;
    bool IsMeasurePoints() const;

    std::string m_sOptionFile;
    bool m_bSaveOnClose = false; // the options were loaded and not saved by the window's destruction
    CHolter* m_pHolter = nullptr;
    int m_iRebuildNeeded = 1;
    std::unique_ptr<CTrendsGraphOpt> m_pOptions;
    SBeatSeries m_Series;
    // The series given back while the page is hidden, taken again when it shows.
    Velt::Framework::CHiddenPageData m_Hidden;
    STrendPoints m_Points;
    Velt::Framework::CAnnotationsVector m_BeatList;
    CECGAnnotation m_ActiveBeat{CAnnotationID()};
    std::vector<int> m_FamilyNumbers;
    int m_iLabelFilter = kAllLabels;
    std::string m_sYQuantity = "RR";
    std::string m_sXQuantity = "Time";
    int m_iLag = 0;
    bool m_bXIsTime = true;
    bool m_bQuantityChanged = true;
    bool m_bShowIconShown = false; // the hide button shows the picture that brings the buttons back
    int m_iPairBeat = 2;
    CLeadID m_MeasureLead;
    int m_iPeriod = 0;
    CGraphView m_View;
    Velt::Platform::CComboBox m_XList, m_YList, m_LagList, m_LabelFilter, m_LeadList, m_PeriodList;
    Velt::Platform::CButton m_AxisGroup, m_FilterGroup;
    Velt::Platform::CStatic m_XLabel, m_YLabel, m_LagLabel, m_ShowLabel;
    Velt::Platform::CButton m_RectSelection, m_FreeSelection, m_FollowedBy, m_PrecededBy, m_ResetSelection,
        m_InvertSelection, m_Options;
    Velt::Platform::CButton m_Zoom, m_Average, m_HideBeats, m_HideButtons;
    Velt::Platform::CFont m_Font;
    COLORREF m_LegendColours[2] = {0, 0};
    int m_iLegendX = 0, m_iLegendY = 0;
    std::vector<std::string> m_FamilyItems; // the Y list's family items of the last rebuild
    std::vector<std::pair<std::string, std::string>> m_STMeasures;
    std::unique_ptr<Velt::Platform::CToolTipCtrl> m_pTips;
    CTrendsOptionsModule m_OptionsModule;
    Velt::Framework::CMultiCommandModule m_Commands;
};

} // namespace Velt::Trends
