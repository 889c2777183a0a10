#pragma once
// An in-memory ECG: one channel of 16-bit samples per lead (the ECG is the vector of its channels), the annotation
// sets of that signal, the ECGs derived from it (representative beats), a name, and the aECG series that mirrors it.

#include "model/AecgLink.h"
#include "model/DataChannel.h"
#include "model/ECGAnnotationSet.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velt {

class CMedianECG;

class CECG : public std::vector<CDataChannelPtr> {
public:
    // Empty, named "", number 1, with a new series of its own.
    CECG();
    // A given series is used and not owned; without one a new owned series is made.
    CECG(const std::string& name, Aecg::CSeries* series, std::int16_t number);
    // Copies channels, number, series, annotation sets and derived ECGs; the name stays empty.
    CECG(const CECG& other);
    // Copies everything but the name.
    CECG& operator=(const CECG& other);
    virtual ~CECG();

    // "Unavailable lead" past the end.
    CDataChannel<std::int16_t>* GetLead(unsigned index) const;
    // The first channel whose lead equals the given one; null when none.
    CDataChannel<std::int16_t>* FindLead(const CLeadID& lead) const;
    CDataChannel<std::int16_t>* FindLead(LeadSpecification::LEAD_SPECIFICATION code) const;
    // Of the lead's channel, or of the first channel for null; "Requested lead is not available" (out_of_range)
    // for a lead that is not there.
    unsigned short GetResolution(const CLeadID* lead = nullptr) const;
    int GetSampleRate(const CLeadID* lead = nullptr) const;

    // "A lead with the same CLeadID is already present" / "... LEAD_SPECIFICATION ..." for duplicates.
    CDataChannel<std::int16_t>* AddChannel(const CLeadID& lead, unsigned short resolution, int sampleRate,
                                           std::size_t reserve);
    CDataChannel<std::int16_t>* AddChannel(LeadSpecification::LEAD_SPECIFICATION code, unsigned short resolution,
                                           int sampleRate, std::size_t reserve);
    CDataChannel<std::int16_t>* AddChannelCopy(const CDataChannel<std::int16_t>& channel);

    // A new set bound to the series' subjectOf element n (n = sets before the call), numbered n + 1.
    CECGAnnotationSet* AddAnnotationSet();
    CECGAnnotationSet* GetAnnotationSet(unsigned index) const;
    std::size_t GetAnnotationSetCount() const { return m_AnnotationSets.size(); }
    // A new representative-beat ECG bound to the series' derivation element n, numbered n + 1.
    CMedianECG* AddDerivedECG();
    CMedianECG* GetDerivedECG(unsigned index) const;
    CMedianECG* AddMedianECG() { return AddDerivedECG(); }
    std::size_t GetDerivedECGCount() const { return m_DerivedECGs.size(); }

    // Removes the mean of every channel: 0 when none changed (or no channels), 1 when all did, -1 when some did.
    int RemoveMean();
    int CorrectVerticalShift() { return RemoveMean(); }
    // The first channel whose lead equals the given one, or end().
    const_iterator FindChannel(const CLeadID& lead) const;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    std::int16_t GetNumber() const { return m_nNumber; }
    void SetNumber(std::int16_t number) { m_nNumber = number; }
    // An own series is made here when first asked for; safe to call from several threads.
    Aecg::CSeries* GetSeries() const;
    bool OwnsSeries() const;
    // Binds to another (not owned) series with a number; one owned before is deleted.
    void BindSeries(Aecg::CSeries* series, std::int16_t number);

protected:
    // What a kind of ECG writes into every own series when it is made (called once, under the series lock; must not
    // ask for the series), and whether it writes anything: a copy of an ECG whose series is not made yet then makes
    // it, to copy its content.
    virtual void FillOwnSeries(Aecg::CSeries& /*series*/) const {}
    virtual bool FillsOwnSeries() const { return false; }

    // The series made for this ECG when it was given none; the sets and derived ECGs bound to its elements are
    // members after it, so they go first. Made only when first needed (m_bOwnSeriesPending until then): most
    // ECGs are working copies whose series nobody looks at.
    mutable AecgLink::SeriesPtr m_pOwnSeries;
    std::vector<CECGAnnotationSetPtr> m_AnnotationSets;
    std::vector<std::shared_ptr<CMedianECG>> m_DerivedECGs;
    std::string m_Name;
    std::int16_t m_nNumber = 1;
    // The series in use: the own one or a bound one of another document; read through GetSeries().
    mutable Aecg::CSeries* m_pSeries = nullptr;

private:
    mutable bool m_bOwnSeriesPending = false;
    mutable std::mutex m_SeriesMutex;
};

using CECGPtr = std::shared_ptr<CECG>;

} // namespace Velt
