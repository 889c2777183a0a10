#include "platform/ui/Dialog.h"
#include "platform/ui/ModalDepth.h"

#include "platform/gdi/Font.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLayout>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Velt::Platform {
namespace {

// The QDialog of a CDialog: Escape, closing and the default button reach the CDialog's command route.
class CDialogWidget : public QDialog {
public:
    CDialogWidget(CDialog* owner, QWidget* parent) : QDialog(parent), m_pOwner(owner) {}
    void accept() override {
        if (m_pOwner)
            m_pOwner->SendMessage(WM_COMMAND, IDOK, 0);
    }
    void reject() override {
        if (m_pOwner)
            m_pOwner->SendMessage(WM_COMMAND, IDCANCEL, 0);
    }
    void EndNow(int result) { QDialog::done(result); }
    CDialog* m_pOwner;
};

// The size that holds every child with as much room right and below as there is left and above.
QSize ChildrenExtent(const QWidget& widget) {
    const QRect children = widget.childrenRect();
    if (children.isEmpty())
        return {1, 1};
    return {children.right() + 1 + std::max(children.left(), 0), children.bottom() + 1 + std::max(children.top(), 0)};
}

} // namespace

void CDataExchange::Fail(const std::string& why) {
    throw CUserException(why.empty() ? "Invalid value" : why);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent) {
    SetBackgroundColour(GetSysColor(COLOR_BTNFACE));
}

CDialog::CDialog(const char* templateName, CWnd* parent)
    : m_TemplateName(templateName ? templateName : ""), m_pParentWnd(parent) {
    SetBackgroundColour(GetSysColor(COLOR_BTNFACE));
}

CDialog::~CDialog() {
    DestroyDialogWindow();
}

QWidget* CDialog::CreateWidget(QWidget* parent) {
    auto* dialog = new CDialogWidget(this, parent);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    return dialog;
}

void CWnd::SetDialogFont(const std::string& face, int pointSize) {
    m_FontFace = face;
    m_iFontPoints = pointSize;
    // Controls follow their window's font unless they were given one of their own.
    if (m_pWidget)
        m_pWidget->setFont(DialogFont());
}

QFont CWnd::DialogFont() const {
    CFont font;
    font.CreatePointFont(m_iFontPoints * 10, m_FontFace.c_str());
    return font.ToQFont();
}

void CDialog::SetDialogSize(int widthDlu, int heightDlu) {
    m_iWidthDlu = widthDlu;
    m_iHeightDlu = heightDlu;
}

QSize CDialog::DialogSizePixels() const {
    if (m_iWidthDlu <= 0 || m_iHeightDlu <= 0)
        return {};
    const CRect size = DialogRect(0, 0, m_iWidthDlu, m_iHeightDlu);
    return {size.Width(), size.Height()};
}

void CWnd::MapDialogRect(RECT* rect) const {
    // The base units of the dialog font: the average width of the 52 letters of the alphabet and the height of a
    // line of text, in whole pixels. A dialog unit is a quarter of the one and an eighth of the other, so a layout
    // scales with the font its texts are shown in. The average is kept exact (not rounded to a whole pixel), so a
    // text laid out for the original faces also fits in the metric-compatible faces that stand in for them.
    const QFontMetricsF fm(DialogFont());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double baseX = std::max(1.0, fm.horizontalAdvance(alphabet) / 52.0);
    const double baseY = std::max(1.0, std::ceil(fm.height()));
    const auto scale = [](LONG units, double base, int per) {
        return static_cast<LONG>(std::lround(static_cast<double>(units) * base / per));
    };
    rect->left = scale(rect->left, baseX, 4);
    rect->right = scale(rect->right, baseX, 4);
    rect->top = scale(rect->top, baseY, 8);
    rect->bottom = scale(rect->bottom, baseY, 8);
}

CRect CWnd::DialogRect(int x, int y, int cx, int cy) const {
    CRect rc(x, y, x + cx, y + cy);
    MapDialogRect(rc);
    return rc;
}

bool CWnd::CreateControl(CWnd& control, const std::string& text, DWORD style, int x, int y, int cx, int cy, UINT id) {
    return control.Create(text, style | WS_CHILD | WS_VISIBLE, DialogRect(x, y, cx, cy), this, id);
}

void CDialog::BuildContent() {
    Widget()->setFont(DialogFont());
    BuildDialog();
    // What the layout set (caption, font, size) is in force only now that it has run.
    Widget()->setFont(DialogFont());
    // A dialog without a caption of its own is titled as the program's messages are, not with the executable's name.
    if (!m_Caption.empty())
        SetWindowText(m_Caption);
    else if (!MessageBoxCaption().empty())
        SetWindowText(MessageBoxCaption());
}

bool CDialog::CreateDialogWindow(CWnd* parent) {
    if (IsWindow())
        return true;
    m_bEnded = false;
    // A dialog without a parent belongs to the window the user is working in.
    QWidget* owner = parent ? nullptr : DefaultOwnerWindow();
    if (!CWnd::CreateEx(0, m_Caption, WS_POPUP | WS_CAPTION, CRect(0, 0, 0, 0), parent))
        return false;
    if (owner)
        Widget()->setParent(owner, Widget()->windowFlags() | Qt::Dialog);
    BuildContent();
    // The window takes the size the layout gave, whenever it gave it; a dialog laid out by Qt (a property sheet)
    // takes the size its content asks for; one with neither fits its controls.
    if (const QSize size = DialogSizePixels(); size.isValid())
        Widget()->setFixedSize(size);
    else if (QLayout* layout = Widget()->layout())
        layout->setSizeConstraint(QLayout::SetFixedSize);
    else
        Widget()->setFixedSize(ChildrenExtent(*Widget()));
    Widget()->adjustSize();
    return true;
}

void CDialog::InitialiseAndPlace() {
    // A dialog that did not place itself while it initialised is centred on its owner, or on the screen.
    const QPoint before = Widget()->pos();
    OnInitDialog();
    if (IsWindow() && Widget()->pos() == before)
        CenterWindow();
}

void CDialog::DestroyDialogWindow() {
    if (IsWindow())
        DestroyWindow();
}

bool CDialog::Create(UINT templateId, CWnd* parent) {
    if (templateId)
        m_nTemplateId = templateId;
    if (parent)
        m_pParentWnd = parent;
    if (!CreateDialogWindow(m_pParentWnd))
        return false;
    m_bModal = false;
    InitialiseAndPlace();
    return true;
}

namespace {
// Touched on the user-interface thread only.
int g_iModalDepth = 0;
} // namespace

int ModalDialogDepth() {
    return g_iModalDepth;
}

INT_PTR CDialog::DoModal() {
    EnsureApplication();
    const DialogAnswer* answer = CurrentDialogAnswer();
    if (!answer && !RunsWithoutUser()) {
        const std::string caption = m_Caption.empty() ? m_TemplateName : m_Caption;
        RequireDisplayFor("The dialog \"" + caption + "\"");
    }
    if (!CreateDialogWindow(m_pParentWnd))
        return -1;
    m_bModal = true;
    m_bEnded = false;
    m_iResult = IDCANCEL;
    InitialiseAndPlace();
    auto* dialog = static_cast<CDialogWidget*>(Widget());
    ++g_iModalDepth;
    struct SLeave {
        ~SLeave() { --g_iModalDepth; }
    } leave;
    if (!m_bEnded) {
        if (answer) {
            dialog->show();
            (*answer)(*this);
            if (!m_bEnded) {
                DestroyDialogWindow();
                throw CModalWithoutAnswererError("The dialog answerer returned while the dialog was still open");
            }
        } else {
            dialog->setModal(true);
            dialog->exec();
        }
    }
    m_bModal = false;
    DestroyDialogWindow();
    return m_iResult;
}

void CDialog::EndDialog(int result) {
    m_iResult = result;
    m_bEnded = true;
    if (auto* dialog = dynamic_cast<CDialogWidget*>(Widget())) {
        if (dialog->isVisible() || m_bModal)
            dialog->EndNow(result);
        if (!m_bModal)
            dialog->hide();
    }
}

bool CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate != 0);
    try {
        DoDataExchange(&dx);
        return true;
    } catch (const CUserException& e) {
        if (saveAndValidate)
            MessageBox(e.what(), GetWindowText(), MB_OK | MB_ICONWARNING);
        return false;
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

void CDialog::ClickButton(UINT id) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)))) {
        button->Click();
        return;
    }
    if (id == IDOK || id == IDCANCEL)
        SendMessage(WM_COMMAND, id, 0);
    else
        throw std::logic_error("The dialog has no button with id " + std::to_string(id));
}

bool CDialog::WaitUntilEnded(int timeoutMs) {
    return ProcessEventsUntil([this] { return m_bEnded; }, timeoutMs);
}

void CWnd::SetDlgItemText(int id, const std::string& text) {
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

std::string CWnd::GetDlgItemText(int id) const {
    const CWnd* item = GetDlgItem(id);
    return item ? item->GetWindowText() : std::string();
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    SetDlgItemText(id, isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value));
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    const std::string text = GetDlgItemText(id);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    const bool ok = !text.empty() && end && *end == 0 && (isSigned || value >= 0);
    if (translated)
        *translated = ok;
    return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::CheckDlgButton(int id, UINT check) {
    if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id)))
        button->SetCheck(static_cast<int>(check));
}

UINT CWnd::IsDlgButtonChecked(int id) const {
    const auto* button = dynamic_cast<const CButton*>(GetDlgItem(id));
    return button ? static_cast<UINT>(button->GetCheck()) : 0;
}

void CWnd::GotoDlgCtrl(CWnd* control) {
    if (control)
        control->SetFocus();
}

// ---- data exchange ----

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Controls are members created in BuildDialog with their ids; binding checks that the member is that control.
    if (!dx->m_bSaveAndValidate && dx->m_pDlgWnd->GetDlgItem(id) != &control)
        throw std::logic_error("Control " + std::to_string(id) + " was not created in the dialog's layout");
}

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->GetDlgItemText(id);
    else
        dx->m_pDlgWnd->SetDlgItemText(id, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    if (!dx->m_bSaveAndValidate) {
        dx->m_pDlgWnd->SetDlgItemText(id, std::to_string(value));
        return;
    }
    const std::string text = dx->m_pDlgWnd->GetDlgItemText(id);
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end != 0)
        dx->Fail("Please enter an integer.");
    value = static_cast<int>(parsed);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    if (!dx->m_bSaveAndValidate) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        dx->m_pDlgWnd->SetDlgItemText(id, buffer);
        return;
    }
    const std::string text = dx->m_pDlgWnd->GetDlgItemText(id);
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (text.empty() || !end || *end != 0)
        dx->Fail("Please enter a number.");
    value = parsed;
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(dx->m_pDlgWnd->IsDlgButtonChecked(id));
    else
        dx->m_pDlgWnd->CheckDlgButton(id, static_cast<UINT>(value));
}

void DDX_DateTimeCtrl(CDataExchange* dx, int id, COleDateTime& value) {
    auto* picker = dynamic_cast<CDateTimeCtrl*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!picker)
        return;
    const bool timeOnly = (picker->GetStyle() & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    if (!dx->m_bSaveAndValidate) {
        const COleDateTime shown = value.GetStatus() == COleDateTime::valid ? value : COleDateTime();
        picker->SetTime(shown.Parts());
        return;
    }
    const std::tm t = picker->GetTime();
    const std::tm old = value.Parts();
    if (timeOnly)
        value = COleDateTime(old.tm_year + 1900, old.tm_mon + 1, old.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    else
        value = COleDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, old.tm_hour, old.tm_min, old.tm_sec);
}

void DDX_MonthCalCtrl(CDataExchange* dx, int id, COleDateTime& value) {
    auto* calendar = dynamic_cast<CMonthCalCtrl*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!calendar)
        return;
    if (!dx->m_bSaveAndValidate) {
        calendar->SetCurSel(value.GetStatus() == COleDateTime::valid ? value : COleDateTime());
        return;
    }
    const COleDateTime day = calendar->GetCurSel();
    const std::tm old = value.Parts();
    value = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), old.tm_hour, old.tm_min, old.tm_sec);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
    auto* combo = dynamic_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate)
        index = combo->GetCurSel();
    else
        combo->SetCurSel(index);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
    auto* list = dynamic_cast<CListBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate)
        index = list->GetCurSel();
    else
        list->SetCurSel(index);
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
    CWnd* first = dx->m_pDlgWnd->GetDlgItem(id);
    if (!first)
        throw std::logic_error("Radio button " + std::to_string(id) + " was not created in the dialog's layout");
    const std::vector<CButton*> group = RadioGroupFrom(*first);
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->GetCheck() == BST_CHECKED) {
                value = static_cast<int>(i);
                break;
            }
        return;
    }
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->m_pDlgWnd->GetDlgItem(id));
    if (!combo)
        return;
    const bool dropDownList = (combo->GetStyle() & 0x3) == CBS_DROPDOWNLIST;
    if (dx->m_bSaveAndValidate) {
        if (!dropDownList)
            value = combo->GetWindowText();
        else
            value = combo->GetCurSel() == CB_ERR ? std::string() : combo->GetLBText(combo->GetCurSel());
        return;
    }
    // Every item starts with an empty text: an empty value selects none.
    if (!value.empty() && combo->SelectString(-1, value) != CB_ERR)
        return;
    // A value that is not in the list must not show the previous selection as if it were the stored one.
    combo->SetCurSel(-1);
    if (!dropDownList)
        combo->SetWindowText(value);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue) {
    if (dx->m_bSaveAndValidate && (value < minValue || value > maxValue))
        dx->Fail("Please enter an integer between " + std::to_string(minValue) + " and " + std::to_string(maxValue) +
                 ".");
}

namespace {

void CheckRealRange(CDataExchange* dx, double value, double minValue, double maxValue, int digits) {
    if (!dx->m_bSaveAndValidate)
        return;
    // Written so that NaN fails as well: every comparison with it is false.
    if (std::isfinite(value) && value >= minValue && value <= maxValue)
        return;
    char text[160];
    std::snprintf(text, sizeof text, "Please enter a number between %.*g and %.*g.", digits, minValue, digits,
                  maxValue);
    dx->Fail(text);
}

} // namespace

void DDV_MinMaxFloat(CDataExchange* dx, float value, float minValue, float maxValue) {
    CheckRealRange(dx, value, minValue, maxValue, FLT_DIG);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minValue, double maxValue) {
    CheckRealRange(dx, value, minValue, maxValue, DBL_DIG);
}

} // namespace Velt::Platform
