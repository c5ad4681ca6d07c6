#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/status.h"
#include "platform/kit/data/data_source.h"
#include "platform/kit/data/dataset_lock.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/xbase/value.h"
#include "screen/data/tdataset.h"

class TDataSource;

// The system's dataset over one DBF table (with its CDX index and FPT memos) of a data source's
// folder. The object has a lifecycle: created closed, Open opens the table (shared unless
// lShared is false), Close and End close it, and Open works again. While open, engine() is the
// kit dataset (kit::XDbfDataSet) that moves over the records.
//
// The dataset keeps its data source alive and is registered with the data source's kit object
// from construction to destruction, so that TDataSource::CloseAllProcess can close it.
//
// Script members: cName, cAlias, lOpen, lShared, lReadOnly, cProcess, lDisplayErrors, cPassword,
// lReuseDel, lKeyExact, lDateAsString, lNew, nTimeOut (kept, never read: the locks take the data
// source's time-out), oDataSource, oParent, aIdxFiles, aScopes, aState, aRelations, lUpdLinked, and the
// fields of the current record by name. Every operation below is callable by name with Send.
//
// Locks wait through the waiter given (set_lock_waiter), else the process's default: the lock wait
// window once the application installed it (screen/dialogs/lock_wait.h).
class TDBFDataSet : public TDataSet, public kit::DataSourceClient {
 public:
  // A closed dataset on the table `cName` (extension optional) of `oDataSource`'s folder.
  TDBFDataSet(std::shared_ptr<TDataSource> oDataSource, std::string cName, std::string cProcess = "",
              bool lShared = true, bool lDisplayErrors = true,
              std::shared_ptr<const xbase::ClassInfo> info = Class());
  ~TDBFDataSet() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  // Settings, carried over by Clone; they apply at the next Open.
  struct Settings {
    std::string cProcess;
    bool lShared = true;
    bool lReadOnly = false;
    bool lDisplayErrors = true;
    std::string cPassword;
    bool lReuseDel = false;
    bool lKeyExact = false;
    bool lDateAsString = false;
    bool lNew = true;
  };
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  const std::string& cName() const { return name_; }
  void set_cName(std::string name) { name_ = std::move(name); }
  std::string cAlias() const;
  const std::shared_ptr<TDataSource>& oDataSource() const { return source_; }
  // The owner given to Clone (null when none, or gone).
  xbase::ObjectRef oParent() const { return parent_.lock(); }
  // How lock and append retries wait (borrowed; null: the process's default). Applies at the next
  // Open.
  void set_lock_waiter(kit::LockWaiter* waiter) { waiter_ = waiter; }

  // --- Lifecycle ---
  // Opens the table; the engine's status (kNotFound, kInUse, kInUseExclusive, kDamaged, or
  // kIo from a disconnected data source). Opening an open dataset answers ok and changes
  // nothing. The order is the production index's first tag.
  dbf::Status Open();
  // Closes the table; the dataset can be opened again. Its saved states, scopes and relations
  // are dropped, and so are other datasets' relations to it.
  void Close();
  // Close and release: the same here (the object stays reusable).
  void End() { Close(); }
  bool lOpen() const { return engine_ != nullptr; }
  void CloseFromSource() override { Close(); }

  kit::XDataSet* data_set() override { return engine_.get(); }
  // requires: lOpen().
  kit::XDbfDataSet& engine() { return *engine_; }

  // --- Locks (the data source's time-out; 0 tries for ever) ---
  bool RecLock(uint32_t nRecord = 0);
  // With its own time-out when given (seconds; a negative one answers false without trying).
  bool FilLock(std::optional<int> nTimeOut = {});

  // --- Orders, seeks, scopes, filters ---
  // Seeks in the current order. lSoftSeek defaults to the process's setting (SoftSeek()).
  // lAll lifts the filter and the scope for the seek and puts them back; the record found
  // stays current even outside them, and the linked controls hear of it once, as a move to that
  // record (kRecord), when filter and scope are back. A failed exact seek leaves the dataset
  // where it was; a failed soft seek stands on the next key. lError is accepted and unused.
  bool Seek(const xbase::Value& xValue, std::optional<bool> lSoftSeek = {}, bool lLast = false, bool lError = false,
            bool lAll = false);
  // xTag: nil answers the current order's name and changes nothing; 0 natural order; a name or
  // number selects that tag (a name in the index file cBag when given). A named tag that
  // leaves no order shows, when lError, the stop box "El Archivo no contiene Indice
  // Relacionado:" ... "Use la opción Reindexar." and stays in natural order. With lUpd the
  // linked controls hear of the change, and unless lTemp the grid's OrderOff runs. Answers the
  // name of the order in force before ("" natural).
  std::string OrdSetFocus(const xbase::Value& xTag, std::string_view cBag = {}, bool lError = true,
                          std::optional<bool> lUpd = {}, bool lTemp = false);
  // The current order's name ("" natural).
  std::string OrdName() { return engine_ ? engine_->OrdName() : ""; }

  // The current tag's scope from xTop to xBottom (xTop when absent), recorded in aScopes as
  // {tag, top, bottom} (replacing the tag's former entry). No effect in natural order.
  void SetScope(const xbase::Value& xTop, std::optional<xbase::Value> xBottom = {}, bool lGoTop = true,
                std::optional<bool> lUpd = {});
  // Removes the current tag's scope; answers its former {top, bottom}, nil when there was none.
  xbase::Value ClearScope(std::optional<bool> lUpd = {});
  // The recorded {top, bottom} of a tag (name or number; nil: the current tag), or {}.
  xbase::Value GetScope(const xbase::Value& xTag = {});
  // {{tag, top, bottom}, ...}
  xbase::Value aScopes() const;

  // Answers the filter in force before. Without cFilter nothing changes; "" clears it; else it
  // becomes the filter (one that does not compile leaves the former, with last_error()). Then
  // to the top when lGoTop, the linked controls hear when lUpd, and unless lNoOrg the grid's
  // cOrgFilter takes the new text.
  std::string Filter(std::optional<std::string> cFilter = {}, bool lGoTop = true, std::optional<bool> lUpd = {},
                     bool lNoOrg = false);
  // False when the filter does not compile.
  bool SetFilter(const std::string& cFilter, bool lGoTop = true, std::optional<bool> lUpd = {});
  void ClearFilter(bool lGoTop = true, std::optional<bool> lUpd = {}) { (void)SetFilter("", lGoTop, lUpd); }

  // The expression of a grid's column filters (the linked grid when null); see
  // BuildColumnFilter. Column types come from this dataset's fields.
  std::string GetFilterExp(DataSetGrid* oDbBrowse = nullptr);
  // That grid's column filters, with the types of this dataset's fields.
  std::vector<ColumnFilter> FilterColumns(DataSetGrid* oDbBrowse = nullptr);
  // Without cSeek the sort key expression of the field; with it the seek value or search
  // expression for the typed text (see SeekKeyExpression, SeekValueText). "" for no such field.
  std::string GetSeekExp(std::string_view field, std::optional<std::string_view> cSeek = {});

  // --- Saved states ---
  // See TDataSet; the DBF dataset also saves the order and the scopes. A saved order that is
  // missing at restore gives the stop box of OrdSetFocus.
  // aState: {{record, order, filter, scopes, grid filter}, ...}, oldest first.
  xbase::Value aState() const;

  // Runs bBlock over the records (for, while, next, record, rest as the standard record loop:
  // from the top unless nRecord, lRest, nNext or bWhile says otherwise) between SaveState(true)
  // and RestoreState(true). Answers the records the block ran on.
  uint32_t Eval(const std::function<void()>& bBlock, const RecordTest& bFor = {}, const RecordTest& bWhile = {},
                uint32_t nNext = 0, uint32_t nRecord = 0, bool lRest = false);

  // --- Records ---
  // Undeletes the current deleted record (with lTop the first of the order, its top scope
  // lifted); the lock taken is released and the record flushed. Answers whether one was recalled.
  bool Recall(bool lTop = false);
  // Copies into this dataset (which must be editing or in fast mode) every field of `oData` that
  // this one has.
  void vPasteRecord(TDataSet& oData);
  // oData a record of names and values (a hash, or an array of {name, value} pairs): each name
  // goes to the debug output and, unless it is in aExclude (exact match), its value into the
  // same-named field. Nil does nothing.
  void vPasteRecord(const xbase::Value& oData, const std::vector<std::string>& aExclude = {});

  // A new, independent dataset on the same table: same data source, settings, index files,
  // scopes, order (natural when the clone lacks the tag), filter, calculated fields, relations
  // and record. Null for a dataset that is not shared. oParent is the owner: the clone
  // remembers it (member oParent) without keeping it alive.
  std::shared_ptr<TDBFDataSet> Clone(xbase::ObjectRef oParent = nullptr);

  // --- Rows from a workbook ---
  // The key a workbook row is sought by (default: the text padded to 15).
  using KeyCode = std::function<std::string(const std::string&)>;
  // Appends or updates records from the active sheet of an .xlsx or .xls file (through the path
  // layer). Row 1 names the fields, one per column: a name ending "*" marks the key column,
  // then "<" a column that may update; names only match fields. Without a key column the stop
  // box "No se encontraron datos suficientes para procesar." / "Compruebe la información." and
  // false. Each further row: with lAll appended; an empty key skips it; else the key (trimmed,
  // its blanks removed with lNoSpace, through bCode) is sought: not found appends, found skips
  // or, with lEnableModify, updates the "<" columns (logicals, numbers, texts and memos; dates
  // never). Appends fill every named field from its cell (logical, date from its date or its
  // text, number, text without "'", upper-cased with lUpperCase; empty cells and memos left),
  // then raise OnPostAppendXLS (aFields, aCells). bCode acts on the key column only. A cell that
  // does not convert, or a number too wide for its field, leaves the field as it was; a text too
  // long is cut (each with a debug line). A progress gets rows times columns, one step per cell.
  // A workbook that cannot be read raises "No se pudo leer el libro ..." and nothing is written.
  bool AppendFromXLS(const std::string& cXlsFile, DataSetProgress* oBar = nullptr, bool lEnableModify = false,
                     bool lUpperCase = false, bool lNoSpace = false, const KeyCode& bCode = {}, bool lAll = false);

  // --- Tags and structure ---
  // Creates tag cTag with key cExp in cFile (the production index when empty); a progress gets
  // the bar of kit::TagProgress and ends full. The tag becomes the current order.
  bool AddTag(std::string_view cTag, std::string_view cExp, std::string_view cFor = {}, std::string_view cFile = {},
              DataSetProgress* oPgBar = nullptr, bool lDescending = false, bool lTemporary = false,
              bool lUnique = false);
  std::string IndexKey(size_t nOrder = 0) override;
  // Orders the records by cExp (an expression; a trailing " DESC" asks for falling order)
  // through a temporary tag of this dataset, reused when the same order is asked again; the
  // first record afterwards. The tag holds the rows the current order shows: its tag's
  // condition and scope become the temporary tag's condition (the filter stays as it is). lX is
  // accepted and unused. False when the expression does not compile.
  bool Sort(std::string_view cExp, bool lX = false);
  // Closes the index files: natural order.
  void ClearIndex();
  // Creates an empty table of aFields (this dataset's structure when empty) named cDbfName (in
  // the data source's folder unless it is a path; a new temporary name when empty).
  dbf::Status CopyStruct(std::string cDbfName = {}, std::vector<kit::FieldInfo> aFields = {});
  void AddTableColumn() {}
  // Relations: `child` follows this dataset by cField. Without lAdd the former are dropped.
  // Without "->" the expression is qualified with this dataset's alias.
  bool SetRelation(TDataSet& child, std::string_view cField, bool lScoped = false, bool lAdd = true);
  // {{child, expression, scoped}, ...}
  xbase::Value aRelations() const;

  // --- Transactions: DBF tables have none ---
  void BeginTrans() {}
  // Flushes every open table of the process to disk.
  void CommitTrans();
  void RollBackTrans() {}
  bool Commit() override;
  std::string DataSetName() const override { return name_; }

  // The process's soft-seek setting (SET SOFTSEEK), false at start.
  static bool SoftSeek();
  static void SetSoftSeek(bool on);
  // Shows the append alert while the time-out is 0 (text and title). Unset, the warning box.
  using AppendAlert = std::function<void(std::string_view text, std::string_view title)>;
  static void SetAppendAlert(AppendAlert alert);

 protected:
  void FillState(SavedState& state) override;
  void RestoreOrderAndScopes(const SavedState& state) override;

 private:
  // Runs `work` with the engine's linked updates set to `on`, then puts them back.
  void WithUpdates(bool on, const std::function<void()>& work);
  bool SelectOrder(const xbase::Value& tag, std::string_view bag, bool error);
  // The stop box of a missing tag.
  void ShowMissingTag(const xbase::Value& tag, std::string_view bag);
  bool HasTag(std::string_view name);
  kit::XDataSource& kit_source() const;
  // Drops the relations other datasets have to this one (it is closing).
  void DetachFromParents();
  // Sets the recorded relations on the engine again.
  void ApplyRelations();
  // The condition that passes exactly the rows the current order reaches: its tag's condition
  // and scope ("" in natural order, or for a tag with neither).
  std::string ShownRowsCondition();

  std::shared_ptr<TDataSource> source_;
  std::string name_;
  Settings settings_;
  kit::LockWaiter* waiter_ = nullptr;
  std::unique_ptr<kit::XDbfDataSet> engine_;
  std::vector<SavedScope> scopes_;
  struct RelationEntry {
    std::shared_ptr<TDataSet> child;
    std::string expression;
    bool scoped;
  };
  std::vector<RelationEntry> relations_;
  std::weak_ptr<xbase::Object> parent_;
};
