/*
 * Edits the recording start, the visit and the subject of an annotated-ECG document in ordinary
 * dialog controls. Loading fills the members, keeps a second copy of them as a baseline and shows
 * them; OnOK reads the controls back, settles the age and stores the fields. Dates and times are
 * not typed in place: a change in one of those edits opens a CDlgDemogEditDate dialog, whose
 * result replaces the field. The page shows dates as dd/mm/yyyy, while the helpers convert to and
 * from yyyymmdd for the age and the birth date.
 */
#include "graphics/optionpages/DlgDemogSubjectVisit.h"

#include "graphics/optionpages/DemogAge.h"

#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/predicate.hpp>

using namespace Velt::Platform;
using namespace Velt::Aecg;

namespace Velt::Graphics {

namespace {

// dd/mm/yyyy to yyyymmdd by character positions; a text of another length is passed on as it is.
std::string DayFirstToIso(const std::string& text) {
    // Only the length is tested, not the digits or slashes. "25/12/2023" becomes "20231225", and
    // an empty text stays empty.
    if (text.size() != 10)
        return text;
    return text.substr(6, 4) + text.substr(3, 2) + text.substr(0, 2);
}

// yyyymmdd to dd/mm/yyyy, and HHMMSS to HH:MM:SS, by character positions.
std::string IsoToDayFirst(const std::string& text) {
    // "20231225" becomes "25/12/2023", and in the function below "134507" becomes "13:45:07". A
    // text of another length comes back unchanged in both.
    if (text.size() != 8)
        return text;
    return text.substr(6, 2) + "/" + text.substr(4, 2) + "/" + text.substr(0, 4);
}
std::string ToClockText(const std::string& text) {
    if (text.size() != 6)
        return text;
    return text.substr(0, 2) + ":" + text.substr(2, 2) + ":" + text.substr(4, 2);
}

// The order must match the numbers DemographicGenderIndex returns, since the list position is used
// both to select an entry and to store it.
const char* const kGenderItems[] = {" ", "Male", "Female", "Undifferentiated"};

} // namespace

// Accepts short codes and full words in either case, so "F", "f" and "Female" all give 2. An empty
// or unknown text gives 0, the blank entry. The property-grid page uses the same numbers.
int DemographicGenderIndex(const std::string& gender) {
    using boost::algorithm::iequals;
    if (iequals(gender, "m") || iequals(gender, "male"))
        return 1;
    if (iequals(gender, "f") || iequals(gender, "female"))
        return 2;
    if (iequals(gender, "Undifferentiated") || iequals(gender, "un"))
        return 3;
    return 0;
}

CDlgDemogSubjectVisit::CDlgDemogSubjectVisit(CAnnotatedECG& doc, bool readOnly, bool startEditable, bool keepDuration)
    : CPropertyPage("DEMOGVISITSUBJECTDIALOG"), m_pDoc(&doc), m_bReadOnly(readOnly), m_bStartEditable(startEditable),
      m_bKeepDuration(keepDuration) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Subject and Visit";
    // Both edit notices lead to the same handler, so a change in one of these three edits opens
    // the date dialog.
    for (UINT code : {EN_UPDATE, EN_CHANGE}) {
        MapNotify(kRecDateId, code, [this] { OnEnUpdateRecDate(); });
        MapNotify(kRecTimeId, code, [this] { OnEnUpdateRecTime(); });
        MapNotify(kBirthDateId, code, [this] { OnEnUpdateBirthDate(); });
    }
}

void CDlgDemogSubjectVisit::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Subject and Visit");
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    CreateControl(m_EcgGroup, "Annotated ECG Fields", BS_GROUPBOX, 7, 5, 266, 38, 0);
    CreateControl(m_Labels[0], "Date Of Rec:\ndd/mm/yyyy", SS_LEFT, 14, 16, 50, 18, 0);
    CreateControl(m_RecDateEdit, "", edit, 66, 19, 60, 13, kRecDateId);
    CreateControl(m_Labels[1], "Time Of Rec:\n   hh:mm:ss", SS_LEFT, 140, 16, 50, 18, 0);
    CreateControl(m_RecTimeEdit, "", edit, 192, 19, 60, 13, kRecTimeId);
    CreateControl(m_VisitGroup, "Visit Fields", BS_GROUPBOX, 7, 46, 266, 30, 0);
    CreateControl(m_Labels[2], "ID:", SS_LEFT, 14, 59, 20, 8, 0);
    CreateControl(m_VisitCodeEdit, "", edit, 36, 57, 90, 13, kVisitCodeId);
    CreateControl(m_Labels[3], "Code System:", SS_LEFT, 132, 59, 46, 8, 0);
    CreateControl(m_VisitCodeSystemEdit, "", edit, 180, 57, 86, 13, kVisitCodeSystemId);
    CreateControl(m_SubjectGroup, "Subject Fields", BS_GROUPBOX, 7, 79, 266, 92, 0);
    CreateControl(m_Labels[4], "ID:", SS_LEFT, 14, 92, 20, 8, 0);
    CreateControl(m_SubjectIdEdit, "", edit, 36, 90, 90, 13, kSubjectId);
    CreateControl(m_Labels[5], "ID Root:", SS_LEFT, 132, 92, 34, 8, 0);
    CreateControl(m_SubjectIdRootEdit, "", edit, 168, 90, 98, 13, kSubjectIdRootId);
    CreateControl(m_Labels[6], "Name:", SS_LEFT, 14, 110, 24, 8, 0);
    CreateControl(m_SubjectNameEdit, "", edit, 40, 108, 226, 13, kSubjectNameId);
    CreateControl(m_Labels[7], "Date Of Birth:\ndd/mm/yyyy", SS_LEFT, 14, 126, 54, 18, 0);
    CreateControl(m_BirthDateEdit, "", edit, 70, 129, 60, 13, kBirthDateId);
    CreateControl(m_Labels[8], "Sex:", SS_LEFT, 140, 131, 20, 8, 0);
    CreateControl(m_Gender, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 162, 129, 104, 13, kGenderId);
    CreateControl(m_Labels[9], "Age:", SS_LEFT, 14, 152, 20, 8, 0);
    // Read-only whatever the page's mode, as the age comes from the document or from the two
    // dates.
    CreateControl(m_AgeEdit, "", edit | ES_READONLY, 40, 150, 40, 13, kAgeId);
    // The list has no sorting style, so the entries keep this order and GetCurSel can serve as an
    // index into kGenderItems.
    for (const char* item : kGenderItems)
        m_Gender.AddString(item);
}

// The gender is absent here because DoDataInfoFieldsExchange reads and sets its list directly;
// UpdateData does not touch it.
void CDlgDemogSubjectVisit::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, kRecDateId, m_RecDate);
    DDX_Text(dx, kRecTimeId, m_RecTime);
    DDX_Text(dx, kBirthDateId, m_BirthDate);
    DDX_Text(dx, kSubjectId, m_SubjectId);
    DDX_Text(dx, kVisitCodeId, m_VisitCode);
    DDX_Text(dx, kSubjectNameId, m_SubjectName);
    DDX_Text(dx, kAgeId, m_Age);
    DDX_Text(dx, kSubjectIdRootId, m_SubjectIdRoot);
    DDX_Text(dx, kVisitCodeSystemId, m_VisitCodeSystem);
}

bool CDlgDemogSubjectVisit::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The recording date and time need the page to be editable and the start to be released as
    // well; the other fields depend on m_bReadOnly alone.
    const bool startLocked = m_bReadOnly || !m_bStartEditable;
    m_RecDateEdit.SetReadOnly(startLocked);
    m_RecTimeEdit.SetReadOnly(startLocked);
    for (CEdit* e : {&m_VisitCodeEdit, &m_VisitCodeSystemEdit, &m_SubjectIdEdit, &m_SubjectIdRootEdit,
                     &m_SubjectNameEdit, &m_BirthDateEdit})
        e->SetReadOnly(m_bReadOnly);
    // A drop-down list has no read-only state like an edit, so it is disabled instead.
    m_Gender.EnableWindow(!m_bReadOnly);
    DoDataInfoFieldsExchange(1);
    return TRUE;
}

// The field is a reference to one of the page's members, so UpdateData(TRUE) overwrites it with
// whatever was typed. That call is still needed to collect the other edits, which the closing
// UpdateData(FALSE) would otherwise reset to older values. The remembered text is then put back,
// so after a cancel the edit shows its former value again.
void CDlgDemogSubjectVisit::EditThroughDialog(std::string& field, CDlgDemogEditDate::DIALOG_TYPE type,
                                              const std::string& value, const std::string& title, bool isDate) {
    const std::string remembered = field;
    UpdateData(TRUE);
    field = remembered;
    std::string result = value;
    CDlgDemogEditDate dialog(type, &result, title, this);
    if (dialog.DoModal() == IDOK) {
        // The dialog's result arrives without separators and is given the page's form here; a
        // result of unexpected length is shown as it is.
        field = type == CDlgDemogEditDate::DT_TIME ? ToClockText(result) : IsoToDayFirst(result);
        // The field already holds the new date at this point, so the age is computed from current
        // values whichever of the two dates was edited.
        if (isDate)
            m_Age = ComputeAgeText(DayFirstToIso(m_BirthDate), DayFirstToIso(m_RecDate));
    }
    UpdateData(FALSE);
}

void CDlgDemogSubjectVisit::OnEnUpdateRecDate() {
    EditThroughDialog(m_RecDate, CDlgDemogEditDate::DT_DATE, boost::algorithm::erase_all_copy(m_RecDate, "/"),
                      "Modify Demog field: ECG DOR", true);
}

void CDlgDemogSubjectVisit::OnEnUpdateRecTime() {
    // Passes false because the age depends on the dates only and the time of day cannot change it.
    EditThroughDialog(m_RecTime, CDlgDemogEditDate::DT_TIME, boost::algorithm::erase_all_copy(m_RecTime, ":"),
                      "Modify Demog field: ECG TOR", false);
}

void CDlgDemogSubjectVisit::OnEnUpdateBirthDate() {
    EditThroughDialog(m_BirthDate, CDlgDemogEditDate::DT_DATE, boost::algorithm::erase_all_copy(m_BirthDate, "/"),
                      "Modify Demog field: Subject DOB", true);
}

// The age is settled before the general store, which writes it only if the document's unit is "a".
// Writing it here first sets that unit, so an age computed for a document without one, or with
// another unit, is kept.
void CDlgDemogSubjectVisit::OnOK() {
    UpdateData(TRUE);
    const std::string reported = GetSubjectAge(*m_pDoc, "");
    // A reported age in another unit than years shows as "0"; it is replaced only when a date change computed a
    // new age, never by the "0" itself.
    const bool otherUnit = !reported.empty() && GetSubjectAgeUnit(*m_pDoc, "") != "a";
    // Take a reported "18" in months that shows as "0". Without a date change m_Age still equals
    // m_LoadedAge, so nothing is written here, and the unit test in the store skips it too. If a
    // new birth date gives "1", that is stored in years.
    if (m_Age != reported && !(otherUnit && m_Age == m_LoadedAge))
        SetSubjectAge(*m_pDoc, m_Age, "a");
    DoDataInfoFieldsExchange(0);
    CPropertyPage::OnOK();
}

void CDlgDemogSubjectVisit::DoDataInfoFieldsExchange(int load) {
    CAnnotatedECG& doc = *m_pDoc;
    if (load) {
        // Without a start in the document the two texts keep their present content instead of
        // being filled from a missing time.
        if (!GetSeriesStartTimeText(doc, "%FDA", 0, "").empty()) {
            m_RecDate = GetSeriesStartTimeText(doc, "%d/%m/%Y", 0, "");
            m_RecTime = GetSeriesStartTimeText(doc, "%H:%M:%S", 0, "");
        }
        m_SubjectId = GetSubjectId(doc, "");
        m_SubjectIdRoot = GetSubjectIdRoot(doc, "");
        m_SubjectName = GetSubjectFullName(doc, "");
        if (const std::string birth = GetSubjectBirthDateText(doc, "%d/%m/%Y", ""); !birth.empty())
            m_BirthDate = birth;
        // The list must already hold its entries, which BuildDialog adds.
        m_Gender.SelectString(-1, kGenderItems[DemographicGenderIndex(Velt::Aecg::GetSubjectGender(doc, ""))]);
        m_Age = GetSubjectAgeText(doc, "");
        m_VisitCode = GetVisitCode(doc, "");
        m_VisitCodeSystem = GetVisitCodeSystem(doc, "");
        m_bChanged = false;
        // These copies are the baseline for m_bChanged and for deciding whether the start was
        // moved, so a new field needs one as well.
        m_LoadedRecDate = m_RecDate, m_LoadedRecTime = m_RecTime, m_LoadedBirthDate = m_BirthDate;
        m_LoadedSubjectId = m_SubjectId, m_LoadedVisitCode = m_VisitCode, m_LoadedSubjectName = m_SubjectName;
        m_LoadedAge = m_Age, m_LoadedSubjectIdRoot = m_SubjectIdRoot, m_LoadedVisitCodeSystem = m_VisitCodeSystem;
        m_iLoadedGender = m_Gender.GetCurSel();
        UpdateData(FALSE);
        return;
    }
    UpdateData(TRUE);
    // Read before the start is written, because the duration is the difference of the old times.
    const CFdaDateTime start = GetSeriesStartTime(doc), end = GetSeriesEndTime(doc);
    // The start is written only when its date or time was changed, so that its fraction of a second stays; a
    // moved start keeps the end as it was unless the duration is kept: the end time is never thrown away.
    const bool startMoved = m_RecDate != m_LoadedRecDate || m_RecTime != m_LoadedRecTime;
    if (startMoved)
        SetSeriesStartTimeText(doc, m_RecDate + " " + m_RecTime, "%d/%m/%Y %H:%M:%S");
    if (startMoved && m_bKeepDuration && start.IsSet() && end.IsSet()) {
        // The start is read back rather than taken from the texts. If they did not yield a time,
        // the end stays where it was.
        const CFdaDateTime moved = GetSeriesStartTime(doc);
        if (moved.IsSet())
            SetSeriesEndTime(doc, moved + (end.GetTime() - start.GetTime()));
    }
    SetSubjectId(doc, m_SubjectId);
    SetSubjectIdRoot(doc, m_SubjectIdRoot);
    // An age in another unit is left alone, since writing the page's text with "a" would turn it
    // into years.
    if (GetSubjectAgeUnit(doc, "") == "a")
        SetSubjectAge(doc, m_Age, "a");
    SetSubjectFullName(doc, m_SubjectName);
    SetSubjectBirthDate(doc, DayFirstToIso(m_BirthDate), "%Y%m%d");
    const int gender = m_Gender.GetCurSel();
    // GetCurSel gives a negative number when nothing is selected and 0 for the blank entry; both
    // mean no gender, and the test also keeps a negative index away from kGenderItems.
    if (gender <= 0)
        ClearSubjectGender(doc);
    else
        SetSubjectGender(doc, kGenderItems[gender]);
    SetVisitCodeSystem(doc, m_VisitCodeSystem);
    SetVisitCode(doc, m_VisitCode);
    // The document has been written by now; this comparison only decides what IsChanged reports.
    // The flag is set but not cleared here, so it lasts until the next load.
    if (m_RecDate != m_LoadedRecDate || m_RecTime != m_LoadedRecTime || m_BirthDate != m_LoadedBirthDate ||
        m_SubjectId != m_LoadedSubjectId || m_VisitCode != m_LoadedVisitCode || m_SubjectName != m_LoadedSubjectName ||
        m_Age != m_LoadedAge || m_SubjectIdRoot != m_LoadedSubjectIdRoot ||
        m_VisitCodeSystem != m_LoadedVisitCodeSystem || gender != m_iLoadedGender)
        m_bChanged = true;
}

} // namespace Velt::Graphics
