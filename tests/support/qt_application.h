#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/cut_texts.h"

namespace testing_support {

// Runs the text-fit check (CutTexts) over every window the code under test opens, dialogs, boxes
// and MDI children alike: a caption cut when the window shows and still cut when it hides (or
// when the test ends, for a window still open) fails the test, naming the window and the text.
// A text the window mends once shown (its OnShow lays it out again) is not counted, nor are the
// status bar's panels, which narrow with a window smaller than the program's (the windows'
// screenshot tests check them at working size).
class CutTextWatch : public QObject {
 public:
  CutTextWatch() { QCoreApplication::instance()->installEventFilter(this); }
  ~CutTextWatch() override {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
    std::vector<QWidget*> open;
    for (auto& [window, seen] : shown_) {
      if (!seen.window.isNull()) open.push_back(window);
    }
    for (QWidget* window : open) Report(window);
  }
  CutTextWatch(const CutTextWatch&) = delete;
  CutTextWatch& operator=(const CutTextWatch&) = delete;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    QWidget* window = Watched(object);
    if (window == nullptr) return false;
    if (event->type() == QEvent::Show) {
      shown_[window] = {window, CutTexts(window, false)};
    } else {
      Report(window);
    }
    return false;
  }

 private:
  struct Seen {
    QPointer<QWidget> window;
    std::vector<std::string> cut;
  };
  // The window a show or hide is about: a top-level window or dialog, or an MDI child's form.
  // Qt's own file and print dialogs are laid out by Qt, not by the program: left out.
  static QWidget* Watched(QObject* object) {
    if (auto* child = qobject_cast<QMdiSubWindow*>(object)) return child->widget();
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->isWindow() || widget->inherits("QFileDialog") ||
        widget->inherits("QAbstractPrintDialog")) {
      return nullptr;
    }
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog ? widget : nullptr;
  }
  void Report(QWidget* window) {
    auto found = shown_.find(window);
    if (found == shown_.end()) return;
    const Seen seen = std::move(found->second);
    shown_.erase(found);
    if (seen.window.isNull() || seen.cut.empty()) return;
    const std::vector<std::string> now = CutTexts(window, false);
    const std::set<std::string> still(now.begin(), now.end());
    for (const std::string& text : seen.cut) {
      if (still.count(text) != 0) {
        ADD_FAILURE() << "cut in window '" << window->windowTitle().toStdString() << "' ("
                      << window->metaObject()->className() << "): " << text;
      }
    }
  }

  std::map<QWidget*, Seen> shown_;
};

// A GUI application for tests of widgets (run under QT_QPA_PLATFORM=offscreen). Each test makes
// its own when none is running and ends it when the test ends, while Qt's globals still stand.
// While it lives, every window shown passes the text-fit check (CutTextWatch).
class QtApplication {
 public:
  QtApplication() {
    if (QCoreApplication::instance() == nullptr) application_ = std::make_unique<QApplication>(argc_, argv_);
    watch_ = std::make_unique<CutTextWatch>();
  }
  ~QtApplication() { watch_.reset(); }
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;

 private:
  int argc_ = 1;
  char name_[10] = "qt_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
  std::unique_ptr<CutTextWatch> watch_;
};

}  // namespace testing_support
