#pragma once
// The annotation XML document: a session record written as XML text, plus the fixed sections (time-domain HRV,
// "Questionable Record", additional information) placed before the closing root tag. The whole document is built
// in memory, so a refusing item never leaves a cut document anywhere.

#include "session/SessionRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace Velt::XmlExport {

// Makes any byte string safe inside a quoted attribute of a UTF-8 document: bytes that are not valid UTF-8 are read
// as Latin-1 and re-encoded, characters XML forbids are dropped, entities already present are undone once, and
// "&", "<", ">", double quote and "'" are escaped. An already escaped text therefore comes out unchanged.
std::string ToXmlText(std::string_view text);

// Simple date-time text ("2002-Jan-01 10:00:01.500000", "not-a-date-time", "+infinity", "-infinity").
std::string SimpleTimeText(const boost::posix_time::ptime& time);

// "[-]HH:MM:SS" of a duration truncated to whole seconds; empty for a duration that is not a number.
std::string DurationText(const boost::posix_time::time_duration& duration);

// The document of the record, ending with the closing root tag (no line feed after it). Throws runtime_error
// ("Invalid TemplateItem", "Invalid TimePointWindowItem", "Invalid ProtocolEventItem", "Invalid FamilyItem") for an
// item that cannot be written; nothing is returned then.
std::string BuildAnnotationXml(const Session::SessionRecord& record);

struct CQuestionableRecord {
    double start = 0.0;
    double end = 0.0; // NaN when the annotation has no extent
};

struct CAdditionalInfo {
    std::string hrMean;
    std::string hrMax;
    std::string hrMin;
    std::string totalDuration;
    std::string analyzedTime;
    std::string comments;
    std::string settings;
};

// The values of the fixed sections, raw as the recording holds them; they are escaped when written.
struct CFixedSections {
    std::string rrMean;
    std::string sdnn;
    std::string rmssd;
    std::string pnn50;
    std::optional<CQuestionableRecord> questionable;
    std::optional<CAdditionalInfo> additionalInfo;
};

// Inserts the fixed sections, in the order HRV, "Questionable Record", additional information, just before the
// document's closing root tag. Throws runtime_error when the document has no closing root tag at its end.
void InsertFixedSections(std::string& document, const CFixedSections& sections);

} // namespace Velt::XmlExport
