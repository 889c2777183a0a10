// The demographics sheet and its pages over annotated-ECG documents: the age rules, the value edit dialog, each
// page driven through its controls with OK and Cancel, and the sheet on a document the ISHNE reader made, whose
// edits are saved with the session and read back.

#include "graphics/optionpages/DemogAge.h"
#include "graphics/optionpages/DlgDemogEditDate.h"
#include "graphics/optionpages/DlgDemographics.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"
#include "plugins/kernel/Kernel.h"
#include "session/SessionFile.h"

#include "tests/support/IshneWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowChecks.h"

#include "aecg/aECG_IO.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <functional>

using namespace Velt;
using namespace Velt::Aecg;
using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

// Returns the whole document as XML, so that comparing two results shows a change in whatever
// field the writer puts out, not just in the ones a test thinks of.
std::string SaveAecgText(CAnnotatedECG& doc) {
    std::string out;
    CaECG_IO(&doc).WriteXML(&out);
    return out;
}

// std::tm counts years from 1900 and months from 0, so Tm(1990, 6, 16) stores 90, 5 and 16. Tests
// that set only a time of day pass 30 December 1899, the zero day of OLE dates.
std::tm Tm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
    return t;
}

// A document with a recording start and end, a subject and a trial.
CAnnotatedECG FixtureDocument() {
    CAnnotatedECG doc;
    // Start and end lie exactly 24 hours apart. The tests that move the start rely on this when
    // they check that the end moves along.
    SetSeriesStartTimeText(doc, "20100615083000", "%Y%m%d%H%M%S");
    SetSeriesEndTimeText(doc, "20100616083000", "%Y%m%d%H%M%S");
    SetSubjectId(doc, "S-17");
    SetSubjectFullName(doc, "Ann Example");
    SetSubjectBirthDate(doc, "19800615", "%Y%m%d");
    SetSubjectGender(doc, "F");
    SetVisitCode(doc, "V1");
    SetTrialId(doc, "T-9");
    SetSponsorName(doc, "Sponsor A");
    CDemogExamTexts::Treatment(doc, "aspirin\r\nbeta blocker");
    return doc;
}

// A year counts once its anniversary is reached, and a birth on the last day of a month has its
// anniversary on the last day of that month in the reference year. Dates that cannot be used give
// an empty text, not zero.
TEST(DemographicsAge, CountsWholeYearsByAnniversaries) {
    // Someone born on 28 February 2001 is still 2 on 28 February 2004, because that February ends
    // on the 29th. The empty results stand for a birth after the reference, a date of seven
    // digits, a month 13 and a missing birth date.
    const struct {
        const char* birth;
        const char* reference;
        const char* age;
    } cases[] = {
        {"20000229", "20010227", "0"},  {"20000229", "20010228", "1"}, // the last day of February
        {"20010228", "20040228", "2"},  {"20010228", "20040229", "3"}, // a month's last day stays the last day
        {"19800615", "20100614", "29"}, {"19800615", "20100615", "30"}, {"20100616", "20100615", ""},
        {"19800615", "2010061", ""},    {"19801315", "20100615", ""},   {"", "20100615", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeAgeText(c.birth, c.reference), c.age) << c.birth << " " << c.reference;
    // The time of day in the reference does not disturb the count: the 30th birthday counts at
    // 08:30.
    EXPECT_EQ(ComputeAge(CFdaDateTime("19800615"), CFdaDateTime("20100615083000")), "30");
    EXPECT_EQ(ComputeAge(CFdaDateTime(), CFdaDateTime("20100615")), "");

    CAnnotatedECG doc = FixtureDocument();
    EXPECT_EQ(GetSubjectAgeText(doc, ""), "30"); // computed: no reported age
    SetSubjectAge(doc, "7", "mo");
    EXPECT_EQ(GetSubjectAgeText(doc, ""), "0"); // a reported age in months shows as 0
    // The dates alone would give 30, so 31 shows that a reported age in years takes precedence
    // over the computed one.
    SetSubjectAge(doc, "31", "a");
    EXPECT_EQ(GetSubjectAgeText(doc, ""), "31");
}

// Collects the text of each message prompt and answers it with OK, so that no test waits for a
// user. The list is declared before the answerer that appends to it and is therefore built first
// and destroyed last.
class DemographicsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }

    std::vector<std::string> messages;
    CScopedAnswerer prompts{[this](const std::string& text, const std::string&, unsigned) {
        messages.push_back(text);
        return IDOK;
    }};
};

// Runs the dialog once per value type and checks the text it takes in and the text it hands back,
// then checks that Cancel leaves the caller's text alone.
TEST_F(DemographicsDialogTest, ValueDialogReadsAndWritesItsTextForms) {
    struct SCase {
        CDlgDemogEditDate::DIALOG_TYPE type;
        std::string value;
        // Plays the user: it is called while the dialog is open, before OK is pressed.
        std::function<void(CDlgDemogEditDate&)> user;
        std::string label;
        std::string result;
    };
    // The form going in can differ from the form coming out. A date enters as day, month, year
    // ("31122009") and leaves as year, month, day ("20091231"); a choice enters as the code "F"
    // and leaves as the list text "Female".
    const SCase cases[] = {
        {CDlgDemogEditDate::DT_DATE, "31122009",
         [](CDlgDemogEditDate& d) {
             const std::tm t = d.Picker().GetTime();
             EXPECT_EQ(t.tm_year + 1900, 2009);
             EXPECT_EQ(t.tm_mon + 1, 12);
             EXPECT_EQ(t.tm_mday, 31);
             EXPECT_EQ(d.Picker().GetFormat(), "dd/MM/yyyy");
         },
         "Date format: dd/mm/yyyy", "20091231"},
        {CDlgDemogEditDate::DT_TIME, "", [](CDlgDemogEditDate& d) { d.Picker().SetTime(Tm(1899, 12, 30, 7, 5, 9)); },
         "Time format: HH:mm:ss", "070509"},
        {CDlgDemogEditDate::DT_TEXT, "old", [](CDlgDemogEditDate& d) { d.Edit().SetWindowText("new text"); },
         "Enter new value", "new text"},
        {CDlgDemogEditDate::DT_CHOICE, "F",
         [](CDlgDemogEditDate& d) { EXPECT_EQ(d.Choice().GetLBText(d.Choice().GetCurSel()), "Female"); },
         "Select new value", "Female"},
    };
    for (const SCase& c : cases) {
        std::string value = c.value;
        // The dialog gets the address of the string and writes its result there, so the string has
        // to outlive it.
        CDlgDemogEditDate dialog(c.type, &value, "Modify Demog field: X");
        // Must be in place before DoModal, which returns only when the dialog has ended; the
        // callback runs inside that call. Its scope is one pass of the loop, so each dialog meets
        // its own answerer.
        CScopedDialogAnswerer answer([&](CDialog& shown) {
            EXPECT_EQ(shown.GetWindowText(), "Modify Demog field: X");
            c.user(dialog);
            EXPECT_EQ(dialog.Label(), c.label);
            // Joined into one string, so that a failure prints the very texts that do not fit.
            EXPECT_EQ(Velt::TestSupport::JoinLines(Velt::TestSupport::TextsThatDoNotFit(*shown.Widget())), "");
            shown.ClickButton(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(value, c.result) << c.label;
    }
    std::string untouched = "31122009";
    CDlgDemogEditDate cancelled(CDlgDemogEditDate::DT_DATE, &untouched, "t");
    CScopedDialogAnswerer answer(PressButton(IDCANCEL));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // The text is even left in its incoming day-first form, so Cancel does not convert it either.
    EXPECT_EQ(untouched, "31122009");
    EXPECT_TRUE(messages.empty());
}

// Presses OK twice in the same dialog: first with a position past the upper bound, which must keep
// it open, then with the bound itself, which must close it.
TEST_F(DemographicsDialogTest, PositionOutsideItsBoundsIsRefusedAndTheCallersTextKept) {
    std::string value = "15-Jun-2010 08:30:00";
    CDlgDemogEditDate dialog(CDlgDemogEditDate::DT_POSITION, &value, "GoTo Dialog");
    // The bounds are set on the dialog before it is shown; here they span the 24 hours after 08:30
    // on 15 June 2010.
    dialog.m_minPosition = CFdaDateTime("20100615083000");
    dialog.m_maxPosition = CFdaDateTime("20100616083000");
    CScopedDialogAnswerer answer([&](CDialog& shown) {
        EXPECT_EQ(dialog.Label(), "Insert new starting position:");
        // Midnight on 17 June lies fifteen and a half hours past the upper bound of 08:30 on the
        // 16th.
        dialog.Picker().SetTime(Tm(2010, 6, 17, 0, 0, 0));
        shown.ClickButton(IDOK);
        EXPECT_FALSE(shown.IsEnded());
        EXPECT_EQ(value, "15-Jun-2010 08:30:00");           // nothing written while the position is refused
        dialog.Picker().SetTime(Tm(2010, 6, 16, 8, 30, 0)); // the upper bound itself is allowed
        shown.ClickButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Exactly one message in the list means that the refusal was reported once and the second
    // attempt raised none.
    EXPECT_EQ(messages, std::vector<std::string>{"The selected position in time is not valid!"});
    // A position goes back in the same form in which it came, unlike a date.
    EXPECT_EQ(value, "16-Jun-2010 08:30:00");
}

// Runs the sheet with the body while it is open; the body ends it (OK or Cancel).
bool RunSheet(CDlgDemographicsOptions options, CAnnotatedECG& doc, const std::function<void(CDlgDemographics&)>& body,
              INT_PTR expected) {
    // The answerer hands over a plain dialog, which is ignored: the body gets the sheet itself and
    // with it the typed access to the pages.
    CDlgDemographics sheet(options, doc);
    CScopedDialogAnswerer answer([&](CDialog&) { body(sheet); });
    EXPECT_EQ(sheet.DoModal(), expected);
    // Read after the sheet has closed, so it tells whether the run changed the document, not
    // whether a control was touched; edits followed by Cancel give false.
    return sheet.IsChanged();
}

CDlgDemographicsOptions MainProgramOptions() {
    CDlgDemographicsOptions options;
    options.m_caption = "Demographics";
    options.m_startEditable = true;
    // Moving the start of the recording moves its end by the same amount.
    options.m_keepDuration = true;
    return options;
}

// Opens the sheet twice on one document. The first run edits and cancels, and the XML must stay
// the same; the second edits and confirms, and each value is then read back from the document.
TEST_F(DemographicsDialogTest, ClassicPagesStoreTheirEditsOnOkAndNothingOnCancel) {
    CAnnotatedECG doc = FixtureDocument();
    const std::string before = SaveAecgText(doc);
    // Cancel after edits on every page: the document stays as it was.
    EXPECT_FALSE(RunSheet(
        MainProgramOptions(), doc,
        [](CDlgDemographics& sheet) {
            // A doubled ampersand shows as a single one in a button text, where a lone one would
            // mark the shortcut key.
            EXPECT_EQ(sheet.GetButtonText(PSBTN_OK), "Save && Close");
            EXPECT_EQ(sheet.GetButtonText(PSBTN_CANCEL), "Close");
            EXPECT_FALSE(sheet.HasApplyButton());
            EXPECT_EQ(sheet.GetPage(0)->Title(), "Subject and Visit");
            EXPECT_EQ(sheet.GetPage(1)->Title(), "Clinical Trial");
            EXPECT_EQ(sheet.GetPage(2)->Title(), "Exam");
            sheet.SubjectVisitPage().SetDlgItemText(CDlgDemogSubjectVisit::kSubjectNameId, "X");
            sheet.SetActivePage(1);
            sheet.ClinicalTrialPage().SetDlgItemText(691, "Other");
            sheet.PressButton(PSBTN_CANCEL);
        },
        IDCANCEL));
    EXPECT_EQ(SaveAecgText(doc), before);

    // OK after edits on every page.
    EXPECT_TRUE(RunSheet(
        MainProgramOptions(), doc,
        [&](CDlgDemographics& sheet) {
            CDlgDemogSubjectVisit& subject = sheet.SubjectVisitPage();
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kRecDateId), "15/06/2010");
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kRecTimeId), "08:30:00");
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kBirthDateId), "15/06/1980");
            // The birth date is 15 June 1980 and the recording starts on 15 June 2010, so the 30th
            // birthday counts on the day itself.
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kAgeId), "30");
            auto* gender = dynamic_cast<CComboBox*>(subject.GetDlgItem(CDlgDemogSubjectVisit::kGenderId));
            EXPECT_EQ(gender->GetLBText(gender->GetCurSel()), "Female");
            subject.SetDlgItemText(CDlgDemogSubjectVisit::kSubjectNameId, "Bea Example");
            // Entry 1 is the male one, as the "M" stored in the document shows below.
            gender->Choose(1);
            // Typing into the birth date opens the date dialog; the typed key is dropped and the chosen date shown.
            {
                // A second answerer for the dialog that opens on top of the sheet. The block ends
                // its life before the time dialog further down gets an answerer of its own.
                CScopedDialogAnswerer date([&](CDialog& shown) {
                    auto& dialog = dynamic_cast<CDlgDemogEditDate&>(shown);
                    EXPECT_EQ(shown.GetWindowText(), "Modify Demog field: Subject DOB");
                    // The picker starts from the stored birth date and not from the spoiled text
                    // in the field.
                    EXPECT_EQ(dialog.Picker().GetTime().tm_year + 1900, 1980);
                    dialog.Picker().SetTime(Tm(1990, 6, 16));
                    shown.ClickButton(IDOK);
                });
                auto* birth = subject.GetDlgItem(CDlgDemogSubjectVisit::kBirthDateId);
                birth->SetWindowText("15/06/19801");
                // Sends by hand the change notification that typing would raise; the page reacts
                // to it by opening the dialog.
                birth->NotifyParent(EN_CHANGE);
                // The page puts the chosen date back into the field, and that must not open the
                // dialog again.
                EXPECT_EQ(date.Calls(), 1);
            }
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kBirthDateId), "16/06/1990");
            // Born on 16 June 1990, the subject is one day short of 20 on 15 June 2010.
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kAgeId), "19");
            // The recording time moves by an hour; the duration is kept.
            {
                CScopedDialogAnswerer time([&](CDialog& shown) {
                    dynamic_cast<CDlgDemogEditDate&>(shown).Picker().SetTime(Tm(1899, 12, 30, 9, 30, 0));
                    shown.ClickButton(IDOK);
                });
                // The notification alone opens the time dialog; the text of the field need not
                // change first.
                subject.GetDlgItem(CDlgDemogSubjectVisit::kRecTimeId)->NotifyParent(EN_CHANGE);
            }
            sheet.SetActivePage(1);
            // Control 691 holds the sponsor name and 686 the site ID, as the checks after the
            // sheet has closed show.
            sheet.ClinicalTrialPage().SetDlgItemText(691, "Sponsor B");
            sheet.ClinicalTrialPage().SetDlgItemText(686, "Site 4");
            sheet.SetActivePage(2);
            sheet.ExamPage().SetDlgItemText(CDlgDemogExam::kReferredById, "Dr. Who");
            EXPECT_EQ(sheet.ExamPage().GetDlgItemText(CDlgDemogExam::kTreatmentId), "aspirin\r\nbeta blocker");
            EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
        },
        IDOK));
    EXPECT_EQ(GetSubjectFullName(doc), "Bea Example");
    EXPECT_EQ(Velt::Aecg::GetSubjectGender(doc), "M");
    EXPECT_EQ(GetSubjectBirthDateText(doc, "%Y%m%d"), "19900616");
    // A new birth date also replaces the stored age, as a number of years with the unit "a".
    EXPECT_EQ(GetSubjectAge(doc), "19");
    EXPECT_EQ(GetSubjectAgeUnit(doc), "a");
    EXPECT_EQ(GetSeriesStartTimeText(doc, "%Y%m%d%H%M%S", 0), "20100615093000");
    // Both ends moved by one hour, from 08:30 to 09:30, so the recording still lasts 24 hours.
    EXPECT_EQ(GetSeriesEndTime(doc).Format("%Y%m%d%H%M%S"), "20100616093000");
    EXPECT_EQ(Velt::Aecg::GetSponsorName(doc), "Sponsor B");
    EXPECT_EQ(Velt::Aecg::GetSiteId(doc), "Site 4");
    EXPECT_EQ(CDemogExamTexts::ReferredBy(doc), "Dr. Who");
    // The control works with \r\n while the document keeps \n alone, so a comparison has to use
    // the form of the side it reads.
    EXPECT_EQ(GetControlVariableText(doc, MakeLoincCode("41972-1")), "aspirin\nbeta blocker");
}

TEST_F(DemographicsDialogTest, OkWithoutEditsReportsNoChangeAndReadOnlyHidesOk) {
    CAnnotatedECG doc = FixtureDocument();
    EXPECT_FALSE(RunSheet(
        MainProgramOptions(), doc,
        [](CDlgDemographics& sheet) {
            // Visiting a page fills its controls from the document, and that must not count as an
            // edit.
            sheet.SetActivePage(1);
            sheet.SetActivePage(2);
            EXPECT_TRUE(sheet.PressButton(PSBTN_OK));
        },
        IDOK));
    // A trial without a site: opening the clinical trial page adds none.
    EXPECT_TRUE(doc.m_ComponentOf.m_TimepointEvent.m_ComponentOf.m_SubjectAssignment.m_ComponentOf.m_ClinicalTrial
                    .m_ResponsibleParty.empty() ||
                Velt::Aecg::GetInvestigatorId(doc).empty());

    CDlgDemographicsOptions readOnly = MainProgramOptions();
    readOnly.m_readOnly = true;
    // The sheet opens directly on its third page, the exam page, as pages are counted from 0.
    readOnly.m_startPage = 2;
    EXPECT_FALSE(RunSheet(
        readOnly, doc,
        [](CDlgDemographics& sheet) {
            EXPECT_FALSE(sheet.IsButtonVisible(PSBTN_OK));
            EXPECT_EQ(sheet.GetActivePage(), &sheet.ExamPage());
            CWnd* edit = sheet.ExamPage().GetDlgItem(CDlgDemogExam::kCommentId);
            ASSERT_NE(edit, nullptr);
            // The read-only state is taken from the Qt widget behind the control.
            auto* text = qobject_cast<QPlainTextEdit*>(edit->Widget());
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->isReadOnly());
            // With OK hidden, Cancel is what ends the sheet here, so the run returns IDCANCEL.
            sheet.PressButton(PSBTN_CANCEL);
        },
        IDCANCEL));
}

TEST_F(DemographicsDialogTest, NewStylePageWritesOnlyAfterAChangeAndKeepsAnUnsetStartUnset) {
    CAnnotatedECG doc;
    SetSubjectId(doc, "A1");
    // Shown as 0 in the grid, since the page displays whole years; storing that 0 would lose the
    // six months.
    SetSubjectAge(doc, "6", "mo");
    CDlgDemographicsOptions options = MainProgramOptions();
    // Style 1 replaces the three classic pages with a single page that holds a property grid.
    options.m_style = 1;
    const std::string before = SaveAecgText(doc);
    EXPECT_FALSE(RunSheet(
        options, doc, [](CDlgDemographics& sheet) { sheet.PressButton(PSBTN_OK); }, IDOK));
    // OK alone must not write: the XML is the same as before the sheet was opened.
    EXPECT_EQ(SaveAecgText(doc), before);

    EXPECT_TRUE(RunSheet(
        options, doc,
        [](CDlgDemographics& sheet) {
            CDlgDemogSheetNewStyle& page = sheet.NewStylePage();
            EXPECT_EQ(sheet.GetPageCount(), 1);
            CPropertyGrid& grid = page.Grid();
            std::string age;
            grid.GetItemValue(page.Items().age, age);
            EXPECT_EQ(age, "0");
            grid.SetItemValue(page.Items().sponsorName, std::string("Sponsor C"));
            // The page learns of an edit through this message, so the test sends it after each
            // value it sets in the grid.
            page.SendMessage(PGM_ITEM_CHANGED, page.Items().sponsorName, 0);
            // Entry 2 is the female one, stored in the document as "F".
            grid.SetItemValue(page.Items().gender, 2);
            page.SendMessage(PGM_ITEM_CHANGED, page.Items().gender, 0);
            sheet.PressButton(PSBTN_OK);
        },
        IDOK));
    EXPECT_EQ(Velt::Aecg::GetSponsorName(doc), "Sponsor C");
    EXPECT_EQ(Velt::Aecg::GetSubjectGender(doc), "F");
    EXPECT_FALSE(GetSeriesStartTime(doc).IsSet()); // never written as 30/12/1899
    EXPECT_EQ(GetSubjectAge(doc), "6");            // the age in months stays
    EXPECT_EQ(GetSubjectAgeUnit(doc), "mo");
}

// Checks on the grid page what the classic test checks through dialogs: a new birth date gives a
// new age, and a new start takes the end with it.
TEST_F(DemographicsDialogTest, NewStyleBirthDateComputesTheAgeAndKeepDurationMovesTheEnd) {
    CAnnotatedECG doc = FixtureDocument();
    CDlgDemographicsOptions options = MainProgramOptions();
    options.m_style = 1;
    EXPECT_TRUE(RunSheet(
        options, doc,
        [](CDlgDemographics& sheet) {
            CDlgDemogSheetNewStyle& page = sheet.NewStylePage();
            CPropertyGrid& grid = page.Grid();
            // Born on 29 February 2000, the subject had the tenth birthday on 28 February 2010,
            // before the recording of 15 June, so the age is 10.
            grid.SetItemValue(page.Items().birth, COleDateTime(2000, 2, 29, 0, 0, 0));
            page.SendMessage(PGM_ITEM_CHANGED, page.Items().birth, 0);
            std::string age;
            grid.GetItemValue(page.Items().age, age);
            EXPECT_EQ(age, "10");
            grid.SetItemValue(page.Items().start, COleDateTime(2010, 6, 15, 9, 30, 0));
            page.SendMessage(PGM_ITEM_CHANGED, page.Items().start, 0);
            sheet.PressButton(PSBTN_OK);
        },
        IDOK));
    EXPECT_EQ(GetSubjectBirthDateText(doc, "%Y%m%d"), "20000229");
    EXPECT_EQ(GetSubjectAge(doc), "10");
    EXPECT_EQ(GetSeriesStartTime(doc).Format("%Y%m%d%H%M%S"), "20100615093000");
    // The start went from 08:30 to 09:30, and the end follows by the same hour on the next day.
    EXPECT_EQ(GetSeriesEndTime(doc).Format("%Y%m%d%H%M%S"), "20100616093000");
}

// ---- the sheet on a recording the ISHNE reader opened, saved with the session

PluginSystem::CKernel& Kernel() {
    // Built on the first call and then shared by later ones, so the plugins are loaded once. It is
    // never deleted, which keeps the loaded plugins and the input registry available until the
    // process ends.
    static PluginSystem::CKernel* kernel = [] {
        auto* k = new PluginSystem::CKernel();
        k->LoadPluginsFromFolder(VELT_ISHNE_PLUGIN, nullptr, false);
        return k;
    }();
    return *kernel;
}

// Follows edits through the full round: write a recording file, open it, edit in the sheet, save
// the session, open the file again and load the session onto it.
TEST_F(DemographicsDialogTest, EditsOnAnIshneRecordingAreSavedWithTheSession) {
    Velt::TestSupport::CTempFolder folder("velt-demographics");
    const std::string path = (folder.Path() / "rec.ecg").string();
    Velt::TestSupport::SIshneHeader header;
    header.firstName = "Ann";
    header.lastName = "Example";
    header.subjectId = "P-42";
    header.sex = 2;
    header.birthDate = {15, 6, 1980};
    header.recordDate = {15, 6, 2010};
    header.startTime = {8, 30, 0};
    {
        // The inner block closes and destroys the writer, so the file is complete before the
        // reader opens it.
        Velt::TestSupport::CIshneWriter writer(path, header);
        writer.WriteSamples(std::vector<std::int16_t>(3 * 200 * 10, 0));
        writer.Close();
    }
    std::unique_ptr<CHolter> recording = Kernel().GetInputRegistry().Open(path);
    ASSERT_TRUE(recording);
    // Refers to the document inside the recording and must not be used after the reset further
    // down.
    CAnnotatedECG& doc = *recording->GetAnnotatedECG();
    EXPECT_TRUE(RunSheet(
        MainProgramOptions(), doc,
        [](CDlgDemographics& sheet) {
            CDlgDemogSubjectVisit& subject = sheet.SubjectVisitPage();
            // The ID typed into the file header has come through the reader into the document and
            // from there into the page.
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kSubjectId), "P-42");
            EXPECT_EQ(subject.GetDlgItemText(CDlgDemogSubjectVisit::kRecDateId), "15/06/2010");
            subject.SetDlgItemText(CDlgDemogSubjectVisit::kVisitCodeId, "Week 4");
            sheet.SetActivePage(1);
            // Control 713 holds the trial ID and 631 the investigator's name, as the values read
            // back at the end show.
            sheet.ClinicalTrialPage().SetDlgItemText(713, "TRIAL-1");
            sheet.ClinicalTrialPage().SetDlgItemText(631, "Dr. Investigator");
            sheet.SetActivePage(2);
            sheet.ExamPage().SetDlgItemText(CDlgDemogExam::kCommentId, "first line\r\nsecond");
            sheet.PressButton(PSBTN_OK);
        },
        IDOK));
    const std::string session = Velt::Session::SessionPathFor(path);
    Velt::Session::SaveRecordingSession(*recording, session, "");
    // Dropping the first recording makes sure that the values checked below come from the files
    // and not from the document still in memory.
    recording.reset();

    std::unique_ptr<CHolter> reopened = Kernel().GetInputRegistry().Open(path);
    ASSERT_TRUE(reopened);
    // The session is loaded onto a recording that has already been opened from its own file; a
    // result other than Loaded ends the test, as the checks below would then say nothing.
    ASSERT_EQ(Velt::Session::LoadRecordingSession(*reopened, session, nullptr), Velt::Session::ELoadResult::Loaded);
    CAnnotatedECG& loaded = *reopened->GetAnnotatedECG();
    EXPECT_EQ(GetVisitCode(loaded), "Week 4");
    EXPECT_EQ(GetTrialId(loaded), "TRIAL-1");
    EXPECT_EQ(Velt::Aecg::GetInvestigatorName(loaded), "Dr. Investigator");
    // Line ends are stored as \n here too, although the control was given \r\n.
    EXPECT_EQ(GetAdditionalNotes(loaded), "first line\nsecond");
    // Not edited in the sheet: the ID from the file header must survive saving and loading.
    EXPECT_EQ(GetSubjectId(loaded), "P-42");
}

} // namespace
