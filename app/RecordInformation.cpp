#include "app/RecordInformation.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/FdaDateTime.h"
#include "graphics/dialogs/TextShowDlg.h"
#include "graphics/optionpages/DlgDemographics.h"
#include "model/Holter.h"
#include "plugins/ishne/IshneHeader.h"

#include <algorithm>
#include <sstream>

namespace Quorvel {

namespace {

const char* const kLineEnd = "\r\n";

template <std::size_t N> std::string Joined(const std::int16_t (&values)[N], const char* separator) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i)
        text += (i ? separator : "") + std::to_string(values[i]);
    return text;
}

// The first entries of a lead array, one per lead (at most twelve, none for a count of zero or below), each followed
// by a blank.
std::string LeadValues(const std::int16_t (&values)[Velt::Ishne::kLeadSlots], std::int16_t leads) {
    std::string text;
    const int count = std::clamp<int>(leads, 0, Velt::Ishne::kLeadSlots);
    for (int i = 0; i < count; ++i)
        text += std::to_string(values[i]) + " ";
    return text;
}

} // namespace

std::string IshneHeaderText(const Velt::Ishne::HDRBLK& header, const std::string& lineSeparator) {
    using Velt::Ishne::FieldText;
    std::ostringstream out;
    const auto line = [&](const char* label, const std::string& value) { out << label << value << lineSeparator; };
    line("Variable Length Block size: ", std::to_string(header.VarLengthBlockSize));
    line("Samples Block size: ", std::to_string(header.SampleSizeECG));
    line("Variable Length Block offset: ", std::to_string(header.OffsetVarLengthBlock));
    line("Samples Block offset: ", std::to_string(header.OffsetECGBlock));
    line("File Version: ", std::to_string(header.FileVersion));
    line("First Name: ", FieldText(header.FirstName));
    line("Last Name: ", FieldText(header.LastName));
    line("ID: ", FieldText(header.ID));
    line("Sex: ", std::to_string(header.Sex));
    line("Race: ", std::to_string(header.Race));
    line("Birth Date: ", Joined(header.BirthDate, "-"));
    line("Record Date: ", Joined(header.RecordDate, "-"));
    line("File Date: ", Joined(header.FileDate, "-"));
    line("Start Time: ", Joined(header.StartTime, ":"));
    line("Leads: ", std::to_string(header.nLeads));
    line("Lead Specification: ", LeadValues(header.LeadSpec, header.nLeads));
    line("Lead Quality: ", LeadValues(header.LeadQual, header.nLeads));
    line("Lead Resolution: ", LeadValues(header.Resolution, header.nLeads));
    line("Pacemaker: ", std::to_string(header.PaceMaker));
    line("Recorder: ", FieldText(header.Recorder));
    line("Sampling Rate: ", std::to_string(header.SamplingRate));
    line("Proprietary: ", FieldText(header.Proprietary));
    line("Copyright: ", FieldText(header.Copyright));
    line("Reserved: ", FieldText(header.Reserved));
    return out.str();
}

std::string RecordInformationText(Velt::CHolter& recording) {
    std::ostringstream out;
    const auto messages = recording.GetReadingProcessInfo();
    if (!messages.empty()) {
        out << "READING PROCESS INFORMATION" << kLineEnd;
        for (const auto& message : messages)
            out << "\t" << message.text << kLineEnd;
        out << kLineEnd;
    }
    const char* const timeLayout = "%d-%b-%Y %H:%M:%S";
    out << "RECORD INFORMATION" << kLineEnd;
    out << "\tFile: " << recording.GetFilePath() << kLineEnd;
    out << "\tStart: " << Velt::Aecg::CFdaDateTime(recording.GetStartTime()).Format(timeLayout) << kLineEnd;
    out << "\tEnd  : " << Velt::Aecg::CFdaDateTime(recording.GetEndTime()).Format(timeLayout) << kLineEnd;
    out << "\tSampling Rate [Hz]: " << recording.GetSampleRate() << kLineEnd;
    out << "\tAmplitude Resolution [count/mV]: " << recording.GetResolution() << kLineEnd;
    out << "\tLeads: " << recording.GetNumberOfLeads() << kLineEnd;
    out << "\tSamples per lead: " << recording.GetSamplesPerLead() << kLineEnd;
    out << kLineEnd;

    Velt::Aecg::CAnnotatedECG document;
    if (const auto* own = recording.GetAnnotatedECG())
        document = *own;
    out << "RECORDER INFORMATION" << kLineEnd;
    out << "\tRecorder Id: " << Velt::Aecg::GetRecorderId(document, 0, "") << kLineEnd;
    out << "\tRecorder Name: " << Velt::Aecg::GetRecorderName(document, 0, "") << kLineEnd;
    out << "\tRecorder Sofware: " << Velt::Aecg::GetRecorderSoftware(document, 0, "") << kLineEnd;
    out << "\tManufacturer: " << Velt::Aecg::GetRecorderManufacturer(document, 0, "") << kLineEnd;
    out << kLineEnd;

    auto& properties = recording.GetProperties();
    if (properties.HasProperty("ISHNE_Header")) {
        if (const auto* header = properties.GetProperty<Velt::Ishne::HDRBLK>("ISHNE_Header")) {
            out << kLineEnd << "ISHNE header" << kLineEnd;
            out << "\t" << IshneHeaderText(*header, std::string(kLineEnd) + "\t") << kLineEnd << kLineEnd;
        }
    }
    return out.str();
}

void ShowRecordInformation(Velt::CHolter& recording) {
    Velt::Graphics::CTextShowDlg dialog("Record Info", RecordInformationText(recording));
    dialog.DoModal();
}

bool EditRecordDemographics(Velt::CHolter& recording, bool confirmed, Velt::Platform::CWnd* parent) {
    auto* document = recording.GetAnnotatedECG();
    if (!document)
        return false;
    Velt::Graphics::CDlgDemographicsOptions options;
    options.m_caption = "Demographics";
    options.m_style = 0;
    options.m_parent = parent;
    options.m_readOnly = confirmed;
    options.m_startEditable = true;
    options.m_keepDuration = true;
    options.m_startPage = 0;
    Velt::Graphics::CDlgDemographics sheet(options, *document);
    sheet.DoModal();
    return sheet.IsChanged();
}

} // namespace Quorvel
