#pragma once
// Checks of windows as a person sees them, shared by the window tests and the smoke test: texts that do not fit
// their controls in the controls' own fonts, and where a window stands against its owner and the screen.

#include <string>
#include <vector>

class QWidget;

namespace Velt::TestSupport {

// Every static text, push button, check box, radio button and group-box title inside the window (those a person
// can see: hidden controls are left out) whose rectangle is narrower or lower than its text needs in its font, as
// the widget style lays the text out. One line per such control ("<kind> "<text>": needs WxH, has WxH"); empty when
// every text fits.
std::vector<std::string> TextsThatDoNotFit(const QWidget& window);

// Every column heading and every cell of the report-style lists inside the window (tree widgets with their
// headings shown, hidden ones left out), and every item of its list boxes, that is narrower than its text needs in
// its font with the style's margins: the heading, cell or item a person sees cut or ending in "...". One line per
// such text ("heading "<text>": needs W, has W", "cell r,c "<text>": ..." or "item r "<text>": ..."); empty when
// every text fits. A cell whose tooltip is its whole text counts as fitting.
std::vector<std::string> ListTextsThatDoNotFit(const QWidget& window);

// Every control inside the window (buttons, group boxes, texts, edits, combo boxes, lists and tables, sliders,
// and the windows of the layer) that a person sees lying over a sibling control, or standing out of its parent's
// rectangle, within a pixel. A group box may hold controls, a scroll area's contents may be larger than the
// area, and a plain window that holds controls (a toolbar) may reach past its parent where it shows nothing. One line
// per pair or control ("<a> over <b>", "<a> out of <parent>"); empty when nothing overlaps.
std::vector<std::string> ControlsThatOverlap(const QWidget& window);

// What is wrong with a top-level window as shown: not visible, empty, not wholly inside the screen's work area, or
// not centred on its owner's window (on the work area when owner is null), within a few pixels. Empty when nothing.
std::vector<std::string> PlacementProblems(const QWidget& window, const QWidget* owner);

// The lines of a list, one a line, for a test's failure message.
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace Velt::TestSupport
