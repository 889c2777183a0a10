/*
 * Runs property pages in a tab widget, either in a modal dialog with buttons or in a child window
 * without them. Build makes a container and the controls for each page; Activate moves between
 * pages and initialises a page on its first visit. The buttons go through PressButton to Apply or
 * to the reset of the pages. The sheet does not own its pages, so whichever goes first, page or
 * sheet, unhooks itself from the other. One index serves both m_Pages and the tabs, so the two
 * must keep the same order.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/gdi/QtConvert.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace Velt::Platform {

// ---- pages ----

CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId, nullptr) {}
CPropertyPage::CPropertyPage(const char* templateName, UINT) : CDialog(templateName, nullptr) {}

QWidget* CPropertyPage::CreateWidget(QWidget* parent) {
    return new QWidget(parent ? parent : m_pContainer);
}

// Accepts whatever OnOK did. A page that wants to refuse has to override this method or
// OnKillActive, because OnOK has no result to pass on.
bool CPropertyPage::OnApply() {
    OnOK();
    return true;
}

void CPropertyPage::SetModified(BOOL changed) {
    m_bModified = changed != 0;
    if (m_pSheet)
        m_pSheet->PageModified();
}

CPropertyPage::~CPropertyPage() {
    if (m_pSheet)
        m_pSheet->ForgetPage(this);
}

// An empty pszTitle counts as not set, even with PSP_USETITLE.
std::string CPropertyPage::Title() const {
    if ((m_psp.dwFlags & PSP_USETITLE) && !m_psp.pszTitle.empty())
        return m_psp.pszTitle;
    return GetTemplateName();
}

bool CPropertyPage::Build(QWidget* container) {
    if (IsWindow())
        return true;
    // Built inside its tab at once, so that it never shows as a window of its own.
    m_pContainer = container;
    // No parent is passed here, so CreateWidget falls back on m_pContainer, which is set for the
    // length of this call only.
    const bool created = CWnd::CreateEx(0, "", WS_CHILD, CRect(0, 0, container->width(), container->height()), nullptr);
    m_pContainer = nullptr;
    if (!created)
        return false;
    container->layout()->addWidget(Widget());
    BuildContent();
    // The page asks for the room its layout was made for; the sheet grows to its largest page.
    if (const QSize size = DialogSizePixels(); size.isValid())
        Widget()->setMinimumSize(size);
    Widget()->show();
    return true;
}

bool CPropertyPage::Initialise(QWidget* container) {
    if (m_bInitialised)
        return true;
    if (!Build(container))
        return false;
    // Set before OnInitDialog runs, so IsInitialised is already true inside it.
    m_bInitialised = true;
    OnInitDialog();
    return true;
}

// ---- sheet ----

class CPropertySheet::CSheetDialog : public CDialog {
public:
    explicit CSheetDialog(CPropertySheet* sheet) : CDialog(0u, nullptr), m_pSheet(sheet) {}
    // The dialog ends only when Apply succeeds; a page that refuses leaves it running.
    void OnOK() override {
        if (m_pSheet->Apply(true))
            EndDialog(IDOK);
    }
    void OnCancel() override {
        // Pages never visited have nothing to take back. OnKillActive is not asked, so an invalid
        // value cannot stop a Cancel.
        for (CPropertyPage* page : m_pSheet->m_Pages)
            if (page->IsInitialised())
                page->OnReset();
        EndDialog(IDCANCEL);
    }

protected:
    void BuildDialog() override {
        // SetTitle only stores the caption; it reaches the modal window here.
        SetDialogCaption(m_pSheet->m_Caption);
        // The sheet's texts (tabs and buttons) are in the font of its first page.
        if (const CPropertyPage* first = m_pSheet->GetPage(0))
            SetDialogFont(first->GetDialogFontFace(), first->GetDialogFontPoints());
        m_pSheet->Build(Widget(), true);
    }

private:
    CPropertySheet* m_pSheet;
};

CPropertySheet::CPropertySheet(const std::string& caption, CWnd* parent, UINT selectPage)
    : m_Caption(caption), m_nStartPage(selectPage) {
    SetOwner(parent);
}

// The pages may live longer than the sheet. Without this their destructors would call ForgetPage
// on a sheet that is gone.
CPropertySheet::~CPropertySheet() {
    for (CPropertyPage* page : m_Pages)
        page->m_pSheet = nullptr;
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page)
        return;
    page->m_pSheet = this;
    // Stored before the tab is added: the first tab of an empty tab widget becomes current at
    // once, and currentChanged then has Activate look the page up in m_Pages.
    m_Pages.push_back(page);
    if (m_pTabs) {
        auto* container = new QWidget;
        container->setLayout(new QVBoxLayout);
        container->layout()->setContentsMargins(0, 0, 0, 0);
        m_pTabs->addTab(container, DecodeText(page->Title()));
        page->Build(container);
    }
}

void CPropertySheet::ForgetPage(const CPropertyPage* page) {
    const auto found = std::find(m_Pages.begin(), m_Pages.end(), page);
    if (found == m_Pages.end())
        return;
    const int index = static_cast<int>(found - m_Pages.begin());
    m_Pages.erase(found);
    // Keeps m_iActive on the same page: with page 3 active, losing page 1 makes it 2, and losing
    // page 3 itself leaves no active page.
    if (m_iActive == index)
        m_iActive = -1;
    else if (m_iActive > index)
        --m_iActive;
}

void CPropertySheet::RemovePage(CPropertyPage* page) {
    RemovePage(GetPageIndex(page));
}

void CPropertySheet::RemovePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return;
    CPropertyPage* page = m_Pages[static_cast<std::size_t>(index)];
    // The page's window goes before its container, which would otherwise delete the widget as its
    // child.
    if (page->IsWindow())
        page->DestroyWindow();
    page->m_bInitialised = false;
    page->m_pSheet = nullptr;
    m_Pages.erase(m_Pages.begin() + index);
    if (m_pTabs) {
        // Removing a tab changes the current index, and the signal would call Activate while the
        // tabs and m_iActive disagree.
        const QSignalBlocker block(m_pTabs);
        QWidget* container = m_pTabs->widget(index);
        // removeTab only takes the container out of the tab widget, so it is deleted by hand.
        m_pTabs->removeTab(index);
        delete container;
        // With no active page, Activate asks no OnKillActive. Removing index 2 of three pages then
        // activates min(2, 1) = 1.
        m_iActive = -1;
        if (!m_Pages.empty())
            Activate(std::min(index, GetPageCount() - 1));
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_Pages[static_cast<std::size_t>(index)] : nullptr;
}

CPropertyPage* CPropertySheet::GetActivePage() const {
    return GetPage(m_iActive);
}

int CPropertySheet::GetActiveIndex() const {
    return m_iActive;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    const auto it = std::find(m_Pages.begin(), m_Pages.end(), page);
    return it == m_Pages.end() ? -1 : static_cast<int>(it - m_Pages.begin());
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount())
        return false;
    // Without a window the index is only remembered; Build activates that page later.
    if (!m_pTabs) {
        m_nStartPage = static_cast<UINT>(index);
        return true;
    }
    Activate(index);
    // False when the page being left refused, or when the call came from inside another Activate.
    return m_iActive == index;
}

// Called by the tab signal as well as from code. The order is fixed: the old page agrees to go,
// the new one is initialised if needed, m_iActive moves, and OnSetActive comes last.
void CPropertySheet::Activate(int index) {
    if (m_bGuard || index == m_iActive)
        return;
    // setCurrentIndex below emits currentChanged, which leads back here; the guard turns that
    // nested call into nothing. A page that tries to switch pages from its own OnKillActive,
    // OnInitDialog or OnSetActive is ignored for the same reason.
    m_bGuard = true;
    // The page being left may refuse (a value that does not pass); the tab then goes back to it.
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive()) {
        m_pTabs->setCurrentIndex(m_iActive);
        m_bGuard = false;
        return;
    }
    CPropertyPage* page = m_Pages[static_cast<std::size_t>(index)];
    page->Initialise(m_pTabs->widget(index));
    m_iActive = index;
    m_pTabs->setCurrentIndex(index);
    page->OnSetActive();
    m_bGuard = false;
}

QWidget* CPropertySheet::CreateWidget(QWidget* parent) {
    return new QWidget(parent);
}

void CPropertySheet::Build(QWidget* host, bool withButtons) {
    auto* layout = new QVBoxLayout(host);
    m_pTabs = new QTabWidget(host);
    layout->addWidget(m_pTabs);
    for (CPropertyPage* page : m_Pages) {
        auto* container = new QWidget;
        container->setLayout(new QVBoxLayout);
        container->layout()->setContentsMargins(0, 0, 0, 0);
        m_pTabs->addTab(container, DecodeText(page->Title()));
    }
    // Every page is laid out now (its controls made, not yet initialised), so that the sheet takes the size of the
    // largest before it shows.
    for (int i = 0; i < GetPageCount(); ++i)
        m_Pages[static_cast<std::size_t>(i)]->Build(m_pTabs->widget(i));
    // Wide enough for every tab title, as far as a screen allows: a tab strip that scrolls hides part of a title.
    m_pTabs->setMinimumWidth(std::min(m_pTabs->tabBar()->sizeHint().width() + 8, 1000));
    // Connected only after the tabs are added, since adding the first one already changes the
    // current index and would initialise page 0 whatever the start page is.
    QObject::connect(m_pTabs, &QTabWidget::currentChanged, m_pTabs, [this](int index) {
        if (index >= 0)
            Activate(index);
    });
    if (withButtons) {
        auto* buttons = new QDialogButtonBox(host);
        QPushButton* ok = m_pOk = buttons->addButton(QDialogButtonBox::Ok);
        QPushButton* cancel = m_pCancel = buttons->addButton(QDialogButtonBox::Cancel);
        QObject::connect(ok, &QPushButton::clicked, ok, [this] { PressButton(PSBTN_OK); });
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { PressButton(PSBTN_CANCEL); });
        // With PSH_NOAPPLYNOW m_pApply stays null, which the other methods read as having no Apply
        // button.
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW)) {
            m_pApply = buttons->addButton(QDialogButtonBox::Apply);
            m_pApply->setEnabled(false);
            QObject::connect(m_pApply, &QPushButton::clicked, m_pApply, [this] { PressButton(PSBTN_APPLYNOW); });
        }
        layout->addWidget(buttons);
    }
    if (withButtons)
        OnInitSheet();
    // A start page past the end becomes the last one: 5 with three pages gives 2.
    if (!m_Pages.empty())
        Activate(std::min(static_cast<int>(m_nStartPage), GetPageCount() - 1));
}

QPushButton* CPropertySheet::Button(int button) const {
    switch (button) {
    case PSBTN_OK:
        return m_pOk;
    case PSBTN_CANCEL:
        return m_pCancel;
    case PSBTN_APPLYNOW:
        return m_pApply;
    default:
        return nullptr;
    }
}

void CPropertySheet::SetButtonText(int button, const std::string& text) {
    if (QPushButton* b = Button(button))
        b->setText(DecodeText(text));
}

std::string CPropertySheet::GetButtonText(int button) const {
    const QPushButton* b = Button(button);
    return b ? b->text().toStdString() : std::string();
}

void CPropertySheet::ShowButton(int button, bool show) {
    if (QPushButton* b = Button(button))
        b->setVisible(show);
}

bool CPropertySheet::IsButtonVisible(int button) const {
    const QPushButton* b = Button(button);
    return b && !b->isHidden();
}

// The active page is checked first, then the initialised pages apply in tab order up to the first
// refusal. If page 1 of three refuses, page 0 has already applied its values and page 2 is not
// asked.
bool CPropertySheet::Apply(bool closing) {
    if (CPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (std::size_t i = 0; i < m_Pages.size(); ++i) {
        CPropertyPage* page = m_Pages[i];
        if (!page->IsInitialised())
            continue;
        if (!page->OnApply()) {
            // Shows the refusing page; nothing happens when it is already the active one.
            Activate(static_cast<int>(i));
            return false;
        }
        page->m_bModified = false;
    }
    (void)closing;
    PageModified();
    return true;
}

void CPropertySheet::PageModified() {
    if (!m_pApply)
        return;
    // One changed page is enough, so SetModified(FALSE) on a page does not disable Apply while
    // another still has changes.
    const bool any =
        std::any_of(m_Pages.begin(), m_Pages.end(), [](const CPropertyPage* p) { return p->IsModified(); });
    m_pApply->setEnabled(any);
}

bool CPropertySheet::IsApplyEnabled() const {
    return m_pApply && m_pApply->isEnabled();
}

bool CPropertySheet::HasApplyButton() const {
    return m_pApply != nullptr;
}

bool CPropertySheet::PressButton(int button) {
    switch (button) {
    case PSBTN_OK:
        if (m_pDialog) {
            m_pDialog->OnOK();
            // A refusing page leaves the dialog running, so IsEnded tells whether OK went through.
            return m_pDialog->IsEnded();
        }
        return Apply(true);
    case PSBTN_CANCEL:
        if (m_pDialog)
            m_pDialog->OnCancel();
        return true;
    case PSBTN_APPLYNOW:
        return IsApplyEnabled() && Apply(false);
    default:
        return false;
    }
}

INT_PTR CPropertySheet::DoModal() {
    CSheetDialog dialog(this);
    m_pDialog = &dialog;
    // Declared after the dialog and so destroyed before it, also on an exception: the page windows
    // go while the dialog still exists. Clearing the flags and pointers lets the same sheet run
    // again, with OnInitDialog called anew.
    struct Reset {
        CPropertySheet* sheet;
        ~Reset() {
            for (CPropertyPage* page : sheet->m_Pages) {
                if (page->IsWindow())
                    page->DestroyWindow();
                page->m_bInitialised = false;
            }
            sheet->m_pDialog = nullptr;
            sheet->m_pTabs = nullptr;
            sheet->m_pApply = nullptr;
            sheet->m_pOk = nullptr;
            sheet->m_pCancel = nullptr;
            sheet->m_iActive = -1;
        }
    } reset{this};
    return dialog.DoModal();
}

bool CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
    if (!CWnd::CreateEx(exStyle, m_Caption, style | WS_CHILD, CRect(0, 0, 100, 100), parent))
        return false;
    // Without buttons OnInitSheet is not called and the button pointers stay null.
    Build(Widget(), false);
    return true;
}

} // namespace Velt::Platform
