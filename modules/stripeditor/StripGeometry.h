#pragma once
// Where a sample of the shown strip lies on the screen and back: the display rows of the layout (one row for the
// standard layout, one per display line for the multi-line layouts), the mark of a sample position, the rectangles
// of an annotation and the sample under a point. Computed from the same layout functions the drawing uses, so the
// marks and the drawing agree to the pixel. Positions are samples from the window start.

#include "graphics/options/ECGViewOptions.h"
#include "model/ECG.h"
#include "model/ECGAnnotation.h"
#include "platform/gdi/Rect.h"

#include <string>
#include <vector>

namespace Velt::StripEditor {

struct CDisplayRow {
    Velt::Platform::CRect m_Rect;
    double m_dFirstSample = 0;
    double m_dSamples = 0;
};

// The labels of one beat over the strip (its RR interval in ms): the texts, one a line, centred on m_iCentre from
// m_iTop down; m_iWidth is the width of the first text. A label whose place lies above the first row is counted
// but not drawn.
struct CIntervalLabel {
    std::vector<std::string> m_Texts;
    int m_iCentre = 0;
    int m_iTop = 0;
    int m_iBeatX = 0;
    int m_iWidth = 0;
    bool m_bVisible = true;
};

// True when the labels stand too close to be read: at least one label, and at least 5 % of them (rounded down),
// whose beat lies less than 40 pixels plus its text's width right of the previous label's beat.
bool AreLabelsCrowded(const std::vector<CIntervalLabel>& labels);

class CStripGeometry {
public:
    // False (and no rows) without an ECG, a sampling rate or a drawable layout.
    bool Compute(Graphics::CECGViewOptions& options, Velt::Platform::CRect ecgRect, const CECG* ecg);

    // The mark of a position: -1 none, 0 inside its row (or clipped to it), 1 it reaches into the previous row,
    // 2 into the next one. With the beat box it spans 0.15 s on each side, otherwise x - 2 to x + 4.
    int GetMarkRect(double position, bool beatBox, Velt::Platform::CRect& rect, int* row = nullptr) const;
    // Beats: the beat box (split over two rows at a row's edge); regions, rhythms, measured values and alarms: one
    // rectangle per row they cover. None for an undefined position.
    std::vector<Velt::Platform::CRect> GetAnnotationRects(const CECGAnnotation& annotation) const;
    // The sample under a point, rounded; false outside every strip.
    bool GetSamplePositionAt(double& position, Velt::Platform::CPoint point) const;

    const std::vector<CDisplayRow>& Rows() const { return m_Rows; }
    double PixelsPerSample() const { return m_dPixelsPerSample; }
    unsigned Rate() const { return m_nRate; }
    bool IsMultiline() const { return m_bMultiline; }

private:
    struct Strip {
        Velt::Platform::CRect rect;
        int line;
    };
    std::vector<CDisplayRow> m_Rows;
    std::vector<Strip> m_Strips;
    double m_dPixelsPerSample = 0;
    unsigned m_nRate = 0;
    bool m_bMultiline = false;
};

} // namespace Velt::StripEditor
