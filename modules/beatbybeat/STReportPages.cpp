#include "modules/beatbybeat/STReportPages.h"

#include "graphics/holterreport/HolterReportPlots.h"
#include "graphics/options/TableOptions.h"
#include "graphics/report/ReportRect.h"
#include "model/TextFormat.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"

#include <algorithm>

namespace Velt::BeatByBeat {

using namespace Velt::Platform;

namespace {

constexpr int kMaxBands = 12;

void MakeFont(CFont& font, int height, int weight) {
    font.CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
}

} // namespace

Velt::Graphics::CHolterReportTranslationTable MakeSTTranslationTable() {
    Velt::Graphics::CHolterReportTranslationTable table;
    const struct {
        unsigned id;
        const char* english;
        const char* italian;
        const char* french;
    } texts[] = {
        {1100, "Episodes of ST Displacement", "Slivellamenti del segmento ST", "Décalage du segment ST"},
        {1101, "ST segment amplitude (uV)", "Ampiezza del segmento ST (uV)", "Amplitude du segment ST (uV)"},
        {1102, "Part", "Parte", "Partie"},
        {1103, "of", "di", "de"},
    };
    for (const auto& text : texts) {
        table.SetString(9, text.id, text.english);
        table.SetString(16, text.id, text.italian);
        table.SetString(12, text.id, text.french);
    }
    return table;
}

std::string STTableTitle(int index, int count, unsigned short language,
                         const Velt::Graphics::CHolterReportTranslationTable& captions) {
    std::string title = captions.GetString(language, 1100);
    if (count > 1)
        title += FormatText(" - %s %d %s %d", captions.GetString(language, 1102).c_str(), index + 1,
                            captions.GetString(language, 1103).c_str(), count);
    return title;
}

void DrawSTTablePage(CDC* dc, CRect rect, float scale, const std::vector<TextTable>& pages, int index,
                     const SSTTableFonts& fonts, unsigned short language,
                     const Velt::Graphics::CHolterReportTranslationTable& captions) {
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    Velt::Graphics::CTableOptions options;
    options.HeaderFont = fonts.name;
    options.HeaderFontSize = fonts.headerSize;
    options.HeaderFontWeight = fonts.headerWeight;
    options.CellFontSize = 3;
    options.TitleFontWeight = 400;
    options.bAlternateRows = true;
    options.bStretchColumns = true;
    options.bHeaderRows = true;
    Velt::Graphics::DrawTable(dc, rect, scale, pages[std::size_t(index)],
                              STTableTitle(index, static_cast<int>(pages.size()), language, captions), &options);
}

void DrawSTPlot(CDC* dc, CRect rect, float scale, int lowest, int highest, const SSTPlotData& data,
                unsigned short language, const Velt::Graphics::CHolterReportTranslationTable& captions) {
    if (data.leads.empty() || data.lengthMs <= 0 || highest <= lowest)
        return;
    CFont caption, text;
    MakeFont(caption, static_cast<int>(4 * scale), FW_BOLD);
    MakeFont(text, static_cast<int>(3 * scale), FW_NORMAL);
    CPen pen(PS_SOLID, std::max(1, static_cast<int>(0.3f * scale)), RGB(0, 0, 0));
    CBrush frame(RGB(0, 0, 0));
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SelectObject(&text);
    const CSize label = dc->GetTextExtent("D29 00:00:00");
    const int h = label.cy;
    const CRect initial = rect;
    rect.left += std::max(label.cx / 2, dc->GetTextExtent(FormatText("%d", lowest)).cx);
    rect.right -= label.cx / 2;
    rect.bottom -= h * 3 / 2;

    dc->SelectObject(&caption);
    const std::string title = captions.GetString(language, 1101);
    const int titleHeight = dc->GetTextExtent(title).cy;
    dc->TextOut(initial.left, initial.top + h, title);
    dc->SelectObject(&text);

    const int bands = std::min<int>(kMaxBands, static_cast<int>(data.leads.size()));
    // The plot starts a text line below the title: the highest value's label stands half above the plot's top edge.
    rect.top = initial.top + h + titleHeight + h;
    const int band = (rect.bottom - rect.top) / kMaxBands;
    if (band <= 0) {
        dc->RestoreDC(saved);
        return;
    }
    rect.bottom -= (kMaxBands - bands) * band;
    CRect area = rect;
    dc->SelectObject(&pen);
    Velt::Graphics::DrawGridandAxisTimeBased(dc, area, scale, Velt::Aecg::CFdaDateTime(data.start), 0, data.lengthMs,
                                             lowest, highest, (highest - lowest) / 4, bands, true);
    dc->SelectObject(&text);
    dc->SelectObject(&pen);
    dc->FrameRect(&area, &frame);

    const double perMs = double(area.Width()) / double(data.lengthMs);
    const std::int64_t binMs = std::int64_t(data.binSeconds) * 1000;
    const int step = static_cast<int>(double(binMs) * perMs);
    const int bandHeight = area.Height() / bands;
    for (int k = 0; k < bands; ++k) {
        const int top = area.top + k * bandHeight;
        dc->TextOut(area.left + 10, top + 5, data.leads[std::size_t(k)].GetLabel());
        if (std::size_t(k) >= data.values.size() || std::size_t(k) >= data.times.size())
            continue;
        const auto& values = data.values[std::size_t(k)];
        const auto& times = data.times[std::size_t(k)];
        const std::size_t n = std::min(values.size(), times.size());
        if (n < 2)
            continue;
        for (std::size_t j = 0; j < n; ++j) {
            const int x = area.left + static_cast<int>(double(times[j]) * perMs);
            const int value = std::clamp<int>(values[j], lowest, highest);
            const int y = top + static_cast<int>(double(highest - value) * bandHeight / double(highest - lowest));
            // Families one bin apart are joined; a gap starts a new line.
            if (j > 0 && std::int64_t(times[j]) - times[j - 1] == binMs)
                dc->LineTo(x, y);
            else
                dc->MoveTo(x, y);
            dc->LineTo(std::min<int>(area.right, x + step), y);
        }
    }
    dc->RestoreDC(saved);
}

} // namespace Velt::BeatByBeat
