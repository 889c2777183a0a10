#pragma once
// Small in-memory ECGs with exactly known samples, for drawing tests: every lead is a square wave (or a sine) of
// 1 Hz whose height tells the lead apart (lead n, counted from 0, swings 0.1 mV x (n + 1)), so a test can say which
// lead a trace belongs to and where each sample must be drawn.

#include "model/ECG.h"

#include <cstdint>
#include <memory>

namespace Velt::TestSupport {

struct SSyntheticECGOptions {
    enum class EShape { Steps, Sines };
    // 12: I, II, III, aVR, aVL, aVF, V1 to V6; 15 adds the bipolar X, Y and Z leads.
    int leads = 12;
    int sampleRate = 500;
    unsigned short resolution = 200; // counts per mV
    double seconds = 10.0;
    EShape shape = EShape::Steps;
    // Leads left out (by code), for layouts that must cope with missing leads.
    std::vector<int> missingCodes;
};

// The value of sample k of lead n: steps are 0 in the first half of each second and the lead's height in the
// second; sines swing the lead's height either way.
std::int16_t SyntheticSample(const SSyntheticECGOptions& options, int lead, std::size_t k);
// The height of lead n in counts.
int SyntheticLeadHeight(const SSyntheticECGOptions& options, int lead);

std::unique_ptr<Velt::CECG> MakeSyntheticECG(const SSyntheticECGOptions& options = {});

} // namespace Velt::TestSupport
