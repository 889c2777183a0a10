#pragma once
// Builds a representative beat from the beats of a recording stretch: per lead, the baseline wander is removed with a
// spline through points 30 ms before each beat's QRS onset (found by the wave search), a 1.2 s window is cut around
// every usable beat (0.4 s before its position) and the median over the windows is taken sample by sample.

namespace Velt {
class CMedianECG;
}

namespace Velt::Fiducials {

class CFiducialPointDetector;

class CRepresentativeBeatBuilder {
public:
    // Fills the empty median from the detector's stretch, beat positions and states, and sets its RR interval when it
    // has none. True when at least one channel was added. Updates the detector's recording global signal and excluded
    // leads.
    static bool Build(CFiducialPointDetector& detector, CMedianECG& median);
};

} // namespace Velt::Fiducials
