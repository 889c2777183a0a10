#pragma once
// The templates page: the beat templates of the open recording in one grid per beat type (one group shown, or two
// for comparison), the edits of templates with all their beats (relabel, merge, explode, move the detection point,
// noise region, delete, automatic merge), the page's settings kept in TemplateView.txt, and the template pages it
// offers to the report. Edits go through the model's editing layer and leave as one change record (data id 5).

#include "framework/CommandModule.h"
#include "framework/GraphicModule.h"
#include "graphics/options/ECGViewOptions.h"
#include "graphics/viewer/ECGToolbarDlg.h"
#include "modules/templates/DlgTemplateComplex.h"
#include "modules/templates/TemplateCell.h"
#include "modules/templates/TemplatesGrid.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velt {
class CHolter;
namespace Sordel {
class CVeltBeatDetectorOptions;
}
namespace Editing {
class CChangedDataDetails;
}
} // namespace Velt

namespace Velt::Framework {
struct CItemToPrint;
}

namespace Velt::TemplateView {

class CTemplateView;

// "Options" > "Templates": the page's settings dialog.
class CTemplateViewOptionsModule : public Velt::Framework::CCommandModule {
public:
    CTemplateViewOptionsModule();
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned int, boost::any&) override {}
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Execute() override;
    // Always offered.
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void SetPage(CTemplateView* page) { m_pPage = page; }

private:
    CTemplateView* m_pPage = nullptr;
};

// The page's settings, as TemplateView.txt keeps them.
struct STemplateViewSettings {
    Velt::Graphics::CECGViewOptions Options;
    int ComplexType = kQRS;
    int RowsToDisplay = 2;
    bool ComparisonEnabled = false;
    bool HideToolbar = false;
};
// Reads the archive into settings, field by field: fields after a failure keep what they held. Values out of range
// are brought back into it. False when the file could not be read whole.
bool LoadTemplateViewSettings(const std::string& path, STemplateViewSettings& settings);
// Writes the archive; false when it could not be written (a previous file then stays).
bool SaveTemplateViewSettings(const std::string& path, const STemplateViewSettings& settings);

// One page of a report item: the group and the range of its templates.
struct SReportChunk {
    ANNOTATION_TYPE group;
    int first;
    int last;
};
// Templates per report row for a complex type.
int GetTemplatesPerRow(int complexType);
// The pages of a group of n templates, p a page.
std::vector<SReportChunk> SplitReportPages(ANNOTATION_TYPE group, int n, int perPage);

class CTemplateView : public Velt::Framework::CGraphicModule {
public:
    static constexpr unsigned kFirstGroupCheckId = 5024;
    static constexpr unsigned kToggleButtonId = 6050;
    static constexpr int kToolbarHeight = 40;
    static constexpr int kExplodeLimit = 1000;
    static constexpr int kExplodeQuestion = 50;

    CTemplateView();
    ~CTemplateView() override;

    Velt::Framework::CMultiCommandModule* GetMultiCommandModule() override { return &m_Commands; }
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char* requester, unsigned int uiDataId, boost::any& data) override;

    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnSetActive() override;
    void OnKillActive() { m_bActive = false; }

    // The beat types in display order.
    static const std::vector<ANNOTATION_TYPE>& GroupOrder();

    // The groups.
    void LayoutToolbar();
    void LayoutAndPaint();
    int CountCheckedGroups() const;
    void OnGroupCheck(unsigned id);
    void OnToggleComparison();
    void OnAddRow();
    void OnRemoveRow();
    void OnToggleToolbar();
    void ResetGroupControls(bool destroy);
    void RefreshGroups(bool reset);
    void ApplySharedDisplayOptions();
    TemplateList GetSelectedTemplates() const;
    void SelectTemplateFromOutside(Velt::CTemplateECG* templ);
    void OnShowTemplateBeats(Velt::Framework::CAnnotationsVector* beats);
    void ClearOtherSelections(ANNOTATION_TYPE type);

    // The edits; each refreshes the groups afterwards.
    void RelabelTemplates(const TemplateList& templates, ANNOTATION_TYPE type);
    void MergeTemplates(const TemplateList& templates);
    void ExplodeTemplate(Velt::CTemplateECG* templ);
    void AdjustDetectionPosition(Velt::CTemplateECG* templ);
    void AddNoiseRegion(const TemplateList& templates);
    void DeleteTemplateBeats(const TemplateList& templates);
    void AutoMergeTemplates();
    void RelabelByLetter(const std::string& feature);
    void RunShortcutFeature(const std::string& feature);
    void EditSettings();

    // The report part.
    std::vector<std::pair<std::string, int>> ListReportItems();
    void PrepareReportItem(Velt::Framework::CItemToPrint& item);
    void DrawReportPage(Velt::Framework::CItemToPrint& item);
    ANNOTATION_TYPE GetGroupOfReportIndex(int index) const;

    // What tests look at.
    CScrollViewTemplatesType* Grid(ANNOTATION_TYPE type) const;
    Velt::Platform::CButton* GroupCheck(ANNOTATION_TYPE type) const;
    Velt::Graphics::CECGToolbarDlg& Toolbar() { return m_Toolbar; }
    Velt::Platform::CButton& ToggleButton() { return m_ToggleButton; }
    std::string ToggleToolTip() const;
    const LeadPairs& TemplateLeads() const { return m_TemplateLeads; }
    STemplateViewSettings& Settings() { return m_Settings; }
    const std::string& OptionsPath() const { return m_sOptionsPath; }
    Velt::CHolter* Recording() const { return m_pHolter; }
    Velt::Platform::CRect DrawingArea() const { return m_DrawingArea; }
    const std::map<int, std::vector<SReportChunk>>& ReportChunks() const { return m_ReportChunks; }
    // Who shows the detection-position dialog: a test may stand in (returns the shift chosen, nothing for Cancel).
    using AdjustDialog = std::function<std::optional<int>(Velt::CTemplateECG& templ)>;
    void SetAdjustDialog(AdjustDialog dialog) { m_AdjustDialog = std::move(dialog); }

private:
    struct SGroup {
        std::unique_ptr<CScrollViewTemplatesType> grid;
        std::unique_ptr<Velt::Platform::CButton> check;
    };
    void CreateGroupControls();
    // Reads the page's settings file and takes the shared display options, once: when the window is made, or when
    // a report asks for the pages of a page that has no window.
    void LoadSettings();
    void RebuildTemplateLeads();
    void PrepareCellOptions();
    void SendChange(Velt::Editing::CChangedDataDetails& changes);
    void DetachGrids();
    void FinishEdit();
    bool IsRecordConfirmed();
    // Confirmed while the page has a manager to ask.
    bool IsEditingLocked();
    Velt::Sordel::CVeltBeatDetectorOptions* DetectorOptions();
    void UpdateToggleButton();
    std::optional<int> ShowAdjustDialog(Velt::CTemplateECG& templ);

    std::string m_sOptionsPath;
    STemplateViewSettings m_Settings;
    Velt::Graphics::CECGToolbarDlg m_Toolbar;
    std::map<ANNOTATION_TYPE, SGroup> m_Groups;
    Velt::Platform::CRect m_DrawingArea;
    Velt::CHolter* m_pHolter = nullptr;
    Velt::CTemplatesContainer* m_pTemplates = nullptr;
    Velt::Platform::CFont m_CheckFont;
    bool m_bActive = false;
    Velt::Core::CShortCutKeys* m_pKeys = nullptr;
    std::vector<ANNOTATION_TYPE> m_RelabelTargets;
    LeadPairs m_TemplateLeads;
    TemplateList m_KeptSelection;
    std::map<int, std::vector<SReportChunk>> m_ReportChunks;
    Velt::Platform::CButton m_ToggleButton;
    Velt::Platform::CToolTipCtrl m_ToolTip;
    CTemplateViewOptionsModule m_OptionsModule;
    Velt::Framework::CMultiCommandModule m_Commands;
    AdjustDialog m_AdjustDialog;
    bool m_bWindowCreated = false;
    bool m_bSettingsLoaded = false;
};

} // namespace Velt::TemplateView
