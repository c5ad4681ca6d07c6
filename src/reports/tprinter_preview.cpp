/*
 * Opens the print preview for the recorded pages, or writes them straight to a PDF file. Missing
 * mode and modal arguments come from the printer. OnPreview may veto the preview. The owner is the
 * given form or the main form. One close handler, guarded by a shared flag, runs on_close and
 * releases the preview once, whether the window's OnClose or the return from ShowModal reaches it
 * first.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/print/print_files.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "reports/tprinter.h"
#include "reports/xpreviewcontrol.h"
#include "screen/forms/tform.h"

namespace {

using xbase::Value;

// Copies a member of the printer into the control; a failure is ignored.
void CopyGuarded(const TPrinter& printer, XPreviewControl& control, std::string_view member) {
  // Only xbase errors are caught and logged; other exceptions propagate.
  try {
    control.Set(member, printer.Get(member));
  } catch (const xbase::Error& error) {
    os::DebugOutput(std::string("Vista previa: no se copió ") + std::string(member) + ": " + error.what());
  }
}

}  // namespace

bool TPrinter::Preview(const Value& show_mode, const Value& modal, const Value& parent, const Value& on_close) {
  const auto recorder = preview_dc();
  if (!recorder || recorder->pages().empty()) return false;
  const int mode = show_mode.is_number() ? int(show_mode.number()) : int(Get("nPreviewShowMode").number());
  const Value lModal = modal.is_logical() ? modal : Get("lPreviewModal");
  const Value answer = RaiseEvent("OnPreview", std::vector<Value>{Value::Integer(mode), lModal, parent});
  // Only an explicit .F. vetoes the preview; nil or any other answer lets it open.
  if (answer.is_logical() && !answer.logical()) return true;

  std::shared_ptr<kit::XForm> owner;
  if (parent.is_object()) owner = std::dynamic_pointer_cast<kit::XForm>(parent.object_ref());
  if (!owner) owner = kit::XForm::MainForm();
  std::weak_ptr<TPrinter> weak_self = std::static_pointer_cast<TPrinter>(shared_from_this());
  // Copies of close_handler share this flag, so its body runs at most once.
  auto closed = std::make_shared<bool>(false);
  auto close_handler = [weak_self, on_close, closed] {
    if (*closed) return Value();
    *closed = true;
    if (on_close.is_block()) kit::RunAtBoundary([&] { (void)on_close.block_ref()->Call({}); });
    // If the printer is already gone, nothing is released.
    if (auto self = weak_self.lock()) self->ReleasePreview();
    return Value();
  };

  if (Get("lToPDF").logical()) {
    // Straight into the file: no window is built for pages nobody looks at.
    const QString file = kit::PdfFileName(Get("cPDFFile").text());
    const bool written = WriteRecordedPdf(recorder->pages(), file, owner);
    // A failed write records an empty file name.
    SetPdfWritten(written ? file : QString());
    close_handler();
    return written;
  }

  auto window = std::make_shared<TForm>();
  window->New(owner);
  window->SetCaption(kit::FromCp1252(Get("cJobTitle").text()));
  window->SetBorderStyle(kit::XForm::BorderStyle::kSizeable);
  window->SetClientSize(800, 600);

  auto control = std::make_shared<TPreviewControl>(recorder);
  control->set_align(kit::XControl::Align::kClient);
  control->Create(*window);
  CopyGuarded(*this, *control, "aAttached");
  CopyGuarded(*this, *control, "aSendTo");

  std::weak_ptr<TPreviewControl> weak_control = control;
  // Closing is refused while the control is busy; once the control is gone, closing is allowed.
  window->SetEvent("OnCloseQuery", kit::NativeHandler([weak_control](std::span<const Value>) {
                     auto held = weak_control.lock();
                     return Value::Logical(!held || !held->busy());
                   }));
  window->SetEvent("OnClose", kit::NativeHandler([close_handler](std::span<const Value>) { return close_handler(); }));

  // Mode 3 fills the screen's available area and maximises; other modes keep 800 by 600.
  if (mode == 3) {
    QWidget* frame = window->widget();
    if (const QScreen* screen = frame->screen()) frame->setGeometry(screen->availableGeometry());
    frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
  }
  window->ShowModal();
  // Runs the handler in case OnClose did not; the shared flag makes this call do nothing
  // otherwise.
  close_handler();
  return true;
}
