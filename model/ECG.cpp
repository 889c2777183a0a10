/*
 * Keeps an ECG's channels together with annotation sets and derived ECGs that are bound by
 * position to elements of one aECG series. GetSeries makes an owned series on first demand under a
 * mutex, and adding a set or a derived ECG goes through it. Each addition can move the elements of
 * earlier ones, so those are bound again. Assignment copies the channels first, then the series,
 * then the sets and derived ECGs.
 */
#include "model/ECG.h"

#include "model/MedianECG.h"

#include <stdexcept>

namespace Velt {

CECG::CECG() : m_bOwnSeriesPending(true) {}

CECG::CECG(const std::string& name, Aecg::CSeries* series, std::int16_t number)
    : m_Name(name), m_nNumber(number), m_pSeries(series), m_bOwnSeriesPending(!series) {}

CECG::CECG(const CECG& other) : std::vector<CDataChannelPtr>(), m_bOwnSeriesPending(true) {
    *this = other;
}

// The pending flag, not a null pointer, decides whether a series is made, so an ECG makes at most
// one. The lock is held through FillOwnSeries and std::mutex is not recursive, so an override must
// not call back into GetSeries or OwnsSeries.
Aecg::CSeries* CECG::GetSeries() const {
    const std::lock_guard<std::mutex> lock(m_SeriesMutex);
    if (m_bOwnSeriesPending) {
        m_pOwnSeries = AecgLink::NewSeries();
        m_pSeries = m_pOwnSeries.get();
        m_bOwnSeriesPending = false;
        FillOwnSeries(*m_pOwnSeries);
    }
    return m_pSeries;
}

// A series still to be made counts as owned, since GetSeries would make it.
bool CECG::OwnsSeries() const {
    const std::lock_guard<std::mutex> lock(m_SeriesMutex);
    return m_bOwnSeriesPending || m_pOwnSeries != nullptr;
}

CECG& CECG::operator=(const CECG& other) {
    if (this == &other)
        return *this;
    clear();
    for (const CDataChannelPtr& channel : other)
        AddChannelCopy(*channel);
    m_nNumber = other.m_nNumber;
    {
        // Another ECG's own series not made yet is a new series; copying one into an own series of ours that is
        // not made yet leaves ours as it is (a new series either way).
        std::unique_lock<std::mutex> otherLock(other.m_SeriesMutex);
        bool otherPending = other.m_bOwnSeriesPending;
        const Aecg::CSeries* from = other.m_pSeries;
        // GetSeries below takes this same non-recursive mutex of the other ECG, so it has to be
        // released first.
        otherLock.unlock();
        if (otherPending && other.FillsOwnSeries()) {
            from = other.GetSeries();
            otherPending = false;
        }
        // Our lock is taken with the other's already released, so the two are not held at once and
        // need no fixed order.
        const bool ownPending = [this] {
            const std::lock_guard<std::mutex> lock(m_SeriesMutex);
            return m_bOwnSeriesPending;
        }();
        if (otherPending) {
            if (!ownPending) {
                const AecgLink::SeriesPtr fresh = AecgLink::NewSeries();
                AecgLink::AssignSeries(m_pSeries, fresh.get());
            }
        } else {
            // GetSeries makes our own series here if it was still pending, so there is a target to
            // copy into.
            AecgLink::AssignSeries(GetSeries(), from);
        }
    }
    m_AnnotationSets.clear();
    for (const CECGAnnotationSetPtr& set : other.m_AnnotationSets)
        m_AnnotationSets.push_back(std::make_shared<CECGAnnotationSet>(*set));
    m_DerivedECGs.clear();
    // The new derived ECG is bound to its element of our series before the content is assigned to
    // it.
    for (const CMedianECGPtr& derived : other.m_DerivedECGs)
        *AddDerivedECG() = *derived;
    return *this;
}

CECG::~CECG() {
    // Sets and derived ECGs bound to elements of the series must go before it.
    m_AnnotationSets.clear();
    m_DerivedECGs.clear();
}

void CECG::BindSeries(Aecg::CSeries* series, std::int16_t number) {
    const std::lock_guard<std::mutex> lock(m_SeriesMutex);
    // Passing the own series back in keeps it owned; a different pointer, null included, deletes
    // it.
    if (series != m_pOwnSeries.get())
        m_pOwnSeries.reset();
    m_pSeries = series;
    // From here on GetSeries makes no own series, even when the bound pointer is null.
    m_bOwnSeriesPending = false;
    m_nNumber = number;
}

CDataChannel<std::int16_t>* CECG::GetLead(unsigned index) const {
    if (index >= size())
        throw std::runtime_error("Unavailable lead");
    return (*this)[index].get();
}

CDataChannel<std::int16_t>* CECG::FindLead(const CLeadID& lead) const {
    const auto it = FindChannel(lead);
    return it == end() ? nullptr : it->get();
}

// Builds the same identifier as AddChannel does for a bare code, "Custom" as the name of
// LEAD_CUSTOM included, so a channel added by code is found again by code.
CDataChannel<std::int16_t>* CECG::FindLead(LeadSpecification::LEAD_SPECIFICATION code) const {
    const CLeadID lead(code, std::string(code == LeadSpecification::LEAD_CUSTOM ? "Custom" : ""));
    return FindLead(lead);
}

// With null and no channels the error is GetLead's runtime_error, whereas GetSampleRate throws
// out_of_range in that case; a handler for both has to catch both types.
unsigned short CECG::GetResolution(const CLeadID* lead) const {
    if (!lead)
        return GetLead(0)->GetResolution();
    const auto* channel = FindLead(*lead);
    if (!channel)
        throw std::out_of_range("Requested lead is not available");
    return channel->GetResolution();
}

int CECG::GetSampleRate(const CLeadID* lead) const {
    if (!lead) {
        if (empty())
            throw std::out_of_range("Requested lead is not available");
        return front()->GetSampleRate();
    }
    const auto* channel = FindLead(*lead);
    if (!channel)
        throw std::out_of_range("Requested lead is not available");
    return channel->GetSampleRate();
}

CDataChannel<std::int16_t>* CECG::AddChannel(const CLeadID& lead, unsigned short resolution, int sampleRate,
                                             std::size_t reserve) {
    if (FindLead(lead))
        throw std::runtime_error("A lead with the same CLeadID is already present");
    // A zero resolution or rate throws in the channel's constructor, before anything is added. The
    // returned pointer stays valid while the channel is in the ECG, because growing the vector
    // moves shared pointers, not channels.
    auto channel = std::make_shared<CDataChannel<std::int16_t>>(lead, resolution, sampleRate);
    channel->reserve(reserve);
    push_back(channel);
    return channel.get();
}

CDataChannel<std::int16_t>* CECG::AddChannel(LeadSpecification::LEAD_SPECIFICATION code, unsigned short resolution,
                                             int sampleRate, std::size_t reserve) {
    if (FindLead(code))
        throw std::runtime_error("A lead with the same LEAD_SPECIFICATION is already present");
    return AddChannel(CLeadID(code, std::string(code == LeadSpecification::LEAD_CUSTOM ? "Custom" : "")), resolution,
                      sampleRate, reserve);
}

CDataChannel<std::int16_t>* CECG::AddChannelCopy(const CDataChannel<std::int16_t>& channel) {
    if (FindLead(channel.GetLeadID()))
        throw std::runtime_error("A lead with the same CLeadID is already present");
    auto copy = std::make_shared<CDataChannel<std::int16_t>>(channel);
    push_back(copy);
    return copy.get();
}

// With two sets present, n is 2: the new set takes element 2 and number 3, then sets 0 and 1 are
// bound again with numbers 1 and 2. Sets that own their element are passed over, as it does not
// lie in the series' list.
CECGAnnotationSet* CECG::AddAnnotationSet() {
    const std::size_t n = m_AnnotationSets.size();
    Aecg::CSeries* series = GetSeries();
    auto set =
        std::make_shared<CECGAnnotationSet>(AecgLink::GetSubjectOfAnnotationSet(series, n), std::int16_t(n + 1), false);
    m_AnnotationSets.push_back(set);
    // Growing the series' list may have moved its elements: bind the earlier sets again.
    for (std::size_t i = 0; i < n; ++i)
        if (!m_AnnotationSets[i]->OwnsFdaAnnotationSet())
            m_AnnotationSets[i]->BindFdaAnnotationSet(AecgLink::GetSubjectOfAnnotationSet(series, i),
                                                      std::int16_t(i + 1));
    return set.get();
}

CECGAnnotationSet* CECG::GetAnnotationSet(unsigned index) const {
    return index < m_AnnotationSets.size() ? m_AnnotationSets[index].get() : nullptr;
}

CMedianECG* CECG::AddDerivedECG() {
    const std::size_t n = m_DerivedECGs.size();
    Aecg::CSeries* series = GetSeries();
    auto derived = std::make_shared<CMedianECG>(AecgLink::GetDerivationSeries(series, n), std::int16_t(n + 1));
    m_DerivedECGs.push_back(derived);
    // The same rebinding as for annotation sets; a derived ECG with its own series is left out,
    // because BindSeries would delete that series.
    for (std::size_t i = 0; i < n; ++i)
        if (!m_DerivedECGs[i]->OwnsSeries())
            m_DerivedECGs[i]->BindSeries(AecgLink::GetDerivationSeries(series, i), std::int16_t(i + 1));
    return derived.get();
}

CMedianECG* CECG::GetDerivedECG(unsigned index) const {
    return index < m_DerivedECGs.size() ? m_DerivedECGs[index].get() : nullptr;
}

CECG::const_iterator CECG::FindChannel(const CLeadID& lead) const {
    for (auto it = begin(); it != end(); ++it)
        if ((*it)->GetLeadID() == lead)
            return it;
    return end();
}

// A channel whose mean is already 0 counts as changed. One that is empty, holds just missing
// samples or would leave 16 bits does not, so two of three channels shifted give -1.
int CECG::RemoveMean() {
    std::size_t changed = 0;
    for (const CDataChannelPtr& channel : *this)
        if (channel->RemoveMean())
            ++changed;
    if (changed == 0)
        return 0;
    return changed == size() ? 1 : -1;
}

} // namespace Velt
