#include "screen/grids/xdbbrowse.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QTableView>

#include "platform/kit/app/beep.h"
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

namespace {

// The busy cursor while the grid walks over many records.
struct BrowseBusyCursor {
  BrowseBusyCursor() {
    if (QGuiApplication::instance() != nullptr) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BrowseBusyCursor() {
    if (QGuiApplication::instance() != nullptr) QGuiApplication::restoreOverrideCursor();
  }
  BrowseBusyCursor(const BrowseBusyCursor&) = delete;
  BrowseBusyCursor& operator=(const BrowseBusyCursor&) = delete;
};

}  // namespace

bool SAMEDATASETS(const TDataSet* oDs1, const TDataSet* oDs2) {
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
      const bool linked = engine->lUpdLinked();
      engine->set_lUpdLinked(false);
      const std::string own = org_filter_.value_or("");
      if (!own.empty()) {
        (void)engine->SetFilter(own, false);
      } else if (!engine->FilterText().empty()) {
        engine->ClearFilter(false);
      }
      engine->set_lUpdLinked(linked);
    }
  }
  if (dataset_->oDbBrowse() == this) dataset_->SetDbBrowse(nullptr);
}

std::shared_ptr<const xbase::ClassInfo> XDBBrowse::Class() {
  static const auto info = xbase::ClassBuilder<XDBBrowse>("XDBBROWSE", TBrowse::Class()).Build();
  return info;
}

std::shared_ptr<kit::XBrwColumn> XDBBrowse::NewColumn() { return std::make_shared<TDBBrwColumn>(); }

void XDBBrowse::Create(kit::XControl& parent) {
  TBrowse::Create(parent);
  if (dataset_) SetDataSet(dataset_);
}

XDBBrowse& XDBBrowse::SetDataSet(std::shared_ptr<TDataSet> dataset, bool lRefresh, bool lNoReset) {
  if (widget() == nullptr) {
    dataset_ = std::move(dataset);
    if (dataset_) dataset_->SetDbBrowse(this);
    return *this;
  }
  if (dataset_ && dataset_->oDbBrowse() == this && dataset_ != dataset) dataset_->SetDbBrowse(nullptr);
  if (!dataset) {
    if (!lNoReset) ResetColumns();
    dataset_ = nullptr;
    if (lRefresh) Refresh(true);
    return *this;
  }
  if (dataset_ && dataset_->data_set() != nullptr && !SAMEDATASETS(dataset_.get(), dataset.get())) ResetColumns();
  dataset_ = std::move(dataset);
  dataset_->SetDbBrowse(this);
  kit::XDataSet* engine = data();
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
  if (auto_seek_ && !IsEventAssigned("OnSeek")) (void)SetAutoSeek(true);
  if (lRefresh) Refresh(true);
  return *this;
}

void XDBBrowse::MakeColumns() {
  kit::XDataSet* engine = data();
  if (aCols().empty()) {
    const QFontMetrics metrics(widget()->font());
    for (const kit::FieldInfo& field : engine->Struct()) {
      auto column = std::make_shared<TDBBrwColumn>();
      column->cField = field.name;
      column->cHeader = kit::FromCp1252(field.name);
      const bool number = field.type == 'N' || field.type == 'F';
      column->nAlignment = number ? kit::XBrwColumn::kRight : kit::XBrwColumn::kLeft;
      const int characters = std::max<int>(int(std::min<uint32_t>(field.len, 40)), int(field.name.size()));
      column->nWidth = metrics.horizontalAdvance(QString(characters, QLatin1Char('N'))) + 12;
      AddCol(column, false);
    }
    return;
  }
  for (size_t i = 0; i < aCols().size(); ++i) {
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
  if (!on) {
    for (const auto& column : aCols()) column->nSort = 0;
    if (header() != nullptr) header()->Sync();
  }
  return on;
}

bool XDBBrowse::SetAutoSeek(bool on) {
  auto_seek_ = on;
  if (on) {
    fast_edit_ = false;
    if (!IsEventAssigned("OnSeek")) {
      std::weak_ptr<xbase::Object> weak = weak_from_this();
      SetEvent("OnSeek", kit::Handler::Block(Value::FromBlock(xbase::MakeNativeBlock(
                             [weak](std::span<const Value> args) {
                               auto self = std::static_pointer_cast<XDBBrowse>(weak.lock());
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
  if (on) auto_seek_ = false;
  return on;
}

void XDBBrowse::OrderOff() {
  for (const auto& column : aCols()) column->nSort = 0;
  if (header() != nullptr) header()->Sync();
}

std::vector<ColumnFilter> XDBBrowse::ColumnFilters() const {
  std::vector<ColumnFilter> filters;
  for (kit::XBrwColumn* column : aDisplay()) {
    auto* dataset_column = dynamic_cast<TDBBrwColumn*>(column);
    ColumnFilter filter;
    filter.typed = kit::ToCp1252(column->cFilter);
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
  if (answer.is_nil()) return std::nullopt;
  return answer;
}

void XDBBrowse::MoveTop() {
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
    return answer->is_number() ? int64_t(answer->number()) : 0;
  }
  kit::XDataSet* engine = data();
  if (engine == nullptr) return 0;
  if (dataset_->oDbBrowse() != this) {
    os::DebugOutput("DBBrowse: TDataSet object is pointing to another TDBBrowse");
    return 0;
  }
  return engine->nSkip(count);
}

bool XDBBrowse::IsBof() {
  if (auto answer = Asked("OnBof")) return answer->is_logical() && answer->logical();
  kit::XDataSet* engine = data();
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
    result = answer->is_number() ? uint64_t(std::max(0.0, answer->number())) : 0;
  } else if (kit::XDataSet* engine = data()) {
    if (position) {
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
  const uint32_t current = engine->RecNo();
  if (bookmark) engine->GoTo(*bookmark);
  return current;
}

void XDBBrowse::BeginRead() {
  kit::XDataSet* engine = data();
  if (engine == nullptr) return;
  read_linked_ = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  read_quiet_ = std::make_unique<kit::XDataSet::QuietMoves>(*engine);
}

void XDBBrowse::EndRead() {
  read_quiet_.reset();
  if (kit::XDataSet* engine = data()) engine->set_lUpdLinked(read_linked_);
}

bool XDBBrowse::CanRead() {
  kit::XDataSet* engine = data();
  return engine == nullptr || (!engine->editing() && !engine->fast());
}

// --- Following the dataset ---

void XDBBrowse::DSNavigate(int operation, const Value& param1, const Value& param2) {
  ++told_;
  if (on_seek_) return;
  kit::RunAtBoundary([&] {
    TBrowse::Seek(QString());
    switch (kit::NavigateOp(operation)) {
      case kit::NavigateOp::kTop:
        FollowTop();
        break;
      case kit::NavigateOp::kBottom:
        FollowBottom();
        break;
      case kit::NavigateOp::kRecord:
        FollowRecord(TakeClickedKeyOrNone());
        break;
      case kit::NavigateOp::kKeyPosition:
        FollowRecord(param1.is_number() ? std::optional<uint64_t>(uint64_t(param1.number())) : std::nullopt);
        break;
      case kit::NavigateOp::kSkip:
        FollowSkip(param1.is_number() ? int64_t(param1.number()) : 0, param2.is_number() ? int64_t(param2.number()) : 0);
        break;
      case kit::NavigateOp::kSeek:
      case kit::NavigateOp::kLocate:
        param2.is_logical() && param2.logical() ? Refresh(false) : DrawLine();
        break;
      case kit::NavigateOp::kContinue:
        param1.is_logical() && param1.logical() ? Refresh(false) : DrawLine();
        break;
      case kit::NavigateOp::kAppended:
        nRowSel = std::min(nDataRows() + 1, RowCount());
        Refresh(false);
        break;
      case kit::NavigateOp::kDeleted: {
        kit::XDataSet* engine = data();
        if (engine != nullptr && engine->Deleted() && engine->KeyNo() == 0) {
          // The deleted record is hidden now: the next one takes its place, or the last. It has
          // left the order, so the step goes by the row's key position, not by a skip from it.
          const bool linked = engine->lUpdLinked();
          engine->set_lUpdLinked(false);
          const uint64_t count = engine->KeyCount();
          if (count == 0) {
            engine->GoTop();
          } else {
            (void)engine->KeyGoto(std::clamp<uint64_t>(nKeyNo, 1, count));
          }
          engine->set_lUpdLinked(linked);
        }
        Refresh(false);
        break;
      }
      case kit::NavigateOp::kSaved:
      case kit::NavigateOp::kRefreshCurrent:
        RefreshCurrent();
        break;
      case kit::NavigateOp::kReload:
      case kit::NavigateOp::kRefreshReload:
        Refresh(true);
        break;
      case kit::NavigateOp::kRefresh:
        Refresh(false);
        break;
    }
  });
}

std::optional<uint64_t> XDBBrowse::TakeClickedKeyOrNone() {
  const uint64_t key = TakeClickedKey();
  return key != 0 ? std::optional<uint64_t>(key) : std::nullopt;
}

void XDBBrowse::FollowTop() {
  nKeyNo = 1;
  nRowSel = 1;
  if (IsBof() && IsEof()) nKeyNo = 0;
  if (nLen < 1) nKeyNo = 0;
  RaiseChange(true);
  SyncView();
}

void XDBBrowse::FollowBottom() {
  nLen = KeyCount();
  nKeyNo = nLen;
  if (IsEof() || nLen == 0) {
    DrawLine();
    return;
  }
  // The last record on the last row: as many rows above it as there are records.
  nRowSel = int(std::min<uint64_t>(nLen, uint64_t(RowCount())));
  RaiseChange(true);
  if (model() != nullptr) model()->Reset();
  SyncView();
}

void XDBBrowse::FollowRecord(std::optional<uint64_t> key) {
  if (nLen < 1) return Refresh(false);
  nKeyNo = key ? *key : (IsEof() ? 0 : KeyNo());
  ClampRowSel();
  RaiseChange(true);
  SyncView();
}

void XDBBrowse::FollowSkip(int64_t asked, int64_t moved) {
  if (asked > 0 && moved == 0 && keyboard_ && (nLen == 0 || nKeyNo >= nLen)) {
    keyboard_ = false;
    const Value answer = RaiseEvent("OnPastEof");
    if (answer.is_nil() || (answer.is_text() && answer.text().empty())) (void)Append(true);
    DrawLine();
    return;
  }
  keyboard_ = false;
  if (nLen < 1 || moved == 0) {
    DrawLine();
    return;
  }
  nKeyNo = uint64_t(std::clamp<int64_t>(int64_t(nKeyNo) + moved, 1, int64_t(nLen)));
  FollowRowSel(asked, moved);
  RaiseChange(true);
  SyncView();
}

// --- Navigation ---

void XDBBrowse::GoTop() {
  Seek(QString());
  const int before = told_;
  MoveTop();
  if (told_ == before) FollowTop();
}

void XDBBrowse::GoBottom() {
  Seek(QString());
  const int before = told_;
  MoveBottom();
  if (told_ == before) FollowBottom();
}

int64_t XDBBrowse::Move(int64_t count) {
  const int before = told_;
  const int64_t moved = Skip(count);
  if (told_ == before) FollowSkip(count, moved);
  return moved;
}

int64_t XDBBrowse::GoUp() { return Move(-1); }

int64_t XDBBrowse::GoDown(bool keyboard) {
  keyboard_ = keyboard;
  return Move(1);
}

int64_t XDBBrowse::GoPageUp(int lines) { return Move(-int64_t(lines > 0 ? lines : RowCount())); }

int64_t XDBBrowse::GoPageDown(int lines) { return Move(lines > 0 ? lines : RowCount()); }

void XDBBrowse::Goto(uint64_t position, bool lEvent) {
  kit::XDataSet* engine = data();
  if (nLen < 1 || engine == nullptr) return;
  position = std::clamp<uint64_t>(position, 1, nLen);
  const bool linked = engine->lUpdLinked();
  engine->set_lUpdLinked(false);
  const Value change[] = {Value::Integer(2), Value::Integer(int64_t(position))};
  if (lEvent) (void)dataset_->RaiseEvent("OnPreChange", change);
  CancelEdit();
  Seek(QString());
  {
    const BrowseBusyCursor busy;
    const uint32_t before = BookMark();
    (void)KeyNo(position);
    // Nothing moved (an OnKeyNo handler answered): step there instead.
    if (BookMark() == before && nKeyNo != 0) (void)Skip(int64_t(position) - int64_t(nKeyNo));
  }
  nKeyNo = position;
  ClampRowSel();  // the selected row stays where it can
  if (lEvent) {
    RaiseChange(true);
    (void)dataset_->RaiseEvent("OnPostChange", change);
  }
  engine->set_lUpdLinked(linked);
  SyncView();
}

void XDBBrowse::ClickedCell(uint64_t row, int column, Qt::KeyboardModifiers modifiers) {
  if (nMarqueeStyle == 6 && row + 1 != nKeyNo) {
    const Row* target = RowAt(row);
    if (target != nullptr && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) &&
        std::find(aSelected.begin(), aSelected.end(), target->bookmark) == aSelected.end()) {
      Select(0);
    }
  }
  TBrowse::ClickedCell(row, column, modifiers);
  if (nMarqueeStyle != 6) return;
  if (modifiers & Qt::ControlModifier) {
    Select(2);
  } else if (modifiers & Qt::ShiftModifier) {
    Select(3);
  } else {
    Select(1);
  }
}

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
  if (!lFilterBar) {
    (void)ApplyFilter(*org_filter_);
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
    RaiseChange(true);
    Refresh(true);
    return;
  }
  on_filter_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{on_filter_};
  std::string expression;
  if (auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get())) {
    expression = table->GetFilterExp(this);
  } else {
    expression = BuildColumnFilter(cOrgFilter(), ColumnFilters());
  }
  if (ApplyFilter(expression.empty() ? *org_filter_ : expression)) {
    (void)RaiseEvent("OnFilterChange", std::span<const Value>(&trigger_value, 1));
    RaiseChange(true);
  } else {
    kit::Beep();
    const std::vector<kit::XBrwColumn*> display = aDisplay();
    if (trigger >= 1 && size_t(trigger) <= display.size()) display[size_t(trigger) - 1]->cFilter.clear();
    (void)ApplyFilter(*org_filter_);
    if (header() != nullptr) header()->Sync();
  }
  Refresh(true);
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
  TBrowse::Seek(text);
  const uint64_t top = top_row();
  const uint64_t found = KeyNo();
  if (found > top && found <= top + uint64_t(RowCount())) nRowSel = int(found - top);
  nKeyNo = found;
  ClampRowSel();
  RaiseChange(true);
  engine->set_lUpdLinked(linked);
  SyncView();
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

// --- Selection ---

void XDBBrowse::Select(int operation) {
  kit::XDataSet* engine = data();
  if (nMarqueeStyle != 6 || engine == nullptr || engine->Eof()) return;
  const uint32_t current = BookMark();
  auto selected = [&](uint32_t bookmark) {
    return std::find(aSelected.begin(), aSelected.end(), bookmark) != aSelected.end();
  };
  if (operation != 0 && aSelected.empty()) operation = 1;
  switch (operation) {
    case 0: {
      const bool only_current = aSelected.size() == 1 && aSelected.front() == current;
      aSelected.clear();
      only_current ? DrawLine() : SyncView();
      return;
    }
    case 1:
      if (!selected(current)) aSelected.push_back(current);
      DrawLine();
      return;
    case 2: {
      auto found = std::find(aSelected.begin(), aSelected.end(), current);
      if (found != aSelected.end()) {
        *found = aSelected.back();
        aSelected.pop_back();
      } else {
        aSelected.push_back(current);
      }
      DrawLine();
      return;
    }
    case 3: {
      const uint32_t last = aSelected.back();
      const BrowseBusyCursor busy;
      BeginRead();
      (void)BookMark(last);
      const uint64_t last_key = engine->KeyNo();
      (void)BookMark(current);
      const uint64_t current_key = engine->KeyNo();
      if (last_key != current_key && last_key != 0 && current_key != 0) {
        aSelected.assign(1, last);
        (void)BookMark(last);
        const int64_t step = current_key > last_key ? 1 : -1;
        for (uint64_t walked = 1; walked < (step > 0 ? current_key - last_key : last_key - current_key); ++walked) {
          if (engine->Skip(step) == 0) break;
          if (!selected(engine->RecNo())) aSelected.push_back(engine->RecNo());
        }
        if (!selected(current)) aSelected.push_back(current);
        (void)BookMark(current);
      }
      EndRead();
      SyncView();
      return;
    }
    case 4: {
      const BrowseBusyCursor busy;
      BeginRead();
      aSelected.clear();
      aSelected.reserve(size_t(nLen));
      engine->GoTop();
      for (uint64_t key = 0; key < nLen && !engine->Eof(); ++key) {
        aSelected.push_back(engine->RecNo());
        engine->Skip(1);
      }
      (void)BookMark(current);
      EndRead();
      SyncView();
      return;
    }
    default:
      return;
  }
}

bool XDBBrowse::Writable() const {
  kit::XDataSet* engine = data();
  if (engine == nullptr) return false;
  auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get());
  return table == nullptr || !table->settings().lReadOnly;
}

bool XDBBrowse::SelectEditableColumn() {
  if (ColumnEditable()) return true;
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  for (size_t i = 0; i < display.size(); ++i) {
    if (display[i]->lEditable) {
      nColSel = int(i) + 1;
      return true;
    }
  }
  return false;
}

bool XDBBrowse::Edit(bool from_user) {
  kit::XDataSet* engine = data();
  if (!Writable() || engine->Eof() || engine->RecNo() == 0 || nEditMode != 0) return false;
  if (from_user && !lAllowEdit) return false;
  const Value answer = RaiseEvent("OnEdit");
  if (answer.is_logical() && !answer.logical()) return false;
  if (!SelectEditableColumn()) return false;
  if (lAutoSave && !engine->Edit()) return false;
  nEditMode = 1;
  if (!OpenEditor()) {
    if (lAutoSave) (void)engine->Cancel();
    nEditMode = 0;
    return false;
  }
  return true;
}

bool XDBBrowse::Append(bool from_user) {
  kit::XDataSet* engine = data();
  if (!Writable() || nEditMode != 0) return false;
  if (from_user && !lAllowAppend) return false;
  if (!SelectEditableColumn()) return false;
  const Value answer = RaiseEvent("OnAppend");
  if (answer.is_logical() && !answer.logical()) return false;
  if (lAutoSave && !engine->AddNew()) return false;
  nEditMode = 2;
  nKeyNo = nLen + 1;
  nRowSel = std::min(nDataRows() + 1, RowCount());
  if (model() != nullptr) model()->Reset();
  SyncView();
  if (!OpenEditor(QString())) {
    if (lAutoSave) (void)engine->Cancel();
    nEditMode = 0;
    Refresh(false);
    return false;
  }
  return true;
}

bool XDBBrowse::Insert(bool from_user) {
  const Value answer = RaiseEvent("OnInsert");
  if (answer.is_logical() && !answer.logical()) return false;
  return Append(from_user);
}

void XDBBrowse::CancelEdit(bool abort, int key) {
  kit::XDataSet* engine = data();
  if (nEditMode == 0 || engine == nullptr) {
    CloseEditor();
    return;
  }
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (!abort && editor() != nullptr && nColSel >= 1 && size_t(nColSel) <= display.size()) {
    QString reason;
    if (!display[size_t(nColSel) - 1]->PutValue(editor()->text(), &reason)) {
      editor()->SetReason(reason);
      editor()->setFocus();
      return;
    }
  }
  // lAbort by reference: the handler may turn the save into a cancel.
  Value args[] = {Value::Logical(abort), Value::Integer(key)};
  (void)RaiseEventRef("OnPostEdit", args);
  abort = args[0].is_logical() && args[0].logical();
  CloseEditor();
  nEditMode = 0;
  if (lAutoSave && engine->editing()) {
    if (abort) {
      (void)engine->Cancel();
    } else if (!engine->Update()) {
      const std::string reason = engine->last_error();
      (void)engine->Cancel();
      VMSGSTOP(kit::FromCp1252(reason));
    }
  }
  Refresh(false);
}

bool XDBBrowse::Delete(bool from_user) {
  kit::XDataSet* engine = data();
  if (from_user && !lAllowDelete) return false;
  if (engine == nullptr || engine->Eof()) return false;
  if (auto* table = dynamic_cast<TDBFDataSet*>(dataset_.get()); table != nullptr && table->settings().lReadOnly) {
    return false;
  }
  const Value answer = RaiseEvent("OnDelete");
  if (answer.is_logical() && !answer.logical()) return false;
  if (!engine->Delete()) return false;
  RaiseChange(true);
  return true;
}

void XDBBrowse::AdjustColWidth(int column) {
  const std::vector<kit::XBrwColumn*> display = aDisplay();
  if (!DataOpen() || !lAllowColSizing || column < 1 || size_t(column) > display.size()) return;
  kit::XBrwColumn& target = *display[size_t(column) - 1];
  const QFontMetrics metrics(widget()->font());
  int widest = header() != nullptr ? metrics.horizontalAdvance(target.cHeader) : 10;
  const uint64_t top = top_row();
  for (uint64_t row = top; row < top + uint64_t(nDataRows()); ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(CellText(row, column)));
  }
  target.nWidth = widest + 10;
  UpdateColumns();
}
