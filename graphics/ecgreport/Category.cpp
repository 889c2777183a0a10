/*
 * Turns an ECG and its annotated document into the text lines of one report box. A box is set up
 * by a constructor or from a template element, and Defaults gives it the title and frame of its
 * type. At print time Items chooses by type: document fields, interpretations, a measurement
 * table, a full annotation listing, or the template's own lines with their keys resolved.
 * Measurements and listing are rebuilt on each call and overwrite the stored fields. The listing
 * helpers append to one shared vector of lines, so the order of their calls is the order on paper.
 */
#include "graphics/ecgreport/Category.h"

#include "graphics/ecgreport/ReportDocumentFields.h"
#include "graphics/ecgreport/ReportTextKeys.h"
#include "model/AnnotationTypes.h"
#include "model/MedianECG.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Velt::Graphics {

namespace {

using namespace Velt::AnnotationSpecification;

// Lines of packed items: each item is preceded by the separator when the line is not empty, and a line that would
// grow past 250 characters is emitted first (with its trailing separator).
class CLinePacker {
public:
    // Holds a reference to the caller's vector, which must outlive the packer. Lines pushed
    // directly to that vector while a packer is alive land ahead of its unfinished line.
    CLinePacker(std::vector<std::string>& lines, std::string separator)
        : m_Lines(lines), m_Separator(std::move(separator)) {}
    // Hands over the unfinished last line, so the output is complete only once the packer has gone
    // out of scope.
    ~CLinePacker() {
        if (!m_Current.empty())
            m_Lines.push_back(m_Current);
    }
    void Add(const std::string& item) {
        if (!m_Current.empty())
            m_Current += m_Separator;
        // The separator is already counted here: 240 characters plus a separator of 8 and an item
        // of 10 make 258, so the 248 go out and the item opens a new line. Items are never split.
        if (item.size() + m_Current.size() > 250) {
            m_Lines.push_back(m_Current);
            m_Current.clear();
        }
        m_Current += item;
    }

private:
    std::vector<std::string>& m_Lines;
    std::string m_Separator;
    std::string m_Current;
};

// Formats twice: the first pass only measures, the second writes into a string of that size, with
// one more byte for the terminator that std::string keeps room for. A failed measurement counts as
// length 0. The arguments go through C varargs, so strings must be passed as c_str().
template <typename... Args> std::string Format(const char* format, Args... args) {
    const int size = std::snprintf(nullptr, 0, format, args...);
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// A missing set and a type without annotations both give undef; of several annotations the first
// one counts.
std::string FirstValueOf(CECGAnnotationSet* set, unsigned type, const std::string& undef) {
    if (!set)
        return undef;
    const auto& found = set->GetAnnotationsOfType(ANNOTATION_TYPE(type));
    return found.empty() ? undef : found.front()->GetValueText();
}

const char* const kTypeNames =
    "Type attribute into Category tag not valid ( CTS_SUBJECT_DATA, CTS_STUDY_VISIT_DATA, CTS_ECG_MEASUREMENTS_RH, "
    "CTS_ECG_MEASUREMENTS_RB, CTS_ECG_INTERPRETATIONS, CTS_ECG_ANNOTATIONS, Custom).";

// Splits at every occurrence of the two characters backslash and the letter.
std::vector<std::string> SplitAtEscape(const std::string& text, char letter) {
    // The result has one piece more than there are matches, and empty pieces are kept. A text
    // without a match comes back whole as a single piece, so callers test for two or more to see
    // whether anything was split.
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        std::size_t at = from;
        // Steps over backslashes that are followed by another character or end the text; these
        // stay in the piece as they are.
        while ((at = text.find('\\', at)) != std::string::npos && (at + 1 >= text.size() || text[at + 1] != letter))
            ++at;
        if (at == std::string::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, at - from));
        // Both characters of the match exist, so from is at most the length of the text and substr
        // cannot throw.
        from = at + 2;
    }
}

} // namespace

CCategory::CCategory(CATEGORY_TYPES type, int width, const std::string& undef) {
    Defaults(type, width, undef);
}

CCategory::CCategory(const std::string& title, int width, const std::vector<std::string>& lines,
                     const CReportRectOptions& options, CATEGORY_TYPES type, const std::string& undef) {
    // Has to run first: it sets title, fields and options for the type, which the caller's values
    // then replace.
    Defaults(type, width, undef);
    m_Title = title;
    m_Fields = lines;
    m_Options = options;
}

// Resets frame, font, width, type and undef. The title and the fields are replaced too, except for
// CTS_CUSTOM, which keeps what it has.
void CCategory::Defaults(CATEGORY_TYPES type, int width, const std::string& undef) {
    m_Options.Defaults();
    m_Options.PenWidth = 1;
    m_Options.FontHeight = 4;
    m_Undef = undef;
    m_PercentDimension = width;
    m_Type = type;
    // Indexed by the value of the type, so the order must follow CATEGORY_TYPES. The null entry
    // must never be assigned to the title; the condition below keeps CTS_CUSTOM and values outside
    // the range away from the table.
    static const char* const titles[] = {"",      "Subject Data", "Study&Visit Data", "Interpretations", "Measurements",
                                         nullptr, "Annotations",  "Measurements"};
    if (type >= CTS_NONE && type <= CTS_ECG_MEASUREMENTS_RB && type != CTS_CUSTOM) {
        m_Title = titles[type];
        m_Fields.clear();
    }
}

// Values are written into the members as they are read, so an exception can leave the box partly
// changed.
void CCategory::LoadFromXML(const CXmlElement& element) {
    LoadFieldFromXML(element, "<xmlattr>.Width", m_PercentDimension);
    if (m_PercentDimension < 1)
        throw std::runtime_error("Width attribute into Category tag not valid or not found.");
    std::string type;
    LoadFieldFromXML(element, "<xmlattr>.Type", type);
    if (type.empty())
        throw std::runtime_error("Type attribute into Category tag not found.");
    LoadFieldFromXML(element, "<xmlattr>.Undef", m_Undef);
    std::string name;
    LoadFieldFromXML(element, "<xmlattr>.Name", name);

    using boost::algorithm::iequals;
    // The exact comparisons need the spelling as written, while iequals ignores case:
    // "cts_ecg_annotations" is accepted, "custom" ends in the error. Passing m_Undef to Defaults
    // assigns the member to itself, which std::string allows.
    if (type == "CTS_SUBJECT_DATA")
        Defaults(CTS_SUBJECT_DATA, m_PercentDimension, m_Undef);
    else if (type == "CTS_ECG_INTERPRETATIONS")
        Defaults(CTS_ECG_INTERPRETATIONS, m_PercentDimension, m_Undef);
    else if (iequals(type, "CTS_STUDY_VISIT_DATA"))
        Defaults(CTS_STUDY_VISIT_DATA, m_PercentDimension, m_Undef);
    else if (iequals(type, "CTS_ECG_MEASUREMENTS_RH"))
        Defaults(CTS_ECG_MEASUREMENTS_RH, m_PercentDimension, m_Undef);
    else if (iequals(type, "CTS_ECG_MEASUREMENTS_RB"))
        Defaults(CTS_ECG_MEASUREMENTS_RB, m_PercentDimension, m_Undef);
    else if (iequals(type, "CTS_ECG_ANNOTATIONS"))
        Defaults(CTS_ECG_ANNOTATIONS, m_PercentDimension, m_Undef);
    else if (type == "Custom") {
        if (name.empty())
            throw std::runtime_error("Name attribute into Category tag not found.");
        // This branch does not call Defaults, so frame and font stay as they were. Clearing the
        // fields keeps a second load from appending to the first; children other than Field are
        // passed over.
        m_Type = CTS_CUSTOM;
        m_Fields.clear();
        for (const CXmlElement* child = element.first_node(); child; child = child->next_sibling())
            if (HasName(*child, "Field"))
                m_Fields.push_back(ElementText(*child));
    } else {
        throw std::runtime_error(kTypeNames);
    }
    // Must follow the branches above, because Defaults has just written the standard title that a
    // given name replaces.
    if (!name.empty())
        m_Title = name;
}

// Not const, because some types store their lines in m_Fields. Document boxes come out empty
// without a document; the other types do not need one here.
std::vector<std::string> CCategory::Items(Velt::Aecg::CAnnotatedECG* document, const CECG& ecg) {
    using namespace ReportFields;
    const std::string& undef = m_Undef;
    switch (m_Type) {
    case CTS_SUBJECT_DATA: {
        if (!document)
            return {};
        auto& doc = *document;
        return {"ID: " + Aecg::GetSubjectId(doc, undef), "Name: " + Aecg::GetSubjectFullName(doc, ""),
                "Date of Birth: " + Aecg::GetSubjectBirthDate(doc, "%d-%b-%Y", undef),
                "Age: " + Aecg::GetSubjectAge(doc, undef), "Gender: " + ReportFields::GetSubjectGender(doc, undef)};
    }
    case CTS_STUDY_VISIT_DATA: {
        if (!document)
            return {};
        auto& doc = *document;
        // Turns the ECG's number, counted from 1, into a series index from 0: number 3 gives 2,
        // and 0 stays 0. Only the start time uses it; the device details are read from series 0.
        const int series = std::max(0, ecg.GetNumber() - 1);
        return {"Protocol ID: " + GetProtocolId(doc, undef) + " Site ID: " + ReportFields::GetSiteId(doc, undef),
                "Investigator ID: " + ReportFields::GetInvestigatorId(doc, undef),
                "Visit ID: " + GetVisitId(doc, undef),
                "Date & Time: " + Aecg::GetSeriesStartTimeText(doc, "%d-%b-%Y %H:%M:%S", series, undef),
                "Device: " + GetSeriesDeviceModel(doc, 0, undef) + " Device ID: " + GetSeriesDeviceId(doc, 0, undef),
                "Software: " + GetSeriesDeviceSoftware(doc, 0, undef),
                "Manufacturer: " + GetSeriesDeviceManufacturer(doc, 0, undef)};
    }
    case CTS_ECG_INTERPRETATIONS: {
        std::vector<std::string> lines;
        if (CECGAnnotationSet* set = ecg.GetAnnotationSet(0))
            for (unsigned type : {69u, 67u, 68u})
                for (const auto& annotation : set->GetAnnotationsOfType(ANNOTATION_TYPE(type)))
                    lines.push_back(annotation->GetValueText());
        return lines;
    }
    case CTS_ECG_MEASUREMENTS_RH:
    case CTS_ECG_MEASUREMENTS_RB:
        // Keeping the lines lets Fields() return what was printed last.
        m_Fields = Measurements(ecg);
        return m_Fields;
    case CTS_CUSTOM: {
        std::vector<std::string> lines;
        for (const std::string& field : m_Fields) {
            // Keys are resolved before the escapes are looked for, so a backslash sequence brought
            // in by a resolved value is treated like one from the template.
            std::string text = ResolveReportText(field, &ecg, document, undef);
            const auto tabbed = SplitAtEscape(text, 't');
            if (tabbed.size() >= 2) {
                // The pieces are copies, so the text can be emptied and rebuilt. A tab is added
                // only once the text has content: "A", "B" are joined by a tab, but an empty first
                // piece leaves no leading tab.
                text.clear();
                for (const std::string& piece : tabbed)
                    text += (text.empty() ? "" : "\t") + piece;
            }
            const auto broken = SplitAtEscape(text, 'n');
            // Without a line break the text is one line, and an empty field stays as a blank line.
            if (broken.size() < 2) {
                lines.push_back(text);
                continue;
            }
            // Each part becomes a line of its own and is resolved a second time, which lets a key
            // be recognised that only stands alone after the split.
            for (const std::string& piece : broken)
                lines.push_back(ResolveReportText(piece, &ecg, document, undef));
        }
        return lines;
    }
    case CTS_ECG_ANNOTATIONS:
        m_Fields = GetAnnotationsToPrint(ecg);
        return m_Fields;
    // The remaining types print the lines they were given through the constructor or AddField.
    default:
        return m_Fields;
    }
}

std::vector<std::string> CCategory::Measurements(const CECG& ecg) {
    const std::string& undef = m_Undef;
    CECGAnnotationSet* rhythm = ecg.GetAnnotationSet(0);
    CECGAnnotationSet* set = rhythm;
    // The representative beat replaces the rhythm as source when there is one; without it the
    // rhythm values are used. A beat that has no annotation set gives an empty box.
    if (m_Type == CTS_ECG_MEASUREMENTS_RB)
        if (const CECG* beat = ecg.GetDerivedECG(0))
            set = beat->GetAnnotationSet(0);
    if (!set)
        return {};
    std::vector<std::string> lines;
    lines.push_back("HR/RR:\t" + FirstValueOf(set, 41, undef) + "/" + FirstValueOf(set, 42, undef));
    // The axes come from the rhythm set even when the other values come from the beat. That set
    // may be null here, which FirstValueOf answers with undef.
    lines.push_back("P/QRS/T axes:\t" + FirstValueOf(rhythm, 51, undef) + "/" + FirstValueOf(rhythm, 52, undef) + "/" +
                    FirstValueOf(rhythm, 53, undef));
    lines.push_back("PR:\t" + FirstValueOf(set, 46, undef));
    lines.push_back("QRS:\t" + FirstValueOf(set, 47, undef));
    lines.push_back("QT:\t" + FirstValueOf(set, 48, undef));
    std::string qtc = "QTcB/QTcF:\t";
    const auto& qtcb = set->GetAnnotationsOfType(ANNOTATION_TYPE(49));
    // A number is printed only when there is exactly one annotation; none or several give undef.
    // With undef "-", values 412.4 and 405.6 read "412/406 ms", a missing second one "412/- ms",
    // and two missing ones "-/-" without a unit.
    const bool qtcbNumber = qtcb.size() == 1;
    qtc += qtcbNumber ? Format("%0.f/", qtcb.front()->GetValue().GetNumber()) : undef + "/";
    const auto& qtcf = set->GetAnnotationsOfType(ANNOTATION_TYPE(50));
    if (qtcf.size() == 1)
        qtc += Format("%0.f", qtcf.front()->GetValue().GetNumber()) + " ms";
    else
        qtc += undef + (qtcbNumber ? " ms" : "");
    lines.push_back(qtc);
    return lines;
}

std::vector<std::string> CCategory::GetAnnotationsToPrint(const CECG& ecg) const {
    std::vector<std::string> lines;
    lines.push_back(
        Format("ECG Info: Samping Rate %d Hz, Resolution: %d count/mV", ecg.GetSampleRate(), int(ecg.GetResolution())));
    lines.push_back("");
    auto section = [&](const CECG* source, const char* heading) {
        lines.push_back(heading);
        // Remembers the size after the heading. If the helpers add nothing, or there is no source
        // or set, the heading is taken off again. This works because each helper has finished its
        // packers by the time it returns.
        const std::size_t mark = lines.size();
        if (source)
            if (CECGAnnotationSet* set = source->GetAnnotationSet(0)) {
                FormatAnnotationMarkerNumeric(set, lines);
                FormatAnnotationInterpretations(set, lines);
                FormatAnnotationDurationAmplitude(set, ecg, lines);
            }
        if (lines.size() == mark)
            lines.pop_back();
    };
    section(&ecg, "ECG Annotations:");
    section(ecg.GetDerivedECG(0), "RepBeats Annotations:");
    return lines;
}

void CCategory::FormatAnnotationMarkerNumeric(CECGAnnotationSet* set, std::vector<std::string>& lines) const {
    if (!set)
        return;
    const auto numeric = set->GetAnnotationsOfMode(AM_NUMERIC);
    if (!numeric.empty()) {
        lines.push_back("    Numeric Annotations:");
        // Local to this block, so the last numeric line is written before the marker heading below
        // is added.
        CLinePacker pack(lines, std::string(8, ' '));
        // The c_str() pointers need to live only until Format has copied the text, so temporary
        // strings are fine here.
        for (const auto& annotation : numeric)
            pack.Add(
                Format("%s: %s", annotation->GetAnnotationID().GetLabel().c_str(), annotation->GetValueText().c_str()));
    }
    const auto markers = set->GetAnnotationsOfMode(AM_MARKER);
    if (!markers.empty()) {
        lines.push_back("    Markers Annotations (samples):");
        CLinePacker pack(lines, std::string(8, ' '));
        for (const auto& annotation : markers)
            pack.Add(Format("%s: %10.2f", annotation->GetAnnotationID().GetLabel().c_str(), annotation->GetStart()));
    }
}

void CCategory::FormatAnnotationInterpretations(CECGAnnotationSet* set, std::vector<std::string>& lines) const {
    if (!set)
        return;
    for (unsigned type : {69u, 67u, 68u}) {
        const auto found = set->GetAnnotationsOfType(ANNOTATION_TYPE(type));
        if (found.empty())
            continue;
        lines.push_back(Format("    %s:", GetAnnotationTypeLabel(type)));
        // A packer for each type makes every type start on a new line below its heading. A line
        // broken for length keeps its trailing comma.
        CLinePacker pack(lines, ", ");
        for (const auto& annotation : found)
            pack.Add(annotation->GetValueText());
    }
}

void CCategory::FormatAnnotationDurationAmplitude(CECGAnnotationSet* set, const CECG& ecg,
                                                  std::vector<std::string>& lines) const {
    if (!set)
        return;
    lines.push_back("    Durations & Amplitudes:");
    const std::size_t mark = lines.size();
    {
        // The braces end the packer before the size is compared below. Were it still alive, its
        // unfinished line would not be counted, the heading would be removed, and the line would
        // then follow without it.
        CLinePacker pack(lines, " - ");
        for (unsigned type = 16; type <= 36; ++type) {
            const auto found = set->GetAnnotationsOfType(ANNOTATION_TYPE(type));
            for (const auto& annotation : found) {
                const CLeadID& lead = annotation->GetLeadID();
                const std::string leadText =
                    lead.GetSpec() == LeadSpecification::LEAD_NOT_PRESENT ? "GBL" : lead.GetLabel();
                const auto& extent = annotation->GetExtent();
                // Both formats take the same arguments in the same order, a text, a number, a text
                // and four numbers, so a change to one must be made in the other and in the call.
                // Modes other than wave and amplitude are left out.
                const char* format = nullptr;
                double value = 0.0;
                if (annotation->GetMode() == AM_WAVE) {
                    format = "%-10s %10.2f ms (%3s) [%10.2f,%10.2f; %10.2f,%10.2f]";
                    value = annotation->GetDurationMs(ecg.GetSampleRate());
                } else if (annotation->GetMode() == AM_AMPLITUDE) {
                    format = "%-10s %10.2f uV (%3s) [%10.2f,%10.2f; %10.2f,%10.2f]";
                    // Passes the resolution, in counts per mV, where the wave branch passes the
                    // sample rate; the result is printed as uV.
                    value = annotation->GetSecondDurationMs(ecg.GetResolution());
                } else {
                    continue;
                }
                // With no field wider than its format an item has 77 characters. Three of them
                // with separators make 240, and a fourth would pass the packer's 250, so a line
                // holds three. The brackets show both start values, then both end values.
                pack.Add(Format(format, annotation->GetAnnotationID().GetLabel().c_str(), value, leadText.c_str(),
                                annotation->GetStart(), extent.GetSecondStart(), extent.GetEnd(),
                                extent.GetSecondEnd()));
            }
        }
    }
    if (lines.size() == mark)
        lines.pop_back();
}

} // namespace Velt::Graphics
