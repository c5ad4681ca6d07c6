#pragma once

#include <functional>
#include <memory>

namespace kit {

class XCanvas;
class XImagePDF;
class XPrinter;

// The classes the kit makes wherever it needs a canvas, a PDF writer or the global printer. A
// layer above puts its own subclasses in place at start; until then the kit's own are made.
using CanvasFactory = std::function<std::shared_ptr<XCanvas>()>;
using ImagePDFFactory = std::function<std::shared_ptr<XImagePDF>()>;
using PrinterFactory = std::function<std::shared_ptr<XPrinter>()>;

// Each setter takes an empty function to put the kit's own class back.
void SetCanvasFactory(CanvasFactory factory);
void SetImagePDFFactory(ImagePDFFactory factory);
void SetPrinterFactory(PrinterFactory factory);

std::shared_ptr<XCanvas> MakeCanvas();
std::shared_ptr<XImagePDF> MakeImagePDF();
std::shared_ptr<XPrinter> MakePrinter();

// The global Printer: made on first use, through the printer factory.
std::shared_ptr<XPrinter> Printer();
// Lets the global Printer go, so that the next call makes a new one (tests, shut-down).
void ResetPrinter();

}  // namespace kit
