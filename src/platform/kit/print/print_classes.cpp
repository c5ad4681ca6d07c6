/*
 * Keeps one process-wide set of factories plus a cached global printer. Each Make function calls
 * its factory when one is set, and otherwise makes the kit's own class. Printer builds the global
 * one on its first call through MakePrinter. A printer factory set after that call reaches it only
 * after ResetPrinter.
 */
#include "platform/kit/print/print_classes.h"

#include "platform/kit/print/x_canvas.h"
#include "platform/kit/print/x_image_pdf.h"
#include "platform/kit/print/x_printer.h"

namespace kit {
namespace {

struct Factories {
  CanvasFactory canvas;
  ImagePDFFactory image_pdf;
  PrinterFactory printer;
  std::shared_ptr<XPrinter> global_printer;
};

// The function-local static is built on first use, so a setter called during another static's
// initialisation finds it ready.
Factories& Current() {
  static Factories factories;
  return factories;
}

}  // namespace

void SetCanvasFactory(CanvasFactory factory) { Current().canvas = std::move(factory); }
void SetImagePDFFactory(ImagePDFFactory factory) { Current().image_pdf = std::move(factory); }
void SetPrinterFactory(PrinterFactory factory) { Current().printer = std::move(factory); }

std::shared_ptr<XCanvas> MakeCanvas() {
  return Current().canvas ? Current().canvas() : std::make_shared<XCanvas>();
}

std::shared_ptr<XImagePDF> MakeImagePDF() {
  return Current().image_pdf ? Current().image_pdf() : std::make_shared<XImagePDF>();
}

std::shared_ptr<XPrinter> MakePrinter() {
  return Current().printer ? Current().printer() : std::make_shared<XPrinter>();
}

std::shared_ptr<XPrinter> Printer() {
  if (!Current().global_printer) Current().global_printer = MakePrinter();
  return Current().global_printer;
}

void ResetPrinter() { Current().global_printer.reset(); }

}  // namespace kit
