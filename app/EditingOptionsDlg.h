/*
 * Declares two option dialogs that keep references to the caller's options instead of copies, so
 * those must outlive the dialog and change as soon as OnOK runs.
 */
#pragma once
// The two small dialogs of the editing options: the rights to insert and erase rhythm annotations (one row of check
// boxes per annotation type), and the data-editing options (erasing modes and the HR computation setting).

#include "app/QuorvelOptions.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <memory>
#include <vector>

namespace Quorvel {

class CAnnotationEditingDlg : public Velt::Platform::CDialog {
public:
    static constexpr Velt::Platform::UINT kAnnotationTitleId = 1051;
    static constexpr Velt::Platform::UINT kInsertableTitleId = 1052;
    static constexpr Velt::Platform::UINT kErasableTitleId = 1053;
    // Ids go up by three for each row from here; the row number is the position in the rights, not
    // the annotation type.
    static constexpr Velt::Platform::UINT kFirstRowId = 1162;
    // Also the amount by which the window grows and the buttons move down for each row.
    static constexpr int kRowPitch = 20;

    CAnnotationEditingDlg(Options::AnnotationRights& rights, Velt::Platform::CWnd* parent = nullptr);
    ~CAnnotationEditingDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

    // Row i's boxes (ids kFirstRowId + 3i + 1 and + 2).
    Velt::Platform::CButton* InsertableBox(std::size_t row) const { return m_Insertable.at(row).get(); }
    // at() throws std::out_of_range for a row without boxes, which before OnInitDialog means every
    // row.
    Velt::Platform::CButton* ErasableBox(std::size_t row) const { return m_Erasable.at(row).get(); }
    Velt::Platform::CStatic* RowLabel(std::size_t row) const { return m_Labels.at(row).get(); }

protected:
    void BuildDialog() override;

private:
    Options::AnnotationRights& m_Rights;
    Velt::Platform::CButton m_Ok, m_Cancel;
    Velt::Platform::CStatic m_AnnotationTitle, m_InsertableTitle, m_ErasableTitle;
    // The three vectors run in parallel, one element per entry of m_Rights in its order, and own
    // the row controls.
    std::vector<std::unique_ptr<Velt::Platform::CStatic>> m_Labels;
    std::vector<std::unique_ptr<Velt::Platform::CButton>> m_Insertable;
    std::vector<std::unique_ptr<Velt::Platform::CButton>> m_Erasable;
};

class CEditingOptionsDlg : public Velt::Platform::CDialog {
public:
    enum : Velt::Platform::UINT {
        kRhythmDeleteOnly = 1056,
        kRhythmAddNoise = 1057,
        kRhythmRelabelBeats = 1058,
        kHREventDeleteOnly = 1059,
        kHREventAddNoise = 1060,
        kExcludeVBeats = 1061
    };

    CEditingOptionsDlg(Options::CDataEditingOptions& options, Velt::Platform::CWnd* parent = nullptr);
    ~CEditingOptionsDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;

protected:
    void BuildDialog() override;

private:
    Options::CDataEditingOptions& m_Options;
    Velt::Platform::CButton m_Ok, m_Cancel, m_RhythmGroup, m_HREventGroup, m_HRGroup;
    // Elements 0 to 2 are the rhythm modes 0 to 2; elements 3 and 4 are the HR event modes 0 and
    // 1.
    Velt::Platform::CButton m_Radios[5];
    Velt::Platform::CButton m_ExcludeVBeats;
};

} // namespace Quorvel
