#pragma once
// Property pages in a tabbed sheet. A page is a dialog laid out in code: every page's controls are made when the
// sheet is (so the sheet takes the size of its largest page), and its OnInitDialog runs when it is first shown; the
// sheet asks the active page before leaving it (OnKillActive false keeps it) and every page that was shown when OK or
// Apply is pressed (OnApply false keeps the sheet open on that page). The Apply button is there unless PSH_NOAPPLYNOW
// is set, and is enabled by a page's SetModified. A sheet runs modally (DoModal, answerable by tests) or as a child
// window of another window (Create).

#include "platform/ui/Dialog.h"

#include <vector>

class QTabWidget;
class QPushButton;

namespace Velt::Platform {

class CPropertySheet;

inline constexpr DWORD PSP_USETITLE = 0x00000008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr int PSBTN_OK = 1;
inline constexpr int PSBTN_CANCEL = 2;
inline constexpr int PSBTN_APPLYNOW = 3;

struct PROPSHEETPAGE {
    DWORD dwFlags = 0;
    std::string pszTitle;
};
struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
};

class CPropertyPage : public CDialog {
public:
    explicit CPropertyPage(UINT templateId = 0, UINT captionId = 0);
    explicit CPropertyPage(const char* templateName, UINT captionId = 0);
    // A page that goes before its sheet leaves the sheet first.
    ~CPropertyPage() override;

    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return UpdateData(TRUE); }
    // Called for OK and Apply; false keeps the sheet open on this page. The default calls OnOK.
    virtual bool OnApply();
    void OnOK() override {}
    void OnCancel() override {}
    virtual void OnReset() {}
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_bModified; }
    CPropertySheet* GetSheet() const { return m_pSheet; }
    // The tab title: the template caption or, with PSP_USETITLE, m_psp.pszTitle.
    std::string Title() const;
    bool IsInitialised() const { return m_bInitialised; }

    PROPSHEETPAGE m_psp;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class CPropertySheet;
    // Makes the page's window and controls in its tab; Initialise then runs OnInitDialog when it is first shown.
    bool Build(QWidget* container);
    bool Initialise(QWidget* container);
    QWidget* m_pContainer = nullptr;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bModified = false;
    bool m_bInitialised = false;
};

class CPropertySheet : public CWnd {
public:
    explicit CPropertySheet(const std::string& caption = {}, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    void AddPage(CPropertyPage* page);
    void RemovePage(CPropertyPage* page);
    void RemovePage(int index);
    // Forgets a page that is going away, without touching its window.
    void ForgetPage(const CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    int GetPageIndex(const CPropertyPage* page) const;
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
    void SetTitle(const std::string& title) { m_Caption = title; }

    // IDOK or IDCANCEL; asks the dialog answerer in tests (it receives the sheet's dialog: press buttons with
    // PressButton from there).
    virtual INT_PTR DoModal();
    // Creates the sheet as a child window without buttons (pages of a main frame).
    bool Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE, DWORD exStyle = 0);
    using CWnd::Create; // the window's own form stays callable beside this one
    // As the user pressing OK, Cancel or Apply; false when a page kept the sheet open.
    bool PressButton(int button);
    bool IsApplyEnabled() const;
    bool HasApplyButton() const;
    // The OK, Cancel and Apply buttons of a modal sheet (PSBTN_ ids; IDOK and IDCANCEL name the same two): their
    // texts ("&&" shows one ampersand) and whether they show. Only while the sheet's window exists.
    void SetButtonText(int button, const std::string& text);
    std::string GetButtonText(int button) const;
    void ShowButton(int button, bool show);
    bool IsButtonVisible(int button) const;
    void PageModified();

    PROPSHEETHEADER m_psh;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    bool PaintsItself() const override { return false; }
    // Runs once the modal sheet's window, pages and buttons are made, before the first page initialises.
    virtual void OnInitSheet() {}

private:
    class CSheetDialog;
    QPushButton* Button(int button) const;
    bool Apply(bool closing);
    void Activate(int index);
    void Build(QWidget* host, bool withButtons);

    std::string m_Caption;
    std::vector<CPropertyPage*> m_Pages;
    UINT m_nStartPage;
    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    int m_iActive = -1;
    bool m_bGuard = false;
    CSheetDialog* m_pDialog = nullptr;
};

} // namespace Velt::Platform
