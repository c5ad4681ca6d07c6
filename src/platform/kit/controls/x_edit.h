#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include <QColor>
#include <QString>

#include "platform/kit/app/x_component.h"
#include "platform/kit/controls/field_binding_control.h"
#include "platform/kit/controls/x_checkbox.h"
#include "platform/kit/controls/x_combobox.h"

class QKeyEvent;

namespace kit {


// A text label.
class XLabel : public XControl {
 public:
  explicit XLabel(std::shared_ptr<const xbase::ClassInfo> info = Class());
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void SetText(const QString& text);
  QString text() const;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;
};

// A text edit: one line, or several (a memo) when set_multi_line is called before Create.
// Blank gives it its blank value (the empty text here; the system's edits restore their default
// value).
//
// Its window (a QLineEdit, or a QPlainTextEdit for a memo) hands keys, typed text, text changes
// and focus changes to the virtual hooks below first, so that derived edits add keys and typing
// rules without a window class of their own.
//
// An edit may be bound to a dataset's field (BindField): it then shows the field's value of the
// current record and follows the dataset's moves (text typed and not yet written is dropped: it
// belonged to the record left). When the edit loses the focus, or Enter is pressed in a one-line
// edit, a value that differs from the one shown last is written to the field (see
// field_binding.h); a refused one is replaced by the field's value and the reason goes to the
// edit's tooltip.
//
// The exit check: when the focus has left the edit for another control of its window, the edit
// asks ExitCheck (once the focus change is over, from the event loop); a false answer puts the
// focus back into the edit. The window losing the activation (a box or another window opening,
// a menu popping up) is no exit, and no exit check starts while another one runs or puts the
// focus back, so a box that a check opens never starts a check of its own.
class XEdit : public XControl, public BoundControl {
 public:
  // How the edit looks while it has the focus: its background, its text, and a frame of two
  // nested 1-pixel rectangles along its outer edge.
  struct FocusStyle {
    QColor pane;
    QColor text;
    QColor border;
  };

  explicit XEdit(std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~XEdit() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();
  void SetText(const QString& text);
  QString text() const;
  virtual void Blank();

  // requires: called before Create.
  void set_multi_line(bool multi_line) { multi_line_ = multi_line; }
  bool multi_line() const { return multi_line_; }

  // Nothing: the edit looks the same with and without the focus.
  void SetFocusStyle(std::optional<FocusStyle> style);
  const std::optional<FocusStyle>& focus_style() const { return focus_style_; }
  // Every typed letter becomes upper case.
  void set_upper_case(bool upper_case) { upper_case_ = upper_case; }
  bool upper_case() const { return upper_case_; }

  // Hooks called by the window. KeyDown answers true when it consumed the key. FilterTyped
  // answers what to insert when `typed` is typed at `position` (empty refuses it); the default
  // upper-cases it under set_upper_case. FocusChanged runs after the window's own handling.
  // TextChanged follows every change of the window's text, typed or set.
  virtual bool KeyDown(QKeyEvent& event);
  virtual QString FilterTyped(const QString& typed, int position);
  virtual void FocusChanged(bool has_focus);
  virtual void TextChanged() {}

  // The exit check; `next` is the control that took the focus, nullptr when it is none of the
  // kit's controls of this edit's form. Answers false to keep the focus in the edit. The default
  // raises OnExit(oSender, oNext) and refuses only on the answer .F.
  virtual bool ExitCheck(XControl* next);

  // Moves the focus from this edit to the next (or previous) control of its window's tab chain.
  void MoveFocus(bool next);

  // The value the edit holds as a field takes it: its text here (a memo's lines ended by CR LF).
  virtual xbase::Value EditedValue();
  // Shows a field's value: a text without its trailing blanks, anything else as Transform
  // writes it.
  virtual void ShowValue(const xbase::Value& value);

  // Writes the edited value to the bound field when it differs from the one shown last. Answers
  // false when the field refused it; true when it was written or there was nothing to write.
  bool CommitToField();

  void Create(XControl& parent) override;
  void ShowFieldValue(const xbase::Value& value) override;
  void ShowWriteError(const QString& reason) override;

 protected:
  QWidget* MakeWidget(QWidget* parent) override;

 private:
  xbase::Value field_value_shown_;
  std::optional<FocusStyle> focus_style_;
  bool upper_case_ = false;
  bool multi_line_ = false;
};

}  // namespace kit
