#include "modules/reportmaker/ReportDialogs.h"

#include "framework/DataIds.h"
#include "graphics/controls/GraphicsIcons.h"
#include "graphics/dialogs/InputDlg.h"
#include "graphics/optionpages/DlgDemographics.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PaintDC.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

namespace Velt::ReportMaker {

using namespace Velt::Platform;

namespace {

// Control ids of the print report dialog.
enum : UINT {
    ID_PRINT = 6000,
    ID_SAVE_PDF = 6001,
    ID_RR_GROUP = 6002,
    ID_DRAW_RR = 6003,
    ID_WINDOW = 6004,
    ID_EXTREMA = 6005,
    ID_STD = 6006,
    ID_RHYTHMS_GROUP = 6007,
    ID_DRAW_RHYTHMS = 6008,
    ID_ONLY_EXISTING = 6009,
    ID_PREVIEW = 6010,
    ID_REVIEW = 6011,
    ID_FULL_GROUP = 6012,
    ID_DEMOGRAPHICS = 6013,
    ID_PRINT_FULL = 6015,
    ID_CENTER = 6016,
    ID_LANGUAGE = 6020,
    ID_LEADS = 6021,
    ID_AFIB = 6028,
    ID_SRUN = 6029,
    ID_VRUN = 6030,
    ID_SVT = 6031,
    ID_VT = 6032,
    ID_PAUSE = 6033,
    ID_LIST_GROUP = 6034,
    ID_FIRST_ITEM = 6036,
    ID_APPLY = 3,
};

// Control ids of the comment, preview and paper dialogs.
enum : UINT {
    ID_COMMENT_ADD = 6011,
    ID_COMMENT_EDIT_BOX = 6012,
    ID_COMMENT_ANALYSIS = 6014,
    ID_COMMENT_LIST = 6017,
    ID_COMMENT_NEW = 6018,
    ID_COMMENT_EDIT = 6019,
    ID_PREVIEW_PICTURE = 6021,
    ID_PREVIEW_NEXT = 6022,
    ID_PREVIEW_PREV = 6023,
    ID_PREVIEW_LABEL = 6024,
    ID_PAPER_A4 = 6026,
    ID_PAPER_LETTER = 6027,
};

const char* const kNotAWindow = "Invalid RR Window!";
const char* const kWindowOutOfRange = "Invalid RR WIndow!\n Please insert e value between 1 and 60";
constexpr DWORD kCheckBox = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

std::string LanguageName(unsigned short language) {
    return language == 12 ? "Francais" : language == 16 ? "Italiano" : "English";
}

std::string CrLf(std::string text) {
    boost::replace_all(text, "\r\n", "\n");
    boost::replace_all(text, "\r", "\n");
    boost::replace_all(text, "\n", "\r\n");
    return text;
}

} // namespace

std::vector<std::string> ReadPredefinedStrings(const std::string& path) {
    std::vector<std::string> strings;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            strings.push_back(line);
    }
    return strings;
}

bool WritePredefinedStrings(const std::string& path, const std::vector<std::string>& strings) {
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    for (const std::string& text : strings)
        out << text << "\n";
    return static_cast<bool>(out);
}

std::string ProposePdfName(const std::string& folder, const std::string& recordingPath) {
    const std::string file = std::filesystem::path(recordingPath).filename().string();
    const std::size_t dot = file.rfind('.');
    std::string name = folder + "\\" + (dot == std::string::npos ? file : file.substr(0, dot)) + "-Report";
    std::replace(name.begin(), name.end(), '/', '\\');
    while (name.find("\\\\") != std::string::npos)
        boost::replace_all(name, "\\\\", "\\");
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string PdfFolder(const std::string& initialDirectory, const std::string& recordingPath) {
    return Velt::Platform::SaveFolder(initialDirectory, recordingPath);
}

// ---- Comment dialog

CReportCommentDlg::CReportCommentDlg(std::string& comment, std::vector<std::string>& predefined,
                                     std::string analysisText, CWnd* parent)
    : CDialog("IDD_DIALOG_REPORT_COMMENT", parent), m_sComment(comment), m_Predefined(predefined),
      m_sAnalysis(std::move(analysisText)) {}

void CReportCommentDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(348, 432);
    SetDialogCaption("Review");
    CreateControl(m_AnalysisLabel, "Analysis Data", SS_LEFT, 7, 7, 200, 8, 0);
    CreateControl(m_Analysis, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 7, 17, 334, 150,
                  ID_COMMENT_ANALYSIS);
    CreateControl(m_CommentLabel, "Comments (type comments here)", SS_LEFT, 7, 172, 200, 8, 0);
    CreateControl(m_Comment, "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_BORDER, 7, 182, 334, 100,
                  ID_COMMENT_EDIT_BOX);
    CreateControl(m_ListLabel, "Predefined sentences", SS_LEFT, 7, 287, 200, 8, 0);
    CreateControl(m_List, "", LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 7, 297, 270, 106, ID_COMMENT_LIST);
    CreateControl(m_Add, "Add selected", BS_PUSHBUTTON, 284, 297, 57, 14, ID_COMMENT_ADD);
    CreateControl(m_New, "New...", BS_PUSHBUTTON, 284, 315, 57, 14, ID_COMMENT_NEW);
    CreateControl(m_Edit, "Edit", BS_PUSHBUTTON, 284, 333, 57, 14, ID_COMMENT_EDIT);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 233, 411, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 291, 411, 50, 14, IDCANCEL);
    MapCommand(ID_COMMENT_ADD, [this] { AddSelected(); });
    MapCommand(ID_COMMENT_NEW, [this] { NewString(); });
    MapCommand(ID_COMMENT_EDIT, [this] { EditString(); });
    MapNotify(ID_COMMENT_LIST, LBN_SELCHANGE, [this] { UpdateButtons(); });
    MapNotify(ID_COMMENT_LIST, LBN_DBLCLK, [this] { AddSelected(); });
}

bool CReportCommentDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Comment.SetWindowText(m_sComment);
    m_Analysis.SetWindowText(m_sAnalysis);
    for (const std::string& text : m_Predefined)
        m_List.AddString(text);
    if (m_bLocked) {
        m_Comment.SetReadOnly(TRUE);
        m_CommentLabel.SetWindowText("Comments (the record is confirmed: they cannot be changed)");
    }
    UpdateButtons();
    return true;
}

void CReportCommentDlg::UpdateButtons() {
    const bool selected = m_List.GetCurSel() >= 0;
    m_Add.EnableWindow(selected && !m_bLocked);
    m_Edit.EnableWindow(selected);
}

void CReportCommentDlg::AddSelected() {
    const int selected = m_List.GetCurSel();
    if (selected < 0 || m_bLocked)
        return;
    const std::string entry = m_List.GetText(selected);
    const std::string comment = m_Comment.GetWindowText();
    m_Comment.SetWindowText(comment.empty() ? entry : comment + "\r\n" + entry);
}

void CReportCommentDlg::NewString() {
    std::string value;
    Velt::Graphics::CInputDlg input(value, "Add new predefined comment", this);
    input.SetTitle("New");
    if (input.DoModal() == IDOK && !value.empty())
        m_List.AddString(value);
    UpdateButtons();
}

void CReportCommentDlg::EditString() {
    const int selected = m_List.GetCurSel();
    if (selected < 0)
        return;
    std::string value = m_List.GetText(selected);
    Velt::Graphics::CInputDlg input(value, "Edit selected predefined comment", this);
    input.SetTitle("Edit");
    if (input.DoModal() != IDOK)
        return;
    m_List.DeleteString(static_cast<UINT>(selected));
    if (!value.empty())
        m_List.InsertString(selected, value);
    UpdateButtons();
}

void CReportCommentDlg::OnOK() {
    if (!m_bLocked)
        m_sComment = m_Comment.GetWindowText();
    m_Predefined.clear();
    for (int i = 0; i < m_List.GetCount(); ++i)
        m_Predefined.push_back(m_List.GetText(i));
    CDialog::OnOK();
}

// ---- Preview

void CPreviewPicture::SetImage(QImage image) {
    m_Image = std::move(image);
    Invalidate(FALSE);
}

void CPreviewPicture::OnPaint() {
    CPaintDC dc(this);
    const CRect client = GetClientRect();
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    if (m_Image.isNull())
        return;
    CBitmap picture;
    picture.Attach(m_Image);
    CDC source;
    source.CreateCompatibleDC(&dc);
    CBitmap* old = source.SelectObject(&picture);
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchBlt(0, 0, client.Width(), client.Height(), &source, 0, 0, m_Image.width(), m_Image.height(), SRCCOPY);
    source.SelectObject(old);
}

CPrintPreviewDlg::CPrintPreviewDlg(int firstPage, int pageCount, CWnd* parent)
    : CDialog("IDD_DIALOG_PRINTPREVIEW", parent), m_nPage(std::max(1, firstPage)), m_nPageCount(pageCount) {}

void CPrintPreviewDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(300, 440);
    SetDialogCaption("Report Preview");
    // The picture keeps the page's 210 : 297 proportion.
    CreateControl(m_Picture, "", WS_BORDER, 7, 7, 286, 404, ID_PREVIEW_PICTURE);
    CreateControl(m_Prev, "Prev", BS_PUSHBUTTON, 70, 419, 40, 14, ID_PREVIEW_PREV);
    CreateControl(m_Label, "page 1 / N", SS_CENTER, 115, 422, 70, 10, ID_PREVIEW_LABEL);
    CreateControl(m_Next, "Next", BS_PUSHBUTTON, 190, 419, 40, 14, ID_PREVIEW_NEXT);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 243, 419, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 0, 0, 1, 1, IDCANCEL);
    MapCommand(ID_PREVIEW_NEXT, [this] { Next(); });
    MapCommand(ID_PREVIEW_PREV, [this] { Prev(); });
}

bool CPrintPreviewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_Cancel.ShowWindow(SW_HIDE);
    FitToWorkArea();
    Render();
    return true;
}

void CPrintPreviewDlg::FitToWorkArea() {
    const CRect work = GetMonitorWorkArea();
    auto clientRect = [this](const CWnd& control) {
        CRect rect;
        control.GetWindowRect(&rect);
        ScreenToClient(&rect);
        return rect;
    };
    const CRect picture = clientRect(m_Picture);
    CRect window;
    GetWindowRect(&window);
    // The window is sized by its client area; its frame and title bar come on top. Before the window is first
    // shown the window manager has not framed it yet, so at least a title bar and two dialog frames are kept.
    const int frame = std::max(int(window.Height() - GetClientRect().Height()),
                               GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 8);
    const int margin = picture.top, below = GetClientRect().Height() - picture.bottom;
    const int height = work.Height() - frame - below - margin;
    if (work.IsRectEmpty() || height < 100)
        return; // a screen too small keeps the dialog's own size
    // The picture keeps the page's 210 : 297 proportion at the full height of the work area.
    const int width = static_cast<int>(height * 0.7070707070707071);
    SetWindowPos(nullptr, 0, 0, width + 2 * margin, below + height + margin, SWP_NOZORDER);
    m_Picture.MoveWindow(margin, margin, width, height);
    const int row = margin + height + 10, dialogWidth = GetClientRect().Width();
    const CRect ok = clientRect(m_Ok), label = clientRect(m_Label), prev = clientRect(m_Prev),
                next = clientRect(m_Next);
    m_Ok.MoveWindow(dialogWidth - ok.Width() - 10, row, ok.Width(), ok.Height());
    const int labelLeft = dialogWidth / 2 - label.Width() / 2;
    m_Label.MoveWindow(labelLeft, row + 5, label.Width(), label.Height());
    m_Prev.MoveWindow(labelLeft - 10 - prev.Width(), row, prev.Width(), prev.Height());
    m_Next.MoveWindow(labelLeft + label.Width() + 10, row, next.Width(), next.Height());
    CenterWindow();
}

void CPrintPreviewDlg::UpdateControls() {
    m_Label.SetWindowText("page " + std::to_string(m_nPage) + " / " + std::to_string(m_nPageCount));
    m_Next.EnableWindow(m_nPage < m_nPageCount);
    m_Prev.EnableWindow(m_nPage > 1);
}

void CPrintPreviewDlg::Render() {
    UpdateControls();
    // The preview always uses the A4 geometry, whatever the paper.
    CImageDC page(2481, 3508);
    if (m_Draw)
        m_Draw(m_nPage, CRect(0, 0, 2481, 3508), &page, 3508.0f / 297.0f);
    page.DeleteDC();
    const CRect client = m_Picture.GetClientRect();
    m_Picture.SetImage(page.Picture().scaled(std::max(1, int(client.Width())), std::max(1, int(client.Height())),
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void CPrintPreviewDlg::Next() {
    if (m_nPage < m_nPageCount) {
        ++m_nPage;
        Render();
    }
}

void CPrintPreviewDlg::Prev() {
    if (m_nPage > 1) {
        --m_nPage;
        Render();
    }
}

BOOL CPrintPreviewDlg::OnMouseWheel(UINT, short delta, CPoint) {
    if (delta < 0)
        Next();
    else if (delta > 0)
        Prev();
    return FALSE;
}

// ---- Paper size

CPaperSizeDlg::CPaperSizeDlg(bool& a4, CWnd* parent) : CDialog("IDD_DIALOG_PAPER_SIZE", parent), m_bA4(a4) {}

void CPaperSizeDlg::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(120, 76);
    SetDialogCaption("Save PDF");
    CreateControl(m_Group, "Choose Page Size", BS_GROUPBOX, 7, 7, 106, 42, 0);
    CreateControl(m_A4, "A4", BS_AUTORADIOBUTTON | WS_GROUP, 15, 19, 80, 10, ID_PAPER_A4);
    CreateControl(m_Letter, "Letter", BS_AUTORADIOBUTTON, 15, 32, 80, 10, ID_PAPER_LETTER);
    CreateControl(m_Ok, "OK", BS_DEFPUSHBUTTON, 7, 55, 50, 14, IDOK);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 63, 55, 50, 14, IDCANCEL);
}

bool CPaperSizeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_A4.SetCheck(m_bA4 ? 1 : 0);
    m_Letter.SetCheck(m_bA4 ? 0 : 1);
    return true;
}

void CPaperSizeDlg::OnOK() {
    m_bA4 = m_A4.GetCheck() == 1;
    CDialog::OnOK();
}

// ---- Print report dialog

CPrintReportDialog::CPrintReportDialog(CReportMakerOptions& options, std::string& path, std::vector<ReportItem>& items,
                                       Velt::Aecg::CAnnotatedECG* document, std::string predefinedPath,
                                       std::vector<std::string> analysisLines, IReportPreview* preview)
    : CDialog("IDD_DIALOG_PRINT_REPORT", nullptr), m_Options(options), m_sPath(path), m_Items(items),
      m_pDocument(document), m_sPredefinedPath(std::move(predefinedPath)), m_AnalysisLines(std::move(analysisLines)),
      m_pPreview(preview) {
    m_bFullDisclosureOffered = m_Options.FullDisclosure >= 0;
    m_Options.FullDisclosure = 0; // never carried over from an earlier report
    m_Predefined = ReadPredefinedStrings(m_sPredefinedPath);
}

CPrintReportDialog::~CPrintReportDialog() = default;

void CPrintReportDialog::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(318, 257);
    SetDialogCaption(" Report Options");
    CreateControl(m_LanguageLabel, "Language:", SS_LEFT, 15, 18, 38, 8, 0);
    CreateControl(m_Language, "", CBS_DROPDOWNLIST | WS_TABSTOP, 54, 16, 76, 14, ID_LANGUAGE);
    CreateControl(m_CenterLabel, "Center ID:", SS_LEFT, 15, 34, 38, 8, 0);
    CreateControl(m_CenterId, "", WS_BORDER | WS_TABSTOP, 54, 32, 203, 12, ID_CENTER);
    CreateControl(m_Review, "Review...", BS_PUSHBUTTON, 15, 48, 70, 13, ID_REVIEW);
    CreateControl(m_Demographics, "Demographics...", BS_PUSHBUTTON, 15, 63, 70, 13, ID_DEMOGRAPHICS);
    CreateControl(m_Preview, "", BS_PUSHBUTTON, 275, 68, 24, 24, ID_PREVIEW);
    CreateControl(m_RRGroup, "RR Average Plot", BS_GROUPBOX, 15, 83, 116, 65, ID_RR_GROUP);
    CreateControl(m_DrawRR, "Draw RR Average Plot", BS_AUTOCHECKBOX | WS_TABSTOP, 21, 96, 105, 10, ID_DRAW_RR);
    CreateControl(m_WindowLabel, "Window:", SS_LEFT, 46, 111, 29, 8, 0);
    CreateControl(m_Window, "", ES_NUMBER | WS_BORDER | WS_TABSTOP, 76, 109, 23, 12, ID_WINDOW);
    CreateControl(m_MinLabel, "min", SS_LEFT, 103, 111, 20, 8, 0);
    CreateControl(m_Extrema, "Show extrema", BS_AUTOCHECKBOX | WS_TABSTOP, 46, 122, 80, 10, ID_EXTREMA);
    CreateControl(m_Std, "Show STD", BS_AUTOCHECKBOX | WS_TABSTOP, 46, 134, 80, 10, ID_STD);
    CreateControl(m_RhythmsGroup, "Rhythms Plot", BS_GROUPBOX, 141, 83, 116, 65, ID_RHYTHMS_GROUP);
    CreateControl(m_DrawRhythms, "Draw Rhythms Plot", BS_AUTOCHECKBOX | WS_TABSTOP, 149, 96, 100, 10, ID_DRAW_RHYTHMS);
    CreateControl(m_OnlyExisting, "Show only existing rhythms", BS_AUTOCHECKBOX | WS_TABSTOP, 157, 110, 98, 10,
                  ID_ONLY_EXISTING);
    CreateControl(m_Print, "", BS_PUSHBUTTON, 275, 95, 24, 24, ID_PRINT);
    CreateControl(m_SavePdf, "", BS_PUSHBUTTON, 275, 123, 24, 24, ID_SAVE_PDF);
    CreateControl(m_ListGroup, "Rhythms List", BS_GROUPBOX, 16, 150, 241, 43, ID_LIST_GROUP);
    CreateControl(m_Afib, "List of AFib", BS_AUTOCHECKBOX | WS_TABSTOP, 21, 161, 80, 10, ID_AFIB);
    CreateControl(m_VT, "List of VT", BS_AUTOCHECKBOX | WS_TABSTOP, 109, 161, 70, 10, ID_VT);
    CreateControl(m_Pause, "List of Pause", BS_AUTOCHECKBOX | WS_TABSTOP, 185, 161, 68, 10, ID_PAUSE);
    CreateControl(m_SVT, "List of SVT", BS_AUTOCHECKBOX | WS_TABSTOP, 21, 176, 80, 10, ID_SVT);
    CreateControl(m_VRun, "List of V Run", BS_AUTOCHECKBOX | WS_TABSTOP, 109, 176, 70, 10, ID_VRUN);
    CreateControl(m_SRun, "List of S Run", BS_AUTOCHECKBOX | WS_TABSTOP, 185, 176, 68, 10, ID_SRUN);
    CreateControl(m_FullGroup, "Full Disclosure Print", BS_GROUPBOX, 15, 195, 242, 38, ID_FULL_GROUP);
    CreateControl(m_PrintFull, "Print full disclosure", BS_AUTOCHECKBOX | WS_TABSTOP, 24, 211, 92, 10, ID_PRINT_FULL);
    CreateControl(m_Leads, "", CBS_DROPDOWNLIST | WS_TABSTOP, 121, 209, 129, 14, ID_LEADS);
    CreateControl(m_Apply, "Apply", BS_PUSHBUTTON, 106, 236, 50, 14, ID_APPLY);
    CreateControl(m_Cancel, "Cancel", BS_PUSHBUTTON, 161, 236, 50, 14, IDCANCEL);
    MapCommand(ID_APPLY, [this] { OnApply(); });
    MapCommand(ID_PRINT, [this] { OnPrint(); });
    MapCommand(ID_SAVE_PDF, [this] { OnSavePdf(); });
    MapCommand(ID_PREVIEW, [this] { OnPreview(); });
    MapCommand(ID_REVIEW, [this] { OnReview(); });
    MapCommand(ID_DEMOGRAPHICS, [this] { OnDemographics(); });
    MapCommand(ID_DRAW_RR, [this] { EnableDependentControls(); });
    MapCommand(ID_DRAW_RHYTHMS, [this] { EnableDependentControls(); });
    MapCommand(ID_PRINT_FULL, [this] { OnFullDisclosure(); });
}

bool CPrintReportDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    int selected = 0;
    for (std::size_t i = 0; i < std::size(kReportLanguages); ++i) {
        m_Language.AddString(LanguageName(kReportLanguages[i]));
        if (kReportLanguages[i] == m_Options.Language)
            selected = static_cast<int>(i);
    }
    m_Language.SetCurSel(selected);
    m_CenterId.SetWindowText(m_Options.CenterID);
    m_DrawRR.SetCheck(m_Options.showRRAvrPlot);
    m_Window.SetWindowText(std::to_string(m_Options.PlotOptions.RRWindow));
    m_Extrema.SetCheck(m_Options.PlotOptions.showExtrema && !m_Options.MultidayMode);
    m_Std.SetCheck(m_Options.PlotOptions.showDev && !m_Options.MultidayMode);
    m_DrawRhythms.SetCheck(m_Options.showRhythmsPlot);
    m_OnlyExisting.SetCheck(!m_Options.PlotOptions.showAllRhythms);
    m_Afib.SetCheck(m_Options.AfibList);
    m_VT.SetCheck(m_Options.VTList);
    m_Pause.SetCheck(m_Options.PauseList);
    m_SVT.SetCheck(m_Options.SVTList);
    m_VRun.SetCheck(m_Options.VRunList);
    m_SRun.SetCheck(m_Options.SRunList);
    if (m_Options.MultidayMode)
        for (CButton* box : {&m_SVT, &m_SRun, &m_VRun})
            box->ShowWindow(SW_HIDE);
    LayOutItemGroups();
    for (const char* lead :
         {"1 Lead (1 hour per page)", "2 Leads (30 minutes per page)", "3 Leads (20 minutes per page)"})
        m_Leads.AddString(lead);
    EnableDependentControls();
    m_Leads.EnableWindow(FALSE);
    m_Leads.SetCurSel(-1);
    m_PrintFull.SetCheck(0);
    m_PrintFull.EnableWindow(m_bFullDisclosureOffered);
    // The three output buttons show pictures; their names are their tooltips.
    using Velt::Graphics::EPageIcon;
    const std::tuple<CButton*, EPageIcon, const char*> outputs[] = {
        {&m_Preview, EPageIcon::PrintPreview, "Print Preview"},
        {&m_Print, EPageIcon::Print, "Print"},
        {&m_SavePdf, EPageIcon::SavePdf, "Save PDF"}};
    m_pTips = std::make_unique<CToolTipCtrl>();
    if (!m_pTips->Create(this))
        m_pTips.reset();
    for (const auto& [button, icon, tip] : outputs) {
        if (!Velt::Graphics::HasButtonIcon(*button))
            Velt::Graphics::SetButtonIcon(*button, Velt::Graphics::LoadPageIcon(icon, 24, 24));
        if (m_pTips)
            m_pTips->AddTool(button, tip);
    }
    if (m_pTips)
        m_pTips->Activate(TRUE);
    return true;
}

CRect CPrintReportDialog::ControlRect(const CWnd& control) const {
    CRect rect;
    control.GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
}

void CPrintReportDialog::GrowDialog(int by) {
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + by, SWP_NOMOVE | SWP_NOZORDER);
    for (CWnd* control : std::initializer_list<CWnd*>{&m_Apply, &m_Cancel, &m_FullGroup, &m_PrintFull, &m_Leads}) {
        CRect rect = ControlRect(*control);
        rect.OffsetRect(0, by);
        control->MoveWindow(&rect);
    }
}

void CPrintReportDialog::LayOutItemGroups() {
    // The module's items by module name, in name order; the beat-to-beat module's group is called "ST".
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        groups[m_Items[i].ModuleName].push_back(i);
    m_ItemBoxes.resize(m_Items.size());
    const CRect rr = ControlRect(m_RRGroup), list = ControlRect(m_ListGroup);
    const int width = rr.Width();
    int x = list.right + 15, y = list.top, rowHeight = 0, fullTop = ControlRect(m_FullGroup).top;
    int lastBottom = list.bottom;
    for (const auto& [module, indexes] : groups) {
        const int h = 25 * static_cast<int>(indexes.size()) + 20;
        if (x + width > GetClientRect().Width()) {
            GrowDialog(h);
            fullTop += h;
            x = rr.left;
            y = lastBottom + 15;
            rowHeight = h;
        } else {
            rowHeight = std::max(rowHeight, h);
        }
        if (y + rowHeight + 10 > fullTop) {
            const int by = y + rowHeight + 10 - fullTop;
            GrowDialog(by);
            fullTop += by;
        }
        auto group = std::make_unique<CButton>();
        group->Create(module == Velt::Framework::ModuleNames::kBeatByBeatModuleName ? "ST" : module,
                      WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(x, y, x + width, y + rowHeight), this, 0);
        group->SetFont(m_RRGroup.GetFont());
        for (std::size_t k = 0; k < indexes.size(); ++k) {
            const std::size_t i = indexes[k];
            auto box = std::make_unique<CButton>();
            const int top = y + 25 + 25 * static_cast<int>(k);
            box->Create(m_Items[i].Caption, kCheckBox, CRect(x + 5, top, x + width - 1, top + 15), this,
                        ID_FIRST_ITEM + static_cast<UINT>(i));
            box->SetFont(m_RRGroup.GetFont());
            box->SetCheck(m_Items[i].Selected);
            m_ItemBoxes[i] = std::move(box);
        }
        m_ItemGroups.push_back(std::move(group));
        lastBottom = y + rowHeight;
        x += width + 15;
    }
}

void CPrintReportDialog::EnableDependentControls() {
    const bool rr = m_DrawRR.GetCheck() == 1;
    m_Window.EnableWindow(rr);
    m_Extrema.EnableWindow(rr && !m_Options.MultidayMode);
    m_Std.EnableWindow(rr && !m_Options.MultidayMode);
    m_OnlyExisting.EnableWindow(m_DrawRhythms.GetCheck() == 1);
}

void CPrintReportDialog::OnFullDisclosure() {
    const bool on = m_PrintFull.GetCheck() == 1;
    m_Leads.EnableWindow(on);
    m_Leads.SetCurSel(on ? 0 : -1);
}

bool CPrintReportDialog::CheckRRWindow() {
    const std::string text = m_Window.GetWindowText();
    std::size_t used = 0;
    long value = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size()) {
        MessageBox(kNotAWindow, {}, MB_OK);
        return false;
    }
    if (value < 1 || value > 60) {
        MessageBox(kWindowOutOfRange, {}, MB_OK);
        return false;
    }
    return true;
}

void CPrintReportDialog::ApplyControls() {
    const int language = m_Language.GetCurSel();
    if (language >= 0 && language < static_cast<int>(std::size(kReportLanguages)))
        m_Options.Language = kReportLanguages[language];
    m_Options.CenterID = m_CenterId.GetWindowText();
    m_Options.showRhythmsPlot = m_DrawRhythms.GetCheck() == 1;
    m_Options.showRRAvrPlot = m_DrawRR.GetCheck() == 1;
    if (m_Options.showRhythmsPlot)
        m_Options.PlotOptions.showAllRhythms = m_OnlyExisting.GetCheck() != 1;
    if (m_Options.showRRAvrPlot) {
        m_Options.PlotOptions.showExtrema = m_Extrema.GetCheck() == 1;
        m_Options.PlotOptions.showDev = m_Std.GetCheck() == 1;
        m_Options.PlotOptions.RRWindow = std::stoi(m_Window.GetWindowText());
    }
    m_Options.AfibList = m_Afib.GetCheck() == 1;
    m_Options.VTList = m_VT.GetCheck() == 1;
    m_Options.PauseList = m_Pause.GetCheck() == 1;
    m_Options.SVTList = m_SVT.GetCheck() == 1;
    m_Options.VRunList = m_VRun.GetCheck() == 1;
    m_Options.SRunList = m_SRun.GetCheck() == 1;
    for (std::size_t i = 0; i < m_ItemBoxes.size() && i < m_Items.size(); ++i)
        m_Items[i].Selected = m_ItemBoxes[i]->GetCheck() == 1;
    m_Options.FullDisclosure = m_PrintFull.GetCheck() == 1 ? m_Leads.GetCurSel() + 1 : 0;
}

void CPrintReportDialog::OnApply() {
    if (CheckRRWindow())
        ApplyControls();
}

void CPrintReportDialog::OnPrint() {
    if (!CheckRRWindow()) {
        m_nResult = RESULT_NONE;
        return;
    }
    ApplyControls();
    m_nResult = RESULT_PRINT;
    EndDialog(IDOK);
}

void CPrintReportDialog::OnSavePdf() {
    if (!CheckRRWindow()) {
        m_nResult = RESULT_NONE;
        return;
    }
    ApplyControls();
    bool a4 = m_Options.PageSizeA4;
    CPaperSizeDlg paper(a4, this);
    if (paper.DoModal() != IDOK)
        return;
    CFileDialog file(false, "pdf", ProposePdfName(PdfFolder(m_Options.InitialDirectory, m_sPath), m_sPath).c_str(),
                     OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "PDF Files(*.pdf)|*.pdf||");
    if (file.DoModal() != IDOK)
        return;
    m_sPath = file.GetPathName();
    m_Options.PageSizeA4 = a4;
    m_nResult = RESULT_PDF;
    EndDialog(IDOK);
}

void CPrintReportDialog::OnPreview() {
    if (!CheckRRWindow())
        return;
    const std::vector<ReportItem> items = m_Items;
    const CReportMakerOptions options = m_Options;
    ApplyControls();
    if (m_pPreview) {
        CPrintPreviewDlg preview(1, m_pPreview->GetPageCount(), this);
        preview.ConnectDrawPage(
            [this](int page, CRect rect, CDC* dc, float s) { m_pPreview->DrawPreviewPage(page, rect, dc, s); });
        preview.DoModal();
    }
    // A preview never changes the options.
    m_Items = items;
    m_Options = options;
}

void CPrintReportDialog::OnReview() {
    if (!m_pDocument)
        return;
    const auto code = Velt::Aecg::MakeControlVariableCode("ADDITIONAL_NOTES", "");
    const std::string shown = CrLf(Velt::Aecg::GetControlVariableText(*m_pDocument, code, ""));
    std::string analysis;
    for (const std::string& line : m_AnalysisLines)
        analysis += line + "\r\n";
    std::string comment = shown;
    std::vector<std::string> predefined = m_Predefined;
    CReportCommentDlg dialog(comment, predefined, analysis, nullptr);
    dialog.SetCommentLocked(m_bRecordConfirmed);
    if (dialog.DoModal() != IDOK)
        return;
    m_bDataChanged = comment != shown;
    if (m_bDataChanged) {
        boost::replace_all(comment, "\r\n", "\n");
        Velt::Aecg::SetControlVariableText(*m_pDocument, code, comment);
    }
    m_Predefined = predefined;
    WritePredefinedStrings(m_sPredefinedPath, m_Predefined);
}

void CPrintReportDialog::OnDemographics() {
    if (!m_pDocument)
        return;
    Velt::Graphics::CDlgDemographicsOptions options;
    options.m_caption = "Demographics";
    options.m_style = 0;
    options.m_startPage = 2;
    Velt::Graphics::CDlgDemographics dialog(options, *m_pDocument);
    dialog.DoModal();
    m_bDataChanged = dialog.IsChanged();
}

} // namespace Velt::ReportMaker
