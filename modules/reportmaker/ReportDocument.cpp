#include "modules/reportmaker/ReportDocument.h"

#include "aecg/AnnotatedECG.h"
#include "graphics/ecgreport/PdfDocument.h"
#include "graphics/ecgreport/ReportCanvas.h"
#include "graphics/holterreport/HolterPageRendering.h"
#include "graphics/holterreport/HolterReportTranslationTable.h"
#include "graphics/options/SignalOptions.h"
#include "graphics/report/ECGStrip.h"
#include "graphics/report/FormattedText.h"
#include "graphics/report/PictureBands.h"
#include "model/Holter.h"
#include "model/HolterECG.h"
#include "model/TextFormat.h"
#include "modules/reportmaker/ReportMakerTranslationTable.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <hpdf.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace Velt::ReportMaker {

using namespace Velt::Graphics;
using namespace Velt::Platform;

namespace {

constexpr const char* kFooterSuffix = " - with Qenda 3.2.0";
constexpr int kMaxFullDisclosureSeconds = 345600;
// A full-disclosure page holds its trace in lines of a minute each, one lead after the other.
constexpr int kTraceLines = 60;
constexpr int kSecondsPerTraceLine = 60;

// The moment a report is printed: SOURCE_DATE_EPOCH (seconds since 1970 in UTC, the usual way of asking for a
// reproducible document) in local time when it is set, else the local time now.
boost::posix_time::ptime PrintTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end && *end == '\0' && seconds >= 0)
            return boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(
                boost::posix_time::from_time_t(static_cast<std::time_t>(seconds)));
    }
    return boost::posix_time::second_clock::local_time();
}

int FullDisclosureSeconds(int leads) {
    return leads == 1 ? 3600 : leads == 2 ? 1800 : 1200;
}

// A formatted line as plain words: cells apart by blanks, tabs as blanks.
std::string PlainLine(std::string line) {
    boost::replace_all(line, "</cell>", "  ");
    CleanFormattedTxt(line);
    std::replace(line.begin(), line.end(), '\t', ' ');
    return line;
}

// A line of words cut at blanks into pieces no wider than room (a word wider than room is a piece of its own).
std::vector<std::string> PiecesWithin(const std::string& line, float room,
                                      const std::function<float(const std::string&)>& width) {
    std::vector<std::string> pieces;
    std::string piece;
    std::size_t from = 0;
    while (from < line.size()) {
        const std::size_t blank = line.find(' ', from);
        const std::string word = line.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
        const std::string longer = piece.empty() ? word : piece + " " + word;
        if (!piece.empty() && width(longer) > room) {
            pieces.push_back(piece);
            piece = word;
        } else {
            piece = longer;
        }
        if (blank == std::string::npos)
            break;
        from = blank + 1;
    }
    if (!piece.empty() || pieces.empty())
        pieces.push_back(piece);
    return pieces;
}

std::string DocumentText(Velt::Aecg::CAnnotatedECG* document, const std::string& code) {
    if (!document)
        return {};
    return Velt::Aecg::GetControlVariableText(*document, Velt::Aecg::MakeControlVariableCode(code.c_str(), ""), "");
}

// The channels a full-disclosure page shows, at most leads of them: leads II, V1 and V5 first, as far as the
// chunk has them, then its other channels in their order, three at most.
std::vector<std::size_t> FullDisclosureChannels(const CHolterECG& chunk, int leads) {
    using namespace LeadSpecification;
    std::vector<std::size_t> chosen;
    for (const LEAD_SPECIFICATION lead : {LEAD_II, LEAD_V1, LEAD_V5})
        for (std::size_t i = 0; i < chunk.size(); ++i)
            if (chunk[i]->GetLeadID().GetSpec() == lead && std::find(chosen.begin(), chosen.end(), i) == chosen.end()) {
                chosen.push_back(i);
                break;
            }
    for (std::size_t i = 0; i < chunk.size() && chosen.size() < 3; ++i)
        if (std::find(chosen.begin(), chosen.end(), i) == chosen.end())
            chosen.push_back(i);
    if (chosen.size() > static_cast<std::size_t>(std::max(leads, 0)))
        chosen.resize(static_cast<std::size_t>(std::max(leads, 0)));
    return chosen;
}

// "Full Disclosure (II & V1 & V5)": the page's title with the labels of its channels.
std::string FullDisclosureTitle(const CHolterECG* chunk, const std::vector<std::size_t>& channels) {
    std::string leads;
    for (const std::size_t i : channels)
        leads += (leads.empty() ? "" : " & ") + (*chunk)[i]->GetLeadID().GetLabel();
    return "Full Disclosure (" + leads + ")";
}

} // namespace

CReportDocument::CReportDocument(CHolter& recording, const CReportMakerOptions& options, SAnalysisState state,
                                 std::vector<ReportItem> items, ItemPageSource source)
    : m_Recording(recording), m_Options(options), m_State(std::move(state)), m_Items(std::move(items)),
      m_ItemSource(std::move(source)), m_PrintTime(PrintTime()) {
    ComputePageLayout();
}

bool CReportDocument::FindItemPage(int p, const ReportItem** found, int* index) const {
    int first = m_nReportPages + 1;
    for (const ReportItem& item : m_Items) {
        if (!item.Selected || item.PageCount <= 0)
            continue;
        if (p >= first && p < first + item.PageCount) {
            *found = &item;
            *index = p - first;
            return true;
        }
        first += item.PageCount;
    }
    return false;
}

void CReportDocument::FillItemRequest(Velt::Framework::CItemToPrint& request, const ReportItem& item, int index,
                                      CSize size, float s) const {
    const CHolterPageLayout layout = LayOutHolterPage(CHolterReportPage(9, HRT_EMPTY), size, Paper());
    request.ModuleName = item.ModuleName;
    request.ItemId = item.ItemId;
    request.Left = layout.Content.left;
    request.Top = layout.Content.top;
    request.Right = layout.Content.right;
    request.Bottom = layout.Content.bottom;
    request.PageIndex = index;
    request.PageCount = item.PageCount;
    request.PixelsPerMm = s;
    request.Language = m_Options.Language;
}

CSize CReportDocument::Paper() const {
    return m_Options.PageSizeA4 ? CHolterReportPage::A4 : CHolterReportPage::Letter;
}

void CReportDocument::ComputePageLayout() {
    m_bSummaryTexts = false;
    m_nReportPages = m_Options.showRRAvrPlot || m_Options.showRhythmsPlot ? 2 : 1;
    m_EpisodePages = BuildEpisodePages(m_Recording, m_Options);
    m_nReportPages += static_cast<int>(m_EpisodePages.size());
    m_nTotalPages = m_nReportPages;
    for (const ReportItem& item : m_Items)
        if (item.Selected && item.PageCount > 0)
            m_nTotalPages += item.PageCount;
    m_nFirstFullDisclosure = m_nLastFullDisclosure = -1;
    const auto period = m_Recording.GetPeriod();
    const long long length = period.length().total_microseconds() / 1000000;
    const int leads = m_Options.FullDisclosure;
    if (length <= kMaxFullDisclosureSeconds && leads >= 1 && leads <= 3) {
        const long long perPage = FullDisclosureSeconds(leads);
        const int pages = static_cast<int>((length + perPage - 1) / perPage);
        if (pages > 0) {
            m_nFirstFullDisclosure = m_nTotalPages + 1;
            m_nTotalPages += pages;
            m_nLastFullDisclosure = m_nTotalPages;
        }
    }
}

std::vector<std::string> CReportDocument::AnalysisSettingsLines(int* height) const {
    const unsigned short L = m_Options.Language;
    auto caption = [&](unsigned id) { return ReportCaption(L, id); };
    // The labels of the recording's first twelve channels whose bit is set in the mask, two blanks after each.
    CHolterECGPtr chunk = m_Recording.GetECG(0u, 10u, false);
    auto channels = [&](int mask) {
        std::string text;
        for (std::size_t i = 0; chunk && i < chunk->size() && i < 12; ++i)
            if (mask & (1 << i))
                text += (*chunk)[i]->GetLeadID().GetLabel() + "  ";
        return text;
    };
    auto seconds = [](int ms) { return ms / 1000.0; };
    int k = 13;
    std::vector<std::string> lines{FormatText("%s: %s", caption(1000).c_str(), m_State.SoftwareText.c_str())};
    const bool bd = m_State.BeatDetection, ra = m_State.RhythmAnalysis, md = m_State.Multiday;
    if (!bd && !ra && !md) {
        lines.push_back(caption(1021));
    } else {
        lines.push_back("");
        lines.push_back(caption(1001));
        if (!bd && !md) {
            lines.push_back(FormatText("- %s.", caption(1010).c_str()));
        } else {
            k = 18;
            const SAnalysisState::SBeatDetection o =
                m_State.BeatDetectionOptions.value_or(SAnalysisState::SBeatDetection{});
            std::string line = FormatText("- %s: ", caption(1003).c_str()) + channels(o.ChannelMask);
            line += FormatText("\t- %s: ", caption(1006).c_str());
            if (o.NoiseSensitivity >= 0 && o.NoiseSensitivity <= 2)
                line += caption(1007 + static_cast<unsigned>(o.NoiseSensitivity));
            lines.push_back(line);
        }
        lines.push_back("");
        lines.push_back(caption(1011));
        if (!ra && !md) {
            lines.push_back(FormatText("- %s.", caption(1020).c_str()));
        } else {
            k = std::max(k + 6, 18);
            const SAnalysisState::SRhythmAnalysis o =
                m_State.RhythmAnalysisOptions.value_or(SAnalysisState::SRhythmAnalysis{});
            if (!m_Options.MultidayMode) {
                lines.push_back(FormatText("- %s: %d%%\t- %s: %d", caption(1012).c_str(), o.PrematureIndex,
                                           caption(1013).c_str(), o.RRpWindowSize));
                lines.push_back(FormatText("- %s: %d%%\t- %s: %.1f s", caption(1014).c_str(), o.ProlongedRRInterval,
                                           caption(1015).c_str(), seconds(o.PauseThreshold)));
                lines.push_back(FormatText("- %s: %d bpm, %s: %.1f s", caption(1016).c_str(), o.BradyThreshold,
                                           caption(1017).c_str(), seconds(o.BradyDuration)));
                lines.push_back(FormatText("- %s: %d bpm, %s: %.1f s\t- %s: %d bpm, %s: %.1f s", caption(1018).c_str(),
                                           o.VentricularTachyThreshold, caption(1017).c_str(), seconds(o.TachyDuration),
                                           caption(1019).c_str(), o.SupraVentricularTachyThreshold,
                                           caption(1017).c_str(), seconds(o.TachyDuration)));
            } else {
                lines.push_back(FormatText("- %s: %.1f s", caption(1015).c_str(), seconds(o.PauseThreshold)));
                lines.push_back(FormatText("- %s: %d bpm, %s: %.1f s", caption(1018).c_str(),
                                           o.VentricularTachyThreshold, caption(1017).c_str(),
                                           seconds(o.TachyDuration)));
            }
            if (o.AfibDuration > 0)
                lines.push_back(
                    FormatText("- %s, %s: %d s", caption(30).c_str(), caption(1017).c_str(), o.AfibDuration));
        }
    }
    if (m_State.BeatMeasure) {
        const SAnalysisState::SBeatMeasure o = m_State.BeatMeasureOptions.value_or(SAnalysisState::SBeatMeasure{});
        lines.push_back("");
        lines.push_back(caption(1002));
        std::string line = FormatText("- %s: ", caption(1004).c_str()) + channels(o.ChannelMask);
        if (chunk && chunk->size() > 1) {
            if (o.AnalyzeVM == 1)
                line += "VM(OML)";
            else if (o.AnalyzeVM == 2)
                line += "VM(ALL)";
        }
        line += FormatText("\t- %s: %d s", caption(1005).c_str(), o.TimeBinDimension);
        lines.push_back(line);
        lines.push_back("- ST");
        lines.push_back(FormatText("    %s: Qonset + %d ms\t%s: %d", caption(1035).c_str(), o.StartSTEPWindow,
                                   caption(1036).c_str(), o.NrOfElevationPoints));
        // The spacing of the elevation points is kept in milliseconds, as the start point's offset is.
        lines.push_back(FormatText("    %s: %d ms\t%s: 100 uV", caption(1037).c_str(), o.ElevationPointsInterval,
                                   caption(1034).c_str()));
    }
    if (height)
        *height = k;
    return lines;
}

std::vector<std::string> CReportDocument::ReviewLines() const {
    std::string comment = DocumentText(m_Recording.GetAnnotatedECG(), "ADDITIONAL_NOTES");
    std::vector<std::string> lines;
    if (!comment.empty()) {
        boost::replace_all(comment, "\n", ". ");
        boost::replace_all(comment, "..", ".");
        lines.push_back(comment);
    } else {
        lines.assign(3, " ");
    }
    lines.push_back(" ");
    lines.push_back(FormatText("%s ___________________________\t%s: ___________________________",
                               ReportCaption(m_Options.Language, 1033).c_str(),
                               ReportCaption(m_Options.Language, 1023).c_str()));
    return lines;
}

CHolterReportPage CReportDocument::SummaryPage() {
    const unsigned short L = m_Options.Language;
    CHolterReportPage page(L, HRT_EMPTY);
    page.FooterText2 = kFooterSuffix;
    page.SetCategoryHeight(1, 10);
    page.AddCategory(CHolterCategory(HC_SUBJECT_DATA, 30, L), 1);
    page.AddCategory(CHolterCategory(HC_STUDY_VISIT_DATA, 40, L), 1);
    page.AddCategory(CHolterCategory(HC_MACHINE_DATA, 30, L), 1);
    page.SetCategoryHeight(2, 5);
    page.AddCategory(CHolterCategory(HC_TREATMENT, 100, L), 2);
    const int r3 = m_Options.MultidayMode ? 25 : 50;
    page.SetCategoryHeight(3, r3);
    CHolterCategory analysis(HC_ANALYSIS_DATA, 100, L);
    analysis.OptionsPtr()->bFormattedText = true;
    analysis.Items(&m_Recording);
    analysis.AddItems(BuildAnalysisLines(m_Recording, L, m_Options.MultidayMode, m_State.STChannelMask));
    page.AddCategory(analysis, 3);
    int k = 13;
    const std::vector<std::string> settings = AnalysisSettingsLines(&k);
    CReportRectOptions boxOptions;
    boxOptions.PenWidth = 1;
    boxOptions.FontHeight = 4;
    page.SetCategoryHeight(4, k);
    page.AddCategory(CHolterCategory(ReportCaption(L, 1022), 100, settings, boxOptions, L), 4);
    const std::vector<std::string> review = ReviewLines();
    page.SetCategoryHeight(5, std::max(0, std::min(5 * static_cast<int>(review.size()), 85 - k - r3)));
    page.AddCategory(CHolterCategory(ReportCaption(L, 1024), 100, review, boxOptions, L), 5);
    return page;
}

std::vector<std::string> CReportDocument::SummaryTexts(CHolterReportPage& page) {
    std::vector<std::string> texts;
    for (auto& row : page.Rows)
        for (CHolterCategory& box : row) {
            texts.push_back(box.Title());
            for (const std::string& line : box.Items(&m_Recording))
                texts.push_back(PlainLine(line));
        }
    return texts;
}

std::unique_ptr<CReportDocument::SPreparedPage> CReportDocument::PreparePage(CSize size, int p, float s,
                                                                             bool fullDisclosureLater) {
    const int plotPage = m_Options.showRRAvrPlot || m_Options.showRhythmsPlot ? 2 : 0;
    const int firstEpisode = plotPage == 2 ? 3 : 2;
    const int episodes = static_cast<int>(m_EpisodePages.size());
    auto prepared = std::make_unique<SPreparedPage>();
    CHolterReportPage& page = prepared->page;
    CBitmap& bitmap = prepared->bitmap;
    Velt::Framework::CItemToPrint& request = prepared->request;
    int itemIndex = 0;
    if (p == 1) {
        page = SummaryPage();
        // Its words are those of the boxes as drawn: taken now, so that the PDF's text does not build the page a
        // second time (its analysis lines read the whole annotation set).
        m_SummaryTexts = SummaryTexts(page);
        m_bSummaryTexts = true;
    } else if (p == plotPage) {
        page = CHolterReportPage(m_Options.Language, HRT_EMPTY);
        if (m_Options.showRhythmsPlot)
            page.SetPlot(HP_RHYTHMS, 1, 50);
        if (m_Options.showRRAvrPlot)
            page.SetPlot(HP_RR_AVERAGE, 2, 35);
    } else if (episodes > 0 && p >= firstEpisode && p < firstEpisode + episodes) {
        CImageDC picture(size.cx, size.cy);
        const int top = static_cast<int>(2 * s);
        const float r = float(size.cx) * 1000.0f / float(Paper().cx);
        DrawEpisodePage(&picture, CRect(0, top, size.cx, static_cast<int>(top + 8 * s)), r, p - firstEpisode);
        picture.DeleteDC();
        bitmap.Attach(picture.Picture());
        page = CHolterReportPage(m_Options.Language, &bitmap, nullptr);
    } else if (const ReportItem* item = nullptr; FindItemPage(p, &item, &itemIndex)) {
        FillItemRequest(request, *item, itemIndex, size, s);
        if (m_ItemSource)
            m_ItemSource(request);
        m_ItemTexts = request.Texts;
        m_nItemTextsPage = p;
        // A module that drew nothing leaves an empty page.
        page =
            CHolterReportPage(m_Options.Language, request.Bitmap.Image().isNull() ? nullptr : &request.Bitmap, nullptr);
    } else if (p >= m_nFirstFullDisclosure && p <= m_nLastFullDisclosure && m_nFirstFullDisclosure > 0) {
        if (fullDisclosureLater) {
            prepared->fullDisclosure = ReadFullDisclosure(p);
            FindTraceRows(size, s, *prepared->fullDisclosure);
        } else {
            CImageDC picture(size.cx, size.cy);
            DrawFullDisclosurePage(&picture, size, s, p);
            picture.DeleteDC();
            bitmap.Attach(picture.Picture());
        }
        page = CHolterReportPage(m_Options.Language, &bitmap, nullptr);
    } else {
        page = CHolterReportPage(m_Options.Language, nullptr, nullptr);
    }
    page.HeaderTextLeft = m_Options.CenterID;
    // Every page of a report shows the moment it was printed.
    CHolterReportPage footer;
    footer.FooterText = page.FooterText;
    page.FooterText = HolterFooterText(footer, m_PrintTime);
    page.FooterText.pop_back(); // the blank before the (empty) second footer text
    return prepared;
}

void CReportDocument::DrawPreparedPage(CDC* dc, CRect rect, SPreparedPage& prepared, int p,
                                       const HolterSlotPictureDrawing& drawPicture) {
    const CSize size(rect.Width(), rect.Height());
    const int saved = dc->SaveDC();
    dc->SetViewportOrg(rect.left, rect.top);
    PrintPageOfHolterReport(dc, size, Paper(), &m_Recording, prepared.page, m_Options.PlotOptions, p, m_nTotalPages,
                            drawPicture);
    dc->RestoreDC(saved);
}

void CReportDocument::PrintReportPage(CDC* dc, CRect rect, int p, float s) {
    const std::unique_ptr<SPreparedPage> prepared = PreparePage(CSize(rect.Width(), rect.Height()), p, s);
    DrawPreparedPage(dc, rect, *prepared, p);
}

void CReportDocument::DrawEpisodePage(CDC* dc, CRect t, float r, int k) {
    const unsigned short L = m_Options.Language;
    CFont text, title, section;
    LOGFONT lf = ReportFont(static_cast<int>(3 * r), 400, "Arial");
    text.CreateFontIndirect(&lf);
    lf = ReportFont(static_cast<int>(4 * r), 700, "Arial");
    title.CreateFontIndirect(&lf);
    lf = ReportFont(static_cast<int>(3 * r), 700, "Arial");
    lf.lfUnderline = 1;
    section.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&title);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    std::string heading = ReportCaption(L, 1038);
    if (m_EpisodePages.size() > 1)
        heading += FormatText(" - %s %d %s %d", ReportCaption(L, 1039).c_str(), k + 1, ReportCaption(L, 1040).c_str(),
                              static_cast<int>(m_EpisodePages.size()));
    dc->TextOut(t.left, t.top, heading);
    int y = static_cast<int>(t.top + dc->GetTextExtent(heading).cy + 5 * r);
    for (const auto& [type, lines] : m_EpisodePages.at(static_cast<std::size_t>(k))) {
        dc->SelectObject(&section);
        dc->TextOut(t.left, y,
                    GetAnnotationString(CAnnotationID(static_cast<AnnotationSpecification::ANNOTATION_TYPE>(type)), L));
        dc->SelectObject(&text);
        const float step = float(dc->GetTextExtent("A").cy) + 2 * r;
        for (const std::string& line : lines) {
            y += static_cast<int>(step);
            std::string cells;
            std::size_t from = 0;
            while (true) {
                const std::size_t tab = line.find('\t', from);
                cells += "<cell width=16>" + line.substr(from, tab == std::string::npos ? tab : tab - from) + "</cell>";
                if (tab == std::string::npos)
                    break;
                from = tab + 1;
            }
            WriteFormattedText(dc, CRect(t.left, y, t.right, y), cells, 0);
        }
        y = static_cast<int>(float(y) + 2 * step);
    }
    dc->SetBkMode(bkMode);
    dc->SelectObject(old);
}

CReportDocument::SFullDisclosureSource CReportDocument::ReadFullDisclosure(int p) const {
    SFullDisclosureSource source;
    source.page = p;
    source.leads = m_Options.FullDisclosure;
    source.seconds = FullDisclosureSeconds(source.leads);
    source.rate = m_Recording.GetSampleRate();
    source.first = static_cast<unsigned>(p - m_nFirstFullDisclosure) * source.seconds * source.rate;
    source.chunk = m_Recording.GetECG(source.first, static_cast<unsigned>(source.seconds) * source.rate, true);
    source.chosen = source.chunk ? FullDisclosureChannels(*source.chunk, source.leads) : std::vector<std::size_t>();
    Velt::Aecg::CAnnotatedECG* document = m_Recording.GetAnnotatedECG();
    const std::string id = document ? Velt::Aecg::GetSubjectId(*document, "") : "";
    const std::string name = document ? Velt::Aecg::GetSubjectFullName(*document, "") : "";
    source.subject = !id.empty() && !name.empty() ? id + " - " + name : id + name;
    source.title = FullDisclosureTitle(source.chunk.get(), source.chosen);
    source.hookUp =
        "Continuous ECG Recording Hook Up Time: " +
        (document ? Velt::Aecg::GetSeriesStartTimeText(*document, "%d-%b-%Y %H:%M:%S", 0, "---") : std::string("---"));
    source.counter = "60 sec. per line - " + std::to_string(source.seconds / 60) + " min. per page - " +
                     std::to_string(p - m_nFirstFullDisclosure + 1) + " of " +
                     std::to_string(m_nLastFullDisclosure - m_nFirstFullDisclosure + 1);
    source.start = m_Recording.GetStartTime();
    return source;
}

void CReportDocument::DrawFullDisclosurePage(CDC* dc, CSize size, float s, int p) {
    DrawFullDisclosure(dc, size, s, ReadFullDisclosure(p));
}

CSignalOptions CReportDocument::FullDisclosureSignal(float s) {
    CSignalOptions signal;
    signal.PenWidth = std::max(1, static_cast<int>(0.3 * s));
    return signal;
}

std::optional<CReportDocument::STrace>
CReportDocument::FullDisclosureTrace(CSize size, float s, const SFullDisclosureSource& source, int i) {
    const int n = source.leads;
    const CHolterECGPtr& chunk = source.chunk;
    const std::size_t lead = static_cast<std::size_t>(i % n);
    if (!chunk || lead >= source.chosen.size())
        return std::nullopt;
    const int top = static_cast<int>(2 * s);
    const int hb = static_cast<int>(top + 8 * s);
    const CRect strips(static_cast<int>(10 * s) - 1, hb - 1, size.cx, static_cast<int>(size.cy - 2 * s));
    const float h = float(strips.bottom - strips.top) / float(kTraceLines);
    const int lineTop = static_cast<int>(float(strips.top) + float(i) * h);
    const CRect line(strips.left, lineTop, strips.right, static_cast<int>(float(lineTop) + h));
    const auto& channel = *(*chunk)[source.chosen[lead]];
    const std::size_t from = static_cast<std::size_t>(i / n) * kSecondsPerTraceLine * source.rate;
    if (from >= channel.size())
        return std::nullopt;
    const std::size_t to = std::min(channel.size(), from + kSecondsPerTraceLine * source.rate + 1);
    const double resolution = (*chunk)[0]->GetResolution();
    return STrace{line, channel.data() + from, channel.data() + to, double(line.Height()) / (2.0 * resolution),
                  channel.GetInvalidSample()};
}

void CReportDocument::FindTraceRows(CSize size, float s, SFullDisclosureSource& source) {
    const CSignalOptions signal = FullDisclosureSignal(s);
    source.traceRows.assign(kTraceLines, SSignalRows{});
    for (int i = 0; i < kTraceLines; ++i)
        if (const std::optional<STrace> trace = FullDisclosureTrace(size, s, source, i))
            source.traceRows[static_cast<std::size_t>(i)] =
                SignalRows(trace->line, trace->begin, trace->end, trace->pixelsPerCount, 0, &signal);
}

void CReportDocument::DrawFullDisclosure(CDC* dc, CSize size, float s, const SFullDisclosureSource& source,
                                         const CRect* band) {
    const int n = source.leads;
    const int W = size.cx, H = size.cy;
    const int top = static_cast<int>(2 * s);
    const int hb = static_cast<int>(top + 8 * s);
    const CRect timeColumn(0, hb - 1, static_cast<int>(10 * s), static_cast<int>(H - 2 * s));
    const CRect strips(static_cast<int>(10 * s) - 1, hb - 1, W, static_cast<int>(H - 2 * s));
    const unsigned rate = source.rate;
    const unsigned first = source.first;
    const CHolterECGPtr& chunk = source.chunk;
    const std::vector<std::size_t>& chosen = source.chosen;
    CFont font;
    LOGFONT lf = ReportFont(static_cast<int>(3 * s), 400, "Arial");
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    const int bkMode = dc->SetBkMode(TRANSPARENT);
    dc->Rectangle(0, top, W, hb);
    dc->Rectangle(&timeColumn);
    dc->Rectangle(&strips);
    const std::string& subject = source.subject;
    const std::string& title = source.title;
    const std::string& hookUp = source.hookUp;
    const std::string& counter = source.counter;
    const int si = static_cast<int>(s);
    // Texts whose rows lie well away from a band are left out of it: they would set none of its pixels.
    const int margin = static_cast<int>(8 * s);
    const auto away = [&](int from, int to) {
        return band && (band->top >= to + margin || band->bottom <= from - margin);
    };
    if (!away(top, hb)) {
        dc->TextOut(si, static_cast<int>(top + s), subject);
        dc->TextOut(si, hb - dc->GetTextExtent(title).cy - si, title);
        dc->TextOut(W - dc->GetTextExtent(hookUp).cx - si, static_cast<int>(top + s), hookUp);
        dc->TextOut(W - dc->GetTextExtent(counter).cx - si, hb - dc->GetTextExtent(counter).cy - si, counter);
    }
    const float h = float(strips.bottom - strips.top) / float(kTraceLines);
    const CSignalOptions signal = FullDisclosureSignal(s);
    const auto& start = source.start;
    for (int i = 0; chunk && !chosen.empty() && i < kTraceLines; ++i) {
        const int lineTop = static_cast<int>(float(strips.top) + float(i) * h);
        const CRect line(strips.left, lineTop, strips.right, static_cast<int>(float(lineTop) + h));
        const int row = i / n;
        if (n > 1 && i % n == 0 && (n + i) % (2 * n) == 0)
            dc->FillSolidRect(strips.left, lineTop, strips.Width(), static_cast<int>(float(n) * h), RGB(192, 192, 192));
        if (i % (2 * n) == 0 && !away(lineTop, static_cast<int>(float(lineTop) + float(n) * h))) {
            const auto moment =
                start + boost::posix_time::seconds(static_cast<long>(first / rate) + row * kSecondsPerTraceLine);
            const std::string clock = FormatText("%02d:%02d", static_cast<int>(moment.time_of_day().hours()),
                                                 static_cast<int>(moment.time_of_day().minutes()));
            const int x = static_cast<int>(timeColumn.left + s);
            const int cy = dc->GetTextExtent(clock).cy;
            int y = n == 1 ? line.top + (line.Height() - cy) / 2
                           : static_cast<int>(float(lineTop) + (float(n) * h - float(cy)) / 2);
            if (row == 0) {
                const int dateY = n == 1 ? y : static_cast<int>(float(lineTop) + 0.5f * s);
                dc->TextOut(x, dateY,
                            FormatText("%02d-%s", static_cast<int>(moment.date().day()),
                                       moment.date().month().as_short_string()));
                if (n == 1)
                    y += cy;
            }
            dc->TextOut(x, y, clock);
        }
        const std::optional<STrace> trace = FullDisclosureTrace(size, s, source, i);
        if (!trace)
            continue;
        if (band) {
            const SSignalRows rows =
                source.traceRows.size() == std::size_t(kTraceLines)
                    ? source.traceRows[static_cast<std::size_t>(i)]
                    : SignalRows(trace->line, trace->begin, trace->end, trace->pixelsPerCount, 0, &signal);
            if (rows.bottom <= band->top || rows.top >= band->bottom)
                continue;
        }
        DrawSignal(dc, trace->line, trace->begin, trace->end,
                   double(strips.Width()) / (double(kSecondsPerTraceLine) * rate), trace->pixelsPerCount, 0, 0, &signal,
                   trace->invalid, &strips);
    }
    dc->MoveTo(strips.left, strips.top);
    dc->LineTo(strips.left, strips.bottom);
    dc->MoveTo(strips.right - 1, strips.top);
    dc->LineTo(strips.right - 1, strips.bottom);
    dc->SetBkMode(bkMode);
    dc->SelectObject(old);
}

std::vector<std::string> CReportDocument::PageTexts(int p) {
    std::vector<std::string> texts;
    if (!m_Options.CenterID.empty())
        texts.push_back(m_Options.CenterID);
    const int plotPage = m_Options.showRRAvrPlot || m_Options.showRhythmsPlot ? 2 : 0;
    const int firstEpisode = plotPage == 2 ? 3 : 2;
    const int episodes = static_cast<int>(m_EpisodePages.size());
    int itemIndex = 0;
    if (p == 1) {
        if (!m_bSummaryTexts) {
            CHolterReportPage page = SummaryPage();
            m_SummaryTexts = SummaryTexts(page);
            m_bSummaryTexts = true;
        }
        texts.insert(texts.end(), m_SummaryTexts.begin(), m_SummaryTexts.end());
    } else if (episodes > 0 && p >= firstEpisode && p < firstEpisode + episodes) {
        texts.push_back(ReportCaption(m_Options.Language, 1038));
        for (const auto& [type, lines] : m_EpisodePages.at(static_cast<std::size_t>(p - firstEpisode))) {
            texts.push_back(GetAnnotationString(
                CAnnotationID(static_cast<AnnotationSpecification::ANNOTATION_TYPE>(type)), m_Options.Language));
            for (const std::string& line : lines)
                texts.push_back(PlainLine(line));
        }
    } else if (const ReportItem* item = nullptr; FindItemPage(p, &item, &itemIndex)) {
        texts.push_back(item->Caption);
        // The words the module gave when the page was drawn last; otherwise the page is asked for again.
        if (m_nItemTextsPage != p) {
            Velt::Framework::CItemToPrint request;
            FillItemRequest(request, *item, itemIndex, CSize(2478, 3507), 11.8f);
            if (m_ItemSource)
                m_ItemSource(request);
            m_ItemTexts = request.Texts;
            m_nItemTextsPage = p;
        }
        texts.insert(texts.end(), m_ItemTexts.begin(), m_ItemTexts.end());
    } else if (p >= m_nFirstFullDisclosure && p <= m_nLastFullDisclosure && m_nFirstFullDisclosure > 0) {
        // The title names the leads the page shows; the channels are those of any second of the recording.
        if (const CHolterECGPtr second = m_Recording.GetECG(0u, m_Recording.GetSampleRate(), false))
            texts.push_back(
                FullDisclosureTitle(second.get(), FullDisclosureChannels(*second, m_Options.FullDisclosure)));
        texts.push_back("Full Disclosure " + std::to_string(p - m_nFirstFullDisclosure + 1) + " of " +
                        std::to_string(m_nLastFullDisclosure - m_nFirstFullDisclosure + 1));
    }
    texts.push_back(FormatText("Page %d of %d", p, m_nTotalPages));
    return texts;
}

namespace {

// Rows drawn above and below a slot's picture with the page around it, so that what the page draws over the edges of
// its slot (the footer's line) comes out as on the whole page.
constexpr int kSlotEdgeRows = 48;

} // namespace

// Pictures of the page's width for the rows of a full-disclosure picture, drawn a part at a time on several
// threads: kept for the next part (of the next page too), so that a part does not take its memory from the system
// and give it back, one picture a part drawn at once.
class CReportDocument::CPicturePool {
public:
    // A picture of the width given and at least the rows given: the lowest such one kept, else one made a little
    // taller, so that it serves the parts after, which differ by some rows. A kept picture too low for it goes in
    // its place (the tallest one), so that the pool holds no more pictures than are drawn at once.
    QImage Take(int width, int rows) {
        rows = (rows + 31) / 32 * 32;
        QImage lower;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            std::size_t best = m_Free.size(), tallest = m_Free.size();
            for (std::size_t i = 0; i < m_Free.size(); ++i) {
                if (m_Free[i].width() != width)
                    continue;
                if (m_Free[i].height() >= rows && (best == m_Free.size() || m_Free[i].height() < m_Free[best].height()))
                    best = i;
                if (m_Free[i].height() < rows &&
                    (tallest == m_Free.size() || m_Free[i].height() > m_Free[tallest].height()))
                    tallest = i;
            }
            const std::size_t taken = best < m_Free.size() ? best : tallest;
            if (taken < m_Free.size()) {
                QImage picture = std::move(m_Free[taken]);
                m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(taken));
                if (taken == best)
                    return picture;
                lower = std::move(picture);
            }
        }
        lower = QImage(); // given back before a taller one is made
        QImage picture = PictureOnSystemPages(width, rows);
        if (picture.isNull())
            throw std::bad_alloc();
        return picture;
    }
    void Give(QImage picture) {
        if (picture.isNull())
            return;
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Free.push_back(std::move(picture));
    }

private:
    std::mutex m_Mutex;
    std::vector<QImage> m_Free;
};

SPackedPicture CReportDocument::PackPage(SPreparedPage& prepared, int p, CSize pixels, float s, CBandThreads& threads,
                                         CPicturePool& pool, int parts) {
    const auto run = [&threads](int count, const std::function<void(int)>& work) { RunInBands(count, work, &threads); };
    CHolterReportPage& page = prepared.page;
    const CBitmap* source = page.Plot1 == HP_BITMAP ? page.Bitmap1 : nullptr;
    const SFullDisclosureSource* fullDisclosure = prepared.fullDisclosure ? &*prepared.fullDisclosure : nullptr;
    const CHolterPageLayout layout = LayOutHolterPage(page, pixels, Paper());
    const CRect slot = layout.Slot1;
    const bool plain = page.Plot2 != HP_BITMAP && page.Plot2 != HP_RR_AVERAGE && page.Plot2 != HP_RHYTHMS;
    int topEnd = std::clamp(slot.top + kSlotEdgeRows, 0, int(pixels.cy));
    int bottomFrom = std::clamp(slot.bottom - kSlotEdgeRows, topEnd, int(pixels.cy));
    const QImage* shown = source && !fullDisclosure ? &source->Image() : nullptr;
    const CSize shownSize = fullDisclosure ? pixels : shown ? CSize(shown->width(), shown->height()) : CSize(0, 0);
    // A page showing a picture is drawn as the picture's rows put straight into the page's, with only the rows
    // around them drawn whole (header and footer): so the page does not hold the picture twice at once. The rows
    // between are the white sheet and the picture, where nothing else is drawn. A full-disclosure picture is drawn
    // a part of its rows at a time, each part as its rows are packed.
    const bool composed = source && (fullDisclosure || shown->format() == QImage::Format_RGB32) && shownSize.cx >= 2 &&
                          shownSize.cy >= 2 && plain && !slot.IsRectEmpty() && layout.Header.bottom <= slot.top &&
                          layout.Footer.top >= bottomFrom + 8 && bottomFrom > topEnd;
    if (!composed) {
        QImage picture = PictureOnSystemPages(pixels.cx, pixels.cy);
        if (picture.isNull())
            throw std::bad_alloc();
        {
            CDC dc;
            dc.AttachImage(&picture);
            if (fullDisclosure) {
                CImageDC drawn(pixels.cx, pixels.cy);
                DrawFullDisclosure(&drawn, pixels, s, *fullDisclosure);
                drawn.DeleteDC();
                prepared.bitmap.Attach(drawn.Picture());
            }
            DrawPreparedPage(&dc, CRect(0, 0, pixels.cx, pixels.cy), prepared, p);
            dc.DeleteDC();
        }
        return PackPictureRows(
            pixels.cx, pixels.cy,
            [&picture](int y, QRgb*) { return reinterpret_cast<const QRgb*>(picture.constScanLine(y)); }, parts, run);
    }
    const SSlotPixels map = SlotPixelsOf(shownSize, slot, pixels);
    // Whether a trace of the full-disclosure picture goes on from page row y - 1 into row y: two parts of the page
    // that meet there would both draw it.
    const auto crossed = [&](int y) {
        if (!fullDisclosure || fullDisclosure->traceRows.size() != std::size_t(kTraceLines))
            return false;
        const int above = map.SourceRow(y - 1), below = map.SourceRow(y);
        return above >= 0 && below >= 0 &&
               std::any_of(fullDisclosure->traceRows.begin(), fullDisclosure->traceRows.end(),
                           [&](const SSignalRows& rows) { return rows.top <= above && rows.bottom > below; });
    };
    // The rows drawn whole with the page's top and bottom end where no trace crosses, a little further in where
    // one does, so that the parts between draw none of their traces again.
    constexpr int kSeamReach = 128;
    for (int reach = 0; reach < kSeamReach && topEnd + 1 < bottomFrom && crossed(topEnd); ++reach)
        ++topEnd;
    for (int reach = 0; reach < kSeamReach && bottomFrom - 1 > topEnd && crossed(bottomFrom); ++reach)
        --bottomFrom;
    // The picture's rows that page rows [from, to) show: all of them, or those of a full-disclosure picture drawn
    // for them (rows first to the last one shown), on a picture of the pool given back after.
    struct SRows {
        QImage drawn;
        int first = 0;
        const QRgb* Row(const QImage* shown, int row) const {
            return reinterpret_cast<const QRgb*>(shown ? shown->constScanLine(row) : drawn.constScanLine(row - first));
        }
    };
    const auto pictureRows = [&](int from, int to) {
        SRows rows;
        if (!fullDisclosure)
            return rows;
        int first = -1, last = -1;
        for (int y = std::max(from, int(slot.top)); y < std::min(to, int(slot.bottom)); ++y)
            if (const int row = map.SourceRow(y); row >= 0) {
                first = first < 0 ? row : std::min(first, row);
                last = std::max(last, row);
            }
        if (first < 0)
            return rows;
        rows.first = first;
        rows.drawn = pool.Take(pixels.cx, last + 1 - first);
        for (int row = 0; row <= last - first; ++row) {
            auto* line = reinterpret_cast<QRgb*>(rows.drawn.scanLine(row));
            std::fill(line, line + pixels.cx, QRgb(0xFFFFFFFFu));
        }
        const CRect band(0, first, pixels.cx, last + 1);
        CDC dc;
        dc.AttachImage(&rows.drawn);
        dc.SetViewportOrg(0, -first);
        dc.IntersectClipRect(&band);
        DrawFullDisclosure(&dc, pixels, s, *fullDisclosure, &band);
        dc.DeleteDC();
        return rows;
    };
    const auto composeRow = [&](const SRows& rows, int y, QRgb* to) {
        if (const int row = map.SourceRow(y); row >= 0)
            map.ComposeRow(rows.Row(shown, row), y, to, pixels.cx);
    };
    // The page's rows [from, to), drawn as the page draws them, its picture put in at the page's step for it.
    // A full-disclosure page's bands come from the pool too (and go back to it once packed): the next page has the
    // same ones. The picture's rows are drawn over, the rows past the band's (on a taller picture) left unread.
    const auto drawRows = [&](int from, int to) {
        QImage rows = fullDisclosure ? pool.Take(pixels.cx, to - from) : PictureOnSystemPages(pixels.cx, to - from);
        if (rows.isNull())
            throw std::bad_alloc();
        uchar* const bits = rows.bits();
        const qsizetype stride = rows.bytesPerLine();
        SRows picture = pictureRows(from, to);
        CDC dc;
        dc.AttachImage(&rows);
        DrawPreparedPage(&dc, CRect(0, -from, pixels.cx, pixels.cy - from), prepared, p,
                         [&](CDC*, const CRect&, CBitmap*) {
                             for (int y = std::max(from, int(slot.top)); y < std::min(to, int(slot.bottom)); ++y)
                                 composeRow(picture, y, reinterpret_cast<QRgb*>(bits + (y - from) * stride));
                         });
        dc.DeleteDC();
        pool.Give(std::move(picture.drawn));
        return rows;
    };
    QImage top = drawRows(0, topEnd);
    QImage bottom = drawRows(bottomFrom, pixels.cy);
    // The rows between in parts of about this many, each with the picture's rows it shows drawn for it, a few parts
    // at once. A full-disclosure page's parts, of at most this many rows, end at their last row where no trace
    // crosses (at the most rows where traces cross all along): a trace crossing the edge of two parts is drawn for
    // both.
    constexpr int kPartRows = 256;
    constexpr std::ptrdiff_t kPartsAtOnce = 4;
    std::vector<int> starts = fullDisclosure ? std::vector<int>{0} : EvenPartStarts(int(pixels.cy), parts);
    if (fullDisclosure) {
        for (int from = topEnd; bottomFrom - from > kPartRows;) {
            int end = from + kPartRows;
            for (int y = end; y > from + kPartRows / 4; --y)
                if (!crossed(y)) {
                    end = y;
                    break;
                }
            starts.push_back(end);
            from = end;
        }
    }
    const int count = static_cast<int>(starts.size());
    const auto partEnd = [&](int i) {
        return i + 1 < count ? starts[static_cast<std::size_t>(i) + 1] : static_cast<int>(pixels.cy);
    };
    std::counting_semaphore<kPartsAtOnce> room(kPartsAtOnce);
    std::vector<int> partOf(static_cast<std::size_t>(pixels.cy));
    for (int i = 0; i < count; ++i)
        for (int y = starts[static_cast<std::size_t>(i)]; y < partEnd(i); ++y)
            partOf[static_cast<std::size_t>(y)] = i;
    std::vector<SRows> drawn(static_cast<std::size_t>(count));
    const bool everyColumn = map.EveryColumn();
    const int slotFrom = std::clamp(int(slot.left), 0, int(pixels.cx));
    const int slotTo = std::clamp(int(slot.right), slotFrom, int(pixels.cx));
    const auto runParts = [&](int n, const std::function<void(int)>& work) {
        RunInBands(
            n,
            [&](int i) {
                if (!fullDisclosure) {
                    work(i);
                    return;
                }
                room.acquire();
                struct SRelease {
                    std::counting_semaphore<kPartsAtOnce>& room;
                    ~SRelease() { room.release(); }
                } release{room};
                SRows& rows = drawn[static_cast<std::size_t>(i)];
                rows = pictureRows(std::max(topEnd, starts[static_cast<std::size_t>(i)]),
                                   std::min(bottomFrom, partEnd(i)));
                work(i);
                pool.Give(std::move(rows.drawn));
            },
            &threads);
    };
    SPackedPicture packed = PackPictureRows(
        pixels.cx, pixels.cy,
        [&](int y, QRgb* scratch) -> const QRgb* {
            if (y < topEnd)
                return reinterpret_cast<const QRgb*>(top.constScanLine(y));
            if (y >= bottomFrom)
                return reinterpret_cast<const QRgb*>(bottom.constScanLine(y - bottomFrom));
            // The white sheet where the picture leaves it (only beside the slot, where every column shows one).
            if (everyColumn && map.SourceRow(y) >= 0) {
                std::fill(scratch, scratch + slotFrom, QRgb(0xFFFFFFFFu));
                std::fill(scratch + slotTo, scratch + pixels.cx, QRgb(0xFFFFFFFFu));
            } else {
                std::fill(scratch, scratch + pixels.cx, QRgb(0xFFFFFFFFu));
            }
            composeRow(drawn[static_cast<std::size_t>(partOf[static_cast<std::size_t>(y)])], y, scratch);
            return scratch;
        },
        starts, runParts);
    if (fullDisclosure) {
        pool.Give(std::move(top));
        pool.Give(std::move(bottom));
    }
    return packed;
}

bool CReportDocument::WritePdf(const std::string& path) {
    ComputePageLayout();
    if (m_nTotalPages < 1)
        throw std::runtime_error("The report has no pages");
    m_nPhase = 1;
    const bool a4 = m_Options.PageSizeA4;
    const CSize pixels = a4 ? CSize(2478, 3507) : CSize(2550, 3300);
    const float s = float(pixels.cx) / (a4 ? 210.0f : 215.0f);
    CHaruErrors errors;
    CHaruDocument pdf(errors);
    if (!pdf.Get())
        throw std::runtime_error("error: cannot create PdfDoc object");
    const HPDF_Doc doc = pdf.Get();
    HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
    HPDF_Font font = HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding");
    errors.ThrowIfAny();

    // Each page is drawn and its pixels packed as the PDF image holds them (one byte a pixel for grey pages, a run
    // of one pixel, the white of the page, kept once), on several threads at once (threads kept for the report,
    // which keep their fonts from page to page); a thread of its own compresses them while the next pages are
    // drawn. The pages go into the document in their order, each as soon as it is compressed, the compressed bytes
    // kept in the document's temporary file until the file is saved. A page showing a picture (full disclosure, an
    // episode list, another module's page) has the picture's pixels put straight into its own as they are packed,
    // so the report holds one page-size picture at a time: the full-disclosure picture (reused page after page) or
    // the picture a page shows, or the picture of a page drawn whole; besides, the packed pixels of the pages being
    // compressed (three pages at most, and no more bytes than three grey pages unpacked). The pages and the file
    // are those of drawing and compressing one page after another. Compressing a page takes longer than drawing
    // it: three pages compress at once, so that the drawing seldom waits.
    const int bands = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    constexpr std::size_t kPagesCompressing = 3;
    constexpr std::size_t kSmallPagesBytes = std::size_t(6) << 20;
    CBandThreads bandThreads(bands - 1);
    CPicturePool pool;
    const std::size_t greyPage = static_cast<std::size_t>(pixels.cx) * static_cast<std::size_t>(pixels.cy);
    struct SPage {
        std::vector<std::string> texts;
        std::size_t bytes = 0;
        std::future<SCompressedPicture> compressed;
    };
    std::deque<SPage> compressing;
    std::size_t compressingBytes = 0;
    const auto placeOldest = [&] {
        SPage& done = compressing.front();
        const SCompressedPicture compressed = done.compressed.get();
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetSize(page, a4 ? HPDF_PAGE_SIZE_A4 : HPDF_PAGE_SIZE_LETTER, HPDF_PAGE_PORTRAIT);
        // One picture pixel is 0.24 point: 300 dots per inch.
        HPDF_Page_Concat(page, 0.24f, 0, 0, 0.24f, 0, 0);
        errors.ThrowIfAny();
        PlaceCompressedPicture(pdf, page, pixels.cy, 0, 0, compressed, errors);
        // The page's words over the picture, a line each, down the content area; a line wider than the page goes
        // on in the lines below it, so that no word lies beyond the page's edge, where readers of the text leave
        // it out.
        const float size = 3.0f * s;
        HPDF_Page_SetFontAndSize(page, font, size);
        const auto width = [&](const std::string& text) { return HPDF_Page_TextWidth(page, PdfText(text).c_str()); };
        int baseline = static_cast<int>(20 * s);
        for (const std::string& line : done.texts)
            for (const std::string& piece : PiecesWithin(line, float(pixels.cx) - 10 * s, width)) {
                WriteInvisibleText(page, font, size, pixels.cy, static_cast<int>(5 * s), baseline, piece);
                baseline += static_cast<int>(size * 1.2f);
            }
        errors.ThrowIfAny();
        compressingBytes -= done.bytes;
        compressing.pop_front();
    };
    for (int p = 1; p <= m_nTotalPages; ++p) {
        if (IsStopRequested())
            return false;
        m_nCurrentPage = p;
        SPage drawn;
        SPackedPicture packed;
        {
            const std::unique_ptr<SPreparedPage> prepared = PreparePage(pixels, p, s, true);
            drawn.texts = PageTexts(p);
            // Room for the pixels of this page, as if it were grey and did not pack. Three pages go on compressing
            // while this one is packed when they are small (full-disclosure pages), so that the compression, the
            // longer part, does not wait for the packing; otherwise two. A page showing another picture holds it
            // while it is packed: fewer bytes wait beside it.
            const bool holdsPicture = !prepared->fullDisclosure && prepared->page.Plot1 == HP_BITMAP;
            while (!compressing.empty() &&
                   (compressing.size() > kPagesCompressing ||
                    (compressing.size() == kPagesCompressing && compressingBytes > kSmallPagesBytes) ||
                    (holdsPicture && compressingBytes > kSmallPagesBytes / 2) ||
                    compressingBytes + greyPage > kPagesCompressing * greyPage))
                placeOldest();
            packed = PackPage(*prepared, p, pixels, s, bandThreads, pool, bands);
        }
        drawn.bytes = packed.PackedSize();
        drawn.compressed =
            std::async(std::launch::async, [packed = std::move(packed)]() { return CompressPicture(packed); });
        compressingBytes += drawn.bytes;
        compressing.push_back(std::move(drawn));
    }
    while (!compressing.empty())
        placeOldest();
    if (IsStopRequested())
        return false;
    m_nPhase = 2;
    pdf.SaveTo(path);
    m_nPhase = 3;
    return true;
}

int CReportDocument::GetProgress() const {
    switch (m_nPhase.load()) {
    case 1:
        return m_nTotalPages > 0 ? (m_nCurrentPage - 1) * 95 / m_nTotalPages : 0;
    case 2:
        return 95;
    case 3:
        return 100;
    default:
        return 0;
    }
}

std::string CReportDocument::GetOutputStatus() const {
    if (m_nPhase == 2)
        return "Saving pdf file";
    std::string text =
        "Printing page " + std::to_string(m_nCurrentPage.load()) + " of " + std::to_string(m_nTotalPages);
    if (m_nFirstFullDisclosure > 0 && m_nCurrentPage >= m_nFirstFullDisclosure &&
        m_nCurrentPage <= m_nLastFullDisclosure)
        text += " - Full Disclosure";
    return text;
}

} // namespace Velt::ReportMaker
