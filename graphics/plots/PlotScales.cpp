// The scales of CPlotBase: tick marks, grid lines and tick labels of the Y axes and of the X axis (values, or times
// of day with a day prefix past the first day), the axis titles and the arrow heads. An axis with a zero span is
// widened here, in the plot's own fields, before its ticks are computed.

#include "graphics/plots/PlotBase.h"

#include "graphics/plots/PlotImages.h"
#include "vcore/ui/DrawBmp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string IntText(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
    return buffer;
}

// How many labels are skipped after each written one, so that labels of width w fit an axis with n intervals of
// `available` pixels (the labels may overlap by a fifth).
int LabelSkip(int w, double available, double axisLength) {
    int k = 0;
    if (available < w) {
        k = 1;
        while (w / (k + 1) > 0 && available < w / (k + 1))
            ++k;
    }
    if (w > axisLength)
        k = 1;
    return k;
}

// A flat range is widened by a tenth of its value (whole, unless the axis shows decimals) on each side.
void WidenFlatRange(double& min, double& max, double& delta, int n, bool floating) {
    if (delta != 0)
        return;
    double s = std::fabs(max / n);
    if (!floating)
        s = std::ceil(s);
    delta = 2 * s;
    max += s;
    min -= s;
}

void DrawLine(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

void DrawImage(CDC* dc, int id, CRect rect) {
    CBitmap bitmap;
    if (bitmap.LoadBitmap(PlotImagePath(id)))
        Velt::Core::DrawBmp(dc, &bitmap, &rect);
}

} // namespace

void CPlotBase::WriteScaleLabel(CDC* dc, int x, int y, const std::string& text) {
    dc->TextOut(x, y, text);
    ScaleLabels.push_back({text, x, y});
}

void CPlotBase::DrawYScale(CDC* dc) {
    DrawYScale(dc, YMin, YMax, DeltaY, true);
    if (bSecondaryAxis)
        DrawYScale(dc, Y2Min, Y2Max, DeltaY2, false);
}

void CPlotBase::DrawYScale(CDC* dc, double& min, double& max, double& delta, bool primary) {
    CFont* oldFont = dc->SelectObject(&AxisFont);
    CPen* oldPen = dc->SelectObject(&AxisPen);
    int n = 10;
    if (NPixelY < 200)
        n = 5;
    if (NPixelY < 100)
        n = 2;
    if (NPixelY < 25)
        n = 1;
    // The labels' font shrinks until the widest label fits the margin left of the axis.
    LOGFONT lf;
    dc->GetCurrentFont()->GetLogFont(&lf);
    lf.lfHeight -= 1;
    CFont working;
    working.CreateFontIndirect(&lf);
    dc->SelectObject(&working);
    const bool floating = bYAxleFloating;
    const auto labelWidth = [&] {
        const auto text = [floating](double v) { return floating ? Format("%.2f", v) : IntText("%d", v); };
        int w = dc->GetTextExtent(text(max)).cx;
        if (min < 0)
            w = std::max(w, static_cast<int>(dc->GetTextExtent(text(min)).cx));
        return w;
    };
    int w = labelWidth();
    while (X0 - 10 < w && lf.lfHeight > 4) {
        lf.lfHeight -= 1;
        dc->SelectObject(&AxisFont);
        working.DeleteObject();
        working.CreateFontIndirect(&lf);
        dc->SelectObject(&working);
        w = labelWidth();
    }
    WidenFlatRange(min, max, delta, n, floating);
    if (!floating && n > delta)
        n = static_cast<int>(delta);
    if (n != 0 && delta != 0) {
        const float t = static_cast<float>(delta / n);
        const int x = primary ? std::max(0, static_cast<int>(X0 - w - 10)) : static_cast<int>(NPixelX + X0 + 1);
        for (int i = 0; i <= n; ++i) {
            float v = static_cast<float>(i * t + min);
            if (!floating)
                v = std::trunc(v);
            int y = static_cast<int>(Y0 - static_cast<float>((v - max) / delta) * (NPixelY - 1));
            if (i == n && (primary ? bGEOnYLabel : bGEOnY2Label)) {
                WriteScaleLabel(dc, x, y - 7, ">=");
                y += 5;
            } else if (i == 0 && bLEOnYLabel) {
                WriteScaleLabel(dc, x, y - 12, "<=");
            }
            WriteScaleLabel(dc, x, y - 5, Format(floating ? "%.2f" : "%.0f", v));
            if (primary) {
                DrawLine(dc, static_cast<int>(X0), y, static_cast<int>(X0 - 5), y);
                dc->SelectObject(&GridPen);
                DrawLine(dc, static_cast<int>(X0), y, static_cast<int>(X0 + NPixelX), y);
                dc->SelectObject(&AxisPen);
            }
        }
    }
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

void CPlotBase::DrawXScale(CDC* dc) {
    CFont* oldFont = dc->SelectObject(&AxisFont);
    CPen* oldPen = dc->SelectObject(&AxisPen);
    WidenFlatRange(XMin, XMax, DeltaX, 10, bXAxleFloating);
    const int axisRow = static_cast<int>(Y0 + NPixelY);
    const auto gridLine = [&](int x) {
        dc->SelectObject(&GridPen);
        DrawLine(dc, x, static_cast<int>(Y0), x, axisRow);
        dc->SelectObject(&AxisPen);
    };
    if (!bTimeOnX) {
        const int n = bXYEquals ? 10 : 15;
        const float t = static_cast<float>((XMax - XMin) / n);
        const int k = LabelSkip(dc->GetTextExtent("55555.00").cx, NPixelX / n * 1.2, NPixelX);
        if (DeltaX != 0) {
            const char* format = bXAxleFloating ? "%.2f" : "%.0f";
            for (int i = 0; i <= n; ++i) {
                float v = static_cast<float>(i * t + XMin);
                if (!bXAxleFloating)
                    v = std::trunc(v);
                const int x = static_cast<int>((v - XMin) / DeltaX * (NPixelX - 1) + X0);
                std::string text = Format(format, v);
                if (i == 0 && bLEOnXLabel)
                    text = "<=" + text;
                if ((i % (k + 1) == 0 && i + k < n) || i == n) {
                    WriteScaleLabel(dc, x - dc->GetTextExtent(text).cx / 2, axisRow + 8, text);
                    DrawLine(dc, x, axisRow, x, axisRow + 5);
                }
                gridLine(x);
            }
            // The maximum is labelled once more, over the last tick's label.
            const std::string last = IntText(bGEOnXLabel ? ">=%d" : "%d", XMax);
            const int x = static_cast<int>((XMax - XMin) / DeltaX * (NPixelX - 1) + X0);
            WriteScaleLabel(dc, x - dc->GetTextExtent(last).cx / 2, axisRow + 8, last);
        }
    } else {
        // The time of day of the window's start, in whole seconds.
        const COleDateTime first(PlotStartTime.Days() + std::trunc(XMin / 1000) / 86400.0);
        double s0 = -1 * 3600 - 1 * 60 - 1;
        if (PlotStartTime.GetStatus() == COleDateTime::valid) {
            const std::tm parts = first.Parts();
            s0 = parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec;
        }
        DrawLine(dc, static_cast<int>(X0), axisRow, static_cast<int>(X0), axisRow + 15);
        DrawLine(dc, static_cast<int>(X0 + NPixelX), axisRow, static_cast<int>(X0 + NPixelX), axisRow + 15);
        const double seconds = std::ceil((XMax - XMin) / 1000);
        const float t = static_cast<float>(seconds / 10);
        const int k = LabelSkip(dc->GetTextExtent("D5 - 24:24:24").cx, (NPixelX / 10 - 5) * 1.2, NPixelX);
        const bool dayPrefix = XMax > kMillisecondsPerDay || RangeMax > kMillisecondsPerDay;
        // The labels the skip leaves, with their ticks; written once every place is known, so that a label moved
        // in from the window's edge never runs into its neighbour.
        struct SLabel {
            std::string text;
            int left, width, tick;
        };
        std::vector<SLabel> labels;
        for (int l = 0; l <= 10; ++l) {
            const float offset = l * t;
            const float u = static_cast<float>(offset + s0);
            int h = static_cast<int>(u / 3600);
            const int m = static_cast<int>((u - 3600.0f * h) / 60);
            const int s = static_cast<int>(u - 3600.0f * h - 60.0f * m);
            if (h > 23)
                h = (h - 24) % 24;
            char prefix[32] = "";
            if (dayPrefix)
                std::snprintf(prefix, sizeof prefix, "D%d - ", static_cast<int>((XMin / 1000 + offset) / 86400 + 1));
            char text[64];
            std::snprintf(text, sizeof text, "%s%02d:%02d:%02d", prefix, h, m, s);
            const int x = DeltaX != 0
                              ? static_cast<int>(static_cast<float>((u - s0) / (DeltaX / 1000)) * (NPixelX - 1) + X0)
                              : static_cast<int>(X0);
            const int width = dc->GetTextExtent(text).cx;
            int left = x - width / 2;
            if (left < 0)
                left = 0;
            if (left + width > WndWidth)
                left = static_cast<int>(WndWidth) - width;
            if ((l % (k + 1) == 0 && l + k < 10) || l == 10)
                labels.push_back({text, left, width, x});
            gridLine(x);
        }
        // The last label always stands; one that would touch the label kept before it is left out, and where the
        // last would touch the one before, that one goes.
        constexpr int kGap = 4;
        std::vector<const SLabel*> kept;
        for (const SLabel& label : labels) {
            while (!kept.empty() && kept.back()->left + kept.back()->width + kGap > label.left) {
                if (&label != &labels.back())
                    break;
                kept.pop_back();
            }
            if (kept.empty() || kept.back()->left + kept.back()->width + kGap <= label.left)
                kept.push_back(&label);
        }
        for (const SLabel* label : kept) {
            WriteScaleLabel(dc, label->left, axisRow + 8, label->text);
            DrawLine(dc, label->tick, axisRow, label->tick, axisRow + 6);
        }
    }
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

void CPlotBase::DrawAxis(CDC* dc) {
    CFont* oldFont = dc->SelectObject(&LabelsFont);
    if (!YLabel.empty()) {
        const int w = dc->GetTextExtent(YLabel).cx;
        dc->TextOut(std::max(0, static_cast<int>(X0 - 10 - w)), 1, YLabel);
    }
    if (!XLabel.empty()) {
        const CSize size = dc->GetTextExtent(XLabel);
        dc->TextOut(static_cast<int>(WndWidth - size.cx - 1), static_cast<int>(WndHeight - size.cy - 1), XLabel);
    }
    if (bSecondaryAxis && !Y2Label.empty()) {
        const int w = dc->GetTextExtent(Y2Label).cx;
        dc->TextOut(static_cast<int>(WndWidth - w - 1), 1, Y2Label);
    }
    dc->SelectObject(oldFont);
    const int x0 = static_cast<int>(X0), y0 = static_cast<int>(Y0);
    const int right = static_cast<int>(X0 + NPixelX), bottom = static_cast<int>(Y0 + NPixelY);
    DrawImage(dc, kPlotArrowUp, CRect(x0 - 10, y0 - 9, x0 + 2, y0));
    DrawImage(dc, kPlotAxisY, CRect(x0 - 10, y0, x0 + 2, bottom));
    DrawImage(dc, kPlotArrowRight, CRect(right, bottom - 4, right + 9, bottom + 8));
    DrawImage(dc, kPlotAxisX, CRect(x0 - 6, bottom, right, bottom + 4));
}

} // namespace Velt::Graphics
