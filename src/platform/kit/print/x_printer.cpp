/*
 * Drives a print job for xbase scripts: StartDoc, StartPage, EndPage and EndDoc are called in that
 * order, and the canvas records each page between StartPage and EndPage. At EndPage the page goes
 * to the destination chosen in StartDoc: an open PDF file when a PDF path is set, the preview
 * recorder when lPreview is on, or else the printer through a PageOutput. The page layout comes
 * from the xbase paper and margin members and the selected device's default size and minimum
 * margins, each cached. Failures go through Fail, which records the fault, drops the job and
 * raises OnFault.
 */
#include "platform/kit/print/x_printer.h"

#include <algorithm>
#include <cmath>

#include <QPrinter>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/print/page_output.h"
#include "platform/kit/print/pdf_file.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/printer_catalogue.h"

namespace kit {
namespace {

using xbase::Value;

// The methods here are registered on XPrinter's class, so self is an XPrinter.
XPrinter& PrinterOf(xbase::Object& self) { return static_cast<XPrinter&>(self); }

// A two-element xbase array, the form PaperSize and PhysicalOffset answer in.
Value IntegerPair(int first, int second) {
  Value pair = Value::NewArray();
  pair.array().push_back(Value::Integer(first));
  pair.array().push_back(Value::Integer(second));
  return pair;
}

}  // namespace

// The job of a document printed as it is drawn: the device, the output that began on it, and,
// when the device cannot make copies itself, the pages kept for the repeats; or the PDF file
// the pages go into.
struct XPrinter::Job {
  std::unique_ptr<QPrinter> device;
  std::unique_ptr<PageOutput> output;
  std::unique_ptr<PdfFile> pdf;
  // 1 unless the device cannot make copies itself; then the copy count, and EndDoc sends the kept
  // pages repeats - 1 more times.
  int repeats = 1;
  // Filled only when repeats > 1, in page order.
  std::vector<std::shared_ptr<XRecordedPage>> kept;
};

XPrinter::XPrinter(std::shared_ptr<const xbase::ClassInfo> info)
    : XComponent(std::move(info)), names_(Printers().Names()), canvas_(MakeCanvas()) {}

XPrinter::~XPrinter() = default;

std::shared_ptr<const xbase::ClassInfo> XPrinter::Class() {
  using Getter = std::function<Value(const XPrinter&)>;
  using Setter = std::function<void(XPrinter&, const Value&)>;
  static const auto info =
      xbase::ClassBuilder<XPrinter>("XPRINTER", XComponent::Class())
          .Property("aPrinterNames", xbase::MemberType::kArray, Getter([](const XPrinter& self) {
                      Value names = Value::NewArray();
                      for (const QString& name : self.printer_names()) names.array().push_back(TextValue(name));
                      return names;
                    }),
                    nullptr)
          .Property("cPrinterName", xbase::MemberType::kText,
                    Getter([](const XPrinter& self) { return TextValue(self.printer_name()); }),
                    Setter([](XPrinter& self, const Value& value) { self.SelectName(FromCp1252(value.text())); }))
          .Property("nPrinterIndex", xbase::MemberType::kNumber,
                    Getter([](const XPrinter& self) { return Value::Integer(self.printer_index()); }),
                    Setter([](XPrinter& self, const Value& value) { self.SelectIndex(int(value.number())); }))
          .Property("nPDFPrinter", xbase::MemberType::kNumber,
                    Getter([](const XPrinter& self) { return Value::Integer(self.pdf_printer()); }), nullptr)
          .Data("nPaperSizeType", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nPaperWidth", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nPaperLength", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nOrientation", xbase::MemberType::kNumber, Value::Integer(1))
          .Data("nLeftMargin", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nTopMargin", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nRightMargin", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nBottomMargin", xbase::MemberType::kNumber, Value::Integer(0))
          .Data("nCopies", xbase::MemberType::kNumber, Value::Integer(1))
          .Data("cJobTitle", xbase::MemberType::kText, Value::Text(""))
          .Data("lPreview", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("nPreviewShowMode", xbase::MemberType::kNumber, Value::Integer(3))
          .Data("lPreviewModal", xbase::MemberType::kLogical, Value::Logical(true))
          .Property("oCanvas", xbase::MemberType::kAny,
                    Getter([](const XPrinter& self) { return Value::FromObject(self.canvas()); }), nullptr)
          .Property("oPreviewDC", xbase::MemberType::kAny, Getter([](const XPrinter& self) {
                      return self.preview_dc() ? Value::FromObject(self.preview_dc()) : Value();
                    }),
                    nullptr)
          .Property("oExportInfo", xbase::MemberType::kAny,
                    Getter([](const XPrinter&) { return Value::FromObject(ExportInfo()); }), nullptr)
          .Method("StartDoc", [](xbase::Object& self,
                                 std::span<const Value>) { return Value::Logical(PrinterOf(self).StartDoc()); })
          .Method("StartPage", [](xbase::Object& self,
                                  std::span<const Value>) { return Value::Logical(PrinterOf(self).StartPage()); })
          .Method("EndPage",
                  [](xbase::Object& self, std::span<const Value>) { return Value::Logical(PrinterOf(self).EndPage()); })
          .Method("EndDoc",
                  [](xbase::Object& self, std::span<const Value>) { return Value::Logical(PrinterOf(self).EndDoc()); })
          .Method("Reset",
                  [](xbase::Object& self, std::span<const Value>) {
                    PrinterOf(self).Reset();
                    return Value::Logical(true);
                  })
          .Method("PaperSize",
                  [](xbase::Object& self, std::span<const Value>) {
                    const QSize size = PrinterOf(self).PaperSize();
                    return IntegerPair(size.width(), size.height());
                  })
          .Method("PhysicalOffset",
                  [](xbase::Object& self, std::span<const Value>) {
                    const QPoint offset = PrinterOf(self).PhysicalOffset();
                    return IntegerPair(offset.x(), offset.y());
                  })
          .Build();
  return info;
}

// The selection is read back from SelectedPrinterName on each call rather than stored here.
QString XPrinter::printer_name() const { return SelectedPrinterName(); }

int XPrinter::printer_index() const {
  const QString name = printer_name();
  // 1-based: the first name answers 1; no printer answers 0, and so does a name missing from
  // names_, since indexOf gives -1.
  return name.isEmpty() ? 0 : int(names_.indexOf(name)) + 1;
}

bool XPrinter::SelectIndex(int index) {
  // Out-of-range indexes, 0 included, select nothing and answer false.
  if (index < 1 || index > names_.size()) return false;
  return SelectPrinterName(names_[index - 1]);
}

bool XPrinter::SelectName(const QString& name) {
  // A printer installed after construction is found by refreshing the list; a name still missing
  // gives index 0, which SelectIndex refuses.
  if (!names_.contains(name) && ListsPrinter(name)) names_ = Printers().Names();
  return SelectIndex(int(names_.indexOf(name)) + 1);
}

int XPrinter::pdf_printer() const { return PdfPrinterPosition(names_); }

bool XPrinter::previewing() const { return Get("lPreview").logical(); }

// Zero, negative or fractional counts below 1 all mean one copy.
int XPrinter::copies() const { return std::max(1, int(Get("nCopies").number())); }

QPageSize XPrinter::DeviceDefaultSize() const {
  const QString name = printer_name();
  // With no printer selected the size is Letter.
  if (name.isEmpty()) return QPageSize(QPageSize::Letter);
  auto found = default_sizes_.find(name);
  if (found == default_sizes_.end()) {
    // Each printer's default is asked of the device once and kept in default_sizes_; an unopenable
    // device or an invalid size gives Letter.
    const auto device = Printers().Open(name);
    QPageSize size = device ? device->pageLayout().pageSize() : QPageSize(QPageSize::Letter);
    if (!size.isValid()) size = QPageSize(QPageSize::Letter);
    found = default_sizes_.emplace(name, size).first;
  }
  return found->second;
}

QMarginsF XPrinter::DeviceMargins(const QPageSize& size, QPageLayout::Orientation orientation) const {
  const QString name = printer_name();
  if (name.isEmpty()) return {};
  // The key joins printer, size key, millimetre dimensions and orientation, so custom sizes that
  // share a key but differ in size get separate entries.
  const QString key = name + QLatin1Char('|') + size.key() + QLatin1Char('|') +
                      QString::number(size.size(QPageSize::Millimeter).width()) + QLatin1Char('x') +
                      QString::number(size.size(QPageSize::Millimeter).height()) + QLatin1Char('|') +
                      QString::number(int(orientation));
  auto found = margins_.find(key);
  if (found == margins_.end()) {
    QMarginsF margins;
    // A printer that cannot be opened caches zero margins.
    if (const auto device = Printers().Open(name)) {
      device->setPageSize(size);
      device->setPageOrientation(orientation);
      const QPageLayout device_layout = device->pageLayout();
      // A layout rebuilt from the device's minimum margins in full-page mode gives the unprintable
      // strips in millimetres, whatever units the device uses.
      QPageLayout minimum(size, orientation, device_layout.minimumMargins(), device_layout.units());
      minimum.setMode(QPageLayout::FullPageMode);
      margins = minimum.margins(QPageLayout::Millimeter);
    }
    found = margins_.emplace(key, margins).first;
  }
  return found->second;
}

QPageLayout XPrinter::PageLayout() const {
  // Paper and margins are in tenths of a millimetre: nPaperWidth 2100 is 210 mm.
  const double width = Get("nPaperWidth").number();
  const double length = Get("nPaperLength").number();
  const int type = int(Get("nPaperSizeType").number());
  const int orientation_setting = int(Get("nOrientation").number());
  const QString printer = printer_name();
  // The margins asked for, in millimetres.
  const QMarginsF chosen(Get("nLeftMargin").number() / 10.0, Get("nTopMargin").number() / 10.0,
                         Get("nRightMargin").number() / 10.0, Get("nBottomMargin").number() / 10.0);
  // The last layout is reused while every input matches, sparing the device queries.
  if (last_layout_ && last_layout_->width == width && last_layout_->length == length && last_layout_->type == type &&
      last_layout_->orientation == orientation_setting && last_layout_->margins == chosen &&
      last_layout_->printer == printer) {
    return last_layout_->layout;
  }
  QPageSize size;
  // Size precedence: explicit width and length, then the QPageSize id in nPaperSizeType, then the
  // printer's default. Width 800 with length 0 ignores the width.
  if (width > 0 && length > 0) {
    size = QPageSize(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  } else if (type > 0 && QPageSize::id(type) != QPageSize::Custom) {
    size = QPageSize(QPageSize::id(type));
  } else {
    size = DeviceDefaultSize();
  }
  // Only 2 is landscape; 1, 0 and any other value give portrait.
  const auto orientation = orientation_setting == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
  const QMarginsF device = DeviceMargins(size, orientation);
  // Each margin is the larger of the asked and the device's, so nothing lands where the printer
  // cannot print: asking 5 mm where the device needs 6.35 gives 6.35.
  QMarginsF margins(std::max(device.left(), chosen.left()), std::max(device.top(), chosen.top()),
                    std::max(device.right(), chosen.right()), std::max(device.bottom(), chosen.bottom()));
  // Margins that leave no paper between them give way to the printer's own.
  const QSizeF sheet = QPageLayout(size, orientation, {}).fullRect(QPageLayout::Millimeter).size();
  // E.g. on 210 mm paper, left 120 and right 100 leave no width, so all four margins become the
  // device's.
  if (margins.left() + margins.right() >= sheet.width() || margins.top() + margins.bottom() >= sheet.height()) {
    margins = device;
  }
  QPageLayout layout(size, orientation, margins, QPageLayout::Millimeter);
  // In full-page mode the paint rectangle is the whole paper; the margins are kept only as values.
  layout.setMode(QPageLayout::FullPageMode);
  last_layout_ = LastLayout{width, length, type, orientation_setting, chosen, printer, layout};
  return layout;
}

QSize XPrinter::PaperSize() const {
  const QPageLayout layout = PageLayout();
  const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
  const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
  // The printable area in tenths of a millimetre: 210 mm paper with 10 mm margins each side
  // answers 1900.
  return QSize(int(std::lround((paper.width() - margins.left() - margins.right()) * 10)),
               int(std::lround((paper.height() - margins.top() - margins.bottom()) * 10)));
}

QPoint XPrinter::PhysicalOffset() const {
  const QMarginsF margins = PageLayout().margins(QPageLayout::Millimeter);
  // The left and top margins in kLayoutDpi pixels, at 25.4 mm to the inch.
  return QPoint(int(std::lround(margins.left() * kLayoutDpi / 25.4)), int(std::lround(margins.top() * kLayoutDpi / 25.4)));
}

// Detaches the canvas and drops page and job before raising OnFault, so the handler finds the
// document closed; answers false so callers can return it.
bool XPrinter::Fail(Fault fault, const QString& printer, const QString& reason) {
  fault_ = fault;
  fault_printer_ = printer;
  fault_reason_ = reason;
  canvas_->Detach();
  page_.reset();
  job_.reset();
  document_open_ = false;
  RunAtBoundary([this] { OnFault(); });
  return false;
}

bool XPrinter::StartDoc() {
  // Reset aborts any job still open; the fault and the last PDF name are cleared so they describe
  // only this document.
  Reset();
  pdf_written_.clear();
  fault_ = Fault::kNone;
  fault_printer_.clear();
  fault_reason_.clear();
  // Each document draws on a new canvas.
  canvas_ = MakeCanvas();
  // A set PDF path comes before preview and printer.
  if (!pdf_path_.isEmpty()) return StartPdfDoc();
  if (previewing()) {
    // Preview needs no device: pages collect in a new recorder, replacing any earlier document's.
    preview_ = std::make_shared<XPreviewDC>(printer_name());
    document_open_ = true;
    return true;
  }
  const QString name = printer_name();
  if (name.isEmpty()) return Fail(Fault::kNoPrinters);
  auto job = std::make_unique<Job>();
  job->device = Printers().Open(name);
  if (!job->device) return Fail(Fault::kDeviceRefused, name);
  job->device->setFullPage(true);
  job->device->setDocName(FromCp1252(Get("cJobTitle").text()));
  job->device->setCreator(QStringLiteral("Gestión de Fondo Fijo"));
  job->device->setCopyCount(copies());
  // When the device cannot copy, one copy is asked and EndDoc repeats the pages itself.
  if (copies() > 1 && !job->device->supportsMultipleCopies()) {
    job->device->setCopyCount(1);
    job->repeats = copies();
  }
  // The device job begins when the first page is added, as started() reports.
  job->output = std::make_unique<PageOutput>(*job->device);
  job_ = std::move(job);
  document_open_ = true;
  return true;
}

bool XPrinter::StartPdfDoc() {
  auto job = std::make_unique<Job>();
  job->pdf = std::make_unique<PdfFile>();
  // A refused password gives kPdfPassword, any other refusal kPdfRefused, both with the path and
  // the file's reason.
  if (!job->pdf->Open(pdf_path_, FromCp1252(Get("cJobTitle").text()))) {
    return Fail(job->pdf->password_refused() ? Fault::kPdfPassword : Fault::kPdfRefused, pdf_path_,
                job->pdf->reason());
  }
  job_ = std::move(job);
  document_open_ = true;
  return true;
}

bool XPrinter::StartPage() {
  // Without StartDoc, or after a fault, no page begins.
  if (!document_open_) return false;
  page_ = std::make_shared<XRecordedPage>();
  const QPageLayout layout = PageLayout();
  const QSizeF paper_mm = layout.fullRect(QPageLayout::Millimeter).size();
  // The sheet in kLayoutDpi pixels: 210 mm paper is 210 / 25.4 inches times kLayoutDpi wide.
  page_->SetSheet(paper_mm * (kLayoutDpi / 25.4), PhysicalOffset());
  // Canvas drawing records into this page until EndPage detaches it.
  canvas_->Attach(page_);
  return true;
}

bool XPrinter::EndPage() {
  if (!page_) return false;
  // The page is the paper as it is now: a ticket whose paper grew while it was drawn is longer.
  const QSizeF paper_mm = PageLayout().fullRect(QPageLayout::Millimeter).size();
  page_->SetSheet(paper_mm * (kLayoutDpi / 25.4), PhysicalOffset());
  // page_ is emptied before the page is delivered, so a failure leaves no page for EndDoc to end
  // again.
  std::shared_ptr<XRecordedPage> page = std::move(page_);
  canvas_->Detach();
  // PDF, then preview, then printer, matching the destination chosen in StartDoc.
  if (job_ && job_->pdf) return job_->pdf->Add(*page) || Fail(Fault::kPdfRefused, pdf_path_, job_->pdf->reason());
  // previewing() is asked again: with lPreview turned off during a preview document there is no
  // job either, so the page is dropped and false answered.
  if (preview_ && previewing()) {
    preview_->AddPage(std::move(page));
    return true;
  }
  if (!job_) return false;
  if (!job_->output->Add(*page)) {
    // A refusal before any page started means the device never took the job (kDeviceRefused);
    // after that, a page was refused (kPageRefused).
    return Fail(job_->output->started() ? Fault::kPageRefused : Fault::kDeviceRefused, printer_name());
  }
  // Kept pages stay in memory until EndDoc sends the repeats.
  if (job_->repeats > 1) job_->kept.push_back(std::move(page));
  return true;
}

bool XPrinter::EndDoc() {
  // An unfinished page is ended first; if that fails, Fail has already run.
  if (page_ && !EndPage()) return false;
  if (!document_open_) return false;
  document_open_ = false;
  // A preview document has no job and ends here, its pages in the recorder.
  if (!job_) return true;
  std::unique_ptr<Job> job = std::move(job_);
  if (job->pdf) {
    if (!job->pdf->Commit()) return Fail(Fault::kPdfRefused, pdf_path_, job->pdf->reason());
    // pdf_written_ is set only after a successful commit.
    pdf_written_ = pdf_path_;
    return true;
  }
  // Starts at 1 because the first copy went out as each page ended.
  for (int repeat = 1; repeat < job->repeats; ++repeat) {
    for (const auto& page : job->kept) {
      if (!job->output->Add(*page)) return Fail(Fault::kPageRefused, printer_name());
    }
  }
  // A document with no pages never started the device and needs no finishing.
  const bool begun = job->output->started();
  if (begun && !job->output->Finish()) return Fail(Fault::kJobFailed, printer_name());
  // The device's own error state fails the job even when Finish succeeded or nothing began.
  if (job->device->printerState() == QPrinter::Error) return Fail(Fault::kJobFailed, printer_name());
  return true;
}

void XPrinter::Reset() {
  canvas_->Detach();
  page_.reset();
  // The device job is aborted only once it started; a job with no pages is simply dropped.
  if (job_ && job_->output && job_->output->started()) job_->device->abort();
  job_.reset();
  document_open_ = false;
}

// Prints already recorded pages, such as a preview's, straight to a device; it leaves this
// printer's job alone and raises no OnFault, returning the fault instead.
XPrinter::Fault XPrinter::PrintPages(QPrinter& device, const std::vector<std::shared_ptr<XRecordedPage>>& pages,
                                     int copies, bool fill_paper) {
  int repeats = 1;
  device.setFullPage(true);
  device.setCopyCount(std::max(1, copies));
  if (copies > 1 && !device.supportsMultipleCopies()) {
    device.setCopyCount(1);
    repeats = copies;
  }
  // fill_paper chooses filling the paper over fitting each page and centring it.
  PageOutput output(device, fill_paper ? PageOutput::Placement::kFillPaper : PageOutput::Placement::kFitCentred);
  // When the device cannot copy, the whole set of pages is sent once per copy, so copies come out
  // collated.
  for (int repeat = 0; repeat < repeats; ++repeat) {
    for (const auto& page : pages) {
      if (!output.Add(*page)) return output.started() ? Fault::kPageRefused : Fault::kDeviceRefused;
    }
  }
  // An empty page list starts nothing and is no fault.
  if (!output.started()) return Fault::kNone;
  if (!output.Finish() || device.printerState() == QPrinter::Error) return Fault::kJobFailed;
  return Fault::kNone;
}

}  // namespace kit
