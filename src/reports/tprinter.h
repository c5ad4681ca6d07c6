#pragma once

#include <memory>
#include <span>

#include <QString>

#include "platform/kit/print/x_printer.h"

// The system's printer: the kit's, with what the previewing and mailing of documents take
// along, the choice of printer by name and the seal stamp.
//
// xbase members: nPreviewType (2, kept only), aAttached, aSendTo (arrays handed to the preview
// for mail), lToPDF (.F.), cPDFFile (""), OnStartPage (a block raised with the printer each
// time a page starts), OnPreview (a block raised with the printer, the show mode, the modal flag
// and the parent before the preview opens; an answer .F. keeps it closed). Methods:
// Create(oSender) -> the printer; StartPage; SealStamp(cFile); Preview([nShowMode], [lModal],
// [oParent], [bOnClose]); PrinterName([cName]); PrinterbyName([cName]).
//
// Faults of the device are said to the user: "No hay impresoras instaladas." or "No se pudo
// imprimir en <printer>:" and the reason, or for a PDF file the PDF's own texts (print_files.h),
// in a stop box; the operation answers .F.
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

  // Shows the recorded pages in a modal window of their own, captioned cJobTitle, 800 x 600 and
  // maximised, child of `parent` (the main form when nil), with a TPreviewControl filling it.
  // When the window closes, `on_close` runs first and then the recorder and its pages are
  // freed; it refuses to close while a print or PDF job of the control runs. With lToPDF the
  // pages go to cPDFFile (GenPDF) and no window shows. Answers false without recorded pages,
  // true when OnPreview answered .F., else true (with lToPDF: whether the PDF was written).
  // OnPreview receives (nShowMode, lModal, oParent) as given, each missing one from the printer's
  // nPreviewShowMode and lPreviewModal; the window is shown modally either way.
  bool Preview(const xbase::Value& show_mode = {}, const xbase::Value& modal = {}, const xbase::Value& parent = {},
               const xbase::Value& on_close = {});

  // The user's words for a fault of the device (`printer` the PDF file for a PDF fault, `why`
  // the reason it gave).
  static QString FaultText(Fault fault, const QString& printer, const QString& why = QString());

 protected:
  void OnFault() override;
};

// Puts the system's printer, canvas and PDF writer in place of the kit's and makes the global
// Printer. Call once at start, with the application object made.
void InstallPrintClasses();
