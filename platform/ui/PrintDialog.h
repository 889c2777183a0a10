#pragma once
// The print dialog: chooses a printer and its settings into a QPrinter, through the print answerer in tests.
// CreatePrinterDC gives a device context that draws on the chosen printer (IsPrinting is true). The dialog starts
// with the application's printer settings (PrinterDefaults.h).

#include "platform/gdi/DC.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/WinMessages.h"

#include <memory>
#include <string>

class QPrinter;

namespace Velt::Platform {

class CWnd;

inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
inline constexpr DWORD PD_RETURNDC = 0x00000100;

class CPrintDialog {
public:
    explicit CPrintDialog(BOOL printSetupOnly, DWORD flags = 0, CWnd* parent = nullptr);
    virtual ~CPrintDialog();

    virtual INT_PTR DoModal();
    std::string GetDeviceName() const;
    QPrinter& Printer() { return *m_pPrinter; }
    // A context on the printer; the caller begins and ends the document through the painter it draws with.
    std::unique_ptr<CDC> CreatePrinterDC();
    DWORD Flags() const { return m_dwFlags; }

private:
    std::unique_ptr<QPrinter> m_pPrinter;
    DWORD m_dwFlags;
    bool m_bSetupOnly;
    CWnd* m_pParent;
};

} // namespace Velt::Platform
