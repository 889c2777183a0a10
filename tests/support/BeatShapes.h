#pragma once
// Precomputed P-QRS-T shapes of the synthetic recording, one per beat type, lead and RR band, sampled at the
// recording's rate in microvolts. Each wave is a dipole of the heart (x to the subject's left, y to the feet, z to the
// front) with a Gaussian time course; a lead sees its projection on the lead's direction. Rendering a beat is adding
// its shape, never evaluating the waves per sample.

#include "tests/support/SyntheticHolter.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Velt::TestSupport {

struct SLeadDirection {
    double x = 0;
    double y = 0;
    double z = 0;
};

// Direction and gain of an ISHNE lead code; codes without a standard direction look like lead II.
SLeadDirection LeadDirection(std::int16_t code);

class CBeatShapes {
public:
    static constexpr int kRrBands = 5;
    static constexpr int kBeatTypes = 5;

    // qrsWidth scales the widths of the waves of the narrow QRS complexes (sinus, supraventricular and conducted
    // beats); 1 gives about 90 ms. tWaveGain scales the T waves of those beats. inferiorVentricularAxis gives the
    // ventricular beats a focus whose complexes are tall in the inferior leads and negative in V1, in place of the
    // standard one (small in II, tall in V1). svpbAberration above 0 conducts the supraventricular beats with
    // aberration (a notched QRS, broader and lower by the factor 1 + svpbAberration).
    CBeatShapes(int samplingRate, std::span<const std::int16_t> leadCodes, double qrsWidth = 1.0,
                double tWaveGain = 1.0, bool inferiorVentricularAxis = false, double svpbAberration = 0.0);

    // The band of an RR interval (the T wave comes earlier at short RR).
    static int RrBand(double rrSeconds);
    // Samples before the fiducial point at which every shape starts, and the length of every shape.
    int Before() const { return m_iBefore; }
    int Length() const { return m_iLength; }
    // The shape of a beat on a lead: Length() values in microvolts, the fiducial point at index Before().
    std::span<const float> Shape(EBeatType type, int rrBand, int lead) const;
    // A sinus P wave alone (one the AV node does not conduct), placed as in a sinus beat at the same fiducial point.
    std::span<const float> BlockedPWave(int lead) const;
    // How strongly a lead sees atrial f-waves and breathing baseline (relative, 0 to about 1.5).
    float FWaveGain(int lead) const { return m_FWaveGain[static_cast<std::size_t>(lead)]; }
    float BreathingGain(int lead) const { return m_BreathingGain[static_cast<std::size_t>(lead)]; }

private:
    int m_iLeads;
    int m_iBefore;
    int m_iLength;
    std::vector<float> m_Shapes; // [type][band][lead][sample]
    std::vector<float> m_PWaves; // [lead][sample]
    std::vector<float> m_FWaveGain;
    std::vector<float> m_BreathingGain;
};

} // namespace Velt::TestSupport
