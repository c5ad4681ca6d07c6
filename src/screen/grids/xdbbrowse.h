#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/data/tdataset.h"
#include "screen/grids/tbrowse.h"

class TDBBrwColumn;

// True when both datasets have the same number of fields with the same names in the same order.
bool SAMEDATASETS(const TDataSet* oDs1, const TDataSet* oDs2);

// The system's grid over a dataset (a TDBFDataSet or a memory dataset). Every move goes to the
// dataset; the grid follows the dataset's own moves through DSNavigate. The primitives raise
// their event first (OnGoTop, OnGoBottom, OnSkip (nSkip), OnBof, OnEof, OnKeyNo (nPos),
// OnKeyCount, OnBookMark (nPos)); an answer that is a value is taken and the dataset is not
// asked. The filter bar filters through the dataset's GetFilterExp, a header click sorts
// (lAutoOrder), typing seeks (lAutoSeek, or an OnSeek handler), marquee style 6 keeps a multiple
// selection of record numbers.
//
// The link is two-way: the grid holds oDataSet, the dataset's oDbBrowse points back here. Either
// may be destroyed first. Typed text enters filters and seeks only as values.
class XDBBrowse : public TBrowse, public DataSetGrid {
 public:
  explicit XDBBrowse(std::shared_ptr<const xbase::ClassInfo> info = Class());
  // Free: a dataset without owner gets its own filter back; the grid unbinds.
  ~XDBBrowse() override;
  static std::shared_ptr<const xbase::ClassInfo> Class();

  void Create(kit::XControl& parent) override;

  const std::shared_ptr<TDataSet>& oDataSet() const { return dataset_; }
  // Binds `dataset` (null unbinds): columns made for its fields when the grid has none, the
  // dataset's filter as cOrgFilter, the link both ways.
  XDBBrowse& SetDataSet(std::shared_ptr<TDataSet> dataset, bool lRefresh = true, bool lNoReset = false);

  bool lAutoSave = true;
  bool lAutoOrder() const { return auto_order_; }
  bool lAutoSeek() const { return auto_seek_; }
  bool lFastEdit() const { return fast_edit_; }
  bool SetAutoOrder(bool on);
  bool SetAutoSeek(bool on);
  bool SetFastEdit(bool on);
  bool lOnFilter() const { return on_filter_; }
  bool lOnSeek() const { return on_seek_; }

  // --- DataSetGrid ---
  std::string cOrgFilter() const override { return org_filter_.value_or(""); }
  void set_cOrgFilter(const std::string& filter) override { org_filter_ = filter; }
  void OrderOff() override;
  std::vector<ColumnFilter> ColumnFilters() const override;
  void DSNavigate(int operation, const xbase::Value& param1, const xbase::Value& param2) override;
  // The dataset is about to move: an open edit is saved first (CancelEdit), so the typed value
  // goes to the record it was typed on; one that cannot be saved is named in a stop box.
  void BeforeMove() override;

  // --- Primitives ---
  void MoveTop() override;
  void MoveBottom() override;
  int64_t Skip(int64_t count = 1) override;
  bool IsBof() override;
  bool IsEof() override;
  uint64_t KeyNo(std::optional<uint64_t> position = {}) override;
  uint64_t KeyCount() override;
  uint32_t BookMark(std::optional<uint32_t> bookmark = {}) override;

  // --- Navigation ---
  // The moves of the keyboard map. The grid follows through DSNavigate, or on its own when no
  // notification came (an event answered, or linked updates are off).
  void GoTop() override;
  void GoBottom() override;
  int64_t GoUp() override;
  int64_t GoDown(bool keyboard = false) override;
  int64_t GoPageUp(int lines = 0) override;
  int64_t GoPageDown(int lines = 0) override;
  // Goes to key position `position`, keeping the screen row where it can; with lEvent the
  // dataset's OnPreChange (2, nPos) before and OnChange (.T.) and the dataset's OnPostChange
  // (2, nPos) after.
  void Goto(uint64_t position, bool lEvent = true);

  // --- Filter bar, sort, search ---
  bool FilterEdit(int column) override;
  void SetFilter(int trigger) override;
  // Orders the rows by the column (cSortEval, else the field's sort key); the mark goes 0 -> 1
  // -> -1 -> 1. `nSort` given: the mark to start from. A failed sort changes nothing.
  bool Sort(TDBBrwColumn* column, std::optional<int> nSort = {});
  void Seek(const QString& text) override;
  // The default OnSeek: seeks the typed text on the sorted (else the first displayed) column.
  bool AutoSeek(const QString& value);
  void TypedChar(const QString& text) override;
  void Backspace() override;

  // --- Editing (auto-save: straight to the dataset) ---
  // A row edit: refused without an open dataset, at the end, when OnEdit answers .F., for the
  // user without lAllowEdit, or without an editable column; with lAutoSave the dataset's Edit
  // must succeed. The editor opens on the selected (else the first editable) column.
  bool Edit(bool from_user = false) override;
  // A new row below the last: refused while editing, without an editable column, for the user
  // without lAllowAppend, or when OnAppend answers .F.; with lAutoSave the dataset's AddNew must
  // succeed. The row counts only once it was saved.
  bool Append(bool from_user = false) override;
  bool Insert(bool from_user = false) override;
  // Ends the edit: the editor's text goes into the field (a refused value keeps the editor open
  // with the reason); OnPostEdit (lAbort by reference, nKey) may set lAbort to abandon (see
  // kit::MakeRefBlock); with lAutoSave the dataset saves (Update) or cancels. A failed save
  // (a lock or an append that timed out) shows the dataset's reason in a stop box and keeps the
  // edit open with the typed value, to try again or give up with Esc.
  void CancelEdit(bool abort = false, int key = 0) override;

  // --- Selection and changes ---
  void Select(int operation = 1) override;
  // The dataset's Delete, when allowed (lAllowDelete for the user) and OnDelete does not answer
  // .F.; answers the dataset's result.
  bool Delete(bool from_user = false) override;
  void AdjustColumn(int column) override { AdjustColWidth(column); }
  // Fits display column `column` to its header and the rows on screen, plus 10.
  void AdjustColWidth(int column);

 protected:
  std::shared_ptr<kit::XBrwColumn> NewColumn() override;
  // A filter expression applied to the dataset without telling the grid and without touching
  // cOrgFilter; false when it does not compile.
  bool ApplyFilter(const std::string& expression);
  // The filter bar's expression, with the condition on the ordered column (when it fits) as a
  // scope of the order, so that counts and places under it are the tag's.
  bool ApplyBarFilter(const std::string& expression);
  // The filter of the filter bar joined to cOrgFilter (the table's GetFilterExp for a DBF
  // dataset); "" when the bar holds nothing.
  std::string FilterBarExpression();
  // The filter bar made an expression that does not compile: a beep, the text of the column that
  // triggered it (display position `trigger`) cleared, and `own` applied again.
  void FilterRefused(int trigger, const std::string& own);
  // The OnSeek handler found a record for `text`: the text is kept as the search and the
  // selection moves to the record's row where it is on screen; OnChange (.T.).
  void ShowFound(const QString& text);
  void BeginRead() override;
  void EndRead() override;
  bool CanRead() override;
  bool DataWaiting() override;

 private:
  kit::XDataSet* data() const { return dataset_ ? dataset_->data_set() : nullptr; }
  bool DataOpen() const { return data() != nullptr; }
  // The dataset's GoTop/GoBottom answer through DSNavigate; so the follow-ups live here.
  void FollowTop();
  void FollowBottom();
  void FollowRecord(std::optional<uint64_t> key);
  void FollowSkip(int64_t asked, int64_t moved);
  int64_t Move(int64_t count);
  std::optional<uint64_t> TakeClickedKeyOrNone();
  // Raises a primitive's event; its answer when it is a value.
  std::optional<xbase::Value> Asked(const char* event, std::span<const xbase::Value> args = {});
  // Binds columns whose field is named to the dataset (nothing to do: columns read by name).
  void MakeColumns();
  bool SeekOn(TDBBrwColumn& column, const std::string& typed);
  bool Writable() const;
  // After the dataset refused to save the row of edit mode `mode`: takes the edit up again with
  // the typed text and the reason when it can; else ends it, naming the value in a stop box.
  // Answers true: the edit ended here, either way.
  bool KeepFailedEdit(int mode, const QString& typed);
  // Selects an editable column (the selected one when it is); false when there is none.
  bool SelectEditableColumn();

  std::shared_ptr<TDataSet> dataset_;
  std::optional<std::string> org_filter_;
  bool auto_order_ = false;
  bool auto_seek_ = false;
  bool fast_edit_ = false;
  bool on_filter_ = false;
  bool keyboard_ = false;
  bool on_seek_ = false;
  bool ending_edit_ = false;  // inside CancelEdit
  bool before_move_ = false;  // CancelEdit runs because the dataset is about to move
  int told_ = 0;  // notifications heard
  // Saved around a read of rows.
  bool read_linked_ = true;
  std::unique_ptr<kit::XDataSet::QuietMoves> read_quiet_;
};
