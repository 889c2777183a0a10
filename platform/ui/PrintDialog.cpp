/*
 * Sets up one QPrinter, either through an installed print answerer or through Qt's print dialog.
 * The object owns that printer: DoModal changes it in place, and the device name and the drawing
 * context come from the same printer afterwards. Keep the object alive while a context from
 * CreatePrinterDC is drawing.
 */
#include "platform/ui/PrintDialog.h"

#include "platform/ui/Application.h"
#include "platform/ui/PrinterDefaults.h"
#include "platform/ui/Wnd.h"

#include <QPrintDialog>
#include <QPrinter>

namespace Velt::Platform {

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent)
    : m_pPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_dwFlags(flags),
      m_bSetupOnly(printSetupOnly != 0), m_pParent(parent) {
    ApplyPrinterDefaults(*m_pPrinter);
}

CPrintDialog::~CPrintDialog() = default;

INT_PTR CPrintDialog::DoModal() {
    // Asked before the display check, so an answered dialog also works on a headless platform.
    if (const PrintAnswer* answer = CurrentPrintAnswer())
        return (*answer)(*this);
    RequireDisplayFor("The print dialog");
    QPrintDialog dialog(m_pPrinter.get(), m_pParent ? m_pParent->Widget() : DefaultOwnerWindow());
    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    // The flags only take options away: PD_NOPAGENUMS clears PrintPageRange and leaves the others
    // as they were.
    if (m_dwFlags & PD_NOSELECTION)
        options &= ~QAbstractPrintDialog::PrintSelection;
    if (m_dwFlags & PD_NOPAGENUMS)
        options &= ~QAbstractPrintDialog::PrintPageRange;
    if (m_dwFlags & PD_HIDEPRINTTOFILE)
        options &= ~QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    return ExecCentred(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}

std::string CPrintDialog::GetDeviceName() const {
    return m_pPrinter->printerName().toStdString();
}

std::unique_ptr<CDC> CPrintDialog::CreatePrinterDC() {
    auto dc = std::make_unique<CDC>();
    dc->AttachDevice(m_pPrinter.get(), true);
    return dc;
}

} // namespace Velt::Platform
