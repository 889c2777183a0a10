/*
 * Draws two parts of a report page: a frame with a title on its upper edge and lines of text
 * inside, and a table with a grid. Both measure their text in the font selected at that moment,
 * change the font step by step until the content fits, and only then draw, so a font that was
 * remade has to be selected before the next measurement. DrawReportRect can also wrap its lines
 * and grow the font again; DrawTable settles column widths by shrinking the cell and header fonts
 * in turn.
 */
#include "graphics/report/ReportRect.h"

#include "graphics/report/DrawingPrimitives.h"
#include "graphics/report/FormattedText.h"
#include "vcore/TextJoin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// Shrinking stops here (and growing at kLargestGrownHeight): every fitting loop ends even when the text cannot fit.
constexpr int kSmallestShrunkHeight = 40;
// Lines are wrapped, and the font grown again, only when the font left after shrinking is no
// taller than this; taller text is drawn in the lines it came in.
constexpr int kLargestWrappedHeight = 80;
constexpr int kLargestGrownHeight = 185;
constexpr char kBreakCharacters[] = " ,.;:\n\r";
constexpr char kBlankBreaks[] = " \n\r";

// A font of the stock system font's description with the given height, weight and face, kept selected by its owner.
class COwnedFont {
public:
    // Create replaces the CFont object, so a pointer taken from Font() before it must not be used
    // afterwards.
    COwnedFont(int height, int weight, const std::string& face) : m_weight(weight), m_face(face) { Create(height); }
    int Height() const { return m_height; }
    CFont* Font() { return m_font.get(); }
    // Recreates the font at another height; the caller selects it again.
    void Create(int height) {
        m_height = height;
        const LOGFONT lf = SystemFontWith(height, m_weight, m_face);
        m_font = std::make_unique<CFont>();
        m_font->CreateFontIndirect(&lf);
    }

private:
    int m_height = 0;
    int m_weight;
    std::string m_face;
    std::unique_ptr<CFont> m_font;
};

// One step smaller (towards zero, whichever the sign of the height); false when it cannot get smaller.
bool Shrink(COwnedFont& font, CDC* dc, int step = 0) {
    const int height = font.Height();
    if (std::abs(height) <= 1)
        return false;
    // The step has the sign of the height, so 12 goes to 11 and -12 to -11. A step handed in must
    // have that sign too, or the font would grow and a fitting loop would not end as meant.
    const int by = step != 0 ? step : (height > 0 ? 1 : -1);
    font.Create(height - by);
    // Selecting the new font here is what lets callers measure again straight after a call.
    dc->SelectObject(font.Font());
    return true;
}

// The text as the reader of the page sees it: tags take no room, so they must not count when a
// width is measured.
std::string Visible(const std::string& text, bool formatted) {
    if (!formatted)
        return text;
    std::string clean = text;
    CleanFormattedTxt(clean);
    return clean;
}

// Cuts a column's text into pieces no wider than width, at a blank or punctuation near the cut where there is one.
std::vector<std::string> WrapColumn(CDC* dc, std::string rest, int width, bool formatted) {
    std::vector<std::string> pieces;
    while (true) {
        std::string visible = Visible(rest, formatted);
        // An empty text gives one empty piece, so an empty line keeps its place among the wrapped
        // ones.
        if (dc->GetTextExtent(visible).cx <= width || rest.empty()) {
            pieces.push_back(rest);
            return pieces;
        }
        // The longest prefix that fits, found by halving (a prefix is never narrower than a shorter one), so that
        // a long line in a narrow column costs a few measurements a piece rather than one per character.
        std::size_t fitting = 0, tooLong = visible.size();
        // The prefix of length fitting fits and the one of length tooLong does not, throughout.
        // With ten characters of which six fit, the middles tried are 5, 7 and 6, and the loop
        // ends at 6 and 7.
        while (tooLong - fitting > 1) {
            const std::size_t middle = fitting + (tooLong - fitting) / 2;
            if (dc->GetTextExtent(visible.substr(0, middle)).cx <= width)
                fitting = middle;
            else
                tooLong = middle;
        }
        // The piece ends at the first blank or punctuation mark among the last five characters that fit (or at a
        // blank just after them: it is not seen), else at the last blank before them; a word is cut only where
        // there is none. A piece never runs past the width, so no text reaches the frame.
        std::size_t cut = std::string::npos;
        if (fitting >= 5) {
            // strchr also finds the zero that ends the set, so a zero character in the text has to
            // be ruled out separately.
            for (std::size_t p = fitting - 5; p <= fitting && p < rest.size() && cut == std::string::npos; ++p)
                if (std::strchr(p < fitting ? kBreakCharacters : kBlankBreaks, rest[p]) && rest[p] != '\0')
                    cut = p;
            // Position 0 is not tried: cutting at a leading blank would give a piece with nothing
            // to see.
            for (std::size_t p = fitting - 5; p-- > 1 && cut == std::string::npos;)
                if (std::strchr(kBlankBreaks, rest[p]) && rest[p] != '\0')
                    cut = p;
        }
        if (cut != std::string::npos) {
            // The break character stays with the piece. When eight characters of "hello world
            // again" fit, the search starts at the fourth and finds the blank after "hello";
            // "hello " is the piece and "world again" goes on.
            pieces.push_back(rest.substr(0, cut + 1));
            rest.erase(0, cut + 1);
            rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
        } else {
            // At least one character a piece, so that a column narrower than a character still ends.
            const std::size_t take = std::max<std::size_t>(fitting, 1);
            pieces.push_back(rest.substr(0, take));
            rest.erase(0, take);
        }
        // Without this test the next turn would add an empty piece after a text that was cut
        // exactly at its end.
        if (rest.empty())
            return pieces;
    }
}

// A tab parts a line into two columns, each wrapped to half the width and then paired row by row.
// One piece on the left and three on the right give "L\tr1", "\tr2" and "\tr3", so the right
// column stays in its place where the left has run out.
std::vector<std::string> WrapLines(CDC* dc, const std::vector<std::string>& lines, int width, bool formatted) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        // Marks where the rows of this line begin, as the right column's pieces are joined to them
        // and not to those of earlier lines.
        const std::size_t first = result.size();
        if (tab == std::string::npos) {
            for (std::string& piece : WrapColumn(dc, line, width, formatted))
                result.push_back(std::move(piece));
            continue;
        }
        for (std::string& piece : WrapColumn(dc, line.substr(0, tab), width / 2, formatted))
            result.push_back(std::move(piece));
        const std::vector<std::string> right = WrapColumn(dc, line.substr(tab + 1), width / 2, formatted);
        for (std::size_t k = 0; k < right.size(); ++k) {
            if (first + k < result.size())
                result[first + k] += "\t" + right[k];
            else
                result.push_back("\t" + right[k]);
        }
    }
    return result;
}

} // namespace

// With a font small enough for wrapping, the caller's lines are replaced by the wrapped ones, so a
// second call with the same vector starts from those pieces.
void DrawReportRect(CDC* dc, CRect frame, const char* title, std::vector<std::string>* lines,
                    const CReportRectOptions* options, bool centreVertically) {
    if (!dc)
        return;
    const CReportRectOptions defaults;
    const CReportRectOptions& o = options ? *options : defaults;
    {
        CPen pen(o.PenStyle, o.PenWidth, o.PenColor);
        CPen* oldPen = dc->SelectObject(&pen);
        // A shape other than 0 or 1 draws no frame; the title and the lines still appear.
        if (o.FrameShape == 0)
            dc->Rectangle(&frame);
        else if (o.FrameShape == 1)
            dc->RoundRect(frame.left, frame.top, frame.right, frame.bottom, 60, 60);
        dc->SelectObject(oldPen);
    }
    COwnedFont titleFont(o.FontHeight, 700, o.FontName);
    COwnedFont lineFont(o.FontHeight, 400, o.FontName);
    dc->SetTextColor(o.TextColor);

    CFont* oldFont = dc->SelectObject(titleFont.Font());
    const int oldMode = dc->SetBkMode(OPAQUE);
    const std::string titleText = Core::Join({" ", title ? title : "", " "});
    const CSize titleSize = dc->GetTextExtent(titleText);
    const int titleX = frame.left + (frame.right - frame.left) * 2 / 21;
    // Half the title's height lies above the upper edge, so the edge runs through its middle; the
    // white rectangle filled next hides the line behind the letters.
    const int titleY = frame.top - titleSize.cy / 2;
    dc->FillSolidRect(titleX, titleY, titleSize.cx, titleSize.cy, RGB(255, 255, 255));
    dc->TextOut(titleX, titleY, titleText);

    if (lines && !lines->empty()) {
        dc->SelectObject(lineFont.Font());
        auto height = [&](const std::string& line) { return static_cast<int>(dc->GetTextExtent(line).cy); };
        const CRect body(frame.left + 10, titleY + titleSize.cy + 10, frame.right - 10, frame.bottom - 10);
        const int available = body.Height();
        const int n = static_cast<int>(lines->size());
        auto canShrink = [&] { return std::abs(lineFont.Height()) > kSmallestShrunkHeight; };

        int lineHeight = height(lines->front());
        // The first test asks for one line more than there is, and once it fails the font shrinks
        // until the lines alone fit: nine lines of 50 in a height of 500 shrink one step, as ten
        // would fill it.
        if ((n + 1) * lineHeight >= available && canShrink()) {
            Shrink(lineFont, dc);
            lineHeight = height(lines->front());
            while (n * lineHeight > available && canShrink()) {
                Shrink(lineFont, dc);
                lineHeight = height(lines->front());
            }
        }
        // The font is shared, so one long line makes all of them smaller. A line still too wide at
        // the smallest height is left to the wrapping below.
        for (const std::string& line : *lines)
            while (dc->GetTextExtent(Visible(line, o.bFormattedText)).cx >= frame.Width() - 20 && canShrink())
                Shrink(lineFont, dc);

        if (std::abs(lineFont.Height()) <= kLargestWrappedHeight) {
            // Grow the font while the wrapped text still fits, then take the last size that did.
            const std::vector<std::string> original = *lines;
            // The search counts in absolute heights; the sign is put back each time the font is
            // made.
            const int sign = lineFont.Height() < 0 ? -1 : 1;
            int grown = std::abs(lineFont.Height());
            const int width = frame.Width() - 30;
            while (true) {
                ++grown;
                lineFont.Create(sign * grown);
                dc->SelectObject(lineFont.Font());
                // Each size wraps the original lines afresh, since pieces cut for another size
                // would keep breaks that no longer belong there.
                const std::vector<std::string> wrapped = WrapLines(dc, original, width, o.bFormattedText);
                const int wrappedHeight = height(wrapped.empty() ? std::string("I") : wrapped.front());
                // One spare line is asked for here as well. The font may not pass the height set
                // in the options, and the loop always ends one step beyond the size to take:
                // starting from 44, if 46 fits and 47 does not, it stops at 47 and 46 is used.
                if ((static_cast<int>(wrapped.size()) + 1) * wrappedHeight + body.top >= body.bottom ||
                    grown >= kLargestGrownHeight || grown > std::abs(o.FontHeight))
                    break;
            }
            lineFont.Create(sign * std::max(1, grown - 1));
            dc->SelectObject(lineFont.Font());
            *lines = WrapLines(dc, original, width, o.bFormattedText);
        }

        // Spacing comes from the first line that has text. If all lines are empty it stays 0, and
        // the test for lines that do not fit is skipped so as not to divide by it.
        int layoutHeight = 0;
        for (const std::string& line : *lines)
            if (!line.empty()) {
                layoutHeight = height(line);
                break;
            }
        const int total = static_cast<int>(lines->size()) * layoutHeight;
        int top = body.top;
        // With a body from 100 to 500 and 200 of text, half of the 200 left over goes above it and
        // the text starts at 200.
        if (centreVertically && available > total)
            top = std::max(static_cast<int>(body.top), body.top + (body.bottom - total - body.top) / 2);

        dc->SetBkMode(TRANSPARENT);
        const int half = body.Width() / 2;
        // Lines that do not fit even in the smallest font (a long review comment) are left out rather than written
        // over the frame and what lies below it; the last line written ends with "..." to show that the text goes
        // on.
        std::size_t shown = lines->size();
        // Only whole lines count: a space of 95 takes four lines of 20. Where not even one fits,
        // nothing is written.
        if (layoutHeight > 0 && top + static_cast<int>(shown) * layoutHeight > body.bottom)
            shown = static_cast<std::size_t>(std::max(0, (body.bottom - top) / layoutHeight));
        for (std::size_t i = 0; i < shown; ++i) {
            std::string line = (*lines)[i];
            if (i + 1 == shown && shown < lines->size()) {
                // Room for the dots, a whole character at a time (tags of formatted text are left whole).
                while (!o.bFormattedText && !line.empty() && dc->GetTextExtent(line + "...").cx > frame.Width() - 30) {
                    unsigned char last = 0;
                    // Takes away one UTF-8 character: bytes of the form 10xxxxxx continue a
                    // character, so the loop goes on until its first byte is gone too. For the two
                    // bytes C3 A9 it runs twice.
                    do {
                        last = static_cast<unsigned char>(line.back());
                        line.pop_back();
                    } while (!line.empty() && (last & 0xC0) == 0x80);
                }
                line += "...";
            }
            const int y = top + static_cast<int>(i) * layoutHeight;
            const std::size_t tab = line.find('\t');
            std::string left = line.substr(0, tab), right;
            if (tab != std::string::npos) {
                right = line.substr(tab);
                // The right column has a start of its own, so tabs are removed and not printed.
                right.erase(std::remove(right.begin(), right.end(), '\t'), right.end());
            }
            // Formatted text is written without DT_WORDBREAK, as WrapLines has already settled the
            // breaks; a second wrapping would write over the next line.
            auto write = [&](const std::string& text, int x, int columnRight) {
                if (o.bFormattedText)
                    WriteFormattedText(dc, CRect(x, y, columnRight, y + layoutHeight), text, 0);
                else
                    dc->TextOut(x, y, text);
            };
            write(left, body.left, tab == std::string::npos ? body.right : body.left + half);
            if (tab != std::string::npos)
                write(right, body.left + half, body.right);
        }
    }
    dc->SetBkMode(oldMode);
    // The caller's font goes back before titleFont and lineFont are destroyed at the end of the
    // function.
    dc->SelectObject(oldFont);
}

void DrawTable(CDC* dc, CRect rect, float pixelsPerMillimetre, std::vector<std::vector<std::string>> rows,
               std::string title, const CTableOptions* options) {
    if (!dc || rows.empty() || rect.right <= rect.left || rect.bottom <= rect.top || rows.front().empty())
        return;
    const std::size_t columns = rows.front().size();
    // A row with another number of cells means that no table is drawn at all; the code below
    // relies on equal rows when it indexes by column.
    for (const auto& row : rows)
        if (row.size() != columns)
            return;
    // Without a usable scale it is worked out from the device's width in pixels and millimetres,
    // or taken as 96 pixels to the inch, about 3.78 to the millimetre.
    if (pixelsPerMillimetre <= 0.0f) {
        const int millimetres = dc->GetDeviceCaps(HORZSIZE);
        pixelsPerMillimetre = millimetres > 0 ? float(dc->GetDeviceCaps(HORZRES)) / millimetres : 96.0f / 25.4f;
    }
    const int margin = static_cast<int>(pixelsPerMillimetre);
    dc->SetBkColor(RGB(255, 255, 255));
    dc->SetTextColor(RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);

    const CTableOptions o = options ? *options : CTableOptions();
    // Font sizes are in millimetres: a size of 4 at 3.78 pixels gives a height of 15, the fraction
    // being cut off.
    COwnedFont titleFont(static_cast<int>(o.TitleFontSize * pixelsPerMillimetre), o.TitleFontWeight, o.TitleFont);
    COwnedFont headerFont(static_cast<int>(o.HeaderFontSize * pixelsPerMillimetre), o.HeaderFontWeight, o.HeaderFont);
    COwnedFont cellFont(static_cast<int>(o.CellFontSize * pixelsPerMillimetre), o.CellFontWeight, o.CellFont);
    const int step = cellFont.Height() < 0 ? -1 : 1;
    CFont* oldFont = dc->SelectObject(headerFont.Font());

    int titleHeight = 0;
    if (!title.empty()) {
        dc->SelectObject(titleFont.Font());
        CSize size = dc->GetTextExtent(title);
        while (size.cx >= rect.Width() && Shrink(titleFont, dc, step))
            size = dc->GetTextExtent(title);
        const COLORREF oldColour = dc->SetTextColor(o.TitleTextColor);
        dc->TextOut(rect.left, rect.top, title);
        dc->SetTextColor(oldColour);
        titleHeight = size.cy;
        // From here on the rectangle is the room for the grid alone; it is a copy, so the caller's
        // stays as it was.
        rect.top += size.cy;
    }

    const int startWidth = o.bStretchColumns ? rect.Width() / static_cast<int>(columns) : 0;
    std::vector<int> widths(columns, startWidth);
    // Widens the columns to hold a row in the font selected now and returns their sum. It never
    // makes a column narrower, so widths must be reset before fitting again in a smaller font. A
    // text of 40 with a margin of 3 needs 46.
    auto fit = [&](const std::vector<std::string>& row, std::vector<int>& into) {
        if (row.size() != into.size())
            return 0;
        int total = 0;
        for (std::size_t c = 0; c < row.size(); ++c) {
            into[c] = std::max(into[c], static_cast<int>(dc->GetTextExtent(row[c]).cx) + 2 * margin);
            total += into[c];
        }
        return total;
    };

    const std::size_t firstData = o.bHeaderRows ? 1 : 0;
    std::vector<std::string> longestWords(columns);
    std::vector<std::string> headerTexts(columns);
    int headerLines = 1, headerHeight = 0;
    auto fitHeader = [&](std::vector<int>& into) {
        dc->SelectObject(headerFont.Font());
        return fit(longestWords, into);
    };
    if (o.bHeaderRows) {
        for (std::size_t c = 0; c < columns; ++c) {
            std::istringstream words(rows.front()[c]);
            int count = 0;
            // A header is broken at each blank, so its column need only hold the longest word:
            // "Net weight kg" takes three lines and the width of "weight". The header with the
            // most words sets the height for all.
            for (std::string word; words >> word;) {
                ++count;
                if (word.size() > longestWords[c].size())
                    longestWords[c] = word;
                headerTexts[c] += (count > 1 ? "\n" : "") + word;
            }
            headerLines = std::max(headerLines, count);
        }
        while (fitHeader(widths) > rect.Width() && Shrink(headerFont, dc, step))
            std::fill(widths.begin(), widths.end(), startWidth);
        headerHeight = headerLines * static_cast<int>(dc->GetTextExtent("I").cy);
    }

    const std::size_t dataRows = rows.size() - firstData;
    if (dataRows > 0) {
        dc->SelectObject(cellFont.Font());
        int cellHeight = dc->GetTextExtent(rows[firstData].front()).cy;
        // Each row takes one and a half times its text height, as in the drawing loop below; the
        // two factors have to stay the same for the table to fit.
        while (rect.Height() <= static_cast<int>(dataRows * (cellHeight * 1.5)) + headerHeight + titleHeight &&
               Shrink(cellFont, dc, step))
            cellHeight = dc->GetTextExtent(rows[firstData].front()).cy;

        // Cells and header share the column widths, so they are fitted in turn: the cell font
        // shrinks until the rows fit, the header words then widen the columns, and if that is too
        // much the header font gives up one step and the round starts again. It ends when all fits
        // or a font can get no smaller.
        for (;;) {
            std::vector<int> copy = widths;
            auto widest = [&] {
                dc->SelectObject(cellFont.Font());
                int most = 0;
                for (std::size_t r = firstData; r < rows.size(); ++r)
                    most = std::max(most, fit(rows[r], copy));
                return most;
            };
            int most = widest();
            while (most >= rect.Width() && Shrink(cellFont, dc, step)) {
                // Starts from zero and not from the equal shares, so the columns now follow the
                // cell texts alone.
                std::fill(copy.begin(), copy.end(), 0);
                most = widest();
            }
            widths = copy;
            if (!o.bHeaderRows)
                break;
            most = std::max(most, fitHeader(widths));
            if (most <= rect.Width() || !Shrink(headerFont, dc, step))
                break;
            fitHeader(widths);
            if (std::abs(cellFont.Height()) <= 1)
                break;
        }
        if (o.bHeaderRows) {
            dc->SelectObject(headerFont.Font());
            // The header font may have shrunk in the loop above, so the height worked out before
            // it no longer holds.
            headerHeight = headerLines * static_cast<int>(dc->GetTextExtent("I").cy);
        }
    }

    CPen pen(PS_SOLID, o.GridWidth, o.GridColor);
    CBrush headerBrush(o.HeaderBackColor), cellBrush(o.CellBackColor), alternateBrush(o.AlternateRowColor);
    CPen* oldPen = dc->SelectObject(&pen);
    CBrush* oldBrush = dc->SelectObject(&headerBrush);
    int y = rect.top;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool header = o.bHeaderRows && r == 0;
        int height = 0;
        if (header) {
            dc->SelectObject(headerFont.Font());
            dc->SetTextColor(o.HeaderTextColor);
            dc->SelectObject(&headerBrush);
            height = static_cast<int>(headerHeight * 1.5);
        } else {
            dc->SelectObject(cellFont.Font());
            dc->SetTextColor(o.CellTextColor);
            // The header counts as row 0, so below a header the first row of data has the
            // alternate colour, and without one the second.
            dc->SelectObject(o.bAlternateRows && r % 2 == 1 ? &alternateBrush : &cellBrush);
            height = static_cast<int>(dc->GetTextExtent("I").cy * 1.5);
        }
        int x = rect.left;
        for (std::size_t c = 0; c < columns; ++c) {
            const CRect cell(x, y, x + widths[c], y + height);
            dc->Rectangle(&cell);
            // Moves the text down by a quarter of the cell: a line of 20 makes a cell of 30, and
            // the text begins 7 below its top.
            CRect textRect(cell.left, cell.top + height / 4, cell.right, cell.bottom);
            // Header texts hold a line feed between words, which DrawText turns into lines, each
            // centred in the column.
            dc->DrawText(header ? headerTexts[c] : rows[r][c], &textRect, DT_CENTER | DT_NOPREFIX);
            x = cell.right;
        }
        y += height;
    }
    // The pen and the brushes are local, so the caller's are selected again before these are
    // destroyed; the same goes for the font.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldFont);
}

} // namespace Velt::Graphics
