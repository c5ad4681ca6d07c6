#pragma once

#include <optional>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/app/key_map.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/xbase/value.h"

namespace kit {
class XBrwColumn;
}

// The system's cell editor. Over the kit's editor it answers:
//   - F3: OnBtnClicF3 (sender, value) of the editor, else of its column; an answer that is a
//     value becomes the cell's text;
//   - in a numeric cell (Cargo a text beginning "%"): F9 opens the pop-up calculator when Cargo
//     holds "C" (and the setting lMiniCalc is on), its result becomes the value; Ctrl with a plus
//     or a minus key raises OnCtrlPlus / OnCtrlMinus (sender, value), whose answer becomes the
//     value (a failing handler changes nothing);
//   - Tab: outside a row edit raises OnExit and ends the edit keeping the text; inside one moves
//     to the next cell editor (Shift+Tab: the previous one).
// In a row edit, Up, Down, Page Up and Page Down never reach the grid (a pick list still steps
// with Up and Down). Every other key is the kit's editor's. A typed "&" is a character like any
// other.
class TGridEdit : public kit::XGridEdit {
 public:
  TGridEdit(kit::XBrowse& browse, QWidget* parent);

  xbase::Value Cargo;
  // OnCtrlMinus, OnCtrlPlus, OnBtnClicF3, OnExit; raised with the column as sender.
  kit::EventTable events;

  // The column edited (the grid's selected column when none was set).
  kit::XBrwColumn* column() const;
  void set_column(kit::XBrwColumn* column) { column_ = column; }
  // The text read as the column's value: a number in a numeric cell, else the text.
  xbase::Value value() const;
  void SetValue(const xbase::Value& value);

  // Answers whether the key was consumed.
  bool WMKeyDown(const kit::VirtualKeyPress& key);
  // Tab and Shift+Tab; answers whether consumed.
  bool WMChar(int key, bool shift);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool Numeric() const;
  xbase::Value Raise(const char* name, const xbase::Value& argument);

  kit::XBrowse& grid_;
  kit::XBrwColumn* column_ = nullptr;
};
