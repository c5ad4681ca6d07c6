#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dbf/indexed_table.h"
#include "platform/dbf/record_condition.h"
#include "platform/dbf/record_cursor.h"
#include "platform/dbf/status.h"
#include "platform/dbf/table_work_areas.h"
#include "platform/kit/data/dataset_areas.h"
#include "platform/kit/data/dataset_link.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/value.h"

namespace kit {

// How a dataset opens its table.
struct DbfDataSetOptions {
  bool shared = true;
  bool read_only = false;
  // The data source's time-out for locks and appends, in seconds; 0 tries for ever.
  int timeout_seconds = 0;
  // When set, asked at every lock and append instead of timeout_seconds (a data source's
  // time-out, which may change while the dataset is open). What it reads must outlive the dataset.
  std::function<int()> timeout_source;
  // How lock retries wait; null is the process's default (DefaultLockWaiter, asked at each wait).
  // Borrowed.
  LockWaiter* waiter = nullptr;
  // Hide deleted records from navigation (SET DELETED ON).
  bool hide_deleted = false;
  // The folder of the temporary index files AddTag makes without a file name (the process's
  // temporary folder when empty); never the shared data folder.
  std::string temp_folder;
  // Open the table's production index with it.
  bool production_index = true;
};

// What a tag build tells a progress bar: (value, maximum), first (0, maximum), then as the
// build goes, last (maximum, maximum): the bar ends full. Tables of more than 100 records
// report on a bar of 100, every Round(records / 100 + 0.5) records; smaller tables on a bar of
// their record count, every record.
using TagProgress = std::function<void(uint32_t value, uint32_t maximum)>;

// How AddTag makes a tag.
struct TagOptions {
  std::string for_expression;  // the condition; empty for none
  // The index file: empty (or the production index's name) for the production index, else
  // another .cdx file (a bare name is in the table's folder; ".cdx" is added when the name has
  // no extension), opened or created and kept open with the dataset.
  std::string index_file;
  bool descending = false;
  // A temporary tag goes into an index file of its own, for this dataset alone, removed when
  // the dataset closes: the named file, else a new file in the options' temp_folder. Without a
  // file name, a temporary tag of this dataset on the same key, condition, direction and
  // uniqueness is reused (made the current order) instead of built again.
  bool temporary = false;
  bool unique = false;
  TagProgress progress;
};

// One DBF table with its production index, seen as the application's datasets see it: a current
// record in the current order (a tag of the production index, or natural order), limited by the
// tag's scope, a filter and the switch that hides deleted records.
//
// Navigation follows xBase: GoTop on a table with nothing visible leaves Eof() and Bof() true;
// Skip past the last visible record stands at the end (Eof(), RecNo() = RecCount() + 1); Skip
// back past the first stands on the first with Bof() true. GoTo reaches a record whatever the
// filter and the scope, and moves go on from its place in the order; from a record the tag does
// not hold at all (its condition), Skip goes on from the first visible record (forward) or the
// last (back). The filter and the deleted switch apply when moving.
//
// Field access goes through an edit buffer: Edit loads the current record, AddNew a blank one,
// FieldPut changes the buffer and Update writes it (appending a new record, or locking the edited
// one under the retry rule of dataset_lock.h). Update writes only the fields that were put, so a
// change another station made to other fields of the record meanwhile is kept. A lock Edit took
// is released by Update and by Cancel. Fast mode writes straight to a locked record instead.
//
// Orders come from the production index and from further index files opened with the dataset
// (AddTag into another file, OpenIndex); every open index is kept right as records change.
// Related children follow the dataset's moves (SetRelation).
//
// Failures are answered as false or a status; the last one stays in last_error(). Field names
// that do not exist and values a field cannot hold raise xbase::Error, as the run time does.
// Not thread-safe.
class XDbfDataSet final : public XDataSet {
 public:
  // Opens the table with its production index, in the order of the index's first tag (natural
  // order without one), on the first visible record. The table's errors are answered as they
  // are (kNotFound, kInUse, kInUseExclusive, kDamaged); so is an index that fails to open, and
  // the dataset then stays closed, since its tags would no longer follow the records.
  static dbf::Status Open(os::Env* env, const std::string& path, const DbfDataSetOptions& options,
                          std::unique_ptr<XDbfDataSet>& opened);
  // Opens the same table again on a handle (and work area) of its own, with the same options
  // and the same further index files (temporary ones excepted), in the first tag's order. What
  // the copy is given afterwards (order, scope, filter, calculated fields, relations) is the
  // caller's choice; moving the copy does not move this one.
  dbf::Status OpenAgain(std::unique_ptr<XDbfDataSet>& copy) const;
  ~XDbfDataSet() override;

  dbf::IndexedTable& indexed_table() { return *table_; }
  const std::string& path() const;
  const DbfDataSetOptions& options() const { return options_; }

  // Navigation in the current order within scope and filter.
  void GoTop() override;
  void GoBottom() override;
  int64_t Skip(int64_t count = 1) override;
  void GoTo(uint32_t record_number) override;
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  uint32_t RecNo() override;
  uint32_t RecCount() override;
  bool Deleted() const override;
  // The records navigation reaches in the current order (within the scope, passing the filter and
  // the deleted switch), and the current record's place among them (1-based; 0 at the end or on
  // a record navigation would not reach). Without a filter and with deleted records shown these
  // come from the tag (natural order: the record count and the record number).
  uint64_t KeyCount() override;
  uint64_t KeyNo() override;
  // Stands on the record at that place (as KeyNo counts). False, nothing moved, when there is
  // no such place.
  // Under a filter the first count walks the order once and keeps the count, with the place of
  // every 256th entry of the order; later counts, places and jumps start from the nearest kept
  // place, for as long as nothing changed: the order, scope, filter and deleted switch, this
  // open's own writes, the record count, the indexes' counters (which every change made
  // through this engine moves, a station's elsewhere included) and, in a shared open, the
  // header's date of the last update and the size and times of the table file and its memo file
  // (which another engine's writes move); a count learnt within the file system's clock tick of
  // the last change (two seconds where its stamps are whole seconds) is not kept, since a change
  // in the same tick keeps the times. A shared table without an index has no such counter, nor
  // has a filter that reads more than the record (a calculated field, another table, the date or
  // time): those count every time (dataset_positions.cpp).
  bool KeyGoto(uint64_t key_number) override;

  // Recalls a deleted record, with deleted records shown meanwhile: the current one, or with
  // `top` the first in the current order with the tag's top scope lifted (it is put back). The
  // record is locked, recalled, flushed to disk and its lock released unless it was held before.
  // The dataset goes back to the record it stood on. Answers whether a record was recalled.
  bool Recall(bool top = false);

  // Goes to the first visible record, in the current order, for which `condition` (compiled as
  // a filter is) is true; not found: at the end. A condition that does not compile answers false
  // with last_error() and moves nothing. Continue goes on from the record after the current one.
  bool Locate(std::string_view condition) override;
  bool Continue() override;

  // Seeks `value` (a text, which may be the beginning of a key, a number, a date or a logical)
  // in the current order, skipping records the filter or the deleted switch hides. Found: stands
  // on the first (with `last`, the last) visible record with that key. Not found: a soft seek
  // stands on the next visible key in order (or the end); an exact one stays where it was.
  // Natural order has no keys: false, nothing moves. A value of another type than the tag's keys
  // raises xbase::Error (kDataType); so does such a scope in SetScope.
  bool Seek(const xbase::Value& value, bool soft = false, bool last = false) override;

  // Makes a tag (by name, any case) the current order, "" natural order, and answers the name of
  // the order in force before ("" for natural). A missing tag leaves natural order and sets
  // last_error(). The record stood on stays. Tags are numbered over the open index files: the
  // production index's first, then those of each further file in the order they were opened.
  std::string OrdSetFocus(std::string_view tag);
  // The same by number (1 the first tag created, 0 natural order).
  std::string OrdSetFocus(int order);
  // The tag of that name in that open index file (a bare name is in the table's folder).
  std::string OrdSetFocus(std::string_view tag, std::string_view index_file);
  std::string OrdName();
  // The current order's number (0 natural).
  size_t OrdNumber() const { return order_; }

  // The current tag's scope: keys from `top` to `bottom`, each compared over its own length; a
  // NIL end is open (every key from the first, or to the last). No effect in natural order.
  // Goes to the top when asked.
  void SetScope(const xbase::Value& top, const xbase::Value& bottom, bool go_top = true) override;
  void SetScope(const xbase::Value& top) { SetScope(top, top); }
  void ClearScope() override;

  // A filter with one of its conditions standing as a scope of the current order
  // (dataset_filter_scope.cpp): `rest` becomes the filter and the current tag's scope narrows to
  // the keys from `top` to `bottom` (values of the tag's key type, texts compared over their own
  // length; NIL an open end), which must hold exactly the records the left-out condition passes;
  // FilterText() still answers `whole`. The narrowing is taken only where it is sure: an
  // ascending tag with no scope of its own, or, on a character tag, a scope of one prefix that is
  // a prefix of the narrowing's or the other way round.
  // Elsewhere `whole` becomes the filter as SetFilter does. Either way on the top afterwards.
  // The tag's own scope comes back as it was, and `whole` back as the filter, when the filter,
  // the scope or the order changes (or the indexes are opened, closed or rebuilt). False, nothing
  // changed, when `whole` or `rest` does not compile.
  bool SetFilterScope(std::string_view whole, std::string_view rest, const xbase::Value& top,
                      const xbase::Value& bottom);
  // Whether a condition of the filter stands as a scope now.
  bool filter_scoped() const { return filter_scope_.has_value(); }

  void SetHideDeleted(bool hide) { hide_deleted_ = hide; }
  bool hide_deleted() const { return hide_deleted_; }

  // The current record's field (the edit buffer's while editing; the record being judged while
  // a filter or condition runs), or a calculated field. Raises xbase::Error (kNoVariable) for a
  // name that is neither.
  xbase::Value FieldGet(std::string_view name) override;
  // Puts a value into the edit buffer, or in fast mode straight into the fast record. Raises
  // xbase::Error: kNoVariable for an unknown field, kReadOnly for a calculated one, kDataType for
  // a value of another type, kDataWidth for a number that does not fit, kUnlocked when no edit
  // is under way (in fast mode: while the dataset stands on another record than the one the
  // fast edit locked), kWrite when the fast write fails.
  void FieldPut(std::string_view name, const xbase::Value& value) override;

  // Fast mode: FastEdit locks the current record (under the retry rule; a lock already held is
  // kept) and reads it again; FastAddNew appends a blank record at once (under the append retry
  // rule, with its alert) and stands on it, locked. Meanwhile FieldPut writes straight to that
  // record. FastUpdate ends the mode, releasing the lock unless it was held before, and tells
  // the links (saved or appended). Starting any edit ends a fast edit under way.
  bool FastEdit() override;
  bool FastAddNew() override;
  bool FastUpdate() override;
  bool fast() const override { return fast_; }

  // Locks under the retry rule with the data source's time-out (FilLock may take its own; a
  // negative one means the data source's). Locks already held are kept. A wait its user gave up
  // answers false with last_given_up().
  bool RecLock(uint32_t record_number = 0);
  bool RecUnlock(uint32_t record_number = 0);
  bool FilLock(int timeout_seconds = -1);
  bool Unlock();

  // Runs `attempt` (a lock of this dataset's table, or a write that needs one) under the retry
  // rule of dataset_lock.h, with the data source's time-out (or `timeout_seconds`) and this
  // dataset's waiter; the wait names this table and says whether it may be given up. Meanwhile
  // waiting_for_lock() is true; tried while another wait of this dataset is under way, it is
  // refused at once (kLockRefused). Answers the retry's status (kGivenUp: given up).
  dbf::Status RetryOnTable(const std::function<dbf::Status()>& attempt, LockSubject::Kind kind,
                           bool may_give_up = true, std::optional<int> timeout_seconds = {},
                           const std::function<void()>& after_refusal = {});
  // The waiter of this dataset's locks: its own, else the process's default.
  LockWaiter& lock_waiter() const { return waiter_ != nullptr ? *waiter_ : DefaultLockWaiter(); }

  // Tags and maintenance (dataset_tags.cpp).
  // Creates (or rebuilds, when the file has a tag of that name) a tag with the key `key`; it
  // becomes the current order, on the first visible record. False with last_error() for a bad
  // name, expression or file.
  bool AddTag(std::string_view tag, std::string_view key, const TagOptions& options = {});
  // The tags of the open index files, numbered as orders are.
  std::vector<dbf::TagDefinition> GetTags();
  // The key expression of an order (0: the current one); "" for natural order or no such order.
  std::string IndexKey(size_t order = 0);
  // Closes the index files: natural order, no tags. The production index is still kept right
  // as records change (it is only no longer used for ordering) until OpenIndex brings it back.
  void ClearIndex();
  // Opens an index file (a bare name in the table's folder) and adds its tags to the orders;
  // the production index's name brings the production index back after ClearIndex.
  bool OpenIndex(std::string_view file);
  // The further index files open (not the production index, not temporary ones).
  std::vector<std::string> IndexFiles() const;
  // Builds every tag of the open index files again from the records. On the top afterwards.
  bool Reindex();
  // Removes the deleted records / every record. requires: an exclusive open. The indexes are
  // rebuilt; on the top afterwards.
  bool Pack();
  bool Zap();
  // Forces the table to disk.
  bool Commit();
  // Writes the records navigation reaches (within scope, filter and the deleted switch) into a
  // new table `target_path` of this structure, memo texts included, sorted by the values of
  // `fields` (texts in the collation tags use, numbers, dates, false before true; equal keys in
  // the current order), falling with `descending`. The file must not exist. The dataset stays
  // where it was (dataset_sort.cpp).
  bool Sort(const std::string& target_path, const std::vector<std::string>& fields, bool descending = false);

  // Relations (dataset_relations.cpp). After every move or change of this dataset, `child`
  // follows by the value of `expression` over this dataset's current record (compiled as a
  // filter is): it seeks it in its current order, or, `scoped`, takes it as its scope (from its
  // top). The child follows at once too. `child` is borrowed: clear the relations before it
  // goes. False, nothing set, when the expression does not compile.
  bool SetRelation(XDataSet& child, std::string_view expression, bool scoped = false);
  void ClearRelations() { relations_.clear(); }
  struct Relation {
    XDataSet* child;
    std::string expression;
    bool scoped;
  };
  std::vector<Relation> relations() const;

  // Shown after every failed append try while the time-out is 0: (text, title).
  void set_append_alert(std::function<void(const std::string&, const std::string&)> alert) {
    append_alert_ = std::move(alert);
  }

 protected:
  bool DoEdit(bool lock) override;
  bool DoAddNew() override;
  bool DoUpdate(bool& changed) override;
  void DoCancel() override;
  bool DoDelete() override;
  EditKind editing_kind() const override { return edit_state_; }
  void AfterChange(NavigateOp op) override;

 private:
  struct ExtraIndex {
    std::unique_ptr<dbf::CdxIndex> index;
    bool temporary = false;
  };
  struct CompiledRelation {
    XDataSet* child;
    xbase::Expression expression;
    bool scoped;
  };

  XDbfDataSet(os::Env* env, std::unique_ptr<dbf::IndexedTable> table, const DbfDataSetOptions& options);
  dbf::Status Init();
  // The index files orders come from, in order-number order.
  std::vector<dbf::CdxIndex*> Indexes();
  size_t TagCount();
  // Order `order` (1-based) over every open index file; null when there is none.
  dbf::CdxTag* TagAt(size_t order);
  dbf::CdxTag* CurrentTag() { return TagAt(order_); }
  void MakeCursor();
  // Whether the cursor's record passes the deleted switch and the filter.
  bool Visible();
  // The same for these record bytes, read elsewhere.
  bool VisibleRecord(std::string_view record, uint32_t record_number);
  // Stands on the cursor's record when it is valid; otherwise at the end.
  void Settle();
  void StandAtEnd();
  // Stands on this record, through the cursor when the order holds it, else on its own.
  void StandOn(uint32_t record_number);
  // Moves the cursor back onto the record stood on; false when this order does not hold it.
  bool Resync();
  // Skips from the cursor's record, in the given direction, to the first visible one.
  void SeekVisible(bool forward);
  std::string KeyFor(const xbase::Value& value, dbf::CdxTag& tag);
  // An end of a scope: NIL open, else the key of the value.
  std::optional<std::string> ScopeEnd(const xbase::Value& value, dbf::CdxTag& tag);
  bool CompileCondition(std::string_view text, const char* what, xbase::Expression& compiled) override;
  void FilterChanging() override;
  // Compiles the filter's common conditions into direct reads of the record (filter_reader_).
  void FilterChanged() override;
  // Gives the tag its own scope back and `whole` back as the filter (SetFilterScope).
  void DropFilterScope(bool restore_filter = true);
  // Whether the condition is true for the cursor's record; an error counts as false.
  bool Holds(const xbase::Expression& condition);
  bool Holds(const xbase::Expression& condition, std::string_view record, uint32_t record_number);
  bool Filtering() const { return !filter_.empty() || hide_deleted_; }
  // From the cursor's record on, the first visible one for which the located condition holds.
  bool ScanLocate();

  // A walk of the cursor (see RecordCursor::BeginWalk) for as long as it lives.
  class Walk {
   public:
    explicit Walk(XDbfDataSet& dataset) : cursor_(*dataset.cursor_) { cursor_.BeginWalk(); }
    ~Walk() { cursor_.EndWalk(); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    dbf::RecordCursor& cursor_;
  };
  // What the last counting walk learnt under a filter (dataset_positions.cpp).
  struct KeyRanks {
    struct Rank {
      uint32_t record;          // an entry of the order, every 256th from the first
      uint64_t visible_before;  // the visible records before it
    };
    bool valid = false;
    const dbf::CdxTag* tag = nullptr;
    std::optional<std::string> top, bottom;
    std::string filter;
    bool hide_deleted = false;
    std::vector<uint64_t> stamp;
    uint64_t count = 0;
    std::vector<Rank> ranks;
    std::unordered_map<uint32_t, size_t> rank_of;  // record -> its rank
  };
  // The stamp of everything the kept count depends on; false when this open cannot tell another
  // station's changes (a shared table without an index) or the filter reads more than the record.
  bool PositionStamp(std::vector<uint64_t>& stamp);
  // Whether the filter reads nothing but this table's fields and functions of them.
  bool FilterReadsRecordOnly();
  // The kept count and ranks when they are right now; null otherwise.
  const KeyRanks* CurrentRanks();
  // Counts the visible records of the whole order, keeping what it learns when it may: the
  // order's records come from the tag alone (within its scope), and are read in record order,
  // many at a time, and judged as navigation judges them.
  const KeyRanks& LearnRanks();
  // Whether this open already holds the lock a write to the record needs.
  bool LockHeld(uint32_t record_number) const;
  int TimeOut() const { return options_.timeout_source ? options_.timeout_source() : options_.timeout_seconds; }
  // Fails with the status of a lock or write that could not be had (last_given_up() when given up).
  bool FailLock(const dbf::Status& status);
  // Appends a blank record (or this filled one) under the append retry rule; it is left locked.
  bool AppendBlank(uint32_t& record_number);
  bool AppendFilled(const std::string& record, uint32_t& record_number);
  bool WriteBuffer(uint32_t record_number);
  // Encodes `value` into field `index` of `record`; raises as FieldPut does.
  void EncodeField(size_t index, const xbase::Value& value, std::string& record);
  void FastPut(size_t index, const xbase::Value& value);
  void EndFast();
  // Puts the index files' changes behind the cursor: a new cursor, on the first visible record.
  void ReorderToTop();
  std::string IndexPath(std::string_view file) const;
  // Opens (or with `create`, creates) a further index file and keeps it right as records change.
  dbf::Status AttachIndex(const std::string& index_path, bool temporary, bool create, dbf::CdxIndex*& attached);
  dbf::CdxIndex* FindIndex(const std::string& index_path);
  // A tag of a temporary index file made like `definition`; null when there is none.
  dbf::CdxTag* FindTemporaryTag(const dbf::TagDefinition& definition);
  // The order number of `tag` among the open index files; 0 when it is not open.
  size_t OrderOf(const dbf::CdxTag* tag);
  void Follow(CompiledRelation& relation);

  os::Env* env_;
  std::unique_ptr<dbf::IndexedTable> table_;
  DbfDataSetOptions options_;
  LockWaiter* waiter_;  // null: the default waiter
  dbf::TableWorkAreas areas_;
  CalcFieldAreas calc_areas_{areas_, *this};
  int area_ = 0;

  std::vector<ExtraIndex> extra_indexes_;
  bool production_closed_ = false;
  size_t order_ = 0;  // 0 natural, n the n-th tag over the open index files
  std::unique_ptr<dbf::RecordCursor> cursor_;
  bool hide_deleted_ = false;

  uint32_t record_number_ = 0;  // 0 at the end
  std::string record_;
  bool eof_ = true;
  bool bof_ = true;
  // The record a filter or condition is judging, which FieldGet answers meanwhile.
  bool judging_ = false;
  std::string_view judged_record_;
  uint32_t judged_number_ = 0;

  EditKind edit_state_ = EditKind::kBrowse;
  uint32_t edit_record_ = 0;
  bool edit_lock_taken_ = false;  // Edit(lock) took the record's lock; Cancel releases it
  std::string buffer_;
  std::map<size_t, std::string> put_fields_;  // field index -> the bytes put
  std::map<size_t, std::string> put_memos_;   // field index -> the memo text put

  bool fast_ = false;
  bool fast_new_ = false;
  bool fast_lock_held_ = false;  // the lock was held before the fast edit
  uint32_t fast_record_ = 0;

  std::vector<CompiledRelation> relations_;
  bool following_ = false;

  KeyRanks ranks_;

  // The tag whose scope stands for a condition of the filter, its own scope, and the whole filter.
  struct FilterScope {
    dbf::CdxTag* tag = nullptr;
    std::optional<std::string> top, bottom;
    xbase::Expression whole;
  };
  std::optional<FilterScope> filter_scope_;
  // The filter's conditions that read the record buffer directly; null when none compiled.
  std::unique_ptr<dbf::RecordCondition> filter_reader_;

  std::function<void(const std::string&, const std::string&)> append_alert_;
};

}  // namespace kit
