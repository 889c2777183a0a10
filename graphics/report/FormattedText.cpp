/*
 * Draws or measures a text with inline tags on a device context, and strips the tags from such a
 * text. CTokenReader parts the text into words and tags for both jobs, so drawing and stripping
 * agree on what counts as a tag. DrawFormattedText makes one pass: a tag changes only the state
 * kept between tokens (style bits, colour, position, a blank still due), and a word is measured,
 * placed and drawn under that state. CleanFormattedTxt copies what is not a tag and has its own
 * rule for the blanks around the tags it drops.
 */
#include "graphics/report/FormattedText.h"

#include <array>
#include <cctype>
#include <memory>
#include <vector>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

enum class ETag { Bold, Break, Italic, Font, Paragraph, Sub, Sup, Underline, Cell };

// A tag with attributes may carry text between its name and the '>'; one without must close right
// after its name to count as a tag. A block tag swallows the white space that follows it.
struct STagName {
    const char* name;
    ETag tag;
    bool attributes;
    bool block;
};

// Tried from the last row up, so that "br" wins over "b" and "strong", "sub" and "sup" over shorter names.
constexpr STagName kTags[] = {
    {"b", ETag::Bold, false, false},      {"br", ETag::Break, false, true},  {"em", ETag::Italic, false, false},
    {"font", ETag::Font, true, false},    {"i", ETag::Italic, false, false}, {"p", ETag::Paragraph, false, true},
    {"strong", ETag::Bold, false, false}, {"sub", ETag::Sub, false, false},  {"sup", ETag::Sup, false, false},
    {"u", ETag::Underline, false, false}, {"cell", ETag::Cell, true, false},
};

// The bits combine to a number from 0 to 31, which is the index into the 32 fonts of
// DrawFormattedText; a further style needs a larger array there.
constexpr int kBold = 1, kItalic = 2, kUnderline = 4, kSuperscript = 8, kSubscript = 16;
constexpr std::size_t kMostSavedColours = 8;

bool IsSpace(char c) {
    // The cast matters: isspace is undefined for negative values, which the bytes of UTF-8 letters
    // are where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Only the text is lowered, so the prefix must be given in lower case. A text that ends before the
// prefix does is no match.
bool StartsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i) {
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

// A token starts out as End, which is what Next returns when nothing but white space is left.
// Dropped is a closing tag with a name not in kTags: it shows nothing and changes no style, and
// its tag pointer stays null.
struct SToken {
    enum class EKind { Word, Tag, Dropped, End } kind = EKind::End;
    std::string text; // the word, or the whole tag
    const STagName* tag = nullptr;
    bool closing = false;
    bool spaceBefore = false;
};

// Keeps a reference to the text, which must outlive the reader and stay unchanged while it reads.
// Each token but End moves the position on by at least one character, so a loop over Next comes to
// an end.
class CTokenReader {
public:
    explicit CTokenReader(const std::string& text, std::size_t from = 0) : m_text(text), m_pos(from) {}

    std::size_t Position() const { return m_pos; }
    void SkipSpace() {
        while (m_pos < m_text.size() && IsSpace(m_text[m_pos]))
            ++m_pos;
    }

    SToken Next() {
        SToken token;
        const std::size_t before = m_pos;
        SkipSpace();
        token.spaceBefore = m_pos > before;
        if (m_pos >= m_text.size())
            return token;
        // When ReadTag says no it has touched neither the token nor the position, so the same '<'
        // is then read as the start of a word.
        if (m_text[m_pos] == '<' && ReadTag(token))
            return token;
        token.kind = SToken::EKind::Word;
        // The first character belongs to the word whatever it is. Without that, a '<' that starts
        // no tag would give an empty word and the reader would stand still.
        std::size_t end = m_pos + 1;
        if (m_text[m_pos] == '<') {
            // Not a tag: a word up to the next blank or angle bracket, a closing bracket included.
            while (end < m_text.size() && !IsSpace(m_text[end]) && m_text[end] != '<' && m_text[end] != '>')
                ++end;
            if (end < m_text.size() && m_text[end] == '>')
                ++end;
        } else {
            while (end < m_text.size() && !IsSpace(m_text[end]) && m_text[end] != '<')
                ++end;
        }
        token.text = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        return token;
    }

private:
    bool ReadTag(SToken& token) {
        const std::size_t start = m_pos;
        const bool closing = start + 1 < m_text.size() && m_text[start + 1] == '/';
        const std::size_t nameStart = start + (closing ? 2 : 1);
        std::size_t nameEnd = nameStart;
        // The name runs to a blank or an angle bracket, and a row of kTags matches when the name
        // begins with it: "<bold>" counts as "b". "<span>" matches no row and stays text, while
        // "</span>" is dropped.
        while (nameEnd < m_text.size() && !IsSpace(m_text[nameEnd]) && m_text[nameEnd] != '<' && m_text[nameEnd] != '>')
            ++nameEnd;
        const STagName* match = nullptr;
        if (nameEnd > nameStart) {
            for (auto it = std::rbegin(kTags); it != std::rend(kTags); ++it) {
                if (StartsWithNoCase(m_text, nameStart, it->name)) {
                    match = &*it;
                    break;
                }
            }
        }
        const bool endsAtName = nameEnd < m_text.size() && m_text[nameEnd] == '>';
        std::size_t end = 0;
        if (closing) {
            if (!endsAtName)
                return false;
            end = nameEnd + 1;
        } else if (match && !match->attributes) {
            if (!endsAtName)
                return false;
            end = nameEnd + 1;
        } else if (match) {
            // Runs to the '>', but stops before a '<' or at the end of the text: an unclosed font
            // tag in front of "<b>" ends there, and "<b>" is still read as a tag of its own.
            end = nameEnd;
            while (end < m_text.size() && m_text[end] != '>' && m_text[end] != '<')
                ++end;
            if (end < m_text.size() && m_text[end] == '>')
                ++end;
        } else {
            return false;
        }
        token.kind = match ? SToken::EKind::Tag : SToken::EKind::Dropped;
        token.tag = match;
        token.closing = closing;
        token.text = m_text.substr(start, end - start);
        m_pos = end;
        return true;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

// An attribute read where it must stand: right after the tag name and one blank (the 7th character of the tag).
bool Attribute(const std::string& tag, const char* name, std::string& value) {
    if (!StartsWithNoCase(tag, 6, name))
        return false;
    // The value is all the rest of the tag, its '>' included; the two parsers below cope with what
    // trails the number.
    value = tag.substr(6 + std::char_traits<char>::length(name));
    return true;
}

// Reads six hexadecimal digits after an optional quote and '#'; a missing or wrong digit counts as
// 0. "#FF8000" gives 255, 128, 0. The three-digit form is not widened: "#F80>" is read as F8, then
// 0 and '>', then nothing, so it gives 248, 0, 0.
COLORREF ParseColour(const std::string& value) {
    std::size_t i = 0;
    if (i < value.size() && (value[i] == '"' || value[i] == '\''))
        ++i;
    if (i < value.size() && value[i] == '#')
        ++i;
    int channels[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        for (int d = 0; d < 2; ++d, ++i) {
            const char ch = i < value.size() ? value[i] : '0';
            const int digit =
                std::isxdigit(static_cast<unsigned char>(ch))
                    ? (std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10)
                    : 0;
            channels[c] = channels[c] * 16 + digit;
        }
    }
    return RGB(channels[0], channels[1], channels[2]);
}

// A cell width of 1 to 100 percent; 0 for anything else.
int ParsePercent(const std::string& value) {
    std::size_t i = 0;
    while (i < value.size() && value[i] == ' ')
        ++i;
    long number = 0;
    bool digits = false;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        digits = true;
        number = number * 10 + (value[i] - '0');
        // Leaves before a long row of digits can overflow the number.
        if (number > 32767)
            return 0;
    }
    return digits && number >= 1 && number <= 100 ? static_cast<int>(number) : 0;
}

} // namespace

int DrawFormattedText(CDC* dc, const std::string& text, CRect* rect, unsigned format) {
    if (!dc)
        return 0;
    const CPoint origin = rect ? CPoint(rect->left, rect->top) : dc->GetCurrentPosition();
    int available = rect ? rect->Width() : std::max(0, dc->GetDeviceCaps(HORZRES) - origin.x);
    // Kept apart because available grows when a word is wider than the line, while cell
    // percentages refer to the rectangle as given.
    const int rectWidth = available;
    const bool measureOnly = (format & DT_CALCRECT) != 0;
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const bool wordBreak = (format & DT_WORDBREAK) != 0;
    // Each word is drawn in a rectangle reaching to the end of the line, so centring or right
    // alignment would move each word by itself. DT_NOPREFIX prints an '&' as it stands.
    const UINT drawFormat = ((format & ~(DT_CENTER | DT_RIGHT | DT_TABSTOP | DT_CALCRECT)) | DT_NOPREFIX);

    // The matching RestoreDC brings back the caller's font and colour, even after a font tag left
    // open. It has to run before the fonts below are destroyed, as one of them may be selected.
    const int saved = dc->SaveDC();
    const LOGFONT base =
        dc->GetCurrentFont() ? dc->GetCurrentFont()->LogFont() : CFont::FromStock(SYSTEM_FONT)->LogFont();
    // The height of a capital with a ring over it and a descender: a line holds every accent and tail.
    const int lineHeight = dc->GetTextExtent("\xC3\x85y").cy;
    std::array<std::unique_ptr<CFont>, 32> fonts;
    // No set of styles equals -1, so the first word selects a font in any case.
    int flags = 0, fontFlags = -1, spaceWidth = dc->GetTextExtent(" ").cx;
    std::vector<COLORREF> colours;
    const COLORREF initialColour = dc->GetTextColor();
    // Offsets from the origin, with y counted as a distance whichever way the lines run. cellLeft
    // is the part of the open cell's width not yet used up by words and blanks.
    int x = 0, y = 0, widest = 0, cellLeft = 0;
    bool pending = false, wordsDrawn = false, skipSpace = false;

    CTokenReader reader(text);
    for (;;) {
        const std::size_t tokenStart = reader.Position();
        SToken token = reader.Next();
        if (token.kind == SToken::EKind::End)
            break;
        // A run of blanks only sets a flag, which outlives inline tags: in "a <b>b" the blank is
        // laid out when the word "b" comes, in that word's font. Blanks before the first word are
        // not counted.
        if (token.spaceBefore && wordsDrawn && !skipSpace)
            pending = true;
        skipSpace = false;
        if (token.kind == SToken::EKind::Dropped)
            continue;
        if (token.kind == SToken::EKind::Tag) {
            const bool open = !token.closing;
            switch (token.tag->tag) {
            case ETag::Bold:
                // Styles are bits and not a nesting: one closing tag ends bold however many were
                // opened.
                flags = open ? flags | kBold : flags & ~kBold;
                break;
            case ETag::Italic:
                flags = open ? flags | kItalic : flags & ~kItalic;
                break;
            case ETag::Underline:
                flags = open ? flags | kUnderline : flags & ~kUnderline;
                break;
            case ETag::Sup:
                flags = open ? flags | kSuperscript : flags & ~kSuperscript;
                break;
            case ETag::Sub:
                flags = open ? flags | kSubscript : flags & ~kSubscript;
                break;
            case ETag::Break:
                if (open && !singleLine) {
                    y += lineHeight;
                    x = 0;
                }
                break;
            case ETag::Paragraph:
                if (open && !singleLine) {
                    // A paragraph moves one and a half lines down, so a line height of 20 gives
                    // 30; one that opens the text moves nothing.
                    if (tokenStart > 0 || token.spaceBefore)
                        y += lineHeight * 3 / 2;
                    x = 0;
                }
                break;
            case ETag::Font: {
                std::string value;
                if (open && Attribute(token.text, "color=", value)) {
                    if (colours.size() < kMostSavedColours) {
                        colours.push_back(dc->GetTextColor());
                        dc->SetTextColor(ParseColour(value));
                    }
                } else if (!open) {
                    // With nothing saved for this text, the colour it started with comes back.
                    dc->SetTextColor(colours.empty() ? initialColour : colours.back());
                    if (!colours.empty())
                        colours.pop_back();
                }
                break;
            }
            case ETag::Cell: {
                std::string value;
                if (open) {
                    const int percent = Attribute(token.text, "width=", value) ? ParsePercent(value) : 0;
                    cellLeft = static_cast<std::int16_t>(rectWidth * percent / 100);
                } else {
                    // Fills the cell up to its width: in a line of 600 a cell of 25 percent has
                    // 150, and words and blanks taking 90 leave 60 to add. A cell whose text is
                    // too wide has gone below 0 and adds nothing.
                    if (cellLeft > 0)
                        x += cellLeft;
                    cellLeft = 0;
                }
                break;
            }
            }
            if (token.tag->block) {
                pending = false;
                reader.SkipSpace();
                skipSpace = true;
            }
            continue;
        }

        // A word.
        if (flags != fontFlags) {
            // One font for each set of styles, made when a word first needs it. Weight, italic and
            // underline come from the tags alone, so a bold base font still prints plain words at
            // 400.
            if (!fonts[flags]) {
                LOGFONT lf = base;
                lf.lfWeight = (flags & kBold) ? 700 : 400;
                lf.lfItalic = (flags & kItalic) ? 1 : 0;
                lf.lfUnderline = (flags & kUnderline) ? 1 : 0;
                if (flags & (kSuperscript | kSubscript))
                    lf.lfHeight = lf.lfHeight * 7 / 10;
                fonts[flags] = std::make_unique<CFont>();
                fonts[flags]->CreateFontIndirect(&lf);
            }
            dc->SelectObject(fonts[flags].get());
            fontFlags = flags;
            spaceWidth = dc->GetTextExtent(" ").cx;
        }
        const int wordWidth = dc->GetTextExtent(token.text).cx;
        // A word wider than the line is not cut; it widens the line from here on, for the lines
        // after it too.
        available = std::max(available, wordWidth);
        // A line can break only at a blank, so "H<sub>2</sub>O" stays together. With 100
        // available, x at 80 and a blank of 5, a word of 15 still fits and one of 20 starts a new
        // line.
        if (pending) {
            x += spaceWidth;
            cellLeft -= spaceWidth;
            if (x + wordWidth > available) {
                if (wordBreak) {
                    y += lineHeight;
                    x = 0;
                } else {
                    available = x + wordWidth;
                }
            }
        }
        if (!measureOnly) {
            // With a negative origin the lines run towards smaller y; the rectangle returned after
            // measuring follows the same rule.
            auto lineRect = [&](int left) {
                return origin.y >= 0
                           ? CRect(origin.x + left, origin.y + y, origin.x + available, origin.y + y + lineHeight)
                           : CRect(origin.x + left, origin.y - y, origin.x + available, origin.y - y - lineHeight);
            };
            // DT_BOTTOM works only together with DT_SINGLELINE. It sets the smaller letters on the
            // bottom of the line, while superscript stays at the top.
            const UINT wordFormat = drawFormat | ((flags & kSubscript) ? DT_SINGLELINE | DT_BOTTOM : 0);
            // Other blanks are only stepped over, but an underlined one is drawn so that the
            // underline runs on between the words. After a line break x is 0 and the blank is left
            // out.
            if (pending && (flags & kUnderline) && x >= spaceWidth) {
                CRect gap = lineRect(x - spaceWidth);
                dc->DrawText(" ", &gap, wordFormat);
            }
            CRect wordRect = lineRect(x);
            dc->DrawText(token.text, &wordRect, wordFormat);
        }
        x += wordWidth;
        widest = std::max(widest, x);
        pending = false;
        wordsDrawn = true;
        cellLeft -= wordWidth;
    }

    dc->RestoreDC(saved);
    if (measureOnly && rect) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top >= 0 ? rect->top + y + lineHeight : rect->top - y - lineHeight;
    }
    return y;
}

// The rectangle is a copy, so a size measured with DT_CALCRECT does not reach the caller;
// DrawFormattedText hands it back.
void WriteFormattedText(CDC* dc, CRect rect, const std::string& text, unsigned format) {
    DrawFormattedText(dc, text, &rect, format);
}

void CleanFormattedTxt(std::string& text) {
    std::string clean;
    // Blanks after a dropped tag go with it until a block tag has been met.
    bool dropSpaceAfterTags = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // A line feed is not in this list: the reader skips it as white space and it is lost, so
        // "a\nb" becomes "ab".
        if (c == ' ' || c == '\t' || c == '\r') {
            clean += c;
            ++pos;
            continue;
        }
        CTokenReader reader(text, pos);
        const SToken token = reader.Next();
        if (token.kind == SToken::EKind::End)
            break;
        if (token.kind == SToken::EKind::Word) {
            // One character, the first of the word after the white space the reader skipped (line feeds too).
            const std::size_t wordStart = reader.Position() - token.text.size();
            clean += text[wordStart];
            pos = wordStart + 1;
            continue;
        }
        const bool block = token.tag && token.tag->block;
        if (block)
            dropSpaceAfterTags = false;
        // Block tags take the blanks after them in any case, other tags only until the first block
        // tag: "a <b> b" becomes "a b", but in "x<br> <b> y" the blank before "y" is kept.
        if (block || dropSpaceAfterTags)
            reader.SkipSpace();
        pos = reader.Position();
    }
    // Only now may the text change, since each reader above refers to it.
    text = clean;
}

} // namespace Velt::Graphics
