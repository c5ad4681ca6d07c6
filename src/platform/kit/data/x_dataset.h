#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/data/dataset_link.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/value.h"

namespace kit {

class XDataSet;

// The texts of the datasets' failures and of the append alert, in code page 1252.
inline constexpr const char* kMovedAwayText =
    "Se ha modificado la fila en curso despu\xE9s de la edici\xF3n, 'Update' cancelado";
inline constexpr const char* kAppendAlertText =
    "No se pudo crear un nuevo registro, el programa no parar\xE1 hasta conseguir su realizaci\xF3n";
inline constexpr const char* kAppendErrorText = "Error en creaci\xF3n de nuevo registro en alias";

// One field of a dataset as callers describe it: name (upper case), type letter (C N F D L M
// and the rest of the DBF letters), length and decimals.
struct FieldInfo {
  std::string name;
  char type = 'C';
  uint32_t len = 0;
  uint32_t dec = 0;
};

// A field object: the description and access to the current record's value by the field.
// Owned by its dataset, valid while the dataset lives and its structure does not change.
class XField {
 public:
  XField(XDataSet& dataset, FieldInfo info) : dataset_(&dataset), info_(std::move(info)) {}
  const FieldInfo& info() const { return info_; }
  const std::string& name() const { return info_.name; }
  xbase::Value Value() const;
  void SetValue(const xbase::Value& value);

 private:
  XDataSet* dataset_;
  FieldInfo info_;
};

// A calculated field's value for the record being read (the current record, or the record a
// filter or a Locate condition is judging at that moment: FieldGet answers that one meanwhile).
using CalcGetter = std::function<xbase::Value(XDataSet& dataset)>;

// The engine of every dataset, whatever holds its records (a DBF table, memory): a current
// record in an order, limited by a filter; field access by name through an edit buffer
// (Edit/AddNew ... Update or Cancel) or straight to the record in fast mode; calculated fields;
// the controls that follow it (one grid link and any number of further followers); events.
//
// Events: the Before* members may veto by answering false: the operation then answers false and
// changes nothing. The After* members run when the operation succeeded. Fast mode raises no
// events. OnBeforeScroll and OnAfterScroll surround each public move (top, bottom, record, key
// position, skip, seek, locate, continue); the After one runs only when the move ended (a seek
// or locate that finds nothing still ends one). An xbase::Error raised by a scroll handler goes
// to the kit's error handler (error_handler.h): the move has happened and stays.
//
// Linked updates: while lUpdLinked() is on (the default) every public move or change sends one
// NavigateOp with its parameters, when the outermost operation ends, to the grid link and then
// to every follower, in the order they were added. Events and relations do not depend on
// lUpdLinked. Moves made inside another operation (the walk of SaveToArray, a filter's return to
// the top) are not told on their own. Inside a QuietMoves scope moves tell nobody: no links, no
// relations, no scroll events; whoever opens one puts the dataset back before it closes.
//
// Failures are answered as false and the last one stays in last_error(), in code page 1252 as
// the run time holds its texts. Not thread-safe.
class XDataSet {
 public:
  virtual ~XDataSet();
  XDataSet(const XDataSet&) = delete;
  XDataSet& operator=(const XDataSet&) = delete;

  const std::string& alias() const { return alias_; }
  const std::string& last_error() const { return last_error_; }
  // Whether the last failure was a wait for a lock that its user gave up: nothing was written
  // and no lock was left held; the caller tells nothing more.
  bool last_given_up() const { return last_given_up_; }
  // Whether the dataset is waiting for a lock held elsewhere. The wait may run the event loop:
  // whatever else would use the dataset meanwhile (a grid reading rows, a timer) leaves it alone.
  bool waiting_for_lock() const { return lock_waits_ > 0; }

  // Navigation in the current order within scope and filter.
  virtual void GoTop() = 0;
  virtual void GoBottom() = 0;
  // Answers the records actually moved (signed): a step onto the end, or back past the first
  // record, is not a move.
  virtual int64_t Skip(int64_t count = 1) = 0;
  // The grid's skipper: Skip, but never left standing at the end: a step forward past the last
  // record comes back to it. Told as one skip (asked, moved). Answers the records moved.
  int64_t nSkip(int64_t count = 1);
  virtual void GoTo(uint32_t record_number) = 0;
  virtual bool Eof() const = 0;
  virtual bool Bof() const = 0;
  virtual uint32_t RecNo() = 0;
  // Every record, whatever the filter and the scope.
  virtual uint32_t RecCount() = 0;
  virtual bool Deleted() const = 0;
  virtual uint64_t KeyCount() = 0;
  virtual uint64_t KeyNo() = 0;
  virtual bool KeyGoto(uint64_t key_number) = 0;

  // Seeking and scopes need an order; a dataset without orders answers false / ignores them.
  virtual bool Seek(const xbase::Value& value, bool soft = false, bool last = false) = 0;
  virtual void SetScope(const xbase::Value& top, const xbase::Value& bottom, bool go_top = true) = 0;
  virtual void ClearScope() = 0;

  // "" clears the filter; anything else is compiled (safe functions only, against the fields and
  // the calculated fields) and becomes the filter. A filter that does not compile, or does not
  // give a logical for the blank record, leaves the former one in force and sets last_error().
  // Goes to the top when asked. Filter answers the text in force before; null changes nothing.
  std::string Filter(const std::string* text, bool go_top = true);
  bool SetFilter(std::string_view text, bool go_top = true);
  void ClearFilter(bool go_top = true) { (void)SetFilter("", go_top); }
  // The filter in force as it was set (with a condition a dataset narrowed to a scope of its
  // order still in it).
  std::string FilterText() const;
  virtual bool Locate(std::string_view condition) = 0;
  virtual bool Continue() = 0;

  // Fields. FieldGet reads the edit buffer during AddNew, and during Edit while the dataset
  // stands on the edited record; else the current record. FieldGet and FieldPut raise
  // xbase::Error (kNoVariable) for an unknown name; a calculated field is read through its
  // getter and cannot be assigned (kReadOnly).
  virtual xbase::Value FieldGet(std::string_view name) = 0;
  virtual void FieldPut(std::string_view name, const xbase::Value& value) = 0;
  size_t FieldCount() const { return fields_.size(); }
  // 1-based; 0 when there is no such field (calculated fields are not counted).
  int FieldPos(std::string_view name) const;
  bool FieldExist(std::string_view name) const { return FieldPos(name) > 0; }
  std::vector<std::string> FieldNames() const;
  std::vector<FieldInfo> Struct() const;
  // The type letter, or 0 for no such field.
  char FieldType(std::string_view name) const;
  // Null when there is no such field.
  XField* FieldByName(std::string_view name);
  XField& FieldAt(size_t index) { return fields_[index]; }

  // Calculated fields, by a name that no table field has (a later one of the same name replaces
  // the former). FieldGet, filters and Locate conditions see them by name; a filter or
  // condition compiled before the field was added does not.
  bool AddCalcField(std::string_view name, CalcGetter getter);
  struct CalcField {
    std::string name;
    CalcGetter getter;
  };
  const std::vector<CalcField>& calc_fields() const { return calc_fields_; }
  // The index of a calculated field of that name (any case), or -1.
  int CalcFieldIndex(std::string_view name) const;

  // The edit buffer. Update is refused (and the edit cancelled) when the dataset no longer
  // stands on the edited record.
  bool Edit(bool lock = false);
  bool AddNew();
  bool Update();
  bool Cancel();
  bool editing() const { return editing_kind() != EditKind::kBrowse; }
  // A new record is being added (AddNew, not yet written or cancelled).
  bool adding() const { return editing_kind() == EditKind::kNew; }
  // Soft-deletes the current record and stays on it (a table's under the record's lock, which
  // is released again unless it was held before). False at the end.
  bool Delete();

  // Fast mode: see the engines. No events.
  virtual bool FastEdit() = 0;
  virtual bool FastAddNew() = 0;
  virtual bool FastUpdate() = 0;
  virtual bool fast() const = 0;

  // The records within scope and filter, in order, as rows of the named fields (every field when
  // `names` is empty). The position comes back; linked controls do not follow.
  std::vector<std::vector<xbase::Value>> SaveToArray(const std::vector<std::string>& names = {});

  // The grid link (borrowed; null for none; cleared when the link dies first) and further
  // followers (borrowed; each must be removed before it dies, or outlive the dataset).
  void set_link(DataSetLink* link) { link_.reset(link); }
  DataSetLink* link() const { return link_.get(); }
  void AddLink(DataSetLink* follower);
  void RemoveLink(DataSetLink* follower);
  bool lUpdLinked() const { return upd_linked_; }
  void set_lUpdLinked(bool on) { upd_linked_ = on; }

  // While one lives, the dataset's moves tell nobody (see the class comment). Nests; the dataset
  // must outlive it.
  class QuietMoves {
   public:
    explicit QuietMoves(XDataSet& dataset) : dataset_(dataset) { ++dataset_.quiet_; }
    ~QuietMoves() { --dataset_.quiet_; }
    QuietMoves(const QuietMoves&) = delete;
    QuietMoves& operator=(const QuietMoves&) = delete;

   private:
    XDataSet& dataset_;
  };
  bool quiet() const { return quiet_ > 0; }

  // Events; see the class comment.
  std::function<bool(XDataSet&)> OnBeforeInsert, OnBeforeEdit, OnBeforePost, OnBeforeDelete, OnBeforeCancel;
  std::function<void(XDataSet&)> OnAfterInsert, OnAfterEdit, OnAfterPost, OnAfterDelete, OnAfterCancel;
  std::function<void(XDataSet&)> OnBeforeScroll, OnAfterScroll;

 protected:
  enum class EditKind { kBrowse, kEdit, kNew };

  XDataSet() = default;

  // The engine's side of the edit operations, without events.
  virtual bool DoEdit(bool lock) = 0;
  virtual bool DoAddNew() = 0;
  // `changed`: the table changed (a record was written or appended), even when the update then
  // failed; the links hear of it.
  virtual bool DoUpdate(bool& changed) = 0;
  virtual void DoCancel() = 0;
  virtual bool DoDelete() = 0;
  virtual EditKind editing_kind() const = 0;
  // Called when an outermost operation ended with a change, before the links hear of it (the
  // DBF dataset moves its related children here).
  virtual void AfterChange(NavigateOp) {}

  // Counts one public operation; when the outermost one ends unwithdrawn its operation is told
  // (AfterChange, the After scroll event for moves, the links).
  class Notice {
   public:
    Notice(XDataSet& dataset, NavigateOp op);
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
    // Nothing changed: nothing to tell.
    void Withdraw() { withdrawn_ = true; }
    // The parameters told with the operation (when this is the outermost one).
    void SetParams(xbase::Value param1, xbase::Value param2 = {}) {
      param1_ = std::move(param1);
      param2_ = std::move(param2);
    }

   private:
    XDataSet& dataset_;
    NavigateOp op_;
    bool withdrawn_ = false;
    xbase::Value param1_, param2_;
  };
  // Tells `op` at once when no public operation is under way.
  void NotifyNow(NavigateOp op);
  // The record buffer changed without a move (a new blank record, an edit given up): the
  // controls bound to fields show it. The grid keeps the stored rows.
  void ShowBufferToFollowers();

  void SetFields(std::vector<FieldInfo> fields);

  bool Fail(std::string text);

  // Compiles a filter or Locate condition against the engine's fields and calculated fields
  // (safe functions only) and checks that it gives a logical for a blank record; false with
  // last_error() when not. `what` names the condition in the error.
  virtual bool CompileCondition(std::string_view text, const char* what, xbase::Expression& compiled) = 0;
  // Whether `condition` gives logical true for the record the engine has set up for judging; an
  // error raised meanwhile counts as false and leaves its description in last_error().
  bool EvaluateCondition(const xbase::Expression& condition);
  // The first step of Locate: compiles `condition` and keeps it for Continue. When it does not
  // compile, `notice` is withdrawn (nothing moved) and the answer is false.
  bool CompileLocate(std::string_view condition, Notice& notice);

  std::string alias_;
  std::string last_error_;
  bool last_given_up_ = false;  // set by the engine that failed so; Fail clears it
  int lock_waits_ = 0;          // the waits for a lock under way (see waiting_for_lock)
  xbase::Expression filter_;  // empty when there is none
  // While a condition of the filter stands as a scope of the order: the whole filter as set.
  std::optional<std::string> whole_filter_;
  // Called by SetFilter once the new filter compiled, before it takes the former one's place.
  virtual void FilterChanging() {}
  // Called once `filter_` holds a new filter.
  virtual void FilterChanged() {}
  xbase::Expression locate_;  // the last Locate condition, which Continue searches for again

 private:
  static bool IsMove(NavigateOp op) { return int(op) <= int(NavigateOp::kContinue); }
  void Tell(NavigateOp op, const xbase::Value& param1 = {}, const xbase::Value& param2 = {});

  std::vector<XField> fields_;
  std::vector<CalcField> calc_fields_;
  LinkSlot link_;
  int quiet_ = 0;
  std::vector<DataSetLink*> followers_;
  bool upd_linked_ = true;
  int notice_depth_ = 0;
};

}  // namespace kit
