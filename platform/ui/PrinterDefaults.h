#pragma once
// The application's printer: the printer a print dialog or a print started from the application begins with, and
// the orientation it prints in. Until something selects settings of its own the application prints on the system's
// default printer in that printer's own orientation. One store for the whole program; GUI thread only.

#include "platform/gdi/WinTypes.h"

#include <functional>
#include <optional>
#include <string>

class QPrinter;

namespace Velt::Platform {

// Orientation codes of the printer settings.
inline constexpr short DMORIENT_PORTRAIT = 1;
inline constexpr short DMORIENT_LANDSCAPE = 2;

struct CPrinterDefaults {
    std::string printerName;
    short orientation = DMORIENT_PORTRAIT;
    bool operator==(const CPrinterDefaults&) const = default;
};

// Where the system's default printer comes from: nothing when there is no printer. The standard source asks Qt's
// printer list; tests install their own. An empty function puts the standard one back.
using DefaultPrinterSource = std::function<std::optional<CPrinterDefaults>()>;
void SetDefaultPrinterSource(DefaultPrinterSource source);

// The part of the application object that owns the printer settings. The program's application derives from it;
// all instances share the one store.
class CWinApp {
public:
    virtual ~CWinApp() = default;
    // The settings printing starts with: the selected ones, else those of the system's default printer. FALSE, with
    // defaults untouched, when nothing was selected and there is no default printer.
    BOOL GetPrinterDeviceDefaults(CPrinterDefaults& defaults) const;
    // Makes these the application's printer settings.
    void SelectPrinter(const CPrinterDefaults& defaults);
};

// Sets a printer that is being set up to the application's selected settings: the orientation (when it is one of
// the two codes), and the printer when it is installed here. Nothing changes when nothing was selected.
void ApplyPrinterDefaults(QPrinter& printer);

// Forgets the selected settings (tests, a restart of the program).
void ResetPrinterDefaults();

} // namespace Velt::Platform
