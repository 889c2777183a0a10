#include "modules/displaymodifiers/DlgLeadInversion.h"

#include <algorithm>

namespace Velt::DisplayModifiers {

using namespace Velt::Platform;

namespace {

constexpr int kBoxesPerColumn = 4;
constexpr int kColumnPitch = 152;
constexpr int kRowPitch = 22;
const CRect kFirstBox(2, 2, 150, 20);

} // namespace

CDlgLeadInversion::CDlgLeadInversion(std::vector<LEAD_INVERSION_NODE>& leads, CWnd* parent)
    : CDialog("IDD_DIALOG_LEAD_INVERSION", parent), m_Leads(leads) {}

CDlgLeadInversion::~CDlgLeadInversion() = default;

void CDlgLeadInversion::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(257, 29);
    SetDialogCaption(" Select the leads to invert");
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 70, 7, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 136, 7, 50, 14, IDCANCEL);
}

bool CDlgLeadInversion::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect place = kFirstBox;
    int lowest = 0;
    for (std::size_t i = 0; i < m_Leads.size(); ++i) {
        if (i > 0) {
            if (i % kBoxesPerColumn == 0)
                place = CRect(place.left + kColumnPitch, kFirstBox.top, place.right + kColumnPitch, kFirstBox.bottom);
            else
                place.OffsetRect(0, kRowPitch);
        }
        auto box = std::make_unique<CButton>();
        box->Create("Lead " + m_Leads[i].Lead.GetLabel(), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, place, this, 0);
        box->SetCheck(m_Leads[i].bInverted ? 1 : 0);
        lowest = std::max(lowest, int(place.bottom));
        m_Boxes.push_back(std::move(box));
    }
    CRect window;
    GetWindowRect(&window);
    if (window.Height() - 65 < lowest) {
        // Room for every column of boxes, with the buttons below them.
        const int width = std::max(int(window.Width()), int(place.right) + 20);
        MoveWindow(window.left, window.top, width, lowest + 65);
        for (CButton* button : {&m_Ok, &m_Cancel}) {
            CRect rect;
            button->GetWindowRect(&rect);
            ScreenToClient(&rect);
            button->MoveWindow(rect.left, lowest + 10, rect.Width(), rect.Height());
        }
    }
    return true;
}

void CDlgLeadInversion::OnOK() {
    UpdateData(TRUE);
    for (std::size_t i = 0; i < m_Boxes.size() && i < m_Leads.size(); ++i)
        m_Leads[i].bInverted = m_Boxes[i]->GetCheck() == 1;
    CDialog::OnOK();
}

} // namespace Velt::DisplayModifiers
