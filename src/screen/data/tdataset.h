#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/app/event_binding.h"
#include "platform/kit/data/dataset_link.h"
#include "platform/kit/data/x_dataset.h"
#include "platform/xbase/object.h"
#include "platform/xbase/value.h"
#include "screen/data/dataset_filters.h"

namespace kit {
class XProgressBar;
}

// The grid linked to a dataset (`oDbBrowse`), as the dataset sees it: it hears every move
// (DSNavigate), holds the filter its own filter bar adds to (`cOrgFilter`), drops its column
// sort when the order changes (OrderOff) and lists its columns' filter cells. The grid
// implements it; the dataset borrows it.
class DataSetGrid : public kit::DataSetLink {
 public:
  virtual std::string cOrgFilter() const = 0;
  virtual void set_cOrgFilter(const std::string& filter) = 0;
  virtual void OrderOff() = 0;
  virtual std::vector<ColumnFilter> ColumnFilters() const = 0;
};

// What a long dataset operation tells a progress bar. ProgressOf adapts the system's bar.
class DataSetProgress {
 public:
  virtual ~DataSetProgress() = default;
  virtual void SetText(std::string_view text) { (void)text; }
  virtual void SetRange(uint32_t maximum) = 0;
  virtual void SetValue(uint32_t value) = 0;
};
// A progress over a kit bar (borrowed); a TProgressBar also shows the text.
std::unique_ptr<DataSetProgress> ProgressOf(kit::XProgressBar& bar);

// The getter of a calculated field added by a script: its block called with the dataset that
// owns the field. A clone gives the field a getter of its own, owned by the clone.
struct CalcBlockGetter {
  std::weak_ptr<xbase::Object> owner;
  xbase::BlockRef code;
  xbase::Value operator()(kit::XDataSet&) const;
};

// The base of every dataset of the system: an xbase object over a kit engine (kit::XDataSet).
//
// As an object, the current record's fields are members: oDbf:IMPORTE reads the field and
// oDbf:IMPORTE := 5 assigns it (to the edit buffer, or straight to the record in fast mode); a
// declared member or method of the same name wins. Methods are callable by name with Send.
//
// While the engine is absent (a closed dataset) field names are unknown members.
class TDataSet : public xbase::Object {
 public:
  explicit TDataSet(std::shared_ptr<const xbase::ClassInfo> info);
  ~TDataSet() override;
  // Members lUpdLinked and aFields; methods Update, InitTo, KeyVal, AddField, AddCalcField,
  // CopyToDB (its command a block called with oDBF and oDataSource), SaveState, RestoreState,
  // IndexKey and the kit's navigation, field, edit and Locate operations.
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // The engine: null while the dataset is closed.
  virtual kit::XDataSet* data_set() = 0;
  kit::XDataSet* data_set() const { return const_cast<TDataSet*>(this)->data_set(); }

  xbase::Value Get(std::string_view name) const override;
  void Set(std::string_view name, const xbase::Value& value) override;
  xbase::Value Send(std::string_view name, std::span<const xbase::Value> args) override;

  // The linked grid (borrowed; null for none, and once the grid is destroyed). It also becomes
  // the engine's grid link.
  DataSetGrid* oDbBrowse() const { return static_cast<DataSetGrid*>(grid_.get()); }
  void SetDbBrowse(DataSetGrid* grid);
  // Events of the dataset as an object, raised with the dataset first: OnPreChange (nOp, nPos)
  // and OnPostChange (nOp, nPos) around its grid's jump to a key position (nOp 2).
  void SetEvent(std::string_view event, kit::Handler handler) { events_.Assign(event, std::move(handler)); }
  bool IsEventAssigned(std::string_view event) const { return events_.IsAssigned(event); }
  xbase::Value RaiseEvent(std::string_view event, std::span<const xbase::Value> args = {});
  // Linked controls follow record moves while on (kept while the dataset is closed).
  bool lUpdLinked() const;
  void SetUpdLinked(bool on);

  // Saves the edited record. Refused (with the engine's text "Se ha modificado la fila en curso
  // después de la edición, 'Update' cancelado" in last_error()) and cancelled when the dataset
  // no longer stands on the edited record. With lFast, a successful save is flushed (Commit).
  bool Update(bool lFast = false);
  // Forces the records to disk (the DBF dataset flushes its table; nothing here).
  virtual bool Commit();
  // The field object of a field of `oDataSet` (this dataset when null), added to this dataset's
  // field list (aFields) and name index; an object with cName, Value (read and assign) and
  // oDataSet. Null when the dataset has no such field.
  xbase::ObjectRef AddField(std::string_view cName, TDataSet* oDataSet = nullptr);
  const std::vector<xbase::ObjectRef>& aFields() const { return field_objects_; }
  // Copies every field's value to the same-named field of `oDataSet` (which must be editing),
  // where it has one.
  void InitTo(TDataSet& oDataSet);

  using RecordTest = std::function<bool()>;
  // Run for each copied record after the field copy, before the new record is finished: the
  // target (oDBF) and this dataset (oDataSource).
  using CopyCommand = std::function<void(TDataSet& oDBF, TDataSet& oDataSource)>;
  // Appends to `oDataSet` one record (in fast mode) per record of this dataset from the top,
  // those passing bFor while bWhile holds, each filled with the same-named field values, then
  // `command`. A progress gets this dataset's name as its text and one step per record.
  // Position, order, filter and scopes come back afterwards; linked controls do not follow.
  // Answers the records appended; a failed append stops the copy.
  uint32_t CopyToDB(TDataSet& oDataSet, const RecordTest& bFor = {}, const RecordTest& bWhile = {},
                    DataSetProgress* progress = nullptr, const CopyCommand& command = {});

  // The current record's key for the current order: the upper-cased key expression with every
  // whole non-memo field name of `oDataSet` (this one when null) replaced by its value. Without
  // lEval text values go as they are and others in single quotes; with lEval texts go as
  // literals, dates as CtoD of a literal, numbers and logicals as literals, and the text is then
  // evaluated (a failure leaves the text). Then every "+" removed, and with lFix every blank.
  std::string KeyVal(TDataSet* oDataSet = nullptr, bool lFix = false, bool lEval = false);
  // The key expression of an order (0 the current one); "" when there is none.
  virtual std::string IndexKey(size_t order = 0);

  // The state stack: SaveState pushes the position (with what the dataset kind keeps: order,
  // filter, scopes, the grid's cOrgFilter); RestoreState pops and restores it, false on an empty
  // stack. lStopUpdateLinked given: lUpdLinked becomes its negation. RestoreState gives
  // lUpdLinked back its value from before the save, or lRestoreUpdateLinked when given.
  virtual bool SaveState(std::optional<bool> lStopUpdateLinked = {});
  virtual bool RestoreState(std::optional<bool> lRestoreUpdateLinked = {});
  size_t state_depth() const { return states_.size(); }

  // The name a progress shows for this dataset (the table name; the alias here).
  virtual std::string DataSetName() const;

 protected:
  struct SavedScope {
    std::string tag;
    xbase::Value top;
    xbase::Value bottom;
  };
  struct SavedState {
    uint32_t record = 0;
    std::string order;
    std::string filter;
    std::vector<SavedScope> scopes;
    std::string grid_filter;
    bool upd_linked = true;
  };
  // Restores the order and scopes of a saved state (the DBF dataset's; nothing here).
  virtual void RestoreOrderAndScopes(const SavedState&) {}
  virtual void FillState(SavedState&) {}
  const std::vector<SavedState>& states() const { return states_; }

  // Whether `name` is a field (or calculated field) of the open engine.
  bool IsField(std::string_view name) const;
  // The engine just opened: it takes the grid link and lUpdLinked. / It is about to close:
  // lUpdLinked is kept (its value before the first save still pending) and the saved states
  // are dropped.
  void EngineOpened();
  void EngineClosing();

 private:
  kit::LinkSlot grid_;  // holds DataSetGrid objects only
  kit::EventTable events_;
  bool upd_linked_ = true;
  std::vector<SavedState> states_;
  std::vector<xbase::ObjectRef> field_objects_;
};
