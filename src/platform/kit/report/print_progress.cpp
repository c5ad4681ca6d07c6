#include "platform/kit/report/print_progress.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "platform/kit/forms/pictures.h"
#include "platform/kit/forms/x_form.h"
#include "platform/kit/print/preview_captions.h"

namespace kit {

PrintProgressWindow::Texts PrintProgressWindow::StandardTexts() {
  return {StandardCaption(PreviewCaption::kPrinting), StandardCaption(PreviewCaption::kDocument), QString(),
          StandardCaption(PreviewCaption::kStopPrinting)};
}

PrintProgressWindow::PrintProgressWindow(const std::shared_ptr<XControl>& parent, const QString& picture,
                                         const QString& job_title, const Texts& texts, std::function<void()> on_stop)
    : form_(std::make_shared<XForm>()) {
  form_->New(parent);
  form_->SetCaption(QGuiApplication::applicationDisplayName());
  form_->SetBorderStyle(XForm::BorderStyle::kDialog);
  form_->SetClientSize(354, 156);
  QWidget* window = form_->widget();
  window->setObjectName(QStringLiteral("oPrintProgress"));
  auto* group = new QGroupBox(texts.group, window);
  group->setGeometry(8, 8, 338, 96);
  auto* image = new QLabel(group);
  image->setPixmap(Picture(picture));
  image->setGeometry(12, 24, 34, 38);
  (new QLabel(texts.document, group))->setGeometry(60, 30, 96, 16);
  (new QLabel(job_title, group))->setGeometry(158, 30, 172, 16);
  if (!texts.page.isEmpty()) {
    (new QLabel(texts.page, group))->setGeometry(60, 56, 96, 16);
    page_ = new QLabel(group);
    page_->setObjectName(QStringLiteral("oLblPage"));
    page_->setGeometry(158, 56, 172, 16);
  }
  auto* stop = new QPushButton(texts.stop, window);
  stop->setGeometry(128, 116, 98, 25);
  QObject::connect(stop, &QPushButton::clicked, window, [on_stop = std::move(on_stop)] {
    if (on_stop) on_stop();
  });
  window->setWindowModality(Qt::ApplicationModal);
}

PrintProgressWindow::~PrintProgressWindow() { Close(); }

void PrintProgressWindow::Show() { form_->Show(); }

void PrintProgressWindow::SetPage(int page) {
  if (page_) page_->setText(QLocale(QLocale::English).toString(page));
}

void PrintProgressWindow::Close() {
  if (form_->widget() != nullptr) form_->Close(true);
}

QWidget* PrintProgressWindow::widget() const { return form_->widget(); }

namespace {

class WindowProgress final : public ReportProgress {
 public:
  WindowProgress(std::shared_ptr<XControl> parent, QString picture, std::function<void()> on_stop)
      : parent_(std::move(parent)), picture_(std::move(picture)), on_stop_(std::move(on_stop)) {}
  ~WindowProgress() override { Close(); }

  void Open(const QString& job_title) override {
    QWidget* parent_window = parent_ != nullptr ? parent_->widget() : nullptr;
    if (parent_window != nullptr) {
      parent_window_ = parent_window;
      parent_was_enabled_ = parent_window->isEnabled();
      parent_window->setEnabled(false);
    }
    PrintProgressWindow::Texts texts{QStringLiteral("Imprimiendo"), QStringLiteral("Documento:"),
                                     QString::fromUtf8("Página actual:"), QString::fromUtf8("Parar impresión")};
    window_ = std::make_unique<PrintProgressWindow>(parent_, picture_, job_title, texts, on_stop_);
    window_->Show();
    QCoreApplication::processEvents();
    clock_.start();
  }
  void ShowPage(int page) override {
    if (window_) window_->SetPage(page);
  }
  void Pump() override {
    if (clock_.isValid() && clock_.elapsed() < 50) return;
    QCoreApplication::processEvents();
    clock_.restart();
  }
  void Close() override {
    window_.reset();
    if (parent_window_) parent_window_->setEnabled(parent_was_enabled_);
    parent_window_.clear();
  }

 private:
  std::shared_ptr<XControl> parent_;
  QString picture_;
  std::function<void()> on_stop_;
  std::unique_ptr<PrintProgressWindow> window_;
  QPointer<QWidget> parent_window_;
  bool parent_was_enabled_ = true;
  QElapsedTimer clock_;
};

}  // namespace

std::unique_ptr<ReportProgress> MakeWindowProgress(const std::shared_ptr<XControl>& parent, const QString& picture,
                                                   std::function<void()> on_stop) {
  return std::make_unique<WindowProgress>(parent, picture, std::move(on_stop));
}

}  // namespace kit
