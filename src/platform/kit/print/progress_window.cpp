#include "platform/kit/print/progress_window.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/preview_captions.h"

namespace kit {

namespace {

// The windows shown and not yet closed by their owner (one that its button closed still counts
// while its run goes on); only the first of a nesting shows.
int& ShownWindows() {
  static int shown = 0;
  return shown;
}

}  // namespace

PdfProgressWindow::PdfProgressWindow(XForm* owner, const QString& caption, const QString& document,
                                         std::function<void()> stop)
    : form_(std::make_shared<XForm>()) {
  form_->New(owner != nullptr ? std::static_pointer_cast<XControl>(owner->shared_from_this()) : nullptr);
  form_->SetCaption(caption);
  form_->SetBorderStyle(XForm::BorderStyle::kDialog);
  form_->SetClientSize(354, 156);
  QWidget* window = form_->widget();
  auto* group = new QGroupBox(StandardCaption(PreviewCaption::kPrinting), window);
  group->setGeometry(8, 8, 330, 66);
  auto* picture = new QLabel(group);
  picture->setPixmap(Picture(QStringLiteral("XA_BMP_PDF32")));
  picture->setGeometry(12, 20, 34, 38);
  (new QLabel(StandardCaption(PreviewCaption::kDocument), group))->setGeometry(60, 30, 88, 14);
  (new QLabel(document, group))->setGeometry(150, 30, 176, 14);
  auto* button = new QPushButton(StandardCaption(PreviewCaption::kStopPrinting), window);
  button->setGeometry(128, 84, 98, 25);
  std::weak_ptr<XForm> weak = form_;
  QObject::connect(button, &QPushButton::clicked, [weak, stop = std::move(stop)] {
    if (stop) stop();
    if (auto form = weak.lock()) form->Close(true);
  });
  window->setWindowModality(Qt::ApplicationModal);
}

PdfProgressWindow::~PdfProgressWindow() { Close(); }

void PdfProgressWindow::Show() {
  if (nested_ || counted_) return;
  if (ShownWindows() > 0) {
    nested_ = true;
  } else {
    ++ShownWindows();
    counted_ = true;
    form_->Show();
    // Usable even while its owner is disabled for the run.
    form_->widget()->setEnabled(true);
  }
  QCoreApplication::processEvents();
}

void PdfProgressWindow::Close() {
  if (visible()) form_->Close(true);
  if (counted_) --ShownWindows();
  counted_ = false;
}

bool PdfProgressWindow::visible() const { return form_->widget() != nullptr && form_->widget()->isVisible(); }

}  // namespace kit
