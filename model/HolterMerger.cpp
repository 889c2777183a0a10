#include "model/HolterMerger.h"

#include "model/Rounding.h"
#include "model/TextFormat.h"

#include "aecg/FdaDateTime.h"
#include "logging/Logger.h"

#include <algorithm>
#include <stdexcept>

namespace Velt {

using boost::posix_time::ptime;
using boost::posix_time::time_period;

namespace {

// Sample position of a time in a timeline starting at origin (the recording's rule: whole milliseconds, + 0.5,
// truncated toward zero).
std::int64_t SampleAt(const ptime& origin, const ptime& time, unsigned rate) {
    return MillisecondsToSamples((time - origin).total_microseconds() / 1000, rate);
}

std::int64_t DurationInSamples(const time_period& period, unsigned rate) {
    const std::int64_t ms = period.length().total_microseconds() / 1000;
    return ms <= 0 ? 0 : MillisecondsToSamples(ms, rate);
}

ptime TimeOfSample(const ptime& origin, std::int64_t sample, unsigned rate) {
    return origin + boost::posix_time::milliseconds(AddHalfAndTruncate(double(sample) * 1000.0 / rate));
}

void ShiftWholeTree(CECGAnnotationSet& set, double offset) {
    if (offset == 0)
        return;
    for (auto it = set.begin(); it != set.end(); ++it)
        (*it)->Shift(offset);
}

} // namespace

CHolterMerger::CHolterMerger(std::shared_ptr<CHolter> first, Logging::CLogger* logger)
    : CHolter("", ""), m_pLogger(logger) {
    if (!first)
        throw std::runtime_error("Invalid holter");
    m_Annotations = first->GetAnnotationSet();
    AecgLink::AssignDocument(m_pAnnotatedECG.get(), first->GetAnnotatedECG());
    SetStartTime(first->GetStartTime());
    SetEndTime(first->GetEndTime());
    SetSampleRate(first->GetSampleRate());
    SetResolution(first->GetResolution());
    SetNumberOfLeads(first->GetNumberOfLeads());
    SetSamplesPerLead(first->GetSamplesPerLead());
    m_Name = "MERGER";
    m_FilePath = first->GetFilePath();
    if (!m_FilePath.empty())
        m_RelatedFiles.insert(m_FilePath);
    for (const std::string& file : first->GetRelatedFiles())
        m_RelatedFiles.insert(file);
    if (CHolterECGPtr probe = first->GetECG(0u, 100u, true))
        for (const CDataChannelPtr& channel : *probe)
            AddLead(channel->GetLeadID());
    const std::int64_t start = std::max<std::int64_t>(0, TimeToSample(first->GetStartTime()));
    const std::int64_t length = DurationInSamples(first->GetPeriod(), GetSampleRate());
    m_Pieces.push_back({std::move(first), std::uint32_t(start), std::uint32_t(start + length)});
    SetSamplesPerLead(int(m_Pieces.back().end));
}

CHolterMerger::~CHolterMerger() {
    m_Pieces.clear();
}

bool CHolterMerger::HasLead(const CLeadID& lead) const {
    return std::any_of(m_Leads.begin(), m_Leads.end(), [&](const CLeadID& l) { return l == lead; });
}

void CHolterMerger::AddLead(const CLeadID& lead) {
    if (!HasLead(lead))
        m_Leads.push_back(lead);
}

void CHolterMerger::Log(const std::string& text) const {
    if (m_pLogger)
        m_pLogger->Log(Logging::FINER, __FILE__, __LINE__, text);
}

bool CHolterMerger::AddHolter(std::shared_ptr<CHolter> other) {
    m_ErrorText.clear();
    if (!other) {
        m_ErrorText = "Invalid holter";
        return false;
    }
    if (other->GetSampleRate() != GetSampleRate()) {
        m_ErrorText = "Different sample rate";
        return false;
    }
    if (other->GetResolution() != GetResolution()) {
        m_ErrorText = "Different resolution";
        return false;
    }
    CHolterECGPtr probe = other->GetECG(0u, 100u, true);
    const bool sharesLead = probe && std::any_of(probe->begin(), probe->end(),
                                                 [&](const CDataChannelPtr& c) { return HasLead(c->GetLeadID()); });
    if (!sharesLead) {
        m_ErrorText = "Check leads fail";
        return false;
    }
    for (const MergerPiece& piece : m_Pieces)
        if (piece.recording && piece.recording->GetPeriod().intersects(other->GetPeriod())) {
            m_ErrorText = "Overlapped holters";
            return false;
        }

    // Everything below is computed aside and put in place only when the merge succeeds.
    const unsigned rate = GetSampleRate();
    const ptime oldStart = GetStartTime();
    const time_period span = GetPeriod().span(other->GetPeriod());
    const ptime newStart = span.begin();

    std::vector<MergerPiece> pieces;
    for (const MergerPiece& piece : m_Pieces)
        if (piece.recording)
            pieces.push_back(piece);
    pieces.push_back({other, 0, 0});
    for (MergerPiece& piece : pieces) {
        const std::int64_t start = SampleAt(newStart, piece.recording->GetStartTime(), rate);
        const std::int64_t end = start + DurationInSamples(piece.recording->GetPeriod(), rate);
        if (start < 0 || end > std::int64_t(UINT32_MAX)) {
            m_ErrorText = "Opsss. We should not be here";
            return false;
        }
        piece.start = std::uint32_t(start);
        piece.end = std::uint32_t(end);
    }
    std::sort(pieces.begin(), pieces.end(), [](const MergerPiece& a, const MergerPiece& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<MergerPiece> timeline;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        MergerPiece current = pieces[i];
        if (!timeline.empty()) {
            MergerPiece& previous = timeline.back();
            // Periods that touch may overlap by one sample after rounding: the earlier piece gives it up.
            if (previous.end == current.start + 1)
                previous.end = current.start;
            if (previous.end > current.start) {
                m_ErrorText = "Opsss. We should not be here";
                return false;
            }
            if (current.start > previous.end)
                timeline.push_back({nullptr, previous.end, current.start});
        }
        timeline.push_back(current);
    }

    // Commit: times, leads, related files, annotations, timeline.
    const ptime newEnd = TimeOfSample(newStart, timeline.back().end, rate);
    SetStartTime(newStart);
    SetEndTime(newEnd);
    for (const CDataChannelPtr& channel : *probe)
        AddLead(channel->GetLeadID());
    SetNumberOfLeads(int(m_Leads.size()));
    SetSamplesPerLead(int(timeline.back().end));
    if (!other->GetFilePath().empty())
        m_RelatedFiles.insert(other->GetFilePath());
    for (const std::string& file : other->GetRelatedFiles())
        m_RelatedFiles.insert(file);

    // Annotations already here move when the merged start moves earlier; the other's move to its place in the
    // timeline, children with their parents.
    ShiftWholeTree(m_Annotations, double(SampleAt(newStart, oldStart, rate)));
    CECGAnnotationSet& incoming = other->GetAnnotationSet();
    if (!incoming.IsEmpty()) {
        const double offset = double(SampleAt(newStart, other->GetStartTime(), rate));
        for (auto it = incoming.BeginTop(); it != incoming.EndTop(); ++it) {
            auto copy = m_Annotations.AppendSubtreeCopy(it.node);
            const auto stop = m_Annotations.GetTree().next_after_subtree(copy.node);
            for (auto c = copy; c != stop; ++c)
                (*c)->Shift(offset);
        }
        m_Annotations.SortByTime();
    }
    m_Pieces = std::move(timeline);
    return true;
}

void CHolterMerger::FillChunk(CHolterECG& chunk, const CECG* source, std::uint32_t count) const {
    if (chunk.empty()) {
        for (const CLeadID& lead : m_Leads)
            chunk.AddChannel(lead, GetResolution(), int(GetSampleRate()), count);
    }
    for (const CDataChannelPtr& channel : chunk) {
        const CDataChannel<std::int16_t>* from = source ? source->FindLead(channel->GetLeadID()) : nullptr;
        // A recording may deliver fewer samples than its piece spans after rounding: the rest stay invalid.
        const std::size_t copied = from ? std::min<std::size_t>(count, from->size()) : 0;
        if (copied)
            channel->insert(channel->end(), from->begin(), from->begin() + std::ptrdiff_t(copied));
        channel->insert(channel->end(), count - copied, channel->GetInvalidSample());
    }
}

CHolterECGPtr CHolterMerger::GetChunck(unsigned startSample, unsigned sampleCount) {
    Log(FormatText("CHolterMerger: GetChunck. startSample %u, nSamples: %u", startSample, sampleCount));
    CHolterECGPtr chunk = CreateChunk(startSample, sampleCount);
    if (sampleCount == 0)
        return chunk;
    Log(FormatText("CHolterMerger: nSamplesToRead %u", sampleCount));
    std::uint32_t position = startSample, left = sampleCount;
    for (const MergerPiece& piece : m_Pieces) {
        if (left == 0)
            break;
        if (position < piece.start || position >= piece.end)
            continue;
        const std::uint32_t count = std::min(piece.end - position, left);
        if (piece.recording) {
            CHolterECGPtr sub = piece.recording->GetECG(position - piece.start, count, true);
            FillChunk(*chunk, sub.get(), count);
        } else {
            FillChunk(*chunk, nullptr, count);
        }
        position += count;
        left -= count;
    }
    // Positions past the last piece (none while the length is the last piece's end) would stay invalid.
    if (left)
        FillChunk(*chunk, nullptr, left);
    return chunk;
}

std::string CHolterMerger::GetDescription() const {
    std::string text;
    int number = 1;
    for (const MergerPiece& piece : m_Pieces) {
        const std::string t1 = Aecg::CFdaDateTime(GetSampleTime(int(piece.start))).Format("%d-%b-%Y %H:%M:%S.%f");
        const std::string t2 = Aecg::CFdaDateTime(GetSampleTime(int(piece.end))).Format("%d-%b-%Y %H:%M:%S.%f");
        text += FormatText("%d %s %u %u  %s %s \n", number++, piece.recording ? "CHUNCK\t" : "HOLE\t", piece.start,
                           piece.end, t1.c_str(), t2.c_str());
    }
    return text;
}

} // namespace Velt
