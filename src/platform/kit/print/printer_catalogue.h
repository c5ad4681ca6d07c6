#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QPrinter;

namespace kit {

// Where printers come from: the installed ones (CUPS, through QPrinterInfo) unless a test puts
// its own in place.
class PrinterCatalogue {
 public:
  virtual ~PrinterCatalogue() = default;
  // The printers' names, in the order printer positions count them.
  virtual QStringList Names() const = 0;
  // The system's default printer, "" when none is set.
  virtual QString DefaultName() const = 0;
  // A device for the printer `name`, full page, or nullptr when it cannot be opened.
  virtual std::unique_ptr<QPrinter> Open(const QString& name) const = 0;
  // Forgets what the catalogue keeps of the system: the next question asks it again.
  virtual void Renew() const {}
};

// The installed printers. The list and the default are asked of CUPS and kept for a few
// seconds at most (kPrinterListKeepMs).
std::unique_ptr<PrinterCatalogue> NewSystemPrinterCatalogue();
inline constexpr int kPrinterListKeepMs = 3000;

// The position (1-based) in `names` of the first printer whose name, in upper case, holds
// "PDF" (a PDF print queue); 0 when there is none.
int PdfPrinterPosition(const QStringList& names);

// The catalogue in use (the installed printers until SetPrinterCatalogue).
const PrinterCatalogue& Printers();
// Puts `catalogue` in place (nullptr: the installed printers again) and starts the selection
// over at its default printer.
void SetPrinterCatalogue(std::unique_ptr<PrinterCatalogue> catalogue);

// The selected printer belongs to the process: every printer object, and every later job, uses
// it. It starts at the catalogue's default printer (or its first, when it names no default
// that it lists), "" when there is no printer.
QString SelectedPrinterName();
// Whether the catalogue lists `name`. A name its kept list lacks (a printer added since, or one
// a setting names) is asked of the system again at once.
bool ListsPrinter(const QString& name);
// Selects `name` when the catalogue lists it (ListsPrinter); answers whether it did.
bool SelectPrinterName(const QString& name);

}  // namespace kit
