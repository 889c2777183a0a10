#pragma once
// The File menu's "Record Information" (a read-only report of the open recording: reading messages, times,
// sampling, leads, the recorder, and the ISHNE header when the recording came from an ISHNE file) and "Record
// Demographics" (the demographics sheet on the recording's aECG document).

#include <string>

namespace Velt {
class CHolter;
}
namespace Velt::Ishne {
struct HDRBLK;
}
namespace Velt::Platform {
class CWnd;
}

namespace Quorvel {

// The ISHNE header's fields in header order, each as "label value" followed by lineSeparator.
std::string IshneHeaderText(const Velt::Ishne::HDRBLK& header, const std::string& lineSeparator);

// The report of the open recording, lines ending with "\r\n".
std::string RecordInformationText(Velt::CHolter& recording);

// Shows the report modally in a text window titled "Record Info".
void ShowRecordInformation(Velt::CHolter& recording);

// Runs the demographics sheet on the recording's aECG document (read-only when confirmed); true when the sheet
// changed the document.
bool EditRecordDemographics(Velt::CHolter& recording, bool confirmed, Velt::Platform::CWnd* parent);

} // namespace Quorvel
