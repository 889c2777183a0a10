#pragma once
// The dialogs of the report command: the print report dialog (content, language, comment, demographics, print,
// PDF, preview), the review comment dialog with its predefined sentences, the page-by-page preview, and the paper
// choice that goes with the PDF file name.

#include "aecg/AnnotatedECG.h"
#include "modules/reportmaker/ReportMakerOptions.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velt::ReportMaker {

// What the print report dialog needs of the report command: the page count for the current options and a page
// drawn for the preview.
class IReportPreview {
public:
    virtual ~IReportPreview() = default;
    virtual int GetPageCount() = 0;
    virtual void DrawPreviewPage(int page, Velt::Platform::CRect rect, Velt::Platform::CDC* dc, float s) = 0;
};

// Predefined comments: one a line, empty lines skipped; a missing file is an empty list.
std::vector<std::string> ReadPredefinedStrings(const std::string& path);
// Writes every entry followed by a line end; false when the file cannot be written.
bool WritePredefinedStrings(const std::string& path, const std::vector<std::string>& strings);
// The proposed PDF name: the folder, "\", the recording's name without its extension, "-Report", with "/" as "\"
// and doubled backslashes reduced; written with the platform's separator.
std::string ProposePdfName(const std::string& folder, const std::string& recordingPath);
// The folder the PDF chooser starts in: the options' folder when it is a folder here that can be written. The
// options' default, the Windows drive "C:", names none on this system, and a folder kept from an earlier save may
// be gone: then the recording's own folder (where its session lies) when it can be written, else the user's
// documents folder, else the home folder.
std::string PdfFolder(const std::string& initialDirectory, const std::string& recordingPath);

class CReportCommentDlg : public Velt::Platform::CDialog {
public:
    CReportCommentDlg(std::string& comment, std::vector<std::string>& predefined, std::string analysisText,
                      Velt::Platform::CWnd* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    void AddSelected();
    void NewString();
    void EditString();
    // A confirmed record's comment is shown as it was signed: it cannot be typed in or added to.
    void SetCommentLocked(bool locked) { m_bLocked = locked; }

    Velt::Platform::CEdit m_Analysis, m_Comment;
    Velt::Platform::CListBox m_List;
    Velt::Platform::CButton m_Add, m_New, m_Edit, m_Ok, m_Cancel;

protected:
    void BuildDialog() override;

private:
    void UpdateButtons();
    std::string& m_sComment;
    std::vector<std::string>& m_Predefined;
    std::string m_sAnalysis;
    bool m_bLocked = false;
    Velt::Platform::CStatic m_AnalysisLabel, m_CommentLabel, m_ListLabel;
};

// The page picture of the preview, drawn from its image scaled to the window.
class CPreviewPicture : public Velt::Platform::CWnd {
public:
    void SetImage(QImage image);
    const QImage& Image() const { return m_Image; }

protected:
    void OnPaint() override;

private:
    QImage m_Image;
};

class CPrintPreviewDlg : public Velt::Platform::CDialog {
public:
    using DrawPage = std::function<void(int, Velt::Platform::CRect, Velt::Platform::CDC*, float)>;
    CPrintPreviewDlg(int firstPage, int pageCount, Velt::Platform::CWnd* parent = nullptr);
    void ConnectDrawPage(DrawPage draw) { m_Draw = std::move(draw); }
    bool OnInitDialog() override;

    void Next();
    void Prev();
    int CurrentPage() const { return m_nPage; }
    // Sizes the dialog so that the picture takes the height of the monitor's work area, then centres it.
    void FitToWorkArea();
    // Draws the current page into the picture (A4 at 300 dpi, scaled down).
    void Render();

    CPreviewPicture m_Picture;
    Velt::Platform::CButton m_Prev, m_Next, m_Ok, m_Cancel;
    Velt::Platform::CStatic m_Label;

protected:
    void BuildDialog() override;
    Velt::Platform::BOOL OnMouseWheel(Velt::Platform::UINT flags, short delta, Velt::Platform::CPoint point) override;

private:
    void UpdateControls();
    int m_nPage;
    int m_nPageCount;
    DrawPage m_Draw;
};

// The paper of the PDF: "A4" or "Letter", asked before the file name.
class CPaperSizeDlg : public Velt::Platform::CDialog {
public:
    explicit CPaperSizeDlg(bool& a4, Velt::Platform::CWnd* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;

    Velt::Platform::CButton m_Group, m_A4, m_Letter, m_Ok, m_Cancel;

protected:
    void BuildDialog() override;

private:
    bool& m_bA4;
};

class CPrintReportDialog : public Velt::Platform::CDialog {
public:
    enum { RESULT_NONE = 0, RESULT_PRINT = 1, RESULT_PDF = 2 };

    CPrintReportDialog(CReportMakerOptions& options, std::string& path, std::vector<ReportItem>& items,
                       Velt::Aecg::CAnnotatedECG* document, std::string predefinedPath,
                       std::vector<std::string> analysisLines, IReportPreview* preview);
    ~CPrintReportDialog() override;
    bool OnInitDialog() override;

    int ResultCode() const { return m_nResult; }
    bool DataChanged() const { return m_bDataChanged; }
    // The record is confirmed: its review comment is shown, not edited.
    void SetRecordConfirmed(bool confirmed) { m_bRecordConfirmed = confirmed; }

    // The command handlers.
    void OnApply();
    void OnPrint();
    void OnSavePdf();
    void OnPreview();
    void OnReview();
    void OnDemographics();
    void EnableDependentControls();
    void OnFullDisclosure();

    Velt::Platform::CComboBox m_Language, m_Leads;
    Velt::Platform::CEdit m_CenterId, m_Window;
    Velt::Platform::CButton m_Review, m_Demographics, m_Preview, m_Print, m_SavePdf;
    std::unique_ptr<Velt::Platform::CToolTipCtrl> m_pTips;
    Velt::Platform::CButton m_RRGroup, m_DrawRR, m_Extrema, m_Std, m_RhythmsGroup, m_DrawRhythms, m_OnlyExisting;
    Velt::Platform::CButton m_ListGroup, m_Afib, m_VT, m_Pause, m_SVT, m_VRun, m_SRun;
    Velt::Platform::CButton m_FullGroup, m_PrintFull, m_Apply, m_Cancel;
    std::vector<std::unique_ptr<Velt::Platform::CButton>> m_ItemBoxes;  // in item order
    std::vector<std::unique_ptr<Velt::Platform::CButton>> m_ItemGroups; // one per offering module

protected:
    void BuildDialog() override;

private:
    // Reads the window edit: false (after the message) when it is not a whole number from 1 to 60.
    bool CheckRRWindow();
    void ApplyControls();
    // One group box per offering module with its items' check boxes, below the lists; the dialog grows for them.
    void LayOutItemGroups();
    void GrowDialog(int by);
    Velt::Platform::CRect ControlRect(const Velt::Platform::CWnd& control) const;

    CReportMakerOptions& m_Options;
    std::string& m_sPath;
    std::vector<ReportItem>& m_Items;
    Velt::Aecg::CAnnotatedECG* m_pDocument;
    std::string m_sPredefinedPath;
    std::vector<std::string> m_AnalysisLines;
    IReportPreview* m_pPreview;
    std::vector<std::string> m_Predefined;
    bool m_bFullDisclosureOffered;
    int m_nResult = RESULT_NONE;
    bool m_bDataChanged = false;
    bool m_bRecordConfirmed = false;
    Velt::Platform::CStatic m_LanguageLabel, m_CenterLabel, m_WindowLabel, m_MinLabel;
};

} // namespace Velt::ReportMaker
