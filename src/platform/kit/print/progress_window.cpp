/*
 * Builds and shows a modal progress dialog for long print jobs, building it only when it is
 * revealed or its form is asked for. A process-wide counter lets only the outermost window show: a
 * window asked to show while one counts marks itself nested and stays hidden. Show reveals at
 * once, while ShowAfter counts the window and arms a single-shot timer that reveals it later.
 * Close drops the timer, hides the form, gives the count back and restores focus.
 */
#include "platform/kit/print/progress_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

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

ProgressWindow::Texts ProgressWindow::StandardTexts() {
  return {StandardCaption(PreviewCaption::kPrinting), StandardCaption(PreviewCaption::kDocument), QString(),
          StandardCaption(PreviewCaption::kStopPrinting)};
}

ProgressWindow::ProgressWindow(const std::shared_ptr<XControl>& owner, const QString& caption, const QString& picture,
                               const QString& document, const Texts& texts, std::function<void()> stop)
    : owner_(owner), caption_(caption), picture_(picture), document_(document), texts_(texts), stop_(std::move(stop)) {}

void ProgressWindow::Build() const {
  // Built at most once per object, so a Show after Close reuses the same form and labels.
  if (form_) return;
  form_ = std::make_shared<XForm>();
  form_->New(owner_.lock());
  form_->SetCaption(caption_);
  form_->SetBorderStyle(XForm::BorderStyle::kDialog);
  form_->SetClientSize(354, 156);
  QWidget* window = form_->widget();
  window->setObjectName(QStringLiteral("oPrintProgress"));
  auto* group = new QGroupBox(texts_.group, window);
  group->setGeometry(8, 8, 338, 96);
  auto* image = new QLabel(group);
  image->setPixmap(Picture(picture_));
  image->setGeometry(12, 24, 34, 38);
  (new QLabel(texts_.document, group))->setGeometry(60, 30, 96, 16);
  // A long document name (a window's caption with its dates) is cut with "…" and shown whole in
  // the label's tip.
  auto* document = new QLabel(group);
  document->setGeometry(158, 30, 172, 16);
  // Elided once, at build time, to the label's 172-pixel width; a name that fits is shown
  // unchanged.
  document->setText(document->fontMetrics().elidedText(document_, Qt::ElideRight, document->width()));
  document->setToolTip(document_);
  if (!texts_.page.isEmpty()) {
    (new QLabel(texts_.page, group))->setGeometry(60, 56, 96, 16);
    // Starts with the last page set, since SetPage may run before the window is built.
    page_ = new QLabel(page_text_, group);
    page_->setObjectName(QStringLiteral("oLblPage"));
    page_->setGeometry(158, 56, 172, 16);
  }
  auto* button = new QPushButton(texts_.stop, window);
  button->setGeometry(128, 116, 98, 25);
  // The lambda holds only a weak pointer, so a click after the form is gone still runs stop but
  // closes nothing.
  std::weak_ptr<XForm> weak = form_;
  QObject::connect(button, &QPushButton::clicked, window, [weak, stop = stop_] {
    if (stop) stop();
    if (auto form = weak.lock()) {
      if (form->widget() != nullptr && form->widget()->isVisible()) form->Close(true);
    }
  });
  window->setWindowModality(Qt::ApplicationModal);
}

ProgressWindow::~ProgressWindow() { Close(); }

void ProgressWindow::Show() {
  // A Show during ShowAfter's wait reveals at once. The count was already taken, so the check
  // below returns.
  if (delay_) {
    delay_.reset();
    Reveal();
  }
  if (nested_ || counted_) return;
  if (ShownWindows() > 0) {
    nested_ = true;
  } else {
    ++ShownWindows();
    counted_ = true;
    Reveal();
  }
  QCoreApplication::processEvents();
}

void ProgressWindow::ShowAfter(std::chrono::milliseconds delay) {
  if (nested_ || counted_) return;
  if (ShownWindows() > 0) {
    nested_ = true;
    return;
  }
  ++ShownWindows();
  counted_ = true;
  delay_ = std::make_unique<QTimer>();
  delay_->setSingleShot(true);
  QObject::connect(delay_.get(), &QTimer::timeout, delay_.get(), [this] {
    // A box the job shows meanwhile (a fault, a question) keeps the input: the window, modal as
    // well, would cover it; it waits until the box has closed.
    const QWidget* modal = QApplication::activeModalWidget();
    const auto owner = owner_.lock();
    // A modal widget that is the owner's own top window does not delay the reveal; any other modal
    // box does.
    if (modal != nullptr && !(owner && owner->widget() != nullptr && modal == owner->widget()->window())) {
      // Restarted with its last interval, so the check repeats each period until the box has
      // closed.
      delay_->start();
      return;
    }
    // This slot runs inside the timer's own signal, so the timer is released and deleted later
    // rather than destroyed mid-emit.
    delay_.release()->deleteLater();
    Reveal();
  });
  delay_->start(delay);
}

void ProgressWindow::Reveal() {
  const auto owner = owner_.lock();
  // The focus holder is taken before the dialog is built and shown, so Close can hand focus back
  // to the owner's form.
  focus_return_.emplace(owner && owner->form() != nullptr ? owner->form()->widget() : nullptr);
  Build();
  form_->Show();
  form_->widget()->setEnabled(true);
}

void ProgressWindow::SetPage(int page) {
  // English grouping regardless of the user's locale, e.g. 1234 becomes "1,234".
  page_text_ = QLocale(QLocale::English).toString(page);
  if (page_) page_->setText(page_text_);
}

void ProgressWindow::Close() {
  delay_.reset();
  if (visible()) form_->Close(true);
  // Only a window that took the count gives it back, so a nested window's Close leaves the outer
  // one's count alone.
  if (counted_) --ShownWindows();
  counted_ = false;
  if (focus_return_) focus_return_->Restore();
  focus_return_.reset();
}

bool ProgressWindow::visible() const { return form_ && form_->widget() != nullptr && form_->widget()->isVisible(); }

XForm& ProgressWindow::form() const {
  Build();
  return *form_;
}

QWidget* ProgressWindow::widget() const { return form().widget(); }

}  // namespace kit
