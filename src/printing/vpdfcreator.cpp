/*
 * Implements the VPDFCREATOR class, which prints a document body into a PDF file. New stores the
 * parent and, when the nPDFType setting is 1 and a PDF printer is found, keeps its queue name in
 * queue_ and sets lInstalled. Print settles the file name (asking the user through PickFile when
 * needed), creates the folder and checks that it can be written, then runs the body block with the
 * device. During the run the parent window is disabled, a progress window shows, and some device
 * members are temporarily changed through DeviceSettings. It then checks the result: on the queue
 * route by waiting for a new file, and on the direct route by comparing the path the device
 * reports against the target.
 */
#include "printing/vpdfcreator.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryFile>

#include "helpers/vappdata.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/print_classes.h"
#include "platform/kit/print/print_files.h"
#include "platform/kit/print/printer_catalogue.h"
#include "platform/kit/print/progress_window.h"
#include "platform/kit/print/x_printer.h"
#include "platform/xbase/call_by_name.h"
#include "platform/xbase/error.h"
#include "printing/pdf_wait.h"
#include "screen/dialogs/vmessage.h"

using xbase::Value;

namespace {

constexpr char kDefaultName[] = "vPDFCreator.pdf";

// The device writes a page in a few milliseconds: its progress window shows only for a job that
// runs longer than this, so a voucher goes out without a window built and painted for nothing.
// A queue's job is waited for and shows its window at once.
constexpr std::chrono::milliseconds kQuietJob{500};

// A function-local static, so SetWaitLimit can change the limit and Print reads it; it starts at
// 60000 ms, one minute.
std::chrono::milliseconds& WaitLimit() {
  static std::chrono::milliseconds limit{60000};
  return limit;
}

// Any non-text value, nil included, reads as an empty string, so callers can test it with empty().
std::string TextMember(const xbase::Object& self, std::string_view name) {
  const Value value = self.Get(name);
  return value.is_text() ? value.text() : std::string();
}

// The window of a value that holds a control (its form), or nullptr.
kit::XForm* FormOf(const Value& value) {
  // Only an object that is a kit::XControl has a form; any other object, and every non-object
  // value, gives nullptr.
  if (!value.is_object()) return nullptr;
  auto* control = dynamic_cast<kit::XControl*>(&value.object());
  return control != nullptr ? control->form() : nullptr;
}

// The PDF folder: VDIRORGANIZA of DIR_PDF (the product's hook), DIR_PDF itself without the hook.
std::string DefaultFolder() {
  // A missing or non-text DIR_PDF becomes empty text, so VDIRORGANIZA always gets a text argument
  // and the fallback below always has text.
  Value folder = OptionalSetting("DIR_PDF");
  if (!folder.is_text()) folder = Value::Text("");
  // If the call raises an xbase error or answers something that is not text, the DIR_PDF value
  // itself is used.
  try {
    std::vector<Value> args{folder};
    const Value organised = xbase::CallFunction("VDIRORGANIZA", args);
    if (organised.is_text()) return organised.text();
  } catch (const xbase::Error&) {
  }
  return folder.text();
}

// Disables a window while it lives.
class DisabledWindow {
 public:
  // QPointer becomes null if the widget is destroyed while the job runs, so the destructor then
  // does nothing.
  explicit DisabledWindow(kit::XForm* form) : window_(form != nullptr ? form->widget() : nullptr) {
    if (window_) window_->setEnabled(false);
  }
  ~DisabledWindow() {
    if (window_) window_->setEnabled(true);
  }
  DisabledWindow(const DisabledWindow&) = delete;
  DisabledWindow& operator=(const DisabledWindow&) = delete;

 private:
  QPointer<QWidget> window_;
};

// Members of the device set for one run and put back after it (also when the body fails). A
// device that lacks a member is left as it is.
class DeviceSettings {
 public:
  explicit DeviceSettings(Value device) : device_(std::move(device)) {}
  ~DeviceSettings() {
    // Members are restored in reverse order, so a member set twice ends with its value from before
    // the first Set. For example, Set("lPreview", T) and then Set("lPreview", F) saves {old, T};
    // restoring T first and old last leaves old in place.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Assign(it->first, it->second);
  }
  DeviceSettings(const DeviceSettings&) = delete;
  DeviceSettings& operator=(const DeviceSettings&) = delete;

  void Set(const char* member, const Value& value) {
    // On a non-object device nothing is saved, so the destructor never touches device_.object().
    if (!device_.is_object()) return;
    try {
      // The old value is saved before the new one is written. If Get raises, nothing is saved and
      // nothing is written. If only Set raises, restoring the saved value later rewrites the
      // unchanged member.
      saved_.emplace_back(member, device_.object().Get(member));
      device_.object().Set(member, value);
    } catch (const xbase::Error&) {
    }
  }

 private:
  void Assign(const char* member, const Value& value) {
    try {
      device_.object().Set(member, value);
    } catch (const xbase::Error&) {
    }
  }

  Value device_;
  std::vector<std::pair<const char*, Value>> saved_;
};

}  // namespace

vPDFcreator::vPDFcreator() : xbase::Object(Class()) {}

std::shared_ptr<const xbase::ClassInfo> vPDFcreator::Class() {
  static const auto info =
      xbase::ClassBuilder<vPDFcreator>("VPDFCREATOR")
          .Data("oParent", xbase::MemberType::kAny)
          .Data("bBodyDoc", xbase::MemberType::kAny)
          .Data("oDevice", xbase::MemberType::kAny)
          .Data("lSelectDir", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("lInstalled", xbase::MemberType::kLogical, Value::Logical(false))
          .Data("cDirectory", xbase::MemberType::kText, Value::Text(""))
          .Data("cFileName", xbase::MemberType::kText, Value::Text(kDefaultName))
          .Method("New",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // With no argument the parent is nil; the object itself is returned, which is
                    // the Self that New answers.
                    static_cast<vPDFcreator&>(self).New(args.empty() ? Value() : args[0]);
                    return Value::FromObject(self.shared_from_this());
                  })
          .Method("Print",
                  [](xbase::Object& self, std::span<const Value> args) {
                    // Missing arguments become nil, and Print then replaces them with bBodyDoc and
                    // oDevice.
                    return Value::Logical(static_cast<vPDFcreator&>(self).Print(args.empty() ? Value() : args[0],
                                                                                args.size() < 2 ? Value() : args[1]));
                  })
          .Build();
  return info;
}

void vPDFcreator::SetWaitLimit(std::chrono::milliseconds limit) { WaitLimit() = limit; }

void vPDFcreator::New(const Value& parent) {
  Set("oParent", parent);
  const Value type = OptionalSetting("nPDFType");
  // Only the number 1 selects the queue route; a missing or non-numeric setting keeps the direct
  // route.
  if (!type.is_number() || type.number() != 1) return;
  const QStringList names = kit::Printers().Names();
  const int position = kit::PdfPrinterPosition(names);
  // The position is 1-based, and 0 means no PDF printer was found: with position 2, names[1]
  // becomes the queue.
  if (position == 0) return;
  queue_ = names[position - 1];
  Set("lInstalled", Value::Logical(true));
}

bool vPDFcreator::PickFile() {
  const kit::XForm* owner = FormOf(Get("oParent"));
  QFileDialog dialog(owner != nullptr ? owner->widget() : nullptr, QGuiApplication::applicationDisplayName());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Uses Qt's own dialog instead of the platform one.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Fichero Adobe (*.PDF *.pdf)"));
  dialog.setDefaultSuffix(QStringLiteral("PDF"));
  const std::string folder = TextMember(*this, "cDirectory");
  if (!folder.empty()) dialog.setDirectory(kit::NativeFileName(folder));
  dialog.selectFile(kit::FromCp1252(TextMember(*this, "cFileName")));
  // Cancelling, or a dialog with no selection, returns false and leaves cDirectory and cFileName
  // unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QFileInfo chosen(dialog.selectedFiles().front());
  QString base = chosen.fileName();
  // Removes one ".pdf" suffix in any case: "Factura.PDF" becomes "Factura", because
  // kit::PdfFileName adds the extension again.
  if (base.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) base.chop(4);
  const QString directory = chosen.absolutePath() + QLatin1Char('/');
  // Members hold code page 1252 text, so a name whose characters change on the round trip through
  // that code page is refused.
  if (kit::FromCp1252(kit::ToCp1252(base + directory)) != base + directory) {
    VMSGSTOP(QStringLiteral("El nombre del archivo contiene caracteres no válidos."));
    return false;
  }
  // The directory is stored with a trailing slash.
  Set("cDirectory", kit::TextValue(directory));
  Set("cFileName", kit::TextValue(base));
  return true;
}

bool vPDFcreator::PrepareFolder(const QString& target) {
  const QString folder = QFileInfo(target).absolutePath();
  QString reason;
  // mkpath also succeeds when the folder already exists, so only a failure to create it is
  // reported.
  if (!QDir().mkpath(folder)) {
    reason = QStringLiteral("no se pudo crear la carpeta ") + folder;
  } else {
    // Creating a temporary file checks that the folder can be written; QTemporaryFile removes it
    // when probe goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.fondofijo-XXXXXX"));
    if (!probe.open()) reason = probe.errorString();
  }
  if (reason.isEmpty()) return true;
  VMSGSTOP(kit::PdfFailureText(target, reason));
  return false;
}

bool vPDFcreator::Print(const Value& body, const Value& device) {
  const std::string name = TextMember(*this, "cFileName");
  // An empty name, the default name, or lSelectDir forces the dialog; a cancel returns .F. before
  // anything prints.
  if (Get("lSelectDir").logical() || name.empty() || name == kDefaultName) {
    if (!PickFile()) return false;
  }
  // Falls back to DefaultFolder only when no directory is set yet; PickFile always sets one.
  if (TextMember(*this, "cDirectory").empty()) Set("cDirectory", Value::Text(DefaultFolder()));
  const QString target = kit::PdfFileName(TextMember(*this, "cDirectory"), TextMember(*this, "cFileName"));
  if (!PrepareFolder(target)) return false;

  // The device is chosen in this order: the argument, then oDevice, then the global printer when
  // one exists. It may still be nil.
  Value printer = device.is_object() ? device : Get("oDevice");
  if (!printer.is_object() && kit::Printer()) printer = Value::FromObject(std::static_pointer_cast<xbase::Object>(kit::Printer()));
  const Value block = body.is_block() ? body : Get("bBodyDoc");
  // The queue route needs both lInstalled and a queue name.
  const bool to_queue = Get("lInstalled").logical() && !queue_.isEmpty();

  // A queue writes the file itself: the files as they were before the job, which the one it
  // writes must differ from. A queue may change the extension's case.
  printing::PdfArrival arrival{std::filesystem::path(target.toStdString()), {}};
  if (to_queue) arrival.before = printing::PdfStamps(arrival.path);
  // The device's own output says what it wrote.
  auto* direct = to_queue ? nullptr : dynamic_cast<kit::XPrinter*>(printer.is_object() ? &printer.object() : nullptr);
  // Clears the recorded path, so a file written by an earlier job cannot count as this job's file.
  if (direct != nullptr) direct->SetPdfWritten(QString());

  {
    // The progress window and the disabled parent last until the end of this block, so on the
    // queue route the parent stays disabled while WaitForPdf waits.
    kit::XForm* owner = FormOf(Get("oParent"));
    // "Parar impresión" only closes the window: the job goes on and the file is still awaited.
    kit::ProgressWindow progress(owner != nullptr ? std::static_pointer_cast<kit::XControl>(owner->shared_from_this()) : nullptr,
                                 QGuiApplication::applicationDisplayName(), QStringLiteral("XA_BMP_PDF32"),
                                 kit::FromCp1252(TextMember(*this, "cFileName")), kit::ProgressWindow::StandardTexts());
    DisabledWindow disabled(owner);
    if (to_queue) {
      progress.Show();
    } else {
      progress.ShowAfter(kQuietJob);
    }
    {
      // This inner scope restores the device members right after the body, before the window
      // closes and before the wait, even when the block raises.
      DeviceSettings settings(printer);
      if (to_queue) {
        settings.Set("cPrinterName", kit::TextValue(queue_));
        settings.Set("lPreview", Value::Logical(false));
        settings.Set("cJobTitle", kit::TextValue(QFileInfo(target).completeBaseName()));
      } else {
        settings.Set("lPreview", Value::Logical(true));
        settings.Set("lToPDF", Value::Logical(true));
        settings.Set("cPDFFile", kit::TextValue(target));
      }
      // When there is no block nothing prints. The direct route then answers .F. because the
      // written path was cleared, and the queue route waits until the limit.
      if (block.is_block()) {
        const Value args[] = {printer};
        block.block().Call(args);
      }
    }
    progress.Close();
    if (to_queue) {
      if (!printing::WaitForPdf(arrival, WaitLimit())) {
        VMSGSTOP(QStringLiteral("No se generó el archivo PDF ") + target + QStringLiteral(". Revise la impresora ") +
                 queue_ + QStringLiteral("."));
        return false;
      }
      return true;
    }
  }
  // The device wrote the file itself (and said so when it could not).
  return direct != nullptr && QFileInfo(direct->pdf_written()).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
}
