#pragma once
// A small inline markup for report texts: <b>/<strong> bold, <i>/<em> italic, <u> underline, <sup>, <sub>,
// <font color=#RRGGBB>, <br> line break, <p> paragraph and <cell width=N> (N percent of the line) for columns. Tag
// names match by their beginning and without regard to case; anything that is not a tag is text.

#include "platform/gdi/DC.h"

#include <string>

namespace Velt::Graphics {

// Draws the text with its top-left corner at the rectangle's, lines as wide as the rectangle, breaking between
// words with DT_WORDBREAK; DT_SINGLELINE ignores line breaks and paragraphs, DT_CALCRECT only measures.
void WriteFormattedText(Velt::Platform::CDC* dc, Velt::Platform::CRect rect, const std::string& text, unsigned format);

// The engine beneath: returns the offset of the last line from the origin. With DT_CALCRECT and a rectangle it sets
// the rectangle's right to left + the widest line and its bottom below the last line. Without a rectangle the origin
// is the context's current position. 0 for a null context.
int DrawFormattedText(Velt::Platform::CDC* dc, const std::string& text, Velt::Platform::CRect* rect, unsigned format);

// Removes the tags (and the line feeds and blanks that go with them) in place, for measuring or showing plain text.
void CleanFormattedTxt(std::string& text);

} // namespace Velt::Graphics
