/*
 * Keeps an in-memory dataset's records as rows of values in a vector and navigates them by index,
 * where current_ equal to the row count means the end. Visible() decides which rows navigation,
 * key numbers and Locate see. It combines the hide-deleted switch with a filter, which is
 * evaluated by standing the Areas work area on the row and setting judging_ so that FieldGet reads
 * that row. Coerce normalizes values when a field is declared and on every FieldPut. Edits go
 * through buffer_ (DoEdit or DoAddNew, then DoUpdate or DoCancel) or, in fast mode, straight into
 * the row numbered fast_record_, and starting either mode first cancels the other.
 */
#include "platform/kit/data/x_mem_dataset.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/dbf/work_area.h"
#include "platform/kit/data/dataset_areas.h"
#include "platform/xbase/collation.h"
#include "platform/xbase/error.h"
#include "platform/xbase/names.h"
#include "platform/xbase/registry.h"

namespace kit {
namespace {

// A field name has 1 to 10 characters: a letter or underscore first, then letters, digits or
// underscores. For example "_AMT2" passes, while "2AMT" and any 11-character name fail.
bool IsFieldName(std::string_view name) {
  if (name.empty() || name.size() > 10) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

// The one work area of an in-memory dataset, standing on the record being judged: its fields by
// name, and what Deleted(), RecNo(), Eof() and the other record functions read.
class XMemDataSet::Areas final : public dbf::RecordAreas {
 public:
  // The dataset has the single area number 1. fields_ is pointed to once here and Describe refills
  // it in place, so the pointer stays valid.
  explicit Areas(XMemDataSet& dataset) : dataset_(dataset) {
    area_.number = 1;
    area_.fields = &fields_;
  }

  // Rebuilds the alias and field list from infos_. It runs after construction and after each
  // AddField so the work area matches the declared fields.
  void Describe() {
    area_.alias = xbase::UpperName(dataset_.alias());
    fields_.clear();
    for (const FieldInfo& info : dataset_.infos_) {
      dbf::Field field;
      field.name = info.name;
      field.type = dbf::FieldType(info.type);
      field.length = info.len;
      field.decimals = info.dec;
      fields_.push_back(field);
    }
  }
  // Stands on record `index` (0-based) for the functions; past the end, on a blank one.
  void Stand(size_t index) {
    // The record text carries only the deletion flag, "*" for a deleted row. Record numbers are
    // 1-based, so index 0 is record 1, and a past-the-end index sets eof.
    const bool inside = index < dataset_.records_.size();
    flag_ = inside && dataset_.records_[index].deleted ? "*" : " ";
    area_.record = flag_;
    area_.record_number = uint32_t(index + 1);
    area_.eof = !inside;
  }

  const dbf::WorkArea* CurrentArea() const override { return &area_; }
  // Only area number 1 exists; any other number finds nothing.
  const dbf::WorkArea* AreaByNumber(int number) const override { return number == 1 ? &area_ : nullptr; }
  const dbf::WorkArea* AreaByAlias(std::string_view alias) const override {
    return xbase::NameEqual()(alias, area_.alias) ? &area_ : nullptr;
  }
  bool FindField(std::string_view alias, std::string_view name, xbase::FieldRef& field) override {
    // An empty alias means this area. The reference found is area 1 with the 0-based index into
    // infos_.
    if (!alias.empty() && !xbase::NameEqual()(alias, area_.alias)) return false;
    const int index = dataset_.FieldIndexOf(name);
    if (index < 0) return false;
    field = {1, index};
    return true;
  }
  void ReadField(const xbase::FieldRef& field, xbase::Value& out) override {
    // Reads through FieldGet, so while a condition is being judged it answers the judged row's
    // value.
    out = dataset_.FieldGet(dataset_.infos_[size_t(field.field)].name);
  }
  int SelectArea(std::string_view alias) override {
    // Selecting any other alias raises; the one area is already current, so there is nothing for
    // RestoreArea to undo.
    if (!xbase::NameEqual()(alias, area_.alias)) dbf::RaiseNoAlias(alias);
    return 0;
  }
  void RestoreArea(int) override {}

 private:
  XMemDataSet& dataset_;
  std::vector<dbf::Field> fields_;
  std::string flag_ = " ";
  dbf::WorkArea area_;
};

// areas_ is built before calc_areas_, which is given it, matching the member order in the header.
// The alias is uppercased before Describe copies it into the work area.
XMemDataSet::XMemDataSet(std::string alias)
    : areas_(std::make_unique<Areas>(*this)), calc_areas_(std::make_unique<CalcFieldAreas>(*areas_, *this)) {
  alias_ = xbase::UpperName(alias);
  dbf::RegisterRecordFunctions();
  areas_->Describe();
}

XMemDataSet::~XMemDataSet() = default;

// Turns FieldPos's 1-based position into an index into infos_, -1 when the name is no stored
// field.
int XMemDataSet::FieldIndexOf(std::string_view name) const { return FieldPos(name) - 1; }

bool XMemDataSet::AddField(std::string_view name, char type, uint32_t len, uint32_t dec, const xbase::Value& initial) {
  if (!IsFieldName(name)) return Fail("Not a field name: " + std::string(name));
  // A name already used by a stored or a calculated field is refused.
  if (FieldExist(name) || CalcFieldIndex(name) >= 0) return Fail("Field " + std::string(name) + " declared twice");
  // Type letters are taken in either case: 'n' becomes 'N'.
  if (type >= 'a' && type <= 'z') type = char(type - 'a' + 'A');
  switch (type) {
    // D, L and M widths are fixed whatever len says; C, N and F keep the given len. For example,
    // AddField("D1", 'd', 30) stores width 8.
    case 'D': len = 8; break;
    case 'L': len = 1; break;
    case 'M': len = 10; break;
    case 'C': case 'N': case 'F': break;
    default: return Fail(std::string("Unknown field type ") + type + " for " + std::string(name));
  }
  // Decimals are kept only for N and F. The info is pushed before Coerce, which reads it by index,
  // and is popped again if the initial value is refused.
  infos_.push_back({xbase::UpperName(name), type, len, type == 'N' || type == 'F' ? dec : 0});
  xbase::Value start;
  try {
    start = Coerce(infos_.size() - 1, initial);
  } catch (const xbase::Error& error) {
    infos_.pop_back();
    return Fail("Initial value of " + std::string(name) + ": " + error.object().description);
  }
  // The coerced initial value fills the new column in every existing row and in an open edit
  // buffer, so every row keeps one value per field.
  initial_.push_back(start);
  for (Row& row : records_) row.values.push_back(start);
  if (edit_state_ != EditKind::kBrowse) buffer_.values.push_back(start);
  // SetFields and Describe republish the new field list to the base class and to the work area.
  SetFields(infos_);
  areas_->Describe();
  return true;
}

xbase::Value XMemDataSet::Coerce(size_t index, const xbase::Value& value) {
  const FieldInfo& info = infos_[index];
  // Nil becomes the type's blank value; any other value must match the field's type, or kDataType
  // is raised.
  const bool blank = value.is_nil();
  auto wrong_type = [&] { xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than field " + info.name); };
  switch (info.type) {
    case 'C': {
      if (!blank && !value.is_text()) wrong_type();
      std::string text = blank ? std::string() : value.text();
      // C text is padded with blanks or cut to the width. With len 5, "ab" becomes "ab   " and
      // "abcdefg" becomes "abcde"; a width of 0 leaves the text as given.
      if (info.len > 0) text.resize(info.len, ' ');
      return xbase::Value::Text(std::move(text));
    }
    case 'M':
      if (!blank && !value.is_text()) wrong_type();
      return blank ? xbase::Value::Text("") : value;
    case 'N':
    case 'F': {
      if (!blank && !value.is_number()) wrong_type();
      const double number = blank ? 0.0 : value.number();
      char text[64];
      // The number is formatted with the field's decimals both to round it and to check its width.
      // With len 6 and dec 2, 3.14159 gives "3.14" (4 characters); 12345.6 gives "12345.60", 8
      // characters, which raises kDataWidth.
      const int written = std::snprintf(text, sizeof text, "%.*f", int(info.dec), number);
      if (written < 0 || size_t(written) >= sizeof text || (info.len > 0 && uint32_t(written) > info.len)) {
        xbase::Raise(xbase::ErrorCode::kDataWidth, "Number too wide for field " + info.name);
      }
      // strtod reads back the rounded text, so the stored number equals what the formatted text
      // shows: 3.14, not 3.14159.
      return xbase::Value::Number(std::strtod(text, nullptr), int(info.dec), int(info.len));
    }
    case 'D':
      if (!blank && !value.is_date()) wrong_type();
      return blank ? xbase::Value::FromDate(xbase::Date{}) : value;
    default:  // 'L'
      if (!blank && !value.is_logical()) wrong_type();
      return blank ? xbase::Value::Logical(false) : value;
  }
}

// A new row starts with each field's coerced initial value and is not deleted.
XMemDataSet::Row XMemDataSet::NewRow() const { return Row{initial_, false}; }

void XMemDataSet::Zap() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  // Fast mode and any open edit are dropped before clearing. The dataset then stands at the end
  // (index 0 of no rows) with Bof set.
  fast_ = false;
  DoCancel();
  records_.clear();
  current_ = 0;
  bof_ = true;
}

bool XMemDataSet::Holds(const xbase::Expression& condition, size_t index) {
  // Stands the work area on the row and sets judging_ so FieldGet reads row `index` instead of the
  // current record or the edit buffer.
  areas_->Stand(index);
  judging_ = true;
  judged_ = index;
  const bool holds = EvaluateCondition(condition);
  judging_ = false;
  return holds;
}

bool XMemDataSet::Visible(size_t index) {
  // A row is visible when it is in range, not hidden as deleted, and passes the filter; an empty
  // filter passes every row.
  if (index >= records_.size()) return false;
  if (hide_deleted_ && records_[index].deleted) return false;
  return filter_.empty() || Holds(filter_, index);
}

size_t XMemDataSet::NextVisible(size_t from) {
  while (from < records_.size() && !Visible(from)) ++from;
  return from;
}

size_t XMemDataSet::PreviousVisible(size_t before) {
  // Checks indices from before-1 down to 0. With rows 0..4 and only row 1 visible,
  // PreviousVisible(4) checks 3, 2 and 1, then answers 1.
  while (before > 0) {
    if (Visible(--before)) return before;
  }
  return records_.size();
}

void XMemDataSet::GoTop() {
  Notice notice(*this, NavigateOp::kTop);
  current_ = NextVisible(0);
  // With no visible row the dataset lands at the end, so Bof and Eof are both true.
  bof_ = Eof();
}

void XMemDataSet::GoBottom() {
  Notice notice(*this, NavigateOp::kBottom);
  current_ = PreviousVisible(records_.size());
  bof_ = Eof();
}

void XMemDataSet::GoTo(uint32_t record_number) {
  Notice notice(*this, NavigateOp::kRecord);
  // Record numbers outside 1..RecCount put the dataset at the end: with 5 rows, GoTo(0) or GoTo(6)
  // gives current_ 5. The target is not checked against the filter or the deleted switch.
  current_ = record_number >= 1 && record_number <= records_.size() ? record_number - 1 : records_.size();
  bof_ = false;
}

bool XMemDataSet::SortBy(std::string_view field, bool descending) {
  const int index = FieldIndexOf(field);
  if (index < 0) return Fail("No field " + std::string(field) + " in " + alias_);
  // Sorting is refused during a buffered or fast edit, because edit_record_ and fast_record_ hold
  // record numbers that the sort would change.
  if (editing() || fast_) return Fail("SortBy during an edit of " + alias_);
  Notice notice(*this, NavigateOp::kRefreshReload);
  // Answers negative, zero or positive. Values of different kinds compare equal, so they keep
  // their relative order.
  auto compare = [index](const Row& left, const Row& right) {
    const xbase::Value& a = left.values[size_t(index)];
    const xbase::Value& b = right.values[size_t(index)];
    if (a.is_text() && b.is_text()) return xbase::CollateCompare(a.text(), b.text());
    if (a.is_number() && b.is_number()) return a.number() < b.number() ? -1 : (b.number() < a.number() ? 1 : 0);
    if (a.is_date() && b.is_date()) return a.date() < b.date() ? -1 : (b.date() < a.date() ? 1 : 0);
    if (a.is_logical() && b.is_logical()) return int(a.logical()) - int(b.logical());
    return 0;
  };
  const bool at_end = Eof();
  // The current row is remembered by address before anything moves, so its new place can be found.
  const Row* stood = at_end ? nullptr : &records_[current_];
  std::vector<size_t> order(records_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only indices are sorted, so records_ stays untouched while comparing and the remembered
  // address stays valid. Equal values give false in both directions, so stable_sort keeps their
  // old order.
  std::stable_sort(order.begin(), order.end(), [&](size_t left, size_t right) {
    const int result = compare(records_[left], records_[right]);
    return descending ? result > 0 : result < 0;
  });
  std::vector<Row> sorted;
  sorted.reserve(records_.size());
  size_t new_current = records_.size();
  for (size_t i = 0; i < order.size(); ++i) {
    // Rows are moved out in the new order, and the one whose address matches becomes the new
    // current row.
    if (stood == &records_[order[i]]) new_current = i;
    sorted.push_back(std::move(records_[order[i]]));
  }
  records_ = std::move(sorted);
  // A dataset that was at the end stays at the end.
  current_ = at_end ? records_.size() : new_current;
  return true;
}

int64_t XMemDataSet::Skip(int64_t count) {
  Notice notice(*this, NavigateOp::kSkip);
  const int64_t asked = count;
  int64_t moved = 0;
  // Every return reports the asked and moved counts to the notice. The moved count is negative
  // when going backwards.
  auto told = [&] {
    notice.SetParams(xbase::Value::Integer(asked), xbase::Value::Integer(moved));
    return moved;
  };
  // Skip(0) moves nothing and leaves Bof as it was.
  if (count == 0) return told();
  bof_ = false;
  if (count > 0) {
    // Each step goes to the next visible row. The step that runs past the last visible row leaves
    // the dataset at the end and is not counted: at the 3rd of 5 visible rows, Skip(5) answers 2
    // with Eof true.
    for (; count > 0 && !Eof(); --count) {
      current_ = NextVisible(current_ + 1);
      if (!Eof()) ++moved;
    }
    return told();
  }
  // At the 2nd visible row, Skip(-3) first moves to the 1st (moved -1). It then finds no earlier
  // row, stays on the first visible row with Bof set, and answers -1. From the end, the first step
  // reaches the last visible row.
  for (; count < 0; ++count) {
    const size_t previous = PreviousVisible(current_);
    if (previous == records_.size()) {
      // Ran off the top: stand on the first visible record (none: at the end).
      current_ = NextVisible(0);
      bof_ = true;
      return told();
    }
    current_ = previous;
    --moved;
  }
  return told();
}

uint64_t XMemDataSet::KeyCount() {
  uint64_t count = 0;
  // Evaluates the filter on every row, so the cost grows with the row count.
  for (size_t i = 0; i < records_.size(); ++i) count += Visible(i) ? 1 : 0;
  return count;
}

uint64_t XMemDataSet::KeyNo() {
  // Gives the 1-based place of the current row among the visible rows. It is 0 at the end, or when
  // the current row is hidden, for example after GoTo onto a filtered-out record.
  if (Eof() || !Visible(current_)) return 0;
  uint64_t number = 0;
  for (size_t i = 0; i <= current_; ++i) number += Visible(i) ? 1 : 0;
  return number;
}

bool XMemDataSet::KeyGoto(uint64_t key_number) {
  Notice notice(*this, NavigateOp::kKeyPosition);
  notice.SetParams(xbase::Value::Integer(int64_t(key_number)));
  uint64_t place = 0;
  // A key number of 0 never matches. On failure the notice is withdrawn and the position stays
  // where it was.
  for (size_t i = 0; key_number > 0 && i < records_.size(); ++i) {
    if (Visible(i) && ++place == key_number) {
      current_ = i;
      bof_ = false;
      return true;
    }
  }
  notice.Withdraw();
  return Fail("No key number " + std::to_string(key_number) + " in " + alias_);
}

bool XMemDataSet::Seek(const xbase::Value&, bool, bool) {
  // Seek fails on every call.
  return Fail("Seek needs an order: " + alias_ + " is held in memory");
}

bool XMemDataSet::CompileCondition(std::string_view text, const char* what, xbase::Expression& compiled) {
  // The blank record (past the last) tells a condition that gives no logical.
  const size_t blank = records_.size();
  records_.push_back(NewRow());
  bool ok = true;
  try {
    // Names are resolved through calc_areas_, which sees calculated fields as well as the stored
    // ones.
    compiled = xbase::Expression::Compile(text, {&xbase::SafeRegistry(), calc_areas_.get()});
    areas_->Stand(blank);
    judging_ = true;
    judged_ = blank;
    const xbase::Value result = compiled.Evaluate({});
    judging_ = false;
    // A condition must give a logical; a bare C field name, for example, fails here.
    if (!result.is_logical()) ok = Fail(std::string(what) + " does not give a logical: " + std::string(text));
  } catch (const xbase::Error& error) {
    // judging_ is cleared here too, because an error leaves Evaluate before the line that would
    // clear it.
    judging_ = false;
    ok = Fail(std::string(what) + " " + std::string(text) + ": " + error.object().description);
  }
  records_.pop_back();
  return ok;
}

bool XMemDataSet::ScanLocate(size_t from) {
  // Starts at the first visible row at or after `from` and stops on the first row that satisfies
  // locate_, or at the end.
  for (current_ = NextVisible(from); !Eof() && !Holds(locate_, current_);) current_ = NextVisible(current_ + 1);
  bof_ = false;
  return !Eof();
}

bool XMemDataSet::Locate(std::string_view condition) {
  Notice notice(*this, NavigateOp::kLocate);
  // When compiling fails, the dataset does not move.
  if (!CompileLocate(condition, notice)) return false;
  const bool found = ScanLocate(0);
  notice.SetParams(xbase::Value::Text(std::string(condition)), xbase::Value::Logical(found));
  return found;
}

bool XMemDataSet::Continue() {
  Notice notice(*this, NavigateOp::kContinue);
  if (locate_.empty()) return Fail("Continue without a Locate in " + alias_);
  // At the end there is no row after the current one, so Continue answers false without moving.
  if (Eof()) return false;
  const bool found = ScanLocate(current_ + 1);
  notice.SetParams(xbase::Value::Logical(found));
  return found;
}

bool XMemDataSet::Recall() {
  Notice notice(*this, NavigateOp::kReload);
  // Undeleting needs no edit mode. The notice is withdrawn when there is nothing to recall.
  if (!Deleted()) {
    notice.Withdraw();
    return false;
  }
  records_[current_].deleted = false;
  return true;
}

xbase::Value XMemDataSet::FieldGet(std::string_view name) {
  const int index = FieldIndexOf(name);
  if (index < 0) {
    // Calculated fields are reached only when no stored field has the name.
    const int calc = CalcFieldIndex(name);
    if (calc < 0) xbase::Raise(xbase::ErrorCode::kNoVariable, "No field " + std::string(name) + " in " + alias_);
    return calc_fields()[size_t(calc)].getter(*this);
  }
  // While a row is being judged, that row takes precedence, so conditions never see an unsaved
  // edit buffer.
  if (judging_) return records_[judged_].values[size_t(index)];
  // The buffer is read for a new record, and for an edited one while the dataset stands on it.
  if (edit_state_ == EditKind::kNew || (edit_state_ == EditKind::kEdit && current_ + 1 == edit_record_)) {
    return buffer_.values[size_t(index)];
  }
  // At the end, each field reads as its initial value, like a blank record.
  if (Eof()) return initial_[size_t(index)];
  return records_[current_].values[size_t(index)];
}

void XMemDataSet::FieldPut(std::string_view name, const xbase::Value& value) {
  const int index = FieldIndexOf(name);
  if (index < 0) {
    if (CalcFieldIndex(name) >= 0) {
      xbase::Raise(xbase::ErrorCode::kReadOnly, "A calculated field cannot be assigned", std::string(name));
    }
    xbase::Raise(xbase::ErrorCode::kNoVariable, "No field " + std::string(name) + " in " + alias_);
  }
  // Coerce runs first, so a refused value leaves both the record and the buffer unchanged.
  xbase::Value stored = Coerce(size_t(index), value);
  if (editing()) {
    buffer_.values[size_t(index)] = std::move(stored);
  } else if (fast_ && !Eof() && fast_record_ == current_ + 1) {
    records_[fast_record_ - 1].values[size_t(index)] = std::move(stored);
  } else {
    xbase::Raise(xbase::ErrorCode::kUnlocked, "Field assignment outside an edit of " + alias_);
  }
}

bool XMemDataSet::DoEdit(bool) {
  fast_ = false;
  DoCancel();
  if (Eof()) return Fail("Edit at the end of " + alias_);
  // Copies the current row into the buffer and remembers its 1-based number, so DoUpdate can tell
  // whether the dataset moved.
  buffer_ = records_[current_];
  edit_record_ = current_ + 1;
  edit_state_ = EditKind::kEdit;
  return true;
}

bool XMemDataSet::DoAddNew() {
  fast_ = false;
  DoCancel();
  buffer_ = NewRow();
  // edit_record_ 0 marks the buffer as a new row; nothing is appended until DoUpdate.
  edit_record_ = 0;
  edit_state_ = EditKind::kNew;
  return true;
}

void XMemDataSet::DoCancel() {
  edit_state_ = EditKind::kBrowse;
  edit_record_ = 0;
  buffer_ = Row();
}

bool XMemDataSet::DoUpdate(bool& changed) {
  if (edit_state_ == EditKind::kEdit) {
    // An edited row is written back only while the dataset still stands on it. Otherwise the edit
    // is dropped and the update fails.
    if (Eof() || current_ + 1 != edit_record_) {
      DoCancel();
      return Fail(kMovedAwayText);
    }
    // Only the values are copied back, so a deletion made during the edit is kept.
    records_[current_].values = std::move(buffer_.values);
  } else {
    // A new row is appended at the end and becomes current.
    records_.push_back(std::move(buffer_));
    current_ = records_.size() - 1;
  }
  changed = true;
  bof_ = false;
  DoCancel();
  return true;
}

bool XMemDataSet::DoDelete() {
  if (Eof()) return Fail("Delete at the end of " + alias_);
  // The row stays in records_ and is hidden only when SetHideDeleted is on.
  records_[current_].deleted = true;
  return true;
}

bool XMemDataSet::FastEdit() {
  fast_ = false;
  // The edit buffer is dropped before fast mode starts. fast_record_ holds the current row's
  // 1-based number.
  DoCancel();
  if (Eof()) return Fail("FastEdit at the end of " + alias_);
  fast_ = true;
  fast_new_ = false;
  fast_record_ = current_ + 1;
  return true;
}

bool XMemDataSet::FastAddNew() {
  fast_ = false;
  DoCancel();
  // The blank row is appended at once and becomes current, so assignments go straight into
  // records_.
  records_.push_back(NewRow());
  current_ = records_.size() - 1;
  bof_ = false;
  fast_ = true;
  fast_new_ = true;
  fast_record_ = records_.size();
  return true;
}

bool XMemDataSet::FastUpdate() {
  if (!fast_) return Fail("FastUpdate without a fast edit of " + alias_);
  // Ends fast mode and notifies as an append or a save; the values are already in the row.
  fast_ = false;
  NotifyNow(fast_new_ ? NavigateOp::kAppended : NavigateOp::kSaved);
  return true;
}

}  // namespace kit
