#pragma once
// "Segments Manager": the windows of the open recording that "Cut and Export Record" writes as excerpts, one row
// each (label, start, end). "Delete" takes the selected window out of the recording at once; "Extract Segments"
// asks for the output folder (in archive mode the archive's import folder is used and nothing is asked) and closes
// with OK. The dialog edits the command's variables in place and writes nothing itself.

#include "graphics/controls/XListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace Velt {
class CHolter;
}

namespace Velt::ExcerptWriter {

class CDlgSegmentsManager : public Velt::Platform::CDialog {
public:
    enum { IDD = 6011, IDC_LIST = 6012, IDC_DELETE = 6013, IDC_EXTRACT = 6015 };

    CDlgSegmentsManager(CHolter* recording, std::string& lastUsedFolder, std::string& outputPath, bool archiveMode,
                        Velt::Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void FillList();
    void OnDelete();
    void OnExtractSegments();

    Velt::Graphics::CXListCtrl& List() { return m_List; }

protected:
    void BuildDialog() override;

private:
    CHolter* m_pRecording;
    std::string& m_LastUsedFolder;
    std::string& m_OutputPath;
    bool m_bArchiveMode;
    Velt::Graphics::CXListCtrl m_List;
    Velt::Platform::CButton m_Delete, m_Extract, m_Cancel;
};

} // namespace Velt::ExcerptWriter
