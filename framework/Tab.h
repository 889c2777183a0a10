#pragma once
// The tabbed sheet that holds the pages of one pane, the small mix-in through which a pane owns it, the pane view
// placed in each side of the splitter, and the placeholder page a sheet shows before its pages are loaded.

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <string>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace Velt::Framework {

class CGraphicModule;
class CWholeTabBar;

class CEmptyPage : public QWidget {
public:
    explicit CEmptyPage(QWidget* parent = nullptr);
};

// The tabs wrap into rows as wide as the sheet, every title whole, the row of the active page nearest the page (a
// sheet as narrow as a docked pane would otherwise scroll its tabs and cut the last one at its edge). The sheet's own
// bar stays hidden and keeps the order and the active tab; each row is a bar of its own.
class CTab : public QTabWidget {
public:
    explicit CTab(QWidget* parent);
    // The pages belong to their module libraries: they are taken out of the sheet, not destroyed with it.
    ~CTab() override;

    unsigned NumberOfPages() const { return static_cast<unsigned>(m_Pages.size()); }
    const std::vector<CGraphicModule*>& Pages() const { return m_Pages; }

    // Replaces the placeholder by the pages, in order, titled with their full names; the first becomes active.
    void LoadPages(std::vector<CGraphicModule*> pages);
    // Activates the loaded page of that module name; false when it is unknown or already active.
    bool SetTabSelected(const std::string& name);
    // Module name of the active page; empty when none of the loaded pages is active.
    std::string GetTabSelected() const;

    // As narrow as the widest tab and the pages allow, as high as the rows of tabs at its width and the page.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    // Ctrl+Tab and Ctrl+Page Down bring the next enabled page forward, Ctrl+Shift+Tab and Ctrl+Page Up the one
    // before, round the ends, while the keyboard is in the sheet; true when the key was one of them.
    bool StepPage(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    // The index of the loaded page whose widget is active, or -1.
    int ActiveIndex() const;
    // Deals the tabs into rows that fit the sheet's width, in order, and rebuilds the rows' bars when the rows changed
    // or tabs came, went or took another font (titlesChanged): the titles are set once, as the pages are loaded.
    void WrapTabs(bool titlesChanged);
    // Shows the active tab in its row, stacks the rows with that one nearest the page and puts the page below.
    void PlaceRows();
    int RowsHeight() const;
    // A click or key in a row: the tab at that place of that row becomes the sheet's active tab.
    void OnRowTabChosen(std::size_t row, int place);

    CWholeTabBar* m_pOrder = nullptr;
    QStackedWidget* m_pStack = nullptr;
    // The sheet's tab indices of each row, and the row's bar: a hidden tab at place 0, then the row's tabs. The
    // hidden one is a row's current tab while the active tab lies in another row, so no other row shows one chosen.
    std::vector<std::vector<int>> m_RowTabs;
    std::vector<QTabBar*> m_Rows;
    bool m_bPlacing = false;

    std::vector<CGraphicModule*> m_Pages;
    // The pages' widgets; a page deleted by its owner drops out of the sheet by itself.
    std::vector<QPointer<QWidget>> m_Widgets;
};

class CTabInPaneImpl {
public:
    CTabInPaneImpl() = default;
    virtual ~CTabInPaneImpl();
    CTabInPaneImpl(const CTabInPaneImpl&) = delete;
    CTabInPaneImpl& operator=(const CTabInPaneImpl&) = delete;

    void LoadPages(std::vector<CGraphicModule*> pages);
    bool SetTabSelected(const std::string& name);
    std::string GetTabSelected() const;
    bool HasPages() const;
    CTab* GetTab() const { return m_pTab; }
    // The width at which the sheet's tab bar shows every tab whole, side by side; 0 without a sheet.
    int WidthForWholeTabs() const;

protected:
    // Replaces (and deletes) any sheet created before.
    void SetTab(CTab* tab);

private:
    QPointer<CTab> m_pTab;
};

// The view in one side of the splitter: a sheet filling the view.
class CPaneView : public QWidget, public CTabInPaneImpl {
public:
    explicit CPaneView(QWidget* parent = nullptr);
    ~CPaneView() override;

    void OnInitialUpdate();
    // As narrow as its pages let it be: the pane's splitter keeps a page its least width.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velt::Framework
