/*
 * Cell editor for the system grids. It adds F3, F9 and Ctrl+plus/minus handlers, reads numeric
 * cells through the column's picture, and handles Tab itself. Qt key presses arrive through event
 * (Tab) and keyPressEvent (other keys), which convert them to virtual keys and call WMChar or
 * WMKeyDown inside RunAtBoundary. Handlers are raised through Raise, which tries the editor's own
 * event table before the column's. Inside a TBrowse row edit (lMultiEdit), the editor blocks
 * row-moving keys and keeps editing when it loses focus.
 */
#include "screen/grids/tgridedit.h"

#include <QKeyEvent>

#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/controls/picture_mask.h"
#include "platform/kit/grid/x_browse.h"
#include "platform/kit/grid/x_brwcolumn.h"
#include "platform/xbase/convert.h"
#include "platform/xbase/error.h"
#include "screen/controls/tminicalculator.h"
#include "screen/grids/tbrowse.h"

using xbase::Value;

TGridEdit::TGridEdit(kit::XBrowse& browse, QWidget* parent) : XGridEdit(browse, parent), grid_(browse) {}

kit::XBrwColumn* TGridEdit::column() const {
  // An explicitly set column wins; otherwise nColSel is a 1-based index into the displayed
  // columns, so 3 gives display[2], and 0 or a value past the end gives null.
  if (column_ != nullptr) return column_;
  const std::vector<kit::XBrwColumn*> display = grid_.aDisplay();
  const int at = grid_.nColSel;
  return at >= 1 && size_t(at) <= display.size() ? display[size_t(at) - 1] : nullptr;
}

bool TGridEdit::Numeric() const {
  // A cell is numeric when Cargo is text beginning with "%", for example "%C".
  return Cargo.is_text() && !Cargo.text().empty() && Cargo.text().front() == '%';
}

Value TGridEdit::value() const {
  if (!Numeric()) return kit::TextValue(text());
  kit::XBrwColumn* edited = column();
  const kit::PictureMask mask(edited != nullptr ? edited->cPicture : QString(), kit::PictureMask::Kind::kNumber);
  QString reason;
  auto parsed = mask.Parse(text(), &reason);
  // Text that the number picture rejects reads as integer 0; the reason is discarded.
  return parsed ? *parsed : Value::Integer(0);
}

void TGridEdit::SetValue(const Value& value) {
  kit::XBrwColumn* edited = column();
  if (value.is_text()) {
    setText(kit::FromCp1252(value.text()));
  } else {
    // Non-text values are formatted with the column's display text, trimmed of surrounding spaces;
    // with no column, xbase::TextForm is used.
    setText(edited != nullptr ? edited->DisplayText(value).trimmed() : kit::FromCp1252(xbase::TextForm(value)));
  }
}

Value TGridEdit::Raise(const char* name, const Value& argument) {
  kit::XBrwColumn* edited = column();
  const Value sender = edited != nullptr ? edited->SelfValue() : Value();
  // The editor's own handler takes priority; the column's is raised only when the editor has none;
  // with neither, a nil Value comes back, which callers treat as no answer.
  if (events.IsAssigned(name)) return events.Raise(name, sender, std::span<const Value>(&argument, 1));
  if (edited != nullptr && edited->IsEventAssigned(name)) {
    return edited->RaiseEvent(name, std::span<const Value>(&argument, 1));
  }
  return {};
}

bool TGridEdit::WMKeyDown(const kit::VirtualKeyPress& key) {
  if (key.virtual_key == kit::VK_F3) {
    // F3 is consumed even when no handler exists, and in non-numeric cells as well.
    const Value answer = Raise("OnBtnClicF3", value());
    if (!answer.is_nil()) SetValue(answer);
    return true;
  }
  if (!Numeric()) return false;
  if (key.virtual_key == kit::VK_F9) {
    // F9 is passed on unless Cargo contains "C"; a current value that is not a number opens the
    // calculator at 0.
    if (Cargo.text().find('C') == std::string::npos) return false;
    const Value current = value();
    if (auto result = TMiniCalculator::Calculate(grid_, current.is_number() ? current.number() : 0)) {
      SetValue(Value::Number(*result));
    }
    return true;
  }
  const bool plus = key.virtual_key == kit::VK_ADD || key.virtual_key == kit::VK_OEM_PLUS;
  const bool minus = key.virtual_key == kit::VK_SUBTRACT || key.virtual_key == kit::VK_OEM_MINUS;
  if (!key.ctrl || (!plus && !minus)) return false;
  const char* name = plus ? "OnCtrlPlus" : "OnCtrlMinus";
  kit::XBrwColumn* edited = column();
  // With no handler, the key is still consumed, so the kit's editor does not type the plus or
  // minus.
  if (!events.IsAssigned(name) && (edited == nullptr || !edited->IsEventAssigned(name))) return true;
  try {
    const Value answer = Raise(name, value());
    if (!answer.is_nil()) SetValue(answer);
  } catch (const xbase::Error&) {
    // A failing handler leaves the value as it was.
  }
  return true;
}

bool TGridEdit::WMChar(int key, bool shift) {
  if (key != kit::VK_TAB) return false;
  auto* system = dynamic_cast<TBrowse*>(&grid_);
  kit::XBrwColumn* edited = column();
  if (system != nullptr && system->lMultiEdit) {
    // In a row edit, Tab moves to the next cell editor and Shift+Tab to the previous one, through
    // ChangeFocus.
    kit::RunAtBoundary([&] { (void)system->ChangeFocus(edited, shift); });
    return true;
  }
  kit::RunAtBoundary([&] {
    (void)Raise("OnExit", value());
    grid_.CancelEdit(false, kit::VK_TAB);
  });
  return true;
}

bool TGridEdit::event(QEvent* event) {
  // Tab belongs to the grid, not to the focus chain.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Ctrl+Tab and Alt+Tab go to the base class; Backtab or Shift counts as a backward Tab.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      (void)WMChar(kit::VK_TAB, key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
      // Returns true so Qt does not also move the focus.
      return true;
    }
  }
  return XGridEdit::event(event);
}

void TGridEdit::keyPressEvent(QKeyEvent* event) {
  // In a row edit the editors stand on the current row: keys that would move the grid to another
  // row stop here (Esc would otherwise put the row back over another one).
  auto* system = dynamic_cast<TBrowse*>(&grid_);
  const int key = event->key();
  // Pick-list editors are excluded, so Up and Down still step through their items.
  if (system != nullptr && system->lMultiEdit && edit_type() != kit::XBrwColumn::kEditList &&
      (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
    return event->accept();
  }
  bool consumed = false;
  // Keys consumed by WMKeyDown are accepted here; all others go to the kit's editor.
  kit::RunAtBoundary([&] { consumed = WMKeyDown(kit::VirtualKeyFromEvent(*event)); });
  if (consumed) return event->accept();
  XGridEdit::keyPressEvent(event);
}

void TGridEdit::focusOutEvent(QFocusEvent* event) {
  // In a row edit the focus moves between the row's editors; the edit goes on.
  auto* system = dynamic_cast<TBrowse*>(&grid_);
  if (system != nullptr && system->lMultiEdit) {
    // Clears the selection and calls QLineEdit directly, bypassing XGridEdit's focus-out handling,
    // so the row edit continues.
    deselect();
    return QLineEdit::focusOutEvent(event);
  }
  XGridEdit::focusOutEvent(event);
}
