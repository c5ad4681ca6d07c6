/*
 * Gives every system grid its keyboard map, its multiple-selection marks and columns whose widths
 * follow the grid, on top of XBrowse. A key goes to KeyDown, which offers it to OnKeyDown first
 * and otherwise hands it to WMKeyDown. Moves there sit between Select calls, so the marks in
 * marquee style 6 follow the current record. ReSize shares the viewport's width among the visible
 * TBrwColumn columns, and the factory overrides make the base grid build the system's columns,
 * header and editor.
 */
#include "screen/grids/tbrowse.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include "screen/grids/tbrwcolumn.h"
#include "screen/grids/tgridedit.h"
#include "screen/grids/theader.h"

using kit::VirtualKeyPress;

TBrowse::TBrowse(std::shared_ptr<const xbase::ClassInfo> info) : XBrowse(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TBrowse::Class() {
  static const auto info = xbase::ClassBuilder<TBrowse>("TBROWSE", kit::XBrowse::Class()).Build();
  return info;
}

std::shared_ptr<kit::XBrwColumn> TBrowse::NewColumn() { return std::make_shared<TBrwColumn>(); }

kit::XHeader* TBrowse::NewHeader(QWidget* parent) { return new THeader(*this, parent); }

kit::XGridEdit* TBrowse::NewEditor(QWidget* parent) { return new TGridEdit(*this, parent); }

bool TBrowse::KeyDown(const VirtualKeyPress& key) {
  if (IsEventAssigned("OnKeyDown")) {
    // The modifiers are packed as bits: Shift+Ctrl gives 1|2 = 3, and Alt alone gives 4.
    const int flags = (key.shift ? 1 : 0) | (key.ctrl ? 2 : 0) | (key.alt ? 4 : 0);
    const xbase::Value args[] = {xbase::Value::Integer(key.virtual_key), xbase::Value::Integer(flags)};
    const xbase::Value answer = RaiseEvent("OnKeyDown", args);
    // Only a numeric 0 swallows the key; nil, .T. or any other number falls through to WMKeyDown.
    if (answer.is_number() && answer.number() == 0) return true;
  }
  return WMKeyDown(key);
}

bool TBrowse::WMKeyDown(const VirtualKeyPress& key) {
  // The font and the views stay within reach of a grid that shows no column.
  if (key.ctrl && (key.virtual_key == kit::VK_F12 || key.virtual_key == kit::VK_F11)) {
    key.virtual_key == kit::VK_F12 ? BrowseConfig() : BrowseViews();
    return true;
  }
  if (aDisplay().empty()) return false;
  const bool extend = nMarqueeStyle == 6 && key.shift;
  switch (key.virtual_key) {
    case 'T':
      if (!key.ctrl) return false;
      Select(4);
      return true;
    case 'N':
      if (!key.ctrl) return false;
      Select(0);
      return true;
    case kit::VK_UP:
    case kit::VK_DOWN: {
      const bool down = key.virtual_key == kit::VK_DOWN;
      if (!extend) {
        Select(0);
      } else {
        // Walking back over a selected neighbour shrinks the selection.
        const uint64_t neighbour = down ? nKeyNo : (nKeyNo >= 2 ? nKeyNo - 2 : UINT64_MAX);
        if (neighbour != UINT64_MAX && neighbour < nLen) {
          const Row* row = RowAt(neighbour);
          // If the row being entered is already marked, the current record is toggled off before
          // leaving it; otherwise it stays marked.
          if (row != nullptr && std::find(aSelected.begin(), aSelected.end(), row->bookmark) != aSelected.end()) Select(2);
        }
      }
      if (down) {
        (void)GoDown(true);
      } else {
        (void)GoUp();
      }
      // Marks the record now current; after the Select(0) above it is the only mark.
      Select(1);
      return true;
    }
    case kit::VK_LEFT:
      key.ctrl ? GoLeftMost() : GoLeft();
      RaiseChange(false);
      return true;
    case kit::VK_RIGHT:
      key.ctrl ? GoRightMost_() : GoRight();
      // GoRightMost_ raises OnChange itself, so here only the single step raises it.
      if (!key.ctrl) RaiseChange(false);
      return true;
    case kit::VK_HOME:
    case kit::VK_END:
      Select(0);
      key.virtual_key == kit::VK_HOME ? GoTop() : GoBottom();
      Select(1);
      return true;
    case kit::VK_PRIOR:
    case kit::VK_NEXT: {
      const bool up = key.virtual_key == kit::VK_PRIOR;
      Select(0);
      if (key.ctrl) {
        up ? GoTop() : GoBottom();
      } else {
        (void)(up ? GoPageUp() : GoPageDown());
      }
      Select(1);
      return true;
    }
    case kit::VK_RETURN:
      if (!lAllowEdit || key.ctrl || key.shift) return false;
      return nEditMode == 0 && Edit(true);
    case kit::VK_INSERT:
      if (key.ctrl || key.shift) return false;
      return Insert(true);
    case kit::VK_DELETE:
      if (key.ctrl || key.shift) return false;
      return Delete(true);
    default:
      return false;
  }
}

// A single step shifts nRowSel by the keys moved. Asked -10 and moved -4 stop short at the top, so
// the row becomes 1. Asked 10 and moved 3, with 20 data rows and nRowSel 15, satisfy 3 <= 20-15,
// so the row becomes 20. A full page leaves nRowSel as it is.
void TBrowse::FollowRowSel(int64_t asked, int64_t moved) {
  if (asked == 1 || asked == -1) {
    nRowSel += int(moved);
  } else if (asked < -1 && -moved < -asked) {
    nRowSel = 1;
  } else if (asked > 1 && moved < asked && moved <= nDataRows() - nRowSel) {
    nRowSel = nDataRows();
  }
}

void TBrowse::GoRightMost_() {
  GoRightMost();
  if (QTableView* table = view()) {
    if (QScrollBar* bar = table->horizontalScrollBar()) bar->setValue(bar->maximum());
  }
  RaiseChange(false);
}

void TBrowse::ReSize() {
  QTableView* table = view();
  if (table == nullptr) return;
  const int width = table->viewport()->width();
  std::vector<TBrwColumn*> visible;
  for (const auto& column : aCols()) {
    if (auto* system = dynamic_cast<TBrwColumn*>(column.get()); system != nullptr && system->lVisible) {
      visible.push_back(system);
    }
  }
  if (nResizeStyle == 4) {
    for (TBrwColumn* column : visible) column->nWidth = int(width * column->nPorcentW);
  } else {
    const bool all = nResizeStyle == 3;
    int elastic = 0;
    int fixed = 0;
    for (TBrwColumn* column : visible) {
      if (all || column->nResizeStyle == 2 || column->nResizeStyle == 5) {
        ++elastic;
      } else {
        fixed += column->nWidth;
      }
    }
    if (elastic > 0) {
      if (lRecordSelector) fixed += table->verticalHeader()->width();
      // Example: width 800, fixed widths 200, a 20-pixel record selector and 2 elastic columns
      // give int((800-220)/2.2) = 263 each; the extra 0.2 leaves part of the width unassigned.
      const int share = int((width - fixed) / (elastic + 0.2));
      for (TBrwColumn* column : visible) {
        if (all || column->nResizeStyle == 2) {
          column->nWidth = share;
        } else if (column->nResizeStyle == 5) {
          column->nWidth = int(width * column->nPorcentW);
        }
      }
    }
  }
  UpdateColumns();
}

void TBrowse::ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers) {
  // row is 0-based and nKeyNo is 1-based, so this tests for a click on a record other than the
  // current one; a plain click on an unmarked record clears the marks before the base grid moves
  // to it.
  if (nMarqueeStyle == 6 && row + 1 != nKeyNo) {
    const Row* target = RowAt(row);
    if (target != nullptr && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        std::find(aSelected.begin(), aSelected.end(), target->bookmark) == aSelected.end()) {
      Select(0);
    }
  }
  XBrowse::ClickedCell(row, column, modifiers);
  if (nMarqueeStyle != 6) return;
  if (modifiers & Qt::ControlModifier) {
    // Runs after the base click has made the clicked record current, so the operation applies to
    // it.
    Select(2);
  } else if (modifiers & Qt::ShiftModifier) {
    Select(3);
  } else {
    Select(1);
  }
}
