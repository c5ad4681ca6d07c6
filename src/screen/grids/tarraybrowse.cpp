/*
 * Implements the array grid's column and grid classes on top of XArrayBrowse. Values are addressed
 * by a column's nIndex, a 1-based position in each row vector of aArrayData, while on-screen order
 * comes from aDisplay. editors_ maps each column to the TGridEdit laid over the current row's
 * cell. StartRowEdit snapshots the row into aRowOriginal and opens one editor per editable
 * displayed column; CancelEdit either writes the editors back through PutValue or restores the
 * snapshot, then closes them. Key handlers route Enter and typed characters into row edits and,
 * with lSwapRows, move, cut and paste rows in aArrayData directly.
 */
#include "screen/grids/tarraybrowse.h"

#include <algorithm>

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "helpers/vmiscellaneous.h"
#include "helpers/vtoolsarray.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/grid/browse_model.h"
#include "screen/grids/tgridedit.h"

using xbase::Value;


// --- TArrayBrwColumn ---

TArrayBrwColumn::TArrayBrwColumn(std::shared_ptr<const xbase::ClassInfo> info) : XArrayBrwColumn(std::move(info)) {}

// Built once on first call and shared by every later call.
std::shared_ptr<const xbase::ClassInfo> TArrayBrwColumn::Class() {
  static const auto info = xbase::ClassBuilder<TArrayBrwColumn>("TARRAYBRWCOLUMN", XArrayBrwColumn::Class()).Build();
  return info;
}

// Null when the column's browse is not a TArrayBrowse.
TArrayBrowse* TArrayBrwColumn::array_grid() const { return dynamic_cast<TArrayBrowse*>(browse()); }

bool TArrayBrwColumn::Edit(std::optional<QString> key, bool lMultiEdit) {
  TArrayBrowse* grid = array_grid();
  // Refused without a grid, a view, an editable column or a current row (nArrayAt 0).
  if (grid == nullptr || grid->view() == nullptr || !lEditable || grid->nArrayAt == 0) return false;
  const Value value = GetValue();
  const Value args[] = {value, Value::Logical(lMultiEdit)};
  const Value answer = RaiseEvent("OnEdit", args);
  // Only an explicit .F. from OnEdit refuses; nil or any other answer goes on.
  if (answer.is_logical() && !answer.logical()) return false;
  grid->nEditMode = std::max(grid->nEditMode, 1);
  // Inside a row edit the editor does not take the focus; StartRowEdit chooses the focused one
  // afterwards.
  const bool focus = !lMultiEdit && grid->view()->focusPolicy() != Qt::NoFocus;
  TGridEdit* editor = grid->OpenColumnEditor(*this, DisplayText(value).trimmed(), focus);
  // The typed key is inserted at the cursor, after the trimmed display text.
  if (key) editor->insert(*key);
  return true;
}

// --- TArrayBrowse ---

TArrayBrowse::TArrayBrowse(std::shared_ptr<const xbase::ClassInfo> info) : XArrayBrowse(std::move(info)) {}

TArrayBrowse::~TArrayBrowse() = default;

std::shared_ptr<const xbase::ClassInfo> TArrayBrowse::Class() {
  static const auto info = xbase::ClassBuilder<TArrayBrowse>("TARRAYBROWSE", XArrayBrowse::Class()).Build();
  return info;
}

// New columns are TArrayBrwColumn, which ColumnOf, GetValue and the edit code rely on through
// dynamic_cast.
std::shared_ptr<kit::XBrwColumn> TArrayBrowse::NewColumn() { return std::make_shared<TArrayBrwColumn>(); }

// nIndex is assigned once, as the 1-based position in aCols, so the third column gets 3. Once
// non-zero it is kept even if aCols is reordered; a column not found in aCols stays 0.
int TArrayBrowse::IndexOf(TArrayBrwColumn& column) {
  if (column.nIndex == 0) {
    const auto& columns = aCols();
    for (size_t i = 0; i < columns.size(); ++i) {
      if (columns[i].get() == &column) column.nIndex = int(i) + 1;
    }
  }
  return column.nIndex;
}

// A number is truncated to an int before matching nIndex, so 2.7 picks column 2. Text matches a
// trimmed header in any case, and the first match in aCols wins.
TArrayBrwColumn* TArrayBrowse::ColumnOf(const Value& xCol) {
  if (xCol.is_nil()) return SelectedColumn();
  if (xCol.is_number()) {
    const double number = xCol.number();
    for (const auto& column : aCols()) {
      auto* array_column = dynamic_cast<TArrayBrwColumn*>(column.get());
      if (array_column != nullptr && IndexOf(*array_column) == int(number)) return array_column;
    }
    return nullptr;
  }
  for (const auto& column : aCols()) {
    auto* array_column = dynamic_cast<TArrayBrwColumn*>(column.get());
    if (array_column == nullptr) continue;
    if (xCol.is_text() &&
        column->cHeader.trimmed().compare(kit::FromCp1252(xCol.text()).trimmed(), Qt::CaseInsensitive) == 0) {
      return array_column;
    }
    if (xCol.is_object() && &xCol.object() == column.get()) return array_column;
  }
  return nullptr;
}

TArrayBrwColumn* TArrayBrowse::SelectedColumn() const {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  // nColSel is a 1-based position in aDisplay; 0 or anything past the end gives null.
  if (nColSel < 1 || size_t(nColSel) > display.size()) return nullptr;
  return dynamic_cast<TArrayBrwColumn*>(display[size_t(nColSel) - 1]);
}

int TArrayBrowse::DisplayPosition(const kit::XBrwColumn* column) const {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  const auto found = std::find(display.begin(), display.end(), column);
  // 1-based position in aDisplay; 0 when absent, null included.
  return found == display.end() ? 0 : int(found - display.begin()) + 1;
}

TGridEdit* TArrayBrowse::EditorOf(const kit::XBrwColumn* column) const {
  const auto found = editors_.find(column);
  return found == editors_.end() ? nullptr : found->second;
}

Value TArrayBrowse::GetValue(const Value& xCol, std::optional<uint64_t> nAt) {
  TArrayBrwColumn* column = ColumnOf(xCol);
  if (column == nullptr) return {};
  const int index = IndexOf(*column);
  const uint64_t at = nAt.value_or(nArrayAt);
  std::vector<Value>* row = RowOf(at);
  // Outside the row or past its end the element is nil; column 3 on a two-element row reads nil.
  const Value element = row != nullptr && size_t(index) <= row->size() ? (*row)[size_t(index) - 1] : Value();
  // On the current row an open editor wins, but only when its text reads as a value; a text that
  // fails to read falls back to the stored element.
  if (TGridEdit* editor = EditorOf(column); editor != nullptr && at == nArrayAt) {
    QString reason;
    if (auto read = column->ReadText(editor->text(), element, &reason)) return *read;
  }
  return element;
}

Value TArrayBrowse::SetValue(const Value& xCol, const Value& xValue, std::optional<uint64_t> nAt) {
  // Unlike GetValue, nil names no column here.
  if (xCol.is_nil()) return {};
  TArrayBrwColumn* column = ColumnOf(xCol);
  if (column == nullptr) return {};
  const int index = IndexOf(*column);
  const uint64_t at = nAt.value_or(nArrayAt);
  std::vector<Value>* row = RowOf(at);
  Value former;
  if (row != nullptr && size_t(index) <= row->size()) former = (*row)[size_t(index) - 1];
  if (TGridEdit* editor = EditorOf(column); editor != nullptr && at == nArrayAt) editor->SetValue(xValue);
  if (row != nullptr) {
    // A short row grows with default Values. Writing column 5 into a three-element row resizes it
    // to 5 and answers nil as the former value.
    if (row->size() < size_t(index)) row->resize(size_t(index));
    (*row)[size_t(index) - 1] = xValue;
  }
  return former;
}

// --- Editors ---

TGridEdit* TArrayBrowse::OpenColumnEditor(TArrayBrwColumn& column, const QString& text, bool focus) {
  // One editor per column, kept in editors_ and reused until CloseEditors; it is a child of the
  // view's viewport, positioned by PlaceEditors.
  TGridEdit* editor = EditorOf(&column);
  if (editor == nullptr) {
    editor = new TGridEdit(*this, view()->viewport());
    editor->set_column(&column);
    // The button or the pick list the column declares.
    const auto& columns = aCols();
    // SetColumn needs the owning shared_ptr from aCols; a column not held there gets only
    // set_column.
    const auto owned = std::find_if(columns.begin(), columns.end(), [&](const auto& each) { return each.get() == &column; });
    if (owned != columns.end()) editor->SetColumn(*owned);
    editors_[&column] = editor;
  }
  editor->setAlignment(column.DataAlignment());
  editor->setText(text);
  editor->SetReason(QString());
  editor->setModified(true);
  // Placement comes before the focus test, since a new editor is shown only once PlaceEditors
  // finds its cell on screen.
  PlaceEditors();
  if (focus && editor->isVisible()) {
    editor->selectAll();
    editor->setFocus();
  }
  return editor;
}

// nKeyNo is the 1-based view row of the current row. A cell counts as on screen only when its
// centre lies inside the viewport.
bool TArrayBrowse::OnScreen(const kit::XBrwColumn* column) const {
  QTableView* table = view();
  const int position = DisplayPosition(column);
  if (table == nullptr || position == 0 || nKeyNo == 0) return false;
  const QRect cell = table->visualRect(model()->index(int(nKeyNo) - 1, position - 1));
  return cell.isValid() && table->viewport()->rect().contains(cell.center());
}

void TArrayBrowse::PlaceEditors() {
  QTableView* table = view();
  if (table == nullptr) return;
  for (const auto& [column, editor] : editors_) {
    const int position = DisplayPosition(column);
    const QRect cell = position > 0 && nKeyNo > 0 ? table->visualRect(model()->index(int(nKeyNo) - 1, position - 1))
                                                  : QRect();
    // Unlike OnScreen, a partly visible cell keeps its editor shown.
    if (cell.isValid() && table->viewport()->rect().intersects(cell)) {
      editor->setGeometry(cell);
      editor->show();
    } else {
      editor->hide();
    }
  }
}

void TArrayBrowse::CloseEditors() {
  // editors_ is emptied before any editor is hidden or deleted, so code reached meanwhile finds no
  // open editor. deleteLater leaves the deletion to the event loop.
  std::map<const kit::XBrwColumn*, TGridEdit*> closing;
  closing.swap(editors_);
  for (const auto& [column, editor] : closing) {
    editor->hide();
    editor->deleteLater();
  }
  if (QTableView* table = view()) table->setFocus();
}

// --- Row edit ---

bool TArrayBrowse::Edit(bool from_user) { return StartRowEdit(from_user, nullptr, std::nullopt); }

bool TArrayBrowse::StartRowEdit(bool from_user, TArrayBrwColumn* typed_column, std::optional<QString> typed) {
  // OnEdit is raised only outside edit mode. After KeyEdit has opened a typed column (raising that
  // column's OnEdit), nEditMode is already 1 and it is not raised again.
  if (nEditMode == 0) {
    const Value answer = RaiseEvent("OnEdit");
    if (answer.is_logical() && !answer.logical()) return false;
  }
  if (from_user && !lAllowEdit) return false;
  // Refused while a row edit is open, without a view or current row, and when no displayed column
  // is editable.
  if (lMultiEdit || view() == nullptr || RowOf(nArrayAt) == nullptr) return false;
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (std::none_of(display.begin(), display.end(), [](kit::XBrwColumn* column) { return column->lEditable; })) {
    return false;
  }
  nEditMode = 1;
  ClampRowSel();
  SyncView();
  lMultiEdit = true;
  // The snapshot is taken before any editor opens, so an abandoned edit can restore the row
  // exactly.
  aRowOriginal = *RowOf(nArrayAt);
  TGridEdit* first_on_screen = nullptr;
  for (kit::XBrwColumn* each : display) {
    auto* column = dynamic_cast<TArrayBrwColumn*>(each);
    // A column that already has an editor (the typed one) is kept; any other must accept Edit in
    // multi-edit mode or is skipped.
    if (column == nullptr || (EditorOf(column) == nullptr && !column->Edit(std::nullopt, true))) continue;
    if (first_on_screen == nullptr && column->lTabStop && OnScreen(column)) first_on_screen = EditorOf(column);
  }
  TGridEdit* focused = nullptr;
  // Focus goes to the typed column first, else the first tab-stop column on screen. Otherwise it
  // moves forward, then back, from the selected column; when neither moves, the edit is undone but
  // true is still answered.
  if (typed_column != nullptr && EditorOf(typed_column) != nullptr) {
    focused = EditorOf(typed_column);
    nColSel = DisplayPosition(typed_column);
  } else if (first_on_screen != nullptr) {
    focused = first_on_screen;
    nColSel = DisplayPosition(first_on_screen->column());
  } else {
    kit::XBrwColumn* from = SelectedColumn();
    if (!ChangeFocus(from, false) && !ChangeFocus(from, true)) {
      CloseEditors();
      lMultiEdit = false;
      nEditMode = 0;
      return true;
    }
    focused = EditorOf(SelectedColumn());
  }
  if (focused != nullptr) {
    // A typed character stays unselected, so that typing goes on after it.
    if (typed_column == nullptr) focused->selectAll();
    focused->setFocus();
    // Inserted after selectAll, so the typed character replaces the selected text; with a typed
    // column the character is already in that editor.
    if (typed && typed_column == nullptr) focused->insert(*typed);
  }
  return true;
}

// Candidates are editable columns with an enabled editor, in display order. Forward picks the next
// one that is a tab stop; backward picks any earlier one. With candidates at positions 2, 4 and 5,
// moving forward from 4 finds no tab stop past it only when 5 is not one, and then falls to 5
// anyway.
bool TArrayBrowse::ChangeFocus(kit::XBrwColumn* from, bool back) {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  std::vector<kit::XBrwColumn*> candidates;
  for (kit::XBrwColumn* column : display) {
    TGridEdit* editor = EditorOf(column);
    if (column->lEditable && editor != nullptr && editor->isEnabled()) candidates.push_back(column);
  }
  if (candidates.empty()) return false;
  const int from_position = DisplayPosition(from);
  auto tab_stop = [](kit::XBrwColumn* column) {
    auto* array_column = dynamic_cast<TArrayBrwColumn*>(column);
    return array_column == nullptr || array_column->lTabStop;
  };
  kit::XBrwColumn* target = nullptr;
  if (!back) {
    for (kit::XBrwColumn* column : candidates) {
      if (DisplayPosition(column) > from_position && tab_stop(column)) {
        target = column;
        break;
      }
    }
  } else {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      if (DisplayPosition(*it) < from_position) {
        target = *it;
        break;
      }
    }
  }
  // No wrap to the first: the last candidate (scrolled into view).
  if (target == nullptr) target = candidates.back();
  QTableView* table = view();
  nColSel = DisplayPosition(target);
  if (table != nullptr && nKeyNo > 0) {
    const int before = table->horizontalScrollBar()->value();
    // Going forward to the last candidate scrolls fully right, so the rightmost column is brought
    // wholly into view.
    if (target == candidates.back() && !back) table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    table->scrollTo(model()->index(int(nKeyNo) - 1, nColSel - 1));
    // Editors are repositioned only when the scroll bar actually moved.
    if (table->horizontalScrollBar()->value() != before) PlaceEditors();
  }
  // Nothing moved, which lets StartRowEdit try the other direction.
  if (target == from) return false;
  TGridEdit* editor = EditorOf(target);
  editor->selectAll();
  editor->setFocus();
  // Landing forward on a read-only column that is not a tab stop ends the edit as Enter would, on
  // the next event-loop pass. The timer is tied to the editor and the grid is held weakly, so
  // neither being gone runs it on a dead object.
  if (!back && !tab_stop(target) && editor->isReadOnly()) {
    std::weak_ptr<xbase::Object> weak = weak_from_this();
    QTimer::singleShot(0, editor, [weak] {
      if (auto self = std::static_pointer_cast<TArrayBrowse>(weak.lock())) {
        kit::RunAtBoundary([&] { self->CancelEdit(false, kit::VK_RETURN); });
      }
    });
  }
  return true;
}

void TArrayBrowse::CancelEdit(bool abort, int key) {
  // No open editors: the base class ends the edit and only lMultiEdit is cleared here.
  if (editors_.empty()) {
    XArrayBrowse::CancelEdit(abort, key);
    lMultiEdit = false;
    return;
  }
  if (!abort) {
    // Editors are written in editors_ order. The first refusal stops there, keeps every editor
    // open and focuses the refusing one; editors written before it keep their new values.
    for (const auto& [column, editor] : editors_) {
      QString reason;
      auto* writable = const_cast<kit::XBrwColumn*>(column);
      if (!writable->PutValue(editor->text(), &reason)) {
        editor->SetReason(reason);
        editor->setFocus();
        return;
      }
    }
  }
  // lAbort by reference: the handler may turn the save into a cancel; its answer is not asked.
  Value args[] = {Value::Logical(abort), Value::Integer(key)};
  (void)RaiseEventRef("OnPostEdit", args);
  // lAbort is read back after the handler, which may have changed it.
  abort = args[0].is_logical() && args[0].logical();
  if (abort && lMultiEdit && !aRowOriginal.empty()) {
    if (std::vector<Value>* row = RowOf(nArrayAt)) *row = aRowOriginal;
  }
  CloseEditors();
  lMultiEdit = false;
  nEditMode = 0;
  aRowOriginal.clear();
  const bool inserted = inserted_;
  inserted_ = false;
  // An abandoned inserted row is removed and the cursor moves to the same position, clamped;
  // dropping row 5 of 5 moves to row 4.
  if (abort && inserted && RowOf(nArrayAt) != nullptr) {
    // An inserted row given up leaves nothing behind.
    aArrayData.erase(aArrayData.begin() + std::ptrdiff_t(nArrayAt - 1));
    (void)KeyNo(std::min<uint64_t>(nArrayAt, aArrayData.size()));
    Refresh(false);
    return;
  }
  RefreshCurrent();
}

// GetValue is given the column object, so an open editor's text is what gets tested.
bool TArrayBrowse::RowEmpty() {
  for (kit::XBrwColumn* each : aDisplay()) {
    auto* column = dynamic_cast<TArrayBrwColumn*>(each);
    if (column == nullptr) continue;
    const Value value = GetValue(column->SelfValue());
    if (!helpers::IsEmptyValue(value)) return false;
  }
  return true;
}

// --- Keys ---

bool TArrayBrowse::KeyEdit(std::optional<QString> typed) {
  // OnPastEof is raised on an empty grid and its answer ignored.
  if (KeyCount() == 0) (void)RaiseEvent("OnPastEof");
  if (nMarqueeStyle <= 4 && lAllowEdit) {
    // On a column that is not editable the key is swallowed; true keeps the base map from handling
    // it.
    if (!ColumnEditable()) return true;
    TArrayBrwColumn* column = SelectedColumn();
    // A character typed on a closed tab-stop column other than column 1 opens that column's editor
    // with the character first, then the row edit around it. Failure closes everything and answers
    // false so the base map handles the key.
    if (typed && column != nullptr && EditorOf(column) == nullptr && IndexOf(*column) > 1 && column->lTabStop &&
        nEditMode == 0) {
      if (column->Edit(typed, false) && StartRowEdit(true, column, typed)) return true;
      CloseEditors();
      nEditMode = 0;
      return false;
    }
  }
  return StartRowEdit(true, nullptr, typed);
}

void TArrayBrowse::TypedChar(const QString& text) {
  // The plus and minus keys belong to the base map: they never start an edit.
  const bool passed_on = text == QStringLiteral("+") || text == QStringLiteral("-");
  // Only a character above code 32 starts an edit, so space and control characters always go to
  // the base map, as does any key during an edit or with no displayed columns.
  if (nEditMode == 0 && !lMultiEdit && !passed_on && !text.isEmpty() && text[0].unicode() > 32 &&
      !aDisplay().empty()) {
    if (KeyEdit(text)) return;
  }
  XArrayBrowse::TypedChar(text);
}

bool TArrayBrowse::WMKeyDown(const kit::VirtualKeyPress& key) {
  if (aDisplay().empty() || view() == nullptr) return XArrayBrowse::WMKeyDown(key);
  switch (key.virtual_key) {
    case kit::VK_F12:
    case kit::VK_ADD:
    case kit::VK_OEM_PLUS:
    case kit::VK_SUBTRACT:
    case kit::VK_OEM_MINUS:
      return XArrayBrowse::WMKeyDown(key);
    case 'V':
      // Without Ctrl the key is reported unhandled and the base map is not called.
      if (!key.ctrl) return false;
      PasteRow();
      return true;
    case 'X':
      if (!key.ctrl) return false;
      CutRow();
      return true;
    case kit::VK_UP:
    case kit::VK_DOWN:
      // With Ctrl the row is swapped first, then the key still goes to the base map.
      if (key.ctrl) key.virtual_key == kit::VK_UP ? SwapPrevRow() : SwapNextRow();
      return XArrayBrowse::WMKeyDown(key);
    case kit::VK_RETURN:
      if (key.ctrl || key.shift || nEditMode != 0) return XArrayBrowse::WMKeyDown(key);
      // Plain Enter outside an edit tries a row edit first and falls back to the base map when
      // refused.
      return KeyEdit(std::nullopt) || XArrayBrowse::WMKeyDown(key);
    default:
      return XArrayBrowse::WMKeyDown(key);
  }
}

// --- Rows ---

bool TArrayBrowse::Insert(bool from_user) {
  if (from_user && !lAllowAppend) return false;
  // Refused while editing or with a filter on; OnInsert answering .F. refuses.
  if (nEditMode != 0 || filtered()) return false;
  const Value answer = RaiseEvent("OnInsert");
  if (answer.is_logical() && !answer.logical()) return false;
  std::vector<Value> blank;
  // The blank row copies the shape of the current row (else the first row) with each cell emptied
  // by VVALEMPTY; an empty array gets one empty text per column.
  const std::vector<Value>* like = RowOf(nArrayAt);
  if (like == nullptr && !aArrayData.empty()) like = &aArrayData.front();
  if (like != nullptr) {
    for (const Value& cell : *like) blank.push_back(VVALEMPTY(cell));
  } else {
    blank.resize(aCols().size(), Value::Text(""));
  }
  // The new row goes above the current one: with nArrayAt 3 it lands at index 2 and becomes row 3,
  // pushing the old row 3 to 4. Without a current row it is appended.
  const size_t at = nArrayAt >= 1 ? size_t(nArrayAt) - 1 : aArrayData.size();
  aArrayData.insert(aArrayData.begin() + std::ptrdiff_t(at), std::move(blank));
  (void)KeyNo(at + 1);
  Refresh(false);
  // inserted_ makes a later abandoned edit remove the row; if the edit does not even start, it is
  // removed here at once.
  if (Edit(from_user)) {
    inserted_ = true;
    return true;
  }
  aArrayData.erase(aArrayData.begin() + std::ptrdiff_t(at));
  (void)KeyNo(std::min<uint64_t>(at + 1, aArrayData.size()));
  Refresh(false);
  return false;
}

bool TArrayBrowse::Delete(bool from_user) {
  if (from_user && !lAllowDelete) return false;
  // Refused while editing, with a filter on or without a current row; OnDelete answering .F.
  // refuses.
  if (nEditMode != 0 || filtered() || RowOf(nArrayAt) == nullptr) return false;
  const Value answer = RaiseEvent("OnDelete");
  if (answer.is_logical() && !answer.logical()) return false;
  aArrayData.erase(aArrayData.begin() + std::ptrdiff_t(nArrayAt - 1));
  (void)KeyNo(std::min<uint64_t>(nArrayAt, aArrayData.size()));
  Refresh(false);
  RaiseChange(true);
  return true;
}

void TArrayBrowse::Select(int operation) {
  // Acts only in marquee style 6 with a current row. aSelected holds array row numbers (nArrayAt),
  // not view positions. Operations: 0 clears, 1 adds, 2 toggles, 3 extends a range, 4 selects all.
  if (nMarqueeStyle != 6 || nArrayAt == 0) return;
  const uint32_t current = uint32_t(nArrayAt);
  const auto found = std::find(aSelected.begin(), aSelected.end(), current);
  switch (operation) {
    case 0:
      aSelected.clear();
      break;
    case 1:
      if (found == aSelected.end()) aSelected.push_back(current);
      break;
    case 2:
      if (found != aSelected.end()) {
        aSelected.erase(found);
      } else {
        aSelected.push_back(current);
      }
      break;
    case 3: {
      if (aSelected.empty()) {
        aSelected.push_back(current);
        break;
      }
      // The range from the most recently selected row to the current one, both included.
      const uint32_t last = aSelected.back();
      // The range is walked in view order between the two key numbers, converting each back to an
      // array row. From key 2 to key 5 it keeps last, adds keys 3 and 4, then current.
      const uint64_t here = KeyNo();
      (void)BookMark(last);
      const uint64_t from = KeyNo();
      (void)BookMark(current);
      // Nothing to add when both are the same row or the last selected row is no longer reachable.
      if (from == here || from == 0) break;
      const kit::BusyCursor busy;
      aSelected.assign(1, last);
      const int64_t step = from < here ? 1 : -1;
      for (uint64_t key = from + step; key != here; key += step) {
        (void)KeyNo(key);
        aSelected.push_back(uint32_t(nArrayAt));
      }
      (void)BookMark(current);
      aSelected.push_back(current);
      break;
    }
    case 4:
      aSelected.clear();
      for (uint64_t key = 1; key <= KeyCount(); ++key) {
        (void)KeyNo(key);
        aSelected.push_back(uint32_t(nArrayAt));
      }
      (void)BookMark(current);
      break;
    default:
      break;
  }
  // Every row is repainted, since any of them may have changed mark.
  if (model() != nullptr) model()->RowsChanged(0, model()->rowCount() - 1);
}

void TArrayBrowse::SwapRows(uint64_t nRow1, uint64_t nRow2) {
  if (!lSwapRows || filtered()) return;
  // 0 stands for the current row. nArrayAt itself is not changed, so the cursor's array position
  // now holds the other row.
  if (nRow1 == 0) nRow1 = nArrayAt;
  if (nRow2 == 0) nRow2 = nArrayAt;
  std::vector<Value>* first = RowOf(nRow1);
  std::vector<Value>* second = RowOf(nRow2);
  if (first == nullptr || second == nullptr || first == second) return;
  std::swap(*first, *second);
  Refresh(false);
}

void TArrayBrowse::SwapPrevRow() {
  if (!lSwapRows || nArrayAt < 2) return;
  SwapRows(nArrayAt, nArrayAt - 1);
  Select(0);
}

void TArrayBrowse::SwapNextRow() {
  if (!lSwapRows || nArrayAt >= aArrayData.size()) return;
  SwapRows(nArrayAt, nArrayAt + 1);
  Select(0);
}

void TArrayBrowse::CutRow() {
  if (!lSwapRows || filtered()) return;
  std::vector<uint32_t> rows = aSelected;
  if (rows.empty() && nArrayAt >= 1) rows.push_back(uint32_t(nArrayAt));
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Rows are sorted, made unique and stripped of numbers outside the array. They are copied in
  // ascending order, then erased from the back so the earlier numbers stay valid. Selected {5, 2}
  // cuts rows 2 and 5 in that order and leaves the cursor on row 2.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](uint32_t row) { return RowOf(row) == nullptr; }), rows.end());
  if (!rows.empty()) {
    aCutRows.clear();
    for (uint32_t row : rows) aCutRows.push_back(aArrayData[row - 1]);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) aArrayData.erase(aArrayData.begin() + std::ptrdiff_t(*it - 1));
    aSelected.clear();
    (void)KeyNo(std::min<uint64_t>(rows.front(), aArrayData.size()));
    Refresh(false);
  }
  // Marks the row left under the cursor as selected.
  Select(1);
}

void TArrayBrowse::PasteRow() {
  if (!lSwapRows || filtered() || aCutRows.empty()) return;
  // Pastes above the current row, or appends without one; aCutRows is emptied, so each cut pastes
  // once.
  const size_t at = nArrayAt >= 1 ? size_t(nArrayAt) - 1 : aArrayData.size();
  aArrayData.insert(aArrayData.begin() + std::ptrdiff_t(at), aCutRows.begin(), aCutRows.end());
  (void)KeyNo(at + 1);
  aCutRows.clear();
  Refresh(false);
  Select(1);
}
