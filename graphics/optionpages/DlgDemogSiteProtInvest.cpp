/*
 * Edits thirteen texts of the annotated-ECG document about the trial, site, investigator and
 * sponsor, driven by one table. A row of kFields joins a document getter and setter with a label
 * and a place on the page, and the loops use the same index for the row, the control id, the edit
 * and the text. OnInitDialog loads the texts from the document into the edits, and OnOK reads the
 * edits and stores the texts. A copy taken at load time tells afterwards whether something was
 * changed.
 */
#include "graphics/optionpages/DlgDemogSiteProtInvest.h"

#include "platform/os/UserPrompt.h"

using namespace Velt::Platform;
using namespace Velt::Aecg;

namespace Velt::Graphics {

namespace {

// The getter's second argument is passed as an empty text when the page loads. Both pointers are
// called without a check, so a row must supply them. If kFieldCount grew without a new row, the
// code would still compile and leave null pointers in the last one.
struct SField {
    std::string (*get)(CAnnotatedECG&, const std::string&);
    void (*set)(CAnnotatedECG&, const std::string&);
    const char* label;
    int x, y, width; // the edit, in dialog units; its label stands to the left of it
    int labelWidth;
};

// In the order of CDlgDemogSiteProtInvest::kFieldIds.
const SField kFields[CDlgDemogSiteProtInvest::kFieldCount] = {
    {&GetSiteId, &SetSiteId, "ID:", 40, 71, 92, 22},
    {&GetSiteIdRoot, &SetSiteIdRoot, "ID Root:", 172, 71, 94, 34},
    {&GetSiteName, &SetSiteName, "Name:", 40, 87, 226, 22},
    {&GetInvestigatorId, &SetInvestigatorId, "ID:", 40, 118, 92, 22},
    {&GetInvestigatorIdRoot, &SetInvestigatorIdRoot, "ID Root:", 172, 118, 94, 34},
    {&GetInvestigatorName, &SetInvestigatorName, "Name:", 40, 134, 226, 22},
    {&GetTrialProtocolId, &SetTrialProtocolId, "ClinicalTrialProtocolID:", 100, 37, 64, 84},
    {&GetTrialIdRoot, &SetTrialIdRoot, "ID Root:", 202, 19, 64, 34},
    {&GetTrialId, &SetTrialId, "ClinicaTrialID:", 100, 19, 64, 84},
    {&GetTrialProtocolIdRoot, &SetTrialProtocolIdRoot, "ID Root:", 202, 37, 64, 34},
    {&GetSponsorId, &SetSponsorId, "ID:", 40, 165, 92, 22},
    {&GetSponsorIdRoot, &SetSponsorIdRoot, "ID Root:", 172, 165, 94, 34},
    {&GetSponsorName, &SetSponsorName, "Name:", 40, 181, 226, 22},
};

} // namespace

// Runs parallel to kFields: index 2, for example, is the site name in both, with control id 685.
// Swapping entries in one list alone would tie an edit to the wrong field.
const std::array<UINT, CDlgDemogSiteProtInvest::kFieldCount> CDlgDemogSiteProtInvest::kFieldIds = {
    686, 683, 685, 629, 627, 631, 671, 710, 713, 712, 688, 690, 691};

CDlgDemogSiteProtInvest::CDlgDemogSiteProtInvest(CAnnotatedECG& doc, bool readOnly)
    : CPropertyPage("DEMOGSITEPROTOCOLINVESTDIALOG"), m_pDoc(&doc), m_bReadOnly(readOnly) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = "Clinical Trial";
    MapCommand(kMoreInfoId, [this] { OnMoreInfo(); });
}

void CDlgDemogSiteProtInvest::BuildDialog() {
    SetDialogFont("MS Shell Dlg", 8);
    SetDialogSize(280, 204);
    SetDialogCaption("Clinical Trial");
    // The blanks in the caption leave room for the "..." button, which the next call places on the
    // group's top line.
    CreateControl(m_Groups[0], "Trial Fields (More Info:          )", BS_GROUPBOX, 7, 5, 266, 52, 0);
    CreateControl(m_MoreInfo, "...", BS_PUSHBUTTON | WS_TABSTOP, 94, 4, 16, 10, kMoreInfoId);
    CreateControl(m_Groups[1], "Site Fields", BS_GROUPBOX, 7, 60, 266, 44, 0);
    CreateControl(m_Groups[2], "Investigator Fields", BS_GROUPBOX, 7, 107, 266, 44, 0);
    CreateControl(m_Groups[3], "Sponsor Fields", BS_GROUPBOX, 7, 154, 266, 44, 0);
    for (int i = 0; i < kFieldCount; ++i) {
        const SField& field = kFields[i];
        // The label ends 2 units left of its edit and sits 2 units lower, to line up with the
        // text. For the site id that gives x = 40 - 22 - 2 = 16 and y = 71 + 2 = 73.
        CreateControl(m_Labels[i], field.label, SS_LEFT, field.x - field.labelWidth - 2, field.y + 2, field.labelWidth,
                      8, 0);
        CreateControl(m_Edits[i], "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, field.x, field.y, field.width, 13,
                      kFieldIds[i]);
    }
}

// Serves both directions: UpdateData(TRUE) brings the edits into m_Texts, and UpdateData(FALSE)
// shows m_Texts in the edits.
void CDlgDemogSiteProtInvest::DoDataExchange(CDataExchange* dx) {
    for (int i = 0; i < kFieldCount; ++i)
        DDX_Text(dx, static_cast<int>(kFieldIds[i]), m_Texts[i]);
}

bool CDlgDemogSiteProtInvest::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    for (CEdit& edit : m_Edits)
        edit.SetReadOnly(m_bReadOnly);
    DoDataInfoFieldsExchange(1);
    return TRUE;
}

// The store has to come first, while the edits can still be read. It writes the fields whether or
// not they were changed; m_bChanged merely reports a difference.
void CDlgDemogSiteProtInvest::OnOK() {
    DoDataInfoFieldsExchange(0);
    CPropertyPage::OnOK();
}

// A nonzero load copies document to page, and zero copies page to document. Loading also clears
// m_bChanged, whereas storing can only set it, so it stays set until the next load.
void CDlgDemogSiteProtInvest::DoDataInfoFieldsExchange(int load) {
    if (load) {
        for (int i = 0; i < kFieldCount; ++i)
            m_Texts[i] = kFields[i].get(*m_pDoc, "");
        m_bChanged = false;
        // The baseline is taken from the texts as loaded, before the user can edit them.
        m_Loaded = m_Texts;
        UpdateData(FALSE);
        return;
    }
    UpdateData(TRUE);
    for (int i = 0; i < kFieldCount; ++i)
        kFields[i].set(*m_pDoc, m_Texts[i]);
    // Compares the texts position by position, so a field that was edited and then put back does
    // not count as changed.
    if (m_Texts != m_Loaded)
        m_bChanged = true;
}

std::string CDlgDemogSiteProtInvest::MoreInfoText() {
    return "In HL7 terminology there are two IDs associated with the\n"
           "clinical trial concept, one (mandatory) which is called ClinicaTrialID\n"
           "and one (optional) which is called ClinicalTrialProtocolID.\n\n"
           "The mandatory ID is the one that should be associated to what is\n"
           "traditionally called ProtocolID, i.e. it identifies a specific \"Study\" protocol.\n"
           "The optional ID can be seen as the recipe to be used to generate Study protocols\n"
           "and can be used to identify generic methodologies used by a sponsor organization.\n"
           "We realize that naming convention for these IDs can be confusing,\n"
           "and we refer to HL7 documentation for more detailed explanations\n\n"
           "Whether to use (populate) the optional ID (ClinicalTrialProtocolID) is totally\n"
           "up to the organization that is generating the HL7 object.";
}

void CDlgDemogSiteProtInvest::OnMoreInfo() {
    Velt::Platform::MessageBox(MoreInfoText(), "", MB_OK | MB_ICONINFORMATION);
}

} // namespace Velt::Graphics
