#include "aecg/StringPredefineds.h"

#include <stdexcept>

namespace Velt {

namespace {
const std::string kEmpty;

// Every word the aECG model uses, in the order that gives each its index (from 1).
const char* const kTagWords[] = {"ACT",
                                 "activityTime",
                                 "addr",
                                 "administrativeGenderCode",
                                 "AnnotatedECG",
                                 "annotationSet",
                                 "annotation",
                                 "AP",
                                 "ASSIGNED",
                                 "assignedAuthorType",
                                 "assignedDevice",
                                 "assignedEntity",
                                 "assignedPerson",
                                 "AUT",
                                 "author",
                                 "birthTime",
                                 "boundary",
                                 "center",
                                 "classCode",
                                 "clinicalTrial",
                                 "clinicalTrialProtocol",
                                 "clinicalTrialSponsor",
                                 "CLNTRL",
                                 "code",
                                 "codeSystem",
                                 "codeSystemName",
                                 "COMP",
                                 "component",
                                 "componentOf",
                                 "confidentialityCode",
                                 "contextConductionInd",
                                 "contextControlCode",
                                 "controlVariable",
                                 "CRINV",
                                 "CRSPNSR",
                                 "CTRLV",
                                 "CTTEVENT",
                                 "DEF",
                                 "definition",
                                 "derivation",
                                 "derivedSeries",
                                 "determinerCode",
                                 "DEV",
                                 "digits",
                                 "displayName",
                                 "DRIV",
                                 "effectiveTime",
                                 "EVN",
                                 "extension",
                                 "externalFile",
                                 "false",
                                 "fileFormat",
                                 "filePath",
                                 "functionCode",
                                 "headerSize",
                                 "high",
                                 "head",
                                 "id",
                                 "IDENT",
                                 "identification",
                                 "inclusive",
                                 "increment",
                                 "INST",
                                 "INSTANCE",
                                 "investigatorPerson",
                                 "itemOffsetIntoRecord",
                                 "itemSize",
                                 "itemType",
                                 "LOC",
                                 "location",
                                 "low",
                                 "MANU",
                                 "manufacturedSeriesDevice",
                                 "manufacturerModelName",
                                 "manufacturerOrganization",
                                 "methodCode",
                                 "moodCode",
                                 "name",
                                 "family",
                                 "given",
                                 "middle",
                                 "suffix",
                                 "prefix",
                                 "nullValue",
                                 "OBS",
                                 "OBSCOR",
                                 "OBSSER",
                                 "OP",
                                 "ORG",
                                 "origin",
                                 "pauseQuantity",
                                 "performer",
                                 "PERT",
                                 "pertainsTo",
                                 "playedManufacturedDevice",
                                 "PLC",
                                 "PRF",
                                 "protocolTimepointEvent",
                                 "PSN",
                                 "raceCode",
                                 "reasonCode",
                                 "recordCount",
                                 "recordSize",
                                 "referenceEvent",
                                 "relatedObservation",
                                 "relativeTimepoint",
                                 "representedAuthoringOrganization",
                                 "RESBJ",
                                 "RESP",
                                 "responsibleParty",
                                 "ROIBND",
                                 "root",
                                 "SBADM",
                                 "SBJ",
                                 "scale",
                                 "SDLOC",
                                 "secondaryPerformer",
                                 "sequence",
                                 "sequenceSet",
                                 "series",
                                 "seriesAuthor",
                                 "seriesPerformer",
                                 "softwareName",
                                 "sponsorOrganization",
                                 "SPRF",
                                 "SPRT",
                                 "studyEventPerformer",
                                 "SUBJ",
                                 "subject",
                                 "subjectAssignment",
                                 "subjectDemographicPerson",
                                 "subjectFindingComment",
                                 "subjectOf",
                                 "support",
                                 "supportingROI",
                                 "testingSite",
                                 "text",
                                 "time",
                                 "timepointEvent",
                                 "title",
                                 "treatmentGroupAssignment",
                                 "trialInvestigator",
                                 "trialSite",
                                 "trialSubject",
                                 "true",
                                 "type",
                                 "typeCode",
                                 "unit",
                                 "value",
                                 "xmlns",
                                 "xmlns:voc",
                                 "xmlns:xsi",
                                 "xsi:schemaLocation"};
static_assert(sizeof(kTagWords) / sizeof(kTagWords[0]) == 153);
} // namespace

const std::string& CStringHolder::Get() const {
    return m_Text ? *m_Text : kEmpty;
}

unsigned char CStringPredefineds::Add(const std::string& word) {
    if (auto found = m_Indexes.find(word); found != m_Indexes.end())
        return found->second;
    if (GetCount() >= kMaxWords)
        throw std::runtime_error("Too Words in the CStringPredefineds structure.");
    CStringHolder holder;
    holder.SetString(word);
    m_Words.push_back(std::move(holder));
    auto index = static_cast<unsigned char>(m_Words.size());
    m_Indexes.emplace(word, index);
    return index;
}

void CStringPredefineds::Clear() {
    m_Indexes.clear();
    m_Words.clear();
}

unsigned char CStringPredefineds::GetIndex(const std::string& word) const {
    auto found = m_Indexes.find(word);
    if (found == m_Indexes.end())
        throw std::runtime_error(word + " is not available in CStringPredefineds");
    return found->second;
}

unsigned char CStringPredefineds::FindIndex(const std::string& word) const {
    auto found = m_Indexes.find(word);
    return found == m_Indexes.end() ? 0 : found->second;
}

CStringHolder& CStringPredefineds::GetWord(unsigned char index) {
    if (index == 0 || index > m_Words.size()) {
        // One per thread, so that two threads reading two documents never share the scratch holder.
        thread_local CStringHolder none;
        none.Clear();
        return none;
    }
    return m_Words[index - 1];
}

const std::string& CStringPredefineds::GetText(unsigned char index) const {
    if (index == 0 || index > m_Words.size())
        return kEmpty;
    return m_Words[index - 1].Get();
}

CStringPredefineds& GetAecgWordTable() {
    static CStringPredefineds table = [] {
        CStringPredefineds words;
        for (const char* word : kTagWords)
            words.Add(word);
        return words;
    }();
    return table;
}

const char* SetWordCode(unsigned char& code, const char* word) {
    code = 0;
    code = GetAecgWordTable().GetIndex(word);
    return word;
}

} // namespace Velt
