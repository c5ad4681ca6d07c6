#include "admin/form_parts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>


namespace admin {
namespace {

class FirstShowWatcher : public QObject {
 public:
  FirstShowWatcher(QWidget* window, std::function<void()> shown) : QObject(window), shown_(std::move(shown)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && shown_) {
      std::function<void()> shown = std::move(shown_);
      shown_ = nullptr;
      QTimer::singleShot(0, static_cast<QWidget*>(watched), std::move(shown));
    }
    return false;
  }

 private:
  std::function<void()> shown_;
};

}  // namespace

std::shared_ptr<kit::XBanner> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                         const QFont& font) {
  auto banner = kit::CreateControl<kit::XBanner>(parent);
  banner->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
  banner->widget()->setFont(font);
  banner->SetGradient(QColor(0, 0, 255), kit::XBanner::kNavy);
  banner->SetText(text);
  return banner;
}

void OnFirstShow(QWidget* window, std::function<void()> shown) {
  window->installEventFilter(new FirstShowWatcher(window, std::move(shown)));
}

void ProcessPendingEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace admin
