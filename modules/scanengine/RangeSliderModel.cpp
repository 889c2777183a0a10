#include "modules/scanengine/RangeSliderModel.h"

#include <algorithm>
#include <cmath>

namespace Velt::Sordel {

namespace {
constexpr double kKeyStep = 0.1;
constexpr double kShiftKeyStep = 6.0;
} // namespace

CRangeSliderModel::Notifications CRangeSliderModel::SetRange(double a, double b) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    m_dMin = m_bInverted ? -high : low;
    m_dMax = m_bInverted ? -low : high;
    return Normalise();
}

CRangeSliderModel::Notifications CRangeSliderModel::SetPosition(double a, double b) {
    m_dLeft = m_bInverted ? -b : a;
    m_dRight = m_bInverted ? -a : b;
    return Normalise();
}

void CRangeSliderModel::SetVisualRange(double a, double b) {
    m_dVisualMin = m_bInverted ? -b : a;
    m_dVisualMax = m_bInverted ? -a : b;
}

CRangeSliderModel::Notifications CRangeSliderModel::Normalise() {
    Notifications sent;
    if (m_dLeft < m_dMin) {
        m_dLeft = m_dMin;
        sent.push_back(NotifyLeft);
        if (m_dRight < m_dLeft) {
            m_dRight = m_dLeft;
            sent.push_back(NotifyRight);
        }
    }
    if (m_dRight > m_dMax) {
        m_dRight = m_dMax;
        sent.push_back(NotifyRight);
        if (m_dLeft > m_dRight) {
            m_dLeft = m_dRight;
            sent.push_back(NotifyLeft);
        }
    }
    return sent;
}

int CRangeSliderModel::ThumbOffset(double value, int length) const {
    const int track = length - 2 * m_iArrowWidth;
    // An empty range or a control too small for its thumbs puts both thumbs at the start instead of dividing by 0.
    if (Span() <= 0 || track <= 0)
        return 0;
    return static_cast<int>(std::lround(track * (value - m_dMin) / Span()));
}

double CRangeSliderModel::ValueAt(double pixels, int length) const {
    const int track = length - 2 * m_iArrowWidth;
    if (Span() <= 0 || track <= 0)
        return m_dMin;
    return m_dMin + pixels / track * Span();
}

CRangeSliderModel::CRect CRangeSliderModel::Along(int from, int to, int width, int height) const {
    return m_bHorizontal ? CRect(from, 0, to, height) : CRect(0, from, width, to);
}

CRangeSliderModel::CRect CRangeSliderModel::LeftThumb(int width, int height) const {
    const int start = ThumbOffset(m_dLeft, Length(width, height));
    return Along(start, start + m_iArrowWidth, width, height);
}

CRangeSliderModel::CRect CRangeSliderModel::RightThumb(int width, int height) const {
    const int start = ThumbOffset(m_dRight, Length(width, height)) + m_iArrowWidth;
    return Along(start, start + m_iArrowWidth, width, height);
}

CRangeSliderModel::CRect CRangeSliderModel::Selection(int width, int height) const {
    const int from = ThumbOffset(m_dLeft, Length(width, height)) + m_iArrowWidth;
    const int to = ThumbOffset(m_dRight, Length(width, height)) + m_iArrowWidth;
    return Along(from, std::max(from, to), width, height);
}

CRangeSliderModel::CRect CRangeSliderModel::VisualHighlight(int width, int height) const {
    const double low = std::max(m_dVisualMin, m_dLeft);
    const double high = std::min(m_dVisualMax, m_dRight);
    if (!m_bVisual || low >= high)
        return Along(0, 0, width, height);
    const int length = Length(width, height);
    return Along(ThumbOffset(low, length) + m_iArrowWidth, ThumbOffset(high, length) + m_iArrowWidth, width, height);
}

bool CRangeSliderModel::BeginDrag(int pos, int width, int height) {
    const int length = Length(width, height);
    const int left = ThumbOffset(m_dLeft, length);
    const int right = ThumbOffset(m_dRight, length) + m_iArrowWidth;
    const double half = m_iArrowWidth / 2.0;
    if (pos >= left && pos < left + m_iArrowWidth) {
        m_eDrag = EDrag::Left;
        m_dGrabOffset = pos - (left + half);
    } else if (pos >= right && pos < right + m_iArrowWidth) {
        m_eDrag = EDrag::Right;
        m_dGrabOffset = pos - (right + half);
    } else if (pos >= left + m_iArrowWidth && pos < right) {
        m_eDrag = EDrag::Range;
        m_dGrabOffset = pos - (left + m_iArrowWidth + right) / 2.0;
    } else {
        return false;
    }
    m_eLastDrag = m_eDrag;
    return true;
}

CRangeSliderModel::Notifications CRangeSliderModel::DragTo(int pos, int width, int height) {
    const int length = Length(width, height);
    const double x = pos - m_dGrabOffset;
    const double arrow = m_iArrowWidth;
    switch (m_eDrag) {
    case EDrag::Left:
        m_dLeft = std::clamp(ValueAt(x - arrow / 2, length), m_dMin, m_dRight);
        return {NotifyLeft};
    case EDrag::Right: {
        const double before = m_dRight;
        m_dRight = std::clamp(ValueAt(x - 3 * arrow / 2, length), m_dLeft, m_dMax);
        return {m_dRight != before ? NotifyRight : NotifyLeft};
    }
    case EDrag::Range: {
        const double rangeWidth = m_dRight - m_dLeft;
        const double centre = ValueAt(x - arrow, length);
        m_dLeft = centre - rangeWidth / 2;
        m_dRight = centre + rangeWidth / 2;
        if (m_dLeft < m_dMin) {
            m_dLeft = m_dMin;
            m_dRight = m_dMin + rangeWidth;
        }
        if (m_dRight > m_dMax) {
            m_dRight = m_dMax;
            m_dLeft = m_dMax - rangeWidth;
        }
        return {NotifyRange};
    }
    case EDrag::None:
        break;
    }
    return {};
}

CRangeSliderModel::Notifications CRangeSliderModel::Step(bool increase, bool shift) {
    const double delta = (increase ? 1 : -1) * (shift ? kShiftKeyStep : kKeyStep);
    switch (m_eLastDrag) {
    case EDrag::Range: {
        const double width = m_dRight - m_dLeft;
        m_dLeft = std::clamp(m_dLeft + delta, m_dMin, std::max(m_dMin, m_dMax - width));
        m_dRight = m_dLeft + width;
        break;
    }
    case EDrag::Right:
        m_dRight = std::clamp(m_dRight + delta, m_dLeft, m_dMax);
        break;
    case EDrag::Left:
    case EDrag::None:
        // Before any drag the keys move the start of the selection.
        m_dLeft = std::clamp(m_dLeft + delta, m_dMin, m_dRight);
        break;
    }
    return {NotifyRange};
}

} // namespace Velt::Sordel
