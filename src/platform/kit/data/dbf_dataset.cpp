/*
 * XDbfDataSet shows an indexed dbf table as a navigable dataset. Open makes the table with its
 * production index; Init puts the table into a work area, describes its fields, picks order 1 when
 * there are tags, and goes to the top. Order numbers run from 1 across the production index,
 * unless it is closed, then across the further indexes in attach order. MakeCursor must be called
 * again whenever the order or the set of indexes changes. Each move goes through cursor_, with
 * SeekVisible stepping over hidden records. Settle then copies the cursor's record into
 * record_number_ and record_, or stands at the end on the blank record with eof_ set.
 */
#include "platform/kit/data/dbf_dataset.h"

#include <utility>

#include "platform/dbf/cdx_cursor.h"
#include "platform/dbf/cdx_key.h"
#include "platform/dbf/field_codec.h"
#include "platform/dbf/natural_cursor.h"
#include "platform/dbf/work_area.h"
#include "platform/os/path.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/registry.h"

namespace kit {
namespace {

// Only a to z are folded to upper case, so letters outside ASCII must match exactly.
bool SameFieldName(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    if (upper(left[i]) != upper(right[i])) return false;
  }
  return true;
}

}  // namespace

// opened is set only when both the table open and Init succeed; on failure it is left as it was.
dbf::Status XDbfDataSet::Open(os::Env* env, const std::string& path, const DbfDataSetOptions& options,
                              std::unique_ptr<XDbfDataSet>& opened) {
  dbf::IndexedOpenOptions open_options;
  open_options.table.mode = options.shared ? dbf::OpenMode::kShared : dbf::OpenMode::kExclusive;
  open_options.table.read_only = options.read_only;
  open_options.production_index = options.production_index;
  std::unique_ptr<dbf::IndexedTable> table;
  dbf::Status status = dbf::IndexedTable::Open(env, path, open_options, table);
  // A table whose index failed to open is not used: its tags would fall behind its records.
  if (!status.ok()) return status;
  std::unique_ptr<XDbfDataSet> dataset(new XDbfDataSet(env, std::move(table), options));
  status = dataset->Init();
  if (!status.ok()) return status;
  opened = std::move(dataset);
  return dbf::Status::Ok();
}

XDbfDataSet::XDbfDataSet(os::Env* env, std::unique_ptr<dbf::IndexedTable> table, const DbfDataSetOptions& options)
    : env_(env),
      table_(std::move(table)),
      options_(options),
      waiter_(options.waiter),
      hide_deleted_(options.hide_deleted) {}

// Relations are dropped first; the remaining members go in the order the existing comments give.
XDbfDataSet::~XDbfDataSet() {
  relations_.clear();
  // Further indexes observe the table: they leave before it goes.
  for (ExtraIndex& extra : extra_indexes_) table_->table().RemoveObserver(extra.index.get());
  extra_indexes_.clear();
  // The work area borrows the table: close it before the table goes.
  areas_.Close(area_);
}

const std::string& XDbfDataSet::path() const { return table_->table().path(); }

dbf::Status XDbfDataSet::Init() {
  dbf::Status status = areas_.Use(table_->table(), "", area_);
  if (!status.ok()) return status;
  alias_ = dbf::DefaultAlias(table_->table().path());
  std::vector<FieldInfo> fields;
  for (const dbf::Field& field : table_->table().fields()) {
    fields.push_back({field.name, char(field.type), field.length, field.decimals});
  }
  SetFields(std::move(fields));
  // Order 1 is the first tag of the first open index, so a table with tags opens in that order.
  order_ = TagCount() > 0 ? 1 : 0;
  MakeCursor();
  GoTop();
  return dbf::Status::Ok();
}

// The production index always comes first unless ClearIndex closed it; this order defines the
// order numbers.
std::vector<dbf::CdxIndex*> XDbfDataSet::Indexes() {
  std::vector<dbf::CdxIndex*> indexes;
  if (!production_closed_ && table_->index() != nullptr) indexes.push_back(table_->index());
  for (ExtraIndex& extra : extra_indexes_) indexes.push_back(extra.index.get());
  return indexes;
}

size_t XDbfDataSet::TagCount() {
  size_t count = 0;
  for (dbf::CdxIndex* index : Indexes()) count += index->tag_count();
  return count;
}

// Walks the indexes, taking away each one's tag count. With 3 production tags and 2 in a further
// file, order 4 gives tag(0) of the further file. Order 0, or one past the end, gives null.
dbf::CdxTag* XDbfDataSet::TagAt(size_t order) {
  if (order == 0) return nullptr;
  for (dbf::CdxIndex* index : Indexes()) {
    if (order <= index->tag_count()) return &index->tag(order - 1);
    order -= index->tag_count();
  }
  return nullptr;
}

void XDbfDataSet::MakeCursor() {
  dbf::CdxTag* tag = CurrentTag();
  cursor_ = tag != nullptr ? dbf::NewTagCursor(*tag, table_->records()) : dbf::NewNaturalCursor(table_->table());
}

bool XDbfDataSet::Visible() {
  if (!cursor_->Valid()) return false;
  return VisibleRecord(cursor_->record(), cursor_->record_number());
}

bool XDbfDataSet::VisibleRecord(std::string_view record, uint32_t record_number) {
  // A '*' in the first byte of the record is the deletion mark.
  if (hide_deleted_ && !record.empty() && record[0] == '*') return false;
  if (filter_.empty()) return true;
  // The fast reader settles most records. A kAsk verdict falls back to evaluating the full
  // expression.
  if (filter_reader_) {
    const dbf::RecordCondition::Verdict verdict = filter_reader_->Judge(record);
    if (verdict != dbf::RecordCondition::Verdict::kAsk) return verdict == dbf::RecordCondition::Verdict::kYes;
  }
  // A record the filter cannot judge (a damaged field) is not shown.
  return Holds(filter_, record, record_number);
}

bool XDbfDataSet::Holds(const xbase::Expression& condition) {
  return Holds(condition, cursor_->record(), cursor_->record_number());
}

// The record is put into the work area and kept in judged_record_, so both field reads and
// calculated fields see the record being judged, not the current one.
bool XDbfDataSet::Holds(const xbase::Expression& condition, std::string_view record, uint32_t record_number) {
  areas_.SetRecord(area_, record_number, record);
  // Calculated fields read the judged record through FieldGet.
  judging_ = true;
  judged_record_ = record;
  judged_number_ = record_number;
  const bool holds = EvaluateCondition(condition);
  judging_ = false;
  return holds;
}

// Without a filter, nothing is hidden and the cursor stays where it is.
void XDbfDataSet::SeekVisible(bool forward) {
  if (!Filtering()) return;
  Walk walk(*this);
  while (cursor_->Valid() && !Visible()) {
    if (forward) {
      cursor_->Next();
    } else {
      cursor_->Previous();
    }
  }
}

void XDbfDataSet::Settle() {
  if (!cursor_->Valid()) {
    StandAtEnd();
    return;
  }
  record_number_ = cursor_->record_number();
  record_.assign(cursor_->record());
  eof_ = false;
}

void XDbfDataSet::StandAtEnd() {
  record_number_ = 0;
  record_ = dbf::BlankRecord(table_->table().header());
  eof_ = true;
}

// A record outside the current order, such as one excluded by the tag's for condition, is read
// straight from the table, so GoTo can still stand on it. Record 0, or one that cannot be read,
// puts the dataset at the end.
void XDbfDataSet::StandOn(uint32_t record_number) {
  cursor_->GoTo(record_number);
  if (cursor_->Valid()) {
    Settle();
    return;
  }
  std::string record;
  if (record_number == 0 || !table_->table().ReadRecord(record_number, record).ok()) {
    StandAtEnd();
    return;
  }
  record_number_ = record_number;
  record_ = std::move(record);
  eof_ = false;
}

// Puts the cursor back on the current record. A false result means the dataset is at the end or
// the record is not in the order.
bool XDbfDataSet::Resync() {
  if (eof_) return false;
  if (cursor_->Valid() && cursor_->record_number() == record_number_) return true;
  cursor_->GoTo(record_number_);
  return cursor_->Valid();
}

void XDbfDataSet::GoTop() {
  Notice notice(*this, NavigateOp::kTop);
  cursor_->First();
  SeekVisible(true);
  Settle();
  // An empty view leaves the dataset at both the top and the end.
  bof_ = eof_;
}

void XDbfDataSet::GoBottom() {
  Notice notice(*this, NavigateOp::kBottom);
  cursor_->Last();
  SeekVisible(false);
  Settle();
  bof_ = eof_;
}

void XDbfDataSet::GoTo(uint32_t record_number) {
  Notice notice(*this, NavigateOp::kRecord);
  StandOn(record_number);
  bof_ = false;
}

// moved counts only the steps that land on a record. Told reports the asked and moved counts on
// every return. Example: with 3 visible records, standing on record 2, Skip(5) reaches record 3
// (moved 1), then runs off; the dataset goes to the end and Skip returns 1.
int64_t XDbfDataSet::Skip(int64_t count) {
  Notice notice(*this, NavigateOp::kSkip);
  int64_t moved = 0;
  struct Told {
    Notice& notice;
    int64_t asked;
    int64_t& moved;
    ~Told() { notice.SetParams(xbase::Value::Integer(asked), xbase::Value::Integer(moved)); }
  } told{notice, count, moved};
  if (count == 0) {
    // Skip(0) rereads the current record, so changes written by others show up.
    if (!eof_) StandOn(record_number_);
    return 0;
  }
  bof_ = false;
  if (count > 0) {
    if (eof_) return 0;
    if (!Resync()) {
      // Off the order: the first visible record is the first step.
      cursor_->First();
      SeekVisible(true);
      if (cursor_->Valid()) ++moved;
      --count;
    }
    for (; count > 0 && cursor_->Valid(); --count) {
      cursor_->Next();
      SeekVisible(true);
      if (cursor_->Valid()) ++moved;
    }
    Settle();
    return moved;
  }
  // Standing at the end, Skip(-1) lands on the last visible record and counts as one step: moved
  // is -1.
  if (!Resync()) {
    // At the end or off the order: the last visible record is the first step back.
    cursor_->Last();
    SeekVisible(false);
    if (cursor_->Valid()) --moved;
    ++count;
  }
  for (; count < 0 && cursor_->Valid(); ++count) {
    cursor_->Previous();
    SeekVisible(false);
    if (cursor_->Valid()) --moved;
  }
  if (cursor_->Valid()) {
    Settle();
    return moved;
  }
  // Ran off the top: stand on the first visible record (none: at the end).
  GoTop();
  // Running off the top sets bof_ after GoTop, even though the dataset stands on the first record.
  bof_ = true;
  return moved;
}

uint32_t XDbfDataSet::RecCount() {
  uint32_t count = 0;
  // When the count cannot be read, the record count from the header is used.
  if (!table_->table().RecordCount(count).ok()) return table_->table().header().record_count;
  return count;
}

// At the end, RecNo is one past the last record, as GoTo expects for going to the end.
uint32_t XDbfDataSet::RecNo() { return eof_ ? RecCount() + 1 : record_number_; }

bool XDbfDataSet::Deleted() const { return !eof_ && !record_.empty() && record_[0] == '*'; }

// Character values are cut to the tag's key length. An empty date becomes DateKey(0). A value
// whose type does not match the tag's key type raises kDataType.
std::string XDbfDataSet::KeyFor(const xbase::Value& value, dbf::CdxTag& tag) {
  switch (tag.key_type()) {
    case dbf::KeyType::kCharacter:
      if (!value.is_text()) break;
      return value.text().substr(0, tag.key_length());
    case dbf::KeyType::kNumeric:
      if (!value.is_number()) break;
      return dbf::NumericKey(value.number());
    case dbf::KeyType::kDate: {
      if (!value.is_date()) break;
      if (value.date().empty()) return dbf::DateKey(0);
      int year = 0, month = 0, day = 0;
      xbase::SplitDate(value.date(), year, month, day);
      return dbf::DateKey(dbf::JulianDay(year, month, day));
    }
    case dbf::KeyType::kLogical:
      if (!value.is_logical()) break;
      return dbf::LogicalKey(value.logical());
  }
  xbase::Raise(xbase::ErrorCode::kDataType, "Value of another type than the key of tag " + tag.name());
}

std::optional<std::string> XDbfDataSet::ScopeEnd(const xbase::Value& value, dbf::CdxTag& tag) {
  // A nil value leaves that end of the scope open.
  if (value.is_nil()) return std::nullopt;
  return KeyFor(value, tag);
}

// A seek matches when the tag key starts with the given key, so a short character value matches a
// longer key. Without last, the cursor goes to the first key at or after the value, then on to the
// next visible record.
bool XDbfDataSet::Seek(const xbase::Value& value, bool soft, bool last) {
  Notice notice(*this, NavigateOp::kSeek);
  dbf::CdxTag* tag = CurrentTag();
  if (tag == nullptr) return Fail("Seek needs an order: the table is in natural order");
  std::string key = KeyFor(value, *tag);
  auto matches = [&] {
    return cursor_->Valid() && !tag->eof() &&
           dbf::CompareKeys(tag->key_type(), std::string_view(tag->key()).substr(0, key.size()), key) == 0;
  };
  bool found = false;
  if (last) {
    bool tag_found = false;
    // With last, the cursor goes to the record the tag's own seek reports, or past the last record
    // when that seek fails or ends at the tag's end. Stepping back over hidden records then finds
    // the last visible match; if there is none, the cursor goes to the first key at or after the
    // value.
    if (!tag->Seek(key, true, true, tag_found).ok() || tag->eof()) {
      cursor_->Last();
      cursor_->Next();  // off the records
    } else {
      cursor_->GoTo(tag->record_number());
    }
    if (matches()) {
      SeekVisible(false);
      found = matches();
      if (!found) cursor_->Seek(key);
    }
    if (!found) SeekVisible(true);
  } else {
    cursor_->Seek(key);
    SeekVisible(true);
    found = matches();
  }
  areas_.SetFound(area_, found);
  notice.SetParams(value, xbase::Value::Logical(found));
  // A soft seek stands on the next record at or after the key even without a match, or at the end.
  if (found || soft) {
    Settle();
    bof_ = false;
  }
  // A failed exact seek leaves the dataset where it was; the cursor follows at the next move.
  return found;
}

std::string XDbfDataSet::OrdName() {
  dbf::CdxTag* tag = CurrentTag();
  return tag == nullptr ? "" : tag->name();
}

// Names are compared regardless of ASCII case, and the first match in order number wins. An empty
// or unknown name gives natural order; an unknown one is also reported. The name of the old order
// is returned.
std::string XDbfDataSet::OrdSetFocus(std::string_view tag) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  std::string before = OrdName();
  size_t order = 0;
  if (!tag.empty()) {
    for (size_t i = 1; i <= TagCount() && order == 0; ++i) {
      if (SameFieldName(TagAt(i)->name(), tag)) order = i;
    }
    if (order == 0) Fail("No tag " + std::string(tag) + " in the index of " + alias_);
  }
  order_ = order;
  MakeCursor();
  if (!eof_) StandOn(record_number_);
  return before;
}

std::string XDbfDataSet::OrdSetFocus(int order) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  if (order <= 0) return OrdSetFocus(std::string_view());
  // A number past the tag count is reported and leaves natural order.
  if (size_t(order) > TagCount()) {
    std::string before = OrdName();
    Fail("No tag number " + std::to_string(order) + " in the index of " + alias_);
    order_ = 0;
    MakeCursor();
    if (!eof_) StandOn(record_number_);
    return before;
  }
  // By number, not by name: two index files may have tags of one name.
  std::string before = OrdName();
  order_ = size_t(order);
  MakeCursor();
  if (!eof_) StandOn(record_number_);
  return before;
}

// Only the named file is searched. The production index counts only while it is open, and its path
// must match regardless of case.
std::string XDbfDataSet::OrdSetFocus(std::string_view tag, std::string_view index_file) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  const std::string index_path = IndexPath(index_file);
  const std::string production = dbf::IndexedTable::FindProductionIndex(env_, path());
  dbf::CdxIndex* index = FindIndex(index_path);
  if (index == nullptr && !production_closed_ && !production.empty() &&
      os::SameNameIgnoringCase(production, index_path)) {
    index = table_->index();
  }
  dbf::CdxTag* found = index != nullptr ? index->FindTag(tag) : nullptr;
  std::string before = OrdName();
  // A missing tag leaves natural order, as by name alone.
  order_ = OrderOf(found);
  if (found == nullptr) Fail("No tag " + std::string(tag) + " in " + index_path);
  MakeCursor();
  if (!eof_) StandOn(record_number_);
  return before;
}

// The scope is set on the current tag; in natural order nothing happens. A nil end leaves that
// side of the scope open.
void XDbfDataSet::SetScope(const xbase::Value& top, const xbase::Value& bottom, bool go_top) {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  dbf::CdxTag* tag = CurrentTag();
  if (tag == nullptr) return;
  tag->SetScope(ScopeEnd(top, *tag), ScopeEnd(bottom, *tag));
  if (go_top) GoTop();
}

void XDbfDataSet::ClearScope() {
  Notice notice(*this, NavigateOp::kRefreshReload);
  DropFilterScope();
  if (dbf::CdxTag* tag = CurrentTag()) tag->ClearScope();
}

// The text is compiled, then evaluated once on the blank record. An expression whose result is not
// a logical is rejected, as is one that fails to compile or evaluate; either way the reason is
// reported and false returned.
bool XDbfDataSet::CompileCondition(std::string_view text, const char* what, xbase::Expression& compiled) {
  // The blank record tells a condition that gives no logical.
  const std::string blank = dbf::BlankRecord(table_->table().header());
  judging_ = true;
  judged_record_ = blank;
  judged_number_ = 0;
  bool ok = true;
  try {
    compiled = xbase::Expression::Compile(text, {&xbase::SafeRegistry(), &calc_areas_});
    areas_.SetRecord(area_, 0, blank);
    if (!compiled.Evaluate({}).is_logical()) {
      ok = Fail(std::string(what) + " does not give a logical: " + std::string(text));
    }
  } catch (const xbase::Error& error) {
    ok = Fail(std::string(what) + " " + std::string(text) + ": " + error.object().description);
  }
  judging_ = false;
  return ok;
}

}  // namespace kit
