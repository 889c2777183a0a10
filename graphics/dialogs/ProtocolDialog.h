#pragma once
// The measurement protocols' editor: a property sheet "Protocol Setup" with one page per named protocol. A page
// lists the protocol's entries as rows of in-cell combos (measure, number, expected lead) for the interval and
// amplitude measures the protocol allows, and adds, removes and expands rows to every allowed lead.
//
// OK checks every shown page's rows against its protocol's rules; a row the protocol refuses keeps the sheet open on
// that page with the reason, and nothing is written. Only when every page passes are the protocols replaced, all
// together, so a refused OK followed by Cancel leaves every protocol as it was. Entries of measures the page does not
// offer (other modes) are kept as they are, and a number outside the offered 1 to 30 is shown and kept as it is.

#include "graphics/controls/XListCtrl.h"
#include "model/LeadAnnotationMap.h"
#include "platform/ui/PropertySheet.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Velt::Graphics {

class CProtocolPage : public Velt::Platform::CPropertyPage {
public:
    using StringList = CXListCtrl::StringList;

    static constexpr Velt::Platform::UINT kListId = 511;
    static constexpr Velt::Platform::UINT kAddId = 512;
    static constexpr Velt::Platform::UINT kRemoveId = 513;
    static constexpr Velt::Platform::UINT kExpandId = 514;
    static constexpr int kNumberCount = 30;
    static constexpr int kComboRows = 30;

    // The protocol is the caller's and must outlive the page.
    explicit CProtocolPage(Velt::CLeadAnnotationMap* protocol);

    bool OnInitDialog() override;
    // Checks the rows against the protocol's rules; false (after telling the user why) keeps the sheet open. The
    // protocol itself changes only by Commit.
    bool OnApply() override;
    // Writes the rows the last OnApply accepted into the protocol; false when there is nothing accepted.
    bool Commit();
    // Forgets what the last OnApply accepted (the sheet was cancelled).
    void Discard() { m_Accepted.reset(); }

    CXListCtrl& Rows() { return m_List; }
    const StringList& MeasureNames() const { return m_MeasureNames; }
    bool NumberAsCombo() const { return m_bNumberAsCombo; }

protected:
    void BuildDialog() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;

private:
    void OnAddRow();
    void OnRemoveRow();
    void OnExpandRow();
    Velt::Platform::LRESULT OnMeasureChanged(int row, int column);

    // Appends a row and sets its cells: the measure at its position in the measure names, the number, the lead at
    // its position in the measure's lead names.
    void AppendRow(int measurePosition, int number, int leadPosition);
    void SetLeadCell(int row, StringList* leads, int leadPosition);
    StringList* LeadNames(const std::string& measureName) const;
    Velt::CAnnotationID RowMeasure(int row) const;
    Velt::CLeadID RowLead(int row) const;
    int RowNumber(int row) const;
    void ShowInvalid(const std::string& why) const;

    Velt::CLeadAnnotationMap* m_pProtocol;
    CXListCtrl m_List;
    Velt::Platform::CButton m_Add;
    Velt::Platform::CButton m_Remove;
    Velt::Platform::CButton m_Expand;
    StringList m_MeasureNames;
    StringList m_NumberTexts;
    // The combos keep pointers to these lists: they live as long as the page.
    std::map<std::string, std::unique_ptr<StringList>> m_LeadsByMeasure;
    std::map<int, std::unique_ptr<StringList>> m_NumbersWithOwn;
    bool m_bNumberAsCombo = true;
    std::optional<Velt::CLeadAnnotationMap> m_Accepted;
};

class CProtocolDialog : public Velt::Platform::CPropertySheet {
public:
    using NamedProtocols = std::vector<std::pair<std::string, Velt::CLeadAnnotationMap>>;

    // The protocols are the caller's; the vector must stay as it is while the sheet exists. Each page is titled
    // with its protocol's name.
    explicit CProtocolDialog(NamedProtocols& protocols, Velt::Platform::CWnd* parent = nullptr);
    ~CProtocolDialog() override;

    // IDOK when closed with OK, the protocols of every shown page then replaced by their rows; IDCANCEL leaves them.
    Velt::Platform::INT_PTR DoModal() override;

    CProtocolPage& Page(std::size_t index) { return *m_Pages.at(index); }

private:
    std::vector<std::unique_ptr<CProtocolPage>> m_Pages;
};

} // namespace Velt::Graphics
