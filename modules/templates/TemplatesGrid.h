#pragma once
// The grid of one beat type's templates: a cell per template (its waveform over the chosen part of the beat, on the
// chosen leads, with its caption), rows that scroll as a whole, a selection, and a context menu of edits. The grid
// changes nothing itself: clicks and chosen edits leave as signals, which the templates page answers.

#include "framework/AnnotationSelection.h"
#include "graphics/options/ECGViewOptions.h"
#include "model/AnnotationTypes.h"
#include "model/TemplateECG.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "vcore/ShortCutKeys.h"

#include <boost/signals2/signal.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Velt::TemplateView {

using Velt::AnnotationSpecification::ANNOTATION_TYPE;
using TemplateList = std::vector<Velt::CTemplateECG*>;

class CScrollViewTemplatesType : public Velt::Platform::CView {
public:
    // Context menu commands.
    enum : unsigned {
        ID_MERGE = 3278,
        ID_UNSELECT = 3279,
        ID_EXPLODE = 3280,
        ID_NOISE_REGION = 3281,
        ID_DELETE_BEATS = 3282,
        ID_RELABEL_FIRST = 3377, // + place in the relabel order
        ID_ADJUST = 3477,
    };
    // Pixels of the layout: the gap left of each cell, the caption band under it, the header band and the footer.
    static constexpr int kGap = 12;
    static constexpr int kCaption = 22;
    static constexpr int kHeader = 33;
    static constexpr int kFooter = 12;

    CScrollViewTemplatesType(Velt::Graphics::CECGViewOptions* options, int complexType, int rows);
    ~CScrollViewTemplatesType() override;

    void SetTemplates(const TemplateList& templates);
    void ClearTemplates();
    void SetLeads(const std::vector<int>& leads) { m_vLeads = leads; }
    void SetLeads(const std::vector<std::pair<int, int>>& leads);
    const std::vector<int>& GetLeads() const { return m_vLeads; }
    void SetEditingAllowed(bool allowed) { m_bEditingAllowed = allowed; }
    bool IsEditingAllowed() const { return m_bEditingAllowed; }
    void SetComplexType(int complexType) { m_iComplexType = complexType; }
    int GetComplexType() const { return m_iComplexType; }
    void SetRows(int rows);
    int GetRows() const { return m_iRows; }
    void SetShortcutKeys(const Velt::Core::CShortCutKeys* keys) { m_pKeys = keys; }
    void Resize(int left, int top, int right, int bottom);

    int GetTemplateCount() const { return int(m_vTemplates.size()); }
    bool IsTemplateSelected(int index) const;
    Velt::CTemplateECG* GetTemplateAt(int index) const;
    TemplateList GetSelectedTemplates() const;
    ANNOTATION_TYPE GetViewType() const { return m_eViewType; }
    void ClearVisibleSelection();
    void SelectTemplate(Velt::CTemplateECG* templ);
    std::string GetSelectionText() const;

    // The layout: cells per row (at least one), the cell size for the complex type, the rectangle of a visible
    // position, the cells of a page, the first cell shown.
    int GetColumns() const { return m_iColumns; }
    static int CellWidth(int complexType);
    int CellHeight() const;
    Velt::Platform::CRect CellRect(int position) const;
    int PageSize() const { return m_iRows * m_iColumns; }
    int GetFirstShown() const { return m_iFirstShown; }
    // "Templates N: 703 Beats in 37 Templates", with the selected templates in brackets; with countOnly the
    // brackets say how many are selected, for a view too narrow for their list.
    std::string HeaderText(bool countOnly = false) const;
    std::string FooterText() const;
    // The menu a right click shows with the current selection (empty when none would show).
    void BuildContextMenu(Velt::Platform::CMenu& menu, Velt::Platform::CMenu& relabel) const;

    void OnInitialUpdate() override;
    void OnDraw(Velt::Platform::CDC* dc) override;
    void OnSize(Velt::Platform::UINT type, int cx, int cy) override;
    void OnVScroll(Velt::Platform::UINT code, Velt::Platform::UINT pos, Velt::Platform::CWnd* bar) override;
    Velt::Platform::BOOL OnMouseWheel(Velt::Platform::UINT flags, short delta, Velt::Platform::CPoint point) override;
    void OnLButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void OnRButtonDown(Velt::Platform::UINT flags, Velt::Platform::CPoint point) override;
    void ProbeState(Velt::Platform::ProbeValues& values) const override;

    boost::signals2::signal<void(ANNOTATION_TYPE)> OnGridClicked;
    boost::signals2::signal<void(Velt::Framework::CAnnotationsVector*)> OnTemplateBeatsRequested;
    boost::signals2::signal<void(ANNOTATION_TYPE)> OnGridRightClicked;
    boost::signals2::signal<void(TemplateList)> OnMergeRequested;
    boost::signals2::signal<void(TemplateList, ANNOTATION_TYPE)> OnRelabelRequested;
    boost::signals2::signal<void(Velt::CTemplateECG*)> OnExplodeRequested;
    boost::signals2::signal<void(Velt::CTemplateECG*)> OnAdjustDetectionRequested;
    boost::signals2::signal<void(TemplateList)> OnNoiseRegionRequested;
    boost::signals2::signal<void(TemplateList)> OnDeleteBeatsRequested;

    // The relabel targets of the context menu, in menu order.
    static const std::vector<ANNOTATION_TYPE>& RelabelOrder();

private:
    void ComputeGeometry();
    void UpdateScrollBar();
    void ScrollToRow(int row);
    void InvalidateCell(int index);
    bool IsVisible(int index) const;
    void ResetScroll();

    std::vector<int> m_vLeads;
    Velt::Graphics::CECGViewOptions* m_pOptions;
    std::vector<std::pair<Velt::CTemplateECG*, bool>> m_vTemplates;
    ANNOTATION_TYPE m_eViewType = Velt::AnnotationSpecification::AT_CUSTOM;
    bool m_bEditingAllowed = false;
    int m_iColumns = 5;
    int m_iRows;
    int m_iFirstShown = 0;
    int m_iComplexType;
    Velt::Platform::CFont m_Font;
    const Velt::Core::CShortCutKeys* m_pKeys = nullptr;
    std::string m_sHeaderShown; // the header as last drawn, and its box's width
    int m_iHeaderWidth = 0;
};

} // namespace Velt::TemplateView
