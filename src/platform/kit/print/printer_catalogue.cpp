#include "platform/kit/print/printer_catalogue.h"

#include <chrono>
#include <optional>
#include <utility>

#include <QPrinter>
#include <QPrinterInfo>

namespace kit {
namespace {

// The installed printers, asked of CUPS and kept for a few seconds: a print job asks for the
// list several times, and a run of vouchers makes a printer object for each one, each question
// a round trip to the server. A printer added or removed shows within the keep, and at once to
// a question for a name the kept list lacks (Renew).
class SystemPrinterCatalogue final : public PrinterCatalogue {
 public:
  QStringList Names() const override {
    Refresh();
    return names_;
  }
  QString DefaultName() const override {
    Refresh();
    return default_name_;
  }
  std::unique_ptr<QPrinter> Open(const QString& name) const override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull()) return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    if (!printer->isValid()) return nullptr;
    printer->setFullPage(true);
    return printer;
  }
  void Renew() const override { asked_ = false; }

 private:
  void Refresh() const {
    const auto now = std::chrono::steady_clock::now();
    if (asked_ && now - asked_at_ < std::chrono::milliseconds(kPrinterListKeepMs)) return;
    names_ = QPrinterInfo::availablePrinterNames();
    default_name_ = QPrinterInfo::defaultPrinterName();
    asked_at_ = now;
    asked_ = true;
  }

  mutable bool asked_ = false;
  mutable std::chrono::steady_clock::time_point asked_at_;
  mutable QStringList names_;
  mutable QString default_name_;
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

bool ListsPrinter(const QString& name) {
  if (Printers().Names().contains(name)) return true;
  Printers().Renew();
  return Printers().Names().contains(name);
}

bool SelectPrinterName(const QString& name) {
  if (!ListsPrinter(name)) return false;
  State().selected = name;
  return true;
}

}  // namespace kit
