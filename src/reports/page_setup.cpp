/*
 * Lets the user pick paper, orientation and margins for an XPrinter in Qt's page setup dialog,
 * starting from the printer's current layout. It writes the choice back as the printer's settings,
 * with lengths in tenths of a millimetre. On cancel it answers false and leaves the settings
 * untouched.
 */
#include "reports/page_setup.h"

#include <cmath>
#include <memory>

#include <QPageSetupDialog>
#include <QPrinter>

#include "platform/kit/print/printer_catalogue.h"
#include "platform/kit/print/x_printer.h"

namespace {

// For example, 210 mm becomes 2100 and 4.96 mm becomes 50.
xbase::Value Tenths(double millimetres) { return xbase::Value::Integer(std::lround(millimetres * 10)); }

}  // namespace

bool PageSetup(kit::XPrinter& printer, QWidget* parent) {
  std::unique_ptr<QPrinter> device = kit::Printers().Open(kit::SelectedPrinterName());
  if (device == nullptr) {
    // Without a printer the pages still go to the preview and to PDF files: their paper is chosen
    // all the same.
    device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setOutputFormat(QPrinter::PdfFormat);
  }
  device->setFullPage(true);
  device->setPageLayout(printer.PageLayout());
  QPageSetupDialog dialog(device.get(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QPageLayout layout = device->pageLayout();
  const QPageSize size = layout.pageSize();
  const int code = size.windowsId();
  // A standard size with a Windows paper code is stored by that code, and width and length are
  // zeroed. A custom or codeless size stores its dimensions and leaves nPaperSizeType as it was.
  if (size.id() != QPageSize::Custom && code > 0) {
    printer.Set("nPaperSizeType", xbase::Value::Integer(code));
    printer.Set("nPaperWidth", xbase::Value::Integer(0));
    printer.Set("nPaperLength", xbase::Value::Integer(0));
  } else {
    const QSizeF millimetres = size.size(QPageSize::Millimeter);
    printer.Set("nPaperWidth", Tenths(millimetres.width()));
    printer.Set("nPaperLength", Tenths(millimetres.height()));
  }
  // Landscape is stored as 2 and any other orientation as 1.
  printer.Set("nOrientation", xbase::Value::Integer(layout.orientation() == QPageLayout::Landscape ? 2 : 1));
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  printer.Set("nLeftMargin", Tenths(margins.left()));
  printer.Set("nTopMargin", Tenths(margins.top()));
  printer.Set("nRightMargin", Tenths(margins.right()));
  printer.Set("nBottomMargin", Tenths(margins.bottom()));
  return true;
}
