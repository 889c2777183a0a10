/*
 * Turns a view style, a drawing rectangle and a row and column into pixel rectangles, and pairs
 * leads with channels. Styles fall into three families: fixed grids read from a table, the
 * standard single column, and multi-line styles whose line count is worked out for the given area.
 * GetLeadRect depends on the other functions: for a multi-line style it first reserves the label
 * column through GetLabelRect, then asks GetRowsColumnsNumber for the lines that fit what is left.
 * GetTimeLineRect trims the same side margins as GetLeadRect, which keeps the ruler aligned with
 * the traces.
 */
#include "graphics/viewer/LeadLayout.h"

#include "model/Rounding.h"

#include <algorithm>
#include <cmath>

namespace Velt::Graphics {

using namespace Velt::Platform;
using Velt::LeadSpecification::LEAD_SPECIFICATION;

namespace {

struct FixedLayout {
    VIEW_STYLE style;
    std::int16_t rows;
    std::int16_t columns;
    std::int16_t lines;
};

// The last number is the grid rows plus one line per long lead: VS_3X4_2LONG has 3 + 2 = 5,
// VS_6X2_3LONG has 6 + 3 = 9. Cell heights divide by it, so a wrong value moves every row.
constexpr FixedLayout kFixedLayouts[] = {
    {VS_3X4, 3, 4, 3},       {VS_3X4_LONG, 3, 4, 4},  {VS_6X2, 6, 2, 6},       {VS_6X2_LONG, 6, 2, 7},
    {VS_3X4_2LONG, 3, 4, 5}, {VS_6X2_2LONG, 6, 2, 8}, {VS_3X4_3LONG, 3, 4, 6}, {VS_6X2_3LONG, 6, 2, 9},
};

const FixedLayout* FindFixedLayout(VIEW_STYLE style) {
    for (const FixedLayout& layout : kFixedLayouts)
        if (layout.style == style)
            return &layout;
    return nullptr;
}

// Rows divide by the leads per column; options read from a damaged file must not divide by zero.
int LeadsPerColumn(const CViewOptions& view) {
    return std::max(1, view.LeadPerColumn);
}

// A multi-line view never needs more lines than this: more would leave strips under a pixel high.
constexpr int kMostLines = 60;

// Only a starting point, which the caller may tune. From 20 to 40 seconds it gives about one line
// per 10 seconds, so 30 seconds start with 3 lines. The negated comparison also sends a NaN
// duration to one line.
int FirstGuessOfLines(float seconds) {
    if (!(seconds >= 2.0f))
        return 1;
    if (seconds < 20.0f)
        return 2;
    if (seconds <= 40.0f)
        return Velt::RoundFloatToInt(seconds / 10.0f);
    if (seconds <= 360.0f)
        return 4;
    return 10;
}

// The 7 % side margins of the standard layout (kept for the calibration pulses unless they are inside).
CRect WithoutSideMargins(CRect rect, const CViewOptions& view) {
    if (!view.CalPulseInside) {
        // Both edges use the margin of the untrimmed width and are truncated separately: a
        // rectangle from 0 to 850 has a margin of 59.5 and becomes 59 to 790.
        const double margin = rect.Width() * 0.07;
        rect.left = static_cast<int>(rect.left + margin);
        rect.right = static_cast<int>(rect.right - margin);
    }
    return rect;
}

} // namespace

const std::vector<CLeadID>& Standard12Leads() {
    // Built on the first call and then shared, so the returned reference stays valid. The loop
    // relies on the lead codes from LEAD_I to LEAD_V6 being consecutive and in display order.
    static const std::vector<CLeadID> leads = [] {
        std::vector<CLeadID> list;
        for (int code = Velt::LeadSpecification::LEAD_I; code <= Velt::LeadSpecification::LEAD_V6; ++code)
            list.emplace_back(static_cast<LEAD_SPECIFICATION>(code), std::string());
        return list;
    }();
    return leads;
}

void GetRowsColumnsNumber(std::int16_t& rows, std::int16_t& columns, std::int16_t& lines,
                          const CECGDrawOptions& options, CRect rect) {
    const CViewOptions& view = options.ViewOptions;
    // The -1 values remain for whatever the style does not define; callers must test for them
    // before dividing.
    rows = columns = lines = -1;
    if (const FixedLayout* layout = FindFixedLayout(view.ViewStyle)) {
        rows = layout->rows;
        columns = layout->columns;
        lines = layout->lines;
        return;
    }
    if (!CViewOptions::IsStyleMultiline(view.ViewStyle))
        return;

    const float seconds = view.SecondsPerLead;
    int count = FirstGuessOfLines(seconds);
    if (options.GridOptions.GridStyle == CGridOptions::GS_PAPER && rect.Width() > 0 && rect.Height() > 0 &&
        seconds > 0.0f) {
        // Tune the count so that the squared grid shows between 2 and 3.5 mV per strip. The count stays between 1
        // and kMostLines, so a wide, flat area ends the tuning at one line instead of reaching none.
        bool lowered = false, raised = false;
        // Fewer lines make taller strips that show more millivolts, and more lines do the
        // opposite. If 4 lines show 1.8 mV and 3 lines show 3.8 mV, the count goes 4, 3, 4 and
        // then stops, because it has been both lowered and raised; without that test it would
        // swing between the two until the step limit.
        for (int step = 0; step < 2 * kMostLines; ++step) {
            const int strips = view.Superimposed ? count : count * LeadsPerColumn(view);
            float milliVolts = view.MilliVoltsPerLead;
            // The duration passed is that of one line, seconds / count. When no value can be
            // calculated, the configured millivolts per lead decide instead.
            if (!CGridOptions::CalcDisplayMVolt(milliVolts, rect, view.ViewStyle, strips, seconds / count,
                                                view.MilliVoltsPerLead, false, true, options.GridOptions))
                milliVolts = view.MilliVoltsPerLead;
            if ((milliVolts > 2.0f && milliVolts < 3.5f) || (lowered && raised))
                break;
            if (milliVolts < 2.0f && count > 1) {
                --count;
                lowered = true;
            } else if (milliVolts > 3.5f && count < kMostLines) {
                ++count;
                raised = true;
            } else {
                break;
            }
        }
    }
    lines = static_cast<std::int16_t>(std::clamp(count, 1, kMostLines));
}

CRect GetLeadRect(int row, int column, CRect rect, const CECGDrawOptions& options, bool rhythm) {
    const CViewOptions& view = options.ViewOptions;
    const VIEW_STYLE style = view.ViewStyle;
    if (style == VS_STANDARD) {
        if (column != -1)
            return {};
        CRect area = WithoutSideMargins(rect, view);
        if (view.DisplayTimeline == 1)
            area.top += kTimeLineHeight;
        else if (view.DisplayTimeline == 2)
            area.bottom -= kTimeLineHeight;
        // Superimposed leads all share the whole area, so the row no longer matters.
        if (row == -1 || view.Superimposed)
            return area;
        // Rows divide the full height, although the area starts below the time line.
        const double h = rect.Height() / double(LeadsPerColumn(view));
        CRect lead = area;
        // The top comes from row * h and not from the row above, so truncation errors do not add
        // up down the page.
        lead.top = static_cast<int>(row * h + area.top);
        lead.bottom = static_cast<int>(h + lead.top);
        return lead;
    }
    if (CViewOptions::IsStyleMultiline(style)) {
        if (column != -1)
            return {};
        CRect area = rect;
        if (view.bDisplayLabels) {
            // The label ends 41 pixels from the left edge, so the traces begin at 47. With visible
            // calibration pulses the same 47 pixels are taken off the right side.
            area.left = GetLabelRect(rect, options, rect).right + 6;
            if (options.PulseOptions.bVisible)
                area.right -= area.left - rect.left;
        }
        if (row == -1)
            return area;
        std::int16_t rows = 0, columns = 0, lines = 0;
        // The count is computed for the narrowed area, since its width affects the tuning. Calling
        // it with the full rectangle could give a different number of lines.
        GetRowsColumnsNumber(rows, columns, lines, options, area);
        const int perLine = LeadsPerColumn(view);
        const int strips = view.Superimposed ? lines : lines * perLine;
        const double h = rect.Height() / double(std::max(1, strips));
        // When superimposed, all leads of one time segment share a strip: with 3 leads per column,
        // rows 0 to 2 fall on strip 0 and rows 3 to 5 on strip 1.
        const int index = view.Superimposed ? row / perLine : row;
        CRect lead = area;
        lead.top = static_cast<int>(index * h + rect.top);
        lead.bottom = static_cast<int>(h + lead.top);
        return lead;
    }
    const FixedLayout* layout = FindFixedLayout(style);
    if (!layout)
        return {};
    // Gaps lie only between cells, hence columns - 1 of them. For beats in a 1000-pixel width with
    // 4 columns, a cell is (1000 - 15) / 4 = 246 wide and column 1 starts at 251.
    const int gap = rhythm ? 0 : 5;
    const std::int16_t cellWidth =
        static_cast<std::int16_t>((rect.right - rect.left - (layout->columns - 1) * gap) / layout->columns);
    const std::int16_t cellHeight =
        static_cast<std::int16_t>((rect.bottom - rect.top - (layout->lines - 1) * gap) / layout->lines);
    CRect lead;
    if (row != -1 && column != -1) {
        if (row >= layout->rows || column >= layout->columns || row < 0 || column < 0)
            return {};
        lead.left = rect.left + column * (cellWidth + gap);
        lead.right = lead.left + cellWidth;
        lead.top = rect.top + row * (cellHeight + gap);
        lead.bottom = lead.top + cellHeight;
        return lead;
    }
    if (column == -1 && LongLeadCount(style) > 0) {
        if (rhythm) {
            if (row < 0)
                return {};
            // The row counts from the top of the page, grid rows included: the first long lead of
            // VS_3X4_LONG is row 3.
            lead.left = rect.left;
            lead.right = rect.right;
            lead.top = rect.top + row * cellHeight;
            lead.bottom = lead.top + cellHeight;
        } else {
            // The beat of a long lead keeps the size of a grid cell, centred on the line below the
            // grid. The row is not used here.
            lead.left = rect.left + rect.Width() / 2 - cellWidth / 2;
            lead.right = lead.left + cellWidth;
            lead.top = rect.top + layout->rows * (cellHeight + gap);
            lead.bottom = lead.top + cellHeight;
        }
        return lead;
    }
    return {};
}

CRect GetLabelRect(CRect leadRect, const CECGDrawOptions& options, CRect outer) {
    const CViewOptions& view = options.ViewOptions;
    CRect label = leadRect;
    if (CViewOptions::IsStyleMultiline(view.ViewStyle)) {
        label.left = outer.left + 1;
        label.right = outer.left + 41;
        label.top = view.Superimposed ? leadRect.top + 2 : (leadRect.top + leadRect.bottom) / 2 - 10;
        label.bottom = label.top + 20;
    } else if (view.ViewStyle == VS_STANDARD && !view.CalPulseInside) {
        // In the middle of the left margin, a third down the row.
        label.left = outer.left + (leadRect.left - outer.left) / 2 - 15;
        label.right = label.left + 35;
        label.top = leadRect.top + leadRect.Height() / 3;
        label.bottom = label.top + 20;
    } else if (view.Superimposed) {
        // The height comes from the outer rectangle, not from the lead's own.
        label.left = leadRect.left + 13;
        label.right = label.left + 35;
        label.top = outer.top + outer.Height() / 3;
        label.bottom = label.top + 20;
    } else {
        label.left = leadRect.left + 3;
        label.top = leadRect.top + 3;
        label.right = label.left + 35;
        label.bottom = label.top + 20;
    }
    return label;
}

CRect GetTimeLineRect(CRect rect, const CECGDrawOptions& options) {
    const CViewOptions& view = options.ViewOptions;
    if (view.ViewStyle != VS_STANDARD)
        return {};
    // GetLeadRect cuts the same strip off its area, at the top for 1 and at the bottom for 2, so
    // the ruler does not cover a trace.
    CRect line = WithoutSideMargins(rect, view);
    if (view.DisplayTimeline == 1) {
        line.bottom = line.top + kTimeLineHeight;
    } else if (view.DisplayTimeline == 2) {
        line.top = line.bottom - kTimeLineHeight;
    } else {
        return {};
    }
    return line;
}

std::vector<std::pair<CLeadID, std::uint16_t>> GetLeadsOrderMapping(const CECG* ecg, const CViewOptions& options) {
    std::vector<std::pair<CLeadID, std::uint16_t>> mapping;
    if (!ecg)
        return mapping;
    const std::vector<CLeadID>& order =
        CViewOptions::IsStyleMultiline(options.ViewStyle) ? options.LeadsOrderMultiLines : options.LeadsOrderSingleLine;
    auto channelLead = [ecg](std::size_t i) { return (*ecg)[i] ? (*ecg)[i]->GetLeadID() : CLeadID(); };
    // The order list drives the outer loop, which makes its sequence the display order. Each
    // channel that carries a listed lead gets an entry, so a lead recorded twice appears twice,
    // side by side.
    for (const CLeadID& lead : order)
        for (std::size_t i = 0; i < ecg->size(); ++i)
            if ((*ecg)[i] && channelLead(i) == lead)
                mapping.emplace_back(lead, static_cast<std::uint16_t>(i));
    for (std::size_t i = 0; i < ecg->size(); ++i) {
        if (!(*ecg)[i])
            continue;
        const CLeadID lead = channelLead(i);
        const bool listed = std::any_of(mapping.begin(), mapping.end(), [&](const auto& e) { return e.first == lead; });
        if (!listed)
            mapping.emplace_back(lead, static_cast<std::uint16_t>(i));
    }
    return mapping;
}

} // namespace Velt::Graphics
