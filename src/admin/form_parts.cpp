#include "admin/form_parts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "screen/msg_controls.h"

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

std::shared_ptr<kit::XLabel> MakeBanner(kit::XControl& parent, const QString& text, const QRect& bounds,
                                        const QFont& font) {
  auto banner = MakeMsgLabel(parent, text, bounds, Qt::AlignCenter, false);
  auto* label = qobject_cast<QLabel*>(banner->widget());
  label->setFont(font);
  PaintBanner(label, Qt::white, QColor(0, 0, 255), QColor(0, 0, 128));
  return banner;
}

void OnFirstShow(QWidget* window, std::function<void()> shown) {
  window->installEventFilter(new FirstShowWatcher(window, std::move(shown)));
}

void ProcessPendingEvents() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

}  // namespace admin
