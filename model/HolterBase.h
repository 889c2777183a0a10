#pragma once
// The in-memory recording: its annotation tree, its HL7 aECG document, beat templates, protocol data, beat families
// and the numbers that describe the signal. It converts between time and sample index and hands out chunks of
// signal with the annotations that fall in them. It does not hold the signal: every subclass (a format reader, the
// merger) reads it on demand in GetChunck.
//
// Conversions take the sampling rate as unsigned and round by adding 0.5 and truncating toward zero; every module
// converts through them so that all agree on which sample a time is.

#include "model/AecgLink.h"
#include "model/ECGAnnotationSet.h"
#include "model/HolterECG.h"
#include "model/ProtocolData.h"
#include "model/TemplateECG.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace Velt {

class CFamiliesGroup;

class CHolterBase {
public:
    CHolterBase();
    virtual ~CHolterBase();
    CHolterBase(const CHolterBase&) = delete;
    CHolterBase& operator=(const CHolterBase&) = delete;

    // A new chunk for the window, made with CreateChunk (so start and count are limited the same way), with one
    // channel per lead holding the window's samples; its annotation sets are left to the caller. Read errors are
    // thrown.
    virtual CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) = 0;

    // Limits start to the samples per lead and count to what follows start, then makes an empty chunk.
    CHolterECGPtr CreateChunk(unsigned& startSample, unsigned& sampleCount) const;
    // GetChunck, then CopyAnnotationsToChunk.
    CHolterECGPtr GetChunckWithAnnotations(unsigned startSample, unsigned sampleCount);
    // Copies every top-level annotation that falls in the chunk's window (with its whole subtree) into the chunk's
    // first annotation set, shifted so that positions count from the chunk's first sample.
    void CopyAnnotationsToChunk(CHolterECG& chunk) const;

    // Start and end of the recording: series 0 of the aECG document. Not-a-date-time while unknown.
    boost::posix_time::ptime GetStartTime() const;
    boost::posix_time::ptime GetEndTime() const;
    void SetStartTime(const boost::posix_time::ptime& start);
    void SetEndTime(const boost::posix_time::ptime& end);
    boost::posix_time::time_period GetPeriod() const;

    // start + trunc(s * 1000 / rate + 0.5) ms, with s taken as unsigned.
    boost::posix_time::ptime GetSampleTime(int sample) const;
    // trunc(ms / 1000 * rate + 0.5), ms = whole milliseconds from the start (truncated toward zero).
    int TimeToSample(const boost::posix_time::ptime& time) const;
    // The length of the window in samples, by the same rule.
    int DurationToSamples(const boost::posix_time::time_period& window) const;
    // Begin from the start sample; the end from the count (not from start + count).
    boost::posix_time::time_period SampleRangeToPeriod(unsigned startSample, unsigned sampleCount) const;

    CECGAnnotationSet& GetAnnotationSet() { return m_Annotations; }
    const CECGAnnotationSet& GetAnnotationSet() const { return m_Annotations; }
    // Lets go of the index that window reads keep of the annotations (a week's is some 17 MB), for a caller that
    // replaces them whole; the next read scans them again.
    void ReleaseWindowIndex() const;
    // The aECG document; null while the document library is not linked.
    Aecg::CAnnotatedECG* GetAnnotatedECG() const { return m_pAnnotatedECG.get(); }
    CTemplatesContainer& GetTemplates() { return m_Templates; }
    const CTemplatesContainer& GetTemplates() const { return m_Templates; }
    CProtocolData& GetProtocolData() { return m_ProtocolData; }
    const CProtocolData& GetProtocolData() const { return m_ProtocolData; }
    std::vector<std::shared_ptr<CFamiliesGroup>>& GetFamiliesGroups() { return m_FamiliesGroups; }
    const std::vector<std::shared_ptr<CFamiliesGroup>>& GetFamiliesGroups() const { return m_FamiliesGroups; }

    unsigned GetSampleRate() const { return m_nSampleRate; }
    void SetSampleRate(unsigned rate) { m_nSampleRate = rate; }
    unsigned short GetResolution() const { return m_nResolution; }
    void SetResolution(unsigned short resolution) { m_nResolution = resolution; }
    int GetNumberOfLeads() const { return m_nLeads; }
    void SetNumberOfLeads(int leads) { m_nLeads = leads; }
    int GetSamplesPerLead() const { return m_nSamplesPerLead; }
    void SetSamplesPerLead(int samples) { m_nSamplesPerLead = samples; }

protected:
    CECGAnnotationSet m_Annotations;
    AecgLink::DocumentPtr m_pAnnotatedECG;
    CTemplatesContainer m_Templates;
    CProtocolData m_ProtocolData;
    std::vector<std::shared_ptr<CFamiliesGroup>> m_FamiliesGroups;
    unsigned m_nSampleRate = 0;
    unsigned short m_nResolution = 0;
    int m_nLeads = 0;
    int m_nSamplesPerLead = 0;

private:
    // Position bounds of each run of kWindowIndexRun top-level subtrees (in their order), so that a window read
    // tests only the subtrees of the runs that can reach it: a bound per subtree would cost 24 bytes a beat.
    // The state of the annotations it was made for (or, before it is made, that of the last read).
    static constexpr std::size_t kWindowIndexRun = 32;
    struct WindowIndex {
        struct Run {
            const CECGAnnotationSet::Node* first;
            double lowest, highest;
        };
        std::uint64_t generation = ~0ull;
        std::size_t edits = ~std::size_t(0);
        const void* tree = nullptr;
        bool made = false;
        std::vector<Run> runs;
    };
    // The index, or null for the first read since the annotations changed: a single read (as a batch run makes
    // after its analysis) costs one pass over them either way, and only reads that follow one another, as a person
    // scrolling makes, are worth the index's memory (a week's analysis has about a million annotations).
    const WindowIndex* CurrentWindowIndex() const;
    mutable WindowIndex m_WindowIndex;

    // Kept here as well, so that the times are known while the document library is not linked.
    boost::posix_time::ptime m_StartTime;
    boost::posix_time::ptime m_EndTime;
};

// Whole samples in a span of milliseconds at a rate: the recording's rule (+ 0.5, truncated toward zero).
std::int64_t MillisecondsToSamples(std::int64_t ms, unsigned rate);

// True when the recording is longer than 96 hours (345,600 s); false for null.
bool IsTooLongForRhythmAnalysis(const CHolterBase* recording);

} // namespace Velt
