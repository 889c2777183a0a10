/*
 * Replaces the $KEY$ parts of report texts with values from an ECG's annotations or from the
 * annotated ECG document. A text is cut at its dollar signs, each key may offer alternatives, and
 * the prefix of a key decides which of the two sources answers. Two outcomes must be kept apart: a
 * known key without a value yields the caller's undef text, while an unknown key, a null source or
 * an unmatched dollar sign throws. The undef text is also what moves the search on to the next
 * alternative, so the lookups have to return it unchanged.
 */
#include "graphics/ecgreport/ReportTextKeys.h"

#include "aecg/FdaDateTime.h"
#include "graphics/ecgreport/ReportDocumentFields.h"
#include "model/AnnotationTypes.h"
#include "model/MedianECG.h"

#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Velt::Graphics {

namespace {

using namespace Velt::AnnotationSpecification;
using Velt::Aecg::CAnnotatedECG;

// Maps a key to the annotation types it prints, in print order. Built on first use and constant
// afterwards.
const std::map<std::string, std::vector<ANNOTATION_TYPE>>& AnnotationKeys() {
    static const std::map<std::string, std::vector<ANNOTATION_TYPE>> table = [] {
        std::map<std::string, std::vector<ANNOTATION_TYPE>> keys;
        // Keys that exist for both the ECG (AT_) and its representative beat (R_AT_).
        const std::pair<const char*, ANNOTATION_TYPE> both[] = {{"PR", AT_PR},
                                                                {"QRS", AT_QRS},
                                                                {"QT", AT_QT},
                                                                {"JT", AT_JT},
                                                                {"ST", AT_ST},
                                                                {"QTPEAK", AT_QTPEAK},
                                                                {"TPEAKTEND", AT_TPEAKTEND},
                                                                {"JTPEAK", AT_JTPEAK},
                                                                {"PDUR", AT_PDUR},
                                                                {"QDUR", AT_QDUR},
                                                                {"RDUR", AT_RDUR},
                                                                {"SDUR", AT_SDUR},
                                                                {"TDUR", AT_TDUR},
                                                                {"STAMP", AT_STAMP},
                                                                {"TAMP", AT_TAMP},
                                                                {"QAMP", AT_QAMP},
                                                                {"RAMP", AT_RAMP},
                                                                {"SAMP", AT_SAMP},
                                                                {"PAMP", AT_PAMP},
                                                                {"HR", AT_HR},
                                                                {"RR_VALUE", AT_RR_VALUE},
                                                                {"PDUR_VALUE", AT_PDUR_VALUE},
                                                                {"PR_VALUE", AT_PR_VALUE},
                                                                {"QRS_VALUE", AT_QRS_VALUE},
                                                                {"QT_VALUE", AT_QT_VALUE},
                                                                {"QTcB", ANNOTATION_TYPE(49)},
                                                                {"QTcF", ANNOTATION_TYPE(50)}};
        // Both spellings lead to the same type; AnnotationValue picks the ECG to read from the
        // prefix.
        for (const auto& [name, type] : both) {
            keys[std::string("AT_") + name] = {type};
            keys[std::string("R_AT_") + name] = {type};
        }
        // These exist without the R_ form, so R_AT_RR, for one, is rejected as an invalid key.
        const std::pair<const char*, unsigned> own[] = {{"AT_RR", 19},
                                                        {"AT_PP", 20},
                                                        {"AT_RRp_VALUE", 43},
                                                        {"AT_PP_VALUE", 44},
                                                        {"AT_PAXIS", 51},
                                                        {"AT_RAXIS", 52},
                                                        {"AT_TAXIS", 53},
                                                        {"AT_STAXIS", 54},
                                                        {"AT_INTERPRETATION_STATEMENT", 67},
                                                        {"AT_INTERPRETATION_SUMMARY", 68},
                                                        {"AT_INTERPRETATION_COMMENT", 69}};
        for (const auto& [name, type] : own)
            keys[name] = {ANNOTATION_TYPE(type)};
        // The order of the list is the order in the text: comment, statement, summary.
        keys["AT_INTERPRETATION_ALL"] = {ANNOTATION_TYPE(69), ANNOTATION_TYPE(67), ANNOTATION_TYPE(68)};
        return keys;
    }();
    return table;
}

// The classic locale keeps the decimal point whatever the user's settings. The stream's default
// precision gives six significant digits, so 83.3333333 becomes 83.3333.
std::string FormatNumber(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// The key is checked before the annotations are looked up, so a misspelt key throws even for an
// ECG without any.
std::string AnnotationValue(const std::string& key, const CECG* ecg, const std::string& undef) {
    if (!ecg)
        throw std::runtime_error("Cannot retrieve annotations from a null CECG");
    const auto found = AnnotationKeys().find(key);
    if (found == AnnotationKeys().end())
        throw std::runtime_error("Invalide type of annotation: " + key);
    CECGAnnotationSet* set = nullptr;
    // Keys for the representative beat read the first derived ECG. If that or its annotation set
    // does not exist, the result is undef and no error.
    if (key.rfind("R_A", 0) == 0) {
        if (const CECG* beat = ecg->GetDerivedECG(0))
            set = beat->GetAnnotationSet(0);
    } else {
        set = ecg->GetAnnotationSet(0);
    }
    if (!set)
        return undef;
    std::vector<std::string> parts;
    // Joins on two levels: the annotations of one type with blanks, then the types that gave any
    // text. Two intervals of 400 and 410 ms print as "400 ms 410 ms".
    for (ANNOTATION_TYPE type : found->second) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        bool first = true;
        for (const auto& annotation : set->GetAnnotationsOfType(type)) {
            std::string piece;
            switch (annotation->GetMode()) {
            case AM_WAVE:
                piece = FormatNumber(annotation->GetDurationMs(ecg->GetSampleRate())) + " ms";
                break;
            case AM_AMPLITUDE:
                piece = FormatNumber(annotation->GetSecondDurationMs(ecg->GetResolution())) + " uV";
                break;
            case AM_NUMERIC:
            case AM_INTERPRETATION:
                piece = annotation->GetValueText();
                break;
            default:
                // Goes on to the next annotation, so a mode without a text form leaves no stray
                // blank.
                continue;
            }
            if (!first)
                text << ' ';
            text << piece;
            first = false;
        }
        if (!text.str().empty())
            parts.push_back(text.str());
    }
    if (parts.empty())
        return undef;
    std::string value;
    for (const std::string& part : parts)
        value += (value.empty() ? "" : " ") + part;
    return value;
}

// The unit rule: a value that is there (not empty, not undef) gets a blank and its unit.
std::string WithUnit(const std::string& value, const std::string& unit, const std::string& undef) {
    return !value.empty() && value != undef ? value + " " + unit : value;
}

// The key is taken by value because a format may be cut off it. Names are compared exactly,
// including case.
std::string DocumentValue(std::string key, CAnnotatedECG* document, const std::string& undef) {
    if (!document)
        throw std::runtime_error("Cannot retrieve information from a null AnnotatedECG");
    CAnnotatedECG& doc = *document;
    std::string format;
    const bool formatted = key.find('%') != std::string::npos;
    // Everything from the first percent sign on is the format: SUBJECTDATEOFBIRTH%d/%m/%Y gives
    // the key SUBJECTDATEOFBIRTH and the format %d/%m/%Y. A doubled sign at the start loses one,
    // so KEY%%d also yields %d. Only the birth date, the transmission time and ECG_NO1_DATETIME
    // use the format; for other keys it is dropped.
    if (formatted) {
        std::string before, after;
        SplitAtFirst(key, "%", before, after, false);
        key = before;
        format = after.rfind("%%", 0) == 0 ? after.substr(1) : after;
    }
    using namespace Velt::Aecg;
    if (key == "SUBJECTAGE")
        return GetSubjectAge(doc, undef);
    // Falls back to an empty text instead of undef, so an age without a unit is not followed by
    // the undef text.
    if (key == "SUBJECTAGEUNITS")
        return GetSubjectAgeUnit(doc, "");
    if (key == "SUBJECTFIRSTNAME")
        return GetSubjectFirstName(doc, undef);
    if (key == "SUBJECTLASTNAME")
        return GetSubjectLastName(doc, undef);
    if (key == "SUBJECTMIDDLENAME")
        return GetSubjectMiddleName(doc, undef);
    if (key == "SUBJECTINITIALS")
        return GetSubjectInitials(doc);
    if (key == "SUBJECTFULLNAME")
        return GetSubjectFullName(doc, undef);
    if (key == "SUBJECTHEIGHT")
        return WithUnit(GetSubjectHeight(doc, undef), GetSubjectHeightUnit(doc, ""), undef);
    if (key == "SUBJECTWEIGHT")
        return WithUnit(GetSubjectWeight(doc, undef), GetSubjectWeightUnit(doc, ""), undef);
    // Both pressures are stored as control variables and differ just in the LOINC code they are
    // looked up by.
    if (key == "SUBJECTPRESSURESYS" || key == "SUBJECTPRESSUREDIA") {
        const CCode code = key == "SUBJECTPRESSURESYS" ? MakeLoincCode("8480-6", "Blood pressure systolic")
                                                       : MakeLoincCode("8462-4", "Blood pressure diastolic");
        return WithUnit(GetControlVariableValue(doc, code, undef), GetControlVariableUnit(doc, code, undef), undef);
    }
    // Without a format the date prints as digits, such as 19700131.
    if (key == "SUBJECTDATEOFBIRTH")
        return GetSubjectBirthDate(doc, formatted ? format.c_str() : "%Y%m%d", undef);
    if (key == "ECGTRANSMISSIONTIME") {
        const std::string value =
            GetControlVariableValue(doc, MakeControlVariableCode("TRANSMISSION_TIME", "Transmission Time"), undef);
        // The stored text goes out unchanged if no format was given. The undef text must not reach
        // the date parser below.
        if (!formatted || value.empty() || value == undef)
            return value;
        try {
            return CFdaDateTime(value.c_str()).Format(format.c_str());
        } catch (const std::exception&) {
            // A stored time that cannot be parsed or formatted counts as a missing value, so one
            // bad entry does not stop the report.
            return undef;
        }
    }
    if (key == "PACEMAKER")
        return GetControlVariableText(doc, MakeLoincCode("8613-2", "Pacemaker"), undef);
    if (key == "REASONECG")
        return ReportFields::GetECGReason(doc, undef);
    if (key == "THERAPY")
        return GetControlVariableText(doc, MakeLoincCode("41972-1", "Current medication reported"), undef);
    if (key == "NOTE")
        return GetAdditionalNotes(doc, undef);
    if (key == "ECG_NO1_DATETIME")
        return GetSeriesStartTimeText(doc, formatted ? format.c_str() : "%FDA", 0, undef);
    std::string value;
    // Keys not handled above end here. Failure means the key is unknown and throws; success with
    // an empty value means there is no data and gives undef.
    if (!ReportFields::GetValueByKey(doc, key, value, ""))
        throw std::runtime_error("Cannot get " + key);
    return value.empty() ? undef : value;
}

} // namespace

// With drop the separator is left out, otherwise it starts the second part: "A%B%C" gives "A" and
// "B%C", or "A" and "%B%C". The text must not be the same string as before, because it is read
// again after before is written.
bool SplitAtFirst(const std::string& text, const std::string& separator, std::string& before, std::string& after,
                  bool drop) {
    const std::size_t at = text.find(separator);
    if (at == std::string::npos) {
        // Both results are emptied, so nothing from an earlier call remains when the separator is
        // not found.
        before.clear();
        after.clear();
        return false;
    }
    before = text.substr(0, at);
    after = text.substr(drop ? at + separator.size() : at);
    return true;
}

std::string ResolveReportKey(const std::string& key, const CECG* ecg, CAnnotatedECG* document,
                             const std::string& undef) {
    if (key.empty())
        throw std::runtime_error("Cannot retrieve null string (check $ sequnce)");
    // Dollar signs are removed wherever they stand, so a caller may pass $AT_QT$ or AT_QT.
    std::string name;
    for (char c : key)
        if (c != '$')
            name += c;
    // Annotation keys need the ECG and the others the document, and a null source throws once it
    // is asked. A text that uses one kind of key can therefore leave the other source null.
    if (name.rfind("AT_", 0) == 0 || name.rfind("R_A", 0) == 0)
        return AnnotationValue(name, ecg, undef);
    return DocumentValue(name, document, undef);
}

// Text between keys is copied as it stands. The first key that fails throws, so a partly resolved
// text is not returned.
std::string ResolveReportText(const std::string& text, const CECG* ecg, CAnnotatedECG* document,
                              const std::string& undef) {
    std::ostringstream out;
    std::size_t from = 0;
    while (true) {
        const std::size_t open = text.find('$', from);
        if (open == std::string::npos) {
            out << text.substr(from);
            break;
        }
        // A backslash makes the dollar sign literal: "Cost \$5" prints as "Cost $5". The character
        // before from, if there is one, is a dollar sign, so the backslash found here lies at from
        // or later and the length below cannot go negative.
        if (open > 0 && text[open - 1] == '\\') {
            out << text.substr(from, open - 1 - from) << '$';
            from = open + 1;
            continue;
        }
        const std::size_t close = text.find('$', open + 1);
        // The escape does not work inside a key: a backslash right before the closing sign is an
        // error, the same as no closing sign.
        if (close == std::string::npos || text[close - 1] == '\\')
            throw std::runtime_error("Problem resolving " + text + ": $ not matching");
        out << text.substr(from, open - from);
        const std::string keyText = text.substr(open + 1, close - open - 1);
        std::string value = undef;
        std::size_t start = 0;
        try {
            while (true) {
                // Alternatives are tried from the left until one differs from undef:
                // AT_QTcF||AT_QTcB prints the second if the first has no value. If the last has
                // none either, undef is printed. An empty result that differs from undef counts as
                // found.
                const std::size_t bar = keyText.find("||", start);
                const std::string alternative = keyText.substr(start, bar == std::string::npos ? bar : bar - start);
                // An exception ends the whole text and does not move on to the next alternative.
                // Those behind a match are not looked at, so a misspelt key there shows up only
                // when the ones before it have no value.
                value = ResolveReportKey(alternative, ecg, document, undef);
                if (value != undef || bar == std::string::npos)
                    break;
                start = bar + 2;
            }
        } catch (const std::exception& error) {
            // Names the full text beside the cause, since the message of a single key does not
            // tell which template line it came from.
            throw std::runtime_error("Problem resolving composed string " + text + " [" + error.what() + "]");
        }
        out << value;
        // Scanning resumes behind the key in the source text, so dollar signs inside an inserted
        // value are not taken for keys.
        from = close + 1;
    }
    return out.str();
}

} // namespace Velt::Graphics
