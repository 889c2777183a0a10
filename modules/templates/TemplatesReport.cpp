// The templates page's report part: one item per beat type that has templates, "Templates waveforms (N)" and so on,
// each a set of pages of three rows of template cells at 50 mm/s and 10 mm/mV with a title, a summary line, the
// caption of every template and a 1 mV calibration pulse at the end of each row.

#include "framework/ItemToPrint.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "graphics/report/CalloutWords.h"
#include "graphics/report/DrawingPrimitives.h"
#include "model/Holter.h"
#include "modules/templates/TemplateCell.h"
#include "modules/templates/TemplateView.h"

#include "analysis/VeltBeatDetectorOptions.h"

#include <algorithm>

namespace Velt::TemplateView {

using namespace Velt::Platform;
namespace AS = Velt::AnnotationSpecification;

namespace {

constexpr COLORREF kReportGrey = 0x939393;
// Shared by the page split and the page total. The row height in DrawReportPage divides by a
// literal 3, so the two must change together.
constexpr int kRowsPerPage = 3;

} // namespace

// Together with the three rows, this sets how many templates a page takes: 6, 15, 9 or, for the
// default case, 21.
int GetTemplatesPerRow(int complexType) {
    switch (CheckedComplexType(complexType)) {
    case kPQRST:
        return 2;
    case kPQRS:
        return 5;
    case kQRST:
        return 3;
    default:
        return 7;
    }
}

// Cuts n templates into ranges with inclusive ends, one per page. With n = 37 and perPage = 15
// they are 0–14, 15–29 and 30–36.
std::vector<SReportChunk> SplitReportPages(ANNOTATION_TYPE group, int n, int perPage) {
    std::vector<SReportChunk> chunks;
    if (n <= 0 || perPage <= 0)
        return chunks;
    int h = 0;
    // The strict comparison leaves a full last page to the push after the loop: 30 templates at 15
    // a page give 0–14 here and 15–29 below, with no empty third page.
    for (; h + perPage < n; h += perPage)
        chunks.push_back({group, h, h + perPage - 1});
    if (h < n)
        chunks.push_back({group, h, n - 1});
    return chunks;
}

ANNOTATION_TYPE CTemplateView::GetGroupOfReportIndex(int index) const {
    return index >= 0 && index < int(GroupOrder().size()) ? GroupOrder()[std::size_t(index)] : AS::AT_CUSTOM;
}

std::vector<std::pair<std::string, int>> CTemplateView::ListReportItems() {
    std::vector<std::pair<std::string, int>> items;
    if (!m_pTemplates || m_pTemplates->empty())
        return items;
    // The number paired with each title is the group's place in GroupOrder, not its place in this
    // list. Skipped empty groups therefore leave holes, and GetGroupOfReportIndex can still turn
    // the number back into its group.
    for (std::size_t k = 0; k < GroupOrder().size(); ++k)
        if (!m_pTemplates->GetTemplatesOfGroup(int(GroupOrder()[k])).empty())
            items.emplace_back(std::string("Templates waveforms (") +
                                   AS::GetAnnotationTypeLabel(unsigned(GroupOrder()[k])) + ")",
                               int(k));
    return items;
}

void CTemplateView::PrepareReportItem(Velt::Framework::CItemToPrint& item) {
    if (item.ItemId < 0 || item.ItemId > 9)
        return;
    // The pages are laid out (and then drawn) with the page's settings, also where it has no window.
    LoadSettings();
    // Cleared before the template count is known, so a group that has become empty keeps no old
    // pages and DrawReportPage finds no valid page index for it.
    m_ReportChunks[item.ItemId].clear();
    const ANNOTATION_TYPE group = GetGroupOfReportIndex(item.ItemId);
    const int n = m_pTemplates ? int(m_pTemplates->GetTemplatesOfGroup(int(group)).size()) : 0;
    if (n <= 0)
        return;
    // The ranges hold for the complex type set at this moment. DrawReportPage reads the setting
    // again to place the cells, so a change in between would put 15 templates cut for five columns
    // into eight rows of two.
    m_ReportChunks[item.ItemId] = SplitReportPages(group, n, kRowsPerPage * GetTemplatesPerRow(m_Settings.ComplexType));
    item.PageCount = int(m_ReportChunks[item.ItemId].size());
}

void CTemplateView::DrawReportPage(Velt::Framework::CItemToPrint& item) {
    const auto chunks = m_ReportChunks.find(item.ItemId);
    if (chunks == m_ReportChunks.end() || item.PageIndex < 0 || item.PageIndex >= int(chunks->second.size()) ||
        !m_pHolter || !m_pTemplates)
        return;
    // The range comes from PrepareReportItem, which has to run first for this item; without its
    // entry the function has already returned.
    const SReportChunk chunk = chunks->second[std::size_t(item.PageIndex)];
    const int complexType = CheckedComplexType(m_Settings.ComplexType);
    const int M = GetTemplatesPerRow(complexType);
    const float K = item.PixelsPerMm > 0 ? item.PixelsPerMm : 1.0f;
    const int gH = int(K);
    const int gV = int(6 * K);

    // The report leads: the first three template leads of the recording (a chunk's leads, without its annotations).
    std::vector<int> channels;
    std::vector<CLeadID> leadIds;
    try {
        const std::shared_ptr<CECG> ecg = m_pHolter->GetChunck(0, 10);
        // One bit per recording lead. Without detector options the value 3 picks the first two
        // leads.
        const int mask = DetectorOptions() ? DetectorOptions()->GetChnlMaskTemplates() : 3;
        // Counts only the leads in the mask, because the result indexes a template's own leads
        // further down. Mask 13 (binary 1101) takes recording leads 0, 2 and 3 as channels 0, 1
        // and 2.
        int channel = 0;
        for (std::size_t t = 0; ecg && t < ecg->size() && t < 12; ++t) {
            if (!(mask & (1 << t)))
                continue;
            if (channels.size() < 3) {
                channels.push_back(channel);
                leadIds.push_back((*ecg)[t]->GetLeadID());
            }
            ++channel;
        }
    } catch (const std::exception&) {
        return;
    }
    // The lead strips are sized by dividing by the number of channels, so the page needs at least
    // one.
    if (channels.empty())
        return;

    Velt::Graphics::CECGViewOptions options = m_Settings.Options;
    Velt::Graphics::CECGDrawOptions& draw = *options.ActiveECGDrawOptions();
    draw.ViewOptions.Superimposed = false;
    draw.ViewOptions.LeadPerColumn = int(channels.size());
    draw.ViewOptions.LeadsOrderSingleLine = leadIds;
    Velt::Graphics::CGridOptions& grid = draw.GridOptions;
    grid.GridStyle = 1;
    grid.GridXThick = 100;
    grid.GridXThin = 20;
    grid.GridYThick = 500;
    grid.GridYThin = 100;
    grid.rgbGridColor = kReportGrey;
    grid.bEmphasizedGrid = false;
    grid.ThickWidth = int(0.2 * K);
    grid.ThinWidth = int(0.15 * K);
    grid.bDrawGrid = true;
    grid.bDrawSpeedText = false; // the page says it once, beside the summary
    draw.SignalOptions.rgbColor = RGB(0, 0, 0);
    draw.SignalOptions.PenWidth = int(0.3 * K);
    draw.PulseOptions.rgbPulseColor = kReportGrey;
    draw.PulseOptions.PenWidth = int(0.25 * K);

    const int w = item.Width();
    const int h = item.Height();
    if (w <= 0 || h <= 0)
        return;
    // Texts gathers the title, summary and captions in drawing order; clearing it keeps a second
    // drawing of the page from adding them twice.
    item.Texts.clear();
    CImageDC dc(w, h);
    dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    const auto font = [](CFont& f, int height, int weight, const std::string& face, bool italic = false) {
        LOGFONT lf = Velt::Graphics::SystemFontWith(height, weight, face);
        lf.lfItalic = italic ? 1 : 0;
        f.CreateFontIndirect(&lf);
    };
    CFont titleFont, summaryFont, speedFont, captionFont;
    font(titleFont, int(float(item.FontHeight) * K), item.FontWeight, item.FontName);
    font(summaryFont, int(3 * K), FW_BOLD, "Arial");
    font(speedFont, int(3 * K), FW_NORMAL, "Arial", true);
    font(captionFont, int(2.5 * K), FW_NORMAL, "Arial");

    // The list is fetched again rather than kept from PrepareReportItem, which is why the loop
    // below also stops at n: the group may now be shorter than the range.
    const TemplateList T = m_pTemplates->GetTemplatesOfGroup(int(chunk.group));
    const int n = int(T.size());
    // Beats of the whole group, not of this page, so the percentages in the captions are shares of
    // the group on every page.
    long long B = 0;
    for (const CTemplateECG* t : T)
        B += t->m_nBeatCount;
    const int perPage = kRowsPerPage * M;
    // Rounds up: 37 templates at 15 a page give 2 full pages and 1 for the remaining 7.
    const int P = n / perPage + (n % perPage ? 1 : 0);
    const std::string letter = AS::GetAnnotationTypeLabel(unsigned(chunk.group));
    static const Velt::Graphics::CHolterReportTranslationTable texts;
    const auto text = [&item](unsigned id) { return texts.GetString(item.Language, id); };

    // A fifth of a millimetre, but at least one pixel: at 4 pixels per mm, 0.8 would be cut to 0.
    CPen pulsePen(int(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER), std::max(1, int(0.2 * K)),
                  RGB(0, 0, 0));
    int titleHeight = 0, summaryHeight = 0, drawn = 0;
    for (int i = chunk.first; i <= chunk.last && i < n; ++i) {
        const CTemplateECG& t = *T[std::size_t(i)];
        const int j = i - chunk.first;
        const int row = j / M, column = j % M;
        // The heading is drawn with the first cell, and its two heights stay set for the rest of
        // the loop because each cell's top is measured from them.
        if (j == 0) {
            // Each font is swapped back out after use, so none is still selected in dc when the
            // local fonts are destroyed.
            CFont* old = dc.SelectObject(&titleFont);
            const std::string title = "Templates " + letter;
            const CSize titleExtent = dc.GetTextExtent(title);
            titleHeight = titleExtent.cy;
            dc.TextOut(w / 2 - titleExtent.cx / 2, 0, title);
            item.Texts.push_back(title);
            dc.SelectObject(&summaryFont);
            // The page number comes from the range's last index: with 15 a page, 14 gives page 1,
            // 29 page 2, and a short last page ending at 36 page 3.
            const std::string summary = std::to_string(B) + " " + text(27) + " " + text(25) + " " + std::to_string(n) +
                                        " Templates" + " [" + text(26) + " " +
                                        std::to_string(chunk.last / perPage + 1) + " " + text(24) + " " +
                                        std::to_string(P) + " ]";
            summaryHeight = dc.GetTextExtent(summary).cy;
            dc.TextOut(0, titleHeight, summary);
            item.Texts.push_back(summary);
            dc.SelectObject(&speedFont);
            const std::string speed = "50 mm/s 10 mm/mV";
            dc.TextOut(w - dc.GetTextExtent(speed).cx, titleHeight, speed);
            dc.SelectObject(old);
        }
        int before = 0, after = 0;
        const float seconds = ComputeWindow(t, complexType, before, after);
        // 50 mm for each second: half a second at 12 pixels per mm is 25 mm, or 300 pixels.
        const int cw = int(std::max(0.0f, seconds) * 50 * K);
        // Shares out what remains after three caption gaps, the heading and 2 mm at the foot. With
        // h = 2000, K = 10 and a heading of 100 in all, that is (2000 - 180 - 100 - 20) / 3 = 566.
        const int ch = int((h - 3 * gV - summaryHeight - titleHeight - 2 * K) / 3);
        const int top = row * (gV + ch) + summaryHeight + titleHeight + gV;
        // Centres a full row of M cells and its M - 1 gaps on the page. A shorter last row keeps
        // the same left edge.
        const int left = column * (cw + gH) + (w - (M - 1) * gH - cw * M) / 2;
        const CRect cell(left, top, left + cw, top + ch);
        std::string caption = letter + std::to_string(t.m_nRank) + ": " + std::to_string(t.m_nBeatCount);
        // Whole percent, rounded down, and left out of the caption at zero: of 703 beats, 8 show
        // as 1% while 7 show no share.
        const long long percent = B > 0 ? (long long)(t.m_nBeatCount) * 100 / B : 0;
        if (percent > 0)
            caption += " (" + std::to_string(percent) + "%)";
        item.Texts.push_back(caption);
        CFont* old = dc.SelectObject(&captionFont);
        const CSize captionExtent = dc.GetTextExtent(caption);
        dc.TextOut((cell.left + cell.right) / 2 - captionExtent.cx / 2, cell.top - int(K) - captionExtent.cy, caption);
        dc.SelectObject(old);
        DrawTemplateCell(&dc, cell, t, options, complexType, channels, false, false);
        ++drawn;
        // The exception leaves the function before the bitmap is attached, although Texts already
        // holds the captions up to this template.
        if (t.empty())
            throw std::out_of_range("Requested lead is not available");
        const double fs = t.GetSampleRate();
        const double resolution = t.GetResolution();
        // Kept fractional so that rounding doesn't add up and neighbouring strips share an edge:
        // 566 pixels for three leads split at 188 and 377.
        const double rowHeight = double(ch) / double(channels.size());
        // Pixels per sample: 300 pixels for 0.5 s at 200 samples a second give 3.
        const double pps = seconds > 0 ? double(cw) / (double(seconds) * fs) : 0;
        // 10 mm a millivolt.
        const double ppc = resolution > 0 ? 10.0 * K / resolution : 0;
        for (std::size_t u = 0; u < channels.size(); ++u) {
            if (std::size_t(channels[u]) >= t.size())
                continue;
            const CRect lead(cell.left, cell.top + int(u * rowHeight), cell.right, cell.top + int((u + 1) * rowHeight));
            const int y = (lead.top + lead.bottom) / 2;
            // True for the last cell of a full row, and for the page's last cell when its row is
            // short.
            if (drawn % M == 0 || i == chunk.last) {
                // The pulse starts 10 samples right of the cell, with feet of 10 samples on both
                // sides. It is 0.1 s wide and 1 mV high, which is 5 mm by 10 mm at the page's
                // scales.
                const int c = int(10 * pps);
                const int pw = int(0.1 * fs * pps);
                const int ph = int(resolution * ppc);
                CPen* oldPen = dc.SelectObject(&pulsePen);
                const POINT path[] = {{lead.right + c, y},          {lead.right + 2 * c, y},
                                      {lead.right + 2 * c, y - ph}, {lead.right + 2 * c + pw, y - ph},
                                      {lead.right + 2 * c + pw, y}, {lead.right + 3 * c + pw, y}};
                dc.Polyline(path, 6);
                dc.SelectObject(oldPen);
            }
            // Picks the first column, since a range starts at a multiple of the page size and
            // therefore of M.
            if (i % M == 0) {
                const std::vector<std::string> words =
                    Velt::Graphics::CalloutWords(t[std::size_t(channels[u])]->GetLeadID().GetLabel());
                CFont* oldFont = dc.SelectObject(&captionFont);
                int widest = 0;
                for (const std::string& word : words)
                    widest = std::max(widest, int(dc.GetTextExtent(word).cx));
                const int labelHeight = dc.GetTextExtent("Xg").cy;
                // The lead name is centred in the margin left of the cells. If it would reach into
                // the cell it moves to end 10 samples before it, and never starts left of the
                // page: with left = 50, a width of 60 and 3 pixels per sample, x goes from -5 to
                // -40 and then to 0.
                int x = cell.left / 2 - widest / 2;
                if (cell.left < x + widest)
                    x = int(cell.left - widest - 10 * pps);
                x = std::max(x, 0);
                Velt::Graphics::DrawTextA(&dc, CPoint(x, y - int(words.size()) * labelHeight / 2), std::string(), words,
                                          kReportGrey, true);
                dc.SelectObject(oldFont);
            }
        }
    }
    // Drawing ends first: a picture still being painted is copied whole when handed on, and the page is large.
    dc.DeleteDC();
    item.Bitmap.Attach(dc.Picture());
}

} // namespace Velt::TemplateView
