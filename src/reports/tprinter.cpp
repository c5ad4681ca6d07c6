/*
 * Extends the kit's printer with xbase members for preview and mailing, OnStartPage and OnPreview
 * events, printer choice by name, a seal stamp and fault messages. Class registers members whose
 * method lambdas forward to the C++ methods. The event properties store a block as the event
 * handler and read back as nil. StartPage and OnFault hook the base printer's flow.
 * InstallPrintClasses swaps in this printer, TCanvas and TImagePDF before the global printer is
 * made.
 */
#include "reports/tprinter.h"

#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/os/codepage.h"
#include "platform/os/debug_output.h"
#include "reports/tcanvas.h"
#include "reports/timagepdf.h"
#include "screen/dialogs/vmessage.h"

namespace {

using xbase::Value;

// Every method here is registered on TPRINTER's class, so self is cast to TPrinter without a
// check.
TPrinter& PrinterOf(xbase::Object& self) { return static_cast<TPrinter&>(self); }

// A missing name stands for the selected printer.
QString NameArg(const TPrinter& printer, std::span<const Value> args) {
  // A non-text argument gives an empty name, which makes PrinterbyName answer 0 and PrinterName
  // false.
  if (args.empty() || args[0].is_nil()) return printer.printer_name();
  return kit::FromCp1252(args[0].is_text() ? args[0].text() : std::string());
}

}  // namespace

// Each printer starts with empty aAttached and aSendTo arrays of its own.
TPrinter::TPrinter(std::shared_ptr<const xbase::ClassInfo> info) : XPrinter(std::move(info)) {
  Set("aAttached", Value::NewArray());
  Set("aSendTo", Value::NewArray());
}

std::shared_ptr<const xbase::ClassInfo> TPrinter::Class() {
  static const auto info =
      xbase::ClassBuilder<TPrinter>("TPRINTER", XPrinter::Class())
          .Data("nPreviewType", xbase::MemberType::kNumber, Value::Integer(2))
          .Data("aAttached", xbase::MemberType::kArray)
          .Data("aSendTo", xbase::MemberType::kArray)
          .Data("lToPDF", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("cPDFFile", xbase::MemberType::kText, Value::Text(""))
          .Property("OnStartPage", xbase::MemberType::kAny,
                    std::function<Value(const TPrinter&)>([](const TPrinter&) { return Value(); }),
                    std::function<void(TPrinter&, const Value&)>([](TPrinter& self, const Value& value) {
                      // Assigning OnStartPage replaces the event handler with the block.
                      self.SetEvent("OnStartPage", kit::Handler::Block(value));
                    }))
          .Method("Create",
                  [](xbase::Object& self, std::span<const Value>) {
                    // Create ignores its arguments and answers the printer itself.
                    return Value::FromObject(self.shared_from_this());
                  })
          .Method("StartPage",
                  [](xbase::Object& self, std::span<const Value>) { return Value::Logical(PrinterOf(self).StartPage()); })
          .Method("SealStamp",
                  [](xbase::Object& self, std::span<const Value> args) {
                    PrinterOf(self).SealStamp(!args.empty() && args[0].is_text() ? args[0].text() : std::string());
                    return Value();
                  })
          .Property("OnPreview", xbase::MemberType::kAny,
                    std::function<Value(const TPrinter&)>([](const TPrinter&) { return Value(); }),
                    std::function<void(TPrinter&, const Value&)>([](TPrinter& self, const Value& value) {
                      self.SetEvent("OnPreview", kit::Handler::Block(value));
                    }))
          .Method("Preview",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // Missing Preview arguments become nil, which Preview then resolves from the
                    // printer's defaults.
                    auto arg = [&](size_t index) { return index < args.size() ? args[index] : Value(); };
                    return Value::Logical(PrinterOf(self).Preview(arg(0), arg(1), arg(2), arg(3)));
                  })
          .Method("PrinterbyName",
                  [](xbase::Object& self, std::span<const Value> args) {
                    return Value::Integer(PrinterOf(self).PrinterbyName(NameArg(PrinterOf(self), args)));
                  })
          .Method("PrinterName",
                  [](xbase::Object& self, std::span<const Value> args) {
                    return Value::Logical(PrinterOf(self).PrinterName(NameArg(PrinterOf(self), args)));
                  })
          .Build();
  return info;
}

bool TPrinter::StartPage() {
  // When the base printer refuses the page, OnStartPage is not raised and false is answered.
  if (!XPrinter::StartPage()) return false;
  RaiseEvent("OnStartPage");
  return true;
}

int TPrinter::PrinterbyName(const QString& name) const {
  if (name.isEmpty()) return 0;
  // Matching is exact. indexOf's -1 for an unlisted name becomes 0; the third listed printer gives
  // 3.
  return int(printer_names().indexOf(name)) + 1;
}

// An empty name is refused without calling SelectName.
bool TPrinter::PrinterName(const QString& name) { return !name.isEmpty() && SelectName(name); }

void TPrinter::SealStamp(const std::string& file_name) {
  kit::XCanvas& canvas = *this->canvas();
  const int map_mode = canvas.map_mode();
  const bool transparent = canvas.transparent();
  // The picture is drawn with map mode 1 and transparency. Both are put back afterwards, also when
  // the file cannot be read.
  canvas.SetMapMode(1);
  canvas.SetTransparent(true);
  const QImage picture = kit::ReadPictureFile(kit::NativeFileName(file_name));
  if (picture.isNull()) {
    os::DebugOutput("SealStamp: no se pudo leer la imagen " + os::Cp1252ToUtf8(file_name));
  } else {
    // 80 % of the printable area, centred on it; the paper size is already in canvas units.
    const QSize paper = PaperSize();
    // Example: paper 2000 by 3000 gives half sizes of 800 and 1200 around the centre (1000, 1500),
    // so the picture fills (200, 300) to (1800, 2700).
    const double half_width = 0.4 * paper.width();
    const double half_height = 0.4 * paper.height();
    const QPointF centre(paper.width() / 2.0, paper.height() / 2.0);
    canvas.DrawPicture(QRectF(QPointF(centre.x() - half_width, centre.y() - half_height),
                              QPointF(centre.x() + half_width, centre.y() + half_height)),
                       picture);
  }
  canvas.SetMapMode(map_mode);
  canvas.SetTransparent(transparent);
}

// No fault gives an empty text. The PDF faults take the kit's texts, and only kPdfRefused uses
// `why`. The three device faults share one sentence with their own reason after a line break.
QString TPrinter::FaultText(Fault fault, const QString& printer, const QString& why) {
  QString reason;
  switch (fault) {
    case Fault::kNone:
      return {};
    case Fault::kNoPrinters:
      return QStringLiteral("No hay impresoras instaladas.");
    case Fault::kPdfRefused:
      return kit::PdfFailureText(printer, why);
    case Fault::kPdfPassword:
      return kit::PdfPasswordText();
    case Fault::kDeviceRefused:
      reason = QStringLiteral("la impresora no aceptó el trabajo.");
      break;
    case Fault::kPageRefused:
      reason = QStringLiteral("la impresora no aceptó una página.");
      break;
    case Fault::kJobFailed:
      reason = QStringLiteral("el trabajo no se pudo terminar.");
      break;
  }
  return QStringLiteral("No se pudo imprimir en ") + printer + QStringLiteral(":\r\n") + reason;
}

// Shows the current fault's text in a stop box.
void TPrinter::OnFault() { VMSGSTOP(FaultText(fault(), fault_printer(), fault_reason())); }

void InstallPrintClasses() {
  // The factories are set before the reset, so the global printer made by Printer() is a TPrinter
  // drawing on a TCanvas.
  kit::SetCanvasFactory([] { return std::make_shared<TCanvas>(); });
  kit::SetImagePDFFactory([] { return std::make_shared<TImagePDF>(); });
  kit::SetPrinterFactory([] { return std::make_shared<TPrinter>(); });
  kit::ResetPrinter();
  (void)kit::Printer();
}
