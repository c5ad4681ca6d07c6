#pragma once

#include <functional>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace testing_support {

// Runs `act` on every modal box shown while it lives, polled from the event loop (no sleeping);
// boxes for which `skip` answers true (a progress window, say) are left alone. `act` must close
// the box.
class BoxDriver {
 public:
  explicit BoxDriver(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> skip = {})
      : act_(std::move(act)), skip_(std::move(skip)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr || !box->isVisible() || (skip_ && skip_(box))) return;
      ++shown_;
      act_(box);
    });
    timer_.start(0);
  }
  BoxDriver(const BoxDriver&) = delete;
  BoxDriver& operator=(const BoxDriver&) = delete;
  // How many boxes it has acted on.
  int shown() const { return shown_; }

 private:
  std::function<void(QWidget*)> act_;
  std::function<bool(QWidget*)> skip_;
  QTimer timer_;
  int shown_ = 0;
};

// The box's button with exactly that caption, or null.
inline QPushButton* Button(QWidget* box, const QString& caption) {
  for (auto* button : box->findChildren<QPushButton*>()) {
    if (button->text() == caption) return button;
  }
  return nullptr;
}

// Clicks the button with that caption; without one the test fails and the box is closed, so
// that the code under test goes on.
inline void Click(QWidget* box, const QString& caption) {
  if (QPushButton* button = Button(box, caption)) return button->click();
  ADD_FAILURE() << "no button " << caption.toStdString();
  box->close();
}

// Enter where the box has the focus, as a user who answers without reading does; the box must
// close itself (a box still open afterwards is closed, and the test fails).
inline void PressEnter(QWidget* box) {
  QWidget* target = box->focusWidget() != nullptr ? box->focusWidget() : box;
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  if (box->isVisible()) {
    ADD_FAILURE() << "Enter left the box open: " << box->windowTitle().toStdString();
    box->close();
  }
}

inline void PressEsc(QWidget* box) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(box, &press);
}

// Whether a label of the box shows exactly `text`.
inline bool ShowsLabel(QWidget* box, const QString& text) {
  for (auto* label : box->findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

// The texts of the box's labels one after another, without the spaces around them.
inline QString BoxText(QWidget* box) {
  QString text;
  for (auto* label : box->findChildren<QLabel*>()) text += label->text();
  return text.trimmed();
}

}  // namespace testing_support
