#pragma once
// A derived ECG: the representative beat of a beat family or template, with the RR interval of that beat.

#include "model/ECG.h"

namespace Velt {

class CMedianECG : public CECG {
public:
    CMedianECG() = default;
    CMedianECG(Aecg::CSeries* series, std::int16_t number) : CECG(std::string(), series, number) {}
    CMedianECG(const CMedianECG& other) : CECG(other), m_fRR(other.m_fRR) {}
    CMedianECG& operator=(const CMedianECG& other) {
        if (this != &other) {
            m_fRR = other.m_fRR;
            CECG::operator=(other);
        }
        return *this;
    }
    // Assigning a plain ECG copies the ECG content and keeps the RR interval.
    CMedianECG& operator=(const CECG& other) {
        CECG::operator=(other);
        return *this;
    }
    ~CMedianECG() override = default;

    // RR interval of the represented beat in ms; 0 in a new object.
    float m_fRR = 0;
};

using CMedianECGPtr = std::shared_ptr<CMedianECG>;

} // namespace Velt
