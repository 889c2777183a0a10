#include "modules/excerptwriter/HolterCutter.h"

#include "aecg/AnnotatedECG.h"
#include "model/AecgLink.h"

#include <algorithm>
#include <stdexcept>

namespace Velt::ExcerptWriter {

using boost::posix_time::ptime;
using boost::posix_time::time_period;

CHolterCutter::CHolterCutter(CHolter* source, const std::string& label, const ptime& start, const ptime& end)
    : CHolter("copy_cutter", ""), m_pSource(source) {
    if (!source)
        throw std::runtime_error("Invalid holter");
    m_FilePath = source->GetFilePath();
    m_ReadingMessages = source->GetReadingProcessInfo();
    AecgLink::AssignDocument(m_pAnnotatedECG.get(), source->GetAnnotatedECG());
    if (Aecg::CAnnotatedECG* document = GetAnnotatedECG()) {
        const std::string visit = Aecg::GetVisit(*document, "");
        Aecg::SetVisitCode(*document, visit.empty() ? label : visit + " - " + label);
        Aecg::SetRecorderId(*document, "Extraction from " + Aecg::GetRecorderId(*document, 0, ""), 0);
    }
    SetStartTime(start);
    SetEndTime(end);
    SetSampleRate(source->GetSampleRate());
    SetResolution(source->GetResolution());
    SetNumberOfLeads(source->GetNumberOfLeads());
    SetSamplesPerLead(DurationToSamples(time_period(start, end)));
    m_iStartOffset = source->TimeToSample(start);
    if (start < source->GetStartTime() || m_iStartOffset < 0)
        throw std::runtime_error("The excerpt starts before the recording");

    // Only the window's annotations, counted from its first sample, so that whoever shows or stores the excerpt's
    // annotations finds them where its signal is. The chunk rule takes its end sample in; the excerpt ends before
    // the sample that follows its last.
    const time_period whole = GetPeriod();
    const int last = m_iStartOffset + std::max(GetSamplesPerLead() - 1, 0);
    CHolterECG window(unsigned(m_iStartOffset), unsigned(last), whole, whole);
    source->CopyAnnotationsToChunk(window);
    if (const CECGAnnotationSet* annotations = window.GetAnnotationSet(0))
        m_Annotations = *annotations;
}

CHolterCutter::~CHolterCutter() = default;

CHolterECGPtr CHolterCutter::GetChunck(unsigned startSample, unsigned sampleCount) {
    CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
    if (sampleCount == 0)
        return chunk;
    const CHolterECGPtr read = m_pSource->GetECG(unsigned(m_iStartOffset) + startSample, sampleCount, false);
    if (read)
        static_cast<CECG&>(*chunk) = *read;
    return chunk;
}

} // namespace Velt::ExcerptWriter
