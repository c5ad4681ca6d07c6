/*
 * Binds the dataset grid to a TDataSet, builds its columns, switches sort and seek on and off, and
 * gives the dataset's answers to the grid's navigation primitives. SetDataSet sets up the link
 * both ways: the grid keeps dataset_ and the dataset's oDbBrowse points back. It also records the
 * dataset's filter in org_filter_, which the destructor puts back. Each primitive first asks its
 * event through Asked, and a non-nil answer replaces the call to the dataset. BeginRead and
 * EndRead must be called in pairs around a bulk read of rows; BeginRead saves lUpdLinked and holds
 * a QuietMoves guard until EndRead.
 */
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
#include "platform/kit/data/x_mem_dataset.h"
#include "platform/kit/grid/browse_model.h"
#include "platform/kit/grid/x_gridedit.h"
#include "platform/kit/grid/x_header.h"
#include "platform/os/debug_output.h"
#include "platform/xbase/error.h"
#include "platform/xbase/expression_text.h"
#include "screen/data/dataset_filters.h"
#include "screen/data/tdbfdataset.h"
#include "screen/data/tmemdataset.h"
#include "screen/dialogs/vmessage.h"
#include "screen/grids/tbrwcolumn.h"

using xbase::Value;

// Field names are compared as whole lists, so order and count both matter. Two sides that are both
// missing count as the same, and one missing side does not.
bool SAMEDATASETS(const TDataSet* oDs1, const TDataSet* oDs2) {
  // A TDataSet whose data_set() is null is treated here the same as a null dataset.
  const kit::XDataSet* first = oDs1 != nullptr ? oDs1->data_set() : nullptr;
  const kit::XDataSet* second = oDs2 != nullptr ? oDs2->data_set() : nullptr;
  if (first == nullptr || second == nullptr) return first == second;
  return first->FieldNames() == second->FieldNames();
}

XDBBrowse::XDBBrowse(std::shared_ptr<const xbase::ClassInfo> info) : TBrowse(std::move(info)) {}

XDBBrowse::~XDBBrowse() {
  if (!dataset_) return;
  if (kit::XDataSet* engine = data()) {
    auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
    // A dataset nobody owns (a shared table object) gets its own filter back.
    if (table == nullptr || !table->oParent()) {
      // lUpdLinked is saved and turned off while the filter is changed, then set back to its saved
      // value.
      const bool linked = engine->lUpdLinked();
      engine->set_lUpdLinked(false);
      const std::string own = org_filter_.value_or("");
      // With a non-empty recorded filter, that filter is set again; otherwise any filter still on
      // the engine is cleared.
      if (!own.empty()) {
        (void)engine->SetFilter(own, false);
      } else if (!engine->FilterText().empty()) {
        engine->ClearFilter(false);
      }
      engine->set_lUpdLinked(linked);
    }
  }
  // The back link is cleared only while it still points here, so a dataset already bound to
  // another grid keeps its link.
  if (dataset_->oDbBrowse() == this) dataset_->SetDbBrowse(nullptr);
}

std::shared_ptr<const xbase::ClassInfo> XDBBrowse::Class() {
  // The function-local static builds the class info once and returns the same pointer on every
  // call.
  static const auto info = xbase::ClassBuilder<XDBBrowse>("XDBBROWSE", TBrowse::Class()).Build();
  return info;
}

// MakeColumns and Sort expect TDBBrwColumn, so the columns the base grid creates are of that type.
std::shared_ptr<kit::XBrwColumn> XDBBrowse::NewColumn() { return std::make_shared<TDBBrwColumn>(); }

void XDBBrowse::Create(kit::XControl& parent) {
  TBrowse::Create(parent);
  // A dataset given before the widget existed was only stored, so the full binding happens now.
  if (dataset_) SetDataSet(dataset_);
}

XDBBrowse& XDBBrowse::SetDataSet(std::shared_ptr<TDataSet> dataset, bool lRefresh, bool lNoReset) {
  // Without a widget the dataset is only stored and linked back; columns, filter and order wait
  // for Create.
  if (widget() == nullptr) {
    dataset_ = std::move(dataset);
    if (dataset_) dataset_->SetDbBrowse(this);
    return *this;
  }
  // The old dataset is unlinked only when it is being replaced by a different one and still points
  // here.
  if (dataset_ && dataset_->oDbBrowse() == this && dataset_ != dataset) dataset_->SetDbBrowse(nullptr);
  // A null dataset unbinds the grid, and its columns are reset unless lNoReset is set.
  if (!dataset) {
    if (!lNoReset) ResetColumns();
    dataset_ = nullptr;
    if (lRefresh) Refresh(true);
    return *this;
  }
  // Columns are reset only when the old dataset was open and its field names differ, so rebinding
  // a dataset with the same layout keeps the columns' settings.
  if (dataset_ && dataset_->data_set() != nullptr && !SAMEDATASETS(dataset_.get(), dataset.get())) ResetColumns();
  dataset_ = std::move(dataset);
  dataset_->SetDbBrowse(this);
  kit::XDataSet* engine = data();
  // A dataset that is not open gets no columns and no recorded filter; it is only refreshed when
  // asked.
  if (engine == nullptr) {
    if (lRefresh) {
      UpdateColumns();
      Refresh(true);
    }
    return *this;
  }
  org_filter_ = engine->FilterText();
  MakeColumns();
  (void)SetAutoOrder(auto_order_);
  UpdateColumns();
  // The default seek handler is installed only while no OnSeek handler is assigned, so a handler
  // the caller set is kept.
  if (auto_seek_ && !IsEventAssigned("OnSeek")) (void)SetAutoSeek(true);
  if (lRefresh) Refresh(true);
  return *this;
}

void XDBBrowse::MakeColumns() {
  kit::XDataSet* engine = data();
  // Only a grid without columns gets one column per field of Struct(); existing columns are only
  // checked.
  if (aCols().empty()) {
    const QFontMetrics metrics(widget()->font());
    for (const kit::FieldInfo& field : engine->Struct()) {
      auto column = std::make_shared<TDBBrwColumn>();
      column->cField = field.name;
      column->cHeader = kit::FromCp1252(field.name);
      const bool number = field.type == 'N' || field.type == 'F';
      column->nAlignment = number ? kit::XBrwColumn::kRight : kit::XBrwColumn::kLeft;
      // The width is measured in 'N' characters: the larger of the field length (capped at 40) and
      // the name length, plus 12 pixels. Example: field NAME of length 60 measures 40 characters;
      // field QTY of length 2 measures 3.
      const int characters = std::max<int>(int(std::min<uint32_t>(field.len, 40)), int(field.name.size()));
      column->nWidth = metrics.horizontalAdvance(QString(characters, QLatin1Char('N'))) + 12;
      AddCol(column, false);
    }
    return;
  }
  for (size_t i = 0; i < aCols().size(); ++i) {
    // A column that is not a TDBBrwColumn raises an argument error naming its 1-based position,
    // and the loop goes on with the next column.
    if (dynamic_cast<TDBBrwColumn*>(aCols()[i].get()) != nullptr) continue;
    xbase::ErrorRef error = xbase::NewError(xbase::ErrorCode::kArgument,
                                            "Incorrect Browse Column type, should be KindOf('TDBBrwColumn') ",
                                            "Column: " + std::to_string(i + 1));
    error->subsystem = "SetDataSet";
    error->severity = xbase::Severity(2);
    kit::HandleError(error);
  }
}

bool XDBBrowse::SetAutoOrder(bool on) {
  auto_order_ = on;
  // Turning the order off clears every column's mark and syncs the header; turning it on changes
  // no marks.
  if (!on) {
    for (const auto& column : aCols()) column->nSort = 0;
    if (header() != nullptr) header()->Sync();
  }
  return on;
}

bool XDBBrowse::SetAutoSeek(bool on) {
  auto_seek_ = on;
  // Auto-seek and fast edit exclude each other, so turning seek on turns fast edit off.
  if (on) {
    fast_edit_ = false;
    if (!IsEventAssigned("OnSeek")) {
      // The handler holds only a weak pointer, so it does not keep the grid alive; once the grid
      // is gone it answers .F..
      std::weak_ptr<xbase::Object> weak = weak_from_this();
      SetEvent("OnSeek", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                             [weak](std::span<const Value> args) {
                               auto self = std::static_pointer_cast<XDBBrowse>(weak.lock());
                               // The typed text is the handler's second argument, and an answer
                               // that is not text yields .F..
                               const Value text = args.size() > 1 ? args[1] : Value();
                               return Value::Logical(self && text.is_text() &&
                                                     self->AutoSeek(kit::FromCp1252(text.text())));
                             }))));
    }
  }
  return on;
}

bool XDBBrowse::SetFastEdit(bool on) {
  fast_edit_ = on;
  // This is the mirror of SetAutoSeek: fast edit on turns auto-seek off. It leaves any installed
  // OnSeek handler in place.
  if (on) auto_seek_ = false;
  return on;
}

void XDBBrowse::OrderOff() {
  // Same as the off branch of SetAutoOrder, except that auto_order_ is kept.
  for (const auto& column : aCols()) column->nSort = 0;
  if (header() != nullptr) header()->Sync();
}

std::vector<ColumnFilter> XDBBrowse::ColumnFilters() const {
  std::vector<ColumnFilter> filters;
  // There is one entry per displayed column, in display order, even when its typed text is empty.
  for (kit::XBrwColumn* column : aDisplay()) {
    auto* dataset_column = dynamic_cast<TDBBrwColumn*>(column);
    ColumnFilter filter;
    filter.typed = kit::ToCp1252(column->cFilter);
    // A column that is not a TDBBrwColumn contributes only its typed text, with no field or
    // evaluator.
    if (dataset_column != nullptr) {
      filter.filter_eval = dataset_column->FilterEval;
      filter.field = dataset_column->HasField() ? dataset_column->cField : "";
      filter.field_type = dataset_column->FieldType();
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// --- Primitives ---

std::optional<Value> XDBBrowse::Asked(const char* event, std::span<const Value> args) {
  if (!IsEventAssigned(event)) return std::nullopt;
  Value answer = RaiseEvent(event, args);
  // A handler that answers NIL is treated like a missing handler, so the dataset does the work.
  if (answer.is_nil()) return std::nullopt;
  return answer;
}

void XDBBrowse::MoveTop() {
  // Any non-nil answer counts as the move having been done.
  if (Asked("OnGoTop")) return;
  if (kit::XDataSet* engine = data()) engine->GoTop();
}

void XDBBrowse::MoveBottom() {
  if (Asked("OnGoBottom")) return;
  if (kit::XDataSet* engine = data()) engine->GoBottom();
}

int64_t XDBBrowse::Skip(int64_t count) {
  const Value argument = Value::Integer(count);
  if (auto answer = Asked("OnSkip", std::span<const Value>(&argument, 1))) {
    // A numeric answer is truncated to a whole count of moved rows; any other value means nothing
    // moved.
    return answer->is_number() ? int64_t(answer->number()) : 0;
  }
  kit::XDataSet* engine = data();
  if (engine == nullptr) return 0;
  // When the dataset's back link names another grid, the skip is refused and reports 0 rows moved.
  if (dataset_->oDbBrowse() != this) {
    os::DebugOutput("DBBrowse: TDataSet object is pointing to another TDBBrowse");
    return 0;
  }
  return engine->nSkip(count);
}

bool XDBBrowse::IsBof() {
  // Only a logical .T. answer means at the start; any other value counts as false.
  if (auto answer = Asked("OnBof")) return answer->is_logical() && answer->logical();
  kit::XDataSet* engine = data();
  // Without an open dataset, both ends are reported, so the grid treats itself as empty.
  return engine == nullptr || engine->Bof();
}

bool XDBBrowse::IsEof() {
  if (auto answer = Asked("OnEof")) return answer->is_logical() && answer->logical();
  kit::XDataSet* engine = data();
  return engine == nullptr || engine->Eof();
}

uint64_t XDBBrowse::KeyNo(std::optional<uint64_t> position) {
  const Value argument = position ? Value::Integer(int64_t(*position)) : Value();
  uint64_t result = 0;
  if (auto answer = Asked("OnKeyNo", std::span<const Value>(&argument, 1))) {
    // Negative numeric answers are clamped to 0.
    result = answer->is_number() ? uint64_t(std::max(0.0, answer->number())) : 0;
  } else if (kit::XDataSet* engine = data()) {
    if (position) {
      // With a position this is a goto: it answers the position on success, else 0.
      result = engine->KeyGoto(*position) ? *position : 0;
    } else {
      result = engine->KeyNo();
    }
  }
  return result;
}

uint64_t XDBBrowse::KeyCount() {
  if (auto answer = Asked("OnKeyCount")) {
    return answer->is_number() ? uint64_t(std::max(0.0, answer->number())) : 0;
  }
  kit::XDataSet* engine = data();
  return engine != nullptr ? engine->KeyCount() : 0;
}

uint32_t XDBBrowse::BookMark(std::optional<uint32_t> bookmark) {
  const Value argument = bookmark ? Value::Integer(*bookmark) : Value();
  if (auto answer = Asked("OnBookMark", std::span<const Value>(&argument, 1))) {
    return answer->is_number() ? uint32_t(std::max(0.0, answer->number())) : 0;
  }
  kit::XDataSet* engine = data();
  if (engine == nullptr) return 0;
  // The record number before the move is returned. Example: on record 7, BookMark(12) answers 7
  // and leaves the dataset on record 12.
  const uint32_t current = engine->RecNo();
  if (bookmark) engine->GoTo(*bookmark);
  return current;
}

void XDBBrowse::BeginRead() {
  kit::XDataSet* engine = data();
  if (engine == nullptr) return;
  // lUpdLinked is saved and turned off, and the QuietMoves guard is held until EndRead.
  read_linked_ = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  read_quiet_ = std::make_unique<kit::XDataSet::QuietMoves>(*engine);
}

void XDBBrowse::EndRead() {
  // The guard is released before lUpdLinked is set back to its saved value.
  read_quiet_.reset();
  if (kit::XDataSet* engine = data()) engine->set_lUpdLinked(read_linked_);
}

bool XDBBrowse::CanRead() {
  kit::XDataSet* engine = data();
  // With no open dataset, reading is allowed; otherwise it is refused while editing, in fast mode
  // or while waiting for a lock.
  return engine == nullptr || (!engine->editing() && !engine->fast() && !engine->waiting_for_lock());
}

bool XDBBrowse::DataWaiting() {
  kit::XDataSet* engine = data();
  return engine != nullptr && engine->waiting_for_lock();
}
