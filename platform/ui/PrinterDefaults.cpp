/*
 * Keeps the selected printer settings in one optional value and gets the system's default printer
 * from a replaceable source. SelectPrinter fills the value, GetPrinterDeviceDefaults prefers it to
 * the source, and ApplyPrinterDefaults carries it over to a QPrinter without asking the source.
 */
#include "platform/ui/PrinterDefaults.h"

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

namespace Velt::Platform {
namespace {

std::optional<CPrinterDefaults> SystemDefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return std::nullopt;
    const QPrinter printer(info);
    CPrinterDefaults defaults;
    defaults.printerName = info.printerName().toStdString();
    defaults.orientation =
        printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    return defaults;
}

// Created on first use, so it is ready even for a call made while other statics are still being
// initialised.
DefaultPrinterSource& Source() {
    static DefaultPrinterSource source = SystemDefaultPrinter;
    return source;
}

std::optional<CPrinterDefaults>& Selected() {
    static std::optional<CPrinterDefaults> selected;
    return selected;
}

} // namespace

void SetDefaultPrinterSource(DefaultPrinterSource source) {
    Source() = source ? std::move(source) : DefaultPrinterSource(SystemDefaultPrinter);
}

BOOL CWinApp::GetPrinterDeviceDefaults(CPrinterDefaults& defaults) const {
    if (Selected()) {
        defaults = *Selected();
        return TRUE;
    }
    // The source is asked again on each call, so a changed system default is noticed as long as
    // nothing is selected.
    std::optional<CPrinterDefaults> system = Source()();
    if (!system)
        return FALSE;
    defaults = std::move(*system);
    return TRUE;
}

void CWinApp::SelectPrinter(const CPrinterDefaults& defaults) {
    Selected() = defaults;
}

void ApplyPrinterDefaults(QPrinter& printer) {
    const std::optional<CPrinterDefaults>& selected = Selected();
    if (!selected)
        return;
    const QString name = QString::fromStdString(selected->printerName);
    // An empty name, the current name or a printer not installed here leaves the printer as it is;
    // the orientation below is applied all the same.
    if (!name.isEmpty() && name != printer.printerName() && !QPrinterInfo::printerInfo(name).isNull())
        printer.setPrinterName(name);
    if (selected->orientation == DMORIENT_LANDSCAPE)
        printer.setPageOrientation(QPageLayout::Landscape);
    else if (selected->orientation == DMORIENT_PORTRAIT)
        printer.setPageOrientation(QPageLayout::Portrait);
}

void ResetPrinterDefaults() {
    Selected().reset();
}

} // namespace Velt::Platform
