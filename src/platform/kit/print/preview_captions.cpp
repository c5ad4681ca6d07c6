/*
 * Maps each preview caption to its text, picking the Spanish wording only when the locale's
 * language is Spanish and the English one for any other language. Nothing is cached: the locale
 * passed at each call decides, and the texts are converted from their literals on every call.
 */
#include "platform/kit/print/preview_captions.h"

namespace kit {

QString StandardCaption(PreviewCaption caption, const QLocale& locale) {
  const bool spanish = locale.language() == QLocale::Spanish;
  // Both literals are UTF-8 and hold accented letters, so one conversion after the choice serves
  // every case.
  auto pick = [spanish](const char* es, const char* en) { return QString::fromUtf8(spanish ? es : en); };
  switch (caption) {
    case PreviewCaption::kFirstPage:
      return pick("Primera página", "First page");
    case PreviewCaption::kPreviousPage:
      return pick("Página anterior", "Previous page");
    case PreviewCaption::kNextPage:
      return pick("Página siguiente", "Next page");
    case PreviewCaption::kLastPage:
      return pick("Última página", "Last page");
    case PreviewCaption::kMakePdf:
      return pick("Generar archivo PDF", "Save as PDF file");
    case PreviewCaption::kSendMail:
      return pick("Enviar por Email", "Send by e-mail");
    case PreviewCaption::kPrint:
      return pick("Imprimir", "Print");
    case PreviewCaption::kExit:
      return pick("Salir", "Exit");
    // The ampersand marks the menu item's keyboard accelerator, so Alt+T picks it in Spanish and
    // Alt+A in English.
    case PreviewCaption::kPrintAll:
      return pick("&Todo", "&All");
    case PreviewCaption::kPrintCurrent:
      return pick("&Pagina actual", "&Current page");
    case PreviewCaption::kPrintSelection:
      return pick("&Selección", "&Selection");
    case PreviewCaption::kChoosePrinter:
      return pick("Seleccionar impresora", "Select printer");
    // The caller fills the placeholders, e.g. arg(3).arg(10) gives "Página 3 de 10".
    case PreviewCaption::kPageOf:
      return pick("Página %1 de %2", "Page %1 of %2");
    case PreviewCaption::kZoom:
      return pick("Zoom:", "Zoom:");
    case PreviewCaption::kPageWidth:
      return pick("Ancho de página", "Page width");
    case PreviewCaption::kPageHeight:
      return pick("Largo de página", "Page height");
    case PreviewCaption::kWholePage:
      return pick("Toda la página", "Whole page");
    case PreviewCaption::kRangeFirst:
      return pick("Primera página:", "First page:");
    case PreviewCaption::kRangeLast:
      return pick("Última página:", "Last page:");
    case PreviewCaption::kPrinting:
      return pick("Imprimiendo", "Printing");
    case PreviewCaption::kDocument:
      return pick("Documento:", "Document:");
    case PreviewCaption::kStopPrinting:
      return pick("Parar impresión", "Stop printing");
  }
  // Reached only for a value outside the enumeration, such as one cast from an integer; the caller
  // then gets an empty text.
  return {};
}

}  // namespace kit
