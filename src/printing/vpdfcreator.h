#pragma once

#include <chrono>
#include <memory>
#include <span>

#include <QString>

#include "platform/xbase/object.h"
#include "platform/xbase/value.h"

// Prints one document into a PDF file and waits until the file is complete.
//
// Two routes: by default (the setting nPDFType other than 1, or missing) the device's own PDF
// output: the body prints with preview and lToPDF on, and the preview writes the recorded pages
// into the file, beside it and renamed over it: the file counts as written when the device's
// output answered that it put it in place (kit::XPrinter::pdf_written), never by its time. With nPDFType 1 and a PDF print queue installed (the first printer whose name
// holds "PDF"; lInstalled), the job goes to that queue by name, without preview, titled with the
// file's base name, and the file is waited for: at most a minute, looking every 100 ms while
// events run. The queue decides where it writes; it must write into the PDF folder under the
// job's title.
//
// While the job runs, the parent window is disabled and a progress window shows ("Parar
// impresión" closes it and stops nothing): at once for a queue's job, and on the direct route only
// when the job runs longer than half a second.
//
// The file is cDirectory + cFileName + ".PDF": one ".pdf" at the end of cFileName (any case)
// is dropped first (kit::PdfFileName); cDirectory defaults to VDIRORGANIZA(DIR_PDF) and is made
// when missing, and probed for writing before each job. When lSelectDir is on, or cFileName is
// empty or "vPDFCreator.pdf", the user picks the file first.
//
// xbase members: oParent, bBodyDoc, oDevice, lSelectDir, lInstalled, cDirectory, cFileName
// ("vPDFCreator.pdf"); methods New(oParent) -> Self, Print([bPrint], [oDevice]) -> whether the
// file was written (.F. also when the user cancelled the file dialog).
class vPDFcreator : public xbase::Object {
 public:
  vPDFcreator();
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Keeps `parent` (a window, or nil) and finds the PDF queue when nPDFType is 1.
  void New(const xbase::Value& parent);
  // `body` defaults to bBodyDoc and `device` to oDevice (and that to the global printer).
  bool Print(const xbase::Value& body = {}, const xbase::Value& device = {});

  // The PDF queue of the printer route; "" on the direct route.
  const QString& queue() const { return queue_; }
  // The longest wait for a queue's file (a minute); tests shorten it.
  static void SetWaitLimit(std::chrono::milliseconds limit);

 private:
  bool PickFile();
  bool PrepareFolder(const QString& target);
  bool RunBody(const xbase::Value& body, const xbase::Value& device, const QString& target);

  QString queue_;
};
