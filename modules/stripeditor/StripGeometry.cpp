#include "modules/stripeditor/StripGeometry.h"

#include "graphics/viewer/LeadLayout.h"

#include <algorithm>
#include <cmath>

namespace Velt::StripEditor {

using namespace AnnotationSpecification;
using Velt::Graphics::CViewOptions;
using Velt::Platform::CPoint;
using Velt::Platform::CRect;

bool CStripGeometry::Compute(Graphics::CECGViewOptions& options, CRect ecgRect, const CECG* ecg) {
    m_Rows.clear();
    m_Strips.clear();
    m_dPixelsPerSample = 0;
    m_nRate = ecg && !ecg->empty() ? unsigned(ecg->GetSampleRate(nullptr)) : 0;
    const Graphics::CECGDrawOptions& draw = *options.ActiveECGDrawOptions();
    const CViewOptions& view = draw.ViewOptions;
    if (m_nRate == 0 || !(view.SecondsPerLead > 0) || ecgRect.IsRectEmpty())
        return false;
    m_bMultiline = CViewOptions::IsStyleMultiline(view.ViewStyle);
    const double rate = m_nRate;
    if (!m_bMultiline) {
        const CRect area = Graphics::GetLeadRect(-1, -1, ecgRect, draw, true);
        const double samples = double(view.SecondsPerLead) * rate;
        m_dPixelsPerSample = area.Width() / samples;
        m_Rows.push_back({area, 0, samples});
        m_Strips.push_back({area, 0});
        return !area.IsRectEmpty();
    }
    const CRect area = Graphics::GetLeadRect(-1, -1, ecgRect, draw, true);
    std::int16_t rows = 0, columns = 0, lines = 0;
    Graphics::GetRowsColumnsNumber(rows, columns, lines, draw, area);
    if (lines <= 0)
        return false;
    const int perLine = std::max(1, int(view.LeadPerColumn));
    const double lineSamples = double(view.SecondsPerLead) / lines * rate;
    m_dPixelsPerSample = area.Width() / lineSamples;
    for (int line = 0; line < lines; ++line) {
        CRect row;
        for (int k = 0; k < perLine; ++k) {
            const CRect strip = Graphics::GetLeadRect(line * perLine + k, -1, ecgRect, draw, true);
            m_Strips.push_back({strip, line});
            if (k == 0 || !view.Superimposed)
                row = k == 0 ? strip
                             : CRect(std::min(row.left, strip.left), std::min(row.top, strip.top),
                                     std::max(row.right, strip.right), std::max(row.bottom, strip.bottom));
        }
        m_Rows.push_back({row, line * lineSamples, lineSamples});
    }
    return true;
}

int CStripGeometry::GetMarkRect(double position, bool beatBox, CRect& rect, int* rowIndex) const {
    if (m_Rows.empty() || std::isnan(position))
        return -1;
    std::size_t index = 0;
    if (m_bMultiline) {
        index = m_Rows.size();
        for (std::size_t k = 0; k < m_Rows.size(); ++k)
            if (position >= m_Rows[k].m_dFirstSample && position <= m_Rows[k].m_dFirstSample + m_Rows[k].m_dSamples) {
                index = k;
                break;
            }
        if (index == m_Rows.size())
            return -1;
    }
    const CDisplayRow& row = m_Rows[index];
    if (rowIndex)
        *rowIndex = int(index);
    const int x = int(std::lround(row.m_Rect.left + (position - row.m_dFirstSample) * m_dPixelsPerSample));
    const int half = beatBox ? int(std::lround(0.15 * m_nRate * m_dPixelsPerSample)) : 0;
    rect = CRect(beatBox ? x - half : x - 2, row.m_Rect.top + 1, beatBox ? x + half : x + 4, row.m_Rect.bottom - 1);
    if (rect.right > row.m_Rect.right) {
        if (index + 1 < m_Rows.size())
            return 2;
        rect.right = row.m_Rect.right;
    } else if (rect.left < row.m_Rect.left) {
        if (index > 0)
            return 1;
        rect.left = row.m_Rect.left;
    }
    return rect.left < rect.right ? 0 : -1;
}

std::vector<CRect> CStripGeometry::GetAnnotationRects(const CECGAnnotation& annotation) const {
    std::vector<CRect> out;
    const double start = annotation.GetStart();
    if (m_Rows.empty() || std::isnan(start))
        return out;
    const unsigned mode = annotation.GetMode();
    const double end = annotation.GetEnd();
    if (mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT || std::isnan(end)) {
        CRect mark;
        int row = 0;
        const bool beat = mode == AM_BEAT || mode == AM_UNCONFIRMED_BEAT;
        const int result = GetMarkRect(start, beat, mark, &row);
        if (result < 0)
            return out;
        const CRect& own = m_Rows[std::size_t(row)].m_Rect;
        if (result == 2) {
            const CRect& next = m_Rows[std::size_t(row) + 1].m_Rect;
            out.emplace_back(mark.left, mark.top, own.right, mark.bottom);
            out.emplace_back(next.left, next.top + 1, next.left + (mark.right - own.right), next.bottom - 1);
        } else if (result == 1) {
            const CRect& previous = m_Rows[std::size_t(row) - 1].m_Rect;
            out.emplace_back(previous.right - (own.left - mark.left), previous.top + 1, previous.right,
                             previous.bottom - 1);
            out.emplace_back(own.left, mark.top, mark.right, mark.bottom);
        } else {
            out.push_back(mark);
        }
        return out;
    }
    if (mode != AM_NOISE && mode != AM_RHYTHM && mode != AM_NUMERIC && mode != AM_ALARM)
        return out;
    for (const CDisplayRow& row : m_Rows) {
        const double rowEnd = row.m_dFirstSample + row.m_dSamples;
        if (end < row.m_dFirstSample || start > rowEnd)
            continue;
        const double from = std::max(start, row.m_dFirstSample), to = std::min(end, rowEnd);
        const int left = int(std::lround(row.m_Rect.left + (from - row.m_dFirstSample) * m_dPixelsPerSample));
        const int right = int(std::lround(row.m_Rect.left + (to - row.m_dFirstSample) * m_dPixelsPerSample));
        out.emplace_back(std::max(left - 2, int(row.m_Rect.left)), row.m_Rect.top + 1,
                         std::min(right + 4, int(row.m_Rect.right)), row.m_Rect.bottom - 1);
    }
    return out;
}

bool CStripGeometry::GetSamplePositionAt(double& position, CPoint point) const {
    position = -1;
    for (const Strip& strip : m_Strips) {
        if (!strip.rect.PtInRect(point) || strip.rect.Width() <= 0)
            continue;
        const CDisplayRow& row = m_Rows[std::size_t(strip.line)];
        position = std::round(row.m_dFirstSample + (point.x - strip.rect.left) / (strip.rect.Width() / row.m_dSamples));
        return position >= 0;
    }
    return false;
}

bool AreLabelsCrowded(const std::vector<CIntervalLabel>& labels) {
    std::size_t crowded = 0;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        if (labels[i].m_Texts.empty() || labels[i].m_Texts.front().empty())
            continue;
        const int gap = labels[i].m_iBeatX - labels[i - 1].m_iBeatX - labels[i].m_iWidth;
        if (gap >= 0 && gap < 40) // a negative gap is the first beat of the next row
            ++crowded;
    }
    return crowded >= 1 && crowded >= labels.size() / 20;
}

} // namespace Velt::StripEditor
