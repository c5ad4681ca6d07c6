/*
 * Extends the dataset grid with incremental search shown in a status panel, filter-bar filtering,
 * ordering by index tags, and a few keys. Seek and SetFilter each set a member flag that a local
 * guard clears on every exit, including exceptions; this blocks reentry from their own event
 * handlers. Seek's flag also stops DSNavigate and an empty Seek from wiping the search text while
 * the search's own moves are running. Both methods, like OrdSetFocus, switch off the engine's
 * linked updates while the grid catches up, then restore the previous setting. OrdSetFocus reads
 * the scope and filter before changing the tag and puts them back afterwards.
 */
#include "screen/grids/tdbbrowse.h"

#include <exception>

#include "platform/kit/app/beep.h"
#include "platform/kit/app/error_handler.h"
#include "platform/kit/app/qt_text.h"
#include "platform/kit/grid/x_header.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/tdbfdataset.h"
#include "screen/grids/tbrwcolumn.h"

using xbase::Value;

TDBBrowse::TDBBrowse(std::shared_ptr<const xbase::ClassInfo> info) : XDBBrowse(std::move(info)) {}

std::shared_ptr<const xbase::ClassInfo> TDBBrowse::Class() {
  static const auto info = xbase::ClassBuilder<TDBBrowse>("TDBBROWSE", XDBBrowse::Class()).Build();
  return info;
}

void TDBBrowse::ShowSearch(const QString& text) {
  // Without an attached status bar, the search echo is silently skipped.
  if (oStatusPanel) oStatusPanel.bar->SetPanelText(oStatusPanel.panel, text);
}

// --- Incremental search ---

void TDBBrowse::Seek(const QString& text) {
  if (text.isEmpty()) {
    // While a search is running, the moves made by the OnSeek handler call back with empty text;
    // ignoring them keeps the "Busca:" echo on screen.
    if (!seeking_) {
      XDBBrowse::Seek(QString());
      ShowSearch(QString());
    }
    return;
  }
  TDataSet* dataset = oDataSet().get();
  kit::XDataSet* engine = dataset != nullptr ? dataset->data_set() : nullptr;
  // With no OnSeek handler or no engine, the typed text has no effect and nothing is shown.
  if (!IsEventAssigned("OnSeek") || engine == nullptr) return;
  seeking_ = true;
  // The destructor clears seeking_ on every way out of Seek, including a handler that throws.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{seeking_};
  // The handler moves with the linked controls following; they are quiet only for the grid's
  // own catching up below.
  const Value argument = Value::Text(kit::ToCp1252(text));
  const Value answer = RaiseEvent("OnSeek", std::span<const Value>(&argument, 1));
  // Anything other than a logical true from the handler, or an engine at end of file, counts as a
  // miss: the current line is redrawn and the record stays where the handler left it.
  if (!(answer.is_logical() && answer.logical()) || engine->Eof()) {
    DrawLine();
    kit::Beep();
    return;
  }
  // Linked controls are kept quiet only while the grid shows the found row; the saved value is put
  // back before SyncView.
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  ShowSearch(QStringLiteral("Busca: ") + text);
  ShowFound(text);
  engine->set_lUpdLinked(linked);
  SyncView();
}

void TDBBrowse::DSNavigate(int operation, const Value& param1, const Value& param2) {
  // Any navigation that is not part of a search clears the echo.
  if (!seeking_) ShowSearch(QString());
  XDBBrowse::DSNavigate(operation, param1, param2);
}

void TDBBrowse::ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers) {
  // The row is compared with nKeyNo plus one; for example, a click on row 4 while nKeyNo is 5
  // keeps the search, and a click on any other row clears it first.
  if (row + 1 != nKeyNo) Seek(QString());
  XDBBrowse::ClickedCell(row, column, modifiers);
}

// --- Filter bar ---

void TDBBrowse::SetFilter(int trigger) {
  TDataSet* dataset = oDataSet().get();
  kit::XDataSet* engine = dataset != nullptr ? dataset->data_set() : nullptr;
  // Also skipped when a handler calls back during filtering, or while lOnFilter() reports true.
  if (engine == nullptr || filtering_ || lOnFilter()) return;
  filtering_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{filtering_};
  const std::string own = cOrgFilter();
  // Records whether a filter was active before, which decides if removing or refusing a filter
  // changes the rows shown.
  const bool had_filter = !engine->FilterText().empty();
  const Value trigger_value = Value::Integer(trigger);
  const std::string expression = lFilterBar ? FilterBarExpression() : std::string();
  bool rows_changed = false;
  // An empty or switched-off bar falls back to the grid's own filter cOrgFilter.
  if (expression.empty()) {
    (void)ApplyFilter(own);
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
    rows_changed = had_filter;
  } else if (ApplyFilter(expression)) {
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
    rows_changed = true;
  } else {
    // A refused expression is passed to FilterRefused together with the trigger and the grid's own
    // filter.
    FilterRefused(trigger, own);
    rows_changed = had_filter;
  }
  // When the rows are unchanged, nothing is moved or repainted.
  if (!rows_changed) return;
  // Moves to the first record, so the current record is inside the new row set before the recount.
  engine->GoTop();
  // Counted first: OnChange reads the rows the filter shows (the record panel).
  Refresh(true);
  RaiseChange(true);
}

// --- Ordering by tags ---

void TDBBrowse::OrdSetFocus(TDBBrwColumn* column) {
  auto* table = dynamic_cast<TDBFDataSet*>(oDataSet().get());
  if (table == nullptr || table->data_set() == nullptr || column == nullptr || !column->HasField() ||
      column->cTagName.empty()) {
    return;
  }
  // The scope and filter are read before the order changes so they can be put back afterwards.
  const Value scope = table->GetScope();
  const std::string filter = table->GetFilterExp(this);
  std::string tag;
  if (column->cTagName.size() > 1) {
    // Cycles the tags 1..n with one counter per grid: with 3 tags, a counter of 1 gives 1%3+1=2
    // (the second tag), and a counter of 3 gives 1 (the first).
    nCurrTag = nCurrTag % int(column->cTagName.size()) + 1;
    tag = column->cTagName[size_t(nCurrTag) - 1];
  } else {
    tag = column->cTagName.front();
  }
  kit::XDataSet* engine = table->data_set();
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  (void)table->OrdSetFocus(Value::Text(tag), {}, true, false);
  engine->GoTop();
  // Only the clicked column is marked as sorted ascending; every other column's mark is cleared.
  for (const auto& each : aCols()) each->nSort = 0;
  column->nSort = 1;
  // The scope is put back only when it was a two-element array, read as its top and bottom values.
  if (scope.is_array() && scope.array().size() == 2) {
    // A scope of another key type than the new tag's cannot be set: it is dropped.
    try {
      table->SetScope(scope.array()[0], scope.array()[1], true, false);
    } catch (const xbase::Error& error) {
      os::DebugOutput("TDBBrowse: scope dropped on order " + tag + ": " + error.object().description);
      (void)table->ClearScope(false);
    }
  }
  if (!filter.empty()) (void)ApplyFilter(filter);
  engine->set_lUpdLinked(linked);
  // Syncs the header so it shows the new sort marks before the rows are refreshed.
  if (header() != nullptr) header()->Sync();
  Refresh(true);
}

// --- Sort and keys ---

bool TDBBrowse::Sort(TDBBrwColumn* column, std::optional<int> nSort) {
  // Only std::exception descendants are turned into false; anything else still propagates.
  try {
    return XDBBrowse::Sort(column, nSort);
  } catch (const std::exception&) {
    return false;
  }
}

bool TDBBrowse::WMKeyDown(const kit::VirtualKeyPress& key) {
  switch (key.virtual_key) {
    case kit::VK_F5:
      // F5 with no displayed columns returns false without reaching XDBBrowse.
      if (aDisplay().empty()) return false;
      Refresh(false);
      return true;
    case kit::VK_UP:
    case kit::VK_DOWN:
    case kit::VK_PRIOR:
    case kit::VK_NEXT:
    case kit::VK_HOME:
    case kit::VK_END:
      // Navigation keys end the incremental search, then fall through to the base grid's move.
      Seek(QString());
      break;
    default:
      break;
  }
  return XDBBrowse::WMKeyDown(key);
}
