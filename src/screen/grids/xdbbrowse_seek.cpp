// XDBBrowse: the filter bar, sorting by a column and the incremental search.

#include "screen/grids/xdbbrowse.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTableView>

#include "platform/kit/app/beep.h"
#include "platform/kit/app/busy_cursor.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/kit/data/x_mem_dataset.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/kit/grid/x_header.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression_text.h"
#include "screen/data/bar_scope.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"

using xbase::Value;

// --- Filter bar ---

bool XDBBrowse::FilterEdit(int column) {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (column <= 0 || size_t(column) > display.size()) return false;
  if (display[size_t(column) - 1]->CanFilter()) return true;
  if (cMsgNoFilter.isEmpty()) {
    kit::Beep();
  } else {
    VMSGINFO(cMsgNoFilter);
  }
  return false;
}

bool XDBBrowse::ApplyFilter(const std::string& expression) {
  kit::XDataSet* engine = data();
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  const bool applied = engine->SetFilter(expression, true);
  engine->set_lUpdLinked(linked);
  return applied;
}

void XDBBrowse::SetFilter(int trigger) {
  kit::XDataSet* engine = data();
  if (engine == nullptr || on_filter_) return;
  if (!org_filter_) org_filter_ = engine->FilterText();
  const Value trigger_value = Value::Integer(trigger);
  // The rows are counted before OnChange, which reads them (the record panel).
  if (!lFilterBar) {
    (void)ApplyFilter(*org_filter_);
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
    Refresh(true);
    RaiseChange(true);
    return;
  }
  on_filter_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{on_filter_};
  const std::string expression = FilterBarExpression();
  const bool applied = expression.empty() ? ApplyFilter(*org_filter_) : ApplyBarFilter(expression);
  if (applied) {
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
  } else {
    FilterRefused(trigger, *org_filter_);
  }
  Refresh(true);
  if (applied) RaiseChange(true);
}

bool XDBBrowse::ApplyBarFilter(const std::string& expression) {
  auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
  auto* engine = dynamic_cast<kit::XDbfDataSet*>(data());
  if (table == nullptr || engine == nullptr) return ApplyFilter(expression);
  std::vector<ColumnFilter> columns = table->FilterColumns(this);
  const std::optional<BarScope> scope = OrderedColumnScope(columns, engine->IndexKey());
  if (!scope) return ApplyFilter(expression);
  // The ordered column's condition stands as a scope of the order; the others stay the filter.
  columns[scope->column].typed.clear();
  const std::string rest = BuildColumnFilter(cOrgFilter(), columns);
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  const bool applied =
      engine->SetFilterScope(expression, rest, scope->top, scope->bottom);
  engine->set_lUpdLinked(linked);
  return applied;
}

std::string XDBBrowse::FilterBarExpression() {
  if (auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get())) return table->GetFilterExp(this);
  return BuildColumnFilter(cOrgFilter(), ColumnFilters());
}

void XDBBrowse::FilterRefused(int trigger, const std::string& own) {
  kit::Beep();
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (trigger >= 1 && size_t(trigger) <= display.size()) display[size_t(trigger) - 1]->cFilter.clear();
  (void)ApplyFilter(own);
  if (header() != nullptr) header()->Sync();
}

// --- Sort ---

bool XDBBrowse::Sort(TDBBrwColumn* column, std::optional<int> nSort) {
  kit::XDataSet* engine = data();
  if (engine == nullptr || column == nullptr || !column->HasField()) return false;
  const int mark = nSort.value_or(column->nSort);
  auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
  bool sorted = false;
  try {
    if (table != nullptr) {
      std::string expression = column->cSortEval;
      if (expression.empty()) expression = table->GetSeekExp(column->cField);
      if (expression.empty()) expression = column->cField;
      if (mark > 0) expression += " DESC";
      sorted = table->Sort(expression, false);
    } else if (auto* memory = dynamic_cast<kit::XMemDataSet*>(engine)) {
      sorted = memory->SortBy(column->cField, mark > 0);
    }
  } catch (const xbase::Error&) {
    sorted = false;
  }
  if (!sorted) return false;
  for (const auto& each : aCols()) each->nSort = 0;
  column->nSort = mark > 0 ? -1 : 1;
  if (header() != nullptr) header()->Sync();
  Refresh(true);
  return true;
}

// --- Incremental search ---

void XDBBrowse::TypedChar(const QString& text) {
  if (fast_edit_ && lAllowEdit && nMarqueeStyle <= 3 && ColumnEditable() && nEditMode == 0) {
    if (Edit(true) && editor() != nullptr) editor()->setText(text);
    return;
  }
  if (auto_seek_ && !IsEventAssigned("OnSeek")) (void)SetAutoSeek(true);
  TBrowse::TypedChar(text);
}

void XDBBrowse::Backspace() { TBrowse::Backspace(); }

void XDBBrowse::Seek(const QString& text) {
  if (text.isEmpty()) {
    if (!on_seek_) TBrowse::Seek(QString());
    return;
  }
  kit::XDataSet* engine = data();
  if (!IsEventAssigned("OnSeek") || engine == nullptr) return;
  on_seek_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{on_seek_};
  const uint32_t home = BookMark();
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  const Value argument = Value::Text(kit::ToCp1252(text));
  const Value answer = RaiseEvent("OnSeek", std::span<const Value>(&argument, 1));
  if (!(answer.is_logical() && answer.logical()) || engine->Eof()) {
    (void)BookMark(home);
    engine->set_lUpdLinked(linked);
    DrawLine();
    kit::Beep(200, 5);
    return;
  }
  ShowFound(text);
  engine->set_lUpdLinked(linked);
  SyncView();
}

void XDBBrowse::ShowFound(const QString& text) {
  TBrowse::Seek(text);
  // Only the key position is asked again: the search changed neither the order nor the count.
  const uint64_t top = top_row();
  const uint64_t found = KeyNo();
  if (found > top && found <= top + uint64_t(RowCount())) nRowSel = int(found - top);
  nKeyNo = found;
  ClampRowSel();
  RaiseChange(true);
}

bool XDBBrowse::AutoSeek(const QString& value) {
  if (!auto_seek_ || value.isEmpty() || aCols().empty() || !DataOpen()) return false;
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (display.empty()) return false;
  kit::XBrwColumn* chosen = display.front();
  for (kit::XBrwColumn* column : display) {
    if (column->nSort != 0) {
      chosen = column;
      break;
    }
  }
  auto* column = dynamic_cast<TDBBrwColumn*>(chosen);
  if (column == nullptr || !column->HasField()) return false;
  return SeekOn(*column, kit::ToCp1252(value));
}

bool XDBBrowse::SeekOn(TDBBrwColumn& column, const std::string& typed) {
  kit::XDataSet* engine = data();
  const char type = column.FieldType();
  auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
  const std::string value = table != nullptr ? table->GetSeekExp(column.cField, typed)
                                             : SeekValueText(column.cField, type, typed);
  if (value.empty()) return false;
  try {
    if (table == nullptr) {
      // In memory: the first record whose sort key begins with the value.
      const std::string literal = xbase::ToExpressionText(Value::Text(value));
      const std::string length = std::to_string(value.size());
      switch (type) {
        case 'C':
        case 'M':
          return engine->Locate("Left( Upper( " + column.cField + " ), " + length + " ) == " + literal);
        case 'N':
        case 'F':
          return engine->Locate("Left( LTrim( Str( " + column.cField + " ) ), " + length + " ) == " + literal);
        case 'L':
          return engine->Locate("iif( " + column.cField + ", '1', '0' ) == " + literal);
        case 'D':
        case 'T':
        case '@':
          return engine->Locate(value);
        default:
          return false;
      }
    }
    switch (type) {
      case 'C':
      case 'M':
      case 'L':
        return table->Seek(Value::Text(value), false);
      case 'N':
      case 'F': {
        const kit::XField* field = engine->FieldByName(column.cField);
        const size_t length = field != nullptr ? field->info().len : value.size();
        for (size_t zeros = 0; zeros + value.size() <= length; ++zeros) {
          if (table->Seek(Value::Text(std::string(zeros, '0') + value), false)) return true;
        }
        return false;
      }
      case 'D':
      case 'T':
      case '@':
        return engine->Locate(value);
      default:
        return false;
    }
  } catch (const xbase::Error&) {
    return false;
  }
}
