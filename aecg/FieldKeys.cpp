/*
 * Turns field keys into tag paths and cuts such paths into steps. ExpandFieldKey takes an
 * attribute suffix such as "_@ROOT" off the key, looks the rest up in a fixed table and puts path
 * and attribute together. SplitTagPath reads the syntax those paths use: names parted by "/", an
 * index in brackets, an attribute after "@". It eats its path argument from the front, so what it
 * leaves there can be split further. The table is the only shared state and is only read once
 * built.
 */
#include "aecg/FieldKeys.h"

#include <boost/algorithm/string.hpp>

#include <map>

namespace Velt::Aecg {

namespace {

// Built once, on the first call; C++ makes the initialization of a local static thread-safe. Keys
// must be entered in capitals, because ExpandFieldKey raises its text to capitals before the
// lookup and would not find any other spelling.
const std::map<std::string, std::string>& FieldKeyTable() {
    static const std::map<std::string, std::string> table = [] {
        const std::string s = "/AnnotatedECG/componentOf/timePointEvent/componentOf/subjectAssignment";
        const std::string t = s + "/componentOf/clinicalTrial";
        // Index 0 ties the paths built on r to the first component of the document, so a key such
        // as SERIES_RECORDER_ID reaches the first series only.
        const std::string r = "/AnnotatedECG/component[0]/series";
        const std::string tpe = "/AnnotatedECG/componentOf/timePointEvent";
        const std::string rtp = "/AnnotatedECG/definition/relativeTimePoint";
        const std::string person = s + "/subject/trialSubject/subjectDemographicPerson";
        const std::string device = "/author/seriesAuthor/manufacturedSeriesDevice";
        const std::string derived = r + "/derivation[0]/derivedSeries";
        return std::map<std::string, std::string>{
            {"SUBJECT_ID", s + "/subject/trialSubject/id"},
            {"SUBJECT_RACE_CODE", person + "/raceCode"},
            {"SUBJECT_GENDER_CODE", person + "/administrativeGenderCode"},
            {"SUBJECT_NAME", person + "/name"},
            {"SUBJECT_DOB", person + "/birthTime"},
            {"PROTOCOL_ID", t + "/id"},
            {"CLINICAL_TRIAL_CODE", s + "/componentOf/ClinicalTrial/id"},
            {"PROTOCOL_NAME", t + "/title"},
            {"CLINICAL_TRIAL_PROTOCOL_ID", t + "/componentOf/clinicalTrialProtocol/id"},
            // The protocol's name is its title element.
            {"CLINICAL_TRIAL_PROTOCOL_NAME", t + "/componentOf/clinicalTrialProtocol/title"},
            {"VISIT_CODE", tpe + "/code"},
            {"VISIT_REASON_CODE", tpe + "/reasonCode"},
            {"VISIT_PERFORMER_ID", tpe + "/performer/studyEventPerformer/id"},
            {"VISIT_PERFORMER_NAME", tpe + "/performer/studyEventPerformer/assignedPerson/name"},
            {"RELATIVE_TIMEPOINT_CODE", rtp + "/code"},
            {"RELATIVE_TIMEPOINT_PAUSEQUANTITY", rtp + "/componentOf/pauseQuantity"},
            {"REFERENCE_EVENT_CODE", rtp + "/componentOf/protocolTimePointEvent/component/referenceEvent/code"},
            {"CLINICAL_TRIAL_SITE_ID", t + "/location[0]/trialSite/id"},
            {"SITE_ID", t + "/location[0]/trialSite/id"},
            {"CLINICAL_TRIAL_SITE_NAME", t + "/location[0]/trialSite/location/name"},
            {"SITENAME", t + "/location[0]/trialSite/location/name"},
            {"CLINICAL_TRIAL_INVESTIGATOR_ID", t + "/responsibleParty[0]/trialInvestigator/id"},
            {"CLINICAL_TRIAL_INVESTIGATOR_NAME", t + "/responsibleParty[0]/trialInvestigator/investigatorPerson/name"},
            {"INVESTIGATORNAME", t + "/responsibleParty[0]/trialInvestigator/investigatorPerson/name"},
            {"CLINICAL_TRIAL_SPONSOR_ID", t + "/author/clinicalTrialSponsor/sponsorOrganization/id"},
            {"ECG_NO1_DATETIME", r + "/effectiveTime/low/@value"},
            {"SERIES_RECORDER_MODELNAME", r + device + "/manufacturerModelName"},
            {"SERIES_RECORDER_SOFTWARENAME", r + device + "/softwareName"},
            {"SERIES_RECORDER_MANUFACTURER", r + "/author/seriesAuthor/manufacturerOrganization/name"},
            {"SERIES_RECORDER_ID", r + "/author/seriesAuthor/id"},
            {"SERIES_PERFORMER_ID", r + "/secondaryPerformer[0]/seriesPerformer/id"},
            {"DERIVED_SERIES_RECORDER_MODELNAME", derived + device + "/manufacturerModelName"},
            {"DERIVED_SERIES_RECORDER_SOFTWARENAME", derived + device + "/softwareName"},
            {"DERIVED_SERIES_RECORDER_MANUFACTURER", derived + "/author/seriesAuthor/manufacturerOrganization/name"},
            {"DERIVED_SERIES_RECORDER_ID", derived + "/author/seriesAuthor/id"},
            {"SITEID", t + "/location[0]/trialSite/id/@extension"},
            {"SITEOID", t + "/location[0]/trialSite/id/@root"},
            {"SPONSORNAME", t + "/author/clinicalTrialSponsor/sponsorOrganization/name"},
            {"SPONSORID", t + "/author/clinicalTrialSponsor/sponsorOrganization/id/@extension"},
            {"SPONSOROID", t + "/author/clinicalTrialSponsor/sponsorOrganization/id/@root"},
            {"INVESTIGATORID", t + "/responsibleParty[0]/trialInvestigator/id/@extension"},
            {"INVESTIGATOROID", t + "/responsibleParty[0]/trialInvestigator/id/@root"},
            {"CTRIALID", t + "/id/@extension"},
            {"CTRIALOID", t + "/id/@root"},
            {"CTRIALPROTOCOLID", t + "/componentOf/clinicalTrialProtocol/id/@extension"},
            {"CTRIALPROTOCOLOID", t + "/componentOf/clinicalTrialProtocol/id/@root"},
            {"VISITID", tpe + "/code/@code"},
            {"VISITCSYSTEM", tpe + "/code/@codeSystem"},
            {"SUBJECTID", s + "/subject/trialSubject/id/@extension"},
            {"SUBJECTOID", s + "/subject/trialSubject/id/@root"},
            {"SUBJECTNAME", person + "/name"},
            {"SUBJECTDOB", person + "/birthTime/@value"},
        };
    }();
    return table;
}

// Pairs the ending of a key with the attribute step that ExpandFieldKey adds to the path. The "@"
// keeps plain keys intact: SUBJECT_RACE_CODE ends in "_CODE", not "_@CODE", and matches no rule.
struct SuffixRule {
    const char* m_Suffix;
    const char* m_Attribute;
};
// Longer suffixes first, so that "_@CODESYSTEMNAME" is not also taken for "_@CODESYSTEM" or "_@CODE".
const SuffixRule kSuffixRules[] = {
    {"_@EXTENSION", "/@extension"},   {"_@ROOT", "/@root"}, {"_@CODESYSTEMNAME", "/@codeSystemName"},
    {"_@CODESYSTEM", "/@codeSystem"}, {"_@CODE", "/@code"}, {"_@DISPLAYNAME", "/@displayName"},
    {"_@VALUE", "/@value"},           {"_@UNIT", "/@unit"}, {"_@INCLUSIVE", "/@inclusive"}};

// Takes the characters up to the first of the stop characters (or the end) off the front of the text.
std::string TakeUntil(std::string& text, const char* stops) {
    auto end = text.find_first_of(stops);
    if (end == std::string::npos)
        end = text.size();
    std::string taken = text.substr(0, end);
    // The stop character stays at the front of the text, because SplitTagPath looks at it to tell
    // index, attribute and child apart.
    text.erase(0, end);
    return taken;
}

// Takes a bracketed index off the front of the text, which must begin with "["; on an empty text
// substr(1) would throw. "[12]/id" has its "]" at 3, so two characters from position 1 give "12"
// and four are erased, leaving "/id".
std::string TakeIndex(std::string& text) {
    auto close = text.find(']');
    // Without a closing bracket the whole rest is the index: "[12" gives "12" and leaves nothing.
    if (close == std::string::npos)
        close = text.size();
    std::string index = text.substr(1, close > 0 ? close - 1 : 0);
    text.erase(0, std::min(close + 1, text.size()));
    return index;
}

} // namespace

std::string ExpandFieldKey(const char* key) {
    std::string text = key ? key : "";
    if (text.empty() || text[0] == '/')
        return text;
    // Makes keys case-insensitive. Paths were returned above, so their element names keep their
    // case.
    boost::algorithm::to_upper(text);
    std::string attribute;
    // A suffix is looked for anywhere in the key, and the loop goes on after a hit, so of two
    // different suffixes the later rule's attribute wins. "Subject_Dob_@Value" becomes SUBJECT_DOB
    // plus "/@value", the same path that the key SUBJECTDOB has in the table.
    for (const auto& rule : kSuffixRules) {
        if (text.find(rule.m_Suffix) != std::string::npos) {
            boost::algorithm::erase_all(text, rule.m_Suffix);
            attribute = rule.m_Attribute;
        }
    }
    const auto& table = FieldKeyTable();
    auto found = table.find(text);
    if (found == table.end())
        return text;
    return found->second + attribute;
}

// Cuts the pieces off in the order they stand: "/AnnotatedECG/component[0]/series" gives first
// "AnnotatedECG", child "component" and childIndex "0", and leaves "/series". The outputs are
// cleared before any test, so they are empty when the result is false; for the same reason path
// must not be one of the output strings.
bool SplitTagPath(std::string& path, std::string& first, std::string& child, std::string& attribute,
                  std::string& firstIndex, std::string& childIndex) {
    first.clear();
    child.clear();
    attribute.clear();
    firstIndex.clear();
    childIndex.clear();
    if (path.empty())
        return false;
    auto start = path.find_first_not_of('/');
    if (start == std::string::npos)
        return false;
    path.erase(0, start);
    first = TakeUntil(path, "/[@");
    if (!path.empty() && path[0] == '[')
        firstIndex = TakeIndex(path);
    // An attribute ends the path, in either spelling: "id@root" and "id/@root" both give first
    // "id" and attribute "root". The path is then empty, so no child is looked for.
    if (!path.empty() && path[0] == '@') {
        attribute = path.substr(1);
        path.clear();
    } else if (path.size() >= 3 && path.compare(0, 2, "/@") == 0) {
        attribute = path.substr(2);
        path.clear();
    }
    // An attribute behind the child is left for a later step: "subject/id/@root" gives child "id"
    // and leaves "/@root".
    if (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
        child = TakeUntil(path, "/[@");
    }
    if (!path.empty() && path[0] == '[')
        childIndex = TakeIndex(path);
    return true;
}

} // namespace Velt::Aecg
