#include "modules/scanengine/PageDataExchange.h"

#include "platform/ui/Controls.h"

#include <cmath>
#include <cstdio>

namespace Velt::Sordel {

using namespace Velt::Platform;

void DDX_Radio(CDataExchange* dx, int first, int count, int& value) {
    CWnd* page = dx->m_pDlgWnd;
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (int i = 0; i < count; ++i)
            if (page->IsDlgButtonChecked(first + i) == BST_CHECKED)
                value = i;
        return;
    }
    for (int i = 0; i < count; ++i)
        page->CheckDlgButton(first + i, i == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate)
        value = combo->GetCurSel() == CB_ERR ? std::string() : combo->GetLBText(combo->GetCurSel());
    else if (combo->SelectString(-1, value) == CB_ERR)
        combo->SetCurSel(-1);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    if (!dx->m_bSaveAndValidate)
        return;
    if (std::isfinite(value) && value >= minValue && value <= maxValue)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "Please enter a number between %g and %g.", minValue, maxValue);
    dx->Fail(text);
}

} // namespace Velt::Sordel
