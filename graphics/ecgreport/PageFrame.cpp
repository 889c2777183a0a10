/*
 * Draws the header band, the footer band and the rows of text boxes of a report page onto a device
 * context. Header and footer both take their wording from ReportFrameTexts, which fills in the
 * page keys first and then passes the result to ResolveReportText. Both select pen and font
 * through a scope object before measuring, since the text sizes depend on the selected font. The
 * box row works apart from them: it shares out the band's width by percentages and resolves its
 * titles against the recording.
 */
#include "graphics/ecgreport/PageFrame.h"

#include "graphics/ecgreport/ReportCanvas.h"
#include "graphics/ecgreport/ReportTextKeys.h"
#include "graphics/report/ReportRect.h"
#include "vcore/ui/DrawBmp.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <filesystem>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

const char* const kUndefined = "---";
constexpr std::uintmax_t kMostHeaderBitmapBytes = 32u << 20;

// The pen, font and background mode of a band, put back when the band is drawn.
class CBandScope {
public:
    CBandScope(CDC* dc, int penWidth, int fontHeight, int weight) : m_pDC(dc), m_Pen(PS_SOLID, penWidth, 0) {
        const LOGFONT lf = ReportFont(fontHeight, weight, "Arial");
        m_Font.CreateFontIndirect(&lf);
        m_pOldPen = dc->SelectObject(&m_Pen);
        m_pOldFont = dc->SelectObject(&m_Font);
        m_nOldMode = dc->SetBkMode(TRANSPARENT);
    }
    // Puts the old font and pen back before the members are destroyed; a GDI object should not be
    // deleted while it is still selected into a device context.
    ~CBandScope() {
        m_pDC->SetBkMode(m_nOldMode);
        m_pDC->SelectObject(m_pOldFont);
        m_pDC->SelectObject(m_pOldPen);
    }

private:
    CDC* m_pDC;
    CPen m_Pen;
    CFont m_Font;
    CPen* m_pOldPen;
    CFont* m_pOldFont;
    int m_nOldMode;
};

// The locale constructor throws when the system cannot provide the named locale; the classic one
// then still gives a readable date instead of failing the page.
std::locale UserLocale() {
    try {
        return std::locale("");
    } catch (const std::exception&) {
        return std::locale::classic();
    }
}

} // namespace

std::string PageCounterText(const std::string& text, int pageIndex, std::size_t total) {
    std::string result = text;
    boost::algorithm::replace_all(result, "$PAGECURR$", std::to_string(pageIndex + 1));
    boost::algorithm::replace_all(result, "$PAGETOT$", std::to_string(total));
    return result;
}

// The format stands between the key and the next dollar sign: "$DATETIMENOW%d.%m.%Y$" is written
// with "%d.%m.%Y", and "$DATETIMENOW$" with the long default. Without a closing dollar sign the
// text comes back unchanged.
std::string ExpandDateTimeToken(const std::string& text, const boost::posix_time::ptime& now) {
    static const std::string kToken = "$DATETIMENOW";
    const std::size_t at = text.find(kToken);
    if (at == std::string::npos)
        return text;
    const std::size_t close = text.find('$', at + kToken.size());
    if (close == std::string::npos)
        return text;
    const std::string token = text.substr(at, close + 1 - at);
    const std::string format = close == at + kToken.size()
                                   ? "%A, %B %d, %Y, %H:%M:%S"
                                   : text.substr(at + kToken.size(), close - at - kToken.size());
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it with its last copy, so there is no
    // delete here.
    out.imbue(std::locale(UserLocale(), new boost::posix_time::time_facet(format.c_str())));
    out << now;
    std::string result = text;
    boost::algorithm::replace_all(result, token, out.str());
    return result;
}

CReportFrameTexts ReportFrameTexts(const CReportOptions& options, int pageIndex, Velt::Aecg::CAnnotatedECG* document,
                                   const boost::posix_time::ptime& now) {
    CReportFrameTexts texts;
    if (options.BitmapHeaderFileName.empty()) {
        std::string right = options.HeaderTextRight;
        // The key makes the page's title replace the whole right text, not just the key itself; a
        // page index outside the report leaves it empty.
        if (right.find("$REPORTTYPE$") != std::string::npos)
            right = pageIndex >= 0 && std::size_t(pageIndex) < options.Pages.size()
                        ? options.Pages[std::size_t(pageIndex)].Title
                        : "";
        texts.HeaderRight = ResolveReportText(right, nullptr, document, kUndefined);
        texts.HeaderLeft = ResolveReportText(options.HeaderTextLeft, nullptr, document, kUndefined);
    }
    texts.Counter = ResolveReportText(PageCounterText(options.FooterTextPageCounter, pageIndex, options.Pages.size()),
                                      nullptr, document, kUndefined);
    texts.Footer = ResolveReportText(ExpandDateTimeToken(options.FooterText, now), nullptr, document, kUndefined);
    return texts;
}

void PrintReportHeader(CDC* dc, CRect band, int pageIndex, const CReportOptions& options, float ppm,
                       Velt::Aecg::CAnnotatedECG* document) {
    // A band without height returns before the bitmap is looked at, so a missing file raises no
    // error there.
    if (!dc || band.bottom - band.top < 1)
        return;
    if (!options.BitmapHeaderFileName.empty()) {
        // The name comes from a template: only a regular file of a reasonable size is opened as an image.
        const std::string& file = options.BitmapHeaderFileName;
        std::error_code failure;
        const bool regular = std::filesystem::is_regular_file(file, failure);
        CBitmap bitmap;
        // The order matters: the size is asked for a regular file only, and the image is loaded
        // after the size has passed. A failed size query returns the largest value and sets
        // failure, so it ends in the error too.
        if (!regular || std::filesystem::file_size(file, failure) > kMostHeaderBitmapBytes || failure ||
            !bitmap.LoadBitmap(file))
            throw std::runtime_error("Cannot draw the header bitmap " + file);
        Velt::Core::DrawBmp(dc, &bitmap, &band);
        return;
    }
    CBandScope scope(dc, static_cast<int>(ppm * 0.5f), static_cast<int>(ppm * 7.0f), 700);
    dc->MoveTo(band.left, band.bottom);
    dc->LineTo(band.right, band.bottom);
    const CReportFrameTexts texts =
        ReportFrameTexts(options, pageIndex, document, boost::posix_time::microsec_clock::local_time());
    // Measured with the scope's font already selected; the height is taken off so that the text
    // rests on the line at the band's bottom.
    const CSize rightSize = dc->GetTextExtent(texts.HeaderRight);
    dc->TextOut(band.right - rightSize.cx, band.bottom - rightSize.cy, texts.HeaderRight);
    dc->TextOut(band.left, band.bottom - dc->GetTextExtent(texts.HeaderLeft).cy, texts.HeaderLeft);
}

void PrintReportFooter(CDC* dc, CRect band, int pageIndex, const CReportOptions& options, float ppm,
                       Velt::Aecg::CAnnotatedECG* document) {
    if (!dc || band.bottom - band.top < 1)
        return;
    CBandScope scope(dc, 2, static_cast<int>(ppm * 3.0f), 400);
    dc->MoveTo(band.left, band.top);
    dc->LineTo(band.right, band.top);
    const CReportFrameTexts texts =
        ReportFrameTexts(options, pageIndex, document, boost::posix_time::microsec_clock::local_time());
    dc->TextOut(band.right - dc->GetTextExtent(texts.Counter).cx, band.top, texts.Counter);
    dc->TextOut(band.left, band.top, texts.Footer);
}

void PrintReportCategoryRow(CDC* dc, CRect band, std::vector<CCategory>& categories, float ppm, const CECG& ecg,
                            Velt::Aecg::CAnnotatedECG* document) {
    const int n = static_cast<int>(categories.size());
    if (!dc || n == 0)
        return;
    const int top = ToPixel(band.top + 5.0 * ppm), bottom = ToPixel(band.bottom - 2.0 * ppm);
    // Pixels for one percent, after the n - 1 gaps of 2 * ppm are taken off. With three boxes, ppm
    // = 10 and a band 1000 wide, 960 pixels remain: unit is 9.6 and a box of 50 percent is 480
    // wide.
    const double unit = (band.right - band.left - double(ppm) * (2 * n - 2)) / 100.0;
    const int gap = ToPixel(2.0 * ppm);
    int previousRight = 0;
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        CCategory& category = categories[static_cast<std::size_t>(i)];
        if (category.PercentDimension() <= 0)
            continue;
        // Boxes follow the last one drawn, so a skipped category leaves no hole in the middle of
        // the row. If the first category is skipped, the first box drawn starts one gap in from
        // the band's edge.
        const int left = i == 0 ? band.left : (drawn ? previousRight + gap : band.left + gap);
        const int right = ToPixel(left + category.PercentDimension() * unit);
        // A copy, so that scaling to pixels leaves the category's own options as they are and the
        // next page does not scale them twice.
        CReportRectOptions box = category.Options();
        box.FontHeight = ToPixel(double(ppm) * box.FontHeight);
        box.PenWidth = ToPixel(double(ppm) * box.PenWidth * 0.25);
        const std::string title = ResolveReportText(category.Title(), &ecg, document, category.Undef());
        std::vector<std::string> lines = category.Items(document, ecg);
        DrawReportRect(dc, CRect(left, top, right, bottom), title.c_str(), &lines, &box, true);
        previousRight = right;
        drawn = true;
    }
}

} // namespace Velt::Graphics
