#include "platform/kit/print/printer_catalogue.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/os/env.h"

namespace kit {
namespace {

// The files whose change tells that CUPS's printers or default may have changed: the server's
// printer and class lists and its socket (a new one when the server starts again), and the
// system's and the user's default printer settings.
std::vector<std::string> CupsStateFiles() {
  const QString root = qEnvironmentVariable("CUPS_SERVERROOT", QStringLiteral("/etc/cups"));
  std::vector<std::string> files;
  for (const QString& path : {root + QStringLiteral("/printers.conf"), root + QStringLiteral("/classes.conf"),
                              root + QStringLiteral("/lpoptions"), QStringLiteral("/run/cups/cups.sock"),
                              QDir::homePath() + QStringLiteral("/.cups/lpoptions")}) {
    files.push_back(path.toStdString());
  }
  return files;
}

// The installed printers, asked of CUPS once and kept while CUPS's files stay as they were: a
// print job asks for the list several times, and each question is a round trip to the server.
// The files are looked at again at most once a second: a run of vouchers makes a printer object
// for each one, and a printer added or removed shows within the second.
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

 private:
  // A missing file counts by its absence.
  using Stamp = std::vector<std::pair<bool, os::FileStamp>>;

  Stamp CurrentStamp() const {
    Stamp stamp;
    for (const std::string& path : files_) {
      os::FileStamp file;
      const bool present = os::Env::Default()->GetFileStamp(path, file).ok();
      stamp.emplace_back(present, present ? file : os::FileStamp());
    }
    return stamp;
  }

  void Refresh() const {
    const auto now = std::chrono::steady_clock::now();
    if (asked_ && now - looked_ < std::chrono::seconds(1)) return;
    looked_ = now;
    Stamp stamp = CurrentStamp();
    if (asked_ && stamp == stamp_) return;
    names_ = QPrinterInfo::availablePrinterNames();
    default_name_ = QPrinterInfo::defaultPrinterName();
    stamp_ = std::move(stamp);
    asked_ = true;
  }

  const std::vector<std::string> files_ = CupsStateFiles();
  mutable bool asked_ = false;
  mutable std::chrono::steady_clock::time_point looked_;
  mutable Stamp stamp_;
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

bool SelectPrinterName(const QString& name) {
  if (!Printers().Names().contains(name)) return false;
  State().selected = name;
  return true;
}

}  // namespace kit
