#pragma once

#include <memory>
#include <span>

#include <QString>

#include "platform/kit/x_printer.h"

// The system's printer: the kit's, with what the previewing and mailing of documents take
// along, the choice of printer by name and the seal stamp.
//
// xbase members: nPreviewType (2, kept only), aAttached, aSendTo (arrays handed to the preview
// for mail), lToPDF (.F.), cPDFFile (""), OnStartPage (a block raised with the printer each
// time a page starts). Methods: Create(oSender) -> the printer; StartPage; SealStamp(cFile);
// PrinterName([cName]); PrinterbyName([cName]).
//
// Faults of the device are said to the user: "No hay impresoras instaladas." or "No se pudo
// imprimir en <printer>:" and the reason, in a stop box; the operation answers .F.
class TPrinter : public kit::XPrinter {
 public:
  explicit TPrinter(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Starts a page; only when it started, raises OnStartPage with the printer.
  bool StartPage() override;
  // Position (1-based) of exactly `name` among the printers; 0 for "" or a name not listed.
  int PrinterbyName(const QString& name) const;
  // Selects the printer `name` when it is listed; otherwise the selection stays and it answers false.
  bool PrinterName(const QString& name);
  // Draws the picture file over 80 % of the printable area of the page, centred, stretched to it.
  // A missing or unreadable picture is skipped with a debug line. The canvas's map mode and
  // transparency are kept.
  void SealStamp(const std::string& file_name);

  // The user's words for a fault of the device.
  static QString FaultText(Fault fault, const QString& printer);

 protected:
  void OnFault() override;
};

// Puts the system's printer, canvas and PDF writer in place of the kit's and makes the global
// Printer. Call once at start, with the application object made.
void InstallPrintClasses();
