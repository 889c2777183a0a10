#include "tests/support/BeatShapes.h"

#include <algorithm>
#include <cmath>

namespace Velt::TestSupport {

namespace {

constexpr double kBeforeSeconds = 0.30;
constexpr double kAfterSeconds = 0.62;

// One wave: time of its peak relative to the fiducial point, widths before and after the peak (seconds), amplitude
// (millivolts) along the dipole direction.
struct SWave {
    double peak;
    double sigmaBefore;
    double sigmaAfter;
    double amplitude;
    SLeadDirection direction;
};

double Unit(double v, double norm) {
    return norm > 0 ? v / norm : 0;
}

SLeadDirection Normalised(double x, double y, double z) {
    const double n = std::sqrt(x * x + y * y + z * z);
    return {Unit(x, n), Unit(y, n), Unit(z, n)};
}

// Directions of the heart's dipole in its phases.
const SLeadDirection kSinusP = Normalised(0.5, 0.8, 0.15);
const SLeadDirection kLowAtrialP = Normalised(0.35, -0.8, 0.2); // ectopic focus: P negative in the inferior leads
const SLeadDirection kSeptal = Normalised(-0.4, 0.2, 0.8);
const SLeadDirection kMainQrs = Normalised(0.75, 0.55, -0.35);
const SLeadDirection kLateQrs = Normalised(-0.35, -0.6, -0.5);
const SLeadDirection kRepolarisation = Normalised(0.65, 0.6, 0.15);
const SLeadDirection kVentricularFocus = Normalised(-0.55, 0.55, 0.65); // right-ventricular outflow origin
// A focus whose beats spread down and back: tall in the inferior leads (about 1.7 mV in II), negative in V1.
const SLeadDirection kInferiorVentricularFocus = Normalised(0.15, 0.95, -0.35);
const SLeadDirection kPacedFocus = Normalised(-0.45, -0.7, 0.4); // right-ventricular apex: superior axis

const SWave kSinusPWave{-0.165, 0.028, 0.028, 0.16, kSinusP};

// QT shortens with the RR interval (Bazett, QTc 400 ms); the T wave peaks about 110 ms before the end of QT.
double TPeak(double rr) {
    return 0.40 * std::sqrt(rr) - 0.11;
}

std::vector<SWave> Waves(EBeatType type, double rr, double qrsWidth, double tWaveGain, bool inferiorVentricularAxis,
                         double svpbAberration) {
    const double tPeak = TPeak(rr);
    std::vector<SWave> waves;
    if (type == EBeatType::Supraventricular && svpbAberration > 0) {
        // Conducted with aberration: the ectopic P wave, then a QRS broadened by the factor 1 + aberration, notched
        // (its main wave split in two) and lower by the same factor.
        const double w = qrsWidth * (1.0 + svpbAberration), lower = 1.0 / (1.0 + svpbAberration);
        waves.push_back({-0.135, 0.022, 0.026, 0.13, kLowAtrialP});
        waves.push_back({-0.026 * w, 0.008 * w, 0.008 * w, 0.18, kSeptal});
        waves.push_back({0.0, 0.011 * w, 0.011 * w, 1.35 * lower, kMainQrs});
        waves.push_back({0.030 * w, 0.011 * w, 0.011 * w, 1.1 * lower, kMainQrs});
        waves.push_back({0.060 * w, 0.010 * w, 0.012 * w, 0.40 * lower, kLateQrs});
        waves.push_back({tPeak + 0.03, 0.065, 0.042, 0.32 * tWaveGain, kRepolarisation});
        return waves;
    }
    switch (type) {
    case EBeatType::Normal:
    case EBeatType::AfConducted:
    case EBeatType::Supraventricular:
        if (type == EBeatType::Normal) {
            waves.push_back(kSinusPWave);
        } else if (type == EBeatType::Supraventricular) {
            waves.push_back({-0.135, 0.022, 0.026, 0.13, kLowAtrialP});
        }
        waves.push_back({-0.026 * qrsWidth, 0.008 * qrsWidth, 0.008 * qrsWidth, 0.18, kSeptal});
        waves.push_back({0.0, 0.011 * qrsWidth, 0.011 * qrsWidth, 1.35, kMainQrs});
        waves.push_back({0.030 * qrsWidth, 0.010 * qrsWidth, 0.012 * qrsWidth, 0.40, kLateQrs});
        waves.push_back({tPeak, 0.065, 0.042, 0.32 * tWaveGain, kRepolarisation});
        break;
    case EBeatType::Ventricular: {
        const SLeadDirection& focus = inferiorVentricularAxis ? kInferiorVentricularFocus : kVentricularFocus;
        waves.push_back({-0.030, 0.030, 0.030, 0.55, kMainQrs});
        waves.push_back({0.0, 0.034, 0.034, 1.65, focus});
        waves.push_back({0.060, 0.030, 0.030, 0.45, kLateQrs});
        waves.push_back({tPeak + 0.07, 0.075, 0.055, -0.55, focus});
        break;
    }
    case EBeatType::Paced:
        waves.push_back({0.0, 0.036, 0.036, 1.45, kPacedFocus});
        waves.push_back({0.065, 0.030, 0.030, 0.40, kMainQrs});
        waves.push_back({tPeak + 0.08, 0.075, 0.055, -0.45, kPacedFocus});
        break;
    }
    return waves;
}

double Project(const SLeadDirection& wave, const SLeadDirection& lead) {
    return wave.x * lead.x + wave.y * lead.y + wave.z * lead.z;
}

constexpr std::array<double, CBeatShapes::kRrBands> kBandRr{0.45, 0.60, 0.80, 1.00, 1.20};

} // namespace

SLeadDirection LeadDirection(std::int16_t code) {
    // Limb leads in the frontal plane (augmented leads a little weaker); chest leads sweep from the front (V1) to the
    // left side (V6) and see larger amplitudes, most in V2 to V4.
    switch (code) {
    case 2:
        return {1.0, 0.0, 0.0}; // X
    case 3:
        return {0.0, 1.0, 0.0}; // Y
    case 4:
        return {0.0, 0.0, -1.0}; // Z (towards the back)
    case 5:
        return {1.0, 0.0, 0.0}; // I
    case 7:
        return {-0.5, 0.866, 0.0}; // III
    case 8:
        return {-0.75, -0.43, 0.0}; // aVR
    case 9:
        return {0.75, -0.43, 0.0}; // aVL
    case 10:
        return {0.0, 0.87, 0.0}; // aVF
    case 11:
        return {-0.45, 0.12, 1.15}; // V1
    case 12:
        return {-0.05, 0.10, 1.60}; // V2
    case 13:
        return {0.55, 0.12, 1.40}; // V3
    case 14:
        return {1.05, 0.15, 1.00}; // V4
    case 15:
        return {1.25, 0.12, 0.45}; // V5
    case 16:
        return {1.15, 0.10, 0.10}; // V6
    default:
        return {0.5, 0.866, 0.0}; // II, and leads without a standard direction
    }
}

CBeatShapes::CBeatShapes(int samplingRate, std::span<const std::int16_t> leadCodes, double qrsWidth, double tWaveGain,
                         bool inferiorVentricularAxis, double svpbAberration)
    : m_iLeads(static_cast<int>(leadCodes.size())),
      m_iBefore(static_cast<int>(std::ceil(kBeforeSeconds * samplingRate))),
      m_iLength(m_iBefore + static_cast<int>(std::ceil(kAfterSeconds * samplingRate)) + 1) {
    const double fs = samplingRate;
    auto AddWave = [&](const SWave& wave, const SLeadDirection& direction, float* shape) {
        const double gain = 1000.0 * wave.amplitude * Project(wave.direction, direction);
        for (int i = 0; i < m_iLength; ++i) {
            const double t = (i - m_iBefore) / fs - wave.peak;
            const double sigma = t < 0 ? wave.sigmaBefore : wave.sigmaAfter;
            shape[i] += static_cast<float>(gain * std::exp(-0.5 * (t / sigma) * (t / sigma)));
        }
    };
    m_Shapes.assign(static_cast<std::size_t>(kBeatTypes * kRrBands * m_iLeads * m_iLength), 0.0F);
    for (int type = 0; type < kBeatTypes; ++type) {
        for (int band = 0; band < kRrBands; ++band) {
            const std::vector<SWave> waves = Waves(static_cast<EBeatType>(type), kBandRr[band], qrsWidth, tWaveGain,
                                                   inferiorVentricularAxis, svpbAberration);
            for (int lead = 0; lead < m_iLeads; ++lead) {
                const SLeadDirection direction = LeadDirection(leadCodes[static_cast<std::size_t>(lead)]);
                float* shape =
                    &m_Shapes[static_cast<std::size_t>(((type * kRrBands + band) * m_iLeads + lead) * m_iLength)];
                for (const SWave& wave : waves)
                    AddWave(wave, direction, shape);
                if (static_cast<EBeatType>(type) == EBeatType::Paced) {
                    // The pacing spike: a sample or two of a few millivolts, 60 ms before the QRS, seen on every lead.
                    const double norm =
                        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
                    const int spike = m_iBefore - static_cast<int>(std::lround(0.060 * fs));
                    shape[spike] += static_cast<float>(3000.0 * norm);
                    shape[spike + 1] -= static_cast<float>(900.0 * norm);
                }
            }
        }
    }
    m_PWaves.assign(static_cast<std::size_t>(m_iLeads * m_iLength), 0.0F);
    for (int lead = 0; lead < m_iLeads; ++lead)
        AddWave(kSinusPWave, LeadDirection(leadCodes[static_cast<std::size_t>(lead)]),
                &m_PWaves[static_cast<std::size_t>(lead * m_iLength)]);
    for (int lead = 0; lead < m_iLeads; ++lead) {
        const SLeadDirection d = LeadDirection(leadCodes[static_cast<std::size_t>(lead)]);
        // F-waves are largest in V1 and the inferior leads; breathing moves every lead a little.
        m_FWaveGain.push_back(static_cast<float>(0.35 + 0.45 * std::fabs(d.y) + 0.55 * std::max(0.0, d.z - d.x)));
        m_BreathingGain.push_back(static_cast<float>(0.6 + 0.4 * std::fabs(d.y)));
    }
}

int CBeatShapes::RrBand(double rrSeconds) {
    int band = 0;
    while (band + 1 < kRrBands && rrSeconds > 0.5 * (kBandRr[band] + kBandRr[band + 1])) {
        ++band;
    }
    return band;
}

std::span<const float> CBeatShapes::Shape(EBeatType type, int rrBand, int lead) const {
    const auto index =
        static_cast<std::size_t>(((static_cast<int>(type) * kRrBands + rrBand) * m_iLeads + lead) * m_iLength);
    return {m_Shapes.data() + index, static_cast<std::size_t>(m_iLength)};
}

std::span<const float> CBeatShapes::BlockedPWave(int lead) const {
    return {m_PWaves.data() + static_cast<std::size_t>(lead * m_iLength), static_cast<std::size_t>(m_iLength)};
}

} // namespace Velt::TestSupport
