#include "modules/stripeditor/StripReportPages.h"

#include "modules/stripeditor/StripCaptions.h"

#include "aecg/FdaDateTime.h"
#include "graphics/holterreport/HolterReportPlots.h"
#include "graphics/report/CalloutWords.h"
#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/ECGStrip.h"
#include "graphics/viewer/AnnotationDrawing.h"
#include "graphics/viewer/LeadLayout.h"
#include "model/Duration.h"
#include "model/Holter.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Pen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace Velt::StripEditor {

using namespace Velt::Platform;
using namespace Velt::AnnotationSpecification;
namespace pt = boost::posix_time;

namespace {

constexpr COLORREF kPrintGridColour = 0x939393;

std::string Caption(const Velt::Core::CTranslationTable& captions, unsigned short language, unsigned id) {
    try {
        return captions.GetString(language, id);
    } catch (const std::exception&) {
        return {};
    }
}

LOGFONT FontOf(double height, int weight, const std::string& face, bool italic, bool underline) {
    LOGFONT font = Velt::Graphics::SystemFontWith(int(height), weight, face);
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = underline ? 1 : 0;
    return font;
}

// The screen's drawing options made fit for paper at s pixels per millimetre.
Graphics::CECGDrawOptions PrintOptions(const Graphics::CECGDrawOptions& screen, float s) {
    Graphics::CECGDrawOptions print = screen;
    print.ViewOptions.Superimposed = false;
    print.ViewOptions.ViewStyle = Graphics::VS_STANDARD;
    print.ViewOptions.DisplayTimeline = 0;
    print.ViewOptions.bShowDateTime = false;
    print.ViewOptions.FirstLead = 0;
    Graphics::CGridOptions& grid = print.GridOptions;
    grid.GridStyle = Graphics::CGridOptions::GS_PAPER;
    grid.bEmphasizedGrid = false;
    grid.rgbGridColor = kPrintGridColour;
    grid.ThickWidth = int(s * 0.2f);
    grid.ThinWidth = int(s * 0.15f);
    grid.bDrawGrid = true;
    grid.bDrawSpeedText = false;
    grid.bDrawFrame = false;
    Graphics::CSignalOptions& signal = print.SignalOptions;
    signal.rgbColor = RGB(0, 0, 0);
    signal.PenWidth = std::max(1, int(s * 0.3f));
    signal.bNoClip = 0;
    signal.bDirectDraw = false;
    Graphics::CAnnModesOptions& annotations = print.AnnOptions;
    if (Graphics::CAnnOptions* beats = annotations.GetOptions(AM_BEAT)) {
        Graphics::CAnnOptions changed = *beats;
        changed.DisplayCaliper = false;
        changed.DisplayRegion = false;
        changed.SecondaryLabel.clear();
        annotations.SetOptions(AM_BEAT, changed, true);
    }
    for (ANNOTATION_MODE mode : {AM_RHYTHM, AM_NOISE, AM_NUMERIC}) {
        if (Graphics::CAnnOptions* options = annotations.GetOptions(mode)) {
            Graphics::CAnnOptions changed = *options;
            changed.Enabled = false;
            annotations.SetOptions(mode, changed, true);
        }
    }
    return print;
}

// The leads a strip prints, in order: II, V2 and V5 and then other channels up to three for three leads and
// miniatures, the standard twelve-lead order for twelve leads.
std::vector<CLeadID> StripLeads(const CECG& excerpt, int layout) {
    std::vector<CLeadID> leads;
    auto has = [&](const CLeadID& lead) { return excerpt.FindLead(lead) != nullptr; };
    auto taken = [&](const CLeadID& lead) { return std::find(leads.begin(), leads.end(), lead) != leads.end(); };
    if (layout == kLayoutTwelveLeads) {
        for (const CLeadID& lead : Graphics::CViewOptions().LeadsOrderSingleLine)
            if (leads.size() < 12 && has(lead) && !taken(lead))
                leads.push_back(lead);
        return leads;
    }
    for (auto code : {LeadSpecification::LEAD_II, LeadSpecification::LEAD_V2, LeadSpecification::LEAD_V5}) {
        const CLeadID lead(code, "");
        if (has(lead) && !taken(lead))
            leads.push_back(lead);
    }
    for (const CDataChannelPtr& channel : excerpt)
        if (leads.size() < 3 && channel && !taken(channel->GetLeadID()))
            leads.push_back(channel->GetLeadID());
    return leads;
}

} // namespace

std::string StripRowHeader(const CStripToPrint& strip, int row, const std::string& startTime, double rate,
                           unsigned short language, const Velt::Core::CTranslationTable& captions) {
    // The first row follows the strip's title, when it has one; a strip without a title starts with the length or
    // the time itself.
    const bool afterTitle = row == 0 && !strip.LabelOf(language).empty();
    std::string header;
    const bool miniature = strip.m_nLayout == kLayoutMiniature;
    if (strip.m_nRows > 1 && !miniature) {
        if (afterTitle)
            header = " - ";
        const auto ms = pt::milliseconds(std::int64_t(std::trunc(double(strip.m_fLength) * 1000)));
        char counter[32];
        // The duration ends with a blank.
        std::snprintf(counter, sizeof counter, "[%d/%d]", row + 1, strip.m_nRows);
        header += Caption(captions, language, kCaptionTotalLength) + " " + FormatDuration(ms, true, false) + counter;
    }
    std::string starting = Caption(captions, language, kCaptionStarting);
    if (header.empty() && !afterTitle && !starting.empty())
        starting[0] = char(std::toupper(static_cast<unsigned char>(starting[0])));
    header += (header.empty() && !afterTitle ? "" : ": ") + starting + " " + Caption(captions, language, kCaptionAt) +
              " " + startTime;
    char seconds[32];
    const int shown = miniature && rate > 0 ? int(std::int64_t(strip.m_dEnd - strip.m_dStart) / std::int64_t(rate))
                                            : int(kStripRowSeconds);
    std::snprintf(seconds, sizeof seconds, " (%d sec)", shown);
    return header + seconds;
}

bool DrawStripReportPage(Velt::Framework::CItemToPrint& item, int kind, CHolter& recording, const StripList& strips,
                         const StripReportPage& page, const Graphics::CECGDrawOptions& screen,
                         const Velt::Core::CTranslationTable& captions, SStripPageLayout* layout) {
    const int W = item.Width(), H = item.Height();
    if (W <= 0 || H <= 0 || page.empty())
        return false;
    const float s = item.PixelsPerMm > 0 ? item.PixelsPerMm : 1.0f;
    const double rate = recording.GetSampleRate();
    const unsigned short language = item.Language;
    Graphics::CECGDrawOptions print = PrintOptions(screen, s);

    CImageDC picture(W, H, RGB(255, 255, 255));
    CPen pulsePen;
    LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    pulsePen.CreatePen(int(PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_MITER | PS_SOLID), std::max(1, int(s * 0.2f)),
                       &black);
    CFont titleFont, headerFont, labelFont, italicFont, leadFont;
    LOGFONT lf = FontOf(item.FontHeight * s, item.FontWeight, item.FontName, false, false);
    titleFont.CreateFontIndirect(&lf);
    lf = FontOf(3 * s, 700, "Arial", false, false);
    headerFont.CreateFontIndirect(&lf);
    lf = FontOf(3 * s, 700, "Arial", false, true);
    labelFont.CreateFontIndirect(&lf);
    lf = FontOf(2.5 * s, 400, "Arial", true, false);
    italicFont.CreateFontIndirect(&lf);
    lf = FontOf(2 * s, 400, "Arial", false, false);
    leadFont.CreateFontIndirect(&lf);
    CFont* oldFont = picture.SelectObject(&titleFont);
    picture.SetBkMode(TRANSPARENT);
    picture.SetTextColor(RGB(0, 0, 0));

    item.Texts.clear();
    const int g = int(s * 5);
    const int w = int(s * 175);
    const int L = (W - w) / 2, R = L + w;
    int y = 0;
    int th = 0;
    const std::string title =
        Caption(captions, language, kind == kAutomaticStripsItem ? kCaptionAutomaticStrips : kCaptionSelectedStrips);
    if (layout)
        *layout = SStripPageLayout{};
    try {
        for (std::size_t p = 0; p < page.size(); ++p) {
            const auto [stripIndex, row] = page[p];
            if (stripIndex < 0 || std::size_t(stripIndex) >= strips.size())
                continue;
            const CStripToPrint& strip = strips[std::size_t(stripIndex)];
            if (p == 0) {
                picture.SelectObject(&titleFont);
                const CSize size = picture.GetTextExtent(title);
                th = size.cy;
                picture.TextOut(W / 2 - size.cx / 2, 0, title);
                item.Texts.push_back(title);
                if (layout)
                    layout->titleHeight = th;
            }
            const std::string label = strip.LabelOf(language);
            picture.SelectObject(&labelFont);
            const CSize labelSize = picture.GetTextExtent(label.empty() ? std::string("I") : label);
            const int lw = label.empty() ? 0 : labelSize.cx, lh = labelSize.cy;

            // The row's ECG and the layout of its kind.
            const bool miniature = strip.m_nLayout == kLayoutMiniature;
            const double first = std::trunc(strip.m_dStart + row * kStripRowSeconds * rate);
            const double span = strip.m_dEnd - strip.m_dStart;
            int units = 12;
            float seconds = float(kStripRowSeconds);
            unsigned count = unsigned(kStripRowSeconds * rate);
            if (strip.m_nLayout == kLayoutTwelveLeads)
                units = 36;
            if (miniature) {
                units = 16;
                seconds = float(kStripBlockSeconds);
                count = unsigned(std::max(0.0, span));
            }
            CHolterECGPtr excerpt;
            if (strip.m_nLayout >= kLayoutThreeLeads && strip.m_nLayout <= kLayoutMiniature)
                excerpt = recording.GetECG(unsigned(std::max(0.0, first)), count, true);
            const int channels = excerpt ? int(excerpt->size()) : 0;
            int lines = std::min(channels, strip.m_nLayout == kLayoutTwelveLeads ? 12 : 3);
            if (miniature)
                lines = int(std::ceil(span / (kStripBlockSeconds * rate)));
            Graphics::CGridOptions& grid = print.GridOptions;
            grid.SetThickThinIntervals(miniature ? 12.5f : 25.0f, 5.0f);
            grid.bDrawGrid = true;
            print.ViewOptions.SecondsPerLead = seconds;
            print.ViewOptions.LeadPerColumn = std::max(1, lines);

            const int N = int((H - 2 * lh - (int(page.size()) - 1) * g - th) / units);
            if (row == 0 && !label.empty()) {
                picture.SelectObject(&labelFont);
                picture.TextOut(0, y + th, label);
            }
            const pt::ptime excerptStart = excerpt ? excerpt->GetChunkPeriod().begin() : pt::ptime();
            const std::string header =
                StripRowHeader(strip, row, FormatStripTime(excerptStart), rate, language, captions);
            if (row == 0) {
                picture.SelectObject(&headerFont);
                picture.TextOut(lw, y + th, header);
                item.Texts.push_back(label + header);
            } else {
                picture.SelectObject(&italicFont);
                picture.TextOut(0, y + th, header);
                item.Texts.push_back(header);
            }
            const int T = y + th + lh;
            const int B = T + std::max(0, lines) * N;
            const CRect block(L, T, R, B);
            const std::string scale = miniature ? "12.5 mm/s 5 mm/mV" : "25 mm/s 5 mm/mV";
            picture.SelectObject(&italicFont);
            picture.TextOut(R - picture.GetTextExtent(scale).cx, y + th, scale);
            if (layout) {
                layout->blocks.push_back(block);
                layout->lines.emplace_back();
            }

            if (excerpt && lines > 0 && N > 0) {
                // Beat marks 0.12 s before the detection point.
                if (excerpt->GetAnnotationSetCount() > 0)
                    if (CECGAnnotationSet* set = excerpt->GetAnnotationSet(0))
                        for (auto node = set->begin(); node != set->end(); ++node)
                            if (*node && (*node)->GetMode() == AM_BEAT)
                                (*node)->Shift(int(rate * -0.12));
                const unsigned short resolution = excerpt->GetResolution();
                float millivolts = print.ViewOptions.MilliVoltsPerLead;
                Graphics::CGridOptions::CalcDisplayMVolt(millivolts, block, Graphics::VS_STANDARD, lines, seconds,
                                                         millivolts, false, true, grid);
                print.ViewOptions.MilliVoltsPerLead = millivolts;
                Graphics::DrawECGGrid(&picture, block, seconds, millivolts, lines, &grid);
                const std::vector<CLeadID> leads = StripLeads(*excerpt, strip.m_nLayout);
                for (int i = 0; i < lines; ++i) {
                    const std::size_t leadIndex = miniature ? 0 : std::size_t(i);
                    if (leadIndex >= leads.size())
                        continue;
                    const CShortDataChannel* channel = excerpt->FindLead(leads[leadIndex]);
                    if (!channel)
                        continue;
                    const CRect line = Graphics::GetLeadRect(i, -1, block, print, true);
                    if (layout)
                        layout->lines.back().push_back(line);
                    const double xScale = line.Width() / (seconds * rate);
                    const double yScale = line.Height() / (millivolts * std::max<int>(1, resolution));
                    const std::size_t from =
                        miniature ? std::size_t(std::llround(i * kStripBlockSeconds * rate)) : std::size_t(0);
                    std::size_t to = from + std::size_t(std::llround(std::min(span, seconds * rate)));
                    to = std::min(to, channel->size());
                    if (from < to) {
                        const CRect working = block;
                        Graphics::DrawSignal(&picture, line, channel->data() + from, channel->data() + to, xScale,
                                             yScale, 0, 0, &print.SignalOptions, channel->GetInvalidSample(), &working);
                        if (!miniature && excerpt->GetAnnotationSetCount() > 0)
                            Graphics::DrawAnnotationSet(&picture, excerpt->GetAnnotationSet(0), &print.AnnOptions,
                                                        channel, line, xScale, yScale, int(from), int(to), nullptr,
                                                        nullptr, &recording.GetTemplates(), nullptr);
                    }
                    // Calibration pulse of 1 mV, 100 ms wide, right of the line.
                    const int m = (line.top + line.bottom) / 2;
                    const int d = int(10 * xScale), pw = int(0.1 * rate * xScale);
                    const int up = int(resolution * yScale);
                    const POINT pulse[] = {{line.right + d, m},          {line.right + 2 * d, m},
                                           {line.right + 2 * d, m - up}, {line.right + 2 * d + pw, m - up},
                                           {line.right + 2 * d + pw, m}, {line.right + 3 * d + pw, m}};
                    CPen* oldPen = picture.SelectObject(&pulsePen);
                    picture.Polyline(pulse, 6);
                    picture.SelectObject(oldPen);
                    // The lead's name, a word a line, left of the block.
                    picture.SelectObject(&leadFont);
                    const std::vector<std::string> words =
                        Velt::Graphics::CalloutWords(channel->GetLeadID().GetLabel());
                    int widest = 0;
                    for (const std::string& word : words)
                        widest = std::max(widest, int(picture.GetTextExtent(word).cx));
                    const CRect labelRect = Graphics::GetLabelRect(line, print, block);
                    int x = L / 2 - labelRect.Width() / 2;
                    if (x + widest > L)
                        x = L - widest - int(xScale);
                    x = std::max(0, x);
                    const int top = m - int(words.size()) * labelRect.Height() / 2;
                    Graphics::DrawTextA(&picture, CPoint(x, top), "", words, kPrintGridColour, false);
                }
            }
            int bottom = B;
            if (miniature && N > 0) {
                // The RR tachogram of ten minutes around the strip, the strip's own period marked.
                const CRect tachogram(L, B, R, B + N);
                const pt::time_period whole = recording.GetPeriod();
                pt::ptime from = excerptStart - pt::minutes(5), to = excerptStart + pt::minutes(5);
                if (whole.length() <= pt::seconds(600)) {
                    from = whole.begin();
                    to = whole.end();
                } else if (from < whole.begin()) {
                    from = whole.begin();
                    to = from + pt::minutes(10);
                } else if (to > whole.end()) {
                    to = whole.end();
                    from = to - pt::minutes(10);
                }
                const pt::time_period marked =
                    excerpt ? excerpt->GetChunkPeriod() : pt::time_period(excerptStart, excerptStart);
                Graphics::DrawRRTachogram(&picture, &recording, tachogram, s, Aecg::CFdaDateTime(from),
                                          Aecg::CFdaDateTime(to), 200, 1800, false, false, 0, true, marked);
                bottom = B + N;
            }
            const bool betweenRows = strip.m_nRows > 1 && row < strip.m_nRows - 1 && !miniature;
            y += (bottom - T) + (betweenRows ? 2 * g / 3 : g);
        }
    } catch (const std::exception&) {
        // What was drawn stays; the rest of the page is left blank.
    }
    picture.SelectObject(oldFont);
    picture.DeleteDC();
    item.Bitmap.Attach(picture.Picture());
    return true;
}

} // namespace Velt::StripEditor
