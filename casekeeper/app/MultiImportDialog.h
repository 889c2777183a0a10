#pragma once
// The choices of an import, in a property grid: the file (single mode, shown only) or the folder with its
// sub-folder flag, file filter and duplicate flag (folder mode), and what happens after the import (remove the
// original, run the automatic analysis).

#include "graphics/controls/PropertyGrid.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

namespace Velt::CaseKeeper {

class CMultiImportDialog : public Platform::CDialog {
public:
    explicit CMultiImportDialog(bool singleFile, Platform::CWnd* parent = nullptr);

    bool OnInitDialog() override;

    // The filters are "*." followed by an extension.
    void SetFilters(std::vector<std::string> filters, int current);
    const std::string& GetInputPath() const { return m_InputPath; }
    // The filter at the current index; empty when there is none.
    std::string GetFilter() const;
    Graphics::CPropertyGrid& Grid() { return m_Grid; }
    // The grid item ids: input, include sub-folders, filter, duplicate import, file removal, analysis.
    unsigned InputItem() const { return m_InputItem; }
    unsigned SubFoldersItem() const { return m_SubFoldersItem; }
    unsigned FilterItem() const { return m_FilterItem; }
    unsigned DuplicateItem() const { return m_DuplicateItem; }
    unsigned RemoveItem() const { return m_RemoveItem; }
    unsigned AnalysisItem() const { return m_AnalysisItem; }

    bool m_SingleFile;
    std::string m_InputPath;
    bool m_IncludeSubFolders = false;
    std::vector<std::string> m_Filters;
    int m_CurSelFilter = 0;
    bool m_ImportDuplicate = false;
    bool m_RemoveOriginal = false;
    bool m_RunAnalysis = false;

protected:
    void BuildDialog() override;

private:
    Platform::LRESULT OnItemChanged(unsigned item);

    Graphics::CPropertyGrid m_Grid;
    Platform::CButton m_Ok;
    Platform::CButton m_Cancel;
    unsigned m_InputItem = Graphics::CPropertyGrid::kNone;
    unsigned m_SubFoldersItem = Graphics::CPropertyGrid::kNone;
    unsigned m_FilterItem = Graphics::CPropertyGrid::kNone;
    unsigned m_DuplicateItem = Graphics::CPropertyGrid::kNone;
    unsigned m_RemoveItem = Graphics::CPropertyGrid::kNone;
    unsigned m_AnalysisItem = Graphics::CPropertyGrid::kNone;
};

} // namespace Velt::CaseKeeper
