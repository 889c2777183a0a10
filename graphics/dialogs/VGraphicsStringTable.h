#pragma once
// The library's own texts (toolbar tooltips, the unit words of the toolbar's combos, the start-position text of the
// ECG container, messages of the display option pages) in English, Danish, Finnish, Norwegian and Swedish, and the
// one language setting of the process that picks among them. The language is a Windows primary language identifier
// (9 English, 6 Danish, 11 Finnish, 20 Norwegian, 29 Swedish); it is English until somebody sets another.

#include "vcore/TranslationTable.h"

#include <string>

namespace Velt::Graphics {

void SetGlobalLanguage(unsigned short language);
unsigned short GetGlobalLanguage();

// The table, filled once; every call selects the current global language, so a change shows at the next lookup.
// A text that the selected language lacks comes in English.
class CVGraphicsStringTable : public Velt::Core::CLanguageTable {
public:
    CVGraphicsStringTable();
    ~CVGraphicsStringTable() override = default;
};

CVGraphicsStringTable& GetGraphicsStringTable();

// The text of id in the global language; "$$NOT_FOUND$$" when the table has none to give.
std::string LoadGraphicsString(unsigned id);

// Ids of the texts the viewer asks for.
namespace GraphicsText {
inline constexpr unsigned kToggleRepresentativeBeat = 413;
inline constexpr unsigned kToggleSuperimposition = 414;
inline constexpr unsigned kToggleSingleMultiLine = 415;
inline constexpr unsigned kToggleAnnotations = 416;
inline constexpr unsigned kTimeCaliper = 417;
inline constexpr unsigned kVoltageCaliper = 418;
inline constexpr unsigned kDisplayOptions = 420;
inline constexpr unsigned kLead = 421;
inline constexpr unsigned kLeads = 422;
inline constexpr unsigned kSecond = 423;
inline constexpr unsigned kSeconds = 424;
inline constexpr unsigned kMilliVolt = 425;
inline constexpr unsigned kMilliVolts = 426;
inline constexpr unsigned kSettingsDialog = 459;
inline constexpr unsigned kECGReport = 460;
inline constexpr unsigned kModifyLeads = 844;
inline constexpr unsigned kModifySeconds = 845;
inline constexpr unsigned kModifyMilliVolts = 846;
inline constexpr unsigned kVerticalShift = 847;
inline constexpr unsigned kModifyVerticalShift = 848;
inline constexpr unsigned kHorizontalShift = 849;
inline constexpr unsigned kModifyHorizontalShift = 850;
inline constexpr unsigned kStartingPos = 851;
inline constexpr unsigned kLongLead = 852;
inline constexpr unsigned kLongLeads = 853;
} // namespace GraphicsText

} // namespace Velt::Graphics
