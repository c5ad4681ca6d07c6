#include "reports/page_setup.h"

#include <cmath>
#include <memory>

#include <QPageSetupDialog>
#include <QPrinter>

#include "platform/kit/print/printer_catalogue.h"
#include "platform/kit/print/x_printer.h"

bool PageSetup(kit::XPrinter& printer, QWidget* parent) {
  std::unique_ptr<QPrinter> device = kit::Printers().Open(kit::SelectedPrinterName());
  if (device == nullptr) return false;
  device->setPageLayout(printer.PageLayout());
  QPageSetupDialog dialog(device.get(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QPageLayout layout = device->pageLayout();
  const QPageSize size = layout.pageSize();
  const int code = size.windowsId();
  if (size.id() != QPageSize::Custom && code > 0) {
    printer.Set("nPaperSizeType", xbase::Value::Integer(code));
    printer.Set("nPaperWidth", xbase::Value::Integer(0));
    printer.Set("nPaperLength", xbase::Value::Integer(0));
  } else {
    const QSizeF millimetres = size.size(QPageSize::Millimeter);
    printer.Set("nPaperWidth", xbase::Value::Integer(std::lround(millimetres.width() * 10)));
    printer.Set("nPaperLength", xbase::Value::Integer(std::lround(millimetres.height() * 10)));
  }
  printer.Set("nOrientation", xbase::Value::Integer(layout.orientation() == QPageLayout::Landscape ? 2 : 1));
  return true;
}
