#include "platform/kit/print/printer_catalogue.h"

#include <optional>

#include <QPrinter>
#include <QPrinterInfo>

namespace kit {
namespace {

class SystemPrinterCatalogue final : public PrinterCatalogue {
 public:
  QStringList Names() const override { return QPrinterInfo::availablePrinterNames(); }
  QString DefaultName() const override { return QPrinterInfo::defaultPrinterName(); }
  std::unique_ptr<QPrinter> Open(const QString& name) const override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return nullptr;
    printer->setFullPage(true);
    return printer;
  }
};

struct CatalogueState {
  std::unique_ptr<PrinterCatalogue> catalogue;
  std::optional<QString> selected;  // unset until first asked
};

CatalogueState& State() {
  static CatalogueState state;
  return state;
}

QString StartingPrinter(const PrinterCatalogue& catalogue) {
  const QStringList names = catalogue.Names();
  const QString fallback = catalogue.DefaultName();
  if (!fallback.isEmpty() && names.contains(fallback)) return fallback;
  return names.isEmpty() ? QString() : names.front();
}

}  // namespace

std::unique_ptr<PrinterCatalogue> NewSystemPrinterCatalogue() { return std::make_unique<SystemPrinterCatalogue>(); }

int PdfPrinterPosition(const QStringList& names) {
  for (int index = 0; index < names.size(); ++index) {
    if (names[index].toUpper().contains(QStringLiteral("PDF"))) return index + 1;
  }
  return 0;
}

const PrinterCatalogue& Printers() {
  CatalogueState& state = State();
  if (!state.catalogue) state.catalogue = NewSystemPrinterCatalogue();
  return *state.catalogue;
}

void SetPrinterCatalogue(std::unique_ptr<PrinterCatalogue> catalogue) {
  State().catalogue = std::move(catalogue);
  State().selected.reset();
}

QString SelectedPrinterName() {
  CatalogueState& state = State();
  if (!state.selected) state.selected = StartingPrinter(Printers());
  return *state.selected;
}

bool SelectPrinterName(const QString& name) {
  if (!Printers().Names().contains(name)) return false;
  State().selected = name;
  return true;
}

}  // namespace kit
