#include "model/ECG.h"

#include "model/MedianECG.h"

#include <stdexcept>

namespace Velt {

CECG::CECG() : m_pOwnSeries(AecgLink::NewSeries()), m_pSeries(m_pOwnSeries.get()) {}

CECG::CECG(const std::string& name, Aecg::CSeries* series, std::int16_t number)
    : m_Name(name), m_nNumber(number), m_pSeries(series) {
    if (!series) {
        m_pOwnSeries = AecgLink::NewSeries();
        m_pSeries = m_pOwnSeries.get();
    }
}

CECG::CECG(const CECG& other)
    : std::vector<CDataChannelPtr>(), m_pOwnSeries(AecgLink::NewSeries()), m_pSeries(m_pOwnSeries.get()) {
    *this = other;
}

CECG& CECG::operator=(const CECG& other) {
    if (this == &other)
        return *this;
    clear();
    for (const CDataChannelPtr& channel : other)
        AddChannelCopy(*channel);
    m_nNumber = other.m_nNumber;
    AecgLink::AssignSeries(m_pSeries, other.m_pSeries);
    m_AnnotationSets.clear();
    for (const CECGAnnotationSetPtr& set : other.m_AnnotationSets)
        m_AnnotationSets.push_back(std::make_shared<CECGAnnotationSet>(*set));
    m_DerivedECGs.clear();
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
    if (series != m_pOwnSeries.get())
        m_pOwnSeries.reset();
    m_pSeries = series;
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

CDataChannel<std::int16_t>* CECG::FindLead(LeadSpecification::LEAD_SPECIFICATION code) const {
    const CLeadID lead(code, std::string(code == LeadSpecification::LEAD_CUSTOM ? "Custom" : ""));
    return FindLead(lead);
}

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

CECGAnnotationSet* CECG::AddAnnotationSet() {
    const std::size_t n = m_AnnotationSets.size();
    auto set = std::make_shared<CECGAnnotationSet>(AecgLink::GetSubjectOfAnnotationSet(m_pSeries, n),
                                                   std::int16_t(n + 1), false);
    m_AnnotationSets.push_back(set);
    // Growing the series' list may have moved its elements: bind the earlier sets again.
    for (std::size_t i = 0; i < n; ++i)
        if (!m_AnnotationSets[i]->OwnsFdaAnnotationSet())
            m_AnnotationSets[i]->BindFdaAnnotationSet(AecgLink::GetSubjectOfAnnotationSet(m_pSeries, i),
                                                      std::int16_t(i + 1));
    return set.get();
}

CECGAnnotationSet* CECG::GetAnnotationSet(unsigned index) const {
    return index < m_AnnotationSets.size() ? m_AnnotationSets[index].get() : nullptr;
}

CMedianECG* CECG::AddDerivedECG() {
    const std::size_t n = m_DerivedECGs.size();
    auto derived = std::make_shared<CMedianECG>(AecgLink::GetDerivationSeries(m_pSeries, n), std::int16_t(n + 1));
    m_DerivedECGs.push_back(derived);
    for (std::size_t i = 0; i < n; ++i)
        if (!m_DerivedECGs[i]->OwnsSeries())
            m_DerivedECGs[i]->BindSeries(AecgLink::GetDerivationSeries(m_pSeries, i), std::int16_t(i + 1));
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
