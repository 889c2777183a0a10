/*
 * Turns each protocol's requested entries into list rows and reads the edited rows back into a new
 * protocol. OnInitDialog builds the name lists first, because rows are placed by positions in
 * those lists and their combos point into them; reading a row goes the other way, matching cell
 * texts against labels. OnApply gathers the result in m_Accepted without touching the protocol,
 * and the sheet's DoModal calls Commit or Discard on its pages once the outcome is known.
 */
#include "graphics/dialogs/ProtocolDialog.h"

#include "platform/os/UserPrompt.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace Velt::Graphics {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;

namespace {

// Only intervals and durations (mode 0) and amplitudes (mode 5) are edited here.
bool IsOffered(const CAnnotationID& measure) {
    const ANNOTATION_MODE mode = measure.GetMode();
    return mode == AM_WAVE || mode == AM_AMPLITUDE;
}

// Exact comparison; a name that is not there gives position 0.
int Position(const CXListCtrl::StringList& names, const std::string& name) {
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? 0 : static_cast<int>(found - names.begin());
}

} // namespace

// ---- page ----

CProtocolPage::CProtocolPage(CLeadAnnotationMap* protocol) : CPropertyPage("PROTOCOLDIALOG"), m_pProtocol(protocol) {
    MapCommand(kAddId, [this] { OnAddRow(); });
    MapCommand(kRemoveId, [this] { OnRemoveRow(); });
    MapCommand(kExpandId, [this] { OnExpandRow(); });
    // The list reports a changed combo with the row in WPARAM and the column in LPARAM, so both
    // are narrowed back to int here.
    MapMessage(CXListCtrl::ComboSelectionMessage(), [this](WPARAM row, LPARAM column) {
        return OnMeasureChanged(static_cast<int>(row), static_cast<int>(column));
    });
}

void CProtocolPage::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(231, 242);
    SetDialogCaption("Protocol");
    CreateControl(m_List, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 7, 7, 204, 228,
                  kListId);
    CreateControl(m_Add, "+", BS_PUSHBUTTON | WS_TABSTOP, 212, 21, 12, 12, kAddId);
    CreateControl(m_Remove, "-", BS_PUSHBUTTON | WS_TABSTOP, 212, 34, 12, 12, kRemoveId);
    CreateControl(m_Expand, "A", BS_PUSHBUTTON | WS_TABSTOP, 212, 58, 12, 23, kExpandId);
}

void CProtocolPage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kListId, m_List);
}

// The measure, lead and number lists must be complete before the first AppendRow, which looks
// names up in them and hands their addresses to the combos.
bool CProtocolPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    UpdateData(TRUE);

    m_MeasureNames.clear();
    m_LeadsByMeasure.clear();
    m_NumbersWithOwn.clear();
    for (const auto& [measure, leads] : m_pProtocol->GetAvailable()) {
        if (!IsOffered(measure))
            continue;
        const std::string name = measure.GetLabel();
        m_MeasureNames.push_back(name);
        auto names = std::make_unique<StringList>();
        for (const CLeadID& lead : leads)
            names->push_back(lead.GetLabel());
        m_LeadsByMeasure.emplace(name, std::move(names)); // a name met twice keeps its first leads
    }
    m_NumberTexts.clear();
    for (int n = 1; n <= kNumberCount; ++n)
        m_NumberTexts.push_back(std::to_string(n));
    // With a default count of 1 or less the number cell is plain text instead of a combo;
    // AppendRow reads this flag, so it is set before any row is made.
    m_bNumberAsCombo = m_pProtocol->GetDefaultCount() > 1;

    m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_List.SetHeaderTextColor(RGB(0, 0, 255));
    m_List.InsertColumn(0, "Measure", LVCFMT_CENTER, 100);
    m_List.InsertColumn(1, "Number", LVCFMT_CENTER, 100);
    m_List.InsertColumn(2, "Expected Lead", LVCFMT_CENTER, 100);

    m_List.DeleteAllItems();
    for (const auto& [measure, leads] : m_pProtocol->GetRequested()) {
        if (!IsOffered(measure))
            continue; // kept as it is by OnApply
        const std::string name = measure.GetLabel();
        const StringList* leadNames = LeadNames(name);
        // Each measure and lead pair becomes its own row: a measure requested on two leads gives
        // two rows with the same measure name.
        for (const auto& [lead, count] : leads)
            AppendRow(Position(m_MeasureNames, name), count, leadNames ? Position(*leadNames, lead.GetLabel()) : 0);
    }
    return true;
}

// The pointer stays owned by the map and is null for a name without an entry, which callers have
// to check.
CProtocolPage::StringList* CProtocolPage::LeadNames(const std::string& measureName) const {
    const auto found = m_LeadsByMeasure.find(measureName);
    return found == m_LeadsByMeasure.end() ? nullptr : found->second.get();
}

// Combo positions count from 0 while numbers count from 1, so number 12 selects position 11. A
// number such as 45 gets a copy of the 30 texts with "45" added behind them, at position 30, which
// is kNumberCount; rows with the same number share that list.
void CProtocolPage::AppendRow(int measurePosition, int number, int leadPosition) {
    if (m_MeasureNames.empty())
        return; // nothing the row could name
    const int row = m_List.InsertItem(m_List.GetItemCount(), "");
    m_List.SetComboBox(row, 0, TRUE, &m_MeasureNames, kComboRows, measurePosition);
    if (!m_bNumberAsCombo) {
        m_List.SetItemText(row, 1, std::to_string(number));
    } else if (number >= 1 && number <= kNumberCount) {
        m_List.SetComboBox(row, 1, TRUE, &m_NumberTexts, kComboRows, number - 1);
    } else {
        // A number the list does not offer is offered as well on its row, so that it is shown and kept as it is.
        auto& own = m_NumbersWithOwn[number];
        if (!own) {
            own = std::make_unique<StringList>(m_NumberTexts);
            own->push_back(std::to_string(number));
        }
        m_List.SetComboBox(row, 1, TRUE, own.get(), kComboRows, kNumberCount);
    }
    // The measure's text is read back from column 0, so the measure cell has to be set before the
    // lead cell.
    SetLeadCell(row, LeadNames(m_List.GetItemText(row, 0)), leadPosition);
}

// Only a measure with several leads gets a combo. With a single lead there is nothing to choose,
// so the cell shows that lead as text and leadPosition is ignored; without leads the text is
// empty.
void CProtocolPage::SetLeadCell(int row, StringList* leads, int leadPosition) {
    if (leads && leads->size() > 1) {
        m_List.SetComboBox(row, 2, TRUE, leads, kComboRows, leadPosition);
        return;
    }
    if (leads)
        m_List.SetComboBox(row, 2, FALSE, leads, kComboRows, 0);
    m_List.SetItemText(row, 2, leads && !leads->empty() ? leads->front() : std::string());
}

// Cells hold only text, so the measure is found again by its label: the first match wins, and a
// default-constructed id stands for no match.
CAnnotationID CProtocolPage::RowMeasure(int row) const {
    const std::string text = m_List.GetItemText(row, 0);
    for (const auto& [measure, leads] : m_pProtocol->GetAvailable())
        if (measure.GetLabel() == text)
            return measure;
    return CAnnotationID();
}

// The search covers just the leads allowed for the row's own measure; a label outside them gives a
// default-constructed id.
CLeadID CProtocolPage::RowLead(int row) const {
    const std::string text = m_List.GetItemText(row, 2);
    for (const CLeadID& lead : m_pProtocol->GetLeads(RowMeasure(row)))
        if (lead.GetLabel() == text)
            return lead;
    return CLeadID();
}

// The whole text must be one int: "12a" stops at the "a" and is refused, as are an empty text and
// a value too large for int. The range is not checked, so "-3" is returned as -3. The message
// counts rows from 1. Callers must catch the runtime_error.
int CProtocolPage::RowNumber(int row) const {
    const std::string text = m_List.GetItemText(row, 1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("The number \"" + text + "\" of row " + std::to_string(row + 1) +
                                 " is not a whole number.");
    return number;
}

void CProtocolPage::OnAddRow() {
    // A new row starts with the first measure, number 1 and that measure's first lead.
    AppendRow(0, 1, 0);
}

void CProtocolPage::OnRemoveRow() {
    const int row = m_List.GetSelectedItem();
    if (row >= 0)
        m_List.DeleteItem(row);
}

// Everything is read from the row before it is deleted, and a bad number throws before the
// deletion, so the row then stays. The replacements go to the end of the list: three leads give
// rows with lead positions 0, 1 and 2, which relies on GetLeads having the order of the lead names
// built in OnInitDialog.
void CProtocolPage::OnExpandRow() {
    const int row = m_List.GetSelectedItem();
    if (row < 0)
        return;
    try {
        const CAnnotationID measure = RowMeasure(row);
        const std::set<CLeadID> leads = m_pProtocol->GetLeads(measure);
        const int number = RowNumber(row);
        const int measurePosition = Position(m_MeasureNames, m_List.GetItemText(row, 0));
        m_List.DeleteItem(row);
        int leadPosition = 0;
        for (auto lead = leads.begin(); lead != leads.end(); ++lead, ++leadPosition)
            AppendRow(measurePosition, number, leadPosition);
    } catch (const std::runtime_error& e) {
        ShowInvalid(e.what());
    }
}

LRESULT CProtocolPage::OnMeasureChanged(int row, int column) {
    // Only the measure decides which leads are offered; changes in other columns need no
    // follow-up.
    if (column != 0)
        return 0;
    StringList* leads = LeadNames(m_List.GetItemText(row, 0));
    // The lead stays when the new measure allows it; otherwise its first lead is taken.
    const int leadPosition = leads ? Position(*leads, m_List.GetItemText(row, 2)) : 0;
    SetLeadCell(row, leads, leadPosition);
    return 0;
}

bool CProtocolPage::OnApply() {
    // Dropped first, so that a refused check cannot leave an earlier accepted result for Commit.
    m_Accepted.reset();
    // Working on a copy keeps the protocol's rules while only its requested entries are rebuilt.
    CLeadAnnotationMap rows = *m_pProtocol;
    rows.ClearRequested();
    try {
        for (const auto& [measure, leads] : m_pProtocol->GetRequested())
            if (!IsOffered(measure))
                for (const auto& [lead, count] : leads)
                    rows.Add({measure, lead, count, false});
        // One exception ends the whole pass, so m_Accepted is set only when every row went in.
        for (int row = 0; row < m_List.GetItemCount(); ++row)
            rows.Add({RowMeasure(row), RowLead(row), RowNumber(row), false});
    } catch (const std::runtime_error& e) {
        ShowInvalid(e.what());
        return false;
    }
    m_Accepted = std::move(rows);
    return true;
}

bool CProtocolPage::Commit() {
    if (!m_Accepted)
        return false;
    *m_pProtocol = std::move(*m_Accepted);
    // Moving out of an optional leaves it engaged; the reset makes a second Commit return false.
    m_Accepted.reset();
    return true;
}

void CProtocolPage::ShowInvalid(const std::string& why) const {
    MessageBox(Title() + " protocol is invalid\r\n" + why + "\r\nPlease modify it.", {}, MB_OK);
}

// ---- sheet ----

CProtocolDialog::CProtocolDialog(NamedProtocols& protocols, CWnd* parent)
    : CPropertySheet("Protocol Setup", parent, 0) {
    // Without an Apply button the rows are checked when the user presses OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    for (auto& [name, protocol] : protocols) {
        // The page keeps the address of the vector's element, not a copy, so Commit writes
        // straight into the caller's protocol.
        auto page = std::make_unique<CProtocolPage>(&protocol);
        page->m_psp.dwFlags |= PSP_USETITLE;
        page->m_psp.pszTitle = name;
        // The sheet receives a plain pointer; ownership stays with m_Pages.
        AddPage(page.get());
        m_Pages.push_back(std::move(page));
    }
}

// Members are destroyed before the base class, so without this loop the base sheet would still
// hold pointers to released pages.
CProtocolDialog::~CProtocolDialog() {
    // The sheet lets go of the pages before they are released.
    while (GetPageCount() > 0)
        RemovePage(0);
}

INT_PTR CProtocolDialog::DoModal() {
    // Clears what an earlier run may have left, so only this run's checks can be committed.
    for (auto& page : m_Pages)
        page->Discard();
    const INT_PTR result = CPropertySheet::DoModal();
    for (auto& page : m_Pages) {
        // A page that was not shown has accepted nothing; its Commit returns false and its
        // protocol stays as it is.
        if (result == IDOK)
            page->Commit();
        else
            page->Discard();
    }
    return result;
}

} // namespace Velt::Graphics
