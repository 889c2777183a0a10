/*
 * Shows the demographics of one annotated-ECG document in a single property grid and writes them
 * back at OK. OnInitDialog first copies the document into the page's members and then builds the
 * grid from those members. From then on the grid's change messages arrive at OnItemChanged, which
 * finds the member by the item's id, takes the new value and sets m_bChanged. OnOK calls
 * SaveToDocument only when that flag is set, so a visit without edits leaves the document as it
 * was. Times cross between document and grid through TimeToOleDate and OleDateToTime, which work
 * in whole seconds.
 */
#include "graphics/optionpages/DlgDemogSheetNewStyle.h"

#include "graphics/optionpages/DemogAge.h"
#include "graphics/optionpages/DlgDemogExam.h"
#include "graphics/optionpages/DlgDemogSubjectVisit.h"

#include <cmath>
#include <ctime>

using namespace Velt::Platform;
using namespace Velt::Aecg;

namespace Velt::Graphics {

// Fractions of a second are dropped: 10:15:30.250 becomes 10:15:30. Code that compares a grid
// value with a document time must convert the document time first, as OnItemChanged does.
COleDateTime TimeToOleDate(const CFdaDateTime& time) {
    if (!time.IsSet())
        return COleDateTime(1899, 12, 30, 0, 0, 0);
    const boost::posix_time::ptime& t = time.GetTime();
    return COleDateTime(t.date().year(), t.date().month(), t.date().day(), static_cast<int>(t.time_of_day().hours()),
                        static_cast<int>(t.time_of_day().minutes()), static_cast<int>(t.time_of_day().seconds()));
}

// The zero calendar value gets no special treatment here: it counts as valid, so the status check
// does not turn it back into the unset time it may have come from.
CFdaDateTime OleDateToTime(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    CFdaDateTime time;
    try {
        time.Set(static_cast<short>(date.GetYear()), static_cast<short>(date.GetMonth()),
                 static_cast<short>(date.GetDay()), static_cast<short>(date.GetHour()),
                 static_cast<short>(date.GetMinute()), static_cast<short>(date.GetSecond()), 0);
    } catch (const std::exception&) {
        // A date that Set refuses with an exception ends as an unset time, just like an invalid
        // one, so callers have a single failure result to handle.
        return {};
    }
    return time;
}

namespace {
// Equal when both are not valid, or both valid with the same value to the second.
bool SameDate(const COleDateTime& a, const COleDateTime& b) {
    const bool aValid = a.GetStatus() == COleDateTime::valid, bValid = b.GetStatus() == COleDateTime::valid;
    if (aValid != bValid)
        return false;
    // The calendar value counts days as a floating-point number, so equal clock times may differ
    // in the last bits; rounding to whole seconds removes that. Half a day, 0.5, gives 43200 on
    // both sides. When neither value is valid the left side already yields true and the day counts
    // are not read.
    return !aValid || std::llround(a.Days() * 86400.0) == std::llround(b.Days() * 86400.0);
}
} // namespace

// The position in this list is the gender's number throughout the page: DemographicGenderIndex
// yields it, the combo item shows it and SaveToDocument turns it back into text. Entry 0 stands
// for no gender. The order must stay in step with that function, or a wrong gender would be shown
// and stored.
const std::vector<std::string>& CDlgDemogSheetNewStyle::GenderChoices() {
    static const std::vector<std::string> choices{"", "Male", "Female", "Undifferentiated"};
    return choices;
}

// The document is kept by address and not copied, so it must outlive the page.
CDlgDemogSheetNewStyle::CDlgDemogSheetNewStyle(CAnnotatedECG& doc, bool readOnly, bool startEditable, bool keepDuration)
    : CPropertyPage("DEMOG_NEWSTYLE_DIALOG"), m_pDoc(&doc), m_bReadOnly(readOnly), m_bStartEditable(startEditable),
      m_bKeepDuration(keepDuration) {
    // As in Win32 property sheets, pszTitle takes effect only when PSP_USETITLE is set.
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Demographics";
    // The message's WPARAM holds the id of the changed item, to be compared with the ids kept in
    // m_Items.
    MapMessage(PGM_ITEM_CHANGED, [this](WPARAM item, LPARAM) { return OnItemChanged(static_cast<unsigned>(item)); });
}

void CDlgDemogSheetNewStyle::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Demographics");
    // The grid fills the page up to a margin of 4 units: 4 + 272 + 4 = 280 across and 4 + 196 + 4
    // = 204 down.
    CreateControl(m_Grid, "", WS_BORDER | WS_TABSTOP, 4, 4, 272, 196, kGridId);
}

int CDlgDemogSheetNewStyle::GetGenderIndex() const {
    return DemographicGenderIndex(Velt::Aecg::GetSubjectGender(*m_pDoc, ""));
}

// Overwrites the members only. The grid and the two change flags stay as they are, so a call after
// the grid is built does not alter what the user sees.
void CDlgDemogSheetNewStyle::LoadFromDocument() {
    CAnnotatedECG& doc = *m_pDoc;
    m_RecordingStart = GetSeriesStartTime(doc);
    m_VisitCode = GetVisitCode(doc, "");
    m_SubjectId = GetSubjectId(doc, "");
    m_SubjectName = GetSubjectFullName(doc, "");
    m_iGender = GetGenderIndex();
    m_BirthTime = GetSubjectBirthTime(doc);
    // The second copy stays untouched while the page is open; SaveToDocument compares with it to
    // learn whether a new age was computed.
    m_Age = m_LoadedAge = GetSubjectAgeText(doc, "");
    m_SiteId = GetSiteId(doc, "");
    m_SiteName = GetSiteName(doc, "");
    m_TrialId = GetTrialId(doc, "");
    m_InvestigatorId = GetInvestigatorId(doc, "");
    m_InvestigatorName = GetInvestigatorName(doc, "");
    m_SponsorId = GetSponsorId(doc, "");
    m_SponsorName = GetSponsorName(doc, "");
    m_ReferredBy = CDemogExamTexts::ReferredBy(doc);
    m_Treatment = CDemogExamTexts::Treatment(doc);
    m_Comments = CDemogExamTexts::Comment(doc);
    m_VisitCodeSystem = GetVisitCodeSystem(doc, "");
    m_SubjectIdRoot = GetSubjectIdRoot(doc, "");
    m_TrialIdRoot = GetTrialIdRoot(doc, "");
    m_SiteIdRoot = GetSiteIdRoot(doc, "");
    m_InvestigatorIdRoot = GetInvestigatorIdRoot(doc, "");
    m_SponsorIdRoot = GetSponsorIdRoot(doc, "");
}

bool CDlgDemogSheetNewStyle::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    // The members must be filled before the Add calls below, which take their starting values from
    // them.
    LoadFromDocument();
    m_Grid.SetOwner(this);
    m_Grid.ResetContents();
    m_Grid.SetDisplayMode(CPropertyGrid::PGDM_SECTIONS);
    m_Grid.SetShadeColor(RGB(224, 224, 224));
    m_Grid.SetGutterWidth(120);
    m_Grid.SetOkCancelStrings("OK", "Cancel");
    m_Grid.SetDateTimeStrings("Date", "Time");
    m_Grid.SetTextSeparatorString(" ^ ");
    const bool editable = !m_bReadOnly;
    const unsigned recording = m_Grid.AddSection("ECG Recording");
    const unsigned visit = m_Grid.AddSection("Visit");
    const unsigned subject = m_Grid.AddSection("Subject");
    const unsigned site = m_Grid.AddSection("Site");
    const unsigned trial = m_Grid.AddSection("Trial");
    const unsigned investigator = m_Grid.AddSection("Investigator");
    const unsigned sponsor = m_Grid.AddSection("Sponsor");
    const unsigned exam = m_Grid.AddSection("Exam");
    const unsigned roots = m_Grid.AddSection("Annotated ECG Guids and OIDs");
    SItems& it = m_Items;
    // The start needs both permissions: it stays locked on a read-only page, and also on an
    // editable page opened without startEditable.
    it.start = m_Grid.AddDateTimeItem(recording, "Start", TimeToOleDate(m_RecordingStart), "",
                                      editable && m_bStartEditable, false);
    it.visitId = m_Grid.AddStringItem(visit, "ID", m_VisitCode, editable);
    it.subjectId = m_Grid.AddStringItem(subject, "ID", m_SubjectId, editable);
    it.subjectName = m_Grid.AddStringItem(subject, "Name", m_SubjectName, editable);
    if (m_BirthTime.IsSet()) {
        it.birth = m_Grid.AddDateItem(subject, "Date of birth", TimeToOleDate(m_BirthTime), "", editable, false);
    } else {
        // Without a birth time the item starts at the current local date, while m_BirthTime itself
        // stays unset until the item reports a change. The tm fields need shifting: 2024 is held
        // as 124 and January as 0, hence + 1900 and + 1.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        it.birth = m_Grid.AddDateItem(subject, "Date of birth",
                                      COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                                   local.tm_min, local.tm_sec),
                                      "", editable, true);
    }
    // The age is locked even on an editable page, because it is worked out from the birth date and
    // the recording start.
    it.age = m_Grid.AddStringItem(subject, "Age", m_Age, false);
    it.gender = m_Grid.AddComboItem(subject, "Gender", GenderChoices(), m_iGender, editable, false);
    // The section handle decides where an item belongs, so the exam items can be added before
    // those of the site although their section was created later.
    it.referredBy = m_Grid.AddStringItem(exam, "Referred by", m_ReferredBy, editable);
    it.treatment = m_Grid.AddTextItem(exam, "Treatment", m_Treatment, editable);
    it.comments = m_Grid.AddTextItem(exam, "Comments", m_Comments, editable);
    it.siteId = m_Grid.AddStringItem(site, "ID", m_SiteId, editable);
    it.siteName = m_Grid.AddStringItem(site, "Name", m_SiteName, editable);
    it.trialId = m_Grid.AddStringItem(trial, "ID", m_TrialId, editable);
    it.investigatorId = m_Grid.AddStringItem(investigator, "ID", m_InvestigatorId, editable);
    it.investigatorName = m_Grid.AddStringItem(investigator, "Name", m_InvestigatorName, editable);
    it.sponsorId = m_Grid.AddStringItem(sponsor, "ID", m_SponsorId, editable);
    it.sponsorName = m_Grid.AddStringItem(sponsor, "Name", m_SponsorName, editable);
    it.visitCodeSystem = m_Grid.AddStringItem(roots, "Visit CodeSystem", m_VisitCodeSystem, editable);
    it.subjectIdRoot = m_Grid.AddStringItem(roots, "Subject ID Root", m_SubjectIdRoot, editable);
    it.trialIdRoot = m_Grid.AddStringItem(roots, "Trial ID Root", m_TrialIdRoot, editable);
    it.siteIdRoot = m_Grid.AddStringItem(roots, "Site ID Root", m_SiteIdRoot, editable);
    it.investigatorIdRoot = m_Grid.AddStringItem(roots, "Investigator ID Root", m_InvestigatorIdRoot, editable);
    it.sponsorIdRoot = m_Grid.AddStringItem(roots, "Sponsor ID Root", m_SponsorIdRoot, editable);
    return TRUE;
}

// If the grid cannot deliver the value, member and flag stay as they are. An equal value does not
// set the flag either, so an edit that ends at the same text causes no write at OK.
void CDlgDemogSheetNewStyle::TakeText(unsigned item, std::string& member) {
    std::string value;
    if (m_Grid.GetItemValue(item, value) && value != member) {
        member = value;
        m_bChanged = true;
    }
}

// An item may match one of the single tests or an entry of the table further down; an id that
// matches none of them changes nothing.
LRESULT CDlgDemogSheetNewStyle::OnItemChanged(unsigned item) {
    const SItems& it = m_Items;
    COleDateTime date;
    // The stored start is converted before the comparison so that its fraction of a second does
    // not count as a difference. Otherwise a notice without a real change would replace the start
    // by one cut to whole seconds.
    if (item == it.start && m_Grid.GetItemValue(item, date) && !SameDate(date, TimeToOleDate(m_RecordingStart))) {
        m_RecordingStart = OleDateToTime(date);
        // Kept apart from m_bChanged because SaveToDocument must know whether a start the document
        // lacked was really entered.
        m_bStartChanged = true;
        m_bChanged = true;
    }
    if (item == it.visitId)
        TakeText(item, m_VisitCode);
    if (item == it.subjectId)
        TakeText(item, m_SubjectId);
    if (item == it.subjectName)
        TakeText(item, m_SubjectName);
    if (item == it.birth && m_Grid.GetItemValue(item, date) && !SameDate(date, TimeToOleDate(m_BirthTime))) {
        m_BirthTime = OleDateToTime(date);
        m_bChanged = true;
    }
    if (item == it.age)
        TakeText(item, m_Age);
    int index = 0;
    if (item == it.gender && m_Grid.GetItemValue(item, index) && index != m_iGender) {
        m_iGender = index;
        m_bChanged = true;
    }
    // This comes after the birth date was taken over above, so the age is computed from the new
    // date. m_Age is set before the grid is told; should the grid report the age item in turn,
    // TakeText finds equal texts and does nothing.
    if (item == it.birth) {
        m_Age = ComputeAge(m_BirthTime, m_RecordingStart);
        m_Grid.SetItemValue(it.age, m_Age);
    }
    // Pairs item ids with the members they edit, for the texts that need nothing beyond TakeText.
    // A new plain text item needs an entry here, or its edits never reach the member.
    const std::pair<unsigned, std::string*> texts[] = {{it.siteId, &m_SiteId},
                                                       {it.siteName, &m_SiteName},
                                                       {it.trialId, &m_TrialId},
                                                       {it.investigatorId, &m_InvestigatorId},
                                                       {it.investigatorName, &m_InvestigatorName},
                                                       {it.sponsorId, &m_SponsorId},
                                                       {it.sponsorName, &m_SponsorName},
                                                       {it.referredBy, &m_ReferredBy},
                                                       {it.treatment, &m_Treatment},
                                                       {it.comments, &m_Comments},
                                                       {it.visitCodeSystem, &m_VisitCodeSystem},
                                                       {it.subjectIdRoot, &m_SubjectIdRoot},
                                                       {it.trialIdRoot, &m_TrialIdRoot},
                                                       {it.siteIdRoot, &m_SiteIdRoot},
                                                       {it.investigatorIdRoot, &m_InvestigatorIdRoot},
                                                       {it.sponsorIdRoot, &m_SponsorIdRoot}};
    for (const auto& [id, member] : texts)
        if (item == id)
            TakeText(item, *member);
    return 0;
}

void CDlgDemogSheetNewStyle::SaveToDocument() {
    CAnnotatedECG& doc = *m_pDoc;
    // Both times are read before anything is written, because the old duration cannot be worked
    // out once the start is replaced.
    const CFdaDateTime oldStart = GetSeriesStartTime(doc), oldEnd = GetSeriesEndTime(doc);
    // A start the document never had is not written as the calendar's zero date unless the user chose one.
    if (oldStart.IsSet() || m_bStartChanged) {
        SetSeriesStartTime(doc, m_RecordingStart);
        // Moves the end along with the start. A recording from 10:00:00 to 10:00:10 whose start
        // becomes 11:00:00 then ends at 11:00:10. If one of the three times is unset there is no
        // duration to keep, and the end is left alone.
        if (m_bKeepDuration && oldStart.IsSet() && oldEnd.IsSet() && m_RecordingStart.IsSet())
            SetSeriesEndTime(doc, GetSeriesStartTime(doc) + (oldEnd.GetTime() - oldStart.GetTime()));
    }
    SetVisitCode(doc, m_VisitCode);
    SetSubjectId(doc, m_SubjectId);
    SetSubjectFullName(doc, m_SubjectName);
    // Index 0 is the blank choice, and a negative index would not be a valid position in the list;
    // both remove the gender instead of storing an empty text.
    if (m_iGender <= 0)
        ClearSubjectGender(doc);
    else
        SetSubjectGender(doc, GenderChoices()[static_cast<std::size_t>(m_iGender)]);
    // A reported age in another unit than years stays unless a new birth date gave a new age.
    const bool otherUnit = !GetSubjectAge(doc, "").empty() && GetSubjectAgeUnit(doc, "") != "a";
    // With a reported age in months, say, and no new birth date, m_Age still equals m_LoadedAge
    // and the months survive. A newly computed age differs from it and is stored in years, unit
    // "a".
    if (!(otherUnit && m_Age == m_LoadedAge))
        SetSubjectAge(doc, m_Age, "a");
    SetSubjectBirthTime(doc, m_BirthTime);
    SetSiteId(doc, m_SiteId);
    SetSiteName(doc, m_SiteName);
    SetTrialId(doc, m_TrialId);
    SetInvestigatorId(doc, m_InvestigatorId);
    SetInvestigatorName(doc, m_InvestigatorName);
    SetSponsorId(doc, m_SponsorId);
    SetSponsorName(doc, m_SponsorName);
    // With a second argument these functions write; LoadFromDocument uses the forms without it to
    // read.
    CDemogExamTexts::Treatment(doc, m_Treatment);
    CDemogExamTexts::ReferredBy(doc, m_ReferredBy);
    CDemogExamTexts::Comment(doc, m_Comments);
    SetVisitCodeSystem(doc, m_VisitCodeSystem);
    SetSubjectIdRoot(doc, m_SubjectIdRoot);
    SetTrialIdRoot(doc, m_TrialIdRoot);
    SetSiteIdRoot(doc, m_SiteIdRoot);
    SetInvestigatorIdRoot(doc, m_InvestigatorIdRoot);
    SetSponsorIdRoot(doc, m_SponsorIdRoot);
}

void CDlgDemogSheetNewStyle::OnOK() {
    if (m_bChanged)
        SaveToDocument();
    CPropertyPage::OnOK();
}

} // namespace Velt::Graphics
