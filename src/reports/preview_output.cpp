// The preview control's outputs: printing by page code, the range dialog, the PDF file with
// its progress window, and the mail.

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>

#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/captions.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/file_beside.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/app/x_export_info.h"
#include "platform/kit/forms/pictures.h"
#include "platform/kit/print/page_output.h"
#include "platform/kit/print/preview_captions.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/printer_catalogue.h"
#include "platform/kit/print/progress_window.h"
#include "platform/kit/print/x_image_pdf.h"
#include "platform/kit/print/x_printer.h"
#include "platform/kit/sheet/desktop_opener.h"
#include "platform/os/debug_output.h"
#include "reports/pdf_destination.h"
#include "reports/tprinter.h"
#include "reports/xpreviewcontrol.h"
#include "screen/dialogs/vmessage.h"
#include "screen/forms/tform.h"

namespace {

using kit::PreviewCaption;
using xbase::Value;
using kit::StandardCaption;


// Marks the control busy (its window refuses to close) while it lives.
class BusyFlag {
 public:
  // The flag is set on construction and cleared in the destructor, so it stays true for exactly
  // this scope, early returns included.
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  // A reference, so the flag must outlive this object; here it is the control's busy_ member.
  bool& flag_;
};

// Puts the process's printer selection back when it goes.
class SelectionKeeper {
 public:
  // The selection is captured when the keeper is made, so a later SelectIndex can be undone.
  SelectionKeeper() : name_(kit::SelectedPrinterName()) {}
  // The captured name is selected again even when the print failed or was refused.
  ~SelectionKeeper() { kit::SelectPrinterName(name_); }
  SelectionKeeper(const SelectionKeeper&) = delete;
  SelectionKeeper& operator=(const SelectionKeeper&) = delete;

 private:
  QString name_;
};

// A page number edit of the range dialog: typed values stay as typed; the arrows and the
// spinner move within 1 to the page count.
class PageSpin final : public QSpinBox {
 public:
  // The wide range leaves a typed 0 or a number past the page count as typed; Print rejects such a
  // range with a beep, and the spinner never clamps it.
  PageSpin(int value, int pages, QWidget* parent) : QSpinBox(parent), pages_(pages) {
    setRange(0, 99999);
    setValue(value);
    setAlignment(Qt::AlignRight);
  }
  // With 5 pages, a value of 5 stepped up gives clamp(6, 1, 5) = 5. With no pages the top is
  // max(1, 0) = 1.
  void stepBy(int steps) override { setValue(std::clamp(value() + steps, 1, std::max(1, pages_))); }

 protected:
  // The arrows are offered only inside 1 to the page count. At value 1 with no pages, neither
  // arrow is enabled.
  StepEnabled stepEnabled() const override {
    StepEnabled enabled = StepNone;
    if (value() < pages_) enabled |= StepUpEnabled;
    if (value() > 1) enabled |= StepDownEnabled;
    return enabled;
  }

 private:
  int pages_;
};

QString ApplicationTitle() { return QGuiApplication::applicationDisplayName(); }

// Export settings that ask for a password: no PDF is written, and the user is told.
bool RefusedForPassword() {
  // The check reads the export settings on every call, so a password asked for after the preview
  // opened still refuses.
  if (!kit::ExportInfo()->wants_password()) return false;
  VMSGSTOP(kit::PdfPasswordText());
  return true;
}

}  // namespace

// Choose the pages and the device from page_code, then hand them to PrintRange. A positive code
// prints that single page, 0 asks for a range, -999 opens the system print dialog, any other
// negative code selects that printer index for this print only, and no code prints every page.
bool XPreviewControl::Print(std::optional<int> page_code, bool direct) {
  const int pages = page_count();
  int first = 1;
  int last = pages;
  std::unique_ptr<QPrinter> dialog_device;
  std::optional<SelectionKeeper> keeper;
  if (page_code && *page_code > 0) {
    first = last = *page_code;
  } else if (page_code && *page_code == 0) {
    const auto range = GetRange();
    if (!range) return false;
    first = range->first;
    last = range->second;
  } else if (page_code && *page_code == -999) {
    // The dialog works on the selected printer when it can be opened, otherwise on a default
    // high-resolution device.
    dialog_device = kit::Printers().Open(kit::SelectedPrinterName());
    if (!dialog_device) dialog_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog opens on the paper the first page was laid out on, not on the printer's default.
    if (pages > 0) dialog_device->setPageLayout(kit::SheetLayout(*recorder_->pages().front()));
    QPrintDialog dialog(dialog_device.get(), widget());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setMinMax(1, std::max(1, pages));
    dialog.setFromTo(1, std::max(1, pages));
    if (dialog.exec() != QDialog::Accepted) return false;
    // When the user keeps "all pages", first and last stay 1 and the page count.
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
      first = dialog.fromPage();
      last = dialog.toPage();
    }
  } else if (page_code && *page_code < 0) {
    // The keeper is made before the selection changes, so the earlier printer comes back when
    // Print returns, on every path.
    keeper.emplace();
    // A code of -3 selects printer index 3.
    if (!kit::Printer()->SelectIndex(-*page_code)) {
      QApplication::beep();
      return false;
    }
  }
  // With no pages, last is 0 and below first, so an empty document only beeps. A code of 7 over 5
  // pages also beeps.
  if (first < 1 || last > pages || first > last) {
    QApplication::beep();
    return false;
  }
  // The dialog's device, with its copy count and settings, is used as it is; a null device lets
  // PrintRange open the selected printer.
  return PrintRange(first, last, dialog_device.get(), direct);
}

// Print the pages first to last (1-based, already checked by Print) on `device`, or on the
// selected printer when none is given. Each failure is shown in a stop box and answers false.
bool XPreviewControl::PrintRange(int first, int last, QPrinter* device, bool direct) {
  std::unique_ptr<QPrinter> opened;
  const QString name = kit::SelectedPrinterName();
  if (device == nullptr) {
    if (name.isEmpty()) {
      VMSGSTOP(TPrinter::FaultText(kit::XPrinter::Fault::kNoPrinters, name));
      return false;
    }
    opened = kit::Printers().Open(name);
    if (!opened) {
      VMSGSTOP(TPrinter::FaultText(kit::XPrinter::Fault::kDeviceRefused, name));
      return false;
    }
    // The paper the pages were laid out on (the page set-up's), not the printer's own.
    opened->setPageLayout(kit::SheetLayout(*recorder_->pages()[size_t(first - 1)]));
    device = opened.get();
  }
  // With first 2 and last 4, this holds pages at indices 1 to 3. The copies share ownership, so
  // those pages stay alive for the whole print.
  const std::vector<std::shared_ptr<kit::XRecordedPage>> held(recorder_->pages().begin() + (first - 1),
                                                              recorder_->pages().begin() + last);
  // The control is busy from here through the error box, so its window refuses to close while
  // printing.
  BusyFlag busy(busy_);
  kit::XPrinter::Fault fault;
  {
    // The busy cursor lives only in this block, so it is gone before any error box appears.
    const kit::BusyCursor cursor;
    kit::XForm* window = form();
    device->setDocName(window != nullptr ? window->caption() : QString());
    // The copy count comes from the device: what the print dialog set, or the opened printer's
    // own.
    fault = kit::XPrinter::PrintPages(*device, held, device->copyCount(), direct);
  }
  if (fault != kit::XPrinter::Fault::kNone) {
    // The fault names the device's printer, or the selected name when the device reports none.
    VMSGSTOP(TPrinter::FaultText(fault, device->printerName().isEmpty() ? name : device->printerName()));
    return false;
  }
  return true;
}

// A modal dialog built by hand with two page spins, OK and Cancel. It answers the pair as typed;
// Print checks whether the range is valid.
std::optional<std::pair<int, int>> XPreviewControl::GetRange() {
  auto dialog = std::make_shared<TForm>();
  dialog->New(form() != nullptr ? std::static_pointer_cast<kit::XControl>(form()->shared_from_this()) : nullptr);
  dialog->SetCaption(ApplicationTitle());
  dialog->SetBorderStyle(kit::XForm::BorderStyle::kDialog);
  QWidget* window = dialog->widget();
  // The labels take the room their captions need at the dialog's font (a desktop's font may be
  // wider than the one the layout was drawn with); the rest moves right to make room.
  const QString captions[] = {StandardCaption(PreviewCaption::kRangeFirst), StandardCaption(PreviewCaption::kRangeLast)};
  const QFontMetrics metrics(window->font());
  // A caption 100 pixels wide gives a label 104 wide, and the label is never narrower than 85. At
  // 85: spins at 98, buttons at 172, client width 270.
  const int label_width =
      std::max({85, metrics.horizontalAdvance(captions[0]) + 4, metrics.horizontalAdvance(captions[1]) + 4});
  const int spin_left = 8 + label_width + 5;
  const int button_left = spin_left + 60 + 14;
  dialog->SetClientSize(button_left + 90 + 8, 110);
  for (int row = 0; row < 2; ++row) {
    auto* text = new QLabel(captions[row], window);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    text->setGeometry(8, 20 + 36 * row, label_width, 22);
  }
  auto* first = new PageSpin(1, page_count(), window);
  first->setObjectName(QStringLiteral("first"));
  first->setGeometry(spin_left, 20, 60, 22);
  auto* last = new PageSpin(page_count(), page_count(), window);
  last->setObjectName(QStringLiteral("last"));
  last->setGeometry(spin_left, 56, 60, 22);
  auto* accept = new QPushButton(kit::StandardCaption(kit::Caption::kOk), window);
  accept->setGeometry(button_left, 18, 90, 26);
  accept->setDefault(true);
  auto* cancel = new QPushButton(kit::StandardCaption(kit::Caption::kCancel), window);
  cancel->setGeometry(button_left, 54, 90, 26);
  // The handlers hold a weak reference, so they do not keep the form alive; a click after the form
  // is gone does nothing.
  std::weak_ptr<TForm> weak = dialog;
  QObject::connect(accept, &QPushButton::clicked, [weak] {
    if (auto form = weak.lock()) form->EndModal(kit::kResultOk);
  });
  QObject::connect(cancel, &QPushButton::clicked, [weak] {
    if (auto form = weak.lock()) form->EndModal(kit::kResultCancel);
  });
  first->setFocus();
  // The spins are read after the modal loop ends, while `dialog` still keeps their window alive.
  if (dialog->ShowModal() != kit::kResultOk) return std::nullopt;
  return std::make_pair(first->value(), last->value());
}

// With an empty path, ask the user for a file and confirm the save. With a path, as the mail
// gives, write there without a word.
bool XPreviewControl::GenPDF(const QString& path) {
  if (RefusedForPassword()) return false;
  QString output = path;
  if (output.isEmpty()) {
    // The PDF folder, and a name made from the document's title.
    QFileDialog dialog(widget(), ApplicationTitle(), PdfFolderPath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Fichero Adobe (*.PDF *.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("PDF"));
    // The default name is the job title made fit for a file name, with ".PDF" added. When nothing
    // is left of the title, no name is proposed.
    const QString name = kit::PlainFileName(JobTitle());
    if (!name.isEmpty()) dialog.selectFile(name + QStringLiteral(".PDF"));
    // A cancelled dialog, or one with no file chosen, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    output = dialog.selectedFiles().front();
  }
  std::shared_ptr<kit::XControl> owner;
  // The owner form, when there is one, parents the progress window.
  if (form() != nullptr) owner = std::static_pointer_cast<kit::XControl>(form()->shared_from_this());
  bool written = false;
  {
    // Busy only for the writing; the save box shown after it is not covered.
    BusyFlag busy(busy_);
    written = WriteRecordedPdf(recorder_->pages(), output, owner, widget());
  }
  // A file the user named is said; one asked for by a caller (the mail's) is the caller's.
  if (written && path.isEmpty()) SayPdfSaved(output);
  return written;
}

// The form's caption when it has one; otherwise the printer's cJobTitle, converted from code page
// 1252.
QString XPreviewControl::JobTitle() {
  if (kit::XForm* window = form(); window != nullptr && !window->caption().isEmpty()) return window->caption();
  return kit::FromCp1252(kit::Printer()->Get("cJobTitle").text());
}

// Write `pages` as an image PDF to `output` behind a progress window that can cancel, with
// `disabled` greyed meanwhile. A password request, a cancel or any writer fault answers false, and
// only a write failure is shown.
bool WriteRecordedPdf(const std::vector<std::shared_ptr<kit::XRecordedPage>>& pages, const QString& output,
                      const std::shared_ptr<kit::XControl>& owner, QWidget* disabled) {
  if (RefusedForPassword()) return false;
  // The progress window: its button marks the writing cancelled and closes it.
  const QString title = kit::FromCp1252(kit::Printer()->Get("cJobTitle").text());
  // The progress button sets `cancelled`, and the writer's callback reads it, so both lambdas
  // share it by reference.
  bool cancelled = false;
  kit::ProgressWindow progress(owner, QGuiApplication::applicationDisplayName(), QStringLiteral("XA_BMP_PDF32"), title,
                               kit::ProgressWindow::StandardTexts(), [&cancelled] { cancelled = true; });

  // The copy shares ownership of every page for the length of the write.
  const std::vector<std::shared_ptr<kit::XRecordedPage>> held = pages;
  // The given widget is disabled while events are pumped, so only the progress window takes input.
  if (disabled != nullptr) disabled->setEnabled(false);
  progress.Show();
  // One event pass lets the progress window paint before the first page is written.
  QCoreApplication::processEvents();
  auto writer = kit::MakeImagePDF();
  // After each page, events are pumped so the cancel button can be clicked; answering false stops
  // the writer.
  const bool written = writer->Write(held, output, title, [&cancelled](int) {
    QCoreApplication::processEvents();
    return !cancelled;
  });
  progress.Close();
  if (disabled != nullptr) disabled->setEnabled(true);
  QCoreApplication::processEvents();
  // A cancel or any other fault returns false silently; only kCannotWrite names the file and the
  // reason.
  if (!written && writer->fault() == kit::XImagePDF::Fault::kCannotWrite) {
    VMSGSTOP(kit::PdfFailureText(output, writer->reason()));
  }
  return written;
}

// Mail the preview as a PDF through xdg-email. The check for a mail program comes first, then a
// kept temporary file is written through GenPDF with a path, so the user gets no save box. Extra
// attachments from aAttached and recipients from aSendTo follow.
void XPreviewControl::SendMail() {
  // Without a mail program nothing is written: a PDF made for no one would stay behind.
  QString reason;
  // Without a handler for mailto, the reason, if any, goes to the debug output, and the user is
  // told the document was not sent.
  if (!kit::sheet::DesktopProgramFor(QStringLiteral("x-scheme-handler/mailto"), &reason)) {
    if (!reason.isEmpty()) os::DebugOutput("SendMail: " + kit::ToCp1252(reason));
    VMSGINFO(QStringLiteral("No hay un programa de correo instalado; no se envió el documento."));
    return;
  }
  QTemporaryFile file(QDir::tempPath() + QStringLiteral("/FondoFijo-XXXXXX.pdf"));
  // The file must outlive the QTemporaryFile, since the mail program reads it later. It is closed
  // so that GenPDF can write to it by name.
  file.setAutoRemove(false);
  if (!file.open()) return;
  const QString path = file.fileName();
  file.close();
  // A PDF that failed or was refused removes the reserved file.
  if (!GenPDF(path)) {
    QFile::remove(path);
    return;
  }
  QStringList arguments{QStringLiteral("--attach"), path};
  const Value attached = Get("aAttached");
  if (attached.is_array()) {
    for (const Value& name : attached.array()) {
      if (!name.is_text()) continue;
      const QString attachment = kit::NativeFileName(name.text());
      // Extra attachments are taken only when the name, converted to a native path, is an existing
      // regular file; other names are skipped.
      if (QFileInfo(attachment).isFile()) arguments << QStringLiteral("--attach") << attachment;
    }
  }
  const Value send_to = Get("aSendTo");
  if (send_to.is_array()) {
    for (const Value& address : send_to.array()) {
      if (!address.is_text()) continue;
      const QString text = kit::FromCp1252(address.text()).trimmed();
      const bool control = std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
      // A recipient is kept trimmed, when non-empty, not starting with '-' (so it cannot be read
      // as an option) and free of control characters.
      if (!text.isEmpty() && !text.startsWith(QLatin1Char('-')) && !control) arguments << text;
    }
  }
  // On success the temporary PDF stays for the mail program. On failure it is removed and the user
  // is told.
  if (!QProcess::startDetached(QStringLiteral("xdg-email"), arguments)) {
    QFile::remove(path);
    VMSGINFO(QStringLiteral("No se pudo abrir el programa de correo; no se envió el documento."));
  }
}
