#include "platform/kit/app/x_application.h"

#include <filesystem>
#include <system_error>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>

#include "platform/kit/app/x_component.h"

namespace kit {
namespace {

std::shared_ptr<XApplication>& Slot() {
  static std::shared_ptr<XApplication> application;
  return application;
}

std::string CurrentFolder() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string() : folder.string();
}

// Whether the window of `focus` has a default button that Enter would press.
bool HasLiveDefaultButton(QWidget* focus) {
  for (auto* button : focus->window()->findChildren<QPushButton*>()) {
    if (button->isDefault() && button->isEnabled() && button->isVisible()) return true;
  }
  return false;
}

// Widgets that keep Enter for themselves: memos (a new line), grids (editing a cell) and
// pop-ups such as menus (choosing the highlighted item).
bool KeepsEnter(QWidget* widget) {
  if (widget->window()->windowType() == Qt::Popup) return true;
  for (QWidget* step = widget; step != nullptr && !step->isWindow(); step = step->parentWidget()) {
    if (qobject_cast<QTextEdit*>(step) != nullptr || qobject_cast<QPlainTextEdit*>(step) != nullptr ||
        qobject_cast<QAbstractItemView*>(step) != nullptr) {
      return true;
    }
  }
  return false;
}

}  // namespace

class XApplication::ReturnFilter final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    // Each key press passes the filter once per widget it is sent to; act on the focus only.
    if (focus == nullptr || watched != focus || KeepsEnter(focus) || HasLiveDefaultButton(focus)) return false;
    MoveFocusOutOf(focus);
    return true;
  }
};

XApplication::XApplication() : Object(Class()) { Set("cDirectory", xbase::Value::Text(CurrentFolder())); }

XApplication::~XApplication() {
  if (return_filter_ && qApp != nullptr) qApp->removeEventFilter(return_filter_.get());
}

std::shared_ptr<const xbase::ClassInfo> XApplication::Class() {
  static const auto info =
      xbase::ClassBuilder<XApplication>("XAPPLICATION")
          .Data("cDirectory", xbase::MemberType::kText, xbase::Value::Text(""))
          .Data("cVersion", xbase::MemberType::kText, xbase::Value::Text(""))
          .Data("oHelp", xbase::MemberType::kAny)
          .Property("lUseReturn", xbase::MemberType::kLogical,
                    std::function<xbase::Value(const XApplication&)>(
                        [](const XApplication& self) { return xbase::Value::Logical(self.use_return()); }),
                    std::function<void(XApplication&, const xbase::Value&)>(
                        [](XApplication& self, const xbase::Value& value) { self.SetUseReturn(value.logical()); }))
          .Method("Run",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    return xbase::Value::Integer(static_cast<XApplication&>(self).Run());
                  })
          .Method("Terminate",
                  [](xbase::Object& self, std::span<const xbase::Value>) {
                    static_cast<XApplication&>(self).Terminate();
                    return xbase::Value();
                  })
          .Build();
  return info;
}

std::string XApplication::directory() const { return Get("cDirectory").text(); }

std::string XApplication::version() const { return Get("cVersion").text(); }

void XApplication::SetUseReturn(bool use_return) {
  use_return_ = use_return;
  if (qApp == nullptr) return;
  if (use_return && !return_filter_) {
    return_filter_ = std::make_unique<ReturnFilter>();
    qApp->installEventFilter(return_filter_.get());
  } else if (!use_return && return_filter_) {
    qApp->removeEventFilter(return_filter_.get());
    return_filter_.reset();
  }
}

int XApplication::Run() {
  if (terminated_ || qApp == nullptr) return 0;
  QApplication::setQuitOnLastWindowClosed(false);
  return QApplication::exec();
}

void XApplication::Terminate() {
  terminated_ = true;
  // exit() ends the main loop and every nested loop that runs inside it. Called with no loop
  // running it would make the next modal loop return at once, so it waits for Run instead.
  if (qApp != nullptr && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

XApplication& Application() { return *ApplicationRef(); }

std::shared_ptr<XApplication> ApplicationRef() {
  if (!Slot()) Slot() = std::make_shared<XApplication>();
  return Slot();
}

void ResetApplication() { Slot().reset(); }

}  // namespace kit
