#include "platform/kit/report/print_progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "platform/kit/app/x_component.h"
#include "platform/kit/print/progress_window.h"

namespace kit {

namespace {

class WindowProgress final : public ReportProgress {
 public:
  WindowProgress(std::shared_ptr<XControl> parent, QString picture, std::function<void()> on_stop, bool page_line)
      : parent_(std::move(parent)), picture_(std::move(picture)), on_stop_(std::move(on_stop)), page_line_(page_line) {}
  ~WindowProgress() override { Close(); }

  void Open(const QString& job_title) override {
    QWidget* parent_window = parent_ != nullptr ? parent_->widget() : nullptr;
    if (parent_window != nullptr) {
      parent_window_ = parent_window;
      parent_was_enabled_ = parent_window->isEnabled();
      parent_window->setEnabled(false);
    }
    const ProgressWindow::Texts texts{QStringLiteral("Imprimiendo"), QStringLiteral("Documento:"),
                                      page_line_ ? QString::fromUtf8("Página actual:") : QString(),
                                      QString::fromUtf8("Parar impresión")};
    window_ = std::make_unique<ProgressWindow>(parent_, QGuiApplication::applicationDisplayName(), picture_, job_title,
                                               texts, on_stop_);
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
  bool page_line_;
  std::unique_ptr<ProgressWindow> window_;
  QPointer<QWidget> parent_window_;
  bool parent_was_enabled_ = true;
  QElapsedTimer clock_;
};

}  // namespace

std::unique_ptr<ReportProgress> MakeWindowProgress(const std::shared_ptr<XControl>& parent, const QString& picture,
                                                   std::function<void()> on_stop, bool page_line) {
  return std::make_unique<WindowProgress>(parent, picture, std::move(on_stop), page_line);
}

}  // namespace kit
