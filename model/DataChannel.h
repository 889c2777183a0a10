#pragma once
// One lead's samples with its lead, resolution and sampling rate. Signals use 16-bit samples; the template generator
// also keeps 32-bit accumulators in a channel.

#include "model/LeadID.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Velt {

template <typename T> class CDataChannel : public std::vector<T> {
public:
    // The value that marks a missing sample.
    static constexpr std::int16_t kInvalidSample = std::numeric_limits<std::int16_t>::min();

    CDataChannel(const CLeadID& lead, unsigned short resolution, int sampleRate)
        : m_LeadID(lead), m_nResolution(resolution), m_iSampleRate(sampleRate) {
        if (resolution == 0)
            throw std::logic_error("Resolution cannot be 0");
        if (sampleRate == 0)
            throw std::logic_error("SampleRate cannot be 0");
    }
    CDataChannel(const CDataChannel&) = default;
    CDataChannel& operator=(const CDataChannel&) = default;

    const CLeadID& GetLeadID() const { return m_LeadID; }
    void SetLeadID(const CLeadID& lead) { m_LeadID = lead; }
    unsigned short GetResolution() const { return m_nResolution; }
    int GetSampleRate() const { return m_iSampleRate; }
    int GetOffset() const { return m_iOffset; }
    void SetOffset(int offset) { m_iOffset = offset; }
    T GetInvalidSample() const { return T(kInvalidSample); }

    // Bounds-tested access: "Access beyond array limits".
    T& At(std::size_t index) {
        if (index >= this->size())
            throw std::out_of_range("Access beyond array limits");
        return (*this)[index];
    }
    const T& At(std::size_t index) const { return const_cast<CDataChannel*>(this)->At(index); }

    // Subtracts the mean of the valid samples when the result still fits 16 bits; false when nothing changed.
    bool RemoveMean() {
        if (this->empty())
            return false;
        std::int64_t sum = 0, count = 0;
        std::int64_t maximum = std::numeric_limits<std::int64_t>::min();
        std::int64_t minimum = std::numeric_limits<std::int64_t>::max();
        for (const T& s : *this) {
            if (std::int64_t(s) == kInvalidSample)
                continue;
            sum += std::int64_t(s);
            ++count;
            maximum = std::max<std::int64_t>(maximum, s);
            minimum = std::min<std::int64_t>(minimum, s);
        }
        if (count == 0)
            return false;
        const std::int64_t mean = sum / count;
        auto fits = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
        if (!fits(mean) || !fits(maximum - mean) || !fits(minimum - mean))
            return false;
        for (T& s : *this)
            if (std::int64_t(s) != kInvalidSample)
                s = T(std::int64_t(s) - mean);
        return true;
    }

private:
    CLeadID m_LeadID;
    unsigned short m_nResolution;
    int m_iSampleRate;
    int m_iOffset = 0;
};

using CShortDataChannel = CDataChannel<std::int16_t>;
using CDataChannelPtr = std::shared_ptr<CDataChannel<std::int16_t>>;

} // namespace Velt
