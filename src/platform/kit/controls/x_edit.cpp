/*
 * Provides a plain text label and the edit control that the date picker builds on. XEdit makes a
 * one-line or multi-line window wrapped in HookedEdit. HookedEdit hands each key to KeyDown, each
 * printable character to FilterTyped and each focus change to FocusChanged before Qt's own
 * handling. Leaving the window writes a bound field through CommitToField. Once the focus has
 * settled, ExitCheck is asked whether the user may go, and the focus is put back when not.
 * ShowValue and EditedValue convert between field values and the window's text.
 */
#include "platform/kit/controls/x_edit.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/plain_text.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/field_binding.h"
#include "platform/kit/forms/x_form.h"
#include "platform/xbase/transform.h"

namespace kit {

XLabel::XLabel(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> XLabel::Class() {
  static const auto info = xbase::ClassBuilder<XLabel>("XLABEL", XControl::Class()).Build();
  return info;
}

QWidget* XLabel::MakeWidget(QWidget* parent) { return NewPlainLabel(parent); }

void XLabel::SetText(const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(widget())) label->setText(text);
}

QString XLabel::text() const {
  auto* label = qobject_cast<QLabel*>(widget());
  return label ? label->text() : QString();
}

XEdit::XEdit(std::shared_ptr<const xbase::ClassInfo> info) : XControl(std::move(info)) {}

XEdit::~XEdit() = default;

std::shared_ptr<const xbase::ClassInfo> XEdit::Class() {
  static const auto info = xbase::ClassBuilder<XEdit>("XEDIT", XControl::Class()).Build();
  return info;
}

namespace {

// What differs between the one-line and the multi-line window.
int TypingPosition(const QLineEdit& edit) {
  // With a selection, typed text replaces it, so the selection's start is where the text lands.
  return edit.hasSelectedText() ? edit.selectionStart() : edit.cursorPosition();
}
int TypingPosition(const QPlainTextEdit& edit) { return edit.textCursor().selectionStart(); }
void InsertTyped(QLineEdit& edit, const QString& text) { edit.insert(text); }
void InsertTyped(QPlainTextEdit& edit, const QString& text) { edit.insertPlainText(text); }

// While an exit check runs (its boxes included) or puts the focus back, no other check starts.
int exit_checks_running = 0;

// Counts a running check for as long as the scope lives, so the counter drops back when the check
// returns.
class ExitCheckScope {
 public:
  ExitCheckScope() { ++exit_checks_running; }
  ~ExitCheckScope() { --exit_checks_running; }
  ExitCheckScope(const ExitCheckScope&) = delete;
  ExitCheckScope& operator=(const ExitCheckScope&) = delete;
};

// Whether losing the focus for `reason` counts as leaving the edit.
bool IsExit(Qt::FocusReason reason) {
  // Focus lost to a window deactivation, a popup or the menu bar is no exit, and neither is any
  // loss while a check runs, such as to a box the check opened.
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
         reason != Qt::MenuBarFocusReason && exit_checks_running == 0;
}

// The deepest control under `root` (itself included) whose window is or holds `widget`.
XControl* ControlHolding(XControl& root, const QWidget* widget) {
  // Children are searched first, so the deepest holder wins: for an edit on a panel on the form,
  // the edit is found, not the panel.
  for (const auto& control : root.controls()) {
    if (XControl* found = ControlHolding(*control, widget)) return found;
  }
  QWidget* own = root.widget();
  return own != nullptr && (own == widget || own->isAncestorOf(widget)) ? &root : nullptr;
}

// Moves the focus along the tab chain of the window's top-level window.
class FocusMover {
 public:
  virtual ~FocusMover() = default;
  virtual void MoveFocus(bool next) = 0;
};

// The edit's window: passes keys, typed text and focus changes to its XEdit first, and draws the
// focus frame over the ordinary one.
template <class Window>
class HookedEdit : public Window, public FocusMover {
 public:
  HookedEdit(QWidget* parent, std::weak_ptr<xbase::Object> owner) : Window(parent), owner_(std::move(owner)) {}

  void MoveFocus(bool next) override { this->focusNextPrevChild(next); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    auto edit = Owner();
    // Once the XEdit is gone, the window behaves as a plain Qt edit.
    if (!edit) return Window::keyPressEvent(event);
    bool consumed = false;
    RunAtBoundary([&] { consumed = edit->KeyDown(*event); });
    if (consumed) {
      event->accept();
      return CommitAfterEnter(*event);
    }
    const QString typed = event->text();
    // Control and Alt combinations count as commands, not typing, and go to Qt.
    const bool printable = !typed.isEmpty() && typed[0].isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
      Window::keyPressEvent(event);
      return CommitAfterEnter(*event);
    }
    // An ignored key goes to the parent instead of being typed.
    if (this->isReadOnly()) return event->ignore();
    QString shown;
    const int position = TypingPosition(*this);
    RunAtBoundary([&] { shown = edit->FilterTyped(typed, position); });
    // The filtered text is inserted in place of Qt's own insertion; an empty result swallows the
    // key.
    if (!shown.isEmpty()) InsertTyped(*this, shown);
    event->accept();
  }

  // Enter in a one-line edit writes a bound field, after the edit's own handling of the key.
  void CommitAfterEnter(const QKeyEvent& event) {
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return;
    if (auto edit = Owner(); edit && !edit->multi_line()) RunAtBoundary([&] { edit->CommitToField(); });
  }

  void focusInEvent(QFocusEvent* event) override {
    Window::focusInEvent(event);
    // The hook may still change the focus style.
    if (auto edit = Owner()) RunAtBoundary([&] { edit->FocusChanged(true); });
    ApplyFocusLook(true);
  }

  void focusOutEvent(QFocusEvent* event) override {
    Window::focusOutEvent(event);
    ApplyFocusLook(false);
    if (auto edit = Owner()) {
      // The hook runs before the write, so a derived edit, such as a date picker reading its text,
      // can update what EditedValue answers.
      RunAtBoundary([&] { edit->FocusChanged(false); });
      RunAtBoundary([&] { edit->CommitToField(); });
      if (IsExit(event->reason())) {
        // Asked once the focus has settled on the next control, outside Qt's focus change.
        QPointer<QWidget> next = QApplication::focusWidget();
        // With `this` as the context, the call is dropped if the window is destroyed first; the
        // QPointer goes null if the next window is.
        QTimer::singleShot(0, this, [this, next] { RunExitCheck(next); });
      }
    }
  }

  void RunExitCheck(const QPointer<QWidget>& next) {
    auto edit = Owner();
    // The check is skipped if the focus came back, the window is hidden, or another check is
    // already running.
    if (!edit || this->hasFocus() || !this->isVisible() || exit_checks_running > 0) return;
    const ExitCheckScope running;
    XControl* next_control = nullptr;
    if (XControl* root = edit->form(); root != nullptr && next != nullptr) next_control = ControlHolding(*root, next);
    bool leave = true;
    RunAtBoundary([&] { leave = edit->ExitCheck(next_control); });
    if (!leave && this->isVisible() && this->isEnabled()) {
      // A box the check opened may have left no window active.
      this->activateWindow();
      this->setFocus(Qt::OtherFocusReason);
    }
  }

  // A memo's text is painted by its viewport; the widget's own paint event draws the frame, so
  // the focus frame goes on top of that for both kinds of window.
  bool event(QEvent* event) override {
    const bool handled = Window::event(event);
    if (event->type() == QEvent::Paint) PaintFocusFrame();
    return handled;
  }

 private:
  std::shared_ptr<XEdit> Owner() const { return std::static_pointer_cast<XEdit>(owner_.lock()); }

  std::optional<XEdit::FocusStyle> CurrentStyle() const {
    auto edit = Owner();
    return edit ? edit->focus_style() : std::nullopt;
  }

  void PaintFocusFrame() {
    const auto style = CurrentStyle();
    if (!style || !this->hasFocus()) return;
    // The focus frame replaces the ordinary one: two nested 1-pixel rectangles.
    QPainter painter(this);
    // The -1 and -2 adjustments keep both 1-pixel rectangles inside the window, since a drawn
    // rectangle covers one pixel past its right and bottom.
    painter.setPen(style->border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(this->rect().adjusted(0, 0, -1, -1));
    painter.drawRect(this->rect().adjusted(1, 1, -2, -2));
  }

  void ApplyFocusLook(bool has_focus) {
    const auto style = CurrentStyle();
    if (!style) return;
    if (!has_focus) {
      // Leaving resets to a default palette, not to one saved on entry.
      this->setPalette(QPalette());
      return;
    }
    QPalette focused = this->palette();
    focused.setColor(QPalette::Base, style->pane);
    focused.setColor(QPalette::Text, style->text);
    this->setPalette(focused);
  }

  std::weak_ptr<xbase::Object> owner_;
};

}  // namespace

QWidget* XEdit::MakeWidget(QWidget* parent) {
  std::weak_ptr<xbase::Object> weak_self = weak_from_this();
  const auto changed = [weak_self] {
    auto self = std::static_pointer_cast<XEdit>(weak_self.lock());
    if (self) RunAtBoundary([&] { self->TextChanged(); });
  };
  // multi_line_ is read only here, when the window is made.
  if (multi_line_) {
    auto* memo = new HookedEdit<QPlainTextEdit>(parent, weak_self);
    // Tab then moves the focus instead of inserting a tab character.
    memo->setTabChangesFocus(true);
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, changed);
    return memo;
  }
  auto* line = new HookedEdit<QLineEdit>(parent, weak_self);
  QObject::connect(line, &QLineEdit::textChanged, line, changed);
  return line;
}

void XEdit::SetFocusStyle(std::optional<FocusStyle> style) {
  focus_style_ = std::move(style);
  if (widget() != nullptr) widget()->update();
}

bool XEdit::KeyDown(QKeyEvent&) { return false; }

QString XEdit::FilterTyped(const QString& typed, int) { return upper_case_ ? typed.toUpper() : typed; }

void XEdit::FocusChanged(bool) {}

bool XEdit::ExitCheck(XControl* next) {
  // The control receiving the focus is OnExit's one argument, or the empty value when none is
  // known.
  const xbase::Value next_value = next != nullptr ? next->SelfValue() : xbase::Value();
  const xbase::Value answer = RaiseEvent("OnExit", {&next_value, 1});
  // Only a logical false answer keeps the user in the edit; nil, true or any other value lets them
  // leave.
  return !(answer.is_logical() && !answer.logical());
}

void XEdit::MoveFocus(bool next) {
  // Only a window built by MakeWidget is a FocusMover; without one, nothing happens.
  if (auto* mover = dynamic_cast<FocusMover*>(widget())) mover->MoveFocus(next);
}

void XEdit::SetText(const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(widget())) {
    line->setText(text);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget()); memo != nullptr && memo->toPlainText() != text) {
    memo->setPlainText(text);
  }
}

QString XEdit::text() const {
  if (auto* line = qobject_cast<QLineEdit*>(widget())) return line->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget())) return memo->toPlainText();
  return QString();
}

void XEdit::Blank() { SetText(QString()); }

void XEdit::Create(XControl& parent) {
  XControl::Create(parent);
  // A bound edit asks its binding to refresh once the window exists.
  if (binding()) binding()->Refresh();
}

xbase::Value XEdit::EditedValue() {
  QString shown = text();
  // A memo's lines end with "\r\n" in field values: "a\nb" becomes "a\r\nb", and ShowValue turns
  // them back.
  if (multi_line_) shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return TextValue(shown);
}

void XEdit::ShowValue(const xbase::Value& value) {
  QString shown;
  if (value.is_text()) {
    shown = FromCp1252(value.text());
    // Trailing blanks are dropped, so "ABC   " shows as "ABC".
    qsizetype end = shown.size();
    while (end > 0 && shown[end - 1] == QLatin1Char(' ')) --end;
    shown.truncate(end);
    if (multi_line_) shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  } else if (!value.is_nil()) {
    // Other values are shown through Transform with an empty picture and trimmed; nil shows as
    // nothing.
    shown = FromCp1252(xbase::Transform(value, "")).trimmed();
  }
  SetText(shown);
}


bool XEdit::CommitToField() {
  // Without a binding or a window there is nothing to write, which counts as success.
  if (!binding() || widget() == nullptr) return true;
  const xbase::Value edited = EditedValue();
  // An edited value identical to the one last shown or written is not written, so passing through
  // an edit does not rewrite its field.
  if (edited.Identical(field_value_shown_)) return true;
  // A refused write leaves field_value_shown_ as it was, so the next commit tries again.
  if (!binding()->Write(edited)) return false;
  field_value_shown_ = edited;
  widget()->setToolTip(balloon());
  return true;
}

void XEdit::ShowFieldValue(const xbase::Value& value) {
  if (widget() != nullptr) widget()->setToolTip(balloon());
  ShowValue(value);
  // The edited form is stored, not the value itself: a padded "ABC   " is remembered as "ABC", so
  // committing the unchanged text writes nothing.
  field_value_shown_ = EditedValue();
}

void XEdit::ShowWriteError(const QString& reason) {
  if (widget() != nullptr) widget()->setToolTip(PlainToolTip(reason));
}

}  // namespace kit
